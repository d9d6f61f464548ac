/*
 * Exercises the two ways a member of "movie.fpk" is read, the global g_memStream and separate
 * CFPKStream objects, first byte by byte and then as sources for plat::Movie. The suite builds one
 * archive for its tests, and each test runs with that folder as its current directory, so archive
 * and member names are relative. The ten digits of ten.bin make each read show its own offset.
 * Since g_memStream outlives a test, TearDown closes it. Playback runs on the virtual clock and
 * reports back through the Playback counters.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "media/movie/fpk_stream.h"
#include "media/movie/mem_stream.h"
#include "platform/fs/fs.h"
#include "platform/movie/movie.h"
#include "platform/time/time.h"
#include "tests/support/test_env.h"

namespace {

using namespace std::chrono_literals;

// An archive "movie.fpk" in a temporary folder that is the current directory during a test:
// a movie and a ten-byte member, each stored and ZLC2-packed (the z_ names).
struct Archive {
  testenv::TempDir dir;
  bool ok = true;
  Archive() {
    // The steps are chained with &&, so one failing tool makes the whole command fail and clears
    // ok. ten.bin is listed last because the cut-archive test shortens the file from its end and
    // expects to hit that member.
    const std::string cmd =
        "cd '" + dir.path().string() +
        "' && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x90:rate=30 -f lavfi -i "
        "sine=frequency=440:sample_rate=44100 -t 1 -c:v mpeg1video -q:v 2 -c:a mp2 -f mpeg av.mpg"
        " && ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=160x90:rate=30 -t 1 -c:v wmv2 "
        "-f asf bg.wmv && printf 0123456789 > ten.bin && '" +
        testenv::tool_path("fpk").string() +
        "' pack movie.fpk --layout old --rule 'z_*=zlc2' av.mpg z_av.mpg=av.mpg bg.wmv "
        "z_bg.wmv=bg.wmv z_ten.bin=ten.bin ten.bin";
    ok = testenv::run(cmd) == 0;
  }
};

Archive* g_archive = nullptr;

class MovieStreams : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { g_archive = new Archive; }
  static void TearDownTestSuite() {
    delete g_archive;
    g_archive = nullptr;
  }
  void SetUp() override {
    // A fatal failure here keeps the test body from running, so a missing tool is reported as such
    // and not as a stream error.
    ASSERT_TRUE(g_archive->ok) << "the fixtures could not be made";
    old_dir_ = plat::current_directory();
    ASSERT_TRUE(plat::set_current_directory(plat::from_os_path(g_archive->dir.path().string())));
    plat::use_virtual_clock(true);
  }
  void TearDown() override {
    plat::use_virtual_clock(false);
    // A test that leaves early through a failed ASSERT may still have the member open, and the
    // next test must not inherit it.
    CloseMemStream();
    plat::set_current_directory(old_dir_);
  }
  std::string old_dir_;
};

// Plays a source to its end; the number of pictures shown.
struct Playback {
  std::mutex mu;
  std::condition_variable cv;
  int frames = 0, events = 0;

  // The callbacks keep a pointer to this object, so a Playback has to outlive the Movie that uses
  // them. The tests declare it before the Movie, which is then destroyed first.
  plat::MovieOptions options() {
    plat::MovieOptions o;
    o.on_frame = [this](const plat::VideoFrame&) {
      std::lock_guard<std::mutex> l(mu);
      ++frames;
      cv.notify_all();
    };
    o.on_event = [this] {
      std::lock_guard<std::mutex> l(mu);
      ++events;
      cv.notify_all();
    };
    return o;
  }
  // The count runs on over several plays and is never reset: the first end is awaited with 1, the
  // second with 2. Gives false after 30 seconds of real time.
  bool wait_events(int n) {
    std::unique_lock<std::mutex> l(mu);
    return cv.wait_for(l, 30s, [&] { return events >= n; });
  }
};

TEST_F(MovieStreams, MemStreamOpensOnlyWhatExists) {
  EXPECT_FALSE(OpenMemStream("ten.bin", "missing.fpk"));
  EXPECT_FALSE(OpenMemStream("nothing.bin", "movie.fpk"));
  // The failed opens above left no member behind, and a null pointer is accepted when only the
  // return value is wanted.
  EXPECT_EQ(g_memStream.Size(nullptr), 0);
  ASSERT_TRUE(OpenMemStream("ten.bin", "movie.fpk"));
  int64_t size = -1;
  EXPECT_EQ(g_memStream.Size(&size), 10);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(g_memStream.Alignment(), 1u);
}

TEST_F(MovieStreams, MemStreamReadsAndSeeksWithinTheMember) {
  for (const char* member : {"ten.bin", "z_ten.bin"}) {
    SCOPED_TRACE(member);
    ASSERT_TRUE(OpenMemStream(member, "movie.fpk"));
    uint8_t buf[32] = {};
    // Starts at a value no read here can give, which proves that Read fills it in.
    uint32_t got = 99;
    ASSERT_TRUE(g_memStream.Read(buf, 4, false, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "0123");
    ASSERT_TRUE(g_memStream.Read(buf, 32, false, &got));  // bounded by what is left
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 6), "456789");
    // At the end of the member a read still succeeds and reports zero bytes; CFPKStream::Read
    // below returns false there.
    ASSERT_TRUE(g_memStream.Read(buf, 32, false, &got));
    EXPECT_EQ(got, 0u);

    // The rows run in order on one stream, and a refused seek must leave the position alone. After
    // the read from 2 the position is 5, so the refused -1 is followed by "567" and the refused 11
    // by the last two bytes, "89". Offset 10, just past the last byte, is a valid target.
    const struct {
      int64_t to;
      bool ok;
      const char* then;  // what a read of 3 bytes gives afterwards
    } seeks[] = {{7, true, "789"},  {2, true, "234"}, {-1, false, "567"},
                 {11, false, "89"}, {10, true, ""},   {0, true, "012"}};
    for (const auto& s : seeks) {
      SCOPED_TRACE(s.to);
      EXPECT_EQ(g_memStream.SetPointer(s.to), s.ok);
      ASSERT_TRUE(g_memStream.Read(buf, 3, false, &got));
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), s.then);
    }
    CloseMemStream();
    EXPECT_EQ(g_memStream.Size(nullptr), 0);
  }
}

TEST_F(MovieStreams, MemStreamCountsOnlyTheBytesReallyRead) {
  // The last member's data is cut off at the end of the archive file: the directory promises
  // ten bytes, the file holds four.
  const std::string whole = testenv::read_file(g_archive->dir / "movie.fpk");
  // Taking 6 bytes off the end leaves 10 - 6 = 4 bytes of ten.bin.
  testenv::write_file(g_archive->dir / "cut.fpk", whole.substr(0, whole.size() - 6));
  if (!OpenMemStream("ten.bin", "cut.fpk")) GTEST_SKIP() << "the reader refuses the cut member";
  uint8_t buf[32];
  uint32_t got = 99;
  ASSERT_TRUE(g_memStream.Read(buf, 32, false, &got));
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "0123");
  ASSERT_TRUE(g_memStream.SetPointer(2));
  ASSERT_TRUE(g_memStream.Read(buf, 2, false, &got));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), "23");
}

TEST_F(MovieStreams, AnArchiveMoviePlaysThroughTheMemStream) {
  for (const char* member : {"av.mpg", "z_av.mpg"}) {
    SCOPED_TRACE(member);
    ASSERT_TRUE(OpenMemStream(member, "movie.fpk"));
    Playback p;
    plat::Movie m;
    // The source carries no file name, so the container is chosen from the member's extension.
    ASSERT_TRUE(m.open(CreateMemStreamSource(), plat::container_for_name(member), p.options()))
        << m.error();
    EXPECT_TRUE(m.info().has_audio);
    EXPECT_EQ(m.info().width, 160);
    ASSERT_TRUE(m.play());
    ASSERT_TRUE(p.wait_events(1));
    // One second at 30 pictures a second gives about 30; two may be missing. The counter is not
    // reset, so the second play has to bring it to 56.
    EXPECT_GE(p.frames, 28);
    ASSERT_TRUE(m.stop());  // back to the start of a packed member too
    ASSERT_TRUE(m.play());
    ASSERT_TRUE(p.wait_events(2));
    EXPECT_GE(p.frames, 56);
    // The movie reads from the global stream, so it is closed first.
    m.close();
    CloseMemStream();
  }
}

TEST_F(MovieStreams, FpkStreamOpensMembersOfTheMovieArchive) {
  CFPKStream s;
  uint64_t size = 0;
  uint32_t got = 0;
  uint8_t buf[4];
  EXPECT_FALSE(s.Stat(&size));  // nothing open
  EXPECT_FALSE(s.Read(buf, 4, &got));
  // The lower-case read has no separate count and tells failure by -1.
  EXPECT_EQ(s.read(buf, 4), -1);
  EXPECT_FALSE(s.Open("missing.wmv"));
  ASSERT_TRUE(s.Open("z_ten.bin"));
  ASSERT_TRUE(s.Stat(&size));
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(s.size(), 10);
  EXPECT_FALSE(s.Stat(nullptr));
}

TEST_F(MovieStreams, FpkStreamSeeksFromEveryOriginInPackedMembers) {
  for (const char* member : {"ten.bin", "z_ten.bin"}) {
    SCOPED_TRACE(member);
    CFPKStream s;
    ASSERT_TRUE(s.Open(member));
    uint8_t buf[16];
    uint32_t got = 0;
    ASSERT_TRUE(s.Read(buf, 6, &got));
    EXPECT_EQ(got, 6u);
    // Origin 0 is the start, 1 the current position and 2 the end. The rows build on each other,
    // beginning at 6 after the read above: 6 - 4 = 2, reading "23" moves to 4, then 10 - 3 = 7.
    // The refused moves leave the position where the previous read ended, which is why they expect
    // "56" and "78".
    const struct {
      int64_t move;
      int origin;
      bool ok;
      uint64_t position;
      const char* then;  // a read of 2 bytes afterwards
    } cases[] = {
        {-4, 1, true, 2, "23"},  // backwards from the current position
        {-3, 2, true, 7, "78"},  // from the end
        {1, 0, true, 1, "12"},    {0, 1, true, 3, "34"},
        {-20, 1, false, 5, "56"}, {0, 3, false, 7, "78"},  // no such origin
        {0, 2, true, 10, ""},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.move);
      uint64_t pos = 12345;
      EXPECT_EQ(s.Seek(c.move, c.origin, &pos), c.ok);
      if (c.ok) {
        EXPECT_EQ(pos, c.position);
      }
      // Cleared so that a count left from the previous row cannot pass for this one.
      got = 0;
      const bool read_ok = s.Read(buf, 2, &got);
      EXPECT_EQ(read_ok, got > 0);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), got), c.then);
    }
  }
}

TEST_F(MovieStreams, AMovieBackgroundLoopsFromAPackedMember) {
  auto stream = std::make_unique<CFPKStream>();
  ASSERT_TRUE(stream->Open("z_bg.wmv"));
  Playback p;
  plat::MovieOptions o = p.options();
  o.format = plat::FrameFormat::xrgb32;
  o.loop = true;
  plat::Movie m;
  // The movie takes over the stream here; the test keeps no pointer to it.
  ASSERT_TRUE(m.open(std::move(stream), plat::container_for_name("z_bg.wmv"), std::move(o)))
      << m.error();
  ASSERT_TRUE(m.play());
  std::unique_lock<std::mutex> l(p.mu);
  // 70 pictures are more than two passes of a 30-picture clip, so the loop must have restarted at
  // least twice. An end event also stops the wait, so a broken loop fails at once and not after 30
  // seconds. The lock is declared after the movie and is therefore released before the movie is
  // destroyed, so a callback waiting for the mutex can go on.
  ASSERT_TRUE(p.cv.wait_for(l, 30s, [&] { return p.frames >= 70 || p.events > 0; }));
  EXPECT_EQ(p.events, 0);
}

}  // namespace
