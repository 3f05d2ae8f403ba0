// The configuration dialog over the settings file, driven with keys and clicks
// as a user would, with the F1 hook installed as at start-up.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/marvisto_dialog.h"
#include "display/settings.h"
#include "platform/testing.h"
#include "shell/password.h"
#include "shell/skeleton.h"
#include "tests/temp_windir.h"
#include "tests/unit/small_disk.h"
#include "tests/table.h"

namespace {

using namespace win16::testing;

// The template number Run hands to DialogBox. The tests address the controls by number too: 101 is
// the delay box, 1003 the address box, 108 the check box and 109 the button that opens the change
// dialog.
constexpr WORD kConfigure = 2003;
constexpr char kDefaultHost[] = "http://localhost:8080/quotes.html";
constexpr char kHelpNotice[] = "Insert your call to WinHelp() here.";

// ConvertString rewrites the characters in place, so it is given this function's own copy. The
// result is what the tests expect to find under the "Password" key.
std::string Scrambled(std::string text) {
  ConvertString(text.data());
  return text;
}

// The buffer holds 299 characters and the terminator, and longer text would come back cut.
std::string Text(HWND dlg, INT id) {
  char buf[300];
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

// GetWindowRect gives screen coordinates, which is what Click takes. The tests look at the effect
// of a click in a later WhenIdle callback, not straight after the call.
void ClickOn(HWND dlg, INT id) {
  RECT r;
  GetWindowRect(GetDlgItem(dlg, id), &r);
  Click(static_cast<INT>((r.left + r.right) / 2), static_cast<INT>((r.top + r.bottom) / 2));
}

std::string Caption(HWND hwnd) {
  char buf[80];
  GetWindowText(hwnd, buf, sizeof buf);
  return buf;
}

class Configure : public ::testing::Test {
 protected:
  // Run passes hMainInstance to both of its calls, so it has to be set before any test body
  // starts.
  void SetUp() override {
    hMainInstance = 1;
    InstallHelpHook();
  }
  void TearDown() override { RemoveHelpHook(); }
  // A key of the program's section as the file holds it; "<none>" when absent.
  std::string Key(const char* key, const char* section = "ScreenSaver.Marvisto") const {
    char buf[300];
    GetPrivateProfileString(section, key, "<none>", buf, sizeof buf, "control.ini");
    return buf;
  }
  // DialogBox does not return until the dialog ends. Whatever drives the dialog, keys or WhenIdle
  // callbacks, must therefore be queued before Run is called, and one of them must close it. The
  // result tells the ways out apart: TRUE after OK, FALSE after Cancel.
  static INT Run() {
    EXPECT_EQ(RegisterDialogClasses(hMainInstance), TRUE);
    return DialogBox(hMainInstance, MAKEINTRESOURCE(kConfigure), 0, ScreenSaverConfigureDialog);
  }
  TempWindir dir;
};

struct Shown {
  const char* name;
  const char* file;  // nullptr: no file at all
  std::string delay, host;
  UINT checked;
  bool setPasswordOn;
};
const Shown kShown[] = {
    {"no file", nullptr, "5", kDefaultHost, 0, false},
    {"every key", "[ScreenSaver.Marvisto]\nSpeed=12\nPWProtected=1\nQuoteHost=http://q.test:81/x\n", "12",
     "http://q.test:81/x", 1, true},
    {"speed 0 and protection off", "[ScreenSaver.Marvisto]\nSpeed=0\nPWProtected=0\n", "0", kDefaultHost, 0, false},
    // Shown as the unsigned number it is, not as -1.
    {"speed 65535", "[ScreenSaver.Marvisto]\nSpeed=65535\n", "65535", kDefaultHost, 0, false},
};

class ConfigureShows : public Configure, public ::testing::WithParamInterface<Shown> {};

TEST_P(ConfigureShows, WhatTheSettingsFileHolds) {
  const Shown& r = GetParam();
  if (r.file) dir.Write(r.file);
  bool seen = false;
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    EXPECT_EQ(Caption(dlg), "Marvisto");
    EXPECT_EQ(Text(dlg, 101), r.delay);
    EXPECT_EQ(Text(dlg, 1003), r.host);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 108), r.checked);
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, 109)) != 0, r.setPasswordOn);
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 101));  // the first tab stop
    // given by the dialog manager, with its text selected, so typing replaces it
    const auto selection = static_cast<uint32_t>(SendDlgItemMessage(dlg, 101, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(selection), 0);
    EXPECT_EQ(HIWORD(selection), r.delay.size());
    seen = true;
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(Run(), FALSE);
  EXPECT_TRUE(seen);
  EXPECT_EQ(dir.Read(), r.file ? r.file : "");  // Cancel wrote nothing
}
INSTANTIATE_TEST_SUITE_P(Files, ConfigureShows, ::testing::ValuesIn(kShown), ByName());

