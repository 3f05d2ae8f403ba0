// The configuration dialog: the delay between redraws, the quote page's
// address and the password switch, written to the settings file on OK.
#pragma once

#include "platform/win16.h"
#include "shell/globals.h"

// The dialog's own state: two of its buttons, taken at its start.
#define CONFIGURE_DIALOG_GLOBALS(X)                                                   \
  X(HWND, hIDOK, 0)        /* OK, which gets the focus back from the change dialog */ \
  X(HWND, hSetPassword, 0) /* "Set Password...", enabled while protection is on */
CONFIGURE_DIALOG_GLOBALS(DECLARE_GLOBAL)

// Dialog procedure of template 2003.
BOOL ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
inline constexpr auto SCREENSAVERCONFIGUREDIALOG = &ScreenSaverConfigureDialog;  // its exported name
// Where a saver registers window classes for its dialog; this one needs none.
BOOL RegisterDialogClasses(HINSTANCE hInst);
