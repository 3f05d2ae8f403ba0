#include "display/settings.h"

#include "shell/skeleton.h"

char szIsPassword[22];
char szIniFile[13];
char szScreenSaver[22];
char szPassword[16];
char szDifferentPW[255];
char szChangePW[30];
char szBadOldPW[255];
char szNoHelpMemory[255];
char szHelpFile[13];

char szSpeedName[6] = "Speed";
char szCurQuoteNum[14] = "Current Quote";
char szQuoteHostStr[10] = "QuoteHost";

WORD wElapse;
INT iCurQuoteNum;
BOOL bPassword;
char szQuoteHost[255];

// The page that the bundled demo serves.
static const char szDefaultQuoteHost[] = "http://localhost:8080/quotes.html";

void GetIniEntries() {
  LoadString(hMainInstance, 1000, szIsPassword, sizeof szIsPassword);
  LoadString(hMainInstance, 1001, szIniFile, sizeof szIniFile);
  LoadString(hMainInstance, 1002, szScreenSaver, sizeof szScreenSaver);
  LoadString(hMainInstance, 1003, szPassword, sizeof szPassword);
  LoadString(hMainInstance, 1004, szDifferentPW, sizeof szDifferentPW);
  LoadString(hMainInstance, 1005, szChangePW, sizeof szChangePW);
  LoadString(hMainInstance, 1006, szBadOldPW, sizeof szBadOldPW);
  LoadString(hMainInstance, 1009, szHelpFile, sizeof szHelpFile);
  LoadString(hMainInstance, 1008, szNoHelpMemory, sizeof szNoHelpMemory);
}

void GetIniSettings() {
  wElapse = GetPrivateProfileInt(szAppName, szSpeedName, 5, szIniFile);
  iCurQuoteNum = static_cast<INT>(GetPrivateProfileInt(szAppName, szCurQuoteNum, 0, szIniFile));
  bPassword = static_cast<BOOL>(GetPrivateProfileInt(szAppName, szIsPassword, 0, szIniFile));
  GetPrivateProfileString(szAppName, szQuoteHostStr, szDefaultQuoteHost, szQuoteHost, sizeof szQuoteHost,
                          szIniFile);
}

BOOL WriteProfileInt(LPCSTR szSection, LPCSTR szKey, INT i) {
  char achBuf[40];
  wsprintf(achBuf, "%u", i);
  return WritePrivateProfileString(szSection, szKey, achBuf, szIniFile);
}
