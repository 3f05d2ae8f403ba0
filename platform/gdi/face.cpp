#include "platform/gdi/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>

namespace win16::gdi::fonts {
namespace {

// 26.6 fixed point to whole pixels.
int Floor26(FT_Pos v) { return static_cast<int>((v & -64) / 64); }
int Ceil26(FT_Pos v) { return Floor26(v + 63); }

}  // namespace

// What a glyph takes on the line before it is drawn: its ink box from the
// top of the hinted outline, and the pen's move in 26.6 pixels.
struct Face::Box {
  int left = 0;
  int top = 0;  // rows above the baseline
  int width = 0;
  int rows = 0;
  FT_Pos advance = 0;
  bool outline = false;

  // The columns a line of just this glyph spans, from the pen; the line is
  // at least as wide as the pen's move.
  int LineLeft() const { return std::min(0, left); }
  int LineRight(FT_Pos pen) const { return std::max({0, left + width, Floor26(pen)}); }
};

namespace {

// FreeType is started once and kept for the process.
FT_Library Library() {
  static FT_Library library = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return library;
}

// The made-up italic leans 12 degrees: x moves by sin 12 deg of y (16.16).
constexpr FT_Fixed kSlant = 0x0366A;

// A Unicode map, the full repertoire before the basic plane; a symbol
// font's own map when it has only that. Otherwise FreeType's choice stands.
void ChooseCharmap(FT_Face f) {
  FT_CharMap chosen = nullptr;
  for (int i = 0; i < f->num_charmaps && !chosen; ++i) {
    const FT_CharMap m = f->charmaps[i];
    if (m->platform_id == 3 && m->encoding_id == 10) chosen = m;
  }
  for (int i = 0; i < f->num_charmaps && !chosen; ++i) {
    const FT_CharMap m = f->charmaps[i];
    const bool windows = m->platform_id == 3 && (m->encoding_id == 1 || m->encoding_id == 0);
    const bool iso = m->platform_id == 2 && m->encoding_id == 1;
    if (windows || iso || m->platform_id == 0) chosen = m;
  }
  if (chosen) FT_Set_Charmap(f, chosen);
}

// A rendered bitmap as one byte of coverage a pixel, in rows `width` wide
// (blank on the right past the bitmap's own). Embedded bitmaps may come
// with fewer grey levels.
std::vector<uint8_t> CoverageOf(const FT_Bitmap& b, int width, int rows) {
  std::vector<uint8_t> out(static_cast<size_t>(width) * static_cast<size_t>(rows));
  for (int y = 0; y < rows; ++y) {
    const unsigned char* src = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
    uint8_t* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (unsigned x = 0; x < b.width; ++x) {
      switch (b.pixel_mode) {
        case FT_PIXEL_MODE_MONO: dst[x] = (src[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0; break;
        case FT_PIXEL_MODE_GRAY2: dst[x] = static_cast<uint8_t>(((src[x / 4] >> (6 - 2 * (x % 4))) & 3) * 85); break;
        case FT_PIXEL_MODE_GRAY4: dst[x] = static_cast<uint8_t>(((src[x / 2] >> (4 - 4 * (x % 2))) & 15) * 17); break;
        case FT_PIXEL_MODE_GRAY: dst[x] = src[x]; break;
        default: dst[x] = 0; break;  // colour and sub-pixel bitmaps are not asked for
      }
    }
  }
  return out;
}

// Made-up bold: each pass adds every pixel into its right-hand neighbour,
// which widens vertical strokes by a column a pass.
void Smear(std::vector<uint8_t>& px, int width, int rows, int passes) {
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = px.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int p = 0; p < passes; ++p) {
      for (int x = width - 1; x > 0; --x) row[x] = static_cast<uint8_t>(std::min(255, row[x] + row[x - 1]));
    }
  }
}

}  // namespace

std::unique_ptr<Face> Face::Open(const std::string& file, int index) {
  FT_Library library = Library();
  if (!library || file.empty()) return nullptr;
  FT_Face f = nullptr;
  if (FT_New_Face(library, file.c_str(), index, &f) != 0 || !f) return nullptr;
  if (!FT_IS_SCALABLE(f)) {
    FT_Done_Face(f);
    return nullptr;
  }
  ChooseCharmap(f);
  std::unique_ptr<Face> face(new Face(f));
  face->cell_.fixedPitch = FT_IS_FIXED_WIDTH(f);
  return face;
}

Face::~Face() { FT_Done_Face(face_); }

bool Face::SetSize(int emPixels, int hdpi) {
  if (FT_Set_Char_Size(face_, 0, static_cast<FT_F26Dot6>(emPixels) * 64, static_cast<FT_UInt>(hdpi), 72) != 0) {
    return false;
  }
  const FT_Fixed scale = face_->size->metrics.y_scale;
  auto scaled = [scale](FT_Long v) { return FT_MulFix(v, scale); };
  cell_.ascent = Ceil26(scaled(face_->ascender));
  cell_.height = Ceil26(scaled(face_->ascender - face_->descender));
  cell_.lineSkip = Ceil26(scaled(face_->height));
  // The face's own underline, its top row just under the position the face
  // gives; the strike-out as thick, halfway down the cell. A line is as wide
  // as its text, so at a size where even a space takes no room there is none.
  cell_.underline.reset();
  cell_.strike.reset();
  const std::optional<Box> space = Load(' ');
  if (space && space->LineRight(space->advance) > space->LineLeft()) {
    const int thickness = std::max(1, Floor26(scaled(face_->underline_thickness)));
    cell_.underline = Rule{std::max(0, cell_.ascent - Floor26(scaled(face_->underline_position)) - 1), thickness};
    cell_.strike = Rule{std::max(0, cell_.height / 2), thickness};
  }
  overhang_ = face_->size->metrics.y_ppem / 10;
  return true;
}

void Face::SetSynthetic(bool bold, bool italic) {
  bold_ = bold && !(face_->style_flags & FT_STYLE_FLAG_BOLD);
  italic_ = italic && !(face_->style_flags & FT_STYLE_FLAG_ITALIC);
}

std::optional<Face::Box> Face::Load(uint32_t codepoint) {
  if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, codepoint), FT_LOAD_DEFAULT) != 0) return std::nullopt;
  const FT_GlyphSlot slot = face_->glyph;
  Box b{slot->bitmap_left,
        slot->bitmap_top,
        static_cast<int>(slot->bitmap.width),
        static_cast<int>(slot->bitmap.rows),
        slot->metrics.horiAdvance,
        slot->format == FT_GLYPH_FORMAT_OUTLINE};
  // An outline with no ink has no bitmap box: the metrics give one.
  if (b.left == 0 && b.top == 0 && b.width == 0 && b.rows == 0) {
    const FT_Glyph_Metrics& m = slot->metrics;
    b.left = Floor26(m.horiBearingX);
    b.top = Floor26(m.horiBearingY);
    b.width = Ceil26(m.horiBearingX + m.width) - b.left;
    b.rows = Ceil26(m.height);
  }
  return b;
}

