// The password change dialog, driven with typed keys and clicks as a user would.
#include <gtest/gtest.h>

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

constexpr WORD kChangePassword = 2000;

std::string Scrambled(std::string text) {
  ConvertString(text.data());
  return text;
}

// What a user sees of the dialog's controls.
struct Look {
  bool oldOn, newOn, retypeOn, okOn;
  WORD defId;
  INT focus;
  bool operator==(const Look&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Look& l) {
  return os << "old " << l.oldOn << " new " << l.newOn << " retype " << l.retypeOn << " ok " << l.okOn << " default "
            << l.defId << " focus " << l.focus;
}

bool On(HWND dlg, INT id) { return IsWindowEnabled(GetDlgItem(dlg, id)) != 0; }

Look LookAt(HWND dlg) {
  // Each label goes with its box.
  EXPECT_EQ(On(dlg, 100), On(dlg, 104));
  EXPECT_EQ(On(dlg, 101), On(dlg, 105));
  EXPECT_EQ(On(dlg, 102), On(dlg, 106));
  const WORD defId = LOWORD(static_cast<uint32_t>(SendMessage(dlg, DM_GETDEFID, 0, 0)));
  // The default button is drawn as such, and only that one.
  EXPECT_NE(SendDlgItemMessage(dlg, defId, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0);
  EXPECT_EQ(SendDlgItemMessage(dlg, defId == IDOK ? IDCANCEL : IDOK, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, 0);
  return {On(dlg, 104), On(dlg, 105), On(dlg, 106), On(dlg, IDOK), defId, GetDlgCtrlID(GetFocus())};
}

std::string Text(HWND dlg, INT id) {
  char buf[64];
  GetDlgItemText(dlg, id, buf, sizeof buf);
  return buf;
}

class ChangePassword : public ::testing::Test {
 protected:
  void SetUp() override {
    hMainInstance = 1;
    LoadString(hMainInstance, 1007, szAppName, sizeof szAppName);
    GetIniEntries();
  }
  void Store(const char* password) {
    if (password) dir.Write("[ScreenSaver]\nPassword=" + Scrambled(password) + "\n");
  }
  std::string Stored() const {
    char buf[64];
    GetPrivateProfileString("ScreenSaver", "Password", "<none>", buf, sizeof buf, "control.ini");
    return buf;
  }
  static INT Run() { return DialogBox(hMainInstance, MAKEINTRESOURCE(kChangePassword), 0, DLGCHANGEPASSWORD); }
  TempWindir dir;
};

constexpr Look kStoredStart{true, false, false, true, IDOK, 104};
constexpr Look kNoneStart{false, true, true, false, IDCANCEL, 105};

struct Start {
  const char* name;
  const char* stored;  // nullptr: none
  Look start;
};
const Start kStarts[] = {{"a password stored", "Secret", kStoredStart}, {"none stored", nullptr, kNoneStart}};

class ChangePasswordStart : public ChangePassword, public ::testing::WithParamInterface<Start> {};

TEST_P(ChangePasswordStart, IsOneOfTwoStatesByWhetherAPasswordIsStored) {
  Store(GetParam().stored);
  bool seen = false;
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    char caption[40];
    GetWindowText(dlg, caption, sizeof caption);
    EXPECT_STREQ(caption, "Change Password");
    EXPECT_EQ(LookAt(dlg), GetParam().start);
    seen = true;
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(seen);
}
INSTANTIATE_TEST_SUITE_P(Stored, ChangePasswordStart, ::testing::ValuesIn(kStarts), ByName());

TEST_F(ChangePassword, NoneStoredTheNewBoxSwitchesOkAndTheDefaultButton) {
  HWND dlg = 0;
  WhenIdle([&] {
    dlg = GetActiveWindow();
    EXPECT_EQ(LookAt(dlg), kNoneStart);
    TypeText("ab");
  });
  WhenIdle([&] {
    EXPECT_EQ(LookAt(dlg), (Look{false, true, true, true, IDOK, 105}));
    TypeText("\b");
  });
  WhenIdle([&] {
    EXPECT_EQ(LookAt(dlg), (Look{false, true, true, true, IDOK, 105}));  // still one character
    TypeText("\b");
  });
  WhenIdle([&] {
    EXPECT_EQ(LookAt(dlg), kNoneStart);
    PressKey(VK_RETURN, '\r');  // Enter is Cancel again
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Stored(), "<none>");
}

TEST_F(ChangePassword, StoredNewAndRetypeFollowTheOldBoxAndOkStaysOn) {
  Store("Secret");
  HWND dlg = 0;
  WhenIdle([&] {
    dlg = GetActiveWindow();
    EXPECT_EQ(LookAt(dlg), kStoredStart);
    TypeText("x");
  });
  WhenIdle([&] {
    EXPECT_EQ(LookAt(dlg), (Look{true, true, true, true, IDOK, 104}));
    TypeText("\t");  // New is a tab stop now
  });
  WhenIdle([&] {
    EXPECT_EQ(LookAt(dlg), (Look{true, true, true, true, IDOK, 105}));
    SetFocus(GetDlgItem(dlg, 104));
    TypeText("\b");
  });
  WhenIdle([&] {
    EXPECT_EQ(LookAt(dlg), kStoredStart);
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Stored(), Scrambled("Secret"));
}

TEST_F(ChangePassword, EachBoxTakesTwentyCharacters) {
  Store("Secret");
  const std::string many(25, 'w');
  TypeText(many + "\t" + many + "\t" + many);
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    for (INT id : {104, 105, 106}) EXPECT_EQ(Text(dlg, id), std::string(20, 'w')) << id;
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(Run(), 0);
}

// OK with what was typed: either the dialog ends and the new password is
// stored, or a message says why and the dialog stays open.
constexpr Look kAfterBadOld = kStoredStart;
constexpr Look kAfterDifferentStored{true, true, true, true, IDOK, 105};
constexpr Look kAfterDifferentNone = kNoneStart;

struct Ok {
  const char* name;
  const char* stored;   // nullptr: none
  const char* keys;     // typed from the starting focus; ends with Enter
  const char* message;  // nullptr: the dialog ends with 1
  const char* result;   // the password stored afterwards, unscrambled; nullptr: none
  Look after;           // when a message was shown
  const char* oldText;  // what the Old Password box then holds
};
const Ok kOks[] = {
    {"the right old password and nothing new clears it", "Secret", "sECRET\t\t\r", nullptr, "", {}, ""},
    {"the right old password and the new one twice", "Secret", "SECRET\tNew1\tnew1\r", nullptr, "NEW1", {}, ""},
    {"none stored and the new one twice", nullptr, "Hello\thELLO\r", nullptr, "HELLO", {}, ""},
    // The stored value is read whole, so the longest old password is right.
    {"the right twenty-character old password", "Twenty-Char-Password", "twenty-char-password\tNew1\tnew1\r",
     nullptr, "NEW1", {}, ""},
    {"a wrong old password", "Secret", "Secrets\tnew\tnew\r", szBadOldPW, "Secret", kAfterBadOld, ""},
    {"an empty old password", "Secret", "\r", szBadOldPW, "Secret", kAfterBadOld, ""},
    {"a retyped copy that differs", "Secret", "secret\tabc\tabd\r", szDifferentPW, "Secret", kAfterDifferentStored,
     "secret"},
    {"no retyped copy", "Secret", "secret\tabc\r", szDifferentPW, "Secret", kAfterDifferentStored, "secret"},
    {"none stored and a retyped copy that differs", nullptr, "abc\tabcd\r", szDifferentPW, nullptr,
     kAfterDifferentNone, ""},
};

class ChangePasswordOk : public ChangePassword, public ::testing::WithParamInterface<Ok> {};

TEST_P(ChangePasswordOk, ChecksTheOldPasswordThenTheRetypedCopy) {
  const Ok& r = GetParam();
  const std::string result = r.result ? Scrambled(r.result) : "<none>";
  Store(r.stored);
  TypeText(r.keys);
  HWND dlg = 0;
  bool checked = false;
  if (!r.message) {
    // Runs only if the dialog is still open once the keys are used up: a
    // message nobody expected, or OK refused. Closes whatever is open.
    WhenIdle([&] {
      ADD_FAILURE() << "still open" << (MessageBoxes().empty() ? "" : ", " + MessageBoxes()[0].text);
      PressKey(VK_ESCAPE, 0x1B);
      WhenIdle([] { PressKey(VK_ESCAPE, 0x1B); });
    });
  } else {
    WhenIdle([&] {
      // The message box is up, over the dialog.
      ASSERT_EQ(MessageBoxes().size(), 1u);
      const MessageBoxRecord& box = MessageBoxes()[0];
      dlg = box.owner;
      EXPECT_NE(GetActiveWindow(), dlg);
      EXPECT_EQ(box.text, r.message);
      EXPECT_EQ(box.caption, "Change Password");
      EXPECT_EQ(box.type, MB_OK | MB_ICONHAND);
      PressKey(VK_RETURN, '\r');
    });
    WhenIdle([&] {
      EXPECT_EQ(GetActiveWindow(), dlg);
      EXPECT_EQ(LookAt(dlg), r.after);
      EXPECT_EQ(Text(dlg, 104), r.oldText);
      EXPECT_EQ(Text(dlg, 105), "");
      EXPECT_EQ(Text(dlg, 106), "");
      EXPECT_EQ(Stored(), result);  // nothing written yet
      checked = true;
      PressKey(VK_ESCAPE, 0x1B);
    });
  }
  EXPECT_EQ(Run(), r.message ? 0 : 1);
  EXPECT_EQ(checked, r.message != nullptr);
  if (!r.message) {
    EXPECT_TRUE(MessageBoxes().empty());
  }
  EXPECT_EQ(Stored(), result);
}
INSTANTIATE_TEST_SUITE_P(Typed, ChangePasswordOk, ::testing::ValuesIn(kOks), ByName());

// A help engine that cannot start fails every help request: what can be
// seen is the failure message, from the Help button and from F1 alike. (The
// tests after this one make an engine present.)
TEST_F(ChangePassword, HelpButtonAndF1ReportThatHelpCannotStart) {
  InstallHelpHook();
  ASSERT_NE(MyHelpMessage, 0);
  const std::string noHelp = szNoHelpMemory;
  HWND dlg = 0;
  WhenIdle([&] {
    dlg = GetActiveWindow();
    RECT r;
    GetWindowRect(GetDlgItem(dlg, 109), &r);
    Click(static_cast<INT>((r.left + r.right) / 2), static_cast<INT>((r.top + r.bottom) / 2));
  });
  WhenIdle([&] {
    ASSERT_EQ(MessageBoxes().size(), 1u);
    PressKey(VK_RETURN, '\r');
  });
  WhenIdle([&] {
    EXPECT_EQ(GetActiveWindow(), dlg);  // still open
    SetFocus(GetDlgItem(dlg, 105));
    PressKey(VK_F1);
  });
  WhenIdle([&] {
    ASSERT_EQ(MessageBoxes().size(), 2u);
    PressKey(VK_RETURN, '\r');
  });
  WhenIdle([&] {
    EXPECT_EQ(GetActiveWindow(), dlg);
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(MessageBoxes().size(), 2u);
  for (const MessageBoxRecord& box : MessageBoxes()) {
    EXPECT_EQ(box.owner, dlg);
    EXPECT_EQ(box.text, noHelp);
    EXPECT_EQ(box.caption, "Marvisto");
    EXPECT_EQ(box.type, MB_OK);
  }
  RemoveHelpHook();
}

// With the layer's own help engine the Help button and F1 open the help
// window on the settings' topic, and no failure is reported; the dialog's
// end by OK or Cancel closes the window again.
struct LayerHelpRow {
  const char* name;
  const char* ask;  // "help" or "f1"
  const char* end;  // the keys that end the dialog ("@": typed in the New box)
  INT result;
};
const LayerHelpRow kLayerHelp[] = {
    {"the Help button, then OK", "help", "@new\tnew\r", 1},
    {"F1, then Cancel", "f1", "\x1b", 0},
};

class ChangePasswordLayerHelp : public ChangePassword, public ::testing::WithParamInterface<LayerHelpRow> {};

TEST_P(ChangePasswordLayerHelp, OpensTheHelpWindowAndTheDialogsEndClosesIt) {
  const LayerHelpRow& r = GetParam();
  InstallHelpHook();
  UseLayerHelpEngine();
  HWND dlg = 0, help = 0;
  WhenIdle([&] {
    dlg = GetActiveWindow();
    if (std::string(r.ask) == "help") {
      RECT rc;
      GetWindowRect(GetDlgItem(dlg, 109), &rc);
      Click(static_cast<INT>((rc.left + rc.right) / 2), static_cast<INT>((rc.top + rc.bottom) / 2));
    } else {
      SetFocus(GetDlgItem(dlg, 105));
      PressKey(VK_F1);
    }
  });
  WhenIdle([&] {
    help = HelpWindow();
    EXPECT_NE(help, 0);
    if (!help) {
      TypeText("\r\x1b");  // the failure's message box, then the dialog
      return;
    }
    EXPECT_TRUE(IsWindowVisible(help));
    EXPECT_EQ(GetWindowWord(help, GWW_HWNDPARENT), dlg);
    EXPECT_EQ(HelpText().rfind("Marvisto Settings", 0), 0u);
    EXPECT_TRUE(IsWindow(dlg)) << "the dialog stays open";
    // The dialog goes on taking its keys.
    const std::string end = r.end;
    if (end[0] == '@') {
      SetActiveWindow(dlg);
      SetFocus(GetDlgItem(dlg, 105));
      TypeText(end.substr(1));
    } else {
      SetActiveWindow(dlg);
      TypeText(end);
    }
  });
  EXPECT_EQ(Run(), r.result);
  EXPECT_TRUE(MessageBoxes().empty()) << MessageBoxes().front().text;
  EXPECT_NE(help, 0);
  EXPECT_FALSE(IsWindow(help));
  EXPECT_EQ(HelpWindow(), 0);
  RemoveHelpHook();
}

INSTANTIATE_TEST_SUITE_P(Asked, ChangePasswordLayerHelp, ::testing::ValuesIn(kLayerHelp), ByName());

// Help that started is quit when the dialog ends by OK or by Cancel, not
// after a failed check, which leaves it open. Whether help started is kept
// from one dialog to the next: only a help request changes it. The rows run
// in order, each a dialog of its own in the one run.
TEST_F(ChangePassword, HelpThatStartedIsQuitWhenTheDialogEndsByOkOrCancel) {
  struct Row {
    const char* what;
    bool engine;                     // a help engine is present
    std::vector<std::string> steps;  // one idle step each: "help", "f1", or keys ("@": in the New box)
    std::vector<size_t> logBefore;   // help requests the dialog made before each step
    INT result;
    std::vector<UINT> commands;      // every help request of the dialog
  } rows[] = {
      {"help, then OK", true, {"help", "@new\tnew\r"}, {0, 1}, 1, {HELP_CONTEXT, HELP_QUIT}},
      {"help started in the dialog before, then Cancel", true, {"\x1b"}, {0}, 0, {HELP_QUIT}},
      {"help quit by the dialog before, then Cancel again", true, {"\x1b"}, {0}, 0, {HELP_QUIT}},
      {"F1, then Cancel", true, {"f1", "\x1b"}, {0, 1}, 0, {HELP_CONTEXT, HELP_QUIT}},
      {"help, a failed check, then Cancel", true, {"help", "@abc\tabd\r", "\r", "\x1b"}, {0, 1, 1, 1}, 0,
       {HELP_CONTEXT, HELP_QUIT}},
      {"help that could not start, then OK", false, {"help", "\r", "@new\tnew\r"}, {0, 1, 1}, 1, {HELP_CONTEXT}},
      {"help failed in the dialog before, then Cancel", true, {"\x1b"}, {0}, 0, {}},
  };
  InstallHelpHook();
  for (const Row& r : rows) {
    dir.Write("");  // none stored, whatever the dialog before stored
    SetHelpEngine(r.engine);
    const size_t earlier = HelpRequests().size();  // the dialogs before this one
    HWND dlg = 0;
    std::vector<size_t> logBefore;
    for (const std::string& step : r.steps) {
      WhenIdle([&, step] {
        if (!dlg) dlg = GetActiveWindow();
        logBefore.push_back(HelpRequests().size() - earlier);
        if (step == "help") {
          RECT rc;
          GetWindowRect(GetDlgItem(dlg, 109), &rc);
          Click(static_cast<INT>((rc.left + rc.right) / 2), static_cast<INT>((rc.top + rc.bottom) / 2));
        } else if (step == "f1") {
          PressKey(VK_F1);
        } else if (step[0] == '@') {
          SetFocus(GetDlgItem(dlg, 105));
          TypeText(step.substr(1));
        } else {
          TypeText(step);
        }
      });
    }
    EXPECT_EQ(Run(), r.result) << r.what;
    EXPECT_EQ(logBefore, r.logBefore) << r.what;
    std::vector<UINT> commands;
    for (size_t i = earlier; i < HelpRequests().size(); ++i) {
      const HelpRecord& h = HelpRequests()[i];
      commands.push_back(h.command);
      EXPECT_EQ(h.hwnd, dlg) << r.what;
      EXPECT_EQ(h.file, "control.hlp") << r.what;
      EXPECT_EQ(h.data, h.command == HELP_CONTEXT ? 9000u : 0u) << r.what;
    }
    EXPECT_EQ(commands, r.commands) << r.what;
  }
  RemoveHelpHook();
}

}  // namespace
