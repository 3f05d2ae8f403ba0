// The page scanner: turns the arriving bytes into lines, picks the quotation
// to show and keeps the rotation from run to run.
#pragma once

#include "platform/win16.h"
#include "shell/globals.h"

inline constexpr INT QUOTE_SIZE = 1024;
inline constexpr INT LINE_SIZE = 1024;
// The most bytes one receive or one scan takes (a 16-bit signed count).
inline constexpr INT MAX_CHUNK = 32767;

#define SCANNER_GLOBALS(X)                                                                          \
  X(char[QUOTE_SIZE], szQuote, {})  /* what the display draws once done_reading is set */           \
  X(char[LINE_SIZE], cur_input, {}) /* the line being assembled */                                  \
  X(INT, cur_input_idx, 0)                                                                          \
  X(INT, iQuoteCnt, 0)       /* items seen on this page so far */                                   \
  X(INT, iCurQuoteFound, 0)  /* the item numbered iCurQuoteNum has been seen */                     \
  X(INT, done_reading, 0)    /* a "</BODY>" line has ended */                                       \
  X(INT, profile_written, 0) /* the rotation of this page has been stored */                        \
  X(INT, quote_cnt_full, 0)  /* the item numbered 32,767 has been seen: later items go uncounted */ \
  X(INT, lf_pending, 0)      /* a line feed ended the last chunk: the next byte says whether it ends the line */
SCANNER_GLOBALS(DECLARE_GLOBAL)

// Scans `count` bytes into the scanner state; no platform calls. Where the
// network cuts the page changes nothing: a line feed that ends a chunk waits
// for the first byte of the next.
void ScanChunk(const char* bytes, INT count);
// Takes the bytes waiting on `s` and scans them; a failure leaves its text in
// szQuote. Always 0.
INT CheckNetwork(SOCKET s);
// The connect and read events of the page request.
void OnNetConnect();
void OnNetRead();
