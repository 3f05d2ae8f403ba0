// The saver's module-wide state back to its start values, as a new process
// would have it: every global of the lists in the saver's headers (the
// layer's own reset does not know them), each given the start value its list
// gives it. The test main does this before and after every case.
#pragma once

#include <cstring>
#include <type_traits>

#include "display/marvisto.h"
#include "display/marvisto_dialog.h"
#include "display/settings.h"
#include "retrieval/network.h"
#include "retrieval/scanner.h"
#include "shell/password.h"
#include "shell/skeleton.h"

// Every list of the saver's globals. A list not named here leaves its
// globals out of the reset; SaverState.EveryWritableGlobalOfTheSaverIsInTheLists
// finds them.
#define SAVER_GLOBALS(X)      \
  NETWORK_GLOBALS(X)          \
  SCANNER_GLOBALS(X)          \
  MARVISTO_GLOBALS(X)         \
  CONFIGURE_DIALOG_GLOBALS(X) \
  RESOURCE_STRING_GLOBALS(X)  \
  KEY_NAME_GLOBALS(X)         \
  SETTINGS_GLOBALS(X)         \
  INVALID_PASSWORD_GLOBALS(X) \
  RUN_PROTECTION_GLOBALS(X)   \
  CHANGE_PASSWORD_GLOBALS(X)  \
  SHELL_GLOBALS(X)            \
  HELP_HOOK_GLOBALS(X)        \
  DEFSAVER_GLOBALS(X)

// The start value of one global, kept beside it as the list writes it.
#define SAVER_RESET_GLOBAL(type, name, start)                   \
  {                                                             \
    static const std::type_identity_t<type> startValue = start; \
    std::memcpy(&name, &startValue, sizeof name);               \
  }

inline void ResetSaverState() { SAVER_GLOBALS(SAVER_RESET_GLOBAL) }
