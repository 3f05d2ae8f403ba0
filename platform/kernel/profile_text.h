// Internal: reading and editing the text of a profile (INI) file.
//
// The text is any bytes at all. Lines end at LF (a CR right before it belongs
// to the ending); a line whose first non-blank is '[' and that holds a ']'
// opens a section; ';' after optional blanks starts a comment; a line with '='
// sets the key before it. Everything else is kept but means nothing. Names
// compare without regard to Windows-1252 letter case, and the first matching
// section, and the first matching key in it, count.
//
// Edits touch only the lines they are about: every other byte stays as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace win16::profile {

// The value of `key` in the first section named `section`, blanks around it
// trimmed; nothing when the section or the key is missing.
std::optional<std::string_view> FindValue(std::string_view text, std::string_view section,
                                          std::string_view key);

// `text` with `key` of `section` set to `value`: an existing key keeps its line
// up to the value; a new key goes after the last non-blank line of the section;
// a new section goes at the end.
std::string SetValue(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value);

// `text` without the lines of `key` in the first section named `section`.
std::string RemoveKey(std::string_view text, std::string_view section, std::string_view key);

// `text` without every section named `section`, its header and all its lines.
std::string RemoveSection(std::string_view text, std::string_view section);

// Section and key names as callers give them: blanks around them do not count.
std::string_view TrimBlanks(std::string_view s);

// True when the name or value can be written without changing how the file
// reads: no line breaks, no ']' in a section, no '=' in a key, and a key that
// does not start like a comment or a section header.
bool WritableSection(std::string_view section);
bool WritableKey(std::string_view key);
bool WritableValue(std::string_view value);

}  // namespace win16::profile