TEST_F(Configure, OkWritesAllThreeKeysEvenUnchanged) {
  PressKey(VK_RETURN, '\r');
  EXPECT_EQ(Run(), TRUE);
  EXPECT_EQ(Key("Speed"), "5");
  EXPECT_EQ(Key("PWProtected"), "0");
  EXPECT_EQ(Key("QuoteHost"), kDefaultHost);
  EXPECT_EQ(Key("Current Quote"), "<none>");  // not the dialog's
  // The key names as they are spelt in the file, for programs that compare
  // them letter for letter.
  EXPECT_EQ(dir.Read(), std::string("[ScreenSaver.Marvisto]\nSpeed=5\nPWProtected=0\nQuoteHost=") + kDefaultHost + "\n");
}

struct Delay {
  const char* name;
  const char* typed;
  const char* stored;
};
const Delay kDelays[] = {
    {"nothing", "", "0"}, {"42", "42", "42"}, {"a letter", "x", "0"}, {"70000", "70000", "0"},
    // Read unsigned: a sign is no digit, and numbers above 32767 are numbers.
    {"minus 1", "-1", "0"}, {"40000", "40000", "40000"}};

class ConfigureDelay : public Configure, public ::testing::WithParamInterface<Delay> {};

TEST_P(ConfigureDelay, IsStoredAsTheNumberItReadsAsOrZero) {
  const Delay& r = GetParam();
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    SetDlgItemText(dlg, 101, r.typed);
    PressKey(VK_RETURN, '\r');
  });
  EXPECT_EQ(Run(), TRUE);
  EXPECT_EQ(Key("Speed"), r.stored);
}
INSTANTIATE_TEST_SUITE_P(Typed, ConfigureDelay, ::testing::ValuesIn(kDelays), ByName());

// Unlike the "nothing" row above, the box is emptied by a key and not by SetDlgItemText. This
// relies on the delay box having the focus when the dialog opens.
TEST_F(Configure, AnEmptiedDelayBoxStoresZero) {
  PressKey(VK_DELETE);  // takes away the "5" the box starts with
  PressKey(VK_RETURN, '\r');
  EXPECT_EQ(Run(), TRUE);
  EXPECT_EQ(Key("Speed"), "0");
}

