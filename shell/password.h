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

// A run's protection and its stored password, decided once at its start and
// kept for the whole run: a settings file that goes away, cannot be read or
// says 0 later must not end a protected run without the password, nor a
// password written into it later unlock it. Until decided (outside a run),
// both are read from the settings file at each call.
extern BOOL bRunProtectionDecided;
extern BOOL bRunProtected;
extern char szRunPassword[21];  // scrambled, as stored
void DecideRunProtection(BOOL bProtected, LPCSTR lpszStored);
// Reads both from the settings file, unless the start-up handed them over.
void ReadRunProtection();
// Wrong passwords typed in this run; the notice of each stays up longer.
extern WORD wWrongPasswords;
// How long the notice of wrong password number `wWrong` (from 1) keeps the
// next attempt away: 1 s, doubling, at most 5 s.
UINT WrongPasswordDelayMs(WORD wWrong);
