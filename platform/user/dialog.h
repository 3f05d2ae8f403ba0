// Internal: the dialog manager's entry points for the rest of the layer.
#pragma once

#include <map>

#include "platform/kernel/resources.h"
#include "platform/win16.h"

namespace win16::dialog {

// Runs a modal dialog from a template held in memory (message boxes build
// theirs); `param` arrives as WM_INITDIALOG's lParam. The EndDialog value, or
// -1 when the dialog could not be made.
INT BoxIndirect(HINSTANCE hInst, const res::DialogResource& tmpl, HWND owner, DLGPROC proc, LPARAM param);

// Makes and shows a modeless dialog from a template held in memory: it lives
// until it is destroyed. The modal loops give it its keyboard interface. 0
// when it could not be made.
HWND CreateModeless(HINSTANCE hInst, const res::DialogResource& tmpl, HWND owner, DLGPROC proc, LPARAM param);

// The dialog's font (rendered at the display's scale) and the base units
// of the font as the template states it, at 96 dpi (pixels per 4 horizontal
// and 8 vertical dialog units before the scale).
HFONT FontOf(HWND hDlg);
POINT BaseUnits(HWND hDlg);
// Dialog units of the dialog in its pixels: the base units times the
// display's scale, rounded once.
int UnitsToPixelsX(HWND hDlg, int units);
int UnitsToPixelsY(HWND hDlg, int units);

// The dialogs that are open.
struct Dialog {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT result = 0;
  WORD defId = IDOK;
  HFONT font = 0;
  POINT base{6, 13};  // of the design font, at 96 dpi
  double scale = 1;   // the display's, when the dialog was made
  HWND savedFocus = 0;
  bool modeless = false;
};

struct State {
  std::map<HWND, Dialog> dialogs;
  // The procedure of the dialog being created, until its window exists.
  DLGPROC creating = nullptr;
};

}  // namespace win16::dialog