TEST_F(Configure, TheCheckBoxTogglesTheSwitchAndTheSetPasswordButton) {
  HWND dlg = 0;
  // Compares three views of one switch: the box, the global bPassword and the button's enabled
  // state. It reads `dlg` by reference, because the first callback fills it in only after this
  // lambda is made.
  auto expect = [&](UINT checked, bool on) {
    EXPECT_EQ(IsDlgButtonChecked(dlg, 108), checked);
    EXPECT_EQ(bPassword, static_cast<BOOL>(checked));
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, 109)) != 0, on);
  };
  WhenIdle([&] {
    dlg = GetActiveWindow();
    expect(0, false);
    ClickOn(dlg, 108);
  });
  // Each step has its own callback, so that the click before it has been handled when the state is
  // checked.
  WhenIdle([&] {
    expect(1, true);
    ClickOn(dlg, 108);
  });
  WhenIdle([&] {
    expect(0, false);
    PressKey(VK_SPACE, ' ');  // the box has the focus now: Space toggles it too
  });
  WhenIdle([&] {
    expect(1, true);
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(Run(), FALSE);
  EXPECT_EQ(dir.Read(), "");  // nothing is written before OK
}

// Any non-zero "PWProtected" means on; a click turns it off (0) and the next
// one on again (1), whatever value the file held.
struct Switch {
  const char* name;
  const char* file;  // the value of "PWProtected"
  int clicks;
  UINT checked;
  const char* written;
};
// Traced for 7 and three clicks: the first click gives 0, the second 1 and the third 0, so "0" is
// written and the 7 never comes back.
const Switch kSwitches[] = {{"2 clicked once", "2", 1, 0, "0"},         {"2 clicked twice", "2", 2, 1, "1"},
                            {"65535 clicked once", "65535", 1, 0, "0"}, {"65535 clicked twice", "65535", 2, 1, "1"},
                            {"1 clicked once", "1", 1, 0, "0"},         {"7 clicked three times", "7", 3, 0, "0"}};

class ConfigureSwitch : public Configure, public ::testing::WithParamInterface<Switch> {};

TEST_P(ConfigureSwitch, ReadAsAnyNonZeroValueTogglesBetweenZeroAndOne) {
  const Switch& r = GetParam();
  dir.Write(std::string("[ScreenSaver.Marvisto]\nPWProtected=") + r.file + "\n");
  HWND dlg = 0;
  WhenIdle([&] {
    dlg = GetActiveWindow();
    // The box reports 1 here even when the file holds 2 or 65535.
    EXPECT_EQ(IsDlgButtonChecked(dlg, 108), 1u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 109)));
    ClickOn(dlg, 108);
  });
  // Starts at 1 because the callback above has already made the first click. A row with one click
  // adds nothing here.
  for (int i = 1; i < r.clicks; ++i) WhenIdle([&] { ClickOn(dlg, 108); });
  WhenIdle([&] {
    EXPECT_EQ(IsDlgButtonChecked(dlg, 108), r.checked);
    EXPECT_EQ(bPassword, static_cast<BOOL>(r.checked));
    EXPECT_EQ(IsWindowEnabled(GetDlgItem(dlg, 109)) != 0, r.checked != 0);
    PressKey(VK_RETURN, '\r');
  });
  EXPECT_EQ(Run(), TRUE);
  EXPECT_EQ(Key("PWProtected"), r.written);
}
INSTANTIATE_TEST_SUITE_P(Values, ConfigureSwitch, ::testing::ValuesIn(kSwitches), ByName());

TEST_F(Configure, OkCutsTheAddressTo254Characters) {
  // The fixed part has 17 characters. The rest up to 300 is filled with letters that depend on
  // their position, starting with 'r' at 17, so text cut or shifted at the wrong place would not
  // compare equal.
  std::string address = "http://long.test/";
  while (address.size() < 300) address += static_cast<char>('a' + address.size() % 26);
  WhenIdle([&] {
    SetDlgItemText(GetActiveWindow(), 1003, address.c_str());
    PressKey(VK_RETURN, '\r');
  });
  EXPECT_EQ(Run(), TRUE);
  EXPECT_EQ(Key("QuoteHost"), address.substr(0, 254));
  // The global is cut just as the file is, so the running program and its next start use the same
  // address.
  EXPECT_EQ(std::string(szQuoteHost), address.substr(0, 254));
}

// The address box takes every form of page address as typed, and OK keeps it.
struct AddressForm {
  const char* name;
  const char* address;
};
const AddressForm kAddressForms[] = {
    {"http with a port", "http://quotes.test:8000/list.html"},
    {"https", "https://quotes.test/list.html"},
    {"https with a port and a query", "HTTPS://quotes.test:8443/list?from=1"},
    {"a file", "file:///home/me/quotes.html"},
};
class ConfigureAddress : public Configure, public ::testing::WithParamInterface<AddressForm> {};
TEST_P(ConfigureAddress, OkStoresTheAddressAsTyped) {
  const std::string address = GetParam().address;
  WhenIdle([&] {
    SetDlgItemText(GetActiveWindow(), 1003, address.c_str());
    PressKey(VK_RETURN, '\r');
  });
  EXPECT_EQ(Run(), TRUE);
  EXPECT_EQ(Key("QuoteHost"), address);
  EXPECT_EQ(std::string(szQuoteHost), address);
}
INSTANTIATE_TEST_SUITE_P(Forms, ConfigureAddress, ::testing::ValuesIn(kAddressForms), ByName());

