// Fixture pictures survive their encodings unchanged, and the probe names what it found.
#include "tests/support/fixture_picture.h"

#include <gtest/gtest.h>

#include "tests/support/test_env.h"

namespace {

using testenv::FixturePicture;

// Rectangles are x, y, width and height: red covers x 1..3 and y 1..2, while green is cut from 9
// by 9 to the 2 by 2 corner at x 6..7 and y 4..5.
FixturePicture Sample() {
  FixturePicture p(8, 6, 0xFF101010);
  p.fill({1, 1, 3, 2}, 0xFFFF0000).fill({6, 4, 9, 9}, 0xFF00FF00);  // the second is clipped
  return p;
}

TEST(FixturePictureTest, PngAndKgKeepEveryPixel) {
  const FixturePicture p = Sample();
  testenv::Frame png;
  ASSERT_TRUE(testenv::decode_frame(p.png(), &png));
  EXPECT_EQ(png.pixels, p.pixels());

  // Back from KG through the tool's own decoder.
  testenv::TempDir tmp;
  testenv::write_file(tmp / "p.kg", p.kg());
  // The status is asserted before p.png is read, so a failing tool shows up here and not as an
  // undecodable empty string.
  ASSERT_EQ(0, testenv::run(testenv::shell_quote(testenv::tool_path("kg").string()) + " decode " +
                            testenv::shell_quote((tmp / "p.kg").string()) + " " +
                            testenv::shell_quote((tmp / "p.png").string())));
  testenv::Frame kg;
  ASSERT_TRUE(testenv::decode_frame(testenv::read_file(tmp / "p.png"), &kg));
  EXPECT_EQ(kg.pixels, p.pixels());
}

TEST(FixturePictureTest, ProbeComparesColourWithinTheToleranceAndShowsTheNeighbourhood) {
  testenv::Frame f;
  ASSERT_TRUE(testenv::decode_frame(Sample().png(), &f));
  EXPECT_TRUE(testenv::probe(f, 1, 1, 0xFFFF0000));
  EXPECT_TRUE(testenv::probe(f, 7, 5, 0xFF00FF00));
  // The colours differ by exactly 2 in each of red, green and blue, so tolerance 2 accepts and 1
  // refuses.
  EXPECT_TRUE(testenv::probe(f, 3, 2, 0xFFFD0202, 2));
  EXPECT_FALSE(testenv::probe(f, 3, 2, 0xFFFD0202, 1));
  // This pixel is just right of the red rectangle, so the printed neighbourhood must show red and
  // background side by side.
  const ::testing::AssertionResult miss = testenv::probe(f, 4, 1, 0xFFFF0000);
  ASSERT_FALSE(miss);
  EXPECT_NE(std::string(miss.message()).find("pixel (4, 1) is FF101010, expected FFFF0000"),
            std::string::npos)
      << miss.message();
  EXPECT_NE(std::string(miss.message()).find("FFFF0000 FF101010"), std::string::npos);
  // The colour equals the background, so the position alone can make this fail.
  EXPECT_FALSE(testenv::probe(f, 8, 0, 0xFF101010));  // outside
}

}  // namespace
