/*
 * Drives CVMRVideo through opening, playing, pausing, stopping and closing, with loose files and
 * with a packed archive member. The player needs its window before Open and announces the end of a
 * movie by posting WM_GRAPHNOTIFY to it. The tests take that message from the queue themselves and
 * then call ProcessGraphEvents, which is what clears the playing flag. The media files are made
 * once for the suite, while the window and the virtual clock are set up anew for each test. The
 * extension table is tested on its own, without the fixture.
 */
#include "media/movie/vmr_video.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/audio/audio.h"
#include "platform/fs/fs.h"
#include "platform/time/time.h"
#include "tests/media/movie/movie_test_window.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

// Has no handling of its own for WM_GRAPHNOTIFY, because the tests pick the message out of the
// queue before it would be dispatched.
plat::LResult test_window_proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  return plat::def_window_proc(w, m, wp, lp);
}

// A movie, a sound-only movie and an archive holding the movie ZLC2-packed, in a folder that is
// the current directory during each test; a headless game window.
class VMRVideoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testenv::TempDir;
    // The member has the same name as the loose file, so the archive argument of Open alone
    // decides which of the two is played. A failure in any step of the chain makes ok_ false.
    const std::string cmd =
        "cd '" + dir_->path().string() +
        "' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x90:rate=30 -f lavfi -i "
        "sine=frequency=440:sample_rate=44100 -t 1 -c:v mpeg1video -q:v 2 -c:a mp2 -f mpeg av.mpg"
        " && ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100 -t 1 "
        "-c:a mp2 -f mp2 tone.mpa && '" +
        testenv::tool_path("fpk").string() + "' pack movie.fpk --pack zlc2 av.mpg";
    ok_ = testenv::run(cmd) == 0;
    // Set before SetUp makes the first window. Together with the null audio backend it lets the
    // suite run on a machine without a display or a sound device.
    plat::set_backend(plat::Backend::headless);
    plat::AudioConfig audio;
    audio.backend = plat::AudioBackend::Null;
    plat::configure_audio(audio);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(ok_) << "the fixtures could not be made";
    old_dir_ = plat::current_directory();
    ASSERT_TRUE(plat::set_current_directory(plat::from_os_path(dir_->path().string())));
    window_ = movie_test::MakeWindow("MovieTestWindow", test_window_proc, 0, 640, 360);
    ASSERT_NE(window_, nullptr);
    plat::use_virtual_clock(true);
  }
  void TearDown() override {
    plat::use_virtual_clock(false);
    plat::destroy_window(window_);
    plat::set_current_directory(old_dir_);
  }

  // Waits (real time) for the player's window message; false when none comes.
  bool wait_graph_notify() {
    // Measured with the steady clock, because the virtual clock is on during the tests and cannot
    // serve as a time limit.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    plat::Message msg;
    while (std::chrono::steady_clock::now() < deadline) {
      // Empties the queue on each round and drops other messages on the way. It returns at the
      // first match, so later messages stay queued for count_graph_notify.
      while (plat::peek_message(&msg, true))
        if (msg.message == WM_GRAPHNOTIFY && msg.window == window_) return true;
      std::this_thread::sleep_for(1ms);
    }
    return false;
  }
  // Takes out all that is queued without waiting, so a caller expecting late messages has to sleep
  // first.
  int count_graph_notify() {
    int n = 0;
    plat::Message msg;
    while (plat::peek_message(&msg, true))
      if (msg.message == WM_GRAPHNOTIFY) ++n;
    return n;
  }

  // Shared by the whole suite; old_dir_ and window_ belong to a single test.
  static testenv::TempDir* dir_;
  static bool ok_;
  std::string old_dir_;
  plat::WindowHandle window_ = nullptr;
};

testenv::TempDir* VMRVideoTest::dir_ = nullptr;
bool VMRVideoTest::ok_ = false;

