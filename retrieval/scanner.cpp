#include "retrieval/scanner.h"

#include "display/marvisto.h"
#include "display/settings.h"
#include "retrieval/network.h"
#include "shell/skeleton.h"

char szQuote[QUOTE_SIZE];
char cur_input[LINE_SIZE];
INT cur_input_idx;
INT iQuoteCnt;
INT iCurQuoteFound;
INT done_reading;
INT profile_written;

static BOOL StartsWith(LPCSTR text, LPCSTR prefix) {
  for (; *prefix; ++text, ++prefix) {
    if (*text != *prefix) return FALSE;
  }
  return TRUE;
}

static void LineEnd() {
  cur_input[cur_input_idx] = '\0';
  if (StartsWith(cur_input, "</BODY>")) done_reading = 1;
  if (StartsWith(cur_input, "<li>")) {
    if (iQuoteCnt == 0) lstrcpyn(szQuote, cur_input + 4, QUOTE_SIZE);
    if (iQuoteCnt == iCurQuoteNum) {
      lstrcpyn(szQuote, cur_input + 4, QUOTE_SIZE);
      iCurQuoteFound = 1;
    }
    ++iQuoteCnt;
  }
  cur_input_idx = 0;
}

void ScanChunk(const char* bytes, INT count) {
  for (INT i = 0; i < count; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\n') {
      if (i < count - 1 && bytes[i + 1] == '<') {
        LineEnd();
        continue;
      }
    } else if (c == '\r' || c < 0x20 || c > 0x7E) {
      continue;
    }
    // A full line drops what comes, line feeds included, until its end.
    if (cur_input_idx < LINE_SIZE - 1) cur_input[cur_input_idx++] = static_cast<char>(c);
  }
}

INT CheckNetwork(SOCKET sock) {
  u_long ulBytesToRead = 0;
  ioctlsocket(sock, FIONREAD, &ulBytesToRead);
  if (ulBytesToRead == 0) {
    lstrcpy(szQuote, "no bytes");
    return 0;
  }
  // More than one scan can take arrives in parts. A line feed that ends a part
  // is held back and leads the next one, so no line end is lost at the seam.
  BOOL bCarryLF = FALSE;
  while (ulBytesToRead > 0) {
    const INT lead = bCarryLF ? 1 : 0;
    const INT want = static_cast<INT>(ulBytesToRead < static_cast<u_long>(MAX_CHUNK - lead) ? ulBytesToRead
                                                                                            : MAX_CHUNK - lead);
    // A part that cannot be taken ends the chunk where it stands: a held-back
    // line feed has been received and stays in its line, as at any chunk end.
    const HGLOBAL hglb = GlobalAlloc(GMEM_ZEROINIT, static_cast<DWORD>(want + lead));
    if (!hglb) {
      ScanChunk("\n", lead);
      lstrcpy(szQuote, "Out of Memory");
      return 0;
    }
    char* block = static_cast<char*>(GlobalLock(hglb));
    if (!block) {
      ScanChunk("\n", lead);
      lstrcpy(szQuote, "Cannot lock Memory");
      GlobalFree(hglb);
      return 0;
    }
    if (bCarryLF) block[0] = '\n';
    const INT got = recv(sock, block + lead, want, 0);
    if (got == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      ScanChunk(block, lead);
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
    INT len = lead + delivered;
    bCarryLF = ulBytesToRead > 0 && len > 0 && block[len - 1] == '\n';
    if (bCarryLF) --len;
    ScanChunk(block, len);
    GlobalUnlock(hglb);
    GlobalFree(hglb);
  }
  return 0;
}

void OnNetConnect() {
  iCurQuoteFound = 0;
  Network_Send(s);
  iQuoteCnt = 0;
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