// Without a procedure instance for the change dialog the button does
// nothing: no dialog, and the focus stays where the click put it.
TEST_F(Configure, SetPasswordWithoutAProcedureInstanceDoesNothing) {
  dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\n");
  HWND dlg = 0;
  WhenIdle([&] {
    dlg = GetActiveWindow();
    // Armed only now, with the dialog already up, so that the failure meets the request the button
    // makes.
    FailMakeProcInstance();
    ClickOn(dlg, 109);
  });
  WhenIdle([&] {
    const HWND active = GetActiveWindow();
    // Reached only if a dialog opened after all. Ending it lets the test fail instead of hanging
    // in a second modal loop, and the last callback then closes the configuration dialog.
    if (active != dlg) {
      ADD_FAILURE() << "a dialog opened: \"" << Caption(active) << '"';
      EndDialog(active, 0);
      return;
    }
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 109));
    PressKey(VK_ESCAPE, 0x1B);
  });
  WhenIdle([] { PressKey(VK_ESCAPE, 0x1B); });  // ends the dialog when a stray one took the first Escape
  EXPECT_EQ(Run(), FALSE);
  EXPECT_EQ(Key("Password", "ScreenSaver"), "<none>");
}

// Opens the change dialog with its button: `inChange` acts inside it and must
// end it, then `after` runs back in the configuration dialog.
void OpenChangeDialog(HWND dlg, std::function<void()> inChange, std::function<void()> after) {
  ClickOn(dlg, 109);
  // The captures are copies because this function returns before the callback runs.
  WhenIdle([dlg, inChange, after] {
    const HWND change = GetActiveWindow();
    EXPECT_EQ(Caption(change), "Change Password");
    EXPECT_EQ(GetParent(change), dlg);  // owned by the configuration dialog
    EXPECT_FALSE(IsWindowEnabled(dlg));
    inChange();
    // Registered after `inChange` has queued its input, so `after` runs once that input has been
    // handled and the change dialog is gone.
    WhenIdle(after);
  });
}

TEST_F(Configure, CancelAfterSettingAPasswordKeepsItAndWritesNoneOfTheThreeKeys) {
  HWND dlg = 0;
  WhenIdle([&] {
    dlg = GetActiveWindow();
    SetDlgItemText(dlg, 101, "30");
    SetDlgItemText(dlg, 1003, "http://other.test/");
    ClickOn(dlg, 108);
  });
  WhenIdle([&] {
    // The two entries differ only in case and are still accepted as equal. What is stored is the
    // scrambled "PW", in capitals.
    OpenChangeDialog(dlg, [] { TypeText("Pw\tpW\r"); },
                     [&] {
                       // Checked with the configuration dialog still open: the password is written
                       // when the change dialog ends, so the Escape that follows cannot take it
                       // back.
                       EXPECT_EQ(Key("Password", "ScreenSaver"), Scrambled("PW"));
                       PressKey(VK_ESCAPE, 0x1B);
                     });
  });
  EXPECT_EQ(Run(), FALSE);
  EXPECT_EQ(Key("Password", "ScreenSaver"), Scrambled("PW"));
  for (const char* key : {"Speed", "PWProtected", "QuoteHost"}) EXPECT_EQ(Key(key), "<none>") << key;
}

struct ChangeEnd {
  const char* name;
  const char* keys;  // typed in the change dialog
};
const ChangeEnd kChangeEnds[] = {{"set", "abc\tabc\r"}, {"cancelled", "\x1b"}};

class ConfigureAfterChange : public Configure, public ::testing::WithParamInterface<ChangeEnd> {};

// Both ways out of the change dialog, a password set and a cancel, must leave the focus on OK and
// not on the button that opened it.
TEST_P(ConfigureAfterChange, TheFocusIsOnOk) {
  dir.Write("[ScreenSaver.Marvisto]\nPWProtected=1\n");
  HWND dlg = 0;
  bool checked = false;
  WhenIdle([&] {
    dlg = GetActiveWindow();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 109)));
    OpenChangeDialog(dlg, [&] { TypeText(GetParam().keys); },
                     [&] {
                       EXPECT_EQ(GetActiveWindow(), dlg);
                       EXPECT_TRUE(IsWindowEnabled(dlg));
                       EXPECT_EQ(GetFocus(), GetDlgItem(dlg, IDOK));
                       checked = true;
                       PressKey(VK_ESCAPE, 0x1B);
                     });
  });
  EXPECT_EQ(Run(), FALSE);
  EXPECT_TRUE(checked);
}
INSTANTIATE_TEST_SUITE_P(ChangeDialogs, ConfigureAfterChange, ::testing::ValuesIn(kChangeEnds), ByName());

