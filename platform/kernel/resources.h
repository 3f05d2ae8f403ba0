// The compiled resources of the program, as the resource compiler emits them
// (tools/rc). Each table is sorted by identifier so look-ups can bisect.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win16::res {

struct StringResource {
  uint16_t id;
  uint16_t length;   // bytes, without the terminating NUL
  const char* text;  // Windows-1252 bytes, NUL-terminated
};

// One control of a dialog template, in dialog units.
struct DialogItem {
  int16_t id;             // -1 for "no id"
  const char* className;  // "BUTTON", "EDIT", "STATIC", ... (upper case)
  const char* text;       // the title; for an icon control the icon's name or "#<id>"
  uint32_t style;         // WS_CHILD | WS_VISIBLE and the statement's defaults already folded in
  int16_t x, y, cx, cy;
};

struct DialogResource {
  uint16_t id;
  uint32_t style;
  uint32_t exStyle;
  int16_t x, y, cx, cy;  // dialog units
  const char* caption;   // "" when none
  const char* fontName;  // "" when the template names none
  uint16_t pointSize;
  const DialogItem* items;
  uint16_t itemCount;
};

// An icon: the bytes of its .ico file, as compiled in.
struct IconResource {
  uint16_t id;
  const uint8_t* bytes;
  uint32_t size;
};

// One instance per module. Fields added for further resource kinds (dialogs,
// icons) are zero in a table that was generated before they existed.
struct ResourceTables {
  const StringResource* strings;
  size_t string_count;
  const DialogResource* dialogs;
  size_t dialog_count;
  const IconResource* icons;
  size_t icon_count;
};

// Defined by the generated source of resources/marvisto.rc.
extern const ResourceTables kModuleResources;

// A help file of the module: its name and its text, as compiled in.
struct HelpFileResource {
  const char* name;  // as WinHelp names it, "control.hlp"
  const char* text;
  size_t size;
};

// Defined by the generated source of the module's help files.
extern const HelpFileResource kModuleHelpFiles[];
extern const size_t kModuleHelpFileCount;

// The help file of this name (compared without regard to case), or nullptr.
const HelpFileResource* FindHelpFile(const char* name);

// The string with this identifier, or nullptr.
const StringResource* FindString(uint16_t id);

// The dialog template or icon with this identifier, or nullptr.
const DialogResource* FindDialog(uint16_t id);
const IconResource* FindIcon(uint16_t id);

// The same look-ups in any tables sorted by id (the module's, or one of a test).
const StringResource* FindString(const ResourceTables& tables, uint16_t id);
const DialogResource* FindDialog(const ResourceTables& tables, uint16_t id);
const IconResource* FindIcon(const ResourceTables& tables, uint16_t id);

}  // namespace win16::res
