// The page request: one connection per run, driven by window messages.
#pragma once

#include "platform/win16.h"
#include "shell/globals.h"

// The message that carries the socket's events to the saver window, and the
// events it asks for.
inline constexpr UINT WM_NETWORK = 0xD25E;
inline constexpr LONG NETWORK_EVENTS = FD_READ | FD_ACCEPT | FD_CONNECT;

// The request after its path: the header lines, each ended by a bare line
// feed, and no blank line.
extern const char szRequestHeaders[];
// The longest path that fits the request buffer with the headers.
extern const INT MAX_REQUEST_PATH;

// The request's host and path blocks and their handles.
#define NETWORK_GLOBALS(X)    \
  X(HGLOBAL, hglbHostname, 0) \
  X(LPSTR, hostname, nullptr) \
  X(HGLOBAL, hglbHostpath, 0) \
  X(LPSTR, hostpath, nullptr) /* null once the request has been sent */
NETWORK_GLOBALS(DECLARE_GLOBAL)

// The port a port text names: 80 when empty, else its number (read as atoi
// reads one: blanks, a sign, digits); 0 when the text names no port, with
// anything after its digits or a number outside 1 to 65535.
WORD QuotePort(LPCSTR socket_id);

// Starts the fetch: the socket on which the connect was started, or
// INVALID_SOCKET. A failed bind still returns the socket.
SOCKET GetQuotes(HWND hWnd, LPCSTR szRemoteHost);

// Sends the request once and gives the host and path blocks back; always 1.
INT Network_Send(SOCKET s);
