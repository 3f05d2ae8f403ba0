// The password prompt, driven with typed keys as a user would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/settings.h"
#include "platform/testing.h"
#include "shell/password.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"
#include "tests/table.h"

namespace {

using namespace win16::testing;

LRESULT SaverLike(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

std::string Scrambled(std::string text) {
  ConvertString(text.data());
  return text;
}

class Prompt : public ::testing::Test {
 protected:
  void SetUp() override {
    hMainInstance = 1;
    LoadString(hMainInstance, 1007, szAppName, sizeof szAppName);
    GetIniEntries();
    WNDCLASS wc{};
    wc.lpfnWndProc = SaverLike;
    wc.lpszClassName = "Saver";
    RegisterClass(&wc);
    saver = CreateWindowEx(WS_EX_TOPMOST, "Saver", "", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                           GetSystemMetrics(SM_CYSCREEN), 0, 0, hMainInstance, nullptr);
    SetFocus(saver);
  }
  void Protect(const char* password) {
    std::string ini = "[ScreenSaver.Marvisto]\nPWProtected=1\n";
    if (password) ini += "[ScreenSaver]\nPassword=" + Scrambled(password) + "\n";
    dir.Write(ini);
  }
  TempWindir dir;
  HWND saver = 0;
};

TEST_F(Prompt, ProtectionOffEndsAtOnceAndTheSwitchIsReadAtEveryCall) {
  bool dialogShown = false;
  WhenIdle([&] {
    dialogShown = true;
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_TRUE(fnGetPassword(saver));  // no file at all
  dir.Write("[ScreenSaver.Marvisto]\nPWProtected=0\n");
  EXPECT_TRUE(fnGetPassword(saver));
  EXPECT_FALSE(dialogShown);

  Protect("secret");  // turned on while the saver runs
  EXPECT_FALSE(fnGetPassword(saver));
  EXPECT_TRUE(dialogShown);
}

// A run decides its protection and reads the stored password once, at its
// start: what happens to the settings file afterwards neither ends it
// without the password nor lets another password end it.
struct LaterFile {
  const char* name;
  const char* typed;
  BOOL result;
};
const LaterFile kLaterFiles[] = {
    {"deleted", "secret\r", TRUE},
    {"saying PWProtected=0", "secret\r", TRUE},
    {"unreadable (a folder in its place)", "secret\r", TRUE},
    {"with another password written into it", "other\r", FALSE},
    {"with another password written, the first one", "secret\r", TRUE},
};

class PromptLaterFile : public Prompt, public ::testing::WithParamInterface<LaterFile> {};

TEST_P(PromptLaterFile, ChangesNothingInARunThatStartedProtected) {
  const LaterFile& r = GetParam();
  Protect("secret");
  ReadRunProtection();
  const std::string name = r.name;
  if (name == "deleted") std::filesystem::remove(dir.Path());
  else if (name == "saying PWProtected=0") dir.Write("[ScreenSaver.Marvisto]\nPWProtected=0\n");
  else if (name.rfind("unreadable", 0) == 0) {
    std::filesystem::remove(dir.Path());
    std::filesystem::create_directory(dir.Path());
  } else {
    dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\n[ScreenSaver]\nPassword=" + Scrambled("other") + "\n");
  }
  bool prompted = false;
  WhenIdle([&] {
    prompted = GetActiveWindow() != saver;
    TypeText(r.typed);
  });
  WhenIdle([] { PressKey(VK_RETURN, '\r'); });  // the notice of a wrong one
  EXPECT_EQ(fnGetPassword(saver), r.result);
  EXPECT_TRUE(prompted) << "the password is asked";
}
INSTANTIATE_TEST_SUITE_P(Files, PromptLaterFile, ::testing::ValuesIn(kLaterFiles), ByName());

// And a run that started without protection stays without it.
TEST_F(Prompt, ARunThatStartedUnprotectedStaysSo) {
  dir.Write("[ScreenSaver.Marvisto]\nPWProtected=0\n");
  ReadRunProtection();
  Protect("secret");
  EXPECT_TRUE(fnGetPassword(saver));
}

// After a wrong password the notice stays up, and no new attempt can be
// typed, for a delay that grows with each miss, however soon it is
// dismissed: 1 s, 2 s, 4 s, then 5 s each time.
TEST_F(Prompt, EachWrongPasswordKeepsTheNextAttemptAwayLonger) {
  UseVirtualClock(1000);
  SetWatchdog(20000);
  Protect("secret");
  ReadRunProtection();
  const uint64_t want[] = {1000, 2000, 4000, 5000, 5000};
  for (const uint64_t delay : want) {
    bool upBefore = false, upAfter = true;
    uint64_t shownAt = 0;
    TypeText("wrong\r");
    WhenIdle([&] {
      shownAt = ClockNow();
      PressKey(VK_RETURN, '\r');  // dismissed at once
    });
    WhenIdle([&] { AdvanceClock(delay - 1); });
    WhenIdle([&] {
      upBefore = bInvalidPWShown != 0;
      AdvanceClock(1);
    });
    EXPECT_FALSE(fnGetPassword(saver)) << delay;
    upAfter = bInvalidPWShown != 0;
    EXPECT_TRUE(upBefore) << "the notice went before " << delay << " ms";
    EXPECT_FALSE(upAfter);
    EXPECT_EQ(ClockNow() - shownAt, delay);
  }
  EXPECT_EQ(WrongPasswordDelayMs(1), 1000u);
  EXPECT_EQ(WrongPasswordDelayMs(60000), 5000u);
}

// The prompt is drawn over the full-screen saver that owns it, so a click
// on its buttons reaches them, not the saver behind.
TEST_F(Prompt, ItsButtonsAnswerClicks) {
  struct Row {
    const char* typed;
    INT button;
    BOOL result;
  } rows[] = {{"secret", IDOK, TRUE}, {"secret", IDCANCEL, FALSE}};
  for (const Row& r : rows) {
    Protect("secret");
    TypeText(r.typed);
    HWND clicked = 0;
    WhenIdle([&] {
      RECT rc{};
      GetWindowRect(GetDlgItem(GetActiveWindow(), r.button), &rc);
      const POINT centre{static_cast<INT>((rc.left + rc.right) / 2), static_cast<INT>((rc.top + rc.bottom) / 2)};
      clicked = WindowFromPoint(centre);
      Click(centre.x, centre.y);
    });
    EXPECT_EQ(fnGetPassword(saver), r.result) << r.button;
    EXPECT_NE(clicked, saver) << r.button;
  }
}

struct Typed {
  const char* name;
  const char* stored;  // nullptr: none stored
  const char* typed;
  BOOL result;
  bool notice;
};
const Typed kTyped[] = {
    {"in another letter case", "Secret", "sEcReT", TRUE, false},
    {"in capitals", "Secret", "SECRET", TRUE, false},
    {"one letter too many", "Secret", "secrets", FALSE, true},
    {"nothing", "Secret", "", FALSE, true},
    {"nothing with none stored", nullptr, "", TRUE, false},  // protection on, nothing stored: only the empty entry
    {"a letter with none stored", nullptr, "x", FALSE, true},
    // The longest password: the typed text and the stored value are read whole.
    {"twenty characters", "Twenty-Char-Password", "twenty-char-password", TRUE, false},
    {"twenty characters, the last one wrong", "Twenty-Char-Password", "Twenty-Char-Passwore", FALSE, true},
};

class PromptTyped : public Prompt, public ::testing::WithParamInterface<Typed> {};

TEST_P(PromptTyped, IsComparedScrambledAndInAnyLetterCase) {
  const Typed& r = GetParam();
  Protect(r.stored);
  bool sawNotice = false;
  TypeText(std::string(r.typed) + "\r");
  WhenIdle([&] {
    // The notice is up: it has the stop icon and the program's title.
    const HWND notice = GetActiveWindow();
    char caption[40];
    GetWindowText(notice, caption, sizeof caption);
    sawNotice = bInvalidPWShown && std::string(caption) == "Marvisto" &&
                SendDlgItemMessage(notice, 108, STM_GETICON, 0, 0) ==
                    static_cast<LRESULT>(LoadIcon(0, MAKEINTRESOURCE(IDI_HAND)));
    PressKey(VK_RETURN, '\r');
  });
  EXPECT_EQ(fnGetPassword(saver), r.result);
  EXPECT_EQ(sawNotice, r.notice);
  EXPECT_EQ(bInvalidPWShown, 0);
}
INSTANTIATE_TEST_SUITE_P(Passwords, PromptTyped, ::testing::ValuesIn(kTyped), ByName());

TEST_F(Prompt, CancelEndsWithZeroAndNoNotice) {
  Protect("secret");
  TypeText("secret");
  PressKey(VK_ESCAPE, 0x1B);
  EXPECT_FALSE(fnGetPassword(saver));
  EXPECT_EQ(bInvalidPWDismissed, 0);  // no notice ever opened
}

TEST_F(Prompt, StartsCentredWithTheTitleAGreyedCloseAndTwentyCharactersAtMost) {
  Protect("secret");
  TypeText(std::string(25, 'a'));
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    char caption[40];
    GetWindowText(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "Marvisto");
    EXPECT_EQ(SendDlgItemMessage(dlg, 108, STM_GETICON, 0, 0),
              static_cast<LRESULT>(LoadIcon(0, MAKEINTRESOURCE(IDI_EXCLAMATION))))
        << "the prompt shows the exclamation icon";
    RECT rc;
    GetWindowRect(dlg, &rc);
    EXPECT_EQ(rc.left, CentredOrigin(GetSystemMetrics(SM_CXSCREEN), 0, static_cast<INT>(rc.right - rc.left)));
    EXPECT_EQ(rc.top, CentredOrigin(GetSystemMetrics(SM_CYSCREEN), 0, static_cast<INT>(rc.bottom - rc.top)));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 107));
    char typed[64];
    EXPECT_EQ(GetDlgItemText(dlg, 107, typed, sizeof typed), 20);
    // Close is greyed from the start, and a close that arrives anyway is swallowed.
    EXPECT_EQ(EnableMenuItem(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED), MF_GRAYED | MF_DISABLED);
    SendMessage(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessage(dlg, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(dlg));
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_FALSE(fnGetPassword(saver));
}

// The prompt's own procedure, watched: right after it has handled OK or
// Cancel the dialog still exists (it goes once its loop ends), and the Close
// item of its system menu can be read. EnableMenuItem answers the item's
// flags as they were before the call.
UINT g_closeBefore = 99, g_closeAfter = 99;
BOOL WatchedPrompt(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    g_closeBefore = static_cast<UINT>(EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED));
  }
  const BOOL result = DLGGETPASSWORD(hDlg, msg, wParam, lParam);
  if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    g_closeAfter = static_cast<UINT>(EnableMenuItem(GetSystemMenu(hDlg, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED));
  }
  return result;
}

// Cancel and a wrong password give the prompt its default system menu back
// before it ends; the right password ends it as it is.
struct Ending {
  const char* name;
  const char* keys;
  INT result;
  UINT closeAfter;
};
const Ending kEndings[] = {{"cancel", "\x1b", 0, MF_ENABLED},
                           {"a wrong password", "wrong\r", 0, MF_ENABLED},
                           {"the right password", "secret\r", 1, MF_GRAYED | MF_DISABLED}};

class PromptEnding : public Prompt, public ::testing::WithParamInterface<Ending> {};

TEST_P(PromptEnding, RestoresTheSystemMenuUnlessTheRightPasswordEndsIt) {
  const Ending& r = GetParam();
  Protect("secret");
  g_closeBefore = g_closeAfter = 99;
  TypeText(r.keys);
  WhenIdle([] { PressKey(VK_RETURN, '\r'); });  // dismisses the notice of a wrong password
  EXPECT_EQ(DialogBox(hMainInstance, MAKEINTRESOURCE(2001), saver, WatchedPrompt), r.result);
  EXPECT_EQ(g_closeBefore, static_cast<UINT>(MF_GRAYED | MF_DISABLED));
  EXPECT_EQ(g_closeAfter, r.closeAfter);
}
INSTANTIATE_TEST_SUITE_P(Endings, PromptEnding, ::testing::ValuesIn(kEndings), ByName());

// Each notice starts undismissed, also the second of a run, after the first
// was dismissed: until its first command it refuses to be deactivated.
TEST_F(Prompt, ASecondNoticeStartsUndismissed) {
  Protect("secret");
  for (int attempt = 1; attempt <= 2; ++attempt) {
    bool seen = false;
    TypeText("wrong\r");
    WhenIdle([&] {
      const HWND notice = GetActiveWindow();
      ASSERT_TRUE(bInvalidPWShown) << attempt;
      EXPECT_EQ(bInvalidPWDismissed, 0) << attempt;
      EXPECT_EQ(DLGINVALIDPASSWORD(notice, WM_NCACTIVATE, 0, 0), TRUE) << attempt;
      seen = true;
      PressKey(VK_RETURN, '\r');
    });
    EXPECT_FALSE(fnGetPassword(saver)) << attempt;
    EXPECT_TRUE(seen) << attempt;
    EXPECT_EQ(bInvalidPWDismissed, 1) << attempt;  // kept until the next notice opens
  }
}

// The prompt's own failures keep the saver running: a prompt that cannot be
// made or run says "stay", never "end", whatever the password would be.
struct OwnFailure {
  const char* name;
  WORD failingTemplate;  // 0: none
  bool failInstances;
  const char* typed;     // queued for the prompt, were it to open
  BOOL result;
};
const OwnFailure kOwnFailures[] = {
    {"no procedure instance", 0, true, "secret\r", FALSE},
    {"the prompt cannot be created", 2001, false, "secret\r", FALSE},
    {"the prompt cannot be created, nothing typed", 2001, false, "", FALSE},
    // The notice failing: the prompt still ends with 0 after a wrong
    // password, and the right one still ends the saver.
    {"the notice cannot be created, wrong password", 2002, false, "nope\r", FALSE},
    {"the notice cannot be created, right password", 2002, false, "secret\r", TRUE},
};

class PromptFailing : public Prompt, public ::testing::WithParamInterface<OwnFailure> {};

TEST_P(PromptFailing, KeepsTheSaverRunning) {
  const OwnFailure& r = GetParam();
  Protect("secret");
  FailDialogBox(r.failingTemplate);
  FailEveryMakeProcInstance(r.failInstances);
  TypeText(r.typed);
  // Exactly FALSE or TRUE: the caller tests the value, so -1 would end the run.
  EXPECT_EQ(fnGetPassword(saver), r.result);
  EXPECT_EQ(bInvalidPWShown, 0);
  EXPECT_EQ(GetActiveWindow(), saver) << "no dialog is left behind";
}
INSTANTIATE_TEST_SUITE_P(Failures, PromptFailing, ::testing::ValuesIn(kOwnFailures), ByName());

TEST_F(Prompt, WithProtectionOffTheFailuresDoNotMatter) {
  dir.Write("[ScreenSaver.Marvisto]\nPWProtected=0\n");
  FailDialogBox(2001);
  FailEveryMakeProcInstance(true);
  EXPECT_EQ(fnGetPassword(saver), TRUE);
}

// Whether `needle` lies anywhere in the stack between `from` and `to`: the
// frames of the calls that are still running between two points. Read byte
// by byte, past the sanitizer, since the frames are not this function's.
__attribute__((no_sanitize_address, noinline)) bool OnStack(const char* from, const char* to,
                                                            const std::vector<char>& needle) {
  const volatile char* p = from;
  const size_t n = needle.size();
  for (; p + n <= to; ++p) {
    size_t i = 0;
    while (i < n && p[i] == needle[i]) ++i;
    if (i == n) return true;
  }
  return false;
}

std::vector<char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST_F(Prompt, TheTypedAndTheStoredPasswordAreWipedOnceCompared) {
  // Twenty characters: the test's own copies are too long to be kept inside
  // a string object, so they lie on the heap, never on the stack searched.
  const std::string stored = "Twenty-Char-Password";
  const std::string typed = "wrong-twenty-letters";
  Protect(stored.c_str());
  // What the prompt's buffers hold after the comparison, were they not wiped.
  const std::vector<char> storedForm = Bytes(Scrambled(stored));
  const std::vector<char> typedForm = Bytes(Scrambled(typed));
  ASSERT_EQ(typedForm.size(), 20u);
  char top = 0;  // the test's frame: the prompt's frames lie below it
  bool searched = false, storedFound = true, typedFound = true, probeFound = false;
  TypeText(typed + "\r");
  WhenIdle([&] {
    // The notice is up: the comparison is done, and the prompt's OK handling,
    // which runs the notice, is still on the stack.
    char probe[21] = {};
    std::memcpy(probe, typedForm.data(), typedForm.size());
    const char* bottom = probe;
    const auto span = reinterpret_cast<uintptr_t>(&top) - reinterpret_cast<uintptr_t>(bottom);
    searched = bInvalidPWShown && bottom < &top && span < 8u * 1024u * 1024u;
    probeFound = OnStack(bottom, &top, typedForm);  // the search finds what is there
    std::memset(probe, 0, sizeof probe);
    storedFound = OnStack(bottom, &top, storedForm);
    typedFound = OnStack(bottom, &top, typedForm);
    PressKey(VK_RETURN, '\r');
  });
  EXPECT_FALSE(fnGetPassword(saver));
  ASSERT_TRUE(searched);
  EXPECT_TRUE(probeFound);
  EXPECT_FALSE(typedFound) << "the scrambled typed password is still on the stack";
  EXPECT_FALSE(storedFound) << "the stored password is still on the stack";
}

TEST(CentredOrigin, HalvesTruncateTowardZero) {
  EXPECT_EQ(CentredOrigin(640, 0, 101), 270);  // 320 + (-101 / 2) = 320 - 50
  EXPECT_EQ(CentredOrigin(640, 0, 100), 270);
  EXPECT_EQ(CentredOrigin(480, 10, 111), 190);
  EXPECT_EQ(CentredOrigin(1920, 0, 2000), -40);
}

TEST(PromptMessages, SystemCommandsAndDeactivationsFollowTheNotice) {
  const HWND dlg = 77;
  struct Row {
    UINT msg;
    WPARAM wParam;
    BOOL noticeUp;
    BOOL prompt;  // what the prompt answers
  } rows[] = {
      {WM_SYSCOMMAND, SC_NEXTWINDOW, 0, static_cast<BOOL>(dlg)},
      {WM_SYSCOMMAND, SC_PREVWINDOW, 0, static_cast<BOOL>(dlg)},
      {WM_SYSCOMMAND, SC_NEXTWINDOW, 1, FALSE},
      {WM_SYSCOMMAND, SC_PREVWINDOW, 1, FALSE},
      {WM_SYSCOMMAND, SC_CLOSE, 0, TRUE},
      {WM_SYSCOMMAND, SC_TASKLIST, 0, TRUE},
      {WM_SYSCOMMAND, SC_HOTKEY, 1, TRUE},
      {WM_SYSCOMMAND, SC_CLOSE + 1, 0, FALSE},  // compared whole
      {WM_SYSCOMMAND, SC_SCREENSAVE, 0, FALSE},
      {WM_ACTIVATE, 0, 0, TRUE},
      {WM_ACTIVATEAPP, 0, 0, TRUE},
      {WM_NCACTIVATE, 0, 0, TRUE},
      {WM_NCACTIVATE, 0, 1, FALSE},
      {WM_NCACTIVATE, 1, 0, FALSE},
      {WM_COMMAND, 3, 0, FALSE},
      {WM_KEYDOWN, VK_F1, 0, FALSE},
  };
  for (const Row& r : rows) {
    bInvalidPWShown = r.noticeUp;
    EXPECT_EQ(DLGGETPASSWORD(dlg, r.msg, r.wParam, 0), r.prompt) << std::hex << r.msg << " " << r.wParam;
  }
  struct NoticeRow {
    UINT msg;
    WPARAM wParam;
    BOOL dismissed;
    BOOL notice;
  } noticeRows[] = {
      {WM_SYSCOMMAND, SC_NEXTWINDOW, 0, static_cast<BOOL>(dlg)},
      {WM_SYSCOMMAND, SC_PREVWINDOW, 1, static_cast<BOOL>(dlg)},
      {WM_SYSCOMMAND, SC_TASKLIST, 0, TRUE},
      {WM_SYSCOMMAND, SC_HOTKEY, 0, TRUE},
      {WM_SYSCOMMAND, SC_CLOSE, 0, FALSE},  // the notice may be closed
      {WM_NCACTIVATE, 0, 0, TRUE},
      {WM_NCACTIVATE, 0, 1, FALSE},
      {WM_NCACTIVATE, 1, 0, FALSE},
  };
  for (const NoticeRow& r : noticeRows) {
    bInvalidPWDismissed = r.dismissed;
    EXPECT_EQ(DLGINVALIDPASSWORD(dlg, r.msg, r.wParam, 0), r.notice) << std::hex << r.msg << " " << r.wParam;
  }
}

}  // namespace
