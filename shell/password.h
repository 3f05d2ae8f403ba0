// Password scrambling: a password is stored, and compared, only in the
// scrambled form of its upper-case text.
#pragma once

#include "platform/win16.h"
#include "shell/globals.h"

// Takes the place of the missing neighbour at the first position of a pass.
// It must never change: stored passwords were scrambled with it.
inline constexpr BYTE PASSWORD_FIXED_CHAR = 0xA5;

// One scrambling step: XORs `c` with the low 8 bits of `v` when the result is
// a byte that can be stored in the settings file; TRUE when it did.
BOOL TwiddleBits(BYTE& c, INT v);
// Scrambles `text` in place: a forward and, from two characters on, a
// backward pass. The length never changes and no NUL is produced.
void Encrypt(LPSTR text);
// Upper-cases and scrambles `text` in place.
void ConvertString(LPSTR text);

// The password prompt: TRUE when the saver may end (protection off, or the
// right password typed), FALSE when it goes on.
BOOL fnGetPassword(HWND hWnd);
BOOL DLGGETPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL DLGINVALIDPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Sets the password when none is stored, changes it (old one first, new one
// twice) when one is. Template 2000; ends with 1 once the new one is written.
BOOL DLGCHANGEPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Its state: the windows of its boxes, their labels and OK, taken at its start.
#define CHANGE_PASSWORD_GLOBALS(X)                                                       \
  X(HWND, hOldPW, 0)                                                                     \
  X(HWND, hNewPW, 0)                                                                     \
  X(HWND, hRetypePW, 0)                                                                  \
  X(HWND, hChangeOK, 0)                                                                  \
  X(HWND, hOldLabel, 0)                                                                  \
  X(HWND, hNewLabel, 0)                                                                  \
  X(HWND, hRetypeLabel, 0)                                                               \
  X(char[21], szStoredPW, {})  /* scrambled, as in the settings file; empty when none */ \
  X(BOOL, bHelpStarted, FALSE) /* kept after the dialog ends, so a later end still quits help */
CHANGE_PASSWORD_GLOBALS(DECLARE_GLOBAL)

// Where a window from `low` to `high` starts when centred on a screen of
// `screen` pixels, halves truncated toward zero in 16 bits.
INT CentredOrigin(INT screen, INT low, INT high);

// The wrong-password notice, shown by the prompt.
#define INVALID_PASSWORD_GLOBALS(X)                                                      \
  X(BOOL, bInvalidPWShown, FALSE)          /* the notice is up */                        \
  X(BOOL, bInvalidPWDismissed, FALSE)      /* the notice got a command */                \
  X(FARPROC, lpfnInvalidPassword, nullptr) /* its procedure's instance while it is up */ \
  X(BOOL, bNoticeWaiting, FALSE)           /* its delay still runs */                    \
  X(BOOL, bNoticeAskedEnd, FALSE)          /* a command came while it ran */
INVALID_PASSWORD_GLOBALS(DECLARE_GLOBAL)

// A run's protection and its stored password, decided once at its start and
// kept for the whole run: a settings file that goes away, cannot be read or
// says 0 later must not end a protected run without the password, nor a
// password written into it later unlock it. Until decided (outside a run),
// both are read from the settings file at each call. wWrongPasswords counts
// the wrong passwords typed in this run; the notice of each stays up longer.
#define RUN_PROTECTION_GLOBALS(X)                           \
  X(BOOL, bRunProtectionDecided, FALSE)                     \
  X(BOOL, bRunProtected, FALSE)                             \
  X(char[21], szRunPassword, {}) /* scrambled, as stored */ \
  X(WORD, wWrongPasswords, 0)
RUN_PROTECTION_GLOBALS(DECLARE_GLOBAL)
void DecideRunProtection(BOOL bProtected, LPCSTR lpszStored);
// Reads both from the settings file, unless the start-up handed them over.
void ReadRunProtection();
// How long the notice of wrong password number `wWrong` (from 1) keeps the
// next attempt away: 1 s, doubling, at most 5 s.
UINT WrongPasswordDelayMs(WORD wWrong);
