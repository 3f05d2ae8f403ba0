// The settings file and the string table: the only state that survives a run.
#pragma once

#include "platform/win16.h"

// Strings of the resource table, loaded by GetIniEntries.
extern char szIsPassword[22];     // 1000: key of the protection switch
extern char szIniFile[13];        // 1001: the settings file
extern char szScreenSaver[22];    // 1002: section of the password
extern char szPassword[16];       // 1003: key of the password
extern char szDifferentPW[255];   // 1004
extern char szChangePW[30];       // 1005
extern char szBadOldPW[255];      // 1006
extern char szNoHelpMemory[255];  // 1008
extern char szHelpFile[13];       // 1009

// Key names that are part of the program.
extern char szSpeedName[6];
extern char szCurQuoteNum[14];
extern char szQuoteHostStr[10];

// The settings, filled by GetIniSettings.
extern WORD wElapse;           // seconds between redraws
extern INT iCurQuoteNum;       // the quotation to show on this run
extern BOOL bPassword;         // password protection on
extern char szQuoteHost[255];  // address of the quote page

void GetIniEntries();
void GetIniSettings();
// FALSE when the settings file could not be written.
BOOL WriteProfileInt(LPCSTR szSection, LPCSTR szKey, INT i);
