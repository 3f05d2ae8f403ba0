// The password dialogs: the prompt that ends a protected saver and its
// wrong-password notice.
#include "display/settings.h"
#include "resources/marvisto_ids.h"
#include "shell/password.h"
#include "shell/skeleton.h"

static constexpr INT PASSWORD_SIZE = 21;

INVALID_PASSWORD_GLOBALS(DEFINE_GLOBAL)

RUN_PROTECTION_GLOBALS(DEFINE_GLOBAL)
static_assert(sizeof szRunPassword == PASSWORD_SIZE);

static constexpr UINT ID_DELAY_TIMER = 1;

void DecideRunProtection(BOOL bProtected, LPCSTR lpszStored) {
  bRunProtectionDecided = TRUE;
  bRunProtected = bProtected ? TRUE : FALSE;
  lstrcpyn(szRunPassword, lpszStored ? lpszStored : "", sizeof szRunPassword);
}

void ReadRunProtection() {
  if (bRunProtectionDecided) return;
  char szStored[PASSWORD_SIZE];
  GetPrivateProfileString(szScreenSaver, szPassword, "", szStored, sizeof szStored, szIniFile);
  DecideRunProtection(GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile) != 0, szStored);
  _fmemset(szStored, 0, sizeof szStored);
}

UINT WrongPasswordDelayMs(WORD wWrong) {
  UINT ms = 1000;
  for (WORD i = 1; i < wWrong && ms < 5000; ++i) ms = static_cast<UINT>(ms * 2);
  return ms < 5000 ? ms : 5000;
}

BOOL fnGetPassword(HWND hWnd) {
  const HINSTANCE hInst = GetWindowWord(hWnd, GWW_HINSTANCE);
  const BOOL bOn = bRunProtectionDecided ? bRunProtected : GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile) != 0;
  if (!bOn) return TRUE;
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
  if (bRunProtectionDecided) lstrcpyn(szStored, szRunPassword, sizeof szStored);
  else GetPrivateProfileString(szScreenSaver, szPassword, "", szStored, sizeof szStored, szIniFile);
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
  ++wWrongPasswords;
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
      // The next attempt comes only once the notice goes, and it goes no
      // sooner than the delay: guessing costs time, more with each miss.
      bNoticeAskedEnd = FALSE;
      bNoticeWaiting = SetTimer(hDlg, ID_DELAY_TIMER, WrongPasswordDelayMs(wWrongPasswords ? wWrongPasswords : 1),
                                nullptr) != 0;
      return TRUE;
    case WM_TIMER:
      if (wParam != ID_DELAY_TIMER) return FALSE;
      KillTimer(hDlg, ID_DELAY_TIMER);
      bNoticeWaiting = FALSE;
      if (bNoticeAskedEnd) EndDialog(hDlg, 1);
      return TRUE;
    case WM_COMMAND:
      bInvalidPWDismissed = 1;
      if (bNoticeWaiting) {
        bNoticeAskedEnd = TRUE;  // ends when the delay is over
        return TRUE;
      }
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

// ---- The password change dialog ----

static constexpr DWORD HELP_TOPIC_PASSWORD = 9000;

CHANGE_PASSWORD_GLOBALS(DEFINE_GLOBAL)
static_assert(sizeof szStoredPW == PASSWORD_SIZE);

// The second and third box belong to the old password once one is stored.
static void EnableNewAndRetype(BOOL bEnable) {
  EnableWindow(hNewPW, bEnable);
  EnableWindow(hNewLabel, bEnable);
  EnableWindow(hRetypePW, bEnable);
  EnableWindow(hRetypeLabel, bEnable);
}

// Whether box `id` holds text now; the text itself is not kept.
static BOOL BoxHasText(HWND hDlg, INT id) {
  char szText[PASSWORD_SIZE];
  GetDlgItemText(hDlg, id, szText, sizeof szText);
  const BOOL bHasText = szText[0] != '\0';
  _fmemset(szText, 0, sizeof szText);
  return bHasText;
}

