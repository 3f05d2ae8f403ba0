// The saver's module-wide state back to its start values, as a new process
// would have it: every global that the saver's headers declare (the layer's
// own reset does not know them). The test main does this before and after
// every case.
#pragma once

#include <array>
#include <cstring>

#include "display/marvisto.h"
#include "display/settings.h"
#include "retrieval/network.h"
#include "retrieval/scanner.h"
#include "shell/password.h"
#include "shell/skeleton.h"

// The texts the program itself starts with (its key names and its title),
// as they were before the first case: taken back from the program, not
// written out again here, so a case sees what the program would write.
struct StartTexts {
  std::array<char, sizeof szSpeedName> speedName;
  std::array<char, sizeof szCurQuoteNum> curQuoteNum;
  std::array<char, sizeof szQuoteHostStr> quoteHostStr;
  std::array<char, sizeof szName> name;
};

inline const StartTexts& ProgramStartTexts() {
  static const StartTexts start = [] {
    StartTexts t;
    std::memcpy(t.speedName.data(), szSpeedName, sizeof szSpeedName);
    std::memcpy(t.curQuoteNum.data(), szCurQuoteNum, sizeof szCurQuoteNum);
    std::memcpy(t.quoteHostStr.data(), szQuoteHostStr, sizeof szQuoteHostStr);
    std::memcpy(t.name.data(), szName, sizeof szName);
    return t;
  }();
  return start;
}

inline void ResetSaverState() {
  const StartTexts& start = ProgramStartTexts();
  // retrieval/network.h
  hglbHostname = 0;
  hostname = nullptr;
  hglbHostpath = 0;
  hostpath = nullptr;
  // retrieval/scanner.h
  std::memset(szQuote, 0, sizeof szQuote);
  std::memset(cur_input, 0, sizeof cur_input);
  cur_input_idx = 0;
  iQuoteCnt = 0;
  iCurQuoteFound = 0;
  done_reading = 0;
  profile_written = 0;
  quote_cnt_full = 0;
  lf_pending = 0;
  // display/marvisto.h
  s = INVALID_SOCKET;
  wTimer = 0;
  is_connected = 0;
  screen_rect = RECT{};
  // display/settings.h: the strings the program loads, the keys it names, the settings
  std::memset(szIsPassword, 0, sizeof szIsPassword);
  std::memset(szIniFile, 0, sizeof szIniFile);
  std::memset(szScreenSaver, 0, sizeof szScreenSaver);
  std::memset(szPassword, 0, sizeof szPassword);
  std::memset(szDifferentPW, 0, sizeof szDifferentPW);
  std::memset(szChangePW, 0, sizeof szChangePW);
  std::memset(szBadOldPW, 0, sizeof szBadOldPW);
  std::memset(szNoHelpMemory, 0, sizeof szNoHelpMemory);
  std::memset(szHelpFile, 0, sizeof szHelpFile);
  std::memcpy(szSpeedName, start.speedName.data(), sizeof szSpeedName);
  std::memcpy(szCurQuoteNum, start.curQuoteNum.data(), sizeof szCurQuoteNum);
  std::memcpy(szQuoteHostStr, start.quoteHostStr.data(), sizeof szQuoteHostStr);
  wElapse = 0;
  iCurQuoteNum = 0;
  bPassword = FALSE;
  std::memset(szQuoteHost, 0, sizeof szQuoteHost);
  // shell/password.h
  bInvalidPWShown = FALSE;
  bInvalidPWDismissed = FALSE;
  bRunProtectionDecided = FALSE;
  bRunProtected = FALSE;
  std::memset(szRunPassword, 0, sizeof szRunPassword);
  wWrongPasswords = 0;
  // shell/skeleton.h
  hMainInstance = 0;
  hMainWindow = 0;
  std::memset(szAppName, 0, sizeof szAppName);
  MyHelpMessage = 0;
  std::memcpy(szName, start.name.data(), sizeof szName);
  fpMessageFilter = nullptr;
  _fnNextMsgFilterHookFunc = nullptr;
  bAnchorSet = FALSE;
  ptAnchor = POINT{};
  bEnding = FALSE;
}
