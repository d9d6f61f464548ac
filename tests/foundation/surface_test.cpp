// CSurface: creation, the copy target and handing the bitmap out.
#include "foundation/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Checks a surface from creation to the handing out of its bitmap, reading the pixels straight
// from m_bits. Create fills the pixels with opaque black, GetDC then gives the target for
// CopyFrom, and DeselectBitmap blocks copying until SelectBitmap is called. After a failed Create
// or a Destroy there is no target.
TEST(Surface, RefusesEmptySizes) {
  for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-1, 5}, {5, -1}}) {
    CSurface s;
    EXPECT_FALSE(s.Create(w, h));
    EXPECT_EQ(s.m_bits, nullptr);
    EXPECT_EQ(s.GetDC(), nullptr);
    EXPECT_EQ(s.DeselectBitmap(), nullptr);
  }
  // A failed Create also drops an earlier surface.
  CSurface s;
  ASSERT_TRUE(s.Create(4, 4));
  EXPECT_FALSE(s.Create(0, 4));
  EXPECT_EQ(s.GetDC(), nullptr);
}

TEST(Surface, FrameSizedSurfaceIsOpaqueBlack) {
  CSurface s;
  ASSERT_TRUE(s.Create(1280, 720));
  EXPECT_EQ(s.m_pitch, 1280);
  EXPECT_EQ(s.m_width, 1280);
  EXPECT_EQ(s.m_height, 720);
  EXPECT_EQ(s.m_redMask, 0xFF0000u);
  EXPECT_EQ(s.m_alphaMask, 0xFF000000u);
  // The pitch counts pixels and equals the width, so the rows follow each other without gaps and
  // can be read as one block.
  std::vector<uint32_t> all(s.m_bits, s.m_bits + 1280 * 720);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](uint32_t v) { return v == 0xFF000000u; }));
  ASSERT_NE(s.GetDC(), nullptr);
  EXPECT_EQ(s.GetDC()->GetWidth(), 1280);
  s.Destroy();
  EXPECT_EQ(s.GetDC(), nullptr);
  s.Destroy();  // twice is harmless
}

TEST(Surface, BitmapIsHandedOutAndBack) {
  CSurface s;
  ASSERT_TRUE(s.Create(2, 2));
  CSurfaceDC* dc = s.GetDC();
  const uint32_t px[] = {1, 2, 3, 4};
  const CSurfaceBitmap* first = s.DeselectBitmap();
  ASSERT_NE(first, nullptr);
  // Asking again while the bitmap is out gives the same one.
  EXPECT_EQ(s.DeselectBitmap(), first);
  EXPECT_EQ(first->pixels, s.m_bits);
  EXPECT_EQ(first->width, 2);
  // While handed out, nothing is copied in.
  EXPECT_FALSE(dc->CopyFrom(0, 0, px, 2, 2, 2));
  EXPECT_EQ(s.m_bits[0], 0xFF000000u);
  s.SelectBitmap();
  EXPECT_TRUE(dc->CopyFrom(0, 0, px, 2, 2, 2));
  EXPECT_EQ(std::vector<uint32_t>(s.m_bits, s.m_bits + 4), (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST(Surface, CopiesAreCutToTheSurface) {
  // A 3x3 source block (rows 4 pixels apart) copied at several places onto a 3x3 surface.
  const uint32_t src[] = {1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99};
  const uint32_t B = 0xFF000000u;
  struct Case {
    int x, y;
    std::vector<uint32_t> want;
  };
  const Case cases[] = {
      {0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {-1, -1, {5, 6, B, 8, 9, B, B, B, B}},
      {2, 1, {B, B, B, B, B, 1, B, B, 4}},
      {3, 0, {B, B, B, B, B, B, B, B, B}},
  };
  // At (-1, -1) the first source row and column fall away, so 5, 6, 8 and 9 land in the top left
  // corner. At (2, 1) only 1 and 4 fit, at indexes 5 and 8. A copy that misses the surface
  // entirely still succeeds. The 99s lie between the rows and must never appear.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    CSurface s;
    ASSERT_TRUE(s.Create(3, 3));
    EXPECT_TRUE(s.GetDC()->CopyFrom(c.x, c.y, src, 3, 3, 4));
    EXPECT_EQ(std::vector<uint32_t>(s.m_bits, s.m_bits + 9), c.want);
  }
  CSurface s;
  ASSERT_TRUE(s.Create(3, 3));
  EXPECT_FALSE(s.GetDC()->CopyFrom(0, 0, nullptr, 3, 3, 3));
  EXPECT_FALSE(s.GetDC()->CopyFrom(0, 0, src, 3, 3, 2));  // rows shorter than the block
}

}  // namespace
