// The ids of Marvisto's resources: one name for each, shared by the resource
// script (marvisto.rc includes this file) and the C++.
//
// Only #define lines and comments: that is all the resource compiler reads in
// a header. Reading the file twice defines each name again the same way, which
// is no fault in either language, so it needs no guard.
//
// The numbers never change: the settings file's keys, the dialogs and the
// help all depend on them. A control id and a string id never meet, so control
// 1003 and string 1003 each keep the number.

// ---- Strings ----------------------------------------------------------------
// Every string the program loads, named IDS_ and nothing else so named: a test
// holds each one to the compiled string table.
#define IDS_ISPASSWORD 1000    // key of the protection switch
#define IDS_INIFILE 1001       // the settings file
#define IDS_SCREENSAVER 1002   // section of the password
#define IDS_PASSWORD 1003      // key of the password
#define IDS_DIFFERENTPW 1004   // new password and its retyped copy differ
#define IDS_CHANGEPW 1005      // caption of the change dialog's messages
#define IDS_BADOLDPW 1006      // the old password is not correct
#define IDS_APPNAME 1007       // the settings section and the help message's name
#define IDS_NOHELPMEMORY 1008  // help could not start
#define IDS_HELPFILE 1009      // the help file

// ---- The icon ---------------------------------------------------------------
#define ID_APPICON 100

// ---- Dialog templates -------------------------------------------------------
#define DLG_CHANGEPASSWORD 2000     // set or change the password
#define DLG_GETPASSWORD 2001        // the prompt before a protected saver ends
#define DLG_INVALIDPASSWORD 2002    // the notice of a wrong password
#define DLG_SCRNSAVECONFIGURE 2003  // the configuration dialog

// ---- Controls of the configuration dialog (2003) ----------------------------
#define ID_DELAY 101        // seconds between redraws
#define ID_PWPROTECTED 108  // the protection switch
#define ID_SETPASSWORD 109  // opens the change dialog
#define ID_QUOTEHOST 1003   // address of the quote page

// ---- Controls of the prompt (2001) and the notice (2002) --------------------
#define ID_PASSWORDLABEL 103
#define ID_PASSWORD 107  // the typed password
#define ID_ICON 108      // the icon the procedure sets

// ---- Controls of the change dialog (2000) -----------------------------------
#define ID_OLDLABEL 100
#define ID_NEWLABEL 101
#define ID_RETYPELABEL 102
#define ID_OLDPW 104
#define ID_NEWPW 105
#define ID_RETYPEPW 106
#define ID_HELP 109
