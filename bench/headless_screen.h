// A fresh layer on the headless backend with one full-screen window of a
// plain class, and the saver's globals as the display finds them once the
// page has been read and `quote` is the quotation.
#pragma once

#include "display/marvisto.h"
#include "platform/testing.h"
#include "platform/win16.h"
#include "retrieval/scanner.h"
#include "tests/saver_state.h"

inline HWND HeadlessScreen(INT width, INT height, LPCSTR quote) {
  win16::testing::Reset();
  ResetSaverState();
  hMainInstance = 1;
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "HeadlessScreen";
  if (RegisterClass(&wc) == 0) return 0;
  win16::testing::SetScreenSize(width, height);
  const HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, "HeadlessScreen", "", WS_POPUP, 0, 0, width, height, 0, 0, 0, nullptr);
  screen_rect = RECT{0, 0, width, height};
  done_reading = 1;
  lstrcpyn(szQuote, quote, QUOTE_SIZE);
  return hwnd;
}
