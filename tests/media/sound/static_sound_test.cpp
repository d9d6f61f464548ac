// CDSObj and the static CDSBObj: device start-up, the RIFF walker and what a loaded sound plays.
#include <gtest/gtest.h>

#include "media/sound/ds_obj.h"
#include "tests/media/sound/sound_fixture.h"

namespace {

using namespace soundtest;
using Static = SoundTest;

TEST_F(Static, InitReadsThePrimaryFormatAndControls) {
  EXPECT_EQ(ds.m_initialised, 1);
  EXPECT_EQ(ds.m_primaryFormat.samples_per_sec, 44100u);
  EXPECT_EQ(ds.m_primaryFormat.channels, 2);
  EXPECT_EQ(ds.m_primaryFormat.bits_per_sample, 16);
  EXPECT_EQ(ds.m_hardwarePrimary, 0);
  EXPECT_EQ(ds.m_volumeControl, 1);
  EXPECT_EQ(ds.m_panControl, 1);
  EXPECT_EQ(ds.m_frequencyControl, 1);
  // With hardware allowed the mixer (software only) still ends at a software primary.
  ASSERT_TRUE(ds.Init(nullptr, true));
  EXPECT_EQ(ds.m_hardwarePrimary, 0);
  ds.Release();
  EXPECT_EQ(ds.m_initialised, 0);
  EXPECT_FALSE(ds.m_device);
  ds.Release();  // a second release is harmless
}

TEST_F(Static, PrimaryWithoutVolumeControlLeavesEverySoundWithout) {
  init({.refused_flags = plat::kBufferCtrlVolume});
  EXPECT_EQ(ds.m_volumeControl, 0);
  auto s = signal(400);
  CDSBObj b;
  ASSERT_TRUE(b.Load(&ds, put("a.wav", wav(s, 44100, 1)).c_str(), ""));
  EXPECT_EQ(b.m_volumeControl, 0);
  EXPECT_EQ(b.m_panControl, 1);
  EXPECT_TRUE(b.SetVolume(-10000)) << "no control: success without effect";
  b.Play();
  EXPECT_EQ(left(pump(400)), s);
}

TEST_F(Static, RiffWalkerFindsTheWaveForm) {
  auto s = signal(300);
  const std::string fmt = chunk("fmt ", fmt_body(44100, 1, 16));
  const std::string data = chunk("data", pcm_bytes(s));
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  } cases[] = {
      {"plain", riff("WAVE", fmt + data), true},
      {"LIST skipped", riff("WAVE", chunk("LIST", "INFOabcd") + fmt + data), true},
      {"data before fmt", riff("WAVE", data + fmt), true},
      {"16-byte fmt", riff("WAVE", chunk("fmt ", fmt_body(44100, 1, 16, false)) + data), true},
      {"junk before RIFF, 4-aligned", "junkjunk" + riff("WAVE", fmt + data), true},
      {"junk before RIFF, not aligned", "junk1" + riff("WAVE", fmt + data), false},
      {"other form first", riff("AVI ", chunk("abcd", "12345678")) + riff("WAVE", fmt + data),
       true},
      {"fmt shorter than 16",
       riff("WAVE", chunk("fmt ", fmt_body(44100, 1, 16).substr(0, 14)) + data), false},
      {"no data", riff("WAVE", fmt), false},
      {"data cut short", riff("WAVE", fmt + data).substr(0, 200), false},
      {"no RIFF", std::string(64, 'x'), false},
      {"avg bytes 0",
       riff("WAVE",
            chunk("fmt ", le16(1) + le16(1) + le32(44100) + le32(0) + le16(2) + le16(16)) + data),
       false},
  };
  for (auto& c : cases) {
    CDSBObj b;
    bool ok = b.Load(&ds, put("t.wav", c.bytes).c_str(), "");
    ASSERT_EQ(ok, c.ok) << c.name;
    if (!ok) {
      EXPECT_FALSE(b.m_buffer) << c.name;
      continue;
    }
    ASSERT_EQ(b.m_buffer->size(), s.size() * 2) << c.name;
    b.Play();
    EXPECT_EQ(left(pump(s.size())), s) << c.name;
  }
  CDSBObj missing;
  EXPECT_FALSE(missing.Load(&ds, path("none.wav").c_str(), ""));
}

