// The dialog manager over the program's own templates, driven with keys and
// clicks as a user would.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/kernel/resources.h"
#include "platform/testing.h"
#include "platform/user/dialog.h"
#include "platform/win16.h"
#include "tests/table.h"

namespace {

using namespace win16::testing;

constexpr WORD kConfigure = 2003;    // delay 101, OK, Cancel, set password 109, check box 108, address 1003
constexpr WORD kChangePassword = 2000;

// One WM_COMMAND as a dialog procedure saw it: the control's id from wParam and the notification
// code from the high word of lParam.
struct Command {
  INT id;
  WORD code;
};
std::vector<Command> g_commands;
// What Recorder answers to WM_INITDIALOG. TRUE leaves the first focus to the dialog manager, and
// the tests that read or type into the first control depend on that.
BOOL g_initResult = TRUE;

// Logs each WM_COMMAND in arrival order and ends the dialog on a click of OK or Cancel. Tests read
// g_commands after the dialog has closed, so nothing has to be checked from inside the procedure.
BOOL Recorder(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) return g_initResult;
  if (msg == WM_COMMAND) {
    g_commands.push_back({static_cast<INT>(wParam), HIWORD(static_cast<uint32_t>(lParam))});
    // Other notifications from these ids must not close the dialog. The result is the id plus 100,
    // so OK gives 101 and Cancel 102, and a test can tell this EndDialog from a bare id returned
    // by some other path.
    if ((wParam == IDOK || wParam == IDCANCEL) && HIWORD(static_cast<uint32_t>(lParam)) == BN_CLICKED) {
      EndDialog(hDlg, static_cast<INT>(wParam) + 100);
    }
    return TRUE;
  }
  return FALSE;
}

// Reduces the log to clicks in order, dropping edit box notifications such as EN_CHANGE. Escape
// shows up as IDCANCEL, because its WM_COMMAND carries a zero high word, the same value as
// BN_CLICKED.
std::vector<INT> Clicked() {
  std::vector<INT> ids;
  for (const Command& c : g_commands)
    if (c.code == BN_CLICKED) ids.push_back(c.id);
  return ids;
}

// A dialog blocks its caller until it ends, so each test queues its steps with WhenIdle first and
// then calls Run. A step runs once the modal loop has nothing left to handle, so keys injected in
// one step have taken effect when the next one looks. The last step has to end the dialog, or Run
// does not return.
class Dialogs : public ::testing::Test {
 protected:
  // The log is a global shared by all the tests in the process, so entries of an earlier test
  // would otherwise count in this one.
  void SetUp() override {
    g_commands.clear();
    g_initResult = TRUE;
  }
  static INT Run(WORD id) { return DialogBox(1, MAKEINTRESOURCE(id), 0, Recorder); }
  static INT FocusId() { return GetDlgCtrlID(GetFocus()); }
};

TEST_F(Dialogs, TabAndShiftTabVisitTheTabStopsInTemplateOrderSkippingDisabledOnes) {
  std::vector<INT> seen;
  WhenIdle([&] {
    // The set password button lies between Cancel and the check box in the ring. Disabling it
    // before the first Tab makes the ring 101, 1, 2, 108, 1003.
    EnableWindow(GetDlgItem(GetActiveWindow(), 109), FALSE);
    seen.push_back(FocusId());
    PressKey(VK_TAB);
  });
  // Four steps record 1, 2, 108 and 1003. The Tab of the last one wraps round to 101, which the
  // following step records.
  for (int i = 0; i < 4; ++i) {
    WhenIdle([&] {
      seen.push_back(FocusId());
      PressKey(VK_TAB);
    });
  }
  WhenIdle([&] {
    seen.push_back(FocusId());
    // Shift is held across the whole Tab press and released afterwards; a Shift left down would
    // turn later Tabs backwards too.
    InjectKey(VK_SHIFT, true);
    PressKey(VK_TAB);
    InjectKey(VK_SHIFT, false);
  });
  WhenIdle([&] {
    seen.push_back(FocusId());
    PressKey(VK_ESCAPE, 0x1B);
  });
  EXPECT_EQ(Run(kConfigure), IDCANCEL + 100);
  // Round the ring from the first tab stop, then one step back from 1003.
  EXPECT_EQ(seen, (std::vector<INT>{101, 1, 2, 108, 1003, 101, 1003}));
}

