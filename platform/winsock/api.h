// Windows Sockets 1.1 as the program sees it.
#pragma once

#include "platform/types.h"

namespace win16 {

// ---- Windows Sockets 1.1 -----------------------------------------------------
using SOCKET = uint16_t;
using u_short = uint16_t;
using u_long = uint32_t;

// SOCKET is unsigned, so a failed socket() cannot be found with a test for less than 0; compare
// with this value, which is what -1 becomes when cut to 16 bits.
inline constexpr SOCKET INVALID_SOCKET = 0xFFFF;
inline constexpr INT SOCKET_ERROR = -1;

inline constexpr INT AF_INET = 2;
inline constexpr INT SOCK_STREAM = 1;
inline constexpr u_long INADDR_ANY = 0x00000000;
inline constexpr u_long INADDR_NONE = 0xFFFFFFFF;

inline constexpr LONG FIONREAD = 0x4004667F;
// The top bit is set, so the number is too large for a signed 32-bit LONG; the cast keeps the bits
// and yields a negative value.
inline constexpr LONG FIONBIO = static_cast<LONG>(0x8004667E);

// One bit per event, so that WSAAsyncSelect can take several joined, such as FD_READ | FD_CLOSE =
// 0x21.
inline constexpr LONG FD_READ = 0x01;
inline constexpr LONG FD_WRITE = 0x02;
inline constexpr LONG FD_OOB = 0x04;
inline constexpr LONG FD_ACCEPT = 0x08;
inline constexpr LONG FD_CONNECT = 0x10;
inline constexpr LONG FD_CLOSE = 0x20;

// The event sits in the low word and the error in the high word: 0x274D0010 gives 0x0010,
// FD_CONNECT, here and 0x274D = 10061, WSAECONNREFUSED, from WSAGETSELECTERROR. A high word of 0
// means no error.
constexpr WORD WSAGETSELECTEVENT(LPARAM lParam) { return LOWORD(static_cast<uint32_t>(lParam)); }
constexpr WORD WSAGETSELECTERROR(LPARAM lParam) { return HIWORD(static_cast<uint32_t>(lParam)); }

// bsd.cpp repeats these numbers in its own wsa namespace, so a value changed here must be changed
// there too.
inline constexpr INT WSAEINTR = 10004;
inline constexpr INT WSAEBADF = 10009;
inline constexpr INT WSAEACCES = 10013;
inline constexpr INT WSAEFAULT = 10014;
inline constexpr INT WSAEINVAL = 10022;
inline constexpr INT WSAEMFILE = 10024;
inline constexpr INT WSAEWOULDBLOCK = 10035;
inline constexpr INT WSAEINPROGRESS = 10036;
inline constexpr INT WSAEALREADY = 10037;
inline constexpr INT WSAENOTSOCK = 10038;
inline constexpr INT WSAEMSGSIZE = 10040;
inline constexpr INT WSAEPROTONOSUPPORT = 10043;
inline constexpr INT WSAEOPNOTSUPP = 10045;
inline constexpr INT WSAEAFNOSUPPORT = 10047;
inline constexpr INT WSAEADDRINUSE = 10048;
inline constexpr INT WSAEADDRNOTAVAIL = 10049;
inline constexpr INT WSAENETDOWN = 10050;
inline constexpr INT WSAENETUNREACH = 10051;
inline constexpr INT WSAECONNABORTED = 10053;
inline constexpr INT WSAECONNRESET = 10054;
inline constexpr INT WSAENOBUFS = 10055;
inline constexpr INT WSAEISCONN = 10056;
inline constexpr INT WSAENOTCONN = 10057;
inline constexpr INT WSAESHUTDOWN = 10058;
inline constexpr INT WSAETIMEDOUT = 10060;
inline constexpr INT WSAECONNREFUSED = 10061;
inline constexpr INT WSAEHOSTUNREACH = 10065;
inline constexpr INT WSASYSNOTREADY = 10091;
inline constexpr INT WSAVERNOTSUPPORTED = 10092;
inline constexpr INT WSANOTINITIALISED = 10093;
inline constexpr INT WSAHOST_NOT_FOUND = 11001;
inline constexpr INT WSATRY_AGAIN = 11002;
inline constexpr INT WSANO_RECOVERY = 11003;
inline constexpr INT WSANO_DATA = 11004;

struct in_addr {
  u_long s_addr;  // network byte order
};
struct sockaddr {
  u_short sa_family;
  char sa_data[14];
};
struct sockaddr_in {
  INT sin_family;
  u_short sin_port;  // network byte order
  in_addr sin_addr;
  char sin_zero[8];
};
// The sum 2 + 2 + 4 + 8 holds while INT is 16 bits wide. It equals the size of sockaddr, 2 + 14,
// as whose pointer the structure is passed.
static_assert(sizeof(sockaddr_in) == 16, "sockaddr_in is 16 bytes on the wire of the API");

struct hostent {
  char* h_name;
  char** h_aliases;
  INT h_addrtype;
  INT h_length;
  char** h_addr_list;
};

inline constexpr INT WSADESCRIPTION_LEN = 256;
inline constexpr INT WSASYS_STATUS_LEN = 128;
struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[WSADESCRIPTION_LEN + 1];
  char szSystemStatus[WSASYS_STATUS_LEN + 1];
  u_short iMaxSockets;
  u_short iMaxUdpDg;
  char* lpVendorInfo;
};
using LPWSADATA = WSADATA*;

// Swaps the two bytes whatever the host's own order, which suits a little-endian host: port 80,
// 0x0050, becomes 0x5000. The shift runs in int, and the cast drops the bits above 16.
constexpr u_short htons(u_short v) { return static_cast<u_short>((v >> 8) | (v << 8)); }
constexpr u_short ntohs(u_short v) { return htons(v); }
constexpr u_long htonl(u_long v) {
  return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}
constexpr u_long ntohl(u_long v) { return htonl(v); }

INT WSAStartup(WORD versionRequested, LPWSADATA data);  // 0 or an error code
INT WSACleanup();
INT WSAGetLastError();
void WSASetLastError(INT error);
SOCKET socket(INT af, INT type, INT protocol);
INT closesocket(SOCKET s);
INT bind(SOCKET s, const sockaddr* addr, INT namelen);
INT connect(SOCKET s, const sockaddr* addr, INT namelen);
INT send(SOCKET s, const char* buf, INT len, INT flags);
INT recv(SOCKET s, char* buf, INT len, INT flags);
INT ioctlsocket(SOCKET s, LONG cmd, u_long* argp);
u_long inet_addr(const char* cp);
hostent* gethostbyname(const char* name);
hostent* gethostbyaddr(const char* addr, INT len, INT type);
INT WSAAsyncSelect(SOCKET s, HWND hwnd, UINT msg, LONG events);

// An extension: a socket that reads as the page at an https:// or file://
// address, which the layer fetches in a process of its own, so that neither
// the lookup, the connect, nor the secure handshake waits in this one. Its
// connect has been started: select events on it as on any socket, and
// FD_CONNECT tells whether the page opened (with WSAHOST_NOT_FOUND,
// WSAECONNREFUSED, WSAETIMEDOUT or WSAECONNABORTED when it did not); its
// bytes arrive as FD_READ, in the pieces they came in, and its end as
// FD_CLOSE. INVALID_SOCKET when the layer is not started or the fetch cannot
// be started.
SOCKET FetchPage(const char* address);

}  // namespace win16
