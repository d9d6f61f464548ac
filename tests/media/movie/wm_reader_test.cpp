// The movie-background reader: opening members of "movie.fpk", looping, stopping, the two frame
// slots between the reader and the draw side, device loss and restore, closing.
#include "media/movie/wm_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/fs/fs.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/time/time.h"
#include "tests/media/movie/movie_test_window.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;
using namespace plat::gpu;

class WMReaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testenv::TempDir;
    // One second of 25 grey pictures a second, each brighter than the one before, as Windows
    // Media; a second clip of another size; packed stored and ZLC2.
    const std::string ff = "ffmpeg -nostdin -v error -y -f lavfi -i ";
    const std::string cmd =
        "cd '" + dir_->path().string() + "' && " + ff +
        "\"color=c=black:s=160x90:r=25:d=1,geq=lum='16+N*8':cb=128:cr=128\" -c:v wmv2 -q:v 2 "
        "-f asf bg.wmv && " +
        ff + "testsrc=size=96x64:rate=25 -t 1 -c:v wmv2 -f asf small.wmv && '" +
        testenv::tool_path("fpk").string() +
        "' pack movie.fpk --rule 'z_*=zlc2' bg.wmv small.wmv z_bg.wmv=bg.wmv";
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
        movie_test::MakeWindow("WMReaderWindow", plat::def_window_proc, plat::WS_POPUP, 320, 180);
    ASSERT_NE(window_, nullptr);
    plat::use_virtual_clock(true);
  }
  void TearDown() override {
    plat::use_virtual_clock(false);
    d3d_.reset();
    set_adapter_profiles({});
    plat::destroy_window(window_);
    plat::set_current_directory(old_dir_);
  }
  CD3D9* MakeDevice(bool managed = false) {
    set_adapter_profiles({default_adapter_profile()});
    d3d_ = std::make_unique<CD3D9>();
    d3d_->SetWindow(window_);
    d3d_->SetMode(320, 180, kFormatX8R8G8B8);
    d3d_->m_managedPool = managed ? 1 : 0;
    EXPECT_EQ(d3d_->EnumerateAdapters(), 1);
    EXPECT_TRUE(d3d_->CreateDevice(0, true));
    return d3d_.get();
  }
  template <class Pred>
  static bool WaitFor(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!pred()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  static int32_t Newest(CFPKWMDX9Reader& r) {
    return std::max(r.GetFrameSequence(0), r.GetFrameSequence(1));
  }

  static testenv::TempDir* dir_;
  static bool ok_;
  std::string old_dir_;
  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CD3D9> d3d_;
};

testenv::TempDir* WMReaderTest::dir_ = nullptr;
bool WMReaderTest::ok_ = false;

// The grey level at the centre of a lockable frame texture.
int CentreGrey(CDD9Texture* t) {
  LockedRect lr;
  if (t->tiles.empty() ||
      failed(t->tiles[0].colourTexture->lock_rect(0, &lr, nullptr, kLockReadOnly)))
    return -1;
  const uint8_t* p = static_cast<uint8_t*>(lr.bits) + (t->height / 2) * lr.pitch + t->width / 2 * 4;
  const int g = p[1];
  t->tiles[0].colourTexture->unlock_rect(0);
  return g;
}

// The grey level at the centre of a frame texture drawn onto the back buffer (what the draw
// thread shows; also for textures that cannot be locked).
int DrawnGrey(CD3D9* d3d, CDD9Texture* t) {
  if (!d3d->BeginScene() || !d3d->Clear()) return -1;
  const plat::Rect dest{0, 0, t->width, t->height};
  int grey = -1;
  Ref<Surface> rt, copy;
  SurfaceDesc desc;
  Device* d = d3d->GetDevice();
  if (t->Draw(&dest, nullptr, false) && !failed(d->get_render_target(0, rt.out())) &&
      !failed(rt->get_desc(&desc)) &&
      !failed(d->create_offscreen_plain_surface(desc.width, desc.height, desc.format,
                                                kPoolSystemMem, copy.out())) &&
      !failed(d->get_render_target_data(rt.get(), copy.get()))) {
    LockedRect lr;
    copy->lock_rect(&lr, nullptr, kLockReadOnly);
    const uint8_t* p = static_cast<uint8_t*>(lr.bits) + (t->height / 2) * lr.pitch +
                       (t->width / 2) * format_bytes(desc.format);
    grey = int(decode_pixel(desc.format, p) >> 8 & 255);
    copy->unlock_rect();
  }
  d3d->EndScene();
  return grey;
}