// newDefault and disableIt are applied while the dialog is open, just before Enter is pressed;
// clicked is the full list of clicks expected by the time the dialog has closed.
struct DefaultButton {
  const char* name;
  WORD newDefault;  // 0: keep the template's
  bool disableIt;
  std::vector<INT> clicked;
};
const DefaultButton kDefaultButtons[] = {
    {"the template's", 0, false, {IDOK}},
    {"Cancel, made the default", IDCANCEL, false, {IDCANCEL}},
    {"a disabled one", IDOK, true, {IDCANCEL}},  // not pressed; Escape ends the dialog
};

class DialogDefault : public Dialogs, public ::testing::WithParamInterface<DefaultButton> {};

TEST_P(DialogDefault, IsPressedByEnter) {
  const DefaultButton& r = GetParam();
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    if (r.newDefault) SendMessage(dlg, DM_SETDEFID, r.newDefault, 0);
    if (r.disableIt) EnableWindow(GetDlgItem(dlg, IDOK), FALSE);
    // The low word of the answer is the id; the high word holds the DC_HASDEFID flag and has to be
    // cut off. A disabled default button is still reported as the default.
    EXPECT_EQ(LOWORD(static_cast<uint32_t>(SendMessage(dlg, DM_GETDEFID, 0, 0))), r.newDefault ? r.newDefault : IDOK);
    PressKey(VK_RETURN, '\r');  // the focus is in the delay box, which is no button
  });
  // Needed for the disabled button: Enter presses nothing there, and without this Escape the
  // dialog would stay open.
  WhenIdle([] { PressKey(VK_ESCAPE, 0x1B); });
  Run(kConfigure);
  EXPECT_EQ(Clicked(), r.clicked);
}
INSTANTIATE_TEST_SUITE_P(Defaults, DialogDefault, ::testing::ValuesIn(kDefaultButtons), ByName());

TEST_F(Dialogs, MnemonicsMoveToTheirControlsAndPressButtons) {
  INT afterM = 0;
  // Starts at a value that is no check state, so a step that never ran cannot pass for a checked
  // or cleared box.
  UINT checkAfterP = 99;
  WhenIdle([&] {
    // The focus starts in the address box, away from the delay box, so that arriving at 101 proves
    // a move.
    SetFocus(GetDlgItem(GetActiveWindow(), 1003));
    InjectKey(VK_MENU, true);
    PressKey('M', 'm');  // the label's mnemonic hands on to the delay box
    InjectKey(VK_MENU, false);
  });
  WhenIdle([&] {
    afterM = FocusId();
    InjectKey(VK_MENU, true);
    PressKey('P', 'p');  // the check box: focused and clicked
    InjectKey(VK_MENU, false);
  });
  WhenIdle([&] {
    checkAfterP = IsDlgButtonChecked(GetActiveWindow(), 108);
    PressKey('C', 'c');  // outside an edit box a plain letter is a mnemonic too: "&Cancel" has none
    PressKey(VK_ESCAPE, 0x1B);
  });
  Run(kConfigure);
  EXPECT_EQ(afterM, 101);
  EXPECT_EQ(checkAfterP, 1u);
  // The plain C added no click: the only entries are the check box and the Cancel that Escape
  // sends.
  EXPECT_EQ(Clicked(), (std::vector<INT>{108, IDCANCEL}));
}

