// Internal: a window's framebuffer, 32 bits a pixel as 0x00RRGGBB, and the
// pixel rectangles that painting is clipped to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace win16::gdi {

// Half-open: [left, right) x [top, bottom).
struct Box {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool Empty() const { return right <= left || bottom <= top; }
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
  Box Intersect(const Box& o) const;
  // The smallest box holding both; an empty one adds nothing.
  Box Union(const Box& o) const;
  Box Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

// A window's pixels, kept in square tiles that exist only where something
// other than black was drawn: a tile never drawn, or filled black whole,
// holds no memory and reads as black. So a screen-sized surface that shows
// one line of text costs the text's tiles, and a black fill over black
// pixels costs nothing. Within a lit tile only the bands of rows where ink
// lies hold memory, so a line of text costs its own height, not its tiles'.
// A tile that holds one colour over black, as text does, keeps a byte a
// pixel (how much of the colour) instead of four, and turns into a
// full-colour tile the moment it holds anything else. Every tile remembers
// when it last changed, so a display sends only what changed since it last
// looked.
class Surface {
 public:
  static constexpr int kTile = 64;  // pixels a side

  // Created black, as a new window is.
  Surface(int width, int height);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Box Bounds() const { return {0, 0, width_, height_}; }
  // Moves on with every call that changes a pixel or the size, so a display
  // can tell whether it already shows what the surface holds.
  uint64_t Generation() const { return generation_; }

  // 0 outside the surface.
  uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t xrgb);
  void Fill(const Box& box, uint32_t xrgb);
  // Mixes `xrgb` over the pixel by `coverage` (0 keeps it, 255 replaces it).
  void Blend(int x, int y, uint32_t xrgb, uint8_t coverage);
  // The same over `count` pixels of row `y` from `x`, pixel i by coverage[i]:
  // what Blend does pixel by pixel, at the cost of one call for the row.
  void BlendRow(int x, int y, const uint8_t* coverage, int count, uint32_t xrgb) {
    BlendMask({x, y, x + count, y + 1}, coverage, static_cast<size_t>(count < 0 ? 0 : count), xrgb);
  }
  // The same over `box`, by a mask whose rows are `stride` bytes apart, its
  // first byte for the box's top-left pixel; clipped to the surface. A tile
  // at a time, so a glyph costs a few calls, not one for each of its rows.
  void BlendMask(const Box& box, const uint8_t* mask, size_t stride, uint32_t xrgb);
  // New size, keeping what overlaps and black elsewhere.
  void Resize(int width, int height);

  // ---- For displays ----
  // Each tile that changed after Generation() was `since`, as its box within
  // the surface and the part of it that may hold anything but black (its
  // ink; empty: all of the tile is black), both in surface coordinates. A
  // `since` of 0 gives the tiles that are not black.
  template <typename Fn>
  void ForEachChange(uint64_t since, Fn&& fn) const {
    for (int ty = 0; ty < rows_; ++ty) {
      if (rowStamp_[static_cast<size_t>(ty)] <= since) continue;
      for (int tx = 0; tx < cols_; ++tx) {
        const Tile& t = tiles_[static_cast<size_t>(ty * cols_ + tx)];
        if (t.stamp <= since) continue;
        const Box tile = TileBox(tx, ty);
        fn(tile, InkOf(t, tile));
      }
    }
  }
  // The same for each tile that is not black, whenever it changed: a
  // screen's worth of tiles costs only the rows that hold some. With `area`
  // only the tiles that meet it, so a display that needs a small part pays
  // for that part, not for the screen.
  template <typename Fn>
  void ForEachInk(Fn&& fn) const {
    ForEachInk(Box{0, 0, width_, height_}, fn);
  }
  template <typename Fn>
  void ForEachInk(const Box& area, Fn&& fn) const {
    const Box a = area.Intersect({0, 0, width_, height_});
    if (a.Empty()) return;
    const Box laid = laid_ ? laid_->stamp.box : Box{};
    for (int ty = a.top / kTile; ty <= (a.bottom - 1) / kTile; ++ty) {
      const bool under = ty * kTile < laid.bottom && (ty + 1) * kTile > laid.top;
      if (rowLit_[static_cast<size_t>(ty)] == 0 && !under) continue;
      for (int tx = a.left / kTile; tx <= (a.right - 1) / kTile; ++tx) {
        const Tile& t = tiles_[static_cast<size_t>(ty * cols_ + tx)];
        const Box tile = TileBox(tx, ty);
        if (!t.bands && tile.Intersect(laid).Empty()) continue;
        fn(tile, InkOf(t, tile));
      }
    }
  }
  // Copies `box` (clipped to the surface) into `out`, whose rows are
  // `stride` pixels apart; (box.left, box.top) goes to out[0].
  void Read(const Box& box, uint32_t* out, size_t stride) const;
  // Whether every pixel of `box` is one colour mixed over black by some
  // coverage (black being none of it): then `*colour` is that colour (0
  // when all is black) and ReadCoverage gives the box's coverage, a byte a
  // pixel, in rows `stride` bytes apart. Reading that mixed as Blend mixes
  // gives what Read gives.
  bool OneColour(const Box& box, uint32_t* colour) const;
  void ReadCoverage(const Box& box, uint8_t* out, size_t stride) const;
  // A text's mask laid over black by reference, not copied into the tiles:
  // a frame that draws the same text again elsewhere in another colour
  // costs nothing here, and a display may keep the mask and send only where
  // and in what colour it goes. Within `box` the surface shows `colour`
  // mixed over black by the mask's coverage, the box's top-left at (maskX,
  // maskY) of the mask, but for its overlaps.
  struct Stamp {
    std::shared_ptr<const Surface> mask;  // white over black: its coverage
    uint64_t id = 0;  // the same id, the same mask
    Box box;
    int maskX = 0, maskY = 0;
    uint32_t colour = 0;
  };
  // A pixel where partial ink met ink: its coverages in the order they came,
  // whose mixes no one coverage gives.
  struct Overlap {
    int x, y;
    std::vector<uint8_t> coverage;
  };
  // Every pixel of stamp.box must be black. The mask stays laid until a
  // write reaches its box: a black fill over all of it takes it away, any
  // other write first draws it into the tiles as BlendMask would.
  void Lay(Stamp stamp, const std::vector<Overlap>& overlaps);
  // The mask laid now; none once a write reached it.
  const Stamp* CurrentStamp() const { return laid_ ? &laid_->stamp : nullptr; }
  // Tiles that hold memory, and the bytes their pixels take.
  size_t LitTiles() const;
  size_t PixelBytes() const;

