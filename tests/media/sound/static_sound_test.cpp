// CDSObj and the static CDSBObj: device start-up, the RIFF walker and what a loaded sound plays.
#include <gtest/gtest.h>

#include "media/sound/ds_obj.h"
#include "tests/media/sound/sound_fixture.h"

namespace {

using namespace soundtest;
using Static = SoundTest;

// SetUp has already run Init with hardware disallowed, so the first checks read that result. The
// second Init then runs on the live object, with no Release in between, and has to succeed there
// too.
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
  // TearDown calls Release once more after the test body, so an object that is already released
  // has to accept the call in any case.
  EXPECT_EQ(ds.m_initialised, 0);
  EXPECT_FALSE(ds.m_device);
  ds.Release();  // a second release is harmless
}

TEST_F(Static, PrimaryWithoutVolumeControlLeavesEverySoundWithout) {
  // This replaces the device SetUp made: init releases it, configures the refusal and runs Init
  // again, because the refusal has to be in place before the primary buffer is requested.
  init({.refused_flags = plat::kBufferCtrlVolume});
  EXPECT_EQ(ds.m_volumeControl, 0);
  auto s = signal(400);
  CDSBObj b;
  ASSERT_TRUE(b.Load(&ds, put("a.wav", wav(s, 44100, 1)).c_str(), ""));
  EXPECT_EQ(b.m_volumeControl, 0);
  EXPECT_EQ(b.m_panControl, 1);
  EXPECT_TRUE(b.SetVolume(-10000)) << "no control: success without effect";
  b.Play();
  // The samples have to come out at full level. Had the -10000 reached the buffer, the capture
  // would be silent, so this proves that the successful SetVolume did nothing.
  EXPECT_EQ(left(pump(400)), s);
}

