/*
 * Exercises the movie player from open to close: what it reports about a file, the pictures and
 * sound it delivers, pausing, rewinding, looping, late pictures and damaged input. Fixtures makes
 * the files with ffmpeg, Recorder collects pictures and events from the movie thread, and
 * FakeVoice stands in for the sound device. A test opens a movie with the recorder's options,
 * calls play, and waits on the recorder in real time while the virtual clock paces playback. The
 * recorder's mutex guards what both threads touch, and a Recorder has to be declared before its
 * Movie, so that the callbacks never outlive it.
 */
#include "platform/movie/movie.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/time/time.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

// Small movies made with the ffmpeg program when a test first asks for them (every test runs
// in a process of its own under ctest, so only what it uses is made).
struct Fixtures {
  testenv::TempDir dir;
  // A name goes in before ffmpeg runs, so a recipe that fails adds one failure and is not tried
  // again.
  std::set<std::string> made;

  std::string path(const std::string& name) {
    static const std::string video = "-f lavfi -i testsrc=size=160x90:rate=30 ";
    static const std::string tone = "-f lavfi -i sine=frequency=440:sample_rate=44100 ";
    // name -> {made from, ffmpeg arguments}
    static const std::map<std::string, std::pair<std::string, std::string>> recipes = {
        {"av.mpg", {"", video + tone + "-t 1 -c:v mpeg1video -q:v 2 -c:a mp2 -b:a 128k -f mpeg"}},
        {"tone.mpa", {"", tone + "-t 1 -c:a mp2 -b:a 128k -f mp2"}},
        {"clip.wmv", {"", video + tone + "-t 1 -c:v wmv2 -q:v 2 -c:a wmav2 -f asf"}},
        {"odd.mpg",
         {"", "-f lavfi -i testsrc=size=162x90:rate=30 -t 1 -c:v mpeg1video -q:v 2 -an -f mpeg"}},
        {"clip.mpv", {"", video + "-t 1 -c:v mpeg1video -q:v 2 -f mpeg1video"}},
        {"clip.avi", {"", video + tone + "-t 1 -c:v mpeg4 -c:a mp2 -f avi"}},
        {"clip.mov", {"", video + tone + "-t 1 -c:v mpeg4 -c:a mp2 -f mov"}},
        {"old.wmv", {"", video + "-t 1 -c:v wmv1 -f asf"}},
        // Reference pictures straight from the decoder, one raw picture after another.
        {"av.bgra", {"av.mpg", "-fps_mode passthrough -f rawvideo -pix_fmt bgra"}},
        {"clip.bgra", {"clip.wmv", "-fps_mode passthrough -f rawvideo -pix_fmt bgra"}},
        {"odd.bgr", {"odd.mpg", "-fps_mode passthrough -f rawvideo -pix_fmt bgr24"}},
    };
    // A name without a recipe, such as noise.mpg, falls through to its plain path in the folder;
    // that is how tests open files they wrote themselves.
    auto it = recipes.find(name);
    if (it != recipes.end() && made.insert(name).second) {
      const auto& [from, args] = it->second;
      std::string input;
      // A reference is decoded from another fixture, so path() calls itself to make that one
      // first: asking for av.bgra makes av.mpg, then av.bgra.
      if (!from.empty()) input = "-i '" + path(from) + "' ";
      const std::string cmd =
          "ffmpeg -nostdin -v error -y " + input + args + " '" + (dir / name).string() + "'";
      if (testenv::run(cmd) != 0) ADD_FAILURE() << "the ffmpeg program could not make " << name;
    }
    return (dir / name).string();
  }
};

// Lives from SetUpTestSuite to TearDownTestSuite, so tests in one process share the files already
// made; deleting it also ends the temporary folder.
Fixtures* g_fix = nullptr;

