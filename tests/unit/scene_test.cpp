// What the layer hands the display: which windows are views of their own,
// which one is the saver, what is drawn inside it, and who has the keyboard.
#include <gtest/gtest.h>

#include "platform/backend/scene.h"
#include "platform/testing.h"

namespace {

using namespace win16::testing;
using win16::backend::Scene;
using win16::backend::View;

// Creates windows of one plain class on an 800 by 600 screen and checks how they are grouped for
// display. Shown runs the message loop and returns the presented scene, so windows, owners and the
// active window have to be set up before it is called. The scene lists its views from back to
// front, and each view holds layers: layer 0 is the view's own window, later ones are windows
// drawn inside the saver. When there is no saver, an owned window becomes a view instead of a
// layer.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetScreenSize(800, 600);
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "Plain";
    // Zero means the class was not registered. A fatal failure in SetUp keeps the test body from
    // running with windows that could not be created.
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  static HWND Make(DWORD exStyle, INT x, INT y, INT cx, INT cy, HWND owner = 0, DWORD style = WS_POPUP | WS_VISIBLE) {
    return CreateWindowEx(exStyle, "Plain", "title", style, x, y, cx, cy, owner, 0, 1, nullptr);
  }
  // Both the top-most style and the exact screen size matter: at 799 pixels wide, or without the
  // style, the same window is shown as an ordinary view.
  static HWND Saver() { return Make(WS_EX_TOPMOST, 0, 0, 800, 600); }
  // Lets the loop run once, which presents the scene.
  static const Scene& Shown() {
    PumpPending();
    MSG msg;
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    return PresentedScene();
  }
};

TEST_F(SceneTest, TheSaverIsOneViewOverTheScreenWithItsPromptDrawnInside) {
  const HWND saver = Saver();
  const HWND prompt = Make(0, 270, 200, 255, 171, saver);
  SetActiveWindow(prompt);
  const Scene& s = Shown();
  ASSERT_EQ(s.views.size(), 1u);
  const View& v = s.views[0];
  EXPECT_EQ(v.hwnd, saver);
  EXPECT_EQ(v.kind, View::Kind::Saver);
  EXPECT_EQ(v.rect.right, 800);
  EXPECT_EQ(v.rect.bottom, 600);
  ASSERT_EQ(v.layers.size(), 2u);
  EXPECT_EQ(v.layers[1].rect.left, 270);
  EXPECT_EQ(v.layers[1].rect.top, 200);
  EXPECT_EQ(s.active, saver);  // the prompt's keys come through the saver's view
  EXPECT_EQ(s.Saver(), &v);
}

TEST_F(SceneTest, WhatWasThereBeforeTheSaverStaysBehindItAndWhatCameAfterIsInside) {
  const HWND before = Make(0, 10, 10, 100, 100);
  const HWND saver = Saver();
  const HWND box = Make(0, 300, 250, 200, 100);  // no owner: a message box of the run's start-up
  const Scene& s = Shown();
  ASSERT_EQ(s.views.size(), 2u);
  EXPECT_EQ(s.views[0].hwnd, before);
  EXPECT_EQ(s.views[0].kind, View::Kind::Window);
  EXPECT_EQ(s.views[1].hwnd, saver);
  ASSERT_EQ(s.views[1].layers.size(), 2u);
  EXPECT_EQ(s.views[1].layers[1].rect.left, 300);
  for (const View& v : s.views) EXPECT_NE(v.hwnd, box);
}

TEST_F(SceneTest, DialogsAreViewsOfTheirOwnEachAfterItsOwner) {
  const HWND config = Make(0, 100, 100, 300, 200);
  const HWND change = Make(0, 150, 150, 200, 120, config);
  SetActiveWindow(change);
  // The owner brought to the front must still be shown beneath what it owns.
  SetActiveWindow(config);
  SetActiveWindow(change);
  const Scene& s = Shown();
  ASSERT_EQ(s.views.size(), 2u);
  EXPECT_EQ(s.views[0].hwnd, config);
  EXPECT_EQ(s.views[1].hwnd, change);
  EXPECT_EQ(s.views[1].owner, config);
  EXPECT_EQ(s.views[0].owner, 0);
  EXPECT_EQ(s.Saver(), nullptr);
  EXPECT_EQ(s.active, change);
}

TEST_F(SceneTest, OnlyAShownTopMostWindowOverTheWholeScreenIsTheSaver) {
  struct Row {
    const char* what;
    DWORD exStyle;
    INT cx, cy;
    DWORD style;
    size_t views;
    bool saver;
  } rows[] = {
      {"top-most over the screen", WS_EX_TOPMOST, 800, 600, WS_POPUP | WS_VISIBLE, 1, true},
      {"not top-most", 0, 800, 600, WS_POPUP | WS_VISIBLE, 1, false},
      {"one pixel short", WS_EX_TOPMOST, 799, 600, WS_POPUP | WS_VISIBLE, 1, false},
      {"hidden", WS_EX_TOPMOST, 800, 600, WS_POPUP, 0, false},
  };
  for (const Row& r : rows) {
    const HWND h = Make(r.exStyle, 0, 0, r.cx, r.cy, 0, r.style);
    const Scene& s = Shown();
    EXPECT_EQ(s.views.size(), r.views) << r.what;
    EXPECT_EQ(s.Saver() != nullptr, r.saver) << r.what;
    // The window has to go before the next row, or it would add a view to that row's count.
    DestroyWindow(h);
  }
}

TEST_F(SceneTest, PaintingMovesTheLayersGenerationSoTheDisplayKnowsToSendIt) {
  const HWND saver = Saver();
  // Kept as a number, not as a reference into the scene, because the next Shown presents again and
  // the old value is needed for the comparison. Only growth is checked, not the size of the step.
  const uint64_t before = Shown().views.at(0).layers.at(0).generation;
  HDC dc = GetDC(saver);
  RECT r{10, 10, 20, 20};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(saver, dc);
  EXPECT_GT(Shown().views.at(0).layers.at(0).generation, before);
}

}  // namespace
