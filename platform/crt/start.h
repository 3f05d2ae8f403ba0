// Internal: what the run-time start-up does around the program's own entry
// (app/main.cpp), which calls these: the command line and the instance
// handles as the platform hands them to WINMAIN, and what follows its end.
#pragma once

#include "platform/win16.h"

namespace win16::crt {

// The program's one instance, and the handle that stands for "another copy
// is running" (the platform hands a copy the previous copy's instance).
inline constexpr HINSTANCE kInstance = 1;
inline constexpr HINSTANCE kPreviousInstance = 2;

// The command line after the program's name, as the platform passes it:
// the arguments joined by single spaces, at most 127 characters.
struct CommandLine {
  char text[128];
};
CommandLine CommandTail(int argc, const char* const* argv);

// Calls WINMAIN with the program's instance, the previous one when
// `anotherRun`, `cmdLine` and SW_SHOWNORMAL, and gives its result, the
// process's exit code. Only a run that ended as a run ends lets its
// guardian go; one that could not start, with the display already
// covered, counts as one that died.
INT EnterWinMain(LPSTR cmdLine, bool anotherRun);

}  // namespace win16::crt