// A voice that plays on the process clock (the virtual one in these tests).
class FakeVoice final : public plat::StreamVoice {
 public:
  FakeVoice(int rate, int channels) : rate_(rate), channels_(channels) { anchor_ = plat::now_us(); }
  bool push(const int16_t* interleaved, size_t frames) override {
    std::lock_guard<std::mutex> l(mu_);
    // Time up to now is settled against the old queue. Without this, a spell with nothing queued
    // would count as playing the frames that are only now being added.
    settle();
    pushed_ += frames;
    total_pushed_ += frames;
    (void)interleaved;
    return true;
  }
  size_t queued_frames() const override {
    std::lock_guard<std::mutex> l(mu_);
    settle();
    return size_t(pushed_ - played_);
  }
  uint64_t played_frames() const override {
    std::lock_guard<std::mutex> l(mu_);
    settle();
    return played_;
  }
  void set_volume(int v) override {
    std::lock_guard<std::mutex> l(mu_);
    volume_ = v;
  }
  void pause(bool p) override {
    std::lock_guard<std::mutex> l(mu_);
    // Settling comes before the flag changes, so the time until this call is counted under the old
    // state: played if it was running, skipped if it was paused.
    settle();
    paused_ = p;
  }
  void flush() override {
    std::lock_guard<std::mutex> l(mu_);
    // Both counters return to zero together, which keeps played_ from exceeding pushed_;
    // total_pushed_ stays, as it counts over the voice's whole life.
    pushed_ = played_ = 0;
    anchor_ = plat::now_us();
    ++flushes_;
  }
  int rate_, channels_;
  int volume() {
    std::lock_guard<std::mutex> l(mu_);
    return volume_;
  }
  uint64_t total_pushed() {
    std::lock_guard<std::mutex> l(mu_);
    return total_pushed_;
  }

 private:
  // Moves the play position to now.
  void settle() const {
    // At 44100 frames a second, 10000 us since the anchor add 441 frames, capped at what was
    // pushed, so an empty queue stands still. The caller must hold mu_.
    const uint64_t now = plat::now_us();
    if (!paused_)
      played_ = std::min(pushed_, played_ + (now - anchor_) * uint64_t(rate_) / 1000000);
    // The anchor moves even while paused; otherwise the whole pause would count as played at the
    // first settle after resuming.
    anchor_ = now;
  }
  // Mutable, like the anchor and the played count, because the const getters lock and settle
  // before they answer.
  mutable std::mutex mu_;
  mutable uint64_t anchor_ = 0;
  mutable uint64_t played_ = 0;
  uint64_t pushed_ = 0, total_pushed_ = 0;
  bool paused_ = false;
  // A start value that no test expects, so seeing -2500 or -10000 proves that set_volume was
  // called.
  int volume_ = 12345;
  int flushes_ = 0;
};

// A picture copied out of the callback, to be looked at after the callback has returned; pixels
// stays empty when the recorder's keep_pixels is off.
struct Frame {
  int64_t time_us;
  uint64_t sequence;
  int width, height, stride;
  std::vector<uint8_t> pixels;
};

// Collects what the movie thread hands over, and lets the test wait for it in real time
// (the virtual clock only moves when the movie thread waits).
struct Recorder {
  // Guards frames and notifications, which the callbacks change while the test reads them.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<Frame> frames;
  int notifications = 0;
  bool keep_pixels = true;
  // Borrowed: the movie owns the voice through the unique_ptr it is given, so this may be used
  // only while the movie still keeps it.
  FakeVoice* voice = nullptr;

  plat::MovieOptions options(plat::FrameFormat format = plat::FrameFormat::xrgb32) {
    plat::MovieOptions o;
    o.format = format;
    o.on_frame = [this](const plat::VideoFrame& f) {
      Frame c{f.time_us, f.sequence, f.width, f.height, f.stride, {}};
      // The copy includes the row padding: 160x90 at 4 bytes a pixel is 640 * 90 = 57600 bytes. It
      // is made before the lock is taken, so a waiting test is not held up by it.
      if (keep_pixels) c.pixels.assign(f.pixels, f.pixels + size_t(f.stride) * f.height);
      std::lock_guard<std::mutex> l(mu);
      frames.push_back(std::move(c));
      cv.notify_all();
    };
    o.on_event = [this] {
      std::lock_guard<std::mutex> l(mu);
      ++notifications;
      cv.notify_all();
    };
    o.open_voice = [this](int rate, int channels) -> std::unique_ptr<plat::StreamVoice> {
      auto v = std::make_unique<FakeVoice>(rate, channels);
      voice = v.get();
      return v;
    };
    return o;
  }
  template <class Pred>
  bool wait(Pred pred) {
    // The predicate runs with mu held, so it must read the fields directly; calling frame_count()
    // inside it would lock the same mutex twice. After 30 real seconds the result is false, so a
    // stuck movie fails the test and does not hang it.
    std::unique_lock<std::mutex> l(mu);
    return cv.wait_for(l, 30s, [&] { return pred(); });
  }
  size_t frame_count() {
    std::lock_guard<std::mutex> l(mu);
    return frames.size();
  }
  bool wait_notifications(int n) {
    return wait([&] { return notifications >= n; });
  }
};

class MovieTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_fix = new Fixtures; }
  static void TearDownTestSuite() {
    delete g_fix;
    g_fix = nullptr;
  }
  void SetUp() override { plat::use_virtual_clock(true); }
  void TearDown() override {
    // Some tests freeze the clock and may stop early at a failed ASSERT, so automatic advance is
    // put back here whatever happened.
    plat::set_auto_advance(true);
    plat::use_virtual_clock(false);
  }

  bool open(plat::Movie& m, const std::string& name, plat::MovieOptions o) {
    return m.open(plat::open_file_source(g_fix->path(name)), plat::container_for_name(name),
                  std::move(o));
  }
};

// Takes events until none is left, so a second call returns only what was reported since the
// first.
std::vector<plat::MovieEvent> drain(plat::Movie& m) {
  std::vector<plat::MovieEvent> out;
  plat::MovieEvent e;
  while (m.next_event(&e)) out.push_back(e);
  return out;
}

// The mean difference per byte: {10, 20} against {13, 19} gives (3 + 1) / 2 = 2. n must not be
// zero.
double mean_abs_diff(const uint8_t* a, const uint8_t* b, size_t n) {
  uint64_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum += uint64_t(std::abs(int(a[i]) - int(b[i])));
  return double(sum) / double(n);
}

TEST(ContainerForName, FollowsTheExtensionTable) {
  struct Case {
    const char* name;
    plat::Container want;
  } cases[] = {
      {"movie.WMV", plat::Container::asf},
      {"MOVIE.Wmv", plat::Container::asf},
      {"a.wmv.avi", plat::Container::asf},  // Windows Media anywhere in the path wins
      {"music.wma", plat::Container::asf},
      {"bg\\loop.asf", plat::Container::asf},
      {"clip.MPG", plat::Container::mpeg_system},
      {"clip.mpeg", plat::Container::mpeg_system},
      {"voice.mpa", plat::Container::mpeg_audio},
      {"pic.mpv", plat::Container::mpeg_video},
      {"x.AVI", plat::Container::avi},
      {"y.mov", plat::Container::quicktime},
      {"z.ogv", plat::Container::probe},
      {"noextension", plat::Container::probe},
      {"dir.mpg\\file", plat::Container::probe},  // a dot in a folder name is no extension
      {"clip.mpg.bak", plat::Container::probe},
  };
  for (const Case& c : cases) EXPECT_EQ(plat::container_for_name(c.name), c.want) << c.name;
}