TEST_F(Dialogs, EditBoxesNotifyAndAWidthLimitedBoxTakesOnlyWhatItShows) {
  std::string delay, address;
  WhenIdle([&] {
    // Goes to the delay box, which has the focus when the dialog opens. Nine digits are more than
    // it can show, so the surplus has to be refused.
    TypeText("123456789");
  });
  WhenIdle([&] {
    SetFocus(GetDlgItem(GetActiveWindow(), 1003));
    TypeText(std::string(120, 'x'));
  });
  WhenIdle([&] {
    char buf[300];
    GetDlgItemText(GetActiveWindow(), 101, buf, sizeof buf);
    delay = buf;
    GetDlgItemText(GetActiveWindow(), 1003, buf, sizeof buf);
    address = buf;
    PressKey(VK_ESCAPE, 0x1B);
  });
  Run(kConfigure);
  // 17 dialog units of the 8-point dialog font leave room for three digits
  // inside the border; the scrolling address box takes all.
  EXPECT_EQ(delay, "123");
  EXPECT_EQ(address, std::string(120, 'x'));
  // A refused character must not notify. The delay box therefore reports three changes for nine
  // typed digits, while the address box reports one for each of its 120.
  int changes101 = 0, changes1003 = 0;
  for (const Command& c : g_commands) {
    if (c.code == EN_CHANGE && c.id == 101) ++changes101;
    if (c.code == EN_CHANGE && c.id == 1003) ++changes1003;
  }
  EXPECT_EQ(changes101, static_cast<int>(delay.size()));
  EXPECT_EQ(changes1003, 120);
}

TEST_F(Dialogs, ClicksPressButtonsAndFocusEditBoxes) {
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    RECT r;
    GetWindowRect(GetDlgItem(dlg, 1003), &r);
    // Five pixels in from the corner lands inside the box, past its border. Click takes screen
    // coordinates, which GetWindowRect already gives.
    Click(static_cast<INT>(r.left + 5), static_cast<INT>(r.top + 5));
  });
  INT focusAfterClick = 0;
  WhenIdle([&] {
    focusAfterClick = FocusId();
    RECT r;
    GetWindowRect(GetDlgItem(GetActiveWindow(), IDOK), &r);
    Click(static_cast<INT>((r.left + r.right) / 2), static_cast<INT>((r.top + r.bottom) / 2));
  });
  EXPECT_EQ(Run(kConfigure), IDOK + 100);
  EXPECT_EQ(focusAfterClick, 1003);
}

// A message box inside a dialog inside a dialog; every level returns to the
// one that opened it, and the outer dialog goes on taking keys.
BOOL Inner(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && wParam == IDOK) {
    // MessageBox returns before the entry is added, so the box's answer is logged ahead of the
    // inner dialog's own result, which Outer adds only after its DialogBox call returns.
    g_commands.push_back({static_cast<INT>(MessageBox(hDlg, "nested", "Marvisto", MB_OKCANCEL)), 0xBEEF});
    EndDialog(hDlg, 7);
    return TRUE;
  }
  if (msg == WM_COMMAND && wParam == IDCANCEL) EndDialog(hDlg, 0);
  return msg == WM_INITDIALOG;
}

BOOL Outer(HWND hDlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND && wParam == 109) {
    g_commands.push_back({DialogBox(1, MAKEINTRESOURCE(kChangePassword), hDlg, Inner), 0xCAFE});
    return TRUE;
  }
  // Ends with the bare id, unlike Recorder, so the test expects IDOK itself and not IDOK plus 100.
  if (msg == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) EndDialog(hDlg, static_cast<INT>(wParam));
  return msg == WM_INITDIALOG;
}

