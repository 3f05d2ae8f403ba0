/*
 * Fills the globals the saver and its dialog work from, names and messages from the string table
 * and values from the settings file. GetIniEntries has to run before the other two functions,
 * because szIniFile and szIsPassword are empty until it has loaded them.
 */
#include "display/settings.h"

#include "resources/marvisto_ids.h"
#include "shell/skeleton.h"

RESOURCE_STRING_GLOBALS(DEFINE_GLOBAL)
KEY_NAME_GLOBALS(DEFINE_GLOBAL)
SETTINGS_GLOBALS(DEFINE_GLOBAL)

// The page that the bundled demo serves.
static const char szDefaultQuoteHost[] = "http://localhost:8080/quotes.html";

void GetIniEntries() {
  // Each size counts the terminator, so the 13 bytes of szIniFile hold a name of 12 characters at
  // most.
  LoadString(hMainInstance, IDS_ISPASSWORD, szIsPassword, sizeof szIsPassword);
  LoadString(hMainInstance, IDS_INIFILE, szIniFile, sizeof szIniFile);
  LoadString(hMainInstance, IDS_SCREENSAVER, szScreenSaver, sizeof szScreenSaver);
  LoadString(hMainInstance, IDS_PASSWORD, szPassword, sizeof szPassword);
  LoadString(hMainInstance, IDS_DIFFERENTPW, szDifferentPW, sizeof szDifferentPW);
  LoadString(hMainInstance, IDS_CHANGEPW, szChangePW, sizeof szChangePW);
  LoadString(hMainInstance, IDS_BADOLDPW, szBadOldPW, sizeof szBadOldPW);
  LoadString(hMainInstance, IDS_HELPFILE, szHelpFile, sizeof szHelpFile);
  LoadString(hMainInstance, IDS_NOHELPMEMORY, szNoHelpMemory, sizeof szNoHelpMemory);
}

void GetIniSettings() {
  // A missing file or key yields the default given here: 5 seconds, quotation 0, protection off.
  wElapse = GetPrivateProfileInt(szAppName, szSpeedName, 5, szIniFile);
  iCurQuoteNum = static_cast<INT>(GetPrivateProfileInt(szAppName, szCurQuoteNum, 0, szIniFile));
  bPassword = static_cast<BOOL>(GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile));
  GetPrivateProfileString(szAppName, szQuoteHostStr, szDefaultQuoteHost, szQuoteHost, sizeof szQuoteHost,
                          szIniFile);
}

BOOL WriteProfileInt(LPCSTR szSection, LPCSTR szKey, INT i) {
  char achBuf[40];
  // The file stores text, so 7 is written as "7", which GetPrivateProfileInt turns back into a
  // number.
  wsprintf(achBuf, "%u", i);
  return WritePrivateProfileString(szSection, szKey, achBuf, szIniFile);
}