TEST_F(WMReaderTest, OpensMembersOfTheMovieArchiveOnly) {
  CFPKWMDX9Reader r;
  r.m_device = MakeDevice();
  EXPECT_EQ(r.Start(false, 1.0f), int32_t(0x8000FFFFu));  // nothing open
  EXPECT_EQ(r.Close(), 1);
  EXPECT_EQ(r.Open("missing.wmv"), kFail);
  EXPECT_FALSE(r.IsOpen());
  for (const char* member : {"bg.wmv", "z_bg.wmv", "small.wmv"}) {
    SCOPED_TRACE(member);
    ASSERT_EQ(r.Open(member), kOk);  // each Open closes what was open before
    ASSERT_NE(r.GetVideoFormat(), nullptr);
    const bool small = member[0] == 's';
    EXPECT_EQ(r.m_videoWidth, small ? 96 : 160);
    EXPECT_EQ(r.m_videoHeight, small ? 64 : 90);
    EXPECT_EQ(r.m_targetRect.right, r.m_videoWidth);
    EXPECT_EQ(r.GetFrameTexture(0)->width, r.m_videoWidth);
    EXPECT_EQ(r.GetFrameTexture(1)->format, kFormatX8R8G8B8);
    EXPECT_TRUE(r.HasVideo());
    EXPECT_FALSE(r.HasAudio());
  }
  EXPECT_EQ(r.Close(), kOk);
  EXPECT_FALSE(r.IsOpen());
  EXPECT_TRUE(r.GetFrameTexture(0)->tiles.empty());
  EXPECT_EQ(r.Close(), 1);  // a second close has nothing to do
}

TEST_F(WMReaderTest, PlaysToTheEndOnceOrLoopsUntilStopped) {
  for (bool managed : {true, false}) {
    SCOPED_TRACE(managed ? "managed pool" : "default pool");
    CFPKWMDX9Reader r;
    r.m_device = MakeDevice(managed);
    ASSERT_EQ(r.Open("bg.wmv"), kOk);
    // Without loop the reader reports the end and stops running by itself.
    ASSERT_EQ(r.Start(false, 1.0f), kOk);
    EXPECT_TRUE(WaitFor([&] { return !r.IsRunning(); }));
    EXPECT_EQ(Newest(r), 24);  // 25 pictures, numbered from 0
    CDD9Texture* t = nullptr;
    ASSERT_TRUE(r.AcquireFrame(&t));
    if (managed) {
      EXPECT_GT(CentreGrey(t), 200);  // the brightest, last picture
    }
    EXPECT_GT(DrawnGrey(r.m_device, t), 200);
    r.ReleaseFrame();

    // With loop it starts again from the start without anyone asking, until stopped.
    ASSERT_EQ(r.Start(true, 1.0f), kOk);
    EXPECT_TRUE(WaitFor([&] { return Newest(r) >= 25 + 60; }));
    EXPECT_TRUE(r.IsRunning());
    ASSERT_EQ(r.Stop(), kOk);
    EXPECT_FALSE(r.IsRunning());
    // Only the newer picture is kept.
    const int32_t s0 = r.GetFrameSequence(0), s1 = r.GetFrameSequence(1);
    EXPECT_EQ(std::min(s0, s1), -1);
    const int32_t kept = std::max(s0, s1);
    EXPECT_GE(kept, 85);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(Newest(r), kept);  // nothing arrives after Stop
    ASSERT_TRUE(r.AcquireFrame(&t));
    EXPECT_EQ(t, r.GetFrameTexture(s0 >= 0 ? 0 : 1));
    r.ReleaseFrame();
    EXPECT_EQ(r.Close(), kOk);
  }
}

// The slot rules, with the reader's clock of pictures driven by hand.
TEST_F(WMReaderTest, WriterAndDrawerNeverShareASlot) {
  CFPKWMDX9Reader r;
  r.m_device = MakeDevice();
  r.m_videoWidth = 8;
  r.m_videoHeight = 8;
  CDD9Texture* w = nullptr;
  CDD9Texture* d = nullptr;
  EXPECT_FALSE(r.AcquireFrame(&d));  // nothing written yet
  // Both empty: slot 0 first; a write in progress refuses a second one.
  ASSERT_TRUE(r.BeginFrameWrite(&w));
  EXPECT_EQ(w, r.GetFrameTexture(0));
  EXPECT_FALSE(r.BeginFrameWrite(&w));
  EXPECT_FALSE(r.AcquireFrame(&d));  // the slot being written is never read
  r.EndFrameWrite();
  ASSERT_TRUE(r.AcquireFrame(&d));
  EXPECT_EQ(d, r.GetFrameTexture(0));
  EXPECT_FALSE(r.AcquireFrame(&d));  // one read at a time
  // While slot 0 is drawn, two pictures go into slot 1, the second over the first.
  for (int i = 1; i <= 2; ++i) {
    ASSERT_TRUE(r.BeginFrameWrite(&w));
    EXPECT_EQ(w, r.GetFrameTexture(1));
    r.EndFrameWrite();
    EXPECT_EQ(r.GetFrameSequence(1), i);
  }
  r.ReleaseFrame();
  ASSERT_TRUE(r.AcquireFrame(&d));  // the newest
  EXPECT_EQ(d, r.GetFrameTexture(1));
  ASSERT_TRUE(r.BeginFrameWrite(&w));  // the older one is overwritten next
  EXPECT_EQ(w, r.GetFrameTexture(0));
  r.EndFrameWrite();
  r.ReleaseFrame();
  EXPECT_EQ(r.GetReadSlot(), -1);
  EXPECT_EQ(r.GetWriteSlot(), -1);
}

