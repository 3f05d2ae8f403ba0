// Internal: the GDI object table. Brushes, pens and fonts are small numbered
// handles into it; the stock objects have fixed handles that live for the
// process and ignore DeleteObject.
#pragma once

#include <map>
#include <memory>
#include <variant>

#include "platform/gdi/fonts.h"
#include "platform/win16.h"

namespace win16::gdi::objects {

struct Brush {
  COLORREF color = 0;
  bool hollow = false;  // NULL_BRUSH: paints nothing
};

struct Pen {
  INT style = PS_SOLID;
  INT width = 1;
  COLORREF color = 0;
};

struct FontObject {
  LOGFONT lf{};
  std::shared_ptr<fonts::Font> realized;  // on first use
};

using Object = std::variant<Brush, Pen, FontObject>;

const Brush* FindBrush(HGDIOBJ h);
const Pen* FindPen(HGDIOBJ h);
const FontObject* FindFont(HGDIOBJ h);
// The font realized for `h`; the system font's when `h` is no font.
fonts::Font& Realized(HGDIOBJ h);
std::shared_ptr<fonts::Font> RealizedShared(HGDIOBJ h);
// The stock object of that GetStockObject index; 0 for none.
HGDIOBJ Stock(INT index);
bool Exists(HGDIOBJ h);
bool IsStock(HGDIOBJ h);

HGDIOBJ Add(Object object);  // 0 when the table is full
bool Remove(HGDIOBJ h);      // stock objects stay

// Stock objects sit at kStockBase + their index; made objects above them.
inline constexpr HGDIOBJ kStockBase = 0x0100;
inline constexpr HGDIOBJ kFirstMade = 0x0120;
inline constexpr HGDIOBJ kLastMade = 0xBFFF;

// Every object, the stock ones from the start.
struct Table {
  std::map<HGDIOBJ, Object> objects;
  HGDIOBJ last = kFirstMade - 1;
  Table();
};

}  // namespace win16::gdi::objects