// F1 is sent with a character, as a key that also types would be: if the
// key-down reached the box, the character would be typed into it.
struct F1In {
  const char* name;
  INT box;
  bool hooked;
};
const F1In kF1s[] = {
    {"the delay box", 101, true}, {"the address box", 1003, true}, {"the address box without the hook", 1003, false}};

class ConfigureF1 : public Configure, public ::testing::WithParamInterface<F1In> {
 protected:
  void SetUp() override {
    // Must come before the base SetUp, since that is where the hook is installed and the
    // registration has to fail.
    FailRegisterWindowMessage(!GetParam().hooked);
    Configure::SetUp();
  }
};

TEST_P(ConfigureF1, ShowsTheHelpNoticeAndNeverReachesTheBox) {
  const F1In& r = GetParam();
  HWND dlg = 0;
  std::string before;
  bool checked = false;
  // Run directly when no notice came up, or from a further callback once the notice is closed.
  // Without the hook the key does reach the box, so its text has gained a "q" at the end.
  auto check = [&] {
    EXPECT_EQ(GetActiveWindow(), dlg);  // the dialog stays open
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, r.box));
    EXPECT_EQ(Text(dlg, r.box), r.hooked ? before : before + "q");
    checked = true;
    PressKey(VK_ESCAPE, 0x1B);
  };
  WhenIdle([&] {
    dlg = GetActiveWindow();
    SetFocus(GetDlgItem(dlg, r.box));
    before = Text(dlg, r.box);
    // With the caret at the end and nothing selected, a typed character is appended. Otherwise it
    // could replace selected text and the expected `before + "q"` would not hold.
    const WORD end = static_cast<WORD>(before.size());
    SendDlgItemMessage(dlg, r.box, EM_SETSEL, 0, MAKELPARAM(end, end));  // the caret at the end
    InjectKey(VK_F1, true, 'q');
    InjectKey(VK_F1, false);
  });
  WhenIdle([&] {
    if (GetActiveWindow() != dlg) {  // the notice is up
      EXPECT_EQ(Caption(GetActiveWindow()), "Marvisto");
      // Closes the notice first. The check is put off to a later callback so that it sees the
      // dialog active again.
      PressKey(VK_RETURN, '\r');
      WhenIdle(check);
    } else {
      check();
    }
  });
  EXPECT_EQ(Run(), FALSE);
  EXPECT_TRUE(checked);
  if (r.hooked) {
    // An ASSERT, because the lines below index the first entry.
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].owner, dlg);
    EXPECT_EQ(MessageBoxes()[0].text, kHelpNotice);
    EXPECT_EQ(MessageBoxes()[0].caption, "Marvisto");
    EXPECT_EQ(MessageBoxes()[0].type, MB_OK);
  } else {
    EXPECT_EQ(MyHelpMessage, 0);
    EXPECT_TRUE(MessageBoxes().empty());
  }
}
INSTANTIATE_TEST_SUITE_P(Boxes, ConfigureF1, ::testing::ValuesIn(kF1s), ByName());

TEST_F(Configure, WhatOkWritesIsWhatTheNextStartReads) {
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    SetDlgItemText(dlg, 101, "9");
    SetDlgItemText(dlg, 1003, "http://quotes.test:8000/list.html");
    ClickOn(dlg, 108);
  });
  // A callback of its own, so that the click on the check box has taken effect before Return
  // closes the dialog.
  WhenIdle([] { PressKey(VK_RETURN, '\r'); });
  EXPECT_EQ(Run(), TRUE);

  // A fresh start: the globals hold nothing of the dialog's.
  wElapse = 0;
  bPassword = 0;
  szQuoteHost[0] = '\0';
  GetIniEntries();
  GetIniSettings();
  EXPECT_EQ(wElapse, 9);
  EXPECT_EQ(bPassword, 1);
  EXPECT_STREQ(szQuoteHost, "http://quotes.test:8000/list.html");

  // And the dialog opened again shows them.
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    EXPECT_EQ(Text(dlg, 101), "9");
    EXPECT_EQ(Text(dlg, 1003), "http://quotes.test:8000/list.html");
    EXPECT_EQ(IsDlgButtonChecked(dlg, 108), 1u);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, 109)));
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(Run(), FALSE);
}

