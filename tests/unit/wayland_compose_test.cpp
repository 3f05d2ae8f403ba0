// How the Wayland backend puts the layer's surfaces into a shared-memory
// buffer: which parts two frames differ in, and painting a part. The
// compositor side is run by tests/e2e/wayland.sh.
#include "platform/backend/wayland/compose.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using win16::RECT;
using win16::backend::wayland::AddBox;
using win16::backend::wayland::Changes;
using win16::backend::wayland::Compose;
using win16::backend::wayland::Piece;
using win16::backend::wayland::Target;
using win16::gdi::Box;
using win16::gdi::Surface;

// A new surface is black throughout, so the fill covers it whole; right and bottom of a box are
// exclusive, which makes {0, 0, w, h} every pixel.
std::shared_ptr<Surface> Filled(int w, int h, uint32_t colour) {
  auto s = std::make_shared<Surface>(w, h);
  s->Fill({0, 0, w, h}, colour);
  return s;
}

// The piece shares the surface but copies its generation at the moment of the call. A piece taken
// before a later write keeps the older count, and that is how two pieces of one surface can stand
// for two frames.
Piece At(const std::shared_ptr<Surface>& s, int x, int y) {
  using win16::INT;
  return Piece{s, s->Generation(),
               RECT{static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(x + s->Width()),
                    static_cast<INT>(y + s->Height())}};
}

