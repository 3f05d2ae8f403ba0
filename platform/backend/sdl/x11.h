// Internal: the few things the SDL backend does with the X connection
// itself, because SDL has no call for them. All of the layer's direct X11
// calls live behind these functions.
#pragma once

#include <SDL.h>  // declares SDL_SysWMmsg; its X11 body stays in x11.cpp

#include <optional>

#include "platform/win16.h"

namespace win16::backend::sdl::x11 {

// The descriptor of the display connection behind `window`; -1 when SDL
// does not run on X.
int ConnectionFd(SDL_Window* window);

// Lets the server paint `window` black wherever nothing was drawn yet, so a
// window that appears never shows what was on the screen before it.
void StartBlack(SDL_Window* window);

// Where the pointer is on the whole desktop, asked of the server now (SDL's
// own answer may lag behind until its events are pumped).
std::optional<POINT> QueryPointer(SDL_Window* anyWindow);

// For a key press that the window system reported: the character it types
// with the keyboard's layout and modifiers (Windows-1252), 0 when it types
// none. Nothing for any other message.
std::optional<char> TypedChar(const SDL_SysWMmsg& msg);

// ---- The screen lock ----
// SDL neither says whether its grabs were taken nor keeps them: it lets go
// of both whenever one of its windows gains or loses the focus or the
// pointer leaves it. So the saver window's grabs are taken here, on the
// same connection, and SDL is kept from hearing of what would undo them.

// Readies `saver` for the lock: it is no longer told of focus changes or
// the pointer crossing it (the events SDL answers by ungrabbing), and it
// is told when it is obscured and when windows are mapped or restacked on
// the desktop. Undone by Unwatch, for a window that is shown otherwise.
// True when it added the desktop's events to the root window's (and so
// Unwatch takes them away again).
bool WatchOver(SDL_Window* saver);
void Unwatch(SDL_Window* saver, bool rootAdded);

// Actively grabs the keyboard or the pointer for `saver`; true only when
// the server answers GrabSuccess (another client's grab, or the window not
// being viewable, fails it).
bool GrabKeyboard(SDL_Window* saver);
bool GrabPointer(SDL_Window* saver);
// Lets both grabs go.
void Ungrab(SDL_Window* saver);
// Maps `saver` again if another client unmapped it and puts it above every
// other window.
void Raise(SDL_Window* saver);

// What one event from the server means for the lock on `saver`.
enum class LockEvent {
  Nothing,
  Covered,   // the saver was obscured, or a window was mapped or raised over it
  Unmapped,  // another client unmapped the saver, which ends its grabs
};
LockEvent ForLock(const SDL_SysWMmsg& msg, SDL_Window* saver);

}  // namespace win16::backend::sdl::x11
