// COGG and COGGS: Ogg Vorbis members play exactly what libvorbisfile (through oggdec) decodes
// from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <thread>

#include "media/sound/dsb_stream.h"
#include "media/sound/ogg.h"
#include "tests/media/sound/sound_fixture.h"

namespace {

using namespace soundtest;

class Ogg : public SoundTest {
 protected:
  // Encodes a generated signal; returns the path of the .ogg file.
  std::string make_ogg(const std::string& name, double seconds, uint32_t rate, uint16_t channels,
                       uint32_t seed = 1) {
    auto s = signal(size_t(seconds * rate) * channels, seed);
    put(name + ".wav", wav(s, rate, channels));
    std::string ogg = path(name + ".ogg");
    EXPECT_EQ(0, testenv::run("oggenc -Q -o " + ogg + " " + path(name + ".wav")));
    return ogg;
  }
  // The whole stream as libvorbisfile decodes it: 16-bit signed little-endian from oggdec.
  static std::vector<int16_t> decode(const std::string& file) {
    const std::string raw = file + ".raw";
    if (testenv::run("oggdec -Q -R -b 16 -e 0 -s 1 -o " + raw + " " + file) != 0) return {};
    return as_samples(testenv::read_file(raw));
  }
  static std::vector<int16_t> mono(const std::vector<int16_t>& stereo) { return left(stereo); }
};

TEST_F(Ogg, HalfIsHalfASecondOfWholeFrames) {
  struct Case {
    uint32_t rate;
    uint16_t channels;
    uint32_t half;
  } cases[] = {{44100, 2, 88200}, {22050, 1, 22050}, {11025, 1, 11024}, {11025, 2, 22048}};
  for (auto& c : cases) {
    std::string f = make_ogg("h" + std::to_string(c.rate) + "_" + std::to_string(c.channels), 0.3,
                             c.rate, c.channels);
    COGG o;
    ASSERT_TRUE(o.Load(&ds, f.c_str(), ""));
    EXPECT_EQ(o.m_halfSize, c.half) << c.rate;
    EXPECT_EQ(o.m_buffer->size(), 2 * c.half) << c.rate;
    EXPECT_EQ(o.m_format.bits_per_sample, 16);
    EXPECT_EQ(o.m_format.channels, c.channels);
  }
}

TEST_F(Ogg, StreamPlaysTheWholeDecodeThenStops) {
  std::string f = make_ogg("a", 3.2, 44100, 2, 3);
  auto want = decode(f);
  ASSERT_FALSE(want.empty());
  COGG o;
  ASSERT_TRUE(o.Load(&ds, f.c_str(), ""));
  // Load decodes five of the ring's six halves ahead and copies the first into the buffer.
  EXPECT_EQ(o.m_writePos, 5 * 88200u);
  EXPECT_EQ(o.m_readPos, 88200u);
  EXPECT_EQ(o.m_endMark, 0u);
  EXPECT_EQ(o.m_endState, 0);
  ASSERT_TRUE(stream_play(o, false));
  EXPECT_FALSE(o.Play()) << "a thread runs already";
  auto out = pump(want.size() / 2 + 44100);
  ASSERT_GE(out.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + want.size(), out.end(), [](int16_t v) { return v == 0; }));
  for (int i = 0; i < 40 && o.m_running; ++i) pump(22050);
  EXPECT_FALSE(o.m_buffer->playing());
  EXPECT_EQ(o.m_running, 0);
  // After the natural end PlayLoop starts again at the beginning.
  ASSERT_TRUE(stream_play(o, true));
  out = pump(want.size() / 2);
  EXPECT_EQ(out, want);
  o.Stop();
  EXPECT_FALSE(o.m_thread.joinable());
}

TEST_F(Ogg, AStreamPlaysFromTheMomentPlayReturnsHoweverLateItsThreadRuns) {
  std::string f = make_ogg("now", 1.0, 44100, 2, 11);
  COGG o;
  ASSERT_TRUE(o.Load(&ds, f.c_str(), ""));
  for (bool loop : {false, true}) {
    ASSERT_TRUE(loop ? o.PlayLoop() : o.Play()) << loop;
    // No wait for the thread: the buffer runs already, so the next mix plays it.
    EXPECT_TRUE(o.m_buffer->playing()) << loop;
    EXPECT_TRUE(o.IsPlaying()) << loop;
    o.Stop();
    EXPECT_FALSE(o.m_buffer->playing()) << loop;
    EXPECT_FALSE(o.m_thread.joinable()) << loop;
  }
}

TEST_F(Ogg, OddRatesPlayPastTwoAndAHalfSeconds) {
  init({.rate = 11025});
  std::string f = make_ogg("odd", 4.0, 11025, 1, 5);
  auto want = decode(f);
  COGG o;
  ASSERT_TRUE(o.Load(&ds, f.c_str(), ""));
  ASSERT_TRUE(stream_play(o, false));
  auto out = mono(pump(want.size() + 11025));
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
}

