// The in-memory backend that tests use, and the program's when there is no
// display (then it shows no windows at all).
// Implements: screen size, the display's scale (1, a plain 96-dpi screen,
// unless a test sets another), input and window requests queued by the test
// seams, the pointer position (with the platform's clipping), and the last
// scene presented, so tests can see what a display would show. Frames stay
// in the windows' surfaces, where the test seams read them. A protected
// run has nothing to lock here, so it needs no guardian (Locking()'s
// defaults).
#pragma once

#include <deque>

#include "platform/backend/backend.h"

namespace win16::backend::headless {

class Headless final : public Backend {
 public:
  // `windows`: false for the stand-in of a display that could not be opened.
  explicit Headless(bool windows = true) : windows_(windows) {}
  const char* Name() const override { return windows_ ? "headless" : "none"; }
  bool CanShowWindows() const override { return windows_; }
  INT ScreenWidth() const override { return width_; }
  INT ScreenHeight() const override { return height_; }
  bool NextInput(InputEvent* event) override {
    if (input_.empty()) return false;
    *event = input_.front();
    input_.pop_front();
    return true;
  }
  POINT CursorPos() const override { return cursor_; }
  void SetCursorPos(INT x, INT y) override {
    cursor_ = {Clip(x, width_), Clip(y, height_)};
  }
  void ShowCursor(bool show) override { cursorShown_ = show; }
  void Present(const Scene& scene) override { scene_ = scene; }
  bool NextWindowRequest(WindowRequest* request) override {
    if (requests_.empty()) return false;
    *request = requests_.front();
    requests_.pop_front();
    return true;
  }

  double Scale() const override { return scale_; }

  void SetScale(double scale) { scale_ = scale; }
  void SetScreenSize(INT width, INT height) {
    width_ = width;
    height_ = height;
  }
  void Queue(const InputEvent& event) { input_.push_back(event); }
  void Queue(const WindowRequest& request) { requests_.push_back(request); }
  bool CursorShown() const { return cursorShown_; }
  const Scene& LastScene() const { return scene_; }

 private:
  static INT Clip(INT v, INT size) { return v < 0 ? INT{0} : v >= size ? static_cast<INT>(size - 1) : v; }

  bool windows_ = true;
  INT width_ = 640;
  INT height_ = 480;
  double scale_ = 1;
  std::deque<InputEvent> input_;
  std::deque<WindowRequest> requests_;
  POINT cursor_{0, 0};
  bool cursorShown_ = true;
  Scene scene_;
};

}  // namespace win16::backend::headless
