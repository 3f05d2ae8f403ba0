// The settings file and the string table: the only state that survives a run.
#pragma once

#include "platform/win16.h"
#include "shell/globals.h"

// Strings of the resource table, loaded by GetIniEntries.
#define RESOURCE_STRING_GLOBALS(X)                                          \
  X(char[22], szIsPassword, {})    /* 1000: key of the protection switch */ \
  X(char[13], szIniFile, {})       /* 1001: the settings file */            \
  X(char[22], szScreenSaver, {})   /* 1002: section of the password */      \
  X(char[16], szPassword, {})      /* 1003: key of the password */          \
  X(char[255], szDifferentPW, {})  /* 1004 */                               \
  X(char[30], szChangePW, {})      /* 1005 */                               \
  X(char[255], szBadOldPW, {})     /* 1006 */                               \
  X(char[255], szNoHelpMemory, {}) /* 1008 */                               \
  X(char[13], szHelpFile, {})      /* 1009 */
RESOURCE_STRING_GLOBALS(DECLARE_GLOBAL)

// Key names that are part of the program.
#define KEY_NAME_GLOBALS(X)                   \
  X(char[6], szSpeedName, "Speed")            \
  X(char[14], szCurQuoteNum, "Current Quote") \
  X(char[10], szQuoteHostStr, "QuoteHost")
KEY_NAME_GLOBALS(DECLARE_GLOBAL)

// The settings, filled by GetIniSettings.
#define SETTINGS_GLOBALS(X)                                              \
  X(WORD, wElapse, 0)            /* seconds between redraws */           \
  X(INT, iCurQuoteNum, 0)        /* the quotation to show on this run */ \
  X(BOOL, bPassword, FALSE)      /* password protection on */            \
  X(char[255], szQuoteHost, {})  /* address of the quote page */
SETTINGS_GLOBALS(DECLARE_GLOBAL)

void GetIniEntries();
void GetIniSettings();
// FALSE when the settings file could not be written.
BOOL WriteProfileInt(LPCSTR szSection, LPCSTR szKey, INT i);