// "/c" in any letter case gives the dialog the active window as its owner;
// every other argument gives it none.
struct Argument {
  const char* name;
  const char* arg;
  bool owned;
};
// The match is exact apart from the letter case: "/c", "-C" and a bare "c" count, while "/c " with
// a blank behind it does not.
const Argument kArguments[] = {{"slash c", "/c", true},          {"dash capital C", "-C", true},
                               {"c alone", "c", true},           {"none", "", false},
                               {"x", "x", false},                {"slash c and a blank", "/c ", false},
                               {"slash p", "/p", false}};

// Not derived from Configure: these tests go through WINMAIN, so the fixture sets no instance and
// installs no hook itself.
class ConfigureMode : public ::testing::TestWithParam<Argument> {
 protected:
  TempWindir dir;
};

TEST_P(ConfigureMode, OnlyTheConfigureArgumentGivesTheDialogAnOwner) {
  const Argument& r = GetParam();
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "Desktop";
  RegisterClass(&wc);
  const HWND desktop = CreateWindowEx(0, "Desktop", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 2, nullptr);
  // The owner is taken from the active window at start-up, so there must be one, and its handle
  // must be known.
  SetActiveWindow(desktop);
  ASSERT_EQ(GetActiveWindow(), desktop);
  // A starting value other than 0, so that a row expecting no owner fails if the callback never
  // runs.
  HWND owner = 99;
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    EXPECT_EQ(Caption(dlg), "Marvisto");
    owner = GetParent(dlg);
    PressKey(VK_ESCAPE, 0x1B);
  });
  // A copy, because WINMAIN is given a writable buffer and the table's strings are constant.
  std::string arg = r.arg;
  EXPECT_EQ(WINMAIN(1, 0, arg.data(), SW_SHOWNORMAL), 1);
  EXPECT_EQ(owner, r.owned ? desktop : 0);
}
INSTANTIATE_TEST_SUITE_P(Arguments, ConfigureMode, ::testing::ValuesIn(kArguments), ByName());

// ---- When the settings cannot be saved ----------------------------------