TEST_F(MovieTest, OpenReportsWhatTheMovieHolds) {
  struct Case {
    const char* name;
    bool video, audio;
    int width, height;
  } cases[] = {
      {"av.mpg", true, true, 160, 90},    {"tone.mpa", false, true, 0, 0},
      {"clip.wmv", true, true, 160, 90},  {"odd.mpg", true, false, 162, 90},
      {"clip.mpv", true, false, 160, 90}, {"clip.avi", true, true, 160, 90},
      {"clip.mov", true, true, 160, 90},  {"old.wmv", true, false, 160, 90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    plat::Movie m;
    ASSERT_TRUE(open(m, c.name, r.options())) << m.error();
    const plat::MovieInfo& i = m.info();
    EXPECT_EQ(i.has_video, c.video);
    EXPECT_EQ(i.has_audio, c.audio);
    EXPECT_EQ(i.width, c.width);
    EXPECT_EQ(i.height, c.height);
    if (c.video) {
      EXPECT_NEAR(i.frame_rate, 30.0, 0.01);
    }
    // The tolerance of 0.15 s leaves room for whole audio and video frames that do not end exactly
    // at one second.
    if (c.name != std::string("clip.mpv")) {  // an elementary stream has no length to read
      EXPECT_NEAR(double(i.duration_us), 1e6, 0.15e6);
    }
    if (c.audio) {
      EXPECT_EQ(i.audio_rate, 44100);
      EXPECT_EQ(i.audio_channels, 1);
    }
    EXPECT_FALSE(m.playing());
  }
}

// Plays a fixture to its end and checks every picture against the decoder's own output.
struct ContentCase {
  const char* name;
  const char* reference;
  plat::FrameFormat format;
  int bytes_per_pixel;
  int stride;  // expected row pitch
};

TEST_F(MovieTest, EveryPictureArrivesInOrderWithTheRightContent) {
  const ContentCase cases[] = {
      {"av.mpg", "av.bgra", plat::FrameFormat::xrgb32, 4, 640},
      {"clip.wmv", "clip.bgra", plat::FrameFormat::argb32, 4, 640},
      // 162 pixels of 3 bytes are 486 bytes: the rows are padded to 488.
      {"odd.mpg", "odd.bgr", plat::FrameFormat::rgb24, 3, 488},
  };
  for (const ContentCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string ref = testenv::read_file(g_fix->path(c.reference));
    Recorder r;
    plat::Movie m;
    ASSERT_TRUE(open(m, c.name, r.options(c.format))) << m.error();
    const int w = m.info().width, h = m.info().height;
    // The bytes of a row that hold pixels, which is also the reference's row length, as its rows
    // have no padding. For odd.mpg that is 486 here against a stride of 488.
    const size_t row = size_t(w) * c.bytes_per_pixel;
    const size_t ref_frames = ref.size() / (row * h);
    // Guards against an empty or stunted reference, with which the comparison below would prove
    // little.
    ASSERT_GT(ref_frames, 20u);
    ASSERT_TRUE(m.play());
    // The end is notified after the last picture, and the checks below rely on that to read frames
    // without the lock.
    ASSERT_TRUE(r.wait_notifications(1));
    EXPECT_EQ(drain(m), std::vector<plat::MovieEvent>{plat::MovieEvent::complete});
    ASSERT_EQ(r.frames.size(), ref_frames);
    for (size_t i = 0; i < r.frames.size(); ++i) {
      const Frame& f = r.frames[i];
      ASSERT_EQ(f.sequence, i);
      ASSERT_EQ(f.width, w);
      ASSERT_EQ(f.height, h);
      ASSERT_EQ(f.stride, c.stride);
      if (i == 0) {
        EXPECT_LT(f.time_us, 50000);
      } else {
        EXPECT_GT(f.time_us, r.frames[i - 1].time_us);
      }
      // Compared row by row so that the padding stays out of it. The sum of the row means divided
      // by h is the mean difference per byte; the limit of 3 out of 255 leaves room for small
      // differences in colour conversion.
      double diff = 0;
      for (int y = 0; y < h; ++y)
        diff +=
            mean_abs_diff(f.pixels.data() + size_t(y) * f.stride,
                          reinterpret_cast<const uint8_t*>(ref.data()) + (i * h + y) * row, row);
      EXPECT_LT(diff / h, 3.0) << "picture " << i;
    }
    EXPECT_FALSE(m.playing());
  }
}

TEST_F(MovieTest, SoundReachesTheVoiceAtTheMovieVolume) {
  for (const char* name : {"av.mpg", "tone.mpa"}) {
    SCOPED_TRACE(name);
    Recorder r;
    plat::Movie m;
    // Set before open, when there is no voice yet: the movie has to remember it and hand it to the
    // voice it opens.
    m.set_volume(-2500);
    ASSERT_TRUE(open(m, name, r.options())) << m.error();
    ASSERT_NE(r.voice, nullptr);
    EXPECT_EQ(r.voice->rate_, 44100);
    EXPECT_EQ(r.voice->channels_, 1);
    EXPECT_EQ(r.voice->volume(), -2500);
    m.set_volume(-20000);  // beyond silent is silent
    EXPECT_EQ(r.voice->volume(), -10000);
    ASSERT_TRUE(m.play());
    ASSERT_TRUE(r.wait_notifications(1));
    EXPECT_EQ(drain(m), std::vector<plat::MovieEvent>{plat::MovieEvent::complete});
    // One second of sound, all of it played before the end is reported.
    EXPECT_NEAR(double(r.voice->total_pushed()), 44100.0, 3000.0);
    EXPECT_EQ(r.voice->queued_frames(), 0u);
  }
}

TEST_F(MovieTest, WithoutAVoiceThePicturesStillPlayToTheEnd) {
  Recorder r;
  plat::MovieOptions o = r.options();
  o.open_voice = [](int, int) { return std::unique_ptr<plat::StreamVoice>(); };  // no device
  plat::Movie m;
  ASSERT_TRUE(open(m, "av.mpg", std::move(o))) << m.error();
  // Taken before play, as the virtual clock can start moving as soon as the movie thread waits.
  const uint64_t start = plat::now_us();
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait_notifications(1));
  EXPECT_GT(r.frame_count(), 25u);
  // Paced by the clock: the virtual clock moved by about the movie's length.
  EXPECT_GE(plat::now_us() - start, 900000u);
}

