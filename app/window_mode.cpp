#include "app/window_mode.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace marvisto::app {
namespace {

bool Is(const char* arg, const char* name) {
  // "-name" or "--name".
  if (arg[0] != '-') return false;
  const char* rest = arg[1] == '-' ? arg + 2 : arg + 1;
  return std::strcmp(rest, name) == 0;
}

}  // namespace

std::optional<uint32_t> ParseWindowId(const char* text) {
  if (!text || !*text) return std::nullopt;
  int base = 10;
  const char* digits = text;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    digits = text + 2;
  }
  if (!*digits || *digits == '-' || *digits == '+' || *digits == ' ') return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(digits, &end, base);
  if (errno != 0 || *end != '\0' || v == 0 || v > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(v);
}

std::optional<WindowMode> RecogniseWindowMode(int argc, const char* const* argv, const char* xscreensaverWindow) {
  // Each option at most once, in any order: a preview passes both
  // ("-root --window-id ID"), and then the window it names is the one.
  bool root = false, window = false;
  std::optional<uint32_t> id;
  for (int i = 1; i < argc; ++i) {
    if (!root && Is(argv[i], "root")) {
      root = true;
    } else if (!window && Is(argv[i], "window-id")) {
      window = true;
      if (i + 1 < argc) id = ParseWindowId(argv[++i]);
    } else {
      return std::nullopt;
    }
  }
  if (!root && !window) return std::nullopt;
  WindowMode m;
  if (window) {
    if (id) m.host.id = *id;
    else m.problem = "-window-id needs a window number (hex with 0x, or decimal)";
  } else if (const auto named = ParseWindowId(xscreensaverWindow)) {
    m.host.id = *named;
  } else {
    m.host.root = true;
  }
  return m;
}

}  // namespace marvisto::app
