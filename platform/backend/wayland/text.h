// Internal: the layer's Windows-1252 text as the compositor's UTF-8.
#pragma once

#include <string>

namespace win16::backend::wayland {

// Window titles: Windows-1252 bytes as UTF-8.
std::string Utf8FromAnsi(const std::string& text);

}  // namespace win16::backend::wayland
