// The test seams: what the tests stand in for the world (platform/seams.h),
// and the controls that reach into the layer it replaces.
#include "platform/testing.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/backend/backend.h"
#include "platform/backend/headless/headless.h"
#include "platform/layer.h"
#include "platform/seams.h"
#include "platform/user/clock.h"
#include "platform/user/help.h"
#include "platform/user/loop.h"
#include "platform/winsock/trace.h"

namespace win16::testing {

namespace {

// True when a failure set to come after `skip` calls is due on this call.
bool Due(int& skip) {
  // A negative count is disarmed, and the call that fails disarms it again, so one arming gives
  // one failure. With skip 2 the first two calls take it to 1 and then 0 and pass; the third finds
  // 0, stores -1 and fails; the fourth passes.
  if (skip < 0) return false;
  if (skip == 0) {
    skip = -1;
    return true;
  }
  --skip;
  return false;
}

// What the tests stand in for the world: one set of values per case.
class TestSeams final : public seams::Seams {
 public:
  struct State {
    int allocSkip = -1;  // calls to let pass before one fails; -1: none fails
    int lockSkip = -1;
    int procInstanceSkip = -1;
    bool everyProcInstance = false;
    bool setTimer = false;
    bool registerMessage = false;
    // 0 means no dialog fails, so a template whose id is 0 cannot be chosen.
    WORD dialogTemplate = 0;
    // These three codes are handed back as they are on every matching call until set to 0 again,
    // unlike the skip counts, which fail once.
    INT startup = 0;
    INT bind = 0;
    INT recv = 0;
    bool virtualClock = false;
    uint64_t virtualMs = 0;
    int64_t calendarAtStart = 0;  // calendar seconds at virtualMs == 0
    std::deque<std::function<void()>> idleSteps;
    enum class Help { Failing, StandIn, Layer } helpEngine = Help::Failing;
    std::vector<HelpRecord> help;
    FARPROC registerPenApp = nullptr;
    std::vector<MessageBoxRecord> boxes;
  };

  State state;
  uint32_t watchdogMs = 0;  // outlives a reset, so a reset inside a case stays guarded

  int Fails(seams::Call call, uintptr_t detail) override {
    using seams::Call;
    switch (call) {
      case Call::GlobalAlloc: return Due(state.allocSkip);
      case Call::GlobalLock: return Due(state.lockSkip);
      // While everyProcInstance is set, the short circuit leaves procInstanceSkip uncounted.
      case Call::MakeProcInstance: return state.everyProcInstance || Due(state.procInstanceSkip);
      case Call::SetTimer: return state.setTimer;
      case Call::RegisterWindowMessage: return state.registerMessage;
      case Call::DialogBox: return state.dialogTemplate != 0 && detail == state.dialogTemplate;
      case Call::WSAStartup: return state.startup;
      case Call::Bind: return state.bind;
      case Call::Recv: return state.recv;
    }
    return 0;
  }

  bool Now(uint64_t* ms, int64_t* calendarSeconds) override {
    // Returning false leaves both outputs unwritten; the caller then takes the real time.
    if (!state.virtualClock) return false;
    *ms = state.virtualMs;
    *calendarSeconds = state.calendarAtStart + static_cast<int64_t>(state.virtualMs / 1000);
    return true;
  }

  bool RunIdleStep() override {
    if (state.idleSteps.empty()) return false;
    // The step leaves the queue before it runs, because it may itself call WhenIdle or Reset, and
    // either changes the deque. Run in place, a step that resets would destroy the function it is
    // executing.
    const auto step = std::move(state.idleSteps.front());
    state.idleSteps.pop_front();
    step();
    return true;
  }

  int Sleep(int waitMs, uint64_t idleMs) override {
    // A watchdog of 0 is off and leaves the wait alone.
    if (watchdogMs == 0) return waitMs;
    if (idleMs >= watchdogMs) {
      std::fprintf(stderr, "message loop: nothing arrived for %u ms (watchdog)\n", watchdogMs);
      std::abort();
    }
    // The check above keeps this unsigned subtraction from wrapping. With a watchdog of 5000 and
    // 3000 ms idle, 2000 are left: an endless wait (-1) becomes 2000, while a wait of 500 stays
    // 500.
    const int left = static_cast<int>(watchdogMs - idleMs);
    return waitMs < 0 || left < waitMs ? left : waitMs;
  }

