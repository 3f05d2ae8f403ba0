// Internal: the layer's Windows-1252 text and the compositor's Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace win16::backend::wayland {

// Window titles: Windows-1252 bytes as UTF-8.
std::string Utf8FromAnsi(const std::string& text);
// A typed character as the layer's Windows-1252 byte (control characters
// as they are: Return is 0x0D, Ctrl+A 0x01); 0 for none, for Delete, and for
// one that the character set does not hold.
char AnsiFromUnicode(uint32_t u);

}  // namespace win16::backend::wayland
