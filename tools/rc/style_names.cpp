/*
 * Maps a style name to its bits by scanning a table fixed at compile time. The STYLE macro makes
 * both the text and the value of an entry from one identifier, and LookUpStyle returns the value
 * of the first entry whose text matches.
 */
#include "tools/rc/style_names.h"

#include "platform/user/styles.h"

namespace win16::rc {
namespace {

struct StyleName {
  // Views a string literal, which lives as long as the program.
  std::string_view name;
  uint32_t value;
};

// Every name of styles.h; the unit test reads the header and holds this table
// to it, so a name added there cannot be forgotten here.
#define STYLE(n) \
  StyleName { #n, win16::n }

// STYLE(WS_POPUP) expands to StyleName { "WS_POPUP", win16::WS_POPUP }, so a name the header lacks
// fails to compile. Entries may stand in any order, since the lookup compares whole names.
constexpr StyleName kStyleNames[] = {
    STYLE(WS_OVERLAPPED),
    STYLE(WS_POPUP),
    STYLE(WS_CHILD),
    STYLE(WS_MINIMIZE),
    STYLE(WS_VISIBLE),
    STYLE(WS_DISABLED),
    STYLE(WS_CLIPSIBLINGS),
    STYLE(WS_CLIPCHILDREN),
    STYLE(WS_MAXIMIZE),
    STYLE(WS_CAPTION),
    STYLE(WS_BORDER),
    STYLE(WS_DLGFRAME),
    STYLE(WS_VSCROLL),
    STYLE(WS_HSCROLL),
    STYLE(WS_SYSMENU),
    STYLE(WS_THICKFRAME),
    STYLE(WS_GROUP),
    STYLE(WS_TABSTOP),
    STYLE(WS_MINIMIZEBOX),
    STYLE(WS_MAXIMIZEBOX),
    STYLE(WS_EX_DLGMODALFRAME),
    STYLE(WS_EX_NOPARENTNOTIFY),
    STYLE(WS_EX_TOPMOST),
    STYLE(WS_EX_TRANSPARENT),
    STYLE(DS_ABSALIGN),
    STYLE(DS_SYSMODAL),
    STYLE(DS_LOCALEDIT),
    STYLE(DS_SETFONT),
    STYLE(DS_MODALFRAME),
    STYLE(DS_NOIDLEMSG),
    STYLE(ES_LEFT),
    STYLE(ES_CENTER),
    STYLE(ES_RIGHT),
    STYLE(ES_MULTILINE),
    STYLE(ES_UPPERCASE),
    STYLE(ES_LOWERCASE),
    STYLE(ES_PASSWORD),
    STYLE(ES_AUTOVSCROLL),
    STYLE(ES_AUTOHSCROLL),
    STYLE(ES_NOHIDESEL),
    STYLE(ES_READONLY),
    STYLE(BS_PUSHBUTTON),
    STYLE(BS_DEFPUSHBUTTON),
    STYLE(BS_CHECKBOX),
    STYLE(BS_AUTOCHECKBOX),
    STYLE(BS_RADIOBUTTON),
    STYLE(BS_3STATE),
    STYLE(BS_AUTO3STATE),
    STYLE(BS_GROUPBOX),
    STYLE(BS_AUTORADIOBUTTON),
    STYLE(BS_LEFTTEXT),
    STYLE(SS_LEFT),
    STYLE(SS_CENTER),
    STYLE(SS_RIGHT),
    STYLE(SS_ICON),
    STYLE(SS_BLACKRECT),
    STYLE(SS_GRAYRECT),
    STYLE(SS_WHITERECT),
    STYLE(SS_BLACKFRAME),
    STYLE(SS_GRAYFRAME),
    STYLE(SS_WHITEFRAME),
    STYLE(SS_SIMPLE),
    STYLE(SS_LEFTNOWORDWRAP),
    STYLE(SS_NOPREFIX),
};

#undef STYLE

}  // namespace

std::optional<uint32_t> LookUpStyle(std::string_view name) {
  for (const StyleName& style : kStyleNames) {
    if (style.name == name) return style.value;
  }
  // Empty rather than 0, because a listed name whose value is 0 is still a match. "ws_popup" ends
  // here, as the comparison is case-sensitive.
  return std::nullopt;
}

}  // namespace win16::rc