TEST_F(MovieTest, LatePicturesAreDropped) {
  // Frozen before play, so the movie thread cannot run ahead before the jump below.
  plat::set_auto_advance(false);
  Recorder r;
  r.keep_pixels = false;
  plat::MovieOptions o = r.options();
  o.open_voice = nullptr;  // the clock alone paces the pictures
  plat::Movie m;
  ASSERT_TRUE(open(m, "av.mpg", std::move(o))) << m.error();
  ASSERT_TRUE(m.play());
  // At 30 pictures a second, 700 ms covers about 21 of the 30. Dropping most of those leaves a
  // count between the limits of 5 and 20 checked below.
  plat::advance_clock_ms(700);  // the thread falls 700 ms behind at once
  plat::set_auto_advance(true);
  ASSERT_TRUE(r.wait_notifications(1));
  std::lock_guard<std::mutex> l(r.mu);
  EXPECT_LT(r.frames.size(), 20u);
  EXPECT_GT(r.frames.size(), 5u);
  for (size_t i = 1; i < r.frames.size(); ++i) {
    EXPECT_GT(r.frames[i].time_us, r.frames[i - 1].time_us);
    EXPECT_EQ(r.frames[i].sequence, i);  // counts what was shown
  }
  // The thirtieth picture is due at 29/30 s, about 966667 us.
  EXPECT_NEAR(double(r.frames.back().time_us), 967000.0, 40000.0);  // the last one is on time
}

TEST_F(MovieTest, TheEndIsReportedExactlyOnce) {
  Recorder r;
  plat::Movie m;
  ASSERT_TRUE(open(m, "av.mpg", r.options())) << m.error();
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait_notifications(1));
  // Real time, in which a second report would have the chance to arrive and be counted.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(drain(m).size(), 1u);
  EXPECT_EQ(r.notifications, 1);
  EXPECT_FALSE(m.next_event(nullptr));
}

