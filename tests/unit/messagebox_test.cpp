// MessageBox: a real modal dialog. Each case acts from inside the box's modal
// loop (testing::WhenIdle), reads the box's windows, then ends it with input.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing.h"
#include "platform/user/dialog.h"
#include "platform/user/messagebox.h"
#include "platform/user/nonclient.h"
#include "platform/win16.h"

namespace {

namespace t = win16::testing;
using win16::messagebox::kIconId;
using win16::messagebox::kTextId;

std::string Text(HWND h) {
  char buf[512];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

RECT WindowRect(HWND h) {
  RECT r;
  GetWindowRect(h, &r);
  return r;
}

// What a step saw of the box that was up.
struct Seen {
  HWND box = 0;
  std::string caption;
  std::string message;
  bool hasIcon = false;
  HICON icon = 0;
  RECT iconRect{};
  RECT textRect{};
  RECT boxRect{};
  std::string okText;
  std::string cancelText;
  LRESULT okCode = 0;
  HWND focus = 0;
  HWND ok = 0;
  // The number of recorded boxes at the moment of the look, which shows whether the record was
  // made before the box closed.
  size_t logged = 0;
};

// Has to run inside the box's modal loop, while the box is the active window. It copies texts and
// rectangles out because the windows are gone once MessageBox returns.
Seen Look() {
  Seen s;
  s.box = GetActiveWindow();
  s.caption = Text(s.box);
  s.message = Text(GetDlgItem(s.box, kTextId));
  const HWND icon = GetDlgItem(s.box, kIconId);
  s.hasIcon = icon != 0;
  // Without an icon control, the handle stays 0 and the rectangle stays empty.
  if (icon) {
    s.icon = static_cast<HICON>(SendMessage(icon, STM_GETICON, 0, 0));
    s.iconRect = WindowRect(icon);
  }
  s.textRect = WindowRect(GetDlgItem(s.box, kTextId));
  s.boxRect = WindowRect(s.box);
  s.ok = GetDlgItem(s.box, IDOK);
  s.okText = s.ok ? Text(s.ok) : "";
  if (const HWND cancel = GetDlgItem(s.box, IDCANCEL)) s.cancelText = Text(cancel);
  s.okCode = s.ok ? SendMessage(s.ok, WM_GETDLGCODE, 0, 0) : 0;
  s.focus = GetFocus();
  s.logged = t::MessageBoxes().size();
  return s;
}

// Shows a box and, once it waits for input, looks at it and presses `keys`.
INT Show(HWND owner, const char* text, const char* caption, UINT type, const std::vector<WORD>& keys, Seen* seen) {
  // Queued before the call because MessageBox does not return until the box ends. The copy capture
  // duplicates the keys but only the pointer in `seen`, so the caller's object must live until
  // Show returns.
  t::WhenIdle([=] {
    *seen = Look();
    // Enter, Escape and Space carry their character along with the key; other keys, such as Tab,
    // carry 0.
    for (WORD vk : keys) t::PressKey(vk, vk == VK_RETURN ? '\r' : vk == VK_ESCAPE ? '\x1b' : vk == VK_SPACE ? ' ' : 0);
  });
  return MessageBox(owner, text, caption, type);
}

TEST(MessageBox, ShowsItsTextCaptionIconAndButtons) {
  struct Case {
    const char* name;
    UINT type;
    WORD icon;  // 0: none
    bool cancel;
  };
  const Case cases[] = {
      {"OK alone", MB_OK, 0, false},
      {"OK with the stop icon", MB_OK | MB_ICONHAND, IDI_HAND, false},
      {"OK and Cancel with the exclamation icon", MB_OKCANCEL | MB_ICONEXCLAMATION, IDI_EXCLAMATION, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen s;
    EXPECT_EQ(Show(0, "Insert your call to WinHelp() here.", "Marvisto", c.type, {VK_RETURN}, &s), IDOK);
    // Stops here if the look never found a box, as the checks below would then compare empty
    // fields.
    ASSERT_NE(s.box, 0);
    EXPECT_EQ(s.caption, "Marvisto");
    EXPECT_EQ(s.message, "Insert your call to WinHelp() here.");
    EXPECT_EQ(s.okText, "OK");
    EXPECT_EQ(s.okCode, DLGC_BUTTON | DLGC_DEFPUSHBUTTON) << "OK is the default button";
    EXPECT_EQ(s.focus, s.ok) << "the focus starts on OK";
    EXPECT_EQ(s.cancelText, c.cancel ? "Cancel" : "");
    EXPECT_EQ(s.hasIcon, c.icon != 0);
    if (c.icon) {
      // The control must hold the same handle that LoadIcon gives for the stock icon, so this
      // compares identity and not pictures.
      EXPECT_EQ(s.icon, LoadIcon(0, MAKEINTRESOURCE(c.icon)));
      EXPECT_EQ(s.iconRect.right - s.iconRect.left, 32);
      EXPECT_EQ(s.iconRect.bottom - s.iconRect.top, 32);
      EXPECT_GE(s.textRect.left, s.iconRect.right) << "the message stands right of the icon";
    }
    EXPECT_FALSE(IsWindow(s.box)) << "the box is gone when MessageBox returns";
  }
}

TEST(MessageBox, KeysAndTheCloseBoxGiveItsResult) {
  struct Case {
    const char* name;
    UINT type;
    std::vector<WORD> keys;
    INT result;
  };
  // Escape falls back to IDOK when there is no Cancel button. In the last row Tab moves the focus
  // from OK to Cancel, so Space presses Cancel and not the default button.
  const std::vector<Case> cases = {
      {"Enter on OK", MB_OK, {VK_RETURN}, IDOK},
      {"Escape without Cancel", MB_OK, {VK_ESCAPE}, IDOK},
      {"Enter with Cancel there", MB_OKCANCEL, {VK_RETURN}, IDOK},
      {"Escape with Cancel there", MB_OKCANCEL, {VK_ESCAPE}, IDCANCEL},
      {"Space on OK", MB_OKCANCEL, {VK_SPACE}, IDOK},
      {"Tab to Cancel and Space", MB_OKCANCEL, {VK_TAB, VK_SPACE}, IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen s;
    EXPECT_EQ(Show(0, "Text", "Caption", c.type | MB_ICONHAND, c.keys, &s), c.result);
  }

  // The close box must give the same results as Escape: IDOK for a lone OK button and IDCANCEL
  // when Cancel is there.
  for (const auto& [type, result] : {std::pair{MB_OK, IDOK}, std::pair{MB_OKCANCEL, IDCANCEL}}) {
    SCOPED_TRACE(type);
    t::WhenIdle([] {
      const RECT box = win16::nonclient::SystemBox(GetActiveWindow());
      // An empty rectangle means there is nothing to click. Enter then ends the box, so the test
      // fails with a message instead of hanging in the modal loop.
      if (box.left >= box.right) {
        ADD_FAILURE() << "the box has no close box";
        t::PressKey(VK_RETURN, '\r');
        return;
      }
      t::Click(static_cast<INT>((box.left + box.right) / 2), static_cast<INT>((box.top + box.bottom) / 2));
    });
    EXPECT_EQ(MessageBox(0, "Close me", "Caption", type), result);
  }
}

TEST(MessageBox, IsRecordedBeforeItRuns) {
  Seen s;
  // A real window is needed here so that the recorded owner can be told apart from the 0 that most
  // other cases pass.
  const HWND owner = CreateWindowEx(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 50, 50, 300, 200, 0, 0, 1, nullptr);
  ASSERT_NE(owner, 0);
  Show(owner, "Bad password", "Change Password", MB_OK | MB_ICONHAND, {VK_RETURN}, &s);
  EXPECT_EQ(s.logged, 1u) << "the record exists while the box is up";
  // Asserted rather than expected, because the next line takes a reference to the first record.
  ASSERT_EQ(t::MessageBoxes().size(), 1u);
  const t::MessageBoxRecord& r = t::MessageBoxes()[0];
  EXPECT_EQ(r.owner, owner);
  EXPECT_EQ(r.text, "Bad password");
  EXPECT_EQ(r.caption, "Change Password");
  EXPECT_EQ(r.type, MB_OK | MB_ICONHAND);
  DestroyWindow(owner);
}

// The defaults must show up both in the box on the screen and in its record, so each is checked in
// both places.
TEST(MessageBox, NullCaptionIsErrorAndNullTextIsEmpty) {
  Seen s;
  Show(0, nullptr, nullptr, MB_OK, {VK_RETURN}, &s);
  EXPECT_EQ(s.caption, "Error");
  EXPECT_EQ(s.message, "");
  ASSERT_EQ(t::MessageBoxes().size(), 1u);
  EXPECT_EQ(t::MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(t::MessageBoxes()[0].text, "");
}

TEST(MessageBox, GrowsWithItsLinesAndItsLongLines) {
  Seen one, three, wide;
  Show(0, "One line", "C", MB_OK, {VK_RETURN}, &one);
  Show(0, "First\nSecond\nThird", "C", MB_OK, {VK_RETURN}, &three);
  // Sixty wide letters without a blank or a line break, so the width has to come from the line
  // itself.
  const std::string longLine(60, 'w');
  Show(0, longLine.c_str(), "C", MB_OK, {VK_RETURN}, &wide);
  EXPECT_EQ(three.message, "First\nSecond\nThird") << "the breaks are kept";
  const int oneH = one.textRect.bottom - one.textRect.top, threeH = three.textRect.bottom - three.textRect.top;
  // One pixel of slack is allowed: if one line is 16 high, three lines must be at least 47 high.
  EXPECT_GE(threeH, 3 * oneH - 1) << "three lines are three times as tall";
  EXPECT_GT(three.boxRect.bottom - three.boxRect.top, one.boxRect.bottom - one.boxRect.top);
  EXPECT_GT(wide.boxRect.right - wide.boxRect.left, one.boxRect.right - one.boxRect.left);
  EXPECT_LE(wide.boxRect.right - wide.boxRect.left, GetSystemMetrics(SM_CXSCREEN)) << "kept on the screen";
}

TEST(MessageBox, StandsInTheMiddleOfItsOwnerOrOfTheScreen) {
  Seen alone, owned;
  Show(0, "Centred", "C", MB_OK, {VK_RETURN}, &alone);
  const RECT a = alone.boxRect;
  // Halving an odd sum drops half a pixel, so the centres may differ by one.
  EXPECT_NEAR((a.left + a.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((a.top + a.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);

  // Placed off the screen's centre on purpose. From 20, 30 with a size of 360 by 260 its middle is
  // at 200, 160, so a box centred on the screen instead would show up unless the screen's middle
  // were there too.
  const HWND owner = CreateWindowEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 20, 30, 360, 260, 0, 0, 1, nullptr);
  Show(owner, "Centred", "C", MB_OK, {VK_RETURN}, &owned);
  const RECT o = WindowRect(owner), b = owned.boxRect;
  EXPECT_NEAR((b.left + b.right) / 2, (o.left + o.right) / 2, 1);
  EXPECT_NEAR((b.top + b.bottom) / 2, (o.top + o.bottom) / 2, 1);
  DestroyWindow(owner);
}

// An outer modal dialog that shows a message box from its own procedure.
struct Outer {
  HWND dlg = 0;
  INT boxResult = 0;
  bool ownerDisabledDuringBox = false;
  bool ownerEnabledAfterBox = false;
};
// Global because the dialog procedure is a plain function with no object of its own; the test
// clears it before each run.
Outer g_outer;
constexpr UINT kShowBox = WM_USER + 100;

BOOL OuterProc(HWND hDlg, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      g_outer.dlg = hDlg;
      // Posted and not handled here, so that WM_INITDIALOG can return and the box opens from the
      // outer dialog's own message loop.
      PostMessage(hDlg, kShowBox, 0, 0);
      return TRUE;
    case kShowBox:
      // Runs inside the inner box's loop, the only time at which the owner can be seen disabled.
      // Escape then ends the box with IDCANCEL.
      t::WhenIdle([hDlg] {
        g_outer.ownerDisabledDuringBox = !IsWindowEnabled(hDlg);
        t::PressKey(VK_ESCAPE, '\x1b');
      });
      g_outer.boxResult = MessageBox(hDlg, "Inner", "Nested", MB_OKCANCEL | MB_ICONEXCLAMATION);
      g_outer.ownerEnabledAfterBox = IsWindowEnabled(hDlg) != 0;
      // The test expects 77 back from BoxIndirect; it matches neither IDOK nor IDCANCEL, so it
      // shows that the outer dialog ended here and not through a button.
      EndDialog(hDlg, 77);
      return TRUE;
    default:
      return FALSE;
  }
}

TEST(MessageBox, RunsNestedInsideAnotherModalDialog) {
  g_outer = {};
  const win16::res::DialogItem items[] = {
      {IDOK, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 10, 10, 40, 14},
  };
  win16::res::DialogResource tmpl{};
  tmpl.style = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  tmpl.x = 10;
  tmpl.y = 10;
  tmpl.cx = 150;
  tmpl.cy = 80;
  tmpl.caption = "Outer";
  tmpl.fontName = "MS Sans Serif";
  tmpl.pointSize = 8;
  tmpl.items = items;
  tmpl.itemCount = 1;
  EXPECT_EQ(win16::dialog::BoxIndirect(1, tmpl, 0, OuterProc, 0), 77);
  EXPECT_EQ(g_outer.boxResult, IDCANCEL);
  EXPECT_TRUE(g_outer.ownerDisabledDuringBox) << "the box is modal to the dialog";
  EXPECT_TRUE(g_outer.ownerEnabledAfterBox);
  // Only the inner box is recorded; the outer dialog, made from a template, adds no entry.
  ASSERT_EQ(t::MessageBoxes().size(), 1u);
  EXPECT_EQ(t::MessageBoxes()[0].owner, g_outer.dlg);
}

TEST(MessageBox, WritesAPictureOfAStopBox) {
  bool written = false;
  t::WhenIdle([&] {
    // The picture has to be taken before the key is pressed, since Enter ends the box. Capturing
    // `written` by reference works because this runs before MessageBox returns.
    written = t::WritePng(GetActiveWindow(), "/tmp/marvisto_messagebox_stop.png");
    t::PressKey(VK_RETURN, '\r');
  });
  MessageBox(0, "The old password is not correct.\nType it again, or press Cancel.", "Change Password",
             MB_OKCANCEL | MB_ICONHAND);
  EXPECT_TRUE(written);
}

}  // namespace