TEST_F(Dialogs, AMessageBoxNestsInsideADialogInsideADialog) {
  HWND outer = 0, inner = 0, box = 0;
  WhenIdle([&] {
    outer = GetActiveWindow();
    // This call does not return until the inner dialog has closed. The next two steps run in the
    // nested modal loops while this one is still on the stack, and the fourth runs only after
    // everything has unwound to the outer loop.
    SendMessage(outer, WM_COMMAND, 109, MAKELPARAM(GetDlgItem(outer, 109), BN_CLICKED));
  });
  WhenIdle([&] {
    inner = GetActiveWindow();
    EXPECT_FALSE(IsWindowEnabled(outer));  // the owner waits
    SendMessage(inner, WM_COMMAND, IDOK, 0);
  });
  WhenIdle([&] {
    box = GetActiveWindow();
    EXPECT_FALSE(IsWindowEnabled(inner));
    PressKey(VK_ESCAPE, 0x1B);  // the box says Cancel
  });
  WhenIdle([&] {
    EXPECT_EQ(GetActiveWindow(), outer);
    EXPECT_TRUE(IsWindowEnabled(outer));
    // Enter presses the outer dialog's default button, which shows that it takes keys again after
    // being disabled as an owner.
    PressKey(VK_RETURN, '\r');
  });
  EXPECT_EQ(DialogBox(1, MAKEINTRESOURCE(kConfigure), 0, Outer), IDOK);
  EXPECT_NE(outer, inner);
  EXPECT_NE(inner, box);
  ASSERT_EQ(g_commands.size(), 2u);
  EXPECT_EQ(g_commands[0].id, IDCANCEL);  // the box's answer, inside the inner dialog
  EXPECT_EQ(g_commands[1].id, 7);         // the inner dialog's result
  EXPECT_FALSE(IsWindow(outer) || IsWindow(inner) || IsWindow(box));
}

int g_filterCalls = 0;
// Counts only calls made by a dialog's loop that carry a message. Returning 0 lets the message go
// on to normal handling; a nonzero answer would swallow it, including the Escape that ends the
// dialog.
LRESULT CountingFilter(INT code, WPARAM, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && lParam) ++g_filterCalls;
  return 0;
}

int g_ticks = 0;
LRESULT Ticker(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) ++g_ticks;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST_F(Dialogs, TheModalLoopRunsTheFilterHooksAndKeepsOtherWindowsTicking) {
  // Set before the timer is made, so the timer runs on the clock the test moves by hand and no
  // real seconds pass.
  UseVirtualClock();
  WNDCLASS wc{};
  wc.lpfnWndProc = Ticker;
  wc.lpszClassName = "Ticker";
  RegisterClass(&wc);
  const HWND ticker = CreateWindowEx(0, "Ticker", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 1, nullptr);
  SetTimer(ticker, 200, 5000, nullptr);
  g_filterCalls = g_ticks = 0;
  SetWindowsHook(WH_MSGFILTER, CountingFilter);
  // Each step moves the clock by exactly one timer period, so two steps give two ticks. They
  // arrive only if the dialog's loop also dispatches messages for windows outside the dialog.
  WhenIdle([] { AdvanceClock(5000); });
  WhenIdle([] { AdvanceClock(5000); });
  WhenIdle([] { PressKey(VK_ESCAPE, 0x1B); });
  Run(kConfigure);
  EXPECT_EQ(g_ticks, 2);
  // Only a lower bound, since more than the two ticks passes through the loop and the exact number
  // of messages is not fixed.
  EXPECT_GT(g_filterCalls, 2);
  // The hook is not tied to the dialog and would go on counting in later tests.
  UnhookWindowsHook(WH_MSGFILTER, CountingFilter);
}

// The em of a control's font, from its cell less its internal leading.
int EmOf(HWND control) {
  const HFONT font = static_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0));
  const HDC dc = GetDC(control);
  // WM_GETFONT answers 0 for a control that uses the system font, so that font is selected
  // explicitly in its place.
  const HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  // The old font goes back before the DC is released, so the control's font is not left selected
  // in it.
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return tm.tmHeight - tm.tmInternalLeading;
}

struct ScaledFont {
  const char* name;
  double scale;
  int em;  // the template's 8 points at 96 dpi are 11 pixels; times the scale, rounded down
};
// At 1.25, 11 pixels become 13.75 and the em is 13; at 1.75 they become 19.25 and the em is 19.
const ScaledFont kScaledFonts[] = {{"1", 1, 11},      {"1.25", 1.25, 13}, {"1.5", 1.5, 16},
                                   {"1.75", 1.75, 19}, {"2", 2, 22},       {"3", 3, 33}};

class DialogAtScale : public Dialogs, public ::testing::WithParamInterface<ScaledFont> {};

