// The pictures of the texture and copying movie modes: presenter, copying renderer, and the
// player around a re-creation of the device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"
#include "media/movie/grab_renderer.h"
#include "media/movie/vmr_allocator.h"
#include "media/movie/vmr_video.h"
#include "platform/fs/fs.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/time/time.h"
#include "platform/time/time_testing.h"
#include "tests/media/movie/movie_test_window.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;
using namespace plat::gpu;

// 25 grey pictures a second for one second, each brighter than the one before; the second one
// is 162 pixels wide, so that its 24-bit rows need padding.
const char* const kRamp = "geq=lum='16+N*8':cb=128:cr=128";

class MovieSinksTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testenv::TempDir;
    const std::string ff = "ffmpeg -nostdin -v error -y -f lavfi -i ";
    const std::string cmd =
        "cd '" + dir_->path().string() + "' && " + ff + "\"color=c=black:s=160x90:r=25:d=1," +
        kRamp + "\" -c:v mpeg1video -q:v 2 -an -f mpeg ramp.mpg && " + ff +
        "\"color=c=black:s=162x90:r=25:d=1," + kRamp +
        "\" -c:v mpeg1video -q:v 2 -an -f mpeg odd.mpg && '" + testenv::tool_path("fpk").string() +
        "' pack movie.fpk --pack zlc2 ramp.mpg odd.mpg";
    ok_ = testenv::run(cmd) == 0;
    plat::set_backend(plat::Backend::headless);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_) << "the fixtures could not be made";
    old_dir_ = plat::current_directory();
    ASSERT_TRUE(plat::set_current_directory(plat::from_os_path(dir_->path().string())));
    window_ =
        movie_test::MakeWindow("MovieSinkWindow", plat::def_window_proc, plat::WS_POPUP, 320, 180);
    ASSERT_NE(window_, nullptr);
    plat::use_virtual_clock(true);
    plat::set_auto_advance(false);
  }
  void TearDown() override {
    plat::set_auto_advance(true);
    plat::use_virtual_clock(false);
    d3d_.reset();
    set_adapter_profiles({});
    plat::destroy_window(window_);
    plat::set_current_directory(old_dir_);
  }

  CD3D9* MakeDevice(uint32_t maxTexture = 4096) {
    AdapterProfile p = default_adapter_profile();
    p.caps.max_texture_width = p.caps.max_texture_height = maxTexture;
    set_adapter_profiles({p});
    d3d_ = std::make_unique<CD3D9>();
    d3d_->SetWindow(window_);
    d3d_->SetMode(320, 180, kFormatX8R8G8B8);
    EXPECT_EQ(d3d_->EnumerateAdapters(), 1);
    EXPECT_TRUE(d3d_->CreateDevice(0, true));
    return d3d_.get();
  }

  // Whether a thread is blocked on the virtual clock until a time still to come: the movie
  // thread then waits for its next picture.
  static bool MovieThreadWaits() {
    const uint64_t due = plat::earliest_wait_deadline_us();
    return due != UINT64_MAX && due > plat::now_us();
  }

  // Moves the clock by one picture (40 ms; none at the first) and waits (real time) until pred
  // holds. The move waits until the movie thread is blocked until its next picture: moved while
  // the thread has read the clock but not yet started to wait, its deadline would lie a picture
  // further on, and that step would bring two pictures. Should pred still not hold while the
  // thread waits again, the clock goes on to that wait's deadline and no further. The deadline
  // only matters when the movie never gets there.
  template <class Pred>
  static bool Step(Pred pred, bool first = false) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    if (!first) {
      while (!MovieThreadWaits() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(200us);
      plat::advance_clock_ms(40);
    }
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      const uint64_t due = plat::earliest_wait_deadline_us();
      if (due != UINT64_MAX && due > plat::now_us() && !pred())
        plat::advance_clock_us(due - plat::now_us());
      std::this_thread::sleep_for(200us);
    }
    return true;
  }

  static testenv::TempDir* dir_;
  static bool ok_;
  std::string old_dir_;
  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CD3D9> d3d_;
};

