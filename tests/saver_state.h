// The saver's module-wide state back to its start values, as a new process
// would have it (the layer's own reset does not know the saver's globals).
#pragma once

#include <cstring>

#include "display/marvisto.h"
#include "display/settings.h"
#include "retrieval/network.h"
#include "retrieval/scanner.h"
#include "shell/skeleton.h"

inline void ResetSaverState() {
  std::memset(szQuote, 0, sizeof szQuote);
  std::memset(cur_input, 0, sizeof cur_input);
  cur_input_idx = 0;
  iQuoteCnt = 0;
  quote_cnt_full = 0;
  iCurQuoteFound = 0;
  done_reading = 0;
  profile_written = 0;
  iCurQuoteNum = 0;
  is_connected = 0;
  s = INVALID_SOCKET;
  wTimer = 0;
  hostpath = nullptr;
  bAnchorSet = bEnding = FALSE;
  hMainWindow = 0;
}