TEST(MovieMediaType, FollowsTheExtensionTable) {
  // Case does not matter. In "a.wmv.avi" the inner .wmv wins over the final .avi, while an
  // extension on a folder name, as in "dir.mpg\movie", counts for nothing.
  const struct {
    const char* path;
    bool known;
    plat::Container container;
    bool windows_media;
  } cases[] = {
      {"movie.WMV", true, plat::Container::asf, true},
      {"MOVIE.Wmv", true, plat::Container::asf, true},
      {"a.wmv.avi", true, plat::Container::asf, true},
      {"clip.MPG", true, plat::Container::mpeg_system, false},
      {"op.mpeg", true, plat::Container::mpeg_system, false},
      {"voice.mpa", true, plat::Container::mpeg_audio, false},
      {"es.mpv", true, plat::Container::mpeg_video, false},
      {"old.avi", true, plat::Container::avi, false},
      {"qt.MOV", true, plat::Container::quicktime, false},
      {"movie.ogv", false, plat::Container::probe, false},
      {"dir.mpg\\movie", false, plat::Container::probe, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Starts as a wrong value for the unknown names, so those rows also prove that probe is
    // written when the function returns false.
    plat::Container got = plat::Container::avi;
    EXPECT_EQ(GetMediaTypeForFile(c.path, &got), c.known);
    EXPECT_EQ(got, c.container);
    EXPECT_EQ(IsWindowsMediaFile(c.path), c.windows_media);
  }
  // Only the first 259 characters are looked at.
  EXPECT_FALSE(IsWindowsMediaFile((std::string(259, 'x') + ".wmv").c_str()));
  // 255 letters and the four of ".wmv" make exactly 259. In the case before, the extension begins
  // only at character 260 and is not seen.
  EXPECT_TRUE(IsWindowsMediaFile((std::string(255, 'x') + ".wmv").c_str()));
}

TEST_F(VMRVideoTest, NothingOpensWithoutAWindowOrAMovie) {
  CVMRVideo v;
  EXPECT_FALSE(v.Open("av.mpg", nullptr));  // no window
  // With the window set, the next three refusals can only come from the missing file, member or
  // archive.
  v.m_window = window_;
  EXPECT_FALSE(v.Open("missing.mpg", nullptr));
  EXPECT_FALSE(v.Open("missing.mpg", "movie.fpk"));
  EXPECT_FALSE(v.Open("av.mpg", "missing.fpk"));
  // The failed opens must leave the player closed, so each control is refused.
  EXPECT_FALSE(v.Play());
  EXPECT_FALSE(v.Pause());
  EXPECT_FALSE(v.Stop());
  v.ProcessGraphEvents();  // nothing open: nothing happens
}

TEST_F(VMRVideoTest, OpenReportsSizeDurationAndSound) {
  // Width and height stay 0 and m_audioOnly is set in two cases: a file without pictures, and
  // windowed mode, even though that movie has pictures.
  const struct {
    const char* file;
    const char* archive;
    MovieRenderMode mode;
    int width, height;
    bool audio_only;
  } cases[] = {
      {"av.mpg", nullptr, kMovieRenderWindowless, 160, 90, false},
      {"av.mpg", "movie.fpk", kMovieRenderGrab, 160, 90, false},
      {"av.mpg", nullptr, kMovieRenderWindowed, 0, 0, true},  // the renderer shows it itself
      {"tone.mpa", nullptr, kMovieRenderWindowless, 0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.archive ? " in the archive" : ""));
    CVMRVideo v;
    v.m_window = window_;
    // The mode is chosen before Open, which fills in the sizes according to it.
    v.m_renderMode = c.mode;
    ASSERT_TRUE(v.Open(c.file, c.archive));
    EXPECT_EQ(v.m_videoWidth, c.width);
    EXPECT_EQ(v.m_videoHeight, c.height);
    EXPECT_EQ(v.m_audioOnly, c.audio_only);
    // The clips last one second, which the player counts as 10,000,000 units; 0.15 seconds either
    // way are allowed for whole audio and video frames.
    EXPECT_NEAR(double(v.m_duration), 1e7, 0.15e7);
    EXPECT_FALSE(v.m_playing);
    EXPECT_FALSE(v.m_paused);
    v.Close();
    EXPECT_FALSE(v.Play());
  }
}

TEST_F(VMRVideoTest, PlayPauseAndStopFollowTheStateTable) {
  CVMRVideo v;
  v.m_window = window_;
  ASSERT_TRUE(v.Open("av.mpg", nullptr));
  EXPECT_TRUE(v.Stop());  // neither playing nor paused: at once
  // Each row gives an operation and the flags expected after it, starting from the state the row
  // before left. Repeating an operation succeeds and changes nothing, Pause also works from the
  // stopped state, and the two flags are never set together.
  const struct {
    bool (CVMRVideo::*op)();
    bool playing, paused;
  } steps[] = {
      {&CVMRVideo::Play, true, false},  {&CVMRVideo::Play, true, false},
      {&CVMRVideo::Pause, false, true}, {&CVMRVideo::Pause, false, true},
      {&CVMRVideo::Play, true, false},  {&CVMRVideo::Stop, false, false},
      {&CVMRVideo::Stop, false, false}, {&CVMRVideo::Pause, false, true},
      {&CVMRVideo::Stop, false, false},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE((v.*steps[i].op)());
    EXPECT_EQ(v.m_playing, steps[i].playing);
    EXPECT_EQ(v.m_paused, steps[i].paused);
  }
}

TEST_F(VMRVideoTest, TheEndReachesTheWindowAndEndsPlayingOnlyWhenHandled) {
  // The cast gives both list elements the type const char*; a bare nullptr next to a string
  // literal would leave the list without a common type.
  for (const char* archive : {static_cast<const char*>(nullptr), "movie.fpk"}) {
    SCOPED_TRACE(archive ? "archive" : "file");
    CVMRVideo v;
    v.m_window = window_;
    ASSERT_TRUE(v.Open("av.mpg", archive));
    v.SetVolume(-10000);
    ASSERT_TRUE(v.Play());
    ASSERT_TRUE(wait_graph_notify());
    EXPECT_TRUE(v.m_playing);  // not before the window procedure passes the message back
    v.ProcessGraphEvents();
    EXPECT_FALSE(v.m_playing);
    EXPECT_FALSE(v.m_paused);
    // Gives a second message time to arrive before the queue is counted.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(count_graph_notify(), 0);  // the end comes once
    // A further call with no event waiting must leave the state as it is.
    v.ProcessGraphEvents();
    EXPECT_FALSE(v.m_playing);
    // Played again from the start after a stop, it ends again.
    ASSERT_TRUE(v.Stop());
    ASSERT_TRUE(v.Play());
    ASSERT_TRUE(wait_graph_notify());
    v.ProcessGraphEvents();
    EXPECT_FALSE(v.m_playing);
  }
}

TEST_F(VMRVideoTest, ClosingWhilePlayingStopsEverything) {
  CVMRVideo v;
  v.m_window = window_;
  ASSERT_TRUE(v.Open("av.mpg", "movie.fpk"));
  ASSERT_TRUE(v.Play());
  // Called without Stop, so Close itself has to end the playback and reset the flags and sizes.
  v.Close();
  EXPECT_FALSE(v.m_playing);
  EXPECT_EQ(v.m_videoWidth, 0);
  ASSERT_TRUE(v.Open("av.mpg", nullptr));  // and the player opens again
  // The test ends while the movie plays. The player is destroyed with the test body, before
  // TearDown destroys the window it posts to.
  ASSERT_TRUE(v.Play());
}

}  // namespace