TEST_P(DialogAtScale, TheFontIsScaledAndTheUnitsAreTheDesignFontsTimesTheScale) {
  const ScaledFont& r = GetParam();
  // Has to come before the dialog is created, because the fonts and control positions are worked
  // out at creation.
  SetDisplayScale(r.scale);
  const win16::res::DialogResource* t = win16::res::FindDialog(kChangePassword);
  ASSERT_NE(t, nullptr);
  const win16::res::DialogItem& edit = t->items[1];  // the old password's box
  // Guards the fixed index: a reordered template stops the test here, before any step is queued,
  // instead of comparing the wrong control.
  ASSERT_EQ(edit.id, 104);
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    const HWND box = GetDlgItem(dlg, 104);
    const POINT base = win16::dialog::BaseUnits(dlg);
    EXPECT_EQ(EmOf(box), r.em);
    RECT rc;
    GetWindowRect(box, &rc);
    // Template positions count from the dialog's client area, so the screen corner is converted
    // first. Width and height are differences and need no conversion.
    POINT at{rc.left, rc.top};
    ScreenToClient(dlg, &at);
    // Each edge is rounded once from the exact product, so none drifts.
    auto px = [&](int units, int unitBase, int div) {
      // A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
      // height. With a base of 6, for example, 10 units at 1.25 are 18.75 and round to 19;
      // rounding the scaled base of 7.5 to 8 first would give 20.
      return static_cast<long>(std::lround(units * unitBase * r.scale / div));
    };
    EXPECT_EQ(at.x, px(edit.x, base.x, 4));
    EXPECT_EQ(at.y, px(edit.y, base.y, 8));
    EXPECT_EQ(rc.right - rc.left, px(edit.cx, base.x, 4));
    EXPECT_EQ(rc.bottom - rc.top, px(edit.cy, base.y, 8));
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), std::lround(20 * r.scale));
    EXPECT_EQ(GetSystemMetrics(SM_CXICON), std::lround(32 * r.scale));
    PressKey(VK_ESCAPE, 0x1B);
  });
  Run(kChangePassword);
}
INSTANTIATE_TEST_SUITE_P(Scales, DialogAtScale, ::testing::ValuesIn(kScaledFonts), ByName());

// The width a one-line title takes in its control's font, '&' marks left out.
int TitleWidth(HWND control) {
  char title[80];
  // Titles longer than 79 characters would be cut off here and measured too short.
  GetWindowText(control, title, sizeof title);
  std::string shown;
  for (const char* p = title; *p; ++p)
    if (*p != '&') shown += *p;
  const HDC dc = GetDC(control);
  const HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(SendMessage(control, WM_GETFONT, 0, 0)));
  // GetTextExtent packs the width in the low word and the height in the high word. An empty title
  // is not measured at all.
  const int width = shown.empty() ? 0 : LOWORD(GetTextExtent(dc, shown.c_str(), static_cast<INT>(shown.size())));
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return width;
}

// The display's scale a case starts at.
struct Scale {
  const char* name;
  double scale;
};

// The labels and the check box of the configuration dialog, and the change
// dialog's labels: each fits at 96 dpi (the check box's exactly), and still
// fits at each scale, give or take the pixel by which a hinted size may
// exceed its share (the last letter's side bearing takes it).
struct Labelled {
  const char* name;
  WORD id;
  std::vector<INT> labels;
  INT checkBox;  // 0 for none
};
const Labelled kLabelled[] = {{"configuration", kConfigure, {}, 108},
                              {"change password", kChangePassword, {100, 101, 102}, 0}};
const Scale kLabelScales[] = {{"1", 1}, {"1.25", 1.25}, {"1.5", 1.5}, {"1.75", 1.75}, {"2", 2}, {"2.5", 2.5}};

class DialogLabels : public Dialogs, public ::testing::WithParamInterface<std::tuple<Labelled, Scale>> {};