TEST_F(MovieTest, PauseHoldsStopRewindsAndPlayStartsAgain) {
  // The clock moves only to the deadlines the movie thread waits for, so no picture is ever
  // late; at the fifth and the eighth picture the movie thread itself freezes the clock, which
  // holds the movie there (however slowly this machine runs) until the test acts.
  Recorder r;
  r.keep_pixels = false;
  plat::MovieOptions o = r.options();
  // A copy of the recorder's own callback. The wrapper calls it first, so the count it then reads
  // includes the picture just delivered.
  auto record = o.on_frame;
  o.on_frame = [&r, record](const plat::VideoFrame& f) {
    record(f);
    const size_t n = r.frame_count();
    if (n == 5 || n == 8) plat::set_auto_advance(false);
  };
  plat::Movie m;
  ASSERT_TRUE(open(m, "av.mpg", std::move(o))) << m.error();
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait([&] { return r.frames.size() >= 5; }));
  ASSERT_TRUE(m.pause());
  EXPECT_FALSE(m.playing());
  const size_t held = r.frame_count();
  EXPECT_EQ(held, 5u);
  plat::advance_clock_ms(2000);  // past the end of the movie, had it played on
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(r.frame_count(), held);  // nothing arrives while paused
  EXPECT_TRUE(drain(m).empty());

  ASSERT_TRUE(m.play());  // resumes where it was: the next pictures, none skipped
  plat::set_auto_advance(true);
  // Three more make eight, the count at which the callback freezes the clock again, so stop()
  // below meets a movie that is still under way.
  ASSERT_TRUE(r.wait([&] { return r.frames.size() >= held + 3; }));
  {
    // The lock ends with this block, before stop(): the callbacks take the same mutex, and holding
    // it while calling the movie could leave both threads waiting.
    std::lock_guard<std::mutex> l(r.mu);
    for (size_t i = held; i < held + 3; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(r.frames[i].sequence, i);
      EXPECT_GT(r.frames[i].time_us, r.frames[i - 1].time_us);
      // Neighbours are about 33333 us apart; one skipped picture would make it 66667 and fail.
      EXPECT_LT(r.frames[i].time_us - r.frames[i - 1].time_us, 40000);  // one picture at 30/s
    }
  }
  ASSERT_TRUE(m.stop());
  // Also the index of the first picture of the second pass, whose time is compared with that of
  // picture 0 below.
  const size_t before_restart = r.frame_count();
  plat::advance_clock_ms(2000);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(r.frame_count(), before_restart);
  EXPECT_TRUE(drain(m).empty());

  ASSERT_TRUE(m.play());  // from the start again
  plat::set_auto_advance(true);
  ASSERT_TRUE(r.wait_notifications(1));
  std::lock_guard<std::mutex> l(r.mu);
  ASSERT_GT(r.frames.size(), before_restart);
  EXPECT_EQ(r.frames[before_restart].time_us, r.frames[0].time_us);
  EXPECT_GT(r.frames.size() - before_restart, 25u);
}

TEST_F(MovieTest, RewindWhilePlayingGoesOnFromTheStart) {
  // The clock moves only to the deadlines the movie thread waits for; at the tenth picture the
  // movie thread itself freezes it, which holds the movie there, playing, until the test
  // rewinds it.
  Recorder r;
  r.keep_pixels = false;
  plat::MovieOptions o = r.options();
  auto record = o.on_frame;
  o.on_frame = [&r, record](const plat::VideoFrame& f) {
    record(f);
    // Equality, not "at least": once the count has passed ten, the callback must not freeze the
    // clock again, or the replay would never reach its end.
    if (r.frame_count() == 10) plat::set_auto_advance(false);
  };
  plat::Movie m;
  ASSERT_TRUE(open(m, "clip.wmv", std::move(o))) << m.error();
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait([&] { return r.frames.size() >= 10; }));
  ASSERT_TRUE(m.rewind());
  const size_t mark = r.frame_count();
  EXPECT_TRUE(m.playing());
  plat::set_auto_advance(true);
  ASSERT_TRUE(r.wait_notifications(1));
  std::lock_guard<std::mutex> l(r.mu);
  EXPECT_EQ(r.frames[mark].time_us, r.frames[0].time_us);
  EXPECT_GT(r.frames.size() - mark, 25u);
}

TEST_F(MovieTest, PlayAfterTheEndReportsTheEndOnceMore) {
  Recorder r;
  plat::Movie m;
  ASSERT_TRUE(open(m, "tone.mpa", r.options())) << m.error();
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait_notifications(1));
  // No stop or rewind in between: play at the end has to start over by itself. The first event is
  // left in the queue, so the drain below finds two.
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait_notifications(2));
  EXPECT_EQ(drain(m).size(), 2u);
}

