// The colours and measures of the layer's window look: white dialog faces,
// a navy caption with white text, bevelled grey buttons. Measures are
// given as at 96 dpi; the functions give them at the display's scale.
#pragma once

#include <cstdint>

#include "platform/user/scale.h"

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
inline constexpr int kLine = 1;            // a rule, a bevel, a caret, a dot of the focus mark

inline int CaptionHeight() { return scale::Px(kCaptionHeight); }
inline int DialogFrame() { return scale::Px(kDialogFrame); }
inline int ThinBorder() { return scale::Px(kThinBorder); }
inline int Line() { return scale::Px(kLine); }

}  // namespace win16::look
