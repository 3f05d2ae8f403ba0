// The page scanner: turns the arriving bytes into lines, picks the quotation
// to show and keeps the rotation from run to run.
#pragma once

#include "platform/win16.h"

inline constexpr INT QUOTE_SIZE = 1024;
inline constexpr INT LINE_SIZE = 1024;
// The most bytes one receive or one scan takes (a 16-bit signed count).
inline constexpr INT MAX_CHUNK = 32767;

extern char szQuote[QUOTE_SIZE];   // what the display draws once done_reading is set
extern char cur_input[LINE_SIZE];  // the line being assembled
extern INT cur_input_idx;
extern INT iQuoteCnt;       // items seen on this page so far
extern INT iCurQuoteFound;  // the item numbered iCurQuoteNum has been seen
extern INT done_reading;    // a "</BODY>" line has ended
extern INT profile_written; // the rotation of this page has been stored
extern INT quote_cnt_full;  // the item numbered 32,767 has been seen: later items go uncounted
extern INT lf_pending;      // a line feed ended the last chunk: the next byte says whether it ends the line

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