 private:
  // A box within one tile, in the tile's coordinates: four bytes, for a
  // screen has thousands of tiles.
  struct TileBox8 {
    uint8_t left = 0, top = 0, right = 0, bottom = 0;
    TileBox8() = default;
    TileBox8(const Box& b)  // from a box within the tile
        : left(static_cast<uint8_t>(b.left)),
          top(static_cast<uint8_t>(b.top)),
          right(static_cast<uint8_t>(b.right)),
          bottom(static_cast<uint8_t>(b.bottom)) {}
    operator Box() const { return {left, top, right, bottom}; }
    bool Empty() const { return right <= left || bottom <= top; }
    Box Offset(int dx, int dy) const { return Box(*this).Offset(dx, dy); }
  };
  static_assert(kTile <= 255, "a tile's coordinates are kept in a byte");
  static constexpr uint32_t kFullColour = 0xFF000000u;

  static constexpr int kBand = 16;  // rows of a tile that hold memory together
  static constexpr int kBands = kTile / kBand;

  struct Tile {
    // None: black. Else the tile's rows, kBand at a time, each band only
    // once ink lands in it (none: its rows are black): kTile pixels a row
    // of 0x00RRGGBB, or when One() a byte each, the pixel being `colour`
    // mixed over black by it.
    std::unique_ptr<std::array<std::unique_ptr<uint8_t[]>, kBands>> bands;
    uint64_t stamp = 0;  // the generation it last changed in
    uint32_t colour = kFullColour;
    // Every pixel outside it is black. It only grows while the tile is lit,
    // so a display sends, and a band taken again clears, just the part where
    // something was drawn.
    TileBox8 ink;

    bool One() const { return colour != kFullColour; }
    size_t BytesPerPixel() const { return One() ? 1 : 4; }
  };
  struct Spare {
    std::unique_ptr<uint8_t[]> data;
    TileBox8 ink;  // in the band's own rows: what is left of the frame it last held
  };

