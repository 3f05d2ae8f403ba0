// The saver's own module: the globals of a run, shared with the page scanner.
#pragma once

#include "platform/win16.h"
#include "shell/globals.h"

#define MARVISTO_GLOBALS(X)                                                                               \
  X(SOCKET, s, INVALID_SOCKET) /* the socket of the page fetch; INVALID_SOCKET when it failed to start */ \
  X(WORD, wTimer, 0)           /* the redraw timer, 0 when none runs */                                   \
  X(INT, is_connected, 0)      /* network activity has begun: ticks draw only while set */                \
  X(RECT, screen_rect, {})     /* the saver window's client rectangle */
MARVISTO_GLOBALS(DECLARE_GLOBAL)

// The saver window's procedure: loads the settings, starts the page fetch
// and the redraw timer, feeds the socket's events to the scanner and draws a
// frame on every tick once the network is active.
LRESULT ScreenSaverProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
inline constexpr auto SCREENSAVERPROC = &ScreenSaverProc;  // its exported name

// One frame of the saver screen: black, and the quotation (or "*" until the
// page has been read) in a random colour at a random place.
void MoveQuote(HWND hWnd);
void StartQuote(HWND hWnd);
// Draws `words` in a random colour, in a font scaled to the screen width, at
// a random place; the context gets its font back.
void WriteWords(HDC hDC, LPCSTR words);