// Each row gives the exact flag word expected on the primary, a static and a streaming buffer.
// Whole words are compared, so an extra flag fails the test just as a missing one does.
TEST_F(Static, BufferFlagsFollowThePrimaryAndTheRefusals) {
  using namespace plat;
  constexpr uint32_t kControls = kBufferCtrlVolume | kBufferCtrlPan | kBufferCtrlFrequency;
  constexpr uint32_t kStaticBase = kBufferGetCurrentPosition2 | kBufferGlobalFocus;
  constexpr uint32_t kStreamBase = kStaticBase | kBufferCtrlPositionNotify;
  const struct {
    const char* name;
    uint32_t refused;
    bool allowHardware;
    bool hardwarePrimary;  // forced after Init: the mixer never grants a hardware primary
    uint32_t primary, statik, stream;  // granted flags; 0 = no buffer
  } cases[] = {
      {"no location asked: software", 0, false, false, kBufferPrimary | kControls,
       kStaticBase | kBufferLocSoftware | kControls, kStreamBase | kBufferLocSoftware | kControls},
      {"hardware allowed, software granted", 0, true, false,
       kBufferPrimary | kBufferLocSoftware | kControls,
       kStaticBase | kBufferLocSoftware | kControls, kStreamBase | kBufferLocSoftware | kControls},
      {"no software location: static without one, no stream", kBufferLocSoftware, true, false,
       kBufferPrimary | kControls, kStaticBase | kControls, 0},
      {"no pan control anywhere", kBufferCtrlPan, false, false,
       kBufferPrimary | kBufferCtrlVolume | kBufferCtrlFrequency,
       kStaticBase | kBufferLocSoftware | kBufferCtrlVolume | kBufferCtrlFrequency,
       kStreamBase | kBufferLocSoftware | kBufferCtrlVolume | kBufferCtrlFrequency},
      {"no frequency control anywhere", kBufferCtrlFrequency, false, false,
       kBufferPrimary | kBufferCtrlVolume | kBufferCtrlPan,
       kStaticBase | kBufferLocSoftware | kBufferCtrlVolume | kBufferCtrlPan,
       kStreamBase | kBufferLocSoftware | kBufferCtrlVolume | kBufferCtrlPan},
      {"hardware primary: static falls back to software, stream is static", 0, false, true,
       kBufferPrimary | kControls, kStaticBase | kBufferLocSoftware | kControls,
       kStreamBase | kBufferStatic | kControls},
      {"hardware primary, no software: static without a location", kBufferLocSoftware, false, true,
       kBufferPrimary | kControls, kStaticBase | kControls,
       kStreamBase | kBufferStatic | kControls},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    init({.refused_flags = c.refused});
    // init always passes false for hardware, so Init runs a second time with the row's own
    // setting. The refusals configured by init still apply to it.
    ASSERT_TRUE(ds.Init(nullptr, c.allowHardware));
    ASSERT_TRUE(ds.m_primary);
    EXPECT_EQ(ds.m_primary->flags(), c.primary);
    EXPECT_EQ(ds.m_hardwarePrimary, 0);
    // Written after Init and before the two create calls, since both choose their location flags
    // by it. The first and sixth rows differ only here, and the stream's flags change from
    // kBufferLocSoftware to kBufferStatic.
    ds.m_hardwarePrimary = c.hardwarePrimary ? 1 : 0;

    CDSBObj statik, stream;
    // The return value and the buffer pointer are checked separately, so a failed call that leaves
    // a buffer behind, or a success without one, is caught.
    EXPECT_EQ(ds.CreateStaticBuffer(&statik, nullptr, 400), c.statik != 0);
    ASSERT_EQ(bool(statik.m_buffer), c.statik != 0);
    if (statik.m_buffer) {
      EXPECT_EQ(statik.m_buffer->flags(), c.statik);
      EXPECT_EQ(statik.m_created, 1);
      EXPECT_EQ(statik.m_hardware, 0);
      EXPECT_EQ(statik.m_panControl, (c.statik & kBufferCtrlPan) ? 1 : 0);
      EXPECT_EQ(statik.m_frequencyControl, (c.statik & kBufferCtrlFrequency) ? 1 : 0);
      // Without a format the buffer takes the primary's.
      EXPECT_EQ(std::memcmp(&statik.m_buffer->format(), &ds.m_primaryFormat, 16), 0);
      // A setter without its control succeeds and changes nothing.
      EXPECT_TRUE(statik.SetPan(-10000));
      // SetPan returned true either way, so only the buffer's own value tells the cases apart:
      // -10000 with the control, still 0 without it.
      EXPECT_EQ(statik.m_buffer->pan(), statik.m_panControl ? -10000 : 0);
      EXPECT_TRUE(statik.SetFrequency(22050));
      EXPECT_EQ(statik.m_buffer->frequency(), statik.m_frequencyControl ? 22050u : 44100u);
    }
    // Rate and channel count differ from the 44100 Hz stereo primary, so the 22050 read back below
    // can only come from the format passed in.
    WaveFormat mono = pcm_format(22050, 1, 16);
    EXPECT_EQ(ds.CreateStreamingBuffer(&stream, &mono, 400), c.stream != 0);
    ASSERT_EQ(bool(stream.m_buffer), c.stream != 0);
    EXPECT_EQ(stream.m_created, c.stream != 0 ? 1 : 0);
    if (stream.m_buffer) {
      EXPECT_EQ(stream.m_buffer->flags(), c.stream);
      EXPECT_EQ(stream.m_hardware, 0);
      EXPECT_EQ(stream.m_buffer->format().samples_per_sec, 22050u);
    }
  }
}

TEST_F(Static, FailedInitLeavesNoDeviceAndASecondInitWorks) {
  // Only the address matters: it stands in for a window handle and is compared with m_window after
  // the Init that succeeds.
  int window = 0;
  // Configured directly rather than through init, which asserts that Init succeeds. The device
  // from SetUp is still live, so the checks below also show that a failed Init drops the earlier
  // device and does not keep the window it was given.
  plat::configure_audio(
      {.backend = plat::AudioBackend::Manual, .refused_flags = plat::kBufferPrimary});
  EXPECT_FALSE(ds.Init(&window, true)) << "no primary buffer in any combination";
  EXPECT_FALSE(ds.m_device);
  EXPECT_FALSE(ds.m_primary);
  EXPECT_EQ(ds.m_initialised, 0);
  EXPECT_EQ(ds.m_window, nullptr);
  CDSBObj b;
  // Creation is tried from both sides, through the device object and through the sound's own
  // CreateBuffer. Both must report failure and leave the sound without a buffer.
  EXPECT_FALSE(ds.CreateStaticBuffer(&b, nullptr, 400)) << "no device";
  EXPECT_FALSE(b.CreateBuffer(&ds, nullptr, 400));
  EXPECT_FALSE(b.m_buffer);
  EXPECT_EQ(b.m_created, 0);

  // The new configuration names no refused flags, so the same CDSObj must recover from its failed
  // Init without a Release by the caller.
  plat::configure_audio({.backend = plat::AudioBackend::Manual});
  ASSERT_TRUE(ds.Init(&window, false));
  EXPECT_EQ(ds.m_window, &window);
  EXPECT_EQ(ds.m_initialised, 1);
}

