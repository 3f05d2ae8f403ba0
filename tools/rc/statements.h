// The parsers of the script's statements, one per keyword of the dispatch
// table in parser.cpp. Each is entered just after its keyword.
#pragma once

#include "tools/rc/reader.h"

namespace win16::rc {

// STRINGTABLE [options] BEGIN { <id> [,] "<text>" } END
void ParseStringTable(Reader& reader, const StatementHead& head);

// <id> DIALOG [options] x, y, cx, cy [STYLE|EXSTYLE|CAPTION|FONT ...] BEGIN controls END
void ParseDialog(Reader& reader, const StatementHead& head);

// <id> ICON [options] "file.ico"
void ParseIcon(Reader& reader, const StatementHead& head);

}  // namespace win16::rc