TEST_F(Ogg, ShortStreamEndsAfterOneHalfOfSilence) {
  std::string f = make_ogg("short", 0.2, 44100, 2, 7);
  auto want = decode(f);
  COGG o;
  ASSERT_TRUE(o.Load(&ds, f.c_str(), ""));
  EXPECT_EQ(o.m_endMark, o.m_halfSize);
  EXPECT_EQ(o.m_endState, 1);
  ASSERT_TRUE(stream_play(o, false));
  auto out = pump(44100 + 100);
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  EXPECT_TRUE(std::all_of(out.begin() + want.size(), out.end(), [](int16_t v) { return v == 0; }));
  for (int i = 0; i < 20 && o.m_running; ++i) pump(2205);
  EXPECT_FALSE(o.m_buffer->playing());
}

TEST_F(Ogg, ALoopedStreamRunsOnWithoutAPauseAtItsLoopPoint) {
  // Each pass follows the last sample of the one before at once: shorter than one half, ending
  // inside the five halves decoded at load, on a half boundary, and longer than the ring.
  const struct {
    const char* name;
    double seconds;
  } cases[] = {{"tiny", 0.2}, {"short", 1.3}, {"even", 2.0}, {"long", 3.2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string f = make_ogg(c.name, c.seconds, 44100, 2, 9);
    auto want = decode(f);
    ASSERT_FALSE(want.empty());
    COGG o;
    ASSERT_TRUE(o.Load(&ds, f.c_str(), ""));
    ASSERT_TRUE(stream_play(o, true));
    const size_t passes = size_t(7.0 / c.seconds) + 2;
    auto out = pump(passes * want.size() / 2);
    ASSERT_EQ(out.size(), passes * want.size());
    for (size_t pass = 0; pass < passes; ++pass) {
      auto at = out.begin() + ptrdiff_t(pass * want.size());
      const size_t wrong = size_t(std::mismatch(want.begin(), want.end(), at).first - want.begin());
      if (wrong == want.size()) continue;
      const size_t silent = size_t(std::find_if(at + ptrdiff_t(wrong), out.end(),
                                                [](int16_t v) { return v != 0; }) -
                                   (at + ptrdiff_t(wrong)));
      ADD_FAILURE() << "pass " << pass << " differs " << wrong << " samples in, followed by "
                    << silent / 2 << " frames of silence";
      break;
    }
    EXPECT_TRUE(o.m_running);
    o.Stop();
    EXPECT_EQ(o.m_running, 0);
  }
}

TEST_F(Ogg, PlayLoopAfterTheEndWasDecodedGoesOnIntoTheStart) {
  // Stopped after the decoder met the end but before it was heard: the loop resumes where it
  // stopped, plays to the end, and the start follows the last sample at once.
  std::string f = make_ogg("mid", 3.2, 44100, 2, 21);
  auto want = decode(f);
  COGG o;
  ASSERT_TRUE(o.Load(&ds, f.c_str(), ""));
  ASSERT_TRUE(stream_play(o, false));
  auto out = pump(30000);  // inside a half: a stop on a boundary would see it again at Play
  o.Stop();
  ASSERT_NE(o.m_endMark, 0u) << "the end is in the ring already";
  ASSERT_TRUE(stream_play(o, true));
  auto rest = pump(44100 * 4);
  out.insert(out.end(), rest.begin(), rest.end());
  ASSERT_GE(out.size(), want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
  // A second of the second pass, right behind the first.
  ASSERT_GE(out.size(), want.size() + 2 * 44100);
  EXPECT_TRUE(std::equal(want.begin(), want.begin() + 2 * 44100, out.begin() + want.size()));
  o.Stop();
}

TEST_F(Ogg, ADecodingErrorEndsTheStreamLikeItsEnd) {
  std::string f = make_ogg("hole", 3.0, 44100, 2, 23);
  auto want = decode(f);
  std::string bytes = testenv::read_file(f);
  for (size_t i = bytes.size() * 6 / 10; i < bytes.size() * 6 / 10 + 64; ++i) bytes[i] ^= 0x5A;
  COGG o;
  ASSERT_TRUE(o.Load(&ds, put("hole2.ogg", bytes).c_str(), ""));
  ASSERT_TRUE(stream_play(o, false));
  auto out = pump(want.size() / 2 + 44100 * 2);
  for (int i = 0; i < 40 && o.m_running; ++i) pump(22050);
  EXPECT_EQ(o.m_running, 0) << "the thread ends after the closing silence";
  size_t last = out.size();
  while (last > 0 && out[last - 1] == 0) --last;
  EXPECT_LT(last, want.size() * 7 / 10) << "nothing after the damaged page plays";
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 44100 * 2, want.begin()));
}

TEST_F(Ogg, StopResumeAndRewind) {
  std::string f = make_ogg("r", 3.0, 44100, 2, 11);
  auto want = decode(f);
  COGG o;
  ASSERT_TRUE(o.Load(&ds, f.c_str(), ""));
  ASSERT_TRUE(stream_play(o, false));
  auto first = pump(30000);
  o.Stop();
  EXPECT_FALSE(o.m_thread.joinable());
  EXPECT_FALSE(o.m_buffer->playing());
  EXPECT_EQ(first, std::vector<int16_t>(want.begin(), want.begin() + 60000));
  EXPECT_TRUE(o.Rewind(0));
  ASSERT_TRUE(stream_play(o, false));
  EXPECT_FALSE(o.Rewind(0)) << "while a thread runs";
  EXPECT_EQ(pump(30000), first);
}

