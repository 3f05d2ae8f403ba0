// What a display sends again: cells of the surfaces' tiles, merged into
// few rectangles, black ones apart from the drawn.
#include "platform/backend/damage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using win16::backend::DamageGrid;
using win16::gdi::Box;
using win16::gdi::Surface;

bool Same(const Box& a, const Box& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(DamageGrid, CellsMergeIntoRowsAndRowsIntoRectsApartFromBlackOnes) {
  struct Want {
    Box box;
    bool lit;
  };
  struct Row {
    const char* what;
    std::vector<Box> added;
    std::vector<Box> drawn;  // where the one layer holds something
    std::vector<Want> want;
  } rows[] = {
      {"nothing", {}, {}, {}},
      {"one pixel: its cell, black", {{5, 5, 6, 6}}, {}, {{{0, 0, 64, 64}, false}}},
      {"a run of cells in a row is one rect", {{10, 10, 200, 20}}, {{10, 10, 200, 20}}, {{{0, 0, 256, 64}, true}}},
      {"the same run over rows grows down", {{70, 10, 130, 150}}, {{70, 10, 130, 150}}, {{{64, 0, 192, 192}, true}}},
      {"drawn and black cells split a row", {{0, 0, 192, 10}}, {{70, 0, 80, 5}},
       {{{0, 0, 64, 64}, false}, {{64, 0, 128, 64}, true}, {{128, 0, 192, 64}, false}}},
      {"clipped to the target's edge", {{290, 190, 400, 400}}, {}, {{{256, 128, 300, 200}, false}}},
  };
  for (const Row& r : rows) {
    Surface s(300, 200);
    for (const Box& b : r.drawn) s.Fill(b, 0xFFFFFF);
    DamageGrid g;
    g.Reset(300, 200);
    for (const Box& b : r.added) g.Add(b);
    EXPECT_EQ(g.Empty(), r.added.empty()) << r.what;
    g.Light(s, 0, 0, s.Bounds());
    const std::vector<DamageGrid::Rect> got = g.Take();
    ASSERT_EQ(got.size(), r.want.size()) << r.what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(Same(got[i].box, r.want[i].box)) << r.what << " rect " << i << ": " << got[i].box.left << ","
                                                   << got[i].box.top << "," << got[i].box.right << ","
                                                   << got[i].box.bottom;
      EXPECT_EQ(got[i].lit, r.want[i].lit) << r.what << " rect " << i;
    }
    EXPECT_TRUE(g.Empty()) << r.what << ": taken";
  }
}

TEST(DamageGrid, ChangesAreTheTilesDrawnSinceAndFollowTheSurfacesPlace) {
  Surface s(200, 100);
  s.Fill({0, 0, 10, 10}, 0x0000FF);
  const uint64_t shown = s.Generation();
  s.SetPixel(150, 70, 0xFF0000);
  DamageGrid g;
  g.Reset(400, 300);
  // The surface's (0, 0) at (100, 50) of the target: its changed tile
  // (128-192 x 64-100) lies at 228-292 x 114-150 there, in the target's
  // cells 3 and 4 of rows 1 and 2; its one lit pixel in cell 3 of row 1.
  // What the target shows there is not known: the cells go whole, black
  // where no layer has ink.
  g.AddChanges(s, shown, 100, 50, {100, 50, 300, 150});
  g.Light(s, 100, 50, {100, 50, 300, 150});
  const std::vector<DamageGrid::Rect> got = g.Take();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(Same(got[0].box, {192, 64, 256, 128}) && got[0].lit);
  EXPECT_TRUE(Same(got[1].box, {256, 64, 320, 128}) && !got[1].lit);
  EXPECT_TRUE(Same(got[2].box, {192, 128, 320, 192}) && !got[2].lit);
}

TEST(DamageGrid, AKeptTargetIsSentOnlyTheInkDrawnAndTheInkItShowed) {
  // Frame after frame, as the saver draws: the screen black, one line of
  // text somewhere on it. The first frame into a new (black) window, the
  // next after the text moved.
  Surface s(640, 480);
  DamageGrid g;
  g.Reset(640, 480, /*black=*/true);
  auto frame = [&](const Box& text) {
    const uint64_t since = s.Generation();
    s.Fill(s.Bounds(), 0);
    s.Fill(text, 0xFFFFFF);
    g.AddChanges(s, since, 0, 0, s.Bounds());
    g.Light(s, 0, 0, s.Bounds());
    return g.Take();
  };
  // Over two cell rows: the runs of both rows are its ink, not its cells,
  // and one rect.
  std::vector<DamageGrid::Rect> got = frame({100, 50, 300, 90});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Same(got[0].box, {100, 50, 300, 90}) && got[0].lit);
  // Moved down and left: where it was goes black, only there.
  got = frame({20, 300, 90, 310});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(Same(got[0].box, {100, 50, 300, 90}) && !got[0].lit);
  EXPECT_TRUE(Same(got[1].box, {20, 300, 90, 310}) && got[1].lit);
  // Drawn again within its old ink, smaller: the cell it is in is sent
  // with the old ink there, the other cell's old ink goes black.
  got = frame({30, 302, 40, 305});
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(Same(got[0].box, {20, 300, 64, 310}) && got[0].lit);
  EXPECT_TRUE(Same(got[1].box, {64, 300, 90, 310}) && !got[1].lit);
  // A cell whose pixels are not known any more (an expose) is sent whole.
  g.Add({0, 0, 1, 1});
  g.Light(s, 0, 0, s.Bounds());
  got = g.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Same(got[0].box, {0, 0, 64, 64}) && !got[0].lit);
}

}  // namespace