TEST_P(DialogLabels, StillFitTheirControls) {
  const Labelled& d = std::get<0>(GetParam());
  const double scale = std::get<1>(GetParam()).scale;
  SetDisplayScale(scale);
  WhenIdle([&] {
    const HWND dlg = GetActiveWindow();
    for (const INT id : d.labels) {
      RECT r;
      // A client rectangle starts at 0, so its right edge is the width available to the text.
      GetClientRect(GetDlgItem(dlg, id), &r);
      EXPECT_LE(TitleWidth(GetDlgItem(dlg, id)), r.right + 1) << "label " << id;
    }
    if (d.checkBox) {
      const HWND box = GetDlgItem(dlg, d.checkBox);
      RECT r;
      GetClientRect(box, &r);
      // The box's mark and the gap before its title take width too, each rounded on its own: at
      // 1.25 they are 16 and 6 pixels, so the title has to fit in what is left after 22.
      const long square = std::lround(13 * scale), gap = std::lround(5 * scale);
      EXPECT_LE(TitleWidth(box) + square + gap, r.right + 1) << "check box";
    }
    PressKey(VK_ESCAPE, 0x1B);
  });
  Run(d.id);
}
INSTANTIATE_TEST_SUITE_P(
    DialogsAndScales, DialogLabels,
    ::testing::Combine(::testing::ValuesIn(kLabelled), ::testing::ValuesIn(kLabelScales)),
    [](const ::testing::TestParamInfo<std::tuple<Labelled, Scale>>& row) {
      // The parameter is a tuple with no name of its own, so the case name is joined from both
      // halves, as in "configuration at 1.25".
      return CaseName(std::string(std::get<0>(row.param).name) + " at " + std::get<1>(row.param).name);
    });

class DialogAtWholeScale : public Dialogs, public ::testing::WithParamInterface<Scale> {};

TEST_P(DialogAtWholeScale, ATemplateWithoutAFontGetsTheSystemFontAtTheScale) {
  const double scale = GetParam().scale;
  SetDisplayScale(scale);
  // The template only points at this array, so it has to stay alive while the dialog is open. It
  // does, because BoxIndirect returns only after the dialog has ended.
  const win16::res::DialogItem items[] = {
      {IDOK, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 10, 40, 14},
  };
  win16::res::DialogResource tmpl{};
  // DS_SETFONT is left out of the style, so the template asks for no font of its own.
  tmpl.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME;
  tmpl.cx = 100;
  tmpl.cy = 50;
  tmpl.caption = "";
  tmpl.fontName = "";
  tmpl.items = items;
  tmpl.itemCount = 1;
  const HFONT sys = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  int plainEm = 0;
  {
    const HDC dc = GetDC(0);
    const HGDIOBJ old = SelectObject(dc, sys);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // Measured on a screen DC with the stock font itself, which the display's scale does not
    // change; the expected size is this em times the scale.
    plainEm = tm.tmHeight - tm.tmInternalLeading;
    SelectObject(dc, old);
    ReleaseDC(0, dc);
  }
  WhenIdle([&] {
    const HWND ok = GetDlgItem(GetActiveWindow(), IDOK);
    if (scale == 1) {
      EXPECT_EQ(SendMessage(ok, WM_GETFONT, 0, 0), 0) << "the system font itself";
    }
    // Two pixels of tolerance either way, since a font made at the scaled size need not have an em
    // of exactly plainEm times the scale.
    EXPECT_NEAR(EmOf(ok), plainEm * scale, 2);
    PressKey(VK_ESCAPE, 0x1B);
  });
  win16::dialog::BoxIndirect(1, tmpl, 0, Recorder, 0);
}
const Scale kWholeScales[] = {{"1", 1}, {"2", 2}};
INSTANTIATE_TEST_SUITE_P(Scales, DialogAtWholeScale, ::testing::ValuesIn(kWholeScales), ByName());

TEST_F(Dialogs, MissingTemplateGivesMinusOne) {
  // No step is queued to close a dialog, so the call has to fail at once, before any window or
  // modal loop exists.
  EXPECT_EQ(DialogBox(1, MAKEINTRESOURCE(4242), 0, Recorder), -1);
}

}  // namespace
