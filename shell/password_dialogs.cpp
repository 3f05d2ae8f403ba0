// The password dialogs: the prompt that ends a protected saver and its
// wrong-password notice.
#include "display/settings.h"
#include "shell/password.h"
#include "shell/skeleton.h"

// Dialog templates and their controls.
static constexpr WORD DLG_GETPASSWORD = 2001;
static constexpr WORD DLG_INVALIDPASSWORD = 2002;
static constexpr INT ID_PASSWORD = 107;
static constexpr INT ID_ICON = 108;
static constexpr INT PASSWORD_SIZE = 21;

BOOL bInvalidPWShown;
BOOL bInvalidPWDismissed;
static FARPROC lpfnInvalidPassword;

BOOL fnGetPassword(HWND hWnd) {
  const HINSTANCE hInst = GetWindowWord(hWnd, GWW_HINSTANCE);
  if (GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile) == 0) return TRUE;
  const FARPROC lpProc = MakeProcInstance(reinterpret_cast<FARPROC>(DLGGETPASSWORD), hInst);
  if (!lpProc) return FALSE;
  const INT result = DialogBox(hInst, MAKEINTRESOURCE(DLG_GETPASSWORD), hWnd, reinterpret_cast<DLGPROC>(lpProc));
  FreeProcInstance(lpProc);
  return result == -1 ? FALSE : static_cast<BOOL>(result);
}

INT CentredOrigin(INT screen, INT low, INT high) {
  return static_cast<INT>(screen / 2 + static_cast<INT>(low - high) / 2);
}

static BOOL PromptStart(HWND hDlg) {
  SendDlgItemMessage(hDlg, ID_ICON, STM_SETICON, LoadIcon(0, MAKEINTRESOURCE(IDI_EXCLAMATION)), 0);
  SetWindowText(hDlg, szName);

  // Centred on the screen, whatever the template says.
  RECT rc;
  GetWindowRect(hDlg, &rc);
  const INT x = CentredOrigin(static_cast<INT>(GetSystemMetrics(SM_CXSCREEN)), rc.left, rc.right);
  const INT y = CentredOrigin(static_cast<INT>(GetSystemMetrics(SM_CYSCREEN)), rc.top, rc.bottom);
  MoveWindow(hDlg, x, y, static_cast<INT>(rc.right - rc.left), static_cast<INT>(rc.bottom - rc.top), FALSE);

  PostMessage(GetDlgItem(hDlg, ID_PASSWORD), EM_LIMITTEXT, 20, 0);
  ShowWindow(hDlg, SW_SHOWNORMAL);
  EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED);
  return TRUE;
}

static BOOL PromptOk(HWND hDlg) {
  char szTyped[PASSWORD_SIZE];
  char szStored[PASSWORD_SIZE];
  GetDlgItemText(hDlg, ID_PASSWORD, szTyped, sizeof szTyped);
  GetPrivateProfileString(szScreenSaver, szPassword, "", szStored, sizeof szStored, szIniFile);
  ConvertString(szTyped);
  const BOOL bMatch = lstrcmpi(szStored, szTyped) == 0;
  // The password stays in memory no longer than the comparison needs it.
  _fmemset(szTyped, 0, sizeof szTyped);
  _fmemset(szStored, 0, sizeof szStored);
  if (bMatch) {
    EndDialog(hDlg, 1);
    return TRUE;
  }

  bInvalidPWShown = 1;
  const HINSTANCE hInst = GetWindowWord(hDlg, GWW_HINSTANCE);
  lpfnInvalidPassword = MakeProcInstance(reinterpret_cast<FARPROC>(DLGINVALIDPASSWORD), hInst);
  if (lpfnInvalidPassword) {
    DialogBox(hInst, MAKEINTRESOURCE(DLG_INVALIDPASSWORD), hDlg, reinterpret_cast<DLGPROC>(lpfnInvalidPassword));
    FreeProcInstance(lpfnInvalidPassword);
    lpfnInvalidPassword = nullptr;
  }
  bInvalidPWShown = 0;

  GetSystemMenu(hDlg, TRUE);
  EndDialog(hDlg, 0);
  return FALSE;
}

BOOL DLGGETPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
      return wParam == 0 && !bInvalidPWShown ? TRUE : FALSE;
    case WM_INITDIALOG:
      return PromptStart(hDlg);
    case WM_COMMAND:
      if (wParam == IDOK) return PromptOk(hDlg);
      if (wParam == IDCANCEL) {
        GetSystemMenu(hDlg, TRUE);
        EndDialog(hDlg, 0);
      }
      return FALSE;
    case WM_SYSCOMMAND:
      if (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW) return bInvalidPWShown ? FALSE : static_cast<BOOL>(hDlg);
      if (wParam == SC_CLOSE || wParam == SC_TASKLIST || wParam == SC_HOTKEY) return TRUE;
      return FALSE;
    default:
      return FALSE;
  }
}

BOOL DLGINVALIDPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_NCACTIVATE:
      return wParam == 0 && !bInvalidPWDismissed ? TRUE : FALSE;
    case WM_INITDIALOG:
      bInvalidPWDismissed = 0;
      SendDlgItemMessage(hDlg, ID_ICON, STM_SETICON, LoadIcon(0, MAKEINTRESOURCE(IDI_HAND)), 0);
      ShowWindow(hDlg, SW_SHOWNORMAL);
      SetWindowText(hDlg, szName);
      return TRUE;
    case WM_COMMAND:
      bInvalidPWDismissed = 1;
      EndDialog(hDlg, 1);
      return TRUE;
    case WM_SYSCOMMAND:
      if (wParam == SC_NEXTWINDOW || wParam == SC_PREVWINDOW) return static_cast<BOOL>(hDlg);
      if (wParam == SC_TASKLIST || wParam == SC_HOTKEY) return TRUE;
      return FALSE;
    default:
      return FALSE;
  }
}
