// CPictureLoader: pictures asked for ahead are decoded once on the loader's thread, and a surface
// loaded from one holds the pixels and gives the errors of a surface decoded on the spot; the
// cache stays within its count and bytes, and the thread stops with the last scope.
#include "media/graphics/picture_loader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "media/graphics/dd9_surface.h"
#include "platform/image/image.h"
#include "tests/support/test_env.h"

namespace {

using namespace plat::gpu;

// Waits until no picture waits for the loader's thread or is being decoded.
bool WaitIdle() {
  for (int i = 0; i < 6000; ++i) {
    if (CPictureLoader::Idle()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A picture of w x h with a different colour in every pixel, alpha varying when `alpha`.
std::vector<uint32_t> Pattern(int w, int h, bool alpha) {
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      px[size_t(y) * size_t(w) + size_t(x)] =
          (alpha ? uint32_t((x * 7 + y) & 255) << 24 : 0xFF000000u) | uint32_t(x * 3) << 16 |
          uint32_t(y * 5 & 255) << 8 | uint32_t((x ^ y) & 255);
  return px;
}

class PictureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    static bool registered = false;
    if (!registered) {
      plat::WindowClass wc;
      wc.name = "PictureLoaderTestClass";
      wc.proc = plat::def_window_proc;
      plat::register_class(wc);
      registered = true;
    }
    plat::CreateStruct cs;
    cs.class_name = "PictureLoaderTestClass";
    cs.cx = 200;
    cs.cy = 200;
    window_ = plat::create_window(cs);
    d3d_ = std::make_unique<CD3D9>();
    d3d_->SetWindow(window_);
    d3d_->SetMode(200, 150, kFormatX8R8G8B8);
    ASSERT_GT(d3d_->EnumerateAdapters(), 0);
    ASSERT_TRUE(d3d_->CreateDevice(0, true));
  }
  void TearDown() override {
    d3d_.reset();
    plat::destroy_window(window_);
  }

  std::string WritePng(const std::string& name, int w, int h, bool alpha) {
    const std::vector<uint32_t> px = Pattern(w, h, alpha);
    std::vector<uint8_t> png;
    EXPECT_TRUE(plat::encode_png(plat::PixelView{px.data(), w, h, w}, alpha, &png));
    testenv::write_file(dir_ / name, std::string(png.begin(), png.end()));
    return (dir_ / name).string();
  }
  std::string WriteJpeg(const std::string& name, int w, int h) {
    const std::vector<uint32_t> px = Pattern(w, h, false);
    std::vector<uint8_t> jpeg;
    EXPECT_TRUE(plat::encode_jpeg(plat::PixelView{px.data(), w, h, w}, 80, &jpeg));
    testenv::write_file(dir_ / name, std::string(jpeg.begin(), jpeg.end()));
    return (dir_ / name).string();
  }

  // Every row of the surface's pixels, as the program sees them.
  static std::vector<uint8_t> Rows(CDD9Surface& s) {
    std::vector<uint8_t> out;
    if (!s.Lock(nullptr, kLockReadOnly)) return out;
    const size_t row = size_t(s.GetWidth()) * size_t(BytesPerPixel(s.GetFormat()));
    for (uint32_t y = 0; y < s.GetHeight(); ++y)
      out.insert(out.end(), s.GetBits() + y * s.GetPitch(), s.GetBits() + y * s.GetPitch() + row);
    s.Unlock();
    return out;
  }

  testenv::TempDir dir_;
  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CD3D9> d3d_;
};

TEST_F(PictureLoaderTest, ASurfaceFromAPictureDecodedAheadHoldsThePixelsOfOneDecodedOnTheSpot) {
  CPictureLoader::Scope scope;
  struct Case {
    const char* what;
    std::string path;
    D3DFORMAT format;
  } cases[] = {
      {"opaque PNG", WritePng("a.png", 37, 21, false), kFormatX8R8G8B8},
      {"PNG with alpha into a surface without", WritePng("b.png", 16, 9, true), kFormatX8R8G8B8},
      {"PNG with alpha", WritePng("c.png", 16, 9, true), kFormatA8R8G8B8},
      {"JPEG", WriteJpeg("d.jpg", 40, 24), kFormatX8R8G8B8},
      {"PNG into 16 bits", WritePng("e.png", 12, 7, false), kFormatR5G6B5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDD9Surface direct;
    ASSERT_TRUE(direct.LoadFromArchive(d3d_.get(), c.format, c.path.c_str(), "", true));
    const uint64_t before = CPictureLoader::DecodeCount();
    CPictureLoader::Request(c.path.c_str(), "");
    CPictureLoader::Request(c.path.c_str(), "");  // asked twice, decoded once
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CPictureLoader::DecodeCount(), before + 1);
    EXPECT_EQ(CPictureLoader::HeldCount(), 1u);
    CDD9Surface ahead;
    ASSERT_TRUE(ahead.LoadFromArchive(d3d_.get(), c.format, c.path.c_str(), "", true));
    EXPECT_EQ(CPictureLoader::HeldCount(), 0u) << "taken, not kept";
    EXPECT_EQ(CPictureLoader::DecodeCount(), before + 1);
    EXPECT_EQ(ahead.GetWidth(), direct.GetWidth());
    EXPECT_EQ(ahead.GetFormat(), direct.GetFormat());
    EXPECT_EQ(Rows(ahead), Rows(direct));
    // Restored from the file, as a surface decoded on the spot is.
    ahead.Release();
    ASSERT_TRUE(ahead.Restore(d3d_.get()));
    EXPECT_EQ(Rows(ahead), Rows(direct));
  }
}

TEST_F(PictureLoaderTest, AMissingOrCorruptPictureAskedForAheadFailsAsItDoesOnTheSpot) {
  CPictureLoader::Scope scope;
  testenv::write_file(dir_ / "bad.png", "not an image at all");
  std::string cut = WritePng("cut.png", 64, 64, false);
  {
    std::string bytes = testenv::read_file(cut);
    testenv::write_file(cut, bytes.substr(0, bytes.size() / 2));
  }
  const std::string missing = (dir_ / "missing.png").string(), bad = (dir_ / "bad.png").string();
  for (const std::string& path : {missing, bad, cut}) {
    SCOPED_TRACE(path);
    d3d_->m_lastResult = kOk;
    CDD9Surface direct;
    EXPECT_FALSE(direct.LoadFromArchive(d3d_.get(), kFormatX8R8G8B8, path.c_str(), "", true));
    const HRESULT onTheSpot = d3d_->m_lastResult;
    d3d_->m_lastResult = kOk;
    CPictureLoader::Request(path.c_str(), "");
    ASSERT_TRUE(WaitIdle());
    CDD9Surface ahead;
    EXPECT_FALSE(ahead.LoadFromArchive(d3d_.get(), kFormatX8R8G8B8, path.c_str(), "", true));
    EXPECT_EQ(d3d_->m_lastResult, onTheSpot);
    EXPECT_EQ(ahead.GetSurface(), nullptr);
    EXPECT_FALSE(ahead.Restore(d3d_.get()));
    EXPECT_EQ(CPictureLoader::HeldCount(), 0u) << "a failure is forgotten once met";
  }
}

TEST_F(PictureLoaderTest, TheCacheKeepsItsCountAndBytesAndLeavesAPictureTooLargeToTheFrame) {
  CPictureLoader::Scope scope;
  // Six small pictures: the oldest make room for the newest four.
  std::vector<std::string> small;
  for (int i = 0; i < 6; ++i)
    small.push_back(WritePng("s" + std::to_string(i) + ".png", 8, 8, false));
  for (const std::string& p : small) {
    CPictureLoader::Request(p.c_str(), "");
    EXPECT_LE(CPictureLoader::HeldCount(), CPictureLoader::kMaxPictures);
  }
  CPictureLoader::Clear();
  EXPECT_LE(CPictureLoader::HeldCount(), 1u) << "only one being decoded stays";
  ASSERT_TRUE(WaitIdle());

  // Three pictures of a third of the bytes and a little more: the oldest goes.
  const int side = 1300;  // 1300 x 1300 x 4 bytes = 6.8 MB, three of them over the 16.8 MB
  std::vector<std::string> large;
  for (int i = 0; i < 3; ++i)
    large.push_back(WritePng("l" + std::to_string(i) + ".png", side, side, false));
  CPictureLoader::Clear();
  const uint64_t before = CPictureLoader::DecodeCount();
  for (const std::string& p : large) CPictureLoader::Request(p.c_str(), "");
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(CPictureLoader::DecodeCount(), before + 3);
  EXPECT_LE(CPictureLoader::HeldBytes(), CPictureLoader::kMaxBytes);
  EXPECT_EQ(CPictureLoader::HeldBytes(), uint64_t(side) * side * 4 * 2);
  DecodedPicture picture;
  EXPECT_FALSE(CPictureLoader::Take(large[0].c_str(), "", &picture)) << "dropped for the newer";
  EXPECT_TRUE(CPictureLoader::Take(large[2].c_str(), "", &picture));
  EXPECT_EQ(picture.width, uint32_t(side));

  // A picture beyond the bytes alone is not decoded ahead: the frame decodes it as before.
  const std::string huge = WritePng("huge.png", 3000, 1500, false);
  CPictureLoader::Clear();
  CPictureLoader::Request(huge.c_str(), "");
  ASSERT_TRUE(WaitIdle());
  EXPECT_LE(CPictureLoader::HeldBytes(), CPictureLoader::kMaxBytes);
  EXPECT_FALSE(CPictureLoader::Take(huge.c_str(), "", &picture));
  CDD9Surface s;
  EXPECT_TRUE(s.LoadFromArchive(d3d_.get(), kFormatX8R8G8B8, huge.c_str(), "", true));
  EXPECT_EQ(s.GetWidth(), 3000u);
}

TEST_F(PictureLoaderTest, NothingIsDecodedWithoutAScopeAndTheLastScopeStopsTheThread) {
  const std::string a = WritePng("a.png", 300, 200, false), b = WritePng("b.png", 300, 200, true);
  CPictureLoader::Request(a.c_str(), "");
  EXPECT_EQ(CPictureLoader::HeldCount(), 0u);
  {
    CPictureLoader::Scope outer;
    { CPictureLoader::Scope inner; }
    // The thread still runs for the outer scope.
    CPictureLoader::Request(a.c_str(), "");
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(CPictureLoader::HeldCount(), 1u);
    // Ended while it is asked for more: the thread finishes what it is on and stops.
    CPictureLoader::Request(b.c_str(), "");
  }
  EXPECT_EQ(CPictureLoader::HeldCount(), 0u);
  DecodedPicture picture;
  EXPECT_FALSE(CPictureLoader::Take(a.c_str(), "", &picture));
  // And starts again with the next scope.
  CPictureLoader::Scope again;
  CPictureLoader::Request(b.c_str(), "");
  ASSERT_TRUE(WaitIdle());
  EXPECT_TRUE(CPictureLoader::Take(b.c_str(), "", &picture));
}

TEST_F(PictureLoaderTest, TakersOnOtherThreadsWaitForTheDecodeUnderWay) {
  CPictureLoader::Scope scope;
  std::vector<std::string> paths;
  for (int i = 0; i < 4; ++i)
    paths.push_back(WritePng("t" + std::to_string(i) + ".png", 400, 300, i % 2));
  for (int round = 0; round < 5; ++round) {
    for (const std::string& p : paths) CPictureLoader::Request(p.c_str(), "");
    std::vector<std::thread> takers;
    std::vector<int> widths(paths.size(), 0);
    for (size_t i = 0; i < paths.size(); ++i)
      takers.emplace_back([&, i] {
        DecodedPicture picture;
        if (CPictureLoader::Take(paths[i].c_str(), "", &picture)) widths[i] = int(picture.width);
      });
    for (std::thread& t : takers) t.join();
    // Each was either taken whole or not started yet (then forgotten): never half a picture.
    for (int w : widths) EXPECT_TRUE(w == 0 || w == 400) << w;
    CPictureLoader::Clear();
  }
}

}  // namespace
