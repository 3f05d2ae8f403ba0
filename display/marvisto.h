// The saver's own module: the globals of a run, shared with the page scanner.
#pragma once

#include "platform/win16.h"

extern SOCKET s;           // the socket of the page fetch; INVALID_SOCKET when it failed to start
extern WORD wTimer;        // the redraw timer, 0 when none runs
extern INT is_connected;   // network activity has begun: ticks draw only while set
extern RECT screen_rect;   // the saver window's client rectangle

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
