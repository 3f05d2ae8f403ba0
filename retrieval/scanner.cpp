#include "retrieval/scanner.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "display/marvisto.h"
#include "display/settings.h"
#include "retrieval/network.h"
#include "shell/skeleton.h"

SCANNER_GLOBALS(DEFINE_GLOBAL)

static BOOL StartsWith(LPCSTR text, LPCSTR prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (*text != *prefix) return FALSE;
  }
  return TRUE;
}

static void LineEnd() {
  cur_input[cur_input_idx] = '\0';
  if (StartsWith(cur_input, "</BODY>")) done_reading = 1;
  // The last number the 16-bit count holds is still an item's; the items
  // after it are neither counted nor compared, since a wrapped count would
  // meet 0 and the wanted number again.
  if (StartsWith(cur_input, "<li>") && !quote_cnt_full) {
    if (iQuoteCnt == 0) lstrcpyn(szQuote, cur_input + 4, QUOTE_SIZE);
    if (iQuoteCnt == iCurQuoteNum) {
      lstrcpyn(szQuote, cur_input + 4, QUOTE_SIZE);
      iCurQuoteFound = 1;
    }
    if (iQuoteCnt < std::numeric_limits<INT>::max()) ++iQuoteCnt;
    else quote_cnt_full = 1;
  }
  cur_input_idx = 0;
}

// True when any of the eight bytes of `w` is outside 0x20..0x7E. A borrow or
// carry can only mark bytes after a byte that is outside already, so "none"
// is exact.
static bool AnyUnprintable(uint64_t w) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  const uint64_t below = (w - 0x20 * ones) & ~w;  // high bit: byte < 0x20 (or >= 0x80)
  const uint64_t above = w + ones;                // high bit: byte >= 0x7F
  return ((below | above | w) & highs) != 0;
}

void ScanChunk(const char* bytes, INT count) {
  // The line being assembled stays in a local; runs of printable bytes are
  // found eight at a time and copied at once.
  INT idx = cur_input_idx;
  INT i = 0;
  // A line feed that ended the last chunk is judged by this one's first
  // byte, as it would have been had the network not cut the page there.
  if (lf_pending && count > 0) {
    lf_pending = 0;
    if (bytes[0] == '<') {
      LineEnd();
      idx = 0;
    } else if (idx < LINE_SIZE - 1) {
      cur_input[idx++] = '\n';
    }
  }
  while (i < count) {
    INT run = i;
    uint64_t w;
    while (run + 8 <= count && (std::memcpy(&w, bytes + run, 8), !AnyUnprintable(w))) run += 8;
    while (run < count && static_cast<unsigned char>(bytes[run]) >= 0x20 &&
           static_cast<unsigned char>(bytes[run]) <= 0x7E)
      ++run;
    if (run > i) {
      // A full line drops what comes, line feeds included, until its end.
      INT n = static_cast<INT>(run - i);
      if (n > LINE_SIZE - 1 - idx) n = static_cast<INT>(LINE_SIZE - 1 - idx);
      if (n > 0) {
        std::memcpy(cur_input + idx, bytes + i, static_cast<size_t>(n));
        idx = static_cast<INT>(idx + n);
      }
      i = run;
      continue;
    }
    if (bytes[i] == '\n') {
      if (i == count - 1) {
        lf_pending = 1;  // the chunk ends here; the next one decides
      } else if (bytes[i + 1] == '<') {
        cur_input_idx = idx;
        LineEnd();
        idx = 0;
      } else if (idx < LINE_SIZE - 1) {
        cur_input[idx++] = '\n';
      }
    }
    ++i;  // every other byte (CR, controls, 0x7F and up) is dropped
  }
  cur_input_idx = idx;
}

INT CheckNetwork(SOCKET sock) {
  u_long ulBytesToRead = 0;
  ioctlsocket(sock, FIONREAD, &ulBytesToRead);
  if (ulBytesToRead == 0) {
    lstrcpy(szQuote, "no bytes");
    return 0;
  }
  // More than one scan can take arrives in parts, each scanned as it comes.
  while (ulBytesToRead > 0) {
    const INT want = static_cast<INT>(ulBytesToRead < static_cast<u_long>(MAX_CHUNK) ? ulBytesToRead : MAX_CHUNK);
    // A part that cannot be taken ends the read event where it stands; its
    // bytes stay waiting for the next one.
    const HGLOBAL hglb = GlobalAlloc(GMEM_ZEROINIT, static_cast<DWORD>(want));
    if (!hglb) {
      lstrcpy(szQuote, "Out of Memory");
      return 0;
    }
    char* block = static_cast<char*>(GlobalLock(hglb));
    if (!block) {
      lstrcpy(szQuote, "Cannot lock Memory");
      GlobalFree(hglb);
      return 0;
    }
    const INT got = recv(sock, block, want, 0);
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      lstrcpy(szQuote, "SOCKET_ERROR");
      GlobalUnlock(hglb);
      GlobalFree(hglb);
      return 0;
    }
    is_connected = 1;
    // Only delivered bytes are scanned: the rest of the block holds zeros,
    // which the scanner drops anyway.
    const INT delivered = got > 0 ? got : 0;
    ulBytesToRead = delivered == want ? ulBytesToRead - static_cast<u_long>(want) : 0;
    ScanChunk(block, delivered);
    GlobalUnlock(hglb);
    GlobalFree(hglb);
  }
  return 0;
}

void OnNetConnect() {
  iCurQuoteFound = 0;
  Network_Send(s);
  iQuoteCnt = 0;
  quote_cnt_full = 0;
  done_reading = 0;
  profile_written = 0;
}

void OnNetRead() {
  CheckNetwork(s);
  if (done_reading && !profile_written) {
    if (iCurQuoteFound) ++iCurQuoteNum;
    else iCurQuoteNum = 1;
    WriteProfileInt(szAppName, szCurQuoteNum, iCurQuoteNum);
    profile_written = 1;
  }
}
