// Test seams of the layer, and the only place they live. Production code paths
// are the same in tests: these only replace the clock, the backend's input and
// screen, and make the failures that the saver must survive happen on demand.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/backend/scene.h"
#include "platform/win16.h"

namespace win16::testing {

// The whole layer back to its start state: windows, classes, queue, timers,
// sockets, memory blocks, injected failures, recorded message boxes and help
// requests, the fetch trace, the headless backend and a real clock. The test
// main does this before and after every case; the watchdog stays as it was.
void Reset();
// The layer ends as it does at the program's exit: its sockets close (and
// with them their accounts in the fetch trace) and its guardian link closes.
// The next use starts a new one; the test seams stay as they are.
void EndLayer();

// ---- Clock ----
// A virtual clock stands still until the test moves it; timers fall due only
// as it moves. Calendar time (time()) follows it from `calendarStart`.
void UseVirtualClock(uint64_t startMs = 0, int32_t calendarStart = 1000000000);
void AdvanceClock(uint64_t ms);
uint64_t ClockNow();

// A single wait of the message loop that lasts longer than this (real time)
// aborts the process with a message, so a broken loop fails fast. 0 turns it off.
void SetWatchdog(uint32_t realMs);

// Dispatches messages of every window until `done` holds, blocking on sockets
// and input in between; false when `realMs` passed first.
bool PumpUntil(const std::function<bool()>& done, uint32_t realMs);
// Dispatches every message that is ready now, without waiting; the count.
int PumpPending();

// ---- Failure injection ----
// The GlobalAlloc (or GlobalLock) call after `skip` successful ones fails, once.
void FailGlobalAlloc(int skip = 0);
void FailGlobalLock(int skip = 0);
// Every WSAStartup returns `code` (0 to stop failing).
void FailWSAStartup(INT code);
// Every bind fails with `wsaError` (0 to stop failing).
void FailBind(INT wsaError);
// Every SetTimer fails (returns 0).
void FailSetTimer(bool fail);
// Every recv on a valid socket fails with `wsaError` and takes nothing (0 to
// stop failing).
void FailRecv(INT wsaError);
// The MakeProcInstance call after `skip` successful ones gives none, once.
void FailMakeProcInstance(int skip = 0);
// Blocks obtained and not yet freed.
int LiveGlobalBlocks();

// ---- Sockets ----
// The poll(2) events the layer is waiting for on `s` (0: none, also for a
// handle that is not a socket): a finished stream is no longer watched.
short WatchedEvents(SOCKET s);
// The fetch trace's lines go to `out` (nullptr: standard error).
void SetTraceOutput(std::FILE* out);

// ---- Message boxes ----
struct MessageBoxRecord {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
};
// Every message box shown since the last Reset, oldest first.
const std::vector<MessageBoxRecord>& MessageBoxes();

// Every RegisterWindowMessage fails (returns 0).
void FailRegisterWindowMessage(bool fail);

// ---- Help engine ----
// After Reset every WinHelp fails, as a help engine that cannot start does;
// SetHelpEngine(true) stands in an engine that takes every request and
// shows nothing, UseLayerHelpEngine() lets the layer's own engine answer
// (its help window). Requests are recorded in every case.
struct HelpRecord {
  HWND hwnd;
  std::string file;
  UINT command;
  DWORD data;
};
void SetHelpEngine(bool present);
void UseLayerHelpEngine();
// The layer's help window (0 when none is open), the text its view holds
// (the title, then a block a line), and how far the view is scrolled out of
// how far it can be, in pixels.
HWND HelpWindow();
std::string HelpText();
int HelpScroll();
int HelpMaxScroll();
// Every WinHelp call since the last Reset, oldest first.
const std::vector<HelpRecord>& HelpRequests();
// Makes a pen extension present whose "RegisterPenApp" is `registerPenApp`.
void SetPenExtension(void (*registerPenApp)(WORD flags, BOOL signOn));

// ---- Failure injection: the password prompt's own failures ----
// Every DialogBox of template `templateId` gives -1, as a dialog that cannot
// be created does (0 to stop failing).
void FailDialogBox(WORD templateId);
// Every MakeProcInstance gives none (false to stop failing).
void FailEveryMakeProcInstance(bool fail);

// ---- Input (headless backend) ----
// Input is queued and taken by the loop as a real device's would be.
void InjectKey(WORD vk, bool down, char ch = 0);
void PressKey(WORD vk, char ch = 0);  // down, then up
// Types each character: letters and digits on their keys, the blank, Enter,
// Tab, Backspace and Escape on theirs (with Shift for capitals).
void TypeText(const std::string& text);
void MoveMouse(INT x, INT y);  // screen coordinates
void MouseButton(int button, bool down);  // 0 left, 1 right, 2 middle, at the pointer
void Click(INT x, INT y);  // move there, press and release the left button
bool CursorShown();
// Text draws served by the block the draw before composed.
uint64_t TextBlocksReused();
// The desktop asks to close `hwnd`, or the keyboard leaves all our windows.
void RequestClose(HWND hwnd);
void LoseKeyboard();
// Runs `step` the next time the loop has nothing to do instead of sleeping,
// so a test can act inside a modal dialog. Steps run in order, one per idle.
void WhenIdle(std::function<void()> step);

// ---- Headless screen ----
void SetScreenSize(INT width, INT height);
// What the layer last handed the backend to show: the views, their layers,
// which one is the saver and which has the keyboard.
const backend::Scene& PresentedScene();
// The scale the headless display reports (1 after Reset; 0 for "unknown",
// which leaves it to the environment). The layer chooses its scale again at
// its next use, so set it before the windows it should apply to are made.
void SetDisplayScale(double scale);

// ---- Framebuffer ----
// What a window shows, read from its top-level window's surface. Pixels are
// 0x00RRGGBB; coordinates are the window's client coordinates.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // row by row
  uint32_t At(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height ? pixels[static_cast<size_t>(y * width + x)] : 0;
  }
};
Frame Capture(HWND hwnd);                 // the client area; empty for no window
Frame CaptureWindow(HWND hwnd);           // the whole top-level window, caption and frame too
uint32_t Pixel(HWND hwnd, INT x, INT y);  // 0 outside the client area
// The whole surface of `hwnd`'s top-level window as an 8-bit RGB PNG.
bool WritePng(HWND hwnd, const std::string& path);
// Drawing contexts not yet released, and GDI objects made and not deleted
// (stock objects aside).
int LiveDCs();
int LiveGdiObjects();

}  // namespace win16::testing
