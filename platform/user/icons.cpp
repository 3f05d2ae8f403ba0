// LoadIcon and DrawIcon. Handles are 1-based indices into one table; each
// icon is loaded once and keeps its handle for the life of the process, as
// the platform's shared icons do. Icons are drawn at the display's icon size.
#include <string>

#include "platform/gdi/dc.h"
#include "platform/kernel/resources.h"
#include "platform/user/icons.h"
#include "platform/user/scale.h"

namespace win16 {
namespace icons {
namespace {

struct Entry {
  bool stock;
  WORD id;
  Image image;
  std::optional<Image> shown;  // at the last size asked for other than kIconSize
};

std::vector<Entry>& Table() {
  static std::vector<Entry> table;
  return table;
}

HICON Remember(bool stock, WORD id, Image image) {
  auto& t = Table();
  if (t.size() >= 0xFFFE) return 0;
  t.push_back({stock, id, std::move(image), std::nullopt});
  return static_cast<HICON>(t.size());
}

HICON Cached(bool stock, WORD id) {
  const auto& t = Table();
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].stock == stock && t[i].id == id) return static_cast<HICON>(i + 1);
  }
  return 0;
}

// MAKEINTRESOURCE(id) or "#id"; named icons are not used by this program.
bool ResourceId(LPCSTR name, WORD* id) {
  const auto bits = reinterpret_cast<uintptr_t>(name);
  if (bits <= 0xFFFF) {
    *id = static_cast<WORD>(bits);
    return bits != 0;
  }
  if (name[0] != '#' || name[1] == '\0') return false;
  unsigned long value = 0;
  for (const char* p = name + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
    if (value > 0xFFFF) return false;
  }
  *id = static_cast<WORD>(value);
  return true;
}

}  // namespace

const Image* Find(HICON icon) {
  const auto& t = Table();
  return icon >= 1 && icon <= t.size() ? &t[icon - 1].image : nullptr;
}

int ShownSize() { return scale::Px(kIconSize); }

const Image* Shown(HICON icon) {
  auto& t = Table();
  if (icon < 1 || icon > t.size()) return nullptr;
  Entry& e = t[icon - 1];
  const int size = ShownSize();
  if (size == e.image.width && size == e.image.height) return &e.image;
  if (e.shown && e.shown->width == size) return &*e.shown;
  std::optional<Image> made;
  if (e.stock) {
    made = StockImage(e.id, size);
  } else if (const res::IconResource* r = res::FindIcon(e.id)) {
    made = DecodeIco({r->bytes, r->size}, size);
  }
  if (!made) made = Resample(e.image, size, size);
  e.shown = std::move(made);
  return &*e.shown;
}

}  // namespace icons

HICON LoadIcon(HINSTANCE hInst, LPCSTR name) {
  WORD id = 0;
  if (!icons::ResourceId(name, &id)) return 0;
  const bool stock = hInst == 0;
  if (const HICON known = icons::Cached(stock, id)) return known;
  std::optional<icons::Image> image;
  if (stock) {
    image = icons::StockImage(id);
  } else if (const res::IconResource* r = res::FindIcon(id)) {
    image = icons::DecodeIco({r->bytes, r->size});
  }
  return image ? icons::Remember(stock, id, std::move(*image)) : 0;
}

// Each pixel is mixed over what the context already shows by its alpha, so
// the icon's soft edges suit any background.
BOOL DrawIcon(HDC hdc, INT x, INT y, HICON icon) {
  const icons::Image* image = icons::Shown(icon);
  const gdi::dc::Context* dc = gdi::dc::Find(hdc);
  if (!image || !dc) return FALSE;
  gdi::Canvas canvas = dc->Paint();
  for (int row = 0; row < image->height; ++row) {
    for (int col = 0; col < image->width; ++col) {
      const uint32_t px = image->At(col, row);
      const auto alpha = static_cast<uint8_t>(px >> 24);
      if (alpha) canvas.BlendMask(x + col, y + row, 1, 1, &alpha, px & 0xFFFFFF);
    }
  }
  return TRUE;
}

}  // namespace win16
