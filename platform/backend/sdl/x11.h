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

}  // namespace win16::backend::sdl::x11
