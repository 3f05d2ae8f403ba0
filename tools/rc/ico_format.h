// The shape of an .ico file, checked before its bytes are compiled in, so the
// program never carries an icon that its loader would have to refuse.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win16::rc {

// What is wrong with these bytes as an icon file, or nothing when the header
// and the directory are sound: reserved 0, type 1, at least one image, and each
// image's bytes inside the file after the directory.
std::optional<std::string> IcoFault(std::string_view bytes);

}  // namespace win16::rc
