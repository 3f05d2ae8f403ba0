// The configuration dialog: the delay between redraws, the quote page's
// address and the password switch, written to the settings file on OK.
#pragma once

#include "platform/win16.h"

// Dialog procedure of template 2003.
BOOL ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);
inline constexpr auto SCREENSAVERCONFIGUREDIALOG = &ScreenSaverConfigureDialog;  // its exported name
// Where a saver registers window classes for its dialog; this one needs none.
BOOL RegisterDialogClasses(HINSTANCE hInst);