testenv::TempDir* MovieSinksTest::dir_ = nullptr;
bool MovieSinksTest::ok_ = false;

// The grey level at the centre of a render-target texture's first tile.
int CentreGrey(CDD9Texture* t, int* spread = nullptr) {
  if (t->tiles.empty()) return -1;
  Surface* level = nullptr;
  if (failed(t->tiles[0].colourTexture->get_surface_level(0, &level))) return -1;
  SurfaceDesc desc;
  level->get_desc(&desc);
  Device* d = t->device->GetDevice();
  Ref<Surface> copy;
  int grey = -1;
  if (!failed(d->create_offscreen_plain_surface(desc.width, desc.height, desc.format,
                                                kPoolSystemMem, copy.out())) &&
      !failed(d->get_render_target_data(level, copy.get()))) {
    LockedRect lr;
    copy->lock_rect(&lr, nullptr, kLockReadOnly);
    const uint32_t px =
        decode_pixel(desc.format, static_cast<uint8_t*>(lr.bits) + (t->height / 2) * lr.pitch +
                                      (t->width / 2) * format_bytes(desc.format));
    copy->unlock_rect();
    const int r = px >> 16 & 255, g = px >> 8 & 255, b = px & 255;
    grey = g;
    if (spread) *spread = std::max({r, g, b}) - std::min({r, g, b});
  }
  level->release();
  return grey;
}

// The time of a picture of the ramp movie.
constexpr int64_t PictureUs(int i) {
  return int64_t(i) * 40000;
}

TEST_F(MovieSinksTest, PicturesReachTheFrameTextureInOrder) {
  // Every mode but the copying one fills the frame texture; a device whose textures are smaller
  // than the movie gets one clamped tile that the pictures are stretched into.
  const struct {
    MovieRenderMode mode;
    uint32_t maxTexture;
    bool archive;
    int32_t width, height;  // the player's video size
    bool clamped;
  } cases[] = {
      {kMovieRenderRenderless, 4096, true, 160, 90, false},
      {kMovieRenderRenderless, 128, false, 160, 90, true},
      {kMovieRenderWindowless, 4096, false, 160, 90, false},
      {kMovieRenderWindowed, 4096, true, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", largest texture " << c.maxTexture);
    CVMRVideo v;
    v.m_window = window_;
    v.m_device = MakeDevice(c.maxTexture);
    v.m_renderMode = c.mode;
    ASSERT_TRUE(v.Open("ramp.mpg", c.archive ? "movie.fpk" : nullptr));
    EXPECT_EQ(v.m_videoWidth, c.width);
    EXPECT_EQ(v.m_videoHeight, c.height);
    CDD9Texture* t = v.GetFrameTexture();
    ASSERT_FALSE(t->tiles.empty());
    EXPECT_EQ(t->clamped, c.clamped ? 1 : 0);
    EXPECT_EQ(t->width, c.clamped ? 128 : 160);
    EXPECT_EQ(t->logicalWidth, 160);
    CVMRAllocator* a = v.GetAllocator();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetPresentedTime(), -1);
    ASSERT_TRUE(v.Play());
    int last = -5;
    int64_t shown = -1;
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(Step([&] { return a->GetPresentedTime() > shown; }, i == 0));
      // A later picture than the last one, one of the movie's own.
      const int64_t now = a->GetPresentedTime();
      EXPECT_EQ(now % 40000, 0);
      EXPECT_LE(now, shown < 0 ? 0 : shown + 80000);
      shown = now;
      int spread = 0;
      const int grey = CentreGrey(t, &spread);
      EXPECT_LE(spread, 6);
      EXPECT_GT(grey, last + 4);  // each picture brighter than the one before
      last = grey;
    }
    ASSERT_TRUE(v.Pause());
    v.Close();
    EXPECT_TRUE(t->tiles.empty());
    EXPECT_EQ(v.GetAllocator(), nullptr);
  }
}