TEST_F(MovieTest, LoopingStartsAgainWithoutReportingTheEnd) {
  Recorder r;
  r.keep_pixels = false;
  plat::MovieOptions o = r.options();
  o.loop = true;
  plat::Movie m;
  ASSERT_TRUE(open(m, "clip.wmv", std::move(o))) << m.error();
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait([&] { return r.frames.size() >= 75; }));  // two and a half passes
  EXPECT_TRUE(m.playing());
  {
    std::lock_guard<std::mutex> l(r.mu);
    // Time runs forward within a pass, so a step back marks a new one; 75 pictures at about 30 a
    // pass contain two such steps.
    int restarts = 0;
    for (size_t i = 1; i < r.frames.size(); ++i)
      if (r.frames[i].time_us < r.frames[i - 1].time_us) ++restarts;
    EXPECT_GE(restarts, 2);
    EXPECT_EQ(r.notifications, 0);
  }
  // Switched off in the middle of a pass: that pass still plays out, and its end is then reported.
  m.set_looping(false);
  ASSERT_TRUE(r.wait_notifications(1));
  EXPECT_EQ(drain(m), std::vector<plat::MovieEvent>{plat::MovieEvent::complete});
}

TEST_F(MovieTest, CloseDuringPlaybackJoinsCleanly) {
  for (const char* name : {"av.mpg", "clip.wmv", "tone.mpa"}) {
    SCOPED_TRACE(name);
    Recorder r;
    r.keep_pixels = false;
    auto m = std::make_unique<plat::Movie>();
    ASSERT_TRUE(open(*m, name, r.options())) << m->error();
    ASSERT_TRUE(m->play());
    // tone.mpa has no pictures, so waiting for three would only run into the time limit.
    if (m->info().has_video) {
      ASSERT_TRUE(r.wait([&] { return r.frames.size() >= 3; }));
    }
    m->close();
    EXPECT_FALSE(m->is_open());
    EXPECT_FALSE(m->play());
    // After close() no callback may come; the short sleep gives a thread still running the chance
    // to show itself.
    const size_t after = r.frame_count();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(r.frame_count(), after);
    // And a playing movie may simply be destroyed.
    ASSERT_TRUE(open(*m, name, r.options())) << m->error();
    ASSERT_TRUE(m->play());
    m.reset();
  }
}

TEST_F(MovieTest, DamagedFilesFailToOpenWithAReason) {
  const std::string good = testenv::read_file(g_fix->path("clip.wmv"));
  std::string noise(20000, '\0');
  uint32_t x = 12345;
  // A linear congruential generator with a fixed seed: the noise is the same in every run, so a
  // failure can be repeated. The unsigned arithmetic wraps by definition, and the top byte is used
  // because the low bits of such a generator repeat soonest.
  for (char& ch : noise) ch = char((x = x * 1103515245u + 12345u) >> 24);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"noise.mpg", noise},
      {"noise.wmv", noise},
      {"noise.mpa", std::string(3000, '\0')},
      {"noise.bin", noise},
      {"empty.avi", ""},
      {"cut.wmv", good.substr(0, 300)},  // only part of the header
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::write_file(g_fix->dir / c.name, c.bytes);
    Recorder r;
    plat::Movie m;
    EXPECT_FALSE(open(m, c.name, r.options()));
    EXPECT_FALSE(m.is_open());
    EXPECT_FALSE(m.error().empty());
    EXPECT_FALSE(m.play());
  }
  plat::Movie m;
  EXPECT_FALSE(m.open(nullptr, plat::Container::probe, {}));
}

TEST_F(MovieTest, AMovieCannotMakeTheDecoderOpenOtherFiles) {
  // A list naming another file beside it, under a name that is probed: the decoder must not
  // follow it (left to itself, it would play av.mpg from the current folder).
  g_fix->path("av.mpg");
  // av.mpg was made just above so that the file the list names really exists; otherwise open could
  // fail merely because it is missing, and the test would prove nothing.
  testenv::write_file(g_fix->dir / "list.dat", "ffconcat version 1.0\nfile av.mpg\n");
  const std::filesystem::path old_dir = std::filesystem::current_path();
  std::filesystem::current_path(g_fix->dir.path());
  Recorder r;
  plat::Movie m;
  const bool opened = open(m, "list.dat", r.options());
  // The current folder belongs to the whole process, so it is put back before anything is checked.
  std::filesystem::current_path(old_dir);
  EXPECT_FALSE(opened);
  EXPECT_FALSE(m.info().has_video);
}