// The made-up bold is wider by its smear and moves the pen as much further;
// the italic leans over the next cell.
Face::Box Face::Styled(Box b) const {
  if (bold_) {
    b.width += overhang_;
    b.advance += static_cast<FT_Pos>(overhang_) * 64;
  }
  if (italic_ && b.outline) b.width += static_cast<int>((kSlant * cell_.height) >> 16);
  return b;
}

std::optional<int> Face::Advance(uint32_t codepoint) {
  const std::optional<Box> b = Load(codepoint);
  if (!b) return std::nullopt;
  return Ceil26(Styled(*b).advance);
}

Glyph Face::Draw(uint32_t codepoint) {
  Glyph g;
  const std::optional<Box> plain = Load(codepoint);
  if (!plain) return g;
  // The ink is kept inside the glyph's cell widened to its box and its
  // plain advance; a sheared stroke that leans out of it is cut.
  const Box b = Styled(*plain);
  const int clipLeft = b.LineLeft();
  const int clipRight = b.LineRight(plain->advance);
  const int clipTop = std::min(0, cell_.ascent - b.top);
  const int clipBottom = std::max(cell_.height, cell_.ascent - b.top + b.rows);
  if (clipRight == clipLeft) return g;

  const FT_GlyphSlot slot = face_->glyph;
  if (italic_ && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Matrix shear{1 << 16, kSlant, 0, 1 << 16};
    FT_Outline_Transform(&slot->outline, &shear);
  }
  if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.width == 0) return g;
  const int width = static_cast<int>(bitmap.width) + (bold_ ? overhang_ : 0);
  const int rows = static_cast<int>(bitmap.rows);
  std::vector<uint8_t> px = CoverageOf(bitmap, width, rows);
  if (bold_) Smear(px, width, rows, overhang_);

  // The bitmap's place in the cell, then the rows and columns with ink.
  const int ox = slot->bitmap_left;
  const int oy = cell_.ascent - slot->bitmap_top;
  const int x0 = std::max(ox, clipLeft), x1 = std::min(ox + width, clipRight);
  const int y0 = std::max(oy, clipTop), y1 = std::min(oy + rows, clipBottom);
  int left = x1, right = x0, top = y1, bottom = y0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      if (!px[static_cast<size_t>((y - oy) * width + (x - ox))]) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  if (right <= left || bottom <= top) return g;
  g.left = left;
  g.top = top;
  g.width = right - left;
  g.height = bottom - top;
  g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  for (int y = 0; y < g.height; ++y) {
    const uint8_t* src = px.data() + static_cast<size_t>((top + y - oy) * width + (left - ox));
    std::copy_n(src, g.width, g.coverage.begin() + static_cast<ptrdiff_t>(y * g.width));
  }
  return g;
}

}  // namespace win16::gdi::fonts