TEST_F(MovieSinksTest, RenderlessNeedsTheDeviceTheOthersPlayWithoutIt) {
  CVMRVideo v;
  v.m_window = window_;
  v.m_renderMode = kMovieRenderRenderless;
  EXPECT_FALSE(v.Open("ramp.mpg", nullptr));
  v.m_renderMode = kMovieRenderWindowless;
  ASSERT_TRUE(v.Open("ramp.mpg", nullptr));
  EXPECT_EQ(v.GetAllocator(), nullptr);
  EXPECT_EQ(v.m_videoWidth, 160);
}

// Reads the copying renderer's picture back through a surface.
std::vector<uint32_t> SurfacePixels(CDD9Surface* s) {
  std::vector<uint32_t> out;
  if (!s->Lock(nullptr, kLockReadOnly)) return out;
  for (uint32_t y = 0; y < s->GetHeight(); ++y)
    for (uint32_t x = 0; x < s->GetWidth(); ++x)
      out.push_back(decode_pixel(s->GetFormat(), s->GetBits() + y * s->GetPitch() + x * 4));
  s->Unlock();
  return out;
}

TEST_F(MovieSinksTest, CopyingModeKeepsTheNewestPictureWhateverItsWidth) {
  for (const char* name : {"ramp.mpg", "odd.mpg"}) {
    SCOPED_TRACE(name);
    CD3D9* d3d = MakeDevice();
    CVMRVideo v;
    v.m_window = window_;
    v.m_renderMode = kMovieRenderGrab;
    ASSERT_TRUE(v.Open(name, "movie.fpk"));
    CGrabRenderer* g = v.GetGrabRenderer();
    ASSERT_NE(g, nullptr);
    const int w = v.m_videoWidth;
    EXPECT_EQ(w, name[0] == 'o' ? 162 : 160);
    EXPECT_EQ(v.m_videoHeight, 90);
    EXPECT_EQ(g->GetHeader().sizeImage, uint32_t((w * 3 + 3) / 4 * 4 * 90));
    // The draw side's work surface of the video size.
    CDD9Surface work;
    ASSERT_TRUE(work.CreateOffscreen(d3d, w, 90, kFormatX8R8G8B8, false));
    EXPECT_FALSE(g->CopyToSurface(&work));  // nothing yet
    ASSERT_TRUE(v.Play());
    int last = -5;
    uint64_t copied = 0;
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(Step([&] { return g->GetCopiedCount() > copied; }, i == 0));
      copied = g->GetCopiedCount();
      ASSERT_TRUE(g->CopyToSurface(&work));
      const std::vector<uint32_t> px = SurfacePixels(&work);
      ASSERT_EQ(px.size(), size_t(w) * 90);
      // The whole picture, up to its last column, is the same grey.
      for (const uint32_t p : {px[45 * w + w / 2], px[45 * w + w - 1], px[89 * w + w - 1]}) {
        EXPECT_NEAR(int(p >> 8 & 255), int(px[45 * w + w / 2] >> 8 & 255), 3);
        EXPECT_EQ(p >> 24, 255u);
      }
      const int grey = int(px[45 * w + w / 2] >> 8 & 255);
      EXPECT_GT(grey, last + 4);
      last = grey;
    }
    v.Close();
    EXPECT_EQ(v.GetGrabRenderer(), nullptr);
  }
}