// Records the calls that reach the overridable slots, and the volume the buffer had at Stop.
struct Recorder : CDSBObj {
  std::vector<std::string> calls;
  // Each override logs first and forwards to CDSBObj afterwards, so the list is in call order and
  // the calls a base method makes appear after its own entry.
  bool SetVolume(int32_t v) override {
    calls.push_back("SetVolume " + std::to_string(v));
    return CDSBObj::SetVolume(v);
  }
  void Stop() override {
    // Without a buffer the logged volume is 1, which SetVolume refuses as out of range, so it
    // cannot be mistaken for a real one. The playing state is read before the base Stop changes
    // it.
    calls.push_back("Stop at " + std::to_string(m_buffer ? m_buffer->volume() : 1) +
                    (m_buffer && m_buffer->playing() ? " playing" : ""));
    CDSBObj::Stop();
  }
  void Free() override {
    calls.push_back("Free");
    CDSBObj::Free();
  }
};

TEST_F(Static, FreeSilencesThenStopsThroughTheOverridableSlots) {
  using Calls = std::vector<std::string>;
  const struct {
    const char* name;
    // The lambdas capture nothing, which lets them convert to this plain function pointer; the
    // device and the sound therefore come in as arguments.
    void (*act)(CDSObj&, Recorder&);
    Calls calls;
  } cases[] = {
      {"Free", [](CDSObj&, Recorder& r) { r.Free(); },
       Calls{"Free", "SetVolume -10000", "Stop at -10000 playing"}},
      {"a new static buffer frees the old one through the slot",
       [](CDSObj& d, Recorder& r) { d.CreateStaticBuffer(&r, nullptr, 400); },
       Calls{"Free", "SetVolume -10000", "Stop at -10000 playing"}},
      {"a new streaming buffer frees the old one directly",
       [](CDSObj& d, Recorder& r) { d.CreateStreamingBuffer(&r, nullptr, 400); },
       Calls{"SetVolume -10000", "Stop at -10000 playing"}},
      {"Rewind stops through the slot", [](CDSObj&, Recorder& r) { r.Rewind(0); },
       Calls{"Stop at -500 playing"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder r;
    ASSERT_TRUE(r.Load(&ds, put("f.wav", wav(signal(400), 44100, 1)).c_str(), ""));
    // A volume other than -10000 shows whether an action silences the sound before stopping it:
    // Free logs "Stop at -10000", while Rewind logs "Stop at -500".
    ASSERT_TRUE(r.SetVolume(-500));
    // Looping keeps the sound from ending by itself, so " playing" in the log depends only on the
    // order of the calls under test.
    ASSERT_TRUE(r.PlayLoop());
    // Drops whatever Load, SetVolume and PlayLoop logged, leaving only the calls made by the
    // action itself.
    r.calls.clear();
    c.act(ds, r);
    EXPECT_EQ(r.calls, c.calls);
  }
}

TEST_F(Static, RiffWalkerFindsTheWaveForm) {
  auto s = signal(300);
  const std::string fmt = chunk("fmt ", fmt_body(44100, 1, 16));
  const std::string data = chunk("data", pcm_bytes(s));
  // A RIFF header is found only at a multiple of four bytes: eight bytes of junk are skipped, five
  // are not, and the 28-byte AVI form leaves the next header aligned. In the cut file the data
  // body starts at byte 46, so 154 of its stated 600 bytes remain and the load is refused.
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
    // Asserted before playing: 300 samples of 16 bits make 600 bytes, whatever chunks surround
    // them.
    ASSERT_EQ(b.m_buffer->size(), s.size() * 2) << c.name;
    b.Play();
    EXPECT_EQ(left(pump(s.size())), s) << c.name;
  }
  CDSBObj missing;
  EXPECT_FALSE(missing.Load(&ds, path("none.wav").c_str(), ""));
}

// The 20-byte chunk holds 16 bytes of base format, the 2-byte extra size and just 2 bytes of extra
// data, so the claimed 16,000 must be cut to what is there.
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
  // The 512 data bytes are two 256-byte blocks. Each has a 4-byte header holding one sample and
  // 252 bytes with two samples each, 505 in all, so the PCM takes 2 * 505 * 2 = 2020 bytes.
  EXPECT_EQ(b.m_buffer->size(), 2u * 505 * 2);
}

