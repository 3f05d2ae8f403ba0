/*
 * Turns one ICON statement into an entry with its id, line, file name and bytes, and hands it to
 * the reader only after the bytes pass the format check.
 */
#include <optional>
#include <string>
#include <utility>

#include "tools/rc/ico_format.h"
#include "tools/rc/statements.h"

namespace win16::rc {

void ParseIcon(Reader& reader, const StatementHead& head) {
  IconEntry icon;
  icon.id = reader.ResourceId(head, "icon");
  icon.line = head.name->line;
  reader.SkipMemoryOptions("ICON");
  const Token file = reader.Next();
  if (file.kind != TokenKind::kString) {
    throw Error(file.line, "expected the file name of icon " + std::to_string(icon.id) +
                               ", found " + Describe(file));
  }
  icon.file = file.text;
  // The file token goes along with the name, and its line is the one the errors below report.
  icon.bytes = reader.ReadFile(file, icon.file);
  if (const std::optional<std::string> fault = IcoFault(icon.bytes)) {
    throw Error(file.line, "'" + icon.file + "' is not an icon file: " + *fault);
  }
  if (icon.bytes.size() > 0xFFFFFFFFu) {
    throw Error(file.line, "'" + icon.file + "' is larger than 4 GiB");
  }
  reader.AddIcon(std::move(icon));
}

}  // namespace win16::rc