TEST_F(MovieTest, AMovieCutShortPlaysWhatItHasAndEnds) {
  const std::string whole = testenv::read_file(g_fix->path("av.mpg"));
  testenv::write_file(g_fix->dir / "half.mpg", whole.substr(0, whole.size() / 2));
  Recorder r;
  r.keep_pixels = false;
  plat::Movie m;
  ASSERT_TRUE(open(m, "half.mpg", r.options())) << m.error();
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait_notifications(1));
  EXPECT_EQ(drain(m), std::vector<plat::MovieEvent>{plat::MovieEvent::complete});
  EXPECT_GT(r.frame_count(), 5u);
  // A full pass has about 30 pictures, so staying below 28 shows that the cut was felt.
  EXPECT_LT(r.frame_count(), 28u);
}

// A source like an archive member: reads come in small pieces, and seeks can be refused.
class PickySource final : public plat::ByteSource {
 public:
  explicit PickySource(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t read(void* buffer, int64_t count) override {
    // The smallest of the request, 1000 and what is left: with 2500 bytes, a read of 4096 at
    // position 2000 gives 500, and at the end it gives 0.
    const int64_t n = std::min<int64_t>({count, 1000, int64_t(bytes_.size()) - pos_});
    std::memcpy(buffer, bytes_.data() + pos_, size_t(n));
    pos_ += n;
    return n;
  }
  bool seek(int64_t position) override {
    if (refuse->load() || position > int64_t(bytes_.size())) return false;
    pos_ = position;
    return true;
  }
  int64_t size() override { return int64_t(bytes_.size()); }
  // Shared, so that a test can keep the switch after the source has been moved into the movie, and
  // atomic, because the test may flip it while the movie thread reads.
  std::shared_ptr<std::atomic<bool>> refuse = std::make_shared<std::atomic<bool>>(false);

 private:
  std::string bytes_;
  int64_t pos_ = 0;
};

TEST_F(MovieTest, ShortReadsDeliverTheSameMovie) {
  Recorder r;
  plat::Movie m;
  auto src = std::make_unique<PickySource>(testenv::read_file(g_fix->path("av.mpg")));
  ASSERT_TRUE(m.open(std::move(src), plat::Container::mpeg_system, r.options())) << m.error();
  EXPECT_NEAR(double(m.info().duration_us), 1e6, 0.15e6);
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait_notifications(1));
  const std::string ref = testenv::read_file(g_fix->path("av.bgra"));
  // The reference holds packed pictures of 160 * 90 * 4 = 57600 bytes, so its size gives their
  // number.
  EXPECT_EQ(r.frames.size(), ref.size() / (160 * 90 * 4));
  ASSERT_TRUE(m.stop());  // seeking works on our own count of the position
}

TEST_F(MovieTest, ARefusedSeekFailsTheRewindCleanly) {
  Recorder r;
  r.keep_pixels = false;
  plat::Movie m;
  auto src = std::make_unique<PickySource>(testenv::read_file(g_fix->path("av.mpg")));
  // Copied before the move below, after which src no longer points to the source.
  auto refuse = src->refuse;
  ASSERT_TRUE(m.open(std::move(src), plat::Container::mpeg_system, r.options())) << m.error();
  // Refused only from here on, so that opening can still seek freely.
  refuse->store(true);
  ASSERT_TRUE(m.play());
  ASSERT_TRUE(r.wait_notifications(1));
  EXPECT_GT(r.frame_count(), 25u);
  // Stopping includes going back to the start, which the source now refuses; the call reports
  // that, yet the movie must not count as playing.
  EXPECT_FALSE(m.stop());
  EXPECT_FALSE(m.playing());
  ASSERT_TRUE(m.play());  // still at the end: the end is reported again, nothing breaks
  ASSERT_TRUE(r.wait_notifications(2));
  EXPECT_EQ(drain(m).size(), 2u);
}

}  // namespace
