// Password scrambling: a password is stored, and compared, only in the
// scrambled form of its upper-case text.
#pragma once

#include "platform/win16.h"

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

// Where a window from `low` to `high` starts when centred on a screen of
// `screen` pixels, halves truncated toward zero in 16 bits.
INT CentredOrigin(INT screen, INT low, INT high);

// Set while the wrong-password notice is up; set once the notice got a command.
extern BOOL bInvalidPWShown;
extern BOOL bInvalidPWDismissed;