TEST(GrabRenderer, CopiesOnlySamplesOfTheBitmapsPaddedSize) {
  HRESULT hr = -1;
  CGrabRenderer* g = new CGrabRenderer(nullptr, &hr);
  EXPECT_EQ(hr, 0);
  EXPECT_EQ(g->CheckMediaType(plat::FrameFormat::rgb24, 24), 0);
  EXPECT_NE(g->CheckMediaType(plat::FrameFormat::xrgb32, 32), 0);
  EXPECT_NE(g->CheckMediaType(plat::FrameFormat::argb32, 32), 0);
  g->SetMediaType(162, 2);  // rows of 486 bytes padded to 488
  ASSERT_EQ(g->GetHeader().sizeImage, 976u);
  const struct {
    uint32_t size;
    uint16_t bits;
    bool copied;
  } cases[] = {
      {976, 24, true},    // padded rows, as the movie delivers them
      {972, 24, false},   // unpadded width x height x 3
      {1296, 24, false},  // another size
      {976, 32, false},
  };
  uint64_t copies = 0;
  std::vector<uint8_t> bytes(2000);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    std::fill(bytes.begin(), bytes.end(), uint8_t(0x10 + i));
    GrabSample s;
    s.data = bytes.data();
    s.size = cases[i].size;
    s.bitCount = cases[i].bits;
    g->CopySampleToDib(s);
    if (cases[i].copied) ++copies;
    EXPECT_EQ(g->GetCopiedCount(), copies);
    // A refused sample leaves the last picture in place.
    EXPECT_EQ(g->CopyDibBits()[975], uint8_t(0x10));
  }
  g->Release();
}

TEST_F(MovieSinksTest, DeviceLossHoldsThePositionAndRestoreResumes) {
  for (bool paused : {false, true}) {
    SCOPED_TRACE(paused ? "paused" : "playing");
    CD3D9* d3d = MakeDevice(128);
    CVMRVideo v;
    v.m_window = window_;
    v.m_device = d3d;
    v.m_renderMode = kMovieRenderRenderless;
    ASSERT_TRUE(v.Open("ramp.mpg", nullptr));
    CVMRAllocator* a = v.GetAllocator();
    ASSERT_TRUE(v.Play());
    for (int i = 0; i <= 3; ++i)
      ASSERT_TRUE(Step([&] { return a->GetPresentedTime() >= PictureUs(i); }, i == 0));
    const int64_t held = a->GetPresentedTime();
    if (paused) {
      ASSERT_TRUE(v.Pause());
    }
    const int grey_before = CentreGrey(v.GetFrameTexture());

    EXPECT_TRUE(v.OnDeviceLost());
    EXPECT_FALSE(v.m_playing);
    EXPECT_FALSE(v.m_paused);
    EXPECT_TRUE(v.GetFrameTexture()->tiles.empty());
    EXPECT_EQ(a->GetSurfaceCount(), 0u);
    plat::advance_clock_ms(200);  // nothing plays meanwhile
    ASSERT_TRUE(d3d->ReleaseDevice());
    ASSERT_TRUE(d3d->CreateDevice(0, true));

    ASSERT_TRUE(v.OnDeviceRestored(d3d));
    EXPECT_EQ(v.m_playing, !paused);
    EXPECT_EQ(v.m_paused, paused);
    CDD9Texture* t = v.GetFrameTexture();
    ASSERT_FALSE(t->tiles.empty());
    EXPECT_EQ(t->clamped, 1);  // made again as it was, one clamped tile
    EXPECT_EQ(t->width, 128);
    EXPECT_EQ(t->logicalWidth, 160);
    EXPECT_EQ(a->GetSurfaceCount(), 3u);
    if (paused) {
      plat::advance_clock_ms(200);
      std::this_thread::sleep_for(20ms);
      EXPECT_EQ(a->GetPresentedTime(), held);
      ASSERT_TRUE(v.Play());
    }
    // On from where it was: neither from the start nor past the pictures that the time spent
    // without a device would have passed over.
    ASSERT_TRUE(Step([&] { return a->GetPresentedTime() > held; }));
    EXPECT_LE(a->GetPresentedTime(), held + 80000);
    ASSERT_TRUE(v.Pause());
    EXPECT_GT(CentreGrey(t), grey_before);
    v.Close();
  }
}

}  // namespace
