// What loading a picture file into a surface of its size costs the heap: the picture is decoded
// straight into the surface's rows, so no decoded copy is held on the way or kept afterwards.
#include <gtest/gtest.h>

#include "platform/gpu/gpu.h"
#include "platform/image/image.h"
#include "tests/platform/gpu/gpu_test_util.h"
#include "tests/support/counted_allocations.h"

namespace {

using namespace plat::gpu;
using namespace gputest;

TEST(ImageLoadMemory, AFileOfTheSurfacesSizeLoadsWithNoDecodedCopy) {
  if (!ALLOCATIONS_COUNTED) GTEST_SKIP() << "allocations are not counted under this sanitizer";
  const int w = 640, h = 360;
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[size_t(y) * w + x] = uint32_t(x * 7 + y * 3) << 8 | 0x80000011u;
  std::vector<uint8_t> png, jpg;
  ASSERT_TRUE(plat::encode_png({px.data(), w, h, w}, true, &png));
  ASSERT_TRUE(plat::encode_jpeg({px.data(), w, h, w}, 90, &jpg));
  struct Case {
    const char* name;
    const std::vector<uint8_t>* file;
    Format format;
  };
  const Case cases[] = {
      {"png into ARGB", &png, kFormatA8R8G8B8},
      {"png into XRGB", &png, kFormatX8R8G8B8},
      {"jpeg into XRGB", &jpg, kFormatX8R8G8B8},
  };
  DeviceFixture f(8, 8);
  const int64_t picture = int64_t(w) * h * 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::Image expected;
    ASSERT_TRUE(plat::decode_image(c.file->data(), c.file->size(), &expected));
    Ref<Surface> s;
    ASSERT_EQ(kOk, f.device->create_offscreen_plain_surface(w, h, c.format, kPoolSystemMem,
                                                            s.out()));
    const int64_t before = counted_allocations::Live();
    counted_allocations::Mark();
    ASSERT_EQ(kOk, load_surface_from_memory(s.get(), c.file->data(), c.file->size()));
    // The decoders' own working memory is small beside a picture; a decoded copy is not.
    EXPECT_LT(counted_allocations::Peak() - before, picture / 8);
    EXPECT_LT(counted_allocations::Live() - before, picture / 64);
    LockedRect lr;
    ASSERT_EQ(kOk, s->lock_rect(&lr, nullptr, kLockReadOnly));
    for (int y = 0; y < h; y += 37)
      for (int x = 0; x < w; x += 29) {
        const uint32_t want = c.format == kFormatX8R8G8B8 ? expected.at(x, y) | 0xFF000000u
                                                          : expected.at(x, y);
        ASSERT_EQ(want, decode_pixel(c.format, static_cast<uint8_t*>(lr.bits) +
                                                   size_t(y) * size_t(lr.pitch) + size_t(x) * 4))
            << x << "," << y;
      }
    s->unlock_rect();
  }
}

}  // namespace