TEST_F(Ogg, WholeDecodedVoicePlaysFromAStaticBuffer) {
  std::string f = make_ogg("v", 0.7, 44100, 1, 13);
  auto want = decode(f);
  COGGS v;
  ASSERT_TRUE(v.Load(&ds, f.c_str(), ""));
  EXPECT_EQ(v.m_buffer->size(), want.size() * 2);
  v.Play();
  EXPECT_EQ(mono(pump(want.size())), want);
  EXPECT_FALSE(v.IsPlaying() && pump(1).size() && v.IsPlaying());

  COGGS bad;
  EXPECT_FALSE(bad.Load(&ds, put("not.ogg", wav(signal(1000), 44100, 1)).c_str(), ""));
  EXPECT_FALSE(bad.m_buffer);
  COGG badStream;
  EXPECT_FALSE(badStream.Load(&ds, path("not.ogg").c_str(), ""));
  EXPECT_FALSE(badStream.m_buffer);
  EXPECT_FALSE(badStream.Play());
}

TEST_F(Ogg, PlayAndStopFromTwoThreadsLeaveNoThreadBehind) {
  // Both streamed sounds start and stop their thread under one lock: calls from two threads at
  // once never race on the thread object, and the last Stop leaves nothing running.
  std::string f = make_ogg("race", 1.0, 44100, 2, 35);
  put("race.wav", wav(signal(30000 * 2, 37), 44100, 2));
  COGG ogg;
  CDSBSObj wave;
  ASSERT_TRUE(ogg.Load(&ds, f.c_str(), ""));
  ASSERT_TRUE(wave.Load(&ds, path("race.wav").c_str(), ""));
  const struct {
    const char* name;
    CHalfStream* sound;
  } cases[] = {{"COGG", &ogg}, {"CDSBSObj", &wave}};
  for (const auto& c : cases) {
    std::latch start(2);
    std::thread player([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 100; ++i) i % 2 ? c.sound->Play() : c.sound->PlayLoop();
    });
    std::thread stopper([&] {
      start.arrive_and_wait();
      for (int i = 0; i < 100; ++i) c.sound->Stop();
    });
    player.join();
    stopper.join();
    c.sound->Stop();
    EXPECT_FALSE(c.sound->m_thread.joinable()) << c.name;
    EXPECT_EQ(c.sound->m_running, 0) << c.name;
    EXPECT_FALSE(c.sound->m_buffer->playing()) << c.name;
  }
}

TEST_F(Ogg, ArchiveMembersPlayTogether) {
  auto fpk = testenv::tool_path("fpk");
  if (!std::filesystem::exists(fpk)) GTEST_SKIP() << "the fpk tool is not built";
  std::string a = make_ogg("bgm", 2.0, 44100, 2, 15);
  std::string b = make_ogg("se", 1.5, 44100, 2, 17);
  auto pcm = signal(30000 * 2, 19);
  put("w.wav", wav(pcm, 44100, 2));
  std::string archive = path("snd.fpk");
  ASSERT_EQ(0, testenv::run(fpk.string() + " pack " + archive + " --pack zlc2 bgm.ogg=" + a +
                            " se.ogg=" + b + " w.wav=" + path("w.wav")));
  auto wa = decode(a), wb = decode(b);
  COGG oa, ob;
  ASSERT_TRUE(oa.Load(&ds, "bgm.ogg", archive.c_str()));
  ASSERT_TRUE(ob.Load(&ds, "se.ogg", archive.c_str()));
  ob.SetPan(10000);   // right only
  oa.SetPan(-10000);  // left only
  // The second starts a little later: two notifications in one stretch would let the pump go on
  // once the first of the two threads has answered.
  constexpr size_t kLag = 1000;
  ASSERT_TRUE(stream_play(oa, false));
  auto out = pump(kLag);
  ASSERT_TRUE(stream_play(ob, false));
  auto rest = pump(44100 * 2);
  out.insert(out.end(), rest.begin(), rest.end());
  for (size_t i = 0; i < kLag; ++i) ASSERT_EQ(out[2 * i + 1], 0) << i;
  for (size_t i = 0; i < wb.size() / 2; ++i) {
    ASSERT_EQ(out[2 * i], wa[2 * i]) << i;
    ASSERT_EQ(out[2 * (i + kLag) + 1], wb[2 * i + 1]) << i;
  }
  oa.Stop();
  ob.Stop();
  // A ZLC2-packed WAV member loads too.
  CDSBObj w;
  ASSERT_TRUE(w.Load(&ds, "w.wav", archive.c_str()));
  w.Play();
  EXPECT_EQ(pump(30000), pcm);
}

}  // namespace