static BOOL ChangeStart(HWND hDlg) {
  hOldPW = GetDlgItem(hDlg, ID_OLDPW);
  hNewPW = GetDlgItem(hDlg, ID_NEWPW);
  hRetypePW = GetDlgItem(hDlg, ID_RETYPEPW);
  hChangeOK = GetDlgItem(hDlg, IDOK);
  hOldLabel = GetDlgItem(hDlg, ID_OLDLABEL);
  hNewLabel = GetDlgItem(hDlg, ID_NEWLABEL);
  hRetypeLabel = GetDlgItem(hDlg, ID_RETYPELABEL);

  PostMessage(hOldPW, EM_LIMITTEXT, 20, 0);
  PostMessage(hNewPW, EM_LIMITTEXT, 20, 0);
  PostMessage(hRetypePW, EM_LIMITTEXT, 20, 0);

  GetPrivateProfileString(szScreenSaver, szPassword, "", szStoredPW, sizeof szStoredPW, szIniFile);
  if (szStoredPW[0]) {
    EnableNewAndRetype(FALSE);
    SetFocus(hOldPW);
  } else {
    // Nothing to check against: only the new password counts, and until it
    // is typed Enter means Cancel.
    EnableWindow(hOldPW, FALSE);
    EnableWindow(hOldLabel, FALSE);
    SendMessage(hDlg, DM_SETDEFID, IDCANCEL, 0);
    EnableWindow(hChangeOK, FALSE);
    SetFocus(hNewPW);
  }
  return FALSE;
}

static BOOL ChangeOk(HWND hDlg) {
  char szOld[PASSWORD_SIZE];
  char szNew[PASSWORD_SIZE];
  char szRetype[PASSWORD_SIZE];
  GetDlgItemText(hDlg, ID_OLDPW, szOld, sizeof szOld);
  ConvertString(szOld);
  GetDlgItemText(hDlg, ID_NEWPW, szNew, sizeof szNew);
  GetDlgItemText(hDlg, ID_RETYPEPW, szRetype, sizeof szRetype);

  const BOOL bBadOld = szStoredPW[0] && lstrcmpi(szOld, szStoredPW) != 0;
  const BOOL bDiffer = !bBadOld && lstrcmpi(szNew, szRetype) != 0;
  _fmemset(szOld, 0, sizeof szOld);
  _fmemset(szRetype, 0, sizeof szRetype);

  if (bBadOld) {
    _fmemset(szNew, 0, sizeof szNew);
    MessageBox(hDlg, szBadOldPW, szChangePW, MB_OK | MB_ICONHAND);
    SetDlgItemText(hDlg, ID_NEWPW, "");
    SetDlgItemText(hDlg, ID_RETYPEPW, "");
    SetDlgItemText(hDlg, ID_OLDPW, "");
    SetFocus(hOldPW);
    return FALSE;
  }
  if (bDiffer) {
    _fmemset(szNew, 0, sizeof szNew);
    MessageBox(hDlg, szDifferentPW, szChangePW, MB_OK | MB_ICONHAND);
    SetDlgItemText(hDlg, ID_NEWPW, "");
    SetDlgItemText(hDlg, ID_RETYPEPW, "");
    SetFocus(hNewPW);
    return FALSE;
  }

  EndDialog(hDlg, 1);
  ConvertString(szNew);
  WritePrivateProfileString(szScreenSaver, szPassword, szNew, szIniFile);
  _fmemset(szNew, 0, sizeof szNew);
  if (bHelpStarted) WinHelp(hDlg, szHelpFile, HELP_QUIT, 0);
  return TRUE;
}

static void ChangeHelp(HWND hDlg) {
  bHelpStarted = WinHelp(hDlg, szHelpFile, HELP_CONTEXT, HELP_TOPIC_PASSWORD);
  if (!bHelpStarted) MessageBox(hDlg, szNoHelpMemory, szName, MB_OK);
}

BOOL DLGCHANGEPASSWORD(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      return ChangeStart(hDlg);
    case WM_COMMAND:
      // By control only: a box's rule runs on every notification it sends.
      switch (wParam) {
        case IDOK:
          return ChangeOk(hDlg);
        case IDCANCEL:
          EndDialog(hDlg, 0);
          if (bHelpStarted) WinHelp(hDlg, szHelpFile, HELP_QUIT, 0);
          return FALSE;
        case ID_OLDPW:
          EnableNewAndRetype(BoxHasText(hDlg, ID_OLDPW));
          return FALSE;
        case ID_NEWPW: {
          const BOOL bHasText = BoxHasText(hDlg, ID_NEWPW);
          if (szStoredPW[0]) {
            EnableWindow(hChangeOK, TRUE);
          } else {
            SendMessage(hDlg, DM_SETDEFID, bHasText ? IDOK : IDCANCEL, 0);
            EnableWindow(hChangeOK, bHasText);
          }
          return FALSE;
        }
        case ID_HELP:
          ChangeHelp(hDlg);
          return FALSE;
        default:
          return FALSE;
      }
    default:
      // 0 means the message could not be registered; WM_NULL is no help request.
      if (MyHelpMessage && msg == MyHelpMessage) ChangeHelp(hDlg);
      return FALSE;
  }
}
