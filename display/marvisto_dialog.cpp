#include "display/marvisto_dialog.h"

#include "display/settings.h"
#include "resources/marvisto_ids.h"
#include "shell/password.h"
#include "shell/skeleton.h"

CONFIGURE_DIALOG_GLOBALS(DEFINE_GLOBAL)

BOOL RegisterDialogClasses(HINSTANCE) { return TRUE; }

static BOOL ConfigureStart(HWND hDlg) {
  // What the settings file holds now, not what an earlier run left behind.
  GetIniEntries();
  GetIniSettings();
  SetDlgItemInt(hDlg, ID_DELAY, wElapse, FALSE);
  SetDlgItemText(hDlg, ID_QUOTEHOST, szQuoteHost);
  SendDlgItemMessage(hDlg, ID_PWPROTECTED, BM_SETCHECK, static_cast<WPARAM>(bPassword), 0);
  hSetPassword = GetDlgItem(hDlg, ID_SETPASSWORD);
  EnableWindow(hSetPassword, bPassword ? TRUE : FALSE);
  hIDOK = GetDlgItem(hDlg, IDOK);
  return TRUE;
}

// Says why the settings could not be saved, over the dialog, which stays.
static void TellNotSaved(HWND hDlg) {
  static const char szNotSaved[] = "The settings could not be saved: ";
  static const char szStays[] = ".\n\nThe dialog stays open: OK tries again, Cancel leaves the settings as they were.";
  char szWhy[300];
  char szText[sizeof szNotSaved + sizeof szWhy + sizeof szStays];
  GetProfileWriteError(szWhy, sizeof szWhy);
  lstrcpy(szText, szNotSaved);
  lstrcat(szText, szWhy);
  lstrcat(szText, szStays);
  MessageBox(hDlg, szText, szName, MB_OK | MB_ICONEXCLAMATION);
}

static BOOL ConfigureOk(HWND hDlg) {
  // Taken as they are: the delay is not range-checked and the address is
  // judged only when a run splits it. All three keys are written every time.
  wElapse = GetDlgItemInt(hDlg, ID_DELAY, nullptr, FALSE);
  bPassword = static_cast<BOOL>(IsDlgButtonChecked(hDlg, ID_PWPROTECTED));
  GetDlgItemText(hDlg, ID_QUOTEHOST, szQuoteHost, sizeof szQuoteHost);
  // A full disk, a folder that cannot be written or no home to keep the file
  // in would lose what the user typed without a word: the first write that
  // fails is told, and the dialog stays open with the settings in it.
  if (!WriteProfileInt(szAppName, szSpeedName, static_cast<INT>(wElapse)) ||
      !WriteProfileInt(szAppName, szIsPassword, bPassword) ||
      !WritePrivateProfileString(szAppName, szQuoteHostStr, szQuoteHost, szIniFile)) {
    TellNotSaved(hDlg);
    return TRUE;
  }
  EndDialog(hDlg, TRUE);
  return TRUE;
}

static BOOL ConfigureSetPassword(HWND hDlg) {
  const FARPROC lpProc = MakeProcInstance(reinterpret_cast<FARPROC>(DLGCHANGEPASSWORD), hMainInstance);
  if (!lpProc) return FALSE;
  DialogBox(hMainInstance, MAKEINTRESOURCE(DLG_CHANGEPASSWORD), hDlg, reinterpret_cast<DLGPROC>(lpProc));
  FreeProcInstance(lpProc);
  SendMessage(hDlg, WM_NEXTDLGCTL, hIDOK, 1);
  return FALSE;
}

BOOL ScreenSaverConfigureDialog(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      return ConfigureStart(hDlg);
    case WM_COMMAND:
      switch (wParam) {
        case IDOK:
          return ConfigureOk(hDlg);
        case IDCANCEL:
          EndDialog(hDlg, FALSE);
          return TRUE;
        case ID_PWPROTECTED:
          // The switch lives in bPassword until OK writes it. Any non-zero
          // value read from the file means on, so the click turns it off
          // rather than flipping its lowest bit (2 ^ 1 would stay on).
          bPassword = bPassword ? 0 : 1;
          CheckDlgButton(hDlg, ID_PWPROTECTED, static_cast<UINT>(bPassword));
          EnableWindow(hSetPassword, bPassword ? TRUE : FALSE);
          return FALSE;
        case ID_SETPASSWORD:
          return ConfigureSetPassword(hDlg);
        default:
          return FALSE;
      }
    default:
      // 0 means the message could not be registered; WM_NULL is no help request.
      if (MyHelpMessage && msg == MyHelpMessage) MessageBox(hDlg, "Insert your call to WinHelp() here.", szName, MB_OK);
      return FALSE;
  }
}
