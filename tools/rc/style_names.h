// Style names a script may use, with their values taken from the platform
// layer's own header so the two can never disagree.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace win16::rc {

// The value of a WS_, WS_EX_, DS_, ES_, BS_ or SS_ name; exact spelling, as the
// platform's headers are case-sensitive.
std::optional<uint32_t> LookUpStyle(std::string_view name);

}  // namespace win16::rc
