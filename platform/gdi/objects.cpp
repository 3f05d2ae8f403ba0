/*
 * Keeps brushes, pens and fonts in one map owned by the layer and implements the handle calls
 * programs make on them. The table's constructor fills in the stock objects, and the Create
 * functions check or clean their input before Add assigns a handle. Lookups go through Find, and
 * the typed finders also give null when the handle names another kind of object. DeleteObject asks
 * the device contexts before it removes anything.
 */
#include "platform/gdi/objects.h"

#include <array>
#include <cstring>
#include <map>
#include <optional>

#include "platform/gdi/dc.h"
#include "platform/layer.h"

namespace win16::gdi::objects {
namespace {

LOGFONT MakeLogFont(INT height, INT weight, const char* face, BYTE pitchAndFamily) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfPitchAndFamily = pitchAndFamily;
  // The struct starts zeroed and the copy stops one byte short, so a longer name is cut but still
  // terminated.
  std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return lf;
}

std::optional<Object> StockObject(INT index) {
  switch (index) {
    case WHITE_BRUSH: return Brush{RGB(255, 255, 255), false};
    case LTGRAY_BRUSH: return Brush{RGB(192, 192, 192), false};
    case GRAY_BRUSH: return Brush{RGB(128, 128, 128), false};
    case DKGRAY_BRUSH: return Brush{RGB(64, 64, 64), false};
    case BLACK_BRUSH: return Brush{RGB(0, 0, 0), false};
    case NULL_BRUSH: return Brush{0, true};
    case WHITE_PEN: return Pen{PS_SOLID, 1, RGB(255, 255, 255)};
    case BLACK_PEN: return Pen{PS_SOLID, 1, RGB(0, 0, 0)};
    case NULL_PEN: return Pen{PS_NULL, 1, 0};
    // The system font is the platform's bold proportional 16-pixel cell; the
    // others are its plainer relatives.
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return FontObject{MakeLogFont(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS), {}};
    case ANSI_VAR_FONT: return FontObject{MakeLogFont(0, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS), {}};
    case ANSI_FIXED_FONT:
    case OEM_FIXED_FONT: return FontObject{MakeLogFont(12, FW_NORMAL, "Courier", FIXED_PITCH | FF_MODERN), {}};
    case SYSTEM_FIXED_FONT: return FontObject{MakeLogFont(16, FW_NORMAL, "Fixedsys", FIXED_PITCH | FF_MODERN), {}};
    default: return std::nullopt;
  }
}

Table& table() { return layer().gdiObjects; }

}  // namespace

Table::Table() {
  // Covers indexes 0 to 31; an index with no stock object gets no entry, so Exists is false for
  // its handle.
  for (INT i = 0; i < static_cast<INT>(kFirstMade - kStockBase); ++i) {
    if (auto o = StockObject(i)) objects.emplace(static_cast<HGDIOBJ>(kStockBase + i), std::move(*o));
  }
}

namespace {

Object* Find(HGDIOBJ h) {
  // The pointer goes straight into the map: adding other objects leaves it valid, removing this
  // one does not.
  auto it = table().objects.find(h);
  return it == table().objects.end() ? nullptr : &it->second;
}

}  // namespace

const Brush* FindBrush(HGDIOBJ h) {
  Object* o = Find(h);
  return o ? std::get_if<Brush>(o) : nullptr;
}
const Pen* FindPen(HGDIOBJ h) {
  Object* o = Find(h);
  return o ? std::get_if<Pen>(o) : nullptr;
}
const FontObject* FindFont(HGDIOBJ h) {
  Object* o = Find(h);
  return o ? std::get_if<FontObject>(o) : nullptr;
}

std::shared_ptr<fonts::Font> RealizedShared(HGDIOBJ h) {
  Object* o = Find(h);
  auto* f = o ? std::get_if<FontObject>(o) : nullptr;
  // Remove never erases a stock handle, so this fallback is always found.
  if (!f) f = std::get_if<FontObject>(Find(Stock(SYSTEM_FONT)));
  if (!f->realized) f->realized = fonts::Realize(f->lf);
  return f->realized;
}

// The reference outlives the temporary pointer because the table's object keeps its own share;
// callers that may outlast the object need RealizedShared.
fonts::Font& Realized(HGDIOBJ h) { return *RealizedShared(h); }

HGDIOBJ Stock(INT index) {
  if (index < 0 || index >= kFirstMade - kStockBase) return 0;
  const HGDIOBJ h = static_cast<HGDIOBJ>(kStockBase + index);
  return Exists(h) ? h : 0;
}

bool Exists(HGDIOBJ h) { return Find(h) != nullptr; }
bool IsStock(HGDIOBJ h) { return h >= kStockBase && h < kFirstMade && Exists(h); }

HGDIOBJ Add(Object object) {
  Table& t = table();
  // Handles are not reused at once, so a stale handle rarely names a new object.
  for (int tries = 0; tries <= kLastMade - kFirstMade; ++tries) {
    // Steps on from the last handle given and wraps, so after 0xBFFF comes 0x0120; the loop tries
    // each handle once before giving up.
    t.last = static_cast<HGDIOBJ>(t.last >= kLastMade ? kFirstMade : t.last + 1);
    if (!t.objects.count(t.last)) {
      t.objects.emplace(t.last, std::move(object));
      return t.last;
    }
  }
  return 0;
}

bool Remove(HGDIOBJ h) {
  // Reports success but erases nothing.
  if (IsStock(h)) return true;
  return table().objects.erase(h) != 0;
}

}  // namespace win16::gdi::objects

namespace win16 {

HGDIOBJ GetStockObject(INT index) { return gdi::objects::Stock(index); }

HBRUSH CreateSolidBrush(COLORREF color) { return gdi::objects::Add(gdi::objects::Brush{color & 0xFFFFFFu, false}); }

HPEN CreatePen(INT style, INT width, COLORREF color) {
  if (style < PS_SOLID || style > PS_NULL) return 0;
  // A width of 0 or less becomes 1, and the colour's top byte is dropped.
  return gdi::objects::Add(gdi::objects::Pen{style, width < 1 ? INT{1} : width, color & 0xFFFFFFu});
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return 0;
  gdi::objects::FontObject f{*lf, {}};
  // The caller's face name may fill the whole array, so its end is forced here.
  f.lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return gdi::objects::Add(std::move(f));
}

BOOL DeleteObject(HGDIOBJ obj) {
  if (!gdi::objects::Exists(obj)) return FALSE;
  // Tested before the selection check, so deleting a stock object succeeds even while a context
  // has it selected.
  if (gdi::objects::IsStock(obj)) return TRUE;
  // Deleting what a context still draws with would leave it drawing with nothing.
  if (gdi::dc::Selects(obj)) return FALSE;
  return gdi::objects::Remove(obj) ? TRUE : FALSE;
}

}  // namespace win16