// What makes a write fail, made real: a disk that is full or can only be
// read (a small file system of the test's own, in a mount namespace of its
// own), a folder this user may not write, no home folder, a folder that is
// a file. Each needs what it needs of the machine: mounting and switching
// users need root.
class NotSaved : public Configure {
 protected:
  void TearDown() override {
    if (asUser_) {
      EXPECT_EQ(setresuid(0, 0, 0), 0);
    }
    if (mounted_) {
      EXPECT_TRUE(small_disk::Unmount(Folder()));
    }
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    Configure::TearDown();
  }
  std::string Folder() const {
    std::string path = dir.Path("");
    path.pop_back();  // the trailing '/'
    return path;
  }
  // A file system of `kib` KiB in place of the settings folder.
  bool MountSmallDisk(int kib) {
    mounted_ = small_disk::Mount(Folder(), kib);
    return mounted_;
  }
  // Fills what is left of the disk.
  void Fill() {
    std::ofstream filler(dir.Path("filler"), std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
    }
  }
  // From here on the test runs as a user the system does not know, who has
  // no home folder; TearDown makes it root again.
  bool BecomeUnknownUser() {
    if (geteuid() != 0) return false;
    uid_t uid = 54321;
    while (getpwuid(uid)) ++uid;
    if (setresuid(uid, uid, 0) != 0) return false;
    asUser_ = true;
    return true;
  }
  void BecomeRootAgain() {
    ASSERT_EQ(setresuid(0, 0, 0), 0);
    asUser_ = false;
  }
  void Unset(const char* name) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    unsetenv(name);
  }
  void Set(const char* name, const std::string& value) {
    const char* v = std::getenv(name);
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    setenv(name, value.c_str(), 1);
  }
  // Types a delay, presses OK and expects the message `why` over the
  // dialog, which stays with what was typed; then `mend` and OK again save.
  void ExpectToldThenSaved(const std::string& why, const std::function<void()>& mend) {
    HWND dlg = 0;
    bool told = false, stayed = false;
    WhenIdle([&] {
      dlg = GetActiveWindow();
      SetDlgItemText(dlg, 101, "9");
      SetDlgItemText(dlg, 1003, "http://quotes.test/typed.html");
      PressKey(VK_RETURN, '\r');
    });
    WhenIdle([&] {
      ASSERT_EQ(MessageBoxes().size(), 1u);
      EXPECT_EQ(MessageBoxes()[0].owner, dlg);
      EXPECT_EQ(MessageBoxes()[0].caption, "Marvisto");
      EXPECT_EQ(MessageBoxes()[0].text, "The settings could not be saved: " + why +
                                            ".\n\nThe dialog stays open: OK tries again, Cancel leaves the "
                                            "settings as they were.");
      EXPECT_EQ(MessageBoxes()[0].type, MB_OK | MB_ICONEXCLAMATION);
      told = true;
      PressKey(VK_RETURN, '\r');
    });
    WhenIdle([&] {
      EXPECT_TRUE(IsWindow(dlg));
      EXPECT_EQ(GetActiveWindow(), dlg);
      EXPECT_EQ(Text(dlg, 101), "9");
      EXPECT_EQ(Text(dlg, 1003), "http://quotes.test/typed.html");
      stayed = true;
      mend();
      PressKey(VK_RETURN, '\r');
    });
    EXPECT_EQ(Run(), TRUE);
    EXPECT_TRUE(told);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(MessageBoxes().size(), 1u) << "the second OK was told too";
    EXPECT_EQ(Key("Speed"), "9");
    EXPECT_EQ(Key("QuoteHost"), "http://quotes.test/typed.html");
    char left[8] = "x";
    EXPECT_EQ(GetProfileWriteError(left, sizeof left), 0);  // the last write succeeded
    EXPECT_STREQ(left, "");
  }
  bool mounted_ = false;
  bool asUser_ = false;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(NotSaved, AFullDiskIsToldAndTheDialogStays) {
  if (!MountSmallDisk(32)) GTEST_SKIP() << "needs root and a mount namespace: " << std::strerror(errno);
  dir.Write("[ScreenSaver.Marvisto]\nSpeed=5\n");
  Fill();
  const std::string before = dir.Read();
  ASSERT_FALSE(WritePrivateProfileString("ScreenSaver.Marvisto", "Speed", "6", "control.ini"));
  ASSERT_EQ(dir.Read(), before);
  ExpectToldThenSaved("the disk that holds " + Folder() + " is full",
                      [&] { std::remove(dir.Path("filler").c_str()); });
}

TEST_F(NotSaved, ADiskThatCanOnlyBeReadIsToldAndTheDialogStays) {
  if (!MountSmallDisk(64)) GTEST_SKIP() << "needs root and a mount namespace: " << std::strerror(errno);
  dir.Write("[ScreenSaver.Marvisto]\nSpeed=5\n");
  ASSERT_TRUE(small_disk::SetReadOnly(Folder(), true));
  ExpectToldThenSaved(Folder() + " is on a disk that can only be read",
                      [&] { ASSERT_TRUE(small_disk::SetReadOnly(Folder(), false)); });
}

TEST_F(NotSaved, AFolderThisUserMayNotWriteIsToldAndTheDialogStays) {
  ASSERT_EQ(chmod(Folder().c_str(), 0555), 0);
  if (!BecomeUnknownUser()) GTEST_SKIP() << "needs root to act as another user";
  ExpectToldThenSaved("this user may not write " + dir.Path(), [&] {
    BecomeRootAgain();
    ASSERT_EQ(chmod(Folder().c_str(), 0700), 0);
  });
}

TEST_F(NotSaved, NoHomeFolderIsToldAndTheDialogStays) {
  Unset("MARVISTO_WINDIR");
  Unset("XDG_CONFIG_HOME");
  Unset("HOME");
  if (!BecomeUnknownUser()) GTEST_SKIP() << "needs root to act as a user the system does not know";
  ExpectToldThenSaved("there is no home folder to keep them in (HOME is not set, and this user has none)", [&] {
    BecomeRootAgain();
    Set("MARVISTO_WINDIR", Folder());
  });
}

TEST_F(NotSaved, ASettingsFolderThatIsAFileIsToldAndTheDialogStays) {
  dir.Write("not a folder", "plain");
  Set("MARVISTO_WINDIR", dir.Path("plain"));
  ExpectToldThenSaved(dir.Path("plain") + " is not a folder", [&] { Set("MARVISTO_WINDIR", Folder()); });
}

}  // namespace
