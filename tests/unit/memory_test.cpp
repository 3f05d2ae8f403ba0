/*
 * Follows global memory blocks from allocation to free, makes chosen calls fail, and tries sizes
 * on both sides of the heap limit.
 */
#include <gtest/gtest.h>

#include "platform/testing.h"
#include "platform/win16.h"

TEST(GlobalMemory, ZeroInitBlockLocksUnlocksAndFrees) {
  const HGLOBAL h = GlobalAlloc(GMEM_ZEROINIT, 100);
  ASSERT_NE(h, 0);
  auto* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p[i], 0) << i;
  EXPECT_EQ(GlobalSize(h), 100u);
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 1);
  EXPECT_FALSE(GlobalUnlock(h));  // no locks left
  // GlobalFree gives 0 on success and the handle itself on failure, which the last check relies
  // on.
  EXPECT_EQ(GlobalFree(h), 0);
  EXPECT_EQ(win16::testing::LiveGlobalBlocks(), 0);
  // A freed handle is refused, not dereferenced.
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GlobalFree(h), h);
}

TEST(GlobalMemory, InjectedFailuresHitTheChosenCallOnce) {
  // The number counts the calls to let through first: 1 spares the first allocation and fails the
  // second, after which the third succeeds again.
  win16::testing::FailGlobalAlloc(1);
  const HGLOBAL first = GlobalAlloc(GMEM_ZEROINIT, 10);
  EXPECT_NE(first, 0);
  EXPECT_EQ(GlobalAlloc(GMEM_ZEROINIT, 10), 0);
  const HGLOBAL third = GlobalAlloc(GMEM_ZEROINIT, 10);
  EXPECT_NE(third, 0);

  win16::testing::FailGlobalLock(0);
  EXPECT_EQ(GlobalLock(first), nullptr);
  EXPECT_NE(GlobalLock(first), nullptr);
}

TEST(GlobalMemory, RefusesBlocksBeyondTheHeapLimit) {
  EXPECT_EQ(GlobalAlloc(GMEM_ZEROINIT, 64u * 1024u * 1024u), 0);
  EXPECT_NE(GlobalAlloc(GMEM_ZEROINIT, 32767), 0);
}
