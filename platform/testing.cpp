// The test seams: each forwards to the part of the layer it replaces.
#include "platform/testing.h"

#include <chrono>

#include "platform/backend/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/crt/crt.h"
#include "platform/crt/guardian_link.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/user/clock.h"
#include "platform/user/loop.h"
#include "platform/user/messagebox.h"
#include "platform/user/timers.h"
#include "platform/user/windows.h"
#include "platform/kernel/procinst.h"
#include "platform/user/controls/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/focus.h"
#include "platform/user/hooks.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/registered.h"
#include "platform/user/scale.h"
#include "platform/winsock/winsock_internal.h"

namespace win16::testing {

void Reset() {
  winsock::Reset();
  gdi::Reset();
  dialog::Reset();
  controls::Reset();
  focus::Reset();
  input::Reset();
  hooks::Reset();
  menu::Reset();
  registered::Reset();
  procinst::Reset();
  windows::Reset();
  timers::Reset();
  loop::Reset();  // keeps the watchdog: a reset inside a case stays guarded
  memory::Reset();
  crt::Reset();
  guardian::Reset();
  messagebox::Log().clear();
  clock::UseReal();
  backend::Select(std::make_unique<backend::headless::Headless>());
  scale::Reset();
}

void UseVirtualClock(uint64_t startMs, int32_t calendarStart) { clock::UseVirtual(startMs, calendarStart); }
void AdvanceClock(uint64_t ms) { clock::Advance(ms); }
uint64_t ClockNow() { return clock::NowMs(); }
void SetWatchdog(uint32_t realMs) { loop::SetWatchdog(realMs); }

bool PumpUntil(const std::function<bool()>& done, uint32_t realMs) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(realMs);
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    MSG msg;
    if (!loop::NextMessage(&msg, 0, 0, 0, true, static_cast<int>(left))) return done();
    if (msg.message == WM_QUIT) {
      loop::Quit(static_cast<INT>(msg.wParam));  // leave it for the code under test
      return done();
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

int PumpPending() {
  int n = 0;
  MSG msg;
  while (loop::NextMessage(&msg, 0, 0, 0, true, 0)) {
    if (msg.message == WM_QUIT) {
      loop::Quit(static_cast<INT>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}

void FailGlobalAlloc(int skip) { memory::FailAlloc(skip); }
void FailGlobalLock(int skip) { memory::FailLock(skip); }
void FailWSAStartup(INT code) { winsock::SetStartupFailure(code); }
void FailBind(INT wsaError) { winsock::SetBindFailure(wsaError); }
void FailSetTimer(bool fail) { timers::SetFailure(fail); }
void FailRecv(INT wsaError) { winsock::SetRecvFailure(wsaError); }
void FailMakeProcInstance(int skip) { procinst::FailMake(skip); }
int LiveGlobalBlocks() { return memory::LiveBlocks(); }

const std::vector<MessageBoxRecord>& MessageBoxes() { return messagebox::Log(); }

void FailRegisterWindowMessage(bool fail) { registered::SetFailure(fail); }
void SetHelpEngine(bool present) { registered::SetHelpEngine(present); }
const std::vector<HelpRecord>& HelpRequests() { return registered::HelpLog(); }
void SetPenExtension(void (*registerPenApp)(WORD, BOOL)) {
  procinst::SetPenExtension(reinterpret_cast<FARPROC>(registerPenApp));
}

// ---- The password prompt's own failures ----
void FailDialogBox(WORD templateId) { dialog::SetTemplateFailure(templateId); }
void FailEveryMakeProcInstance(bool fail) { procinst::FailEvery(fail); }

namespace {

backend::headless::Headless* Screen() {
  return dynamic_cast<backend::headless::Headless*>(&backend::Current());
}

void Queue(const backend::InputEvent& e) {
  if (auto* h = Screen()) h->Queue(e);
}

}  // namespace

void InjectKey(WORD vk, bool down, char ch) {
  backend::InputEvent e;
  e.kind = down ? backend::InputEvent::Kind::KeyDown : backend::InputEvent::Kind::KeyUp;
  e.vk = vk;
  e.ch = down ? ch : 0;
  Queue(e);
}

void PressKey(WORD vk, char ch) {
  InjectKey(vk, true, ch);
  InjectKey(vk, false);
}

void TypeText(const std::string& text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c >= 'A' && c <= 'Z') {
      InjectKey(VK_SHIFT, true);
      PressKey(static_cast<WORD>(u), c);
      InjectKey(VK_SHIFT, false);
    } else if (c >= 'a' && c <= 'z') {
      PressKey(static_cast<WORD>(u - 0x20), c);
    } else if (c == ' ') {
      PressKey(VK_SPACE, ' ');
    } else if (c == '\r' || c == '\n') {
      PressKey(VK_RETURN, '\r');
    } else if (c == '\t') {
      PressKey(VK_TAB);
    } else if (c == '\b') {
      PressKey(VK_BACK, '\b');
    } else if (c == 0x1B) {
      PressKey(VK_ESCAPE, 0x1B);
    } else {
      // Digits sit on their own keys; other characters on a key of no
      // particular name, as punctuation does.
      PressKey(c >= '0' && c <= '9' ? static_cast<WORD>(u) : static_cast<WORD>(0xBA), c);
    }
  }
}

void MoveMouse(INT x, INT y) {
  backend::InputEvent e;
  e.kind = backend::InputEvent::Kind::MouseMove;
  e.x = x;
  e.y = y;
  Queue(e);
}

void MouseButton(int button, bool down) {
  backend::InputEvent e;
  e.kind = down ? backend::InputEvent::Kind::ButtonDown : backend::InputEvent::Kind::ButtonUp;
  e.button = button;
  Queue(e);
}

void Click(INT x, INT y) {
  MoveMouse(x, y);
  MouseButton(0, true);
  MouseButton(0, false);
}

bool CursorShown() { return Screen() && Screen()->CursorShown(); }

void RequestClose(HWND hwnd) {
  if (auto* h = Screen()) h->Queue(backend::WindowRequest{backend::WindowRequest::Kind::Close, hwnd});
}

void LoseKeyboard() {
  if (auto* h = Screen()) h->Queue(backend::WindowRequest{backend::WindowRequest::Kind::Deactivate, 0});
}

void WhenIdle(std::function<void()> step) { loop::WhenIdle(std::move(step)); }

const backend::Scene& PresentedScene() {
  static const backend::Scene none;
  const auto* headless = Screen();
  return headless ? headless->LastScene() : none;
}

void SetScreenSize(INT width, INT height) {
  auto* headless = dynamic_cast<backend::headless::Headless*>(&backend::Current());
  if (headless) headless->SetScreenSize(width, height);
}

void SetDisplayScale(double scale) {
  if (auto* headless = Screen()) headless->SetScale(scale);
  scale::Reset();
}

}  // namespace win16::testing