  Box TileBox(int tx, int ty) const;
  // The part of `tile` (surface coordinates) that may hold anything but
  // black: its own ink and a laid mask's part of it.
  Box InkOf(const Tile& t, const Box& tile) const {
    const Box own = t.bands ? t.ink.Offset(tile.left, tile.top) : Box{};
    return laid_ ? own.Union(laid_->stamp.box.Intersect(tile)) : own;
  }
  Tile& TileAt(int x, int y) { return tiles_[static_cast<size_t>((y / kTile) * cols_ + x / kTile)]; }
  const Tile& TileAt(int x, int y) const { return tiles_[static_cast<size_t>((y / kTile) * cols_ + x / kTile)]; }
  // Row `y` (the tile's own) of a tile; none when it is black or its band
  // holds nothing.
  static const uint8_t* RowOf(const Tile& t, int y);
  static uint8_t* RowOf(Tile& t, int y) { return const_cast<uint8_t*>(RowOf(std::as_const(t), y)); }
  // The same, its band made (black) if it had none.
  uint8_t* MakeRow(Tile& t, int y);
  uint32_t* MakeRgbRow(Tile& t, int y) { return reinterpret_cast<uint32_t*>(MakeRow(t, y)); }
  // A band's block: one of `spare` with its old ink cleared, or a new one.
  static std::unique_ptr<uint8_t[]> Reuse(std::vector<Spare>& spare, size_t pixelBytes);
  // The bands of a tile that goes, to `spare`.
  static void Spend(std::array<std::unique_ptr<uint8_t[]>, kBands>& bands, const TileBox8& ink,
                    std::vector<Spare>& spare);
  // The row of tiles `t` is in.
  size_t TileRow(const Tile& t) const { return static_cast<size_t>(&t - tiles_.get()) / static_cast<size_t>(cols_); }
  // A black tile made lit, black still: of one colour, or full colour
  // (kFullColour).
  void Light(Tile& t, uint32_t colour);
  // Makes the tile full colour, lighting it (black) if it was not.
  void ToRgb(Tile& t);
  // Surface coordinates: `box` of the tile at (tileLeft, tileTop) may hold ink now.
  static void Inked(Tile& t, const Box& box, int tileLeft, int tileTop);
  // The one walk every read goes through, so that all of them agree on what
  // lies outside a tile's ink: black, whatever the band's bytes hold there.
  // fn(tile, the row's bytes from its first pixel of ink, where the row's
  // part of `box` goes in an output whose rows are `stride` apart (`box`'s
  // top-left first), its width n, [from, to) of it in the ink (bytes none
  // and from == to when there is none)), for each row of each tile under
  // `box` clipped to the surface.
  template <typename Fn>
  void ForEachSpan(const Box& box, size_t stride, Fn&& fn) const;
  // Lets the tile's pixels go: it is black again.
  void Unlit(Tile& t);
  void Changed(Tile& t) {
    t.stamp = ++generation_;
    rowStamp_[TileRow(t)] = generation_;
  }
  // Blends `part` (surface coordinates, within the tile at `tile`) by the
  // mask rows from `rows`, growing the tile's ink by each row that held
  // some; whether any did.
  bool BlendInto(Tile& t, const Box& tile, const Box& part, const uint8_t* rows, size_t stride, uint32_t colour);

  int width_;
  int height_;
  int cols_;
  int rows_;
  std::unique_ptr<Tile[]> tiles_;
  uint64_t generation_ = 0;
  // Each row of tiles: the last generation a tile of it changed in, and how
  // many of its tiles are lit. A frame's walks skip the rows of black.
  std::vector<uint64_t> rowStamp_;
  std::vector<int> rowLit_;
  // Memory of bands that went black, for the next ones drawn: a frame that
  // clears the screen and draws its text elsewhere takes it again, where
  // freeing and allocating would have the pages of the memory go back to
  // the system and come again every frame. A few frames' text at most.
  static constexpr size_t kSpare = 1024;
  // The colour mixed over black by each coverage: a one-colour tile read.
  const uint32_t* Shades(uint32_t colour) const;
  mutable std::array<uint32_t, 256> shades_{};
  mutable uint32_t shadesOf_ = 0;
  mutable bool shadesMade_ = false;
  struct Laid {
    Stamp stamp;
    std::vector<std::pair<int, int>> at;  // its overlaps, surface coordinates
    std::vector<uint32_t> xrgb;          // what each shows
  };
  std::unique_ptr<Laid> laid_;
  // The laid mask's part under `box` (this surface's coordinates, within
  // its box), in the mask's coordinates.
  Box InMask(const Box& box) const {
    const Stamp& s = laid_->stamp;
    return box.Offset(s.maskX - s.box.left, s.maskY - s.box.top);
  }
  mutable std::vector<uint8_t> scratch_;  // a laid mask's coverage, read to be shaded
  // Before a write to `box`: a laid mask it reaches goes, drawn into the
  // tiles unless the write is black over all of it.
  void Reach(const Box& box, bool blackOverAll = false);
  // The tiles under `box` tell displays they changed.
  void Moved(const Box& box);
  std::vector<Spare> spareOne_;  // a byte a pixel
  std::vector<Spare> spareRgb_;  // four bytes a pixel
};

}  // namespace win16::gdi