TEST_F(Static, PlaysOnceLoopsStopsAndRewinds) {
  auto s = signal(1000 * 2, 3);
  CDSBObj b;
  ASSERT_TRUE(b.Load(&ds, put("s.wav", wav(s, 44100, 2)).c_str(), ""));
  EXPECT_FALSE(b.IsPlaying());
  ASSERT_TRUE(b.Play());
  EXPECT_TRUE(b.IsPlaying());
  // 1200 frames are 2400 interleaved samples: the 2000 of the sound, then 400 that must be
  // silence.
  auto out = pump(1200);
  EXPECT_EQ(std::vector<int16_t>(out.begin(), out.begin() + 2000), s);
  EXPECT_EQ(std::vector<int16_t>(out.begin() + 2000, out.end()), std::vector<int16_t>(400, 0));
  EXPECT_FALSE(b.IsPlaying());

  // No Rewind comes first: after a natural end the sound must start from its first sample again.
  // The 2500 frames cover two and a half passes, so the wrap is checked twice.
  ASSERT_TRUE(b.PlayLoop());
  out = pump(2500);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], s[i % s.size()]) << i;
  b.Stop();
  EXPECT_FALSE(b.IsPlaying());
  // The loop was stopped 500 frames into its third pass, so the start can only be heard again if
  // Rewind really moves the position.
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
  // Unlike Play and SetVolume, Rewind reports failure when there is no buffer.
  EXPECT_FALSE(b.Rewind(0));
  for (int16_t v : pump(100)) ASSERT_EQ(v, 0);
}

TEST_F(Static, VolumeAndPanReachTheSamples) {
  std::vector<int16_t> s(256, 16000);
  CDSBObj b;
  ASSERT_TRUE(b.Load(&ds, put("v.wav", wav(s, 44100, 1)).c_str(), ""));
  // Volume and pan are in hundredths of a decibel. -602 halves 16000 to 8000. In the last case
  // -2000 is a factor of ten, giving 1600 on both sides, and a pan of 2000 takes the left down by
  // another ten to 160.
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
    // Indices 20 and 21 are the left and right samples of frame 10. The source is constant, so any
    // frame would do, and the tolerance of 2 allows for rounding in the gain.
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
  // ffmpeg's own decode of the file is the reference, not the original signal, because ADPCM is
  // lossy.
  ASSERT_EQ(0, testenv::run("ffmpeg -loglevel error -y -i " + path("ima.wav") + " -f s16le " +
                            path("ref.raw")));
  auto ref = as_samples(testenv::read_file(tmp / "ref.raw"));
  // The device runs at the sound's own rate so that no resampling alters the samples and they can
  // be compared exactly. The files survive the new init, which only replaces the device.
  init({.rate = 22050});
  CDSBObj b;
  ASSERT_TRUE(b.Load(&ds, path("ima.wav").c_str(), ""));
  EXPECT_EQ(b.m_buffer->format().format_tag, plat::kWaveFormatPcm);
  ASSERT_EQ(b.m_buffer->size(), ref.size() * 2);
  b.Play();
  EXPECT_EQ(pump(ref.size() / 2), ref);
}

}  // namespace
