#include "retrieval/network.h"

#include "retrieval/network2.h"

NETWORK_GLOBALS(DEFINE_GLOBAL)

const char szRequestHeaders[] =
    "\n"
    "Referer: http://localhost/\n"
    "User-Agent: Mozilla/1.0N(X11; SunOS 5.3 sun4m)\n"
    "Accept: * / *\n"
    "Accept: image/gif\n"
    "Accept: image/x-xbitmap\n"
    "Accept: image/jpeg\n"
    "Content-type: application/x-www-form-urlencoded\n"
    "Content-length: 0\n";

static const char szRequestStart[] = "GET /";
static constexpr INT REQUEST_SIZE = 300;
// 300 less 1 for the terminator, 5 for the start and 216 for the headers leaves 78, so a path of
// 79 to 99 characters passes SplitHost but is refused in GetQuotes.
const INT MAX_REQUEST_PATH =
    REQUEST_SIZE - 1 - (sizeof szRequestStart - 1) - (sizeof szRequestHeaders - 1);

// Obtains and locks one zero-filled block; null when either step fails.
static LPSTR LockedBlock(HGLOBAL* phglb, DWORD size) {
  *phglb = GlobalAlloc(GMEM_ZEROINIT, size);
  if (!*phglb) return nullptr;
  return static_cast<LPSTR>(GlobalLock(*phglb));
}

static void FreeBlock(HGLOBAL* phglb) {
  // The handle is zeroed after freeing, so a second call does nothing.
  if (*phglb) {
    GlobalUnlock(*phglb);
    GlobalFree(*phglb);
    *phglb = 0;
  }
}

WORD QuotePort(LPCSTR socket_id) {
  if (socket_id[0] == '\0') return 80;
  // Taken whole, not as far as a number goes: "18699xyz" or "84235" (which
  // wraps to 18699 in 16 bits) would connect to a port the address does not
  // name.
  LPCSTR p = socket_id;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  BOOL bNegative = FALSE;
  if (*p == '+' || *p == '-') bNegative = *p++ == '-';
  LPCSTR digits = p;
  DWORD ulPort = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (ulPort <= 65535) ulPort = ulPort * 10 + static_cast<DWORD>(*p - '0');
  }
  if (p == digits || *p != '\0' || bNegative || ulPort < 1 || ulPort > 65535) return 0;
  return static_cast<WORD>(ulPort);
}

// An https:// or file:// page: the layer's socket reads as a connection that
// has made its request, so the host and path blocks are never needed and
// Network_Send, finding no path, sends nothing.
static SOCKET FetchQuotes(HWND hWnd, LPCSTR szRemoteHost) {
  WSADATA WSAData;
  char my_msg[300];
  if (const INT code = WSAStartup(0x0101, &WSAData); code != 0) {
    wsprintf(my_msg, "Error while WSAStartup %d", code);
    MessageBox(0, my_msg, "Error", MB_OK);
    return INVALID_SOCKET;
  }
  const SOCKET s = FetchPage(szRemoteHost);
  if (s == INVALID_SOCKET) return s;
  WSAAsyncSelect(s, hWnd, WM_NETWORK, NETWORK_EVENTS);
  return s;
}

SOCKET GetQuotes(HWND hWnd, LPCSTR szRemoteHost) {
  if (IsFetchedAddress(szRemoteHost)) return FetchQuotes(hWnd, szRemoteHost);

  char socket_id[SOCK_ID_SIZE] = "";
  char my_msg[300];
  WSADATA WSAData;
  sockaddr_in sockAddr;
  sockaddr_in addr;
  hostent* pHostEntry;

  hostname = LockedBlock(&hglbHostname, HOSTNAME_SIZE);
  hostpath = hostname ? LockedBlock(&hglbHostpath, HOSTPATH_SIZE) : nullptr;
  if (!hostname || !hostpath) {  // nothing may be written into a block that was not obtained
    FreeBlock(&hglbHostname);
    FreeBlock(&hglbHostpath);
    hostname = hostpath = nullptr;
    return INVALID_SOCKET;
  }

  if (!SplitHost(szRemoteHost, hostname, hostpath, socket_id)) return INVALID_SOCKET;
  if (lstrlen(hostpath) > MAX_REQUEST_PATH) return INVALID_SOCKET;
  const WORD wPort = QuotePort(socket_id);
  if (wPort == 0) return INVALID_SOCKET;

  if (const INT code = WSAStartup(0x0101, &WSAData); code != 0) {
    wsprintf(my_msg, "Error while WSAStartup %d", code);
    MessageBox(0, my_msg, "Error", MB_OK);
  }

  const SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
  if (s == INVALID_SOCKET) return s;

  _fmemset(&sockAddr, 0, sizeof sockAddr);
  sockAddr.sin_family = AF_INET;
  sockAddr.sin_port = 0;
  sockAddr.sin_addr.s_addr = INADDR_ANY;
  if (bind(s, reinterpret_cast<const sockaddr*>(&sockAddr), sizeof sockAddr) == SOCKET_ERROR) return s;

  // A dotted number is looked up in reverse; when no name is on record for
  // it, the number itself is still a good address to connect to.
  const u_long ulAddr = inet_addr(hostname);
  if (ulAddr == INADDR_NONE) pHostEntry = gethostbyname(hostname);
  else pHostEntry = gethostbyaddr(reinterpret_cast<const char*>(&ulAddr), 4, AF_INET);
  const BOOL bFound = pHostEntry != nullptr || ulAddr != INADDR_NONE;
  if (!bFound) {
    wsprintf(my_msg, "Could not get host address %s", szRemoteHost);
    MessageBox(0, my_msg, "Error", MB_OK);
  }

  WSAAsyncSelect(s, hWnd, WM_NETWORK, NETWORK_EVENTS);

  if (!bFound) {
    WSACleanup();
    return INVALID_SOCKET;
  }

  _fmemset(&addr, 0, sizeof addr);
  addr.sin_family = AF_INET;
  addr.sin_port = htons(wPort);
  if (pHostEntry) {
    const auto* src = reinterpret_cast<const BYTE*>(pHostEntry->h_addr_list[0]);
    auto* dst = reinterpret_cast<BYTE*>(&addr.sin_addr.s_addr);
    for (int i = 0; i < 4; ++i) dst[i] = src[i];
  } else {
    addr.sin_addr.s_addr = ulAddr;
  }
  connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  return s;
}

INT Network_Send(SOCKET s) {
  char my_msg[REQUEST_SIZE];
  if (hostpath == nullptr) return 1;

  // GetQuotes refuses paths that would not fit, so nothing is ever cut here.
  lstrcpyn(my_msg, szRequestStart, sizeof my_msg);
  lstrcpyn(my_msg + lstrlen(my_msg), hostpath, static_cast<INT>(sizeof my_msg) - lstrlen(my_msg));
  lstrcpyn(my_msg + lstrlen(my_msg), szRequestHeaders, static_cast<INT>(sizeof my_msg) - lstrlen(my_msg));
  SendBytes(s, my_msg);

  FreeBlock(&hglbHostname);
  FreeBlock(&hglbHostpath);
  hostname = nullptr;
  hostpath = nullptr;
  return 1;
}