TEST_F(Static, FormatExtraSizeNeverReachesPastTheChunk) {
  // IMA ADPCM with a 20-byte fmt chunk whose extra-size field claims 16,000 bytes.
  std::string fmt = le16(0x11) + le16(1) + le32(8000) + le32(4055) + le16(256) + le16(4) +
                    le16(16000) + le16(505);
  CDSBObj b;
  ASSERT_TRUE(
      b.Load(&ds,
             put("x.wav", riff("WAVE", chunk("fmt ", fmt) + chunk("data", std::string(512, '\0'))))
                 .c_str(),
             ""));
  EXPECT_EQ(b.m_buffer->format().format_tag, plat::kWaveFormatPcm);
  EXPECT_EQ(b.m_buffer->size(), 2u * 505 * 2);
}

TEST_F(Static, PlaysOnceLoopsStopsAndRewinds) {
  auto s = signal(1000 * 2, 3);
  CDSBObj b;
  ASSERT_TRUE(b.Load(&ds, put("s.wav", wav(s, 44100, 2)).c_str(), ""));
  EXPECT_FALSE(b.IsPlaying());
  ASSERT_TRUE(b.Play());
  EXPECT_TRUE(b.IsPlaying());
  auto out = pump(1200);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 2000), s);
  EXPECT_EQ(std::vector<int16_t>(out.begin() + 2000, out.end()), std::vector<int16_t>(400, 0));
  EXPECT_FALSE(b.IsPlaying());

  ASSERT_TRUE(b.PlayLoop());
  out = pump(2500);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], s[i % s.size()]) << i;
  b.Stop();
  EXPECT_FALSE(b.IsPlaying());
  ASSERT_TRUE(b.Rewind(0));
  b.Play();
  out = pump(10);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.end()),
            std::vector<int16_t>(s.begin(), s.begin() + 20));

  b.Free();
  EXPECT_FALSE(b.m_buffer);
  EXPECT_EQ(b.m_created, 0);
  EXPECT_TRUE(b.Play()) << "without a buffer: success, nothing happens";
  EXPECT_TRUE(b.SetVolume(-100));
  EXPECT_FALSE(b.IsPlaying());
  EXPECT_FALSE(b.Rewind(0));
  for (int16_t v : pump(100)) ASSERT_EQ(v, 0);
}

TEST_F(Static, VolumeAndPanReachTheSamples) {
  std::vector<int16_t> s(256, 16000);
  CDSBObj b;
  ASSERT_TRUE(b.Load(&ds, put("v.wav", wav(s, 44100, 1)).c_str(), ""));
  struct Case {
    int volume, pan;
    int left, right;
  } cases[] = {{0, 0, 16000, 16000},
               {-602, 0, 8000, 8000},
               {-10000, 0, 0, 0},
               {0, -10000, 16000, 0},
               {-2000, 2000, 160, 1600}};
  for (auto& c : cases) {
    ASSERT_TRUE(b.SetVolume(c.volume));
    ASSERT_TRUE(b.SetPan(c.pan));
    b.Rewind(0);
    b.Play();
    auto out = pump(16);
    EXPECT_NEAR(out[20], c.left, 2) << c.volume << "/" << c.pan;
    EXPECT_NEAR(out[21], c.right, 2) << c.volume << "/" << c.pan;
  }
  EXPECT_FALSE(b.SetVolume(1)) << "out of range is refused by the buffer";
}

TEST_F(Static, CompressedWavIsConvertedWhole) {
  auto s = signal(22050 * 2, 5);
  put("src.raw", pcm_bytes(s));
  ASSERT_EQ(0, testenv::run("ffmpeg -loglevel error -y -f s16le -ar 22050 -ac 2 -i " +
                            path("src.raw") + " -c:a adpcm_ima_wav " + path("ima.wav")));
  ASSERT_EQ(0, testenv::run("ffmpeg -loglevel error -y -i " + path("ima.wav") + " -f s16le " +
                            path("ref.raw")));
  auto ref = as_samples(testenv::read_file(tmp / "ref.raw"));
  init({.rate = 22050});
  CDSBObj b;
  ASSERT_TRUE(b.Load(&ds, path("ima.wav").c_str(), ""));
  EXPECT_EQ(b.m_buffer->format().format_tag, plat::kWaveFormatPcm);
  ASSERT_EQ(b.m_buffer->size(), ref.size() * 2);
  b.Play();
  EXPECT_EQ(pump(ref.size() / 2), ref);
}

}  // namespace
