// The two questions the program answers before it starts at all,
// "--help" and "--version". They are answered by the start-up, ahead of
// WINMAIN, so the saver's own dispatch of its one argument stays as it is:
// any other command line reaches WINMAIN unchanged.
#pragma once

#include <cstdio>
#include <optional>

namespace marvisto::app {

// When the command line is exactly "--help" or "--version", prints the
// answer on `out` and gives the exit code; otherwise nothing.
std::optional<int> AnswerInformation(int argc, const char* const* argv, std::FILE* out);

}  // namespace marvisto::app
