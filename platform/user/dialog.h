// Internal: the dialog manager's entry points for the rest of the layer.
#pragma once

#include "platform/kernel/resources.h"
#include "platform/win16.h"

namespace win16::dialog {

// Runs a modal dialog from a template held in memory (message boxes build
// theirs); `param` arrives as WM_INITDIALOG's lParam. The EndDialog value, or
// -1 when the dialog could not be made.
INT BoxIndirect(HINSTANCE hInst, const res::DialogResource& tmpl, HWND owner, DLGPROC proc, LPARAM param);

// The dialog's font and the base units (pixels per 4 horizontal and 8
// vertical dialog units) that follow from it.
HFONT FontOf(HWND hDlg);
POINT BaseUnits(HWND hDlg);

// True when `hwnd` is a dialog window made by this manager.
bool IsDialog(HWND hwnd);

// Every DialogBox of template `templateId` fails as one that cannot be
// created (-1); 0 stops it.
void SetTemplateFailure(WORD templateId);

void Reset();

}  // namespace win16::dialog