TEST_F(WMReaderTest, ADrawThreadAndTheReaderMeetOnlyInDifferentSlots) {
  CFPKWMDX9Reader r;
  r.m_device = MakeDevice();
  ASSERT_EQ(r.Open("bg.wmv"), kOk);
  ASSERT_EQ(r.Start(true, 1.0f), kOk);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, clashes{0};
  std::thread drawer([&] {
    while (!done) {
      CDD9Texture* t = nullptr;
      if (!r.AcquireFrame(&t)) {
        std::this_thread::yield();
        continue;
      }
      const int slot = t == r.GetFrameTexture(0) ? 0 : 1;
      for (int i = 0; i < 50; ++i)
        if (r.GetWriteSlot() == slot) ++clashes;
      ++reads;
      r.ReleaseFrame();
    }
  });
  EXPECT_TRUE(WaitFor([&] { return Newest(r) >= 150 && reads > 20; }));
  done = true;
  drawer.join();
  EXPECT_EQ(clashes, 0);
  EXPECT_EQ(r.Close(), kOk);
}

TEST_F(WMReaderTest, CloseWaitsForTheDrawSideToGiveItsFrameBack) {
  CFPKWMDX9Reader r;
  r.m_device = MakeDevice();
  ASSERT_EQ(r.Open("bg.wmv"), kOk);
  ASSERT_EQ(r.Start(true, 1.0f), kOk);
  ASSERT_TRUE(WaitFor([&] { return Newest(r) >= 3; }));
  CDD9Texture* t = nullptr;
  ASSERT_TRUE(r.AcquireFrame(&t));
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    EXPECT_EQ(r.Close(), kOk);
    closed = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(closed);
  EXPECT_FALSE(t->tiles.empty());  // still drawable while held
  r.ReleaseFrame();
  closer.join();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(t->tiles.empty());
  EXPECT_FALSE(r.IsOpen());
}

TEST_F(WMReaderTest, DeviceLossDropsPicturesUntilTheTexturesAreBack) {
  CD3D9* d3d = MakeDevice(true);
  CFPKWMDX9Reader r;
  r.m_device = d3d;
  ASSERT_EQ(r.Open("bg.wmv"), kOk);
  ASSERT_EQ(r.Start(false, 1.0f), kOk);
  ASSERT_TRUE(WaitFor([&] { return !r.IsRunning(); }));
  // The display-mode change stops the reader first.
  ASSERT_EQ(r.Stop(), kOk);
  r.OnDeviceLost();
  EXPECT_TRUE(r.GetFrameTexture(0)->tiles.empty());
  EXPECT_TRUE(r.GetFrameTexture(1)->tiles.empty());
  const int32_t before = Newest(r);
  // Pictures that come meanwhile are ignored.
  ASSERT_EQ(r.Start(false, 1.0f), kOk);
  ASSERT_TRUE(WaitFor([&] { return !r.IsRunning(); }));
  EXPECT_EQ(r.GetFrameSequence(0), -1);  // the start emptied the slots; nothing was written
  EXPECT_EQ(r.GetFrameSequence(1), -1);
  ASSERT_TRUE(d3d->ReleaseDevice());
  ASSERT_TRUE(d3d->CreateDevice(0, true));
  EXPECT_FALSE(r.OnDeviceRestored(nullptr));
  ASSERT_TRUE(r.OnDeviceRestored(d3d));
  EXPECT_EQ(r.GetFrameTexture(0)->width, 160);
  EXPECT_EQ(r.GetFrameTexture(1)->height, 90);
  ASSERT_EQ(r.Start(false, 1.0f), kOk);
  ASSERT_TRUE(WaitFor([&] { return !r.IsRunning(); }));
  EXPECT_EQ(Newest(r), before + 25);
  CDD9Texture* t = nullptr;
  ASSERT_TRUE(r.AcquireFrame(&t));
  EXPECT_GT(CentreGrey(t), 200);
  r.ReleaseFrame();
  EXPECT_EQ(r.Close(), kOk);
}

}  // namespace