  std::optional<BOOL> WinHelp(HWND hwnd, LPCSTR file, UINT command, DWORD data) override {
    // Recorded before the answer is chosen, so HelpRequests lists the request in all three modes;
    // a null file name is kept as an empty string.
    state.help.push_back({hwnd, file ? file : "", command, data});
    switch (state.helpEngine) {
      case State::Help::Failing: return FALSE;
      case State::Help::StandIn: return TRUE;
      case State::Help::Layer: return std::nullopt;
    }
    return FALSE;
  }

  FARPROC PenRegisterApp() override { return state.registerPenApp; }

  void MessageBoxShown(HWND owner, const std::string& text, const std::string& caption, UINT type) override {
    state.boxes.push_back({owner, text, caption, type});
  }
};

TestSeams& Seams() {
  static TestSeams s;
  return s;
}

}  // namespace

void Reset() {
  // Drops armed failures, records and idle steps that have not run, so settings for a case must be
  // made after Reset. The watchdog lies outside State and keeps its value.
  Seams().state = TestSeams::State{};
  seams::Install(&Seams());
  // The old layer's last trace lines follow the environment as it is now, on
  // standard error (a case's own output may be gone); the new one reads it
  // afresh at its first line.
  winsock::trace::state = {};
  RenewLayer();
  winsock::trace::state = {};
  backend::Select(std::make_unique<backend::headless::Headless>());
}

// Only the layer is replaced: the seams' state stays, so recorded message boxes and help requests
// can still be read afterwards.
void EndLayer() { RenewLayer(); }

void UseVirtualClock(uint64_t startMs, int32_t calendarStart) {
  TestSeams::State& s = Seams().state;
  s.virtualClock = true;
  s.virtualMs = startMs;
  // Chosen so that Now gives calendarStart at startMs. With startMs 5000 and calendarStart 1000
  // this is 995, and 995 + 5 is 1000; after AdvanceClock(2500) the clock stands at 7500 ms and the
  // calendar at 995 + 7 = 1002.
  s.calendarAtStart = calendarStart - static_cast<int64_t>(startMs / 1000);
}
void AdvanceClock(uint64_t ms) {
  if (Seams().state.virtualClock) Seams().state.virtualMs += ms;
}
uint64_t ClockNow() { return clock::NowMs(); }
void SetWatchdog(uint32_t realMs) { Seams().watchdogMs = realMs; }

bool PumpUntil(const std::function<bool()>& done, uint32_t realMs) {
  const uint64_t end = clock::RealMs() + realMs;
  // The condition is asked before the deadline is looked at, so one that already holds succeeds
  // even with a limit of 0.
  while (!done()) {
    const uint64_t now = clock::RealMs();
    if (now >= end) return false;
    // Worked out anew on each pass, so time spent dispatching messages counts against the limit
    // too.
    const uint64_t left = end - now;
    MSG msg;
    // The condition is asked once more when no message came, since an idle step run during the
    // wait may have met it.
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
  // A wait of 0 takes only what is ready. Messages that a handler posts meanwhile are pumped in
  // the same call, so a handler that keeps posting keeps this loop going.
  while (loop::NextMessage(&msg, 0, 0, 0, true, 0)) {
    if (msg.message == WM_QUIT) {
      loop::Quit(static_cast<INT>(msg.wParam));
      // The quit has just been put back, so going on would fetch it again; it is not counted in
      // the result.
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}

// 0 fails the next call, 2 lets two pass first, and a negative count cancels a failure not yet
// due.
void FailGlobalAlloc(int skip) { Seams().state.allocSkip = skip; }
void FailGlobalLock(int skip) { Seams().state.lockSkip = skip; }
void FailWSAStartup(INT code) { Seams().state.startup = code; }
void FailBind(INT wsaError) { Seams().state.bind = wsaError; }
void FailSetTimer(bool fail) { Seams().state.setTimer = fail; }
void FailRecv(INT wsaError) { Seams().state.recv = wsaError; }
void FailMakeProcInstance(int skip) { Seams().state.procInstanceSkip = skip; }
int LiveGlobalBlocks() {
  int n = 0;
  for (const memory::Block& b : layer().memory.blocks) n += b.used ? 1 : 0;
  return n;
}

short WatchedEvents(SOCKET s) {
  const auto& sockets = layer().winsock.sockets;
  // Looked up with find, so asking about an unknown socket adds no entry; it gives 0, the same as
  // a known socket with no watched events.
  const auto it = sockets.find(s);
  return it == sockets.end() ? 0 : it->second.watched;
}

// Reset clears the trace state, so the output has to be set again after it.
void SetTraceOutput(std::FILE* out) { winsock::trace::state.out = out; }

// This is the live list: a further message box may move its elements, and Reset empties it.
const std::vector<MessageBoxRecord>& MessageBoxes() { return Seams().state.boxes; }

void FailRegisterWindowMessage(bool fail) { Seams().state.registerMessage = fail; }
void SetHelpEngine(bool present) {
  Seams().state.helpEngine = present ? TestSeams::State::Help::StandIn : TestSeams::State::Help::Failing;
}
void UseLayerHelpEngine() { Seams().state.helpEngine = TestSeams::State::Help::Layer; }
HWND HelpWindow() { return help::Window(); }
std::string HelpText() { return help::ShownText(); }
int HelpScroll() { return help::Scroll(); }
int HelpMaxScroll() { return help::MaxScroll(); }
const std::vector<HelpRecord>& HelpRequests() { return Seams().state.help; }
void SetPenExtension(void (*registerPenApp)(WORD, BOOL)) {
  // The pointer must be cast back to this exact signature before it is called.
  Seams().state.registerPenApp = reinterpret_cast<FARPROC>(registerPenApp);
}

// ---- The password prompt's own failures ----
void FailDialogBox(WORD templateId) { Seams().state.dialogTemplate = templateId; }
void FailEveryMakeProcInstance(bool fail) { Seams().state.everyProcInstance = fail; }

namespace {

backend::headless::Headless* Screen() {
  // Null when another backend is selected; the input and window requests below then do nothing.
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
      // A letter's key code is its capital's: 'a' is 0x61, less 0x20 gives 0x41, the same key as
      // 'A'. Capitals differ by the Shift press and release around them.
      PressKey(static_cast<WORD>(u - 0x20), c);
    } else if (c == ' ') {
      PressKey(VK_SPACE, ' ');
    } else if (c == '\r' || c == '\n') {
      // Each of the two characters is a Return of its own, so "\r\n" presses the key twice.
      PressKey(VK_RETURN, '\r');
    } else if (c == '\t') {
      PressKey(VK_TAB);
    } else if (c == '\b') {
      PressKey(VK_BACK, '\b');
    } else if (c == 0x1B) {
      PressKey(VK_ESCAPE, 0x1B);
    } else {
      // Digits sit on their own keys; other characters on a punctuation key.
      PressKey(c >= '0' && c <= '9' ? static_cast<WORD>(u) : VK_OEM_1, c);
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
  // The button events are given no position, so the move has to be queued first.
  MoveMouse(x, y);
  MouseButton(0, true);
  MouseButton(0, false);
}

bool CursorShown() { return Screen() && Screen()->CursorShown(); }

uint64_t TextBlocksReused() { return layer().textBlocks.reused; }

void RequestClose(HWND hwnd) {
  if (auto* h = Screen()) h->Queue(backend::WindowRequest{backend::WindowRequest::Kind::Close, hwnd});
}

void LoseKeyboard() {
  if (auto* h = Screen()) h->Queue(backend::WindowRequest{backend::WindowRequest::Kind::Deactivate, 0});
}

// Steps run in the order added, one for each idle moment; a step may add another, which waits for
// a later one.
void WhenIdle(std::function<void()> step) { Seams().state.idleSteps.push_back(std::move(step)); }

const backend::Scene& PresentedScene() {
  // Static, so the returned reference stays valid when there is no headless backend.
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
  layer().scale = scale::State{};  // chosen again at the next use
}

}  // namespace win16::testing