bool SameBox(const Box& a, const Box& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The buffer is packed, t.width pixels to a row, and filled with `start` beforehand, so a pixel
// that still holds `start` is one Compose did not write.
std::vector<uint32_t> Paint(const std::vector<Piece>& pieces, const Target& t, const Box& box, uint32_t start) {
  std::vector<uint32_t> out(static_cast<size_t>(t.width * t.height), start);
  Compose(pieces, t, box, out.data());
  return out;
}

TEST(WaylandCompose, PiecesGoBackToFrontWithBlackWhereNoneLies) {
  auto back = Filled(6, 4, 0x111111);
  auto front = Filled(2, 2, 0x222222);
  const Target t{{0, 0}, 8, 4};
  // The back piece covers columns 0 to 5 and the front one columns 3 and 4 of rows 1 and 2.
  // Columns 6 and 7 lie under neither, and must come out 0 rather than 0xABCDEF: black is written,
  // not left over.
  const auto px = Paint({At(back, 0, 0), At(front, 3, 1)}, t, t.Bounds(), 0xABCDEF);
  struct Row {
    int x, y;
    uint32_t want;
  } rows[] = {{0, 0, 0x111111}, {5, 3, 0x111111}, {3, 1, 0x222222}, {4, 2, 0x222222},
              {5, 1, 0x111111}, {6, 0, 0},        {7, 3, 0}};
  for (const Row& r : rows) EXPECT_EQ(px[static_cast<size_t>(r.y * 8 + r.x)], r.want) << r.x << "," << r.y;
}

TEST(WaylandCompose, OnlyTheBoxIsPainted) {
  auto s = Filled(4, 4, 0x333333);
  const Target t{{0, 0}, 4, 4};
  // Two pixels of row 1, at x 1 and 2. The neighbours checked below keep the start value although
  // the piece covers them too.
  const auto px = Paint({At(s, 0, 0)}, t, {1, 1, 3, 2}, 0xABCDEF);
  EXPECT_EQ(px[1 * 4 + 1], 0x333333u);
  EXPECT_EQ(px[1 * 4 + 2], 0x333333u);
  EXPECT_EQ(px[0], 0xABCDEFu);
  EXPECT_EQ(px[2 * 4 + 1], 0xABCDEFu);
  EXPECT_EQ(px[1 * 4 + 3], 0xABCDEFu);
}

TEST(WaylandCompose, TheTargetsOriginPlacesPiecesAndClipsThem) {
  // A window at (100, 50) on the screen, a piece half outside it.
  auto s = Filled(4, 4, 0x444444);
  const Target t{{100, 50}, 4, 4};
  // Less the origin, the piece starts at (2, -2): its upper two rows fall above the target and its
  // right two columns beyond it, leaving columns 2 and 3 of rows 0 and 1.
  const auto px = Paint({At(s, 102, 48)}, t, t.Bounds(), 0xABCDEF);
  EXPECT_EQ(px[0 * 4 + 2], 0x444444u);
  EXPECT_EQ(px[1 * 4 + 3], 0x444444u);
  EXPECT_EQ(px[2 * 4 + 2], 0u);
  EXPECT_EQ(px[0 * 4 + 1], 0u);
}

TEST(WaylandCompose, ChangesAreTheTilesWhereAPieceChangedCameOrWent) {
  // Changes are whole cells of the surfaces' tiles (64 pixels), clipped to
  // the target.
  auto saver = Filled(300, 200, 0x010101);
  auto prompt = Filled(40, 30, 0x020202);
  const Target t{{0, 0}, 300, 200};
  // Must be taken before the SetPixel below, or both pieces would hold the same generation and no
  // change would show.
  const Piece saverBefore = At(saver, 0, 0);
  const Piece promptAt = At(prompt, 70, 10);
  saver->SetPixel(200, 150, 0x090909);
  const Piece saverAfter = At(saver, 0, 0);
  auto edge = Filled(300, 200, 0x010101);
  const Piece edgeBefore = At(edge, 0, 0);
  // Touches tile columns 192 to 256 and 256 to 320; the expected box joins the two and ends at the
  // target's 300.
  edge->Fill({250, 0, 300, 10}, 0x0A0A0A);
  const Piece edgeAfter = At(edge, 0, 0);

  // The moved prompt leaves one tile and lands at y 100 to 130, across the tile border at 128, so
  // its new box is two tiles high.
  struct Row {
    const char* what;
    std::vector<Piece> had, want;
    std::vector<Box> boxes;
  } rows[] = {
      {"nothing changed", {saverBefore}, {saverBefore}, {}},
      {"the saver drew one pixel: its tile", {saverBefore}, {saverAfter}, {{192, 128, 256, 192}}},
      {"the saver drew at its edge", {edgeBefore}, {edgeAfter}, {{192, 0, 300, 64}}},
      {"the prompt came", {saverBefore}, {saverBefore, promptAt}, {{64, 0, 128, 64}}},
      {"the prompt went", {saverBefore, promptAt}, {saverBefore}, {{64, 0, 128, 64}}},
      {"the prompt moved", {saverBefore, promptAt}, {saverBefore, At(prompt, 130, 100)},
       {{64, 0, 128, 64}, {128, 64, 192, 192}}},
      {"off the target", {}, {At(prompt, 400, 400)}, {}},
  };
  for (const Row& r : rows) {
    const std::vector<Box> got = Changes(r.had, r.want, t);
    ASSERT_EQ(got.size(), r.boxes.size()) << r.what;
    // Compared by index, so the order of the boxes counts as well.
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(SameBox(got[i], r.boxes[i])) << r.what << " box " << i;
  }
}

TEST(WaylandCompose, ManyBoxesBecomeTheirBoundingBox) {
  std::vector<Box> boxes;
  AddBox(&boxes, {0, 0, 2, 2});
  AddBox(&boxes, {1, 1, 2, 2});  // inside the first: nothing new
  EXPECT_EQ(boxes.size(), 1u);
  AddBox(&boxes, {5, 5, 5, 9});  // empty
  EXPECT_EQ(boxes.size(), 1u);
  // With the first box these make 33, none touching another. The last one ends at x 321, and the
  // bottom of 2 comes from the first box.
  for (int i = 1; i <= 32; ++i) AddBox(&boxes, {i * 10, 0, i * 10 + 1, 1});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(SameBox(boxes[0], {0, 0, 321, 2}));
}

}  // namespace
