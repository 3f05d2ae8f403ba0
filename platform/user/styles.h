// Window, dialog and control style bits. Kept apart from the rest of USER's
// header (api.h) so that the resource compiler, a build tool that does not
// speak the layer, can name the same values.
#pragma once

#include <cstdint>

namespace win16 {

// Zero, so it cannot be tested with a mask: a window is overlapped when WS_CHILD and WS_POPUP are
// both clear.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_MINIMIZE = 0x20000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_DISABLED = 0x08000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_MAXIMIZE = 0x01000000;
// The union of WS_BORDER and WS_DLGFRAME (0x00800000 | 0x00400000), so a test for a caption must
// compare all of it: `(style & WS_CAPTION) == WS_CAPTION`.
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_BORDER = 0x00800000;
inline constexpr uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr uint32_t WS_VSCROLL = 0x00200000;
inline constexpr uint32_t WS_HSCROLL = 0x00100000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_GROUP = 0x00020000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
// This bit and the next are the same as WS_GROUP and WS_TABSTOP: on a top-level window they ask
// for boxes in the caption, on a control they mark groups and tab stops.
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;

inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_NOPARENTNOTIFY = 0x00000004;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020;

// The low 16 bits mean something different for each kind of window. 0x80 is DS_MODALFRAME on a
// dialog, ES_AUTOHSCROLL on an edit control and SS_NOPREFIX on a static one, so the window's kind
// has to be known before such a bit is read.
inline constexpr uint32_t DS_ABSALIGN = 0x01;
inline constexpr uint32_t DS_SYSMODAL = 0x02;
inline constexpr uint32_t DS_LOCALEDIT = 0x20;
inline constexpr uint32_t DS_SETFONT = 0x40;
inline constexpr uint32_t DS_MODALFRAME = 0x80;
inline constexpr uint32_t DS_NOIDLEMSG = 0x100;

inline constexpr uint32_t ES_LEFT = 0x0000;
inline constexpr uint32_t ES_CENTER = 0x0001;
inline constexpr uint32_t ES_RIGHT = 0x0002;
inline constexpr uint32_t ES_MULTILINE = 0x0004;
inline constexpr uint32_t ES_UPPERCASE = 0x0008;
inline constexpr uint32_t ES_LOWERCASE = 0x0010;
inline constexpr uint32_t ES_PASSWORD = 0x0020;
inline constexpr uint32_t ES_AUTOVSCROLL = 0x0040;
inline constexpr uint32_t ES_AUTOHSCROLL = 0x0080;
inline constexpr uint32_t ES_NOHIDESEL = 0x0100;
inline constexpr uint32_t ES_READONLY = 0x0800;

// From here to BS_AUTORADIOBUTTON these are numbers, not flags: BS_AUTOCHECKBOX (3) is not
// BS_DEFPUSHBUTTON with BS_CHECKBOX. Mask off BS_LEFTTEXT, which is a flag, and compare the rest
// for equality.
inline constexpr uint32_t BS_PUSHBUTTON = 0x00;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x01;
inline constexpr uint32_t BS_CHECKBOX = 0x02;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x03;
inline constexpr uint32_t BS_RADIOBUTTON = 0x04;
inline constexpr uint32_t BS_3STATE = 0x05;
inline constexpr uint32_t BS_AUTO3STATE = 0x06;
inline constexpr uint32_t BS_GROUPBOX = 0x07;
inline constexpr uint32_t BS_AUTORADIOBUTTON = 0x09;
inline constexpr uint32_t BS_LEFTTEXT = 0x20;

// Numbers again up to SS_LEFTNOWORDWRAP, to be compared whole once SS_NOPREFIX is masked off:
// SS_SIMPLE (0x0B) has the bits of SS_ICON (0x03) in it.
inline constexpr uint32_t SS_LEFT = 0x00;
inline constexpr uint32_t SS_CENTER = 0x01;
inline constexpr uint32_t SS_RIGHT = 0x02;
inline constexpr uint32_t SS_ICON = 0x03;
inline constexpr uint32_t SS_BLACKRECT = 0x04;
inline constexpr uint32_t SS_GRAYRECT = 0x05;
inline constexpr uint32_t SS_WHITERECT = 0x06;
inline constexpr uint32_t SS_BLACKFRAME = 0x07;
inline constexpr uint32_t SS_GRAYFRAME = 0x08;
inline constexpr uint32_t SS_WHITEFRAME = 0x09;
inline constexpr uint32_t SS_SIMPLE = 0x0B;
inline constexpr uint32_t SS_LEFTNOWORDWRAP = 0x0C;
inline constexpr uint32_t SS_NOPREFIX = 0x80;

}  // namespace win16
