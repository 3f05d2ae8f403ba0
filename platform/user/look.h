// The colours and measures of the layer's window look: white dialog faces,
// a navy caption with white text, bevelled grey buttons.
#pragma once

#include <cstdint>

namespace win16::look {

inline constexpr uint32_t kWindow = 0xFFFFFF;       // dialog and edit face (COLORREF)
inline constexpr uint32_t kWindowText = 0x000000;
inline constexpr uint32_t kGrayText = 0x808080;     // disabled text
inline constexpr uint32_t kButtonFace = 0xC0C0C0;
inline constexpr uint32_t kButtonShadow = 0x808080;
inline constexpr uint32_t kButtonHighlight = 0xFFFFFF;
inline constexpr uint32_t kFrame = 0x000000;
inline constexpr uint32_t kCaption = 0x800000;      // navy, as COLORREF (blue in bits 16-23)
inline constexpr uint32_t kCaptionText = 0xFFFFFF;
inline constexpr uint32_t kInactiveCaption = 0xFFFFFF;
inline constexpr uint32_t kInactiveCaptionText = 0x000000;

inline constexpr int kCaptionHeight = 20;  // pixels, WS_CAPTION
inline constexpr int kDialogFrame = 4;     // DS_MODALFRAME / WS_DLGFRAME border
inline constexpr int kThinBorder = 1;      // WS_BORDER alone

}  // namespace win16::look
