// The sound service heard on the manually clocked mixer: an effect at its attenuation, silence at
// master 0, a BGM change fading over 120 frames of the game's frame, and the background voice
// stepping aside while a character speaks.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "app/resource_media.h"
#include "app/sound_policy.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "tests/media/sound/sound_fixture.h"

namespace {

using namespace soundtest;

constexpr uint32_t kRate = 44100;
constexpr size_t kFrameSamples = kRate / 60;  // one game frame of sound

std::vector<int16_t> Tone(size_t samples, double hz, double amplitude) {
  std::vector<int16_t> v(samples);
  for (size_t i = 0; i < samples; ++i)
    v[i] = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate)));
  return v;
}

double Rms(const std::vector<int16_t>& s) {
  double sum = 0;
  for (int16_t x : s) sum += double(x) * x;
  return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

// The amplitude of one frequency in a stretch of whole periods.
double ToneAmplitude(const std::vector<int16_t>& s, double hz) {
  std::complex<double> sum = 0;
  for (size_t i = 0; i < s.size(); ++i)
    sum += double(s[i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / kRate);
  return 2 * std::abs(sum) / double(s.size());
}

// Loads every channel's member from a file of the test's folder, named by the member.
class FileMedia : public ResourceMedia {
 public:
  std::map<std::string, std::string> files;  // member -> path

  bool LoadSound(CSoundWrap& holder, CDSObj* device, const char* member, const char*) override {
    return ResourceMedia::LoadSound(holder, device, File(member), "");
  }
  bool LoadVoice(COGGS& voice, CDSObj* device, const char* member, const char*) override {
    return ResourceMedia::LoadVoice(voice, device, File(member), "");
  }

 private:
  const char* File(const char* member) {
    auto it = files.find(member);
    return it == files.end() ? "missing" : it->second.c_str();
  }
};

class HeardSound : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    app = std::make_unique<CQuillon>();
    app->media = &media;
    // The application's device is the same manually clocked mixer.
    ASSERT_TRUE(app->sound().device().Init(nullptr, false));
    app->ResetGameState();
    app->ResetConfig();
  }
  void TearDown() override {
    app.reset();
    SoundTest::TearDown();
  }
  // A mono 16-bit WAV of the samples: a second or more streams through two halves.
  void PutWav(const std::string& member, const std::vector<int16_t>& samples) {
    media.files[member] = put(member + ".wav", wav(samples, kRate, 1));
  }

  FileMedia media;
  std::unique_ptr<CQuillon> app;
};

TEST_F(HeardSound, EffectPlaysAtItsAttenuation) {
  // 50 periods of a full-scale 1 kHz tone.
  const std::vector<int16_t> source = Tone(2205, 1000, 32767);
  PutWav("tone", source);
  app->tables().Tables().se[1].name = "tone";
  const struct {
    int32_t master, se;
    double gain;  // 0: silence
  } rows[] = {{100, 50, std::pow(10.0, -602 / 2000.0)},
              {50, 50, std::pow(10.0, -1204 / 2000.0)},
              {100, 100, 1.0},
              {0, 100, 0},
              {100, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.master) + " " + std::to_string(r.se));
    app->system.masterVolume = r.master;
    app->system.seVolume = r.se;
    plat::take_audio_capture(dev());
    ASSERT_EQ(app->sound().PlaySE(1), 0);
    const std::vector<int16_t> heard = left(pump(source.size()));
    if (r.gain == 0) {
      EXPECT_EQ(Rms(heard), 0.0);
    } else {
      EXPECT_NEAR(Rms(heard) / Rms(source), r.gain, r.gain * 0.01);
    }
  }
}

TEST_F(HeardSound, BgmChangeFadesOverItsFramesAndStartsTheNextInTheEndFrame) {
  // Whole periods in one game frame: 600 Hz (10 a frame) and 1200 Hz (20 a frame).
  PutWav("old", Tone(kRate, 600, 16000));
  PutWav("new", Tone(kRate, 1200, 12000));
  app->tables().Tables().bgm[0].name = "old";
  app->tables().Tables().bgm[1].name = "new";
  app->system.bgmVolume = 100;
  ASSERT_TRUE(app->sound().PlayBGM(0));
  await_stream_start(*app->sound().bgm().active);
  EXPECT_NEAR(ToneAmplitude(left(pump(kFrameSamples)), 600), 16000, 160);

  const uint32_t start = app->tick;
  ASSERT_EQ(app->sound().ChangeBGM(1), 0);
  for (uint32_t k = 0; k < 120; ++k) {
    app->UpdateGameStage();
    const std::vector<int16_t> heard = left(pump(kFrameSamples));
    // The old BGM's volume falls linearly from 100 to 0 over the 120 frames.
    const int32_t volume = int32_t((120 - k) * 100 / 120);
    const double expected =
        volume == 0 ? 0 : 16000 * std::pow(10.0, VolumeToAttenuation(volume) / 2000.0);
    EXPECT_NEAR(ToneAmplitude(heard, 600), expected, std::max(expected * 0.01, 2.0)) << k;
    EXPECT_NEAR(ToneAmplitude(heard, 1200), 0, 2.0) << k;
    ASSERT_EQ(app->sound().bgmFade().active, 1) << k;
  }
  // The end frame starts the new BGM at the channel's volume.
  EXPECT_EQ(app->tick, start + 120);
  app->UpdateGameStage();
  EXPECT_EQ(app->sound().bgmFade().active, 0);
  await_stream_start(*app->sound().bgm().active);
  const std::vector<int16_t> heard = left(pump(kFrameSamples));
  EXPECT_NEAR(ToneAmplitude(heard, 1200), 12000, 120);
  EXPECT_NEAR(ToneAmplitude(heard, 600), 0, 2.0);
  EXPECT_EQ(app->game.bgmId, 1);
  EXPECT_EQ(app->game.bgmLoop, 1);
  // It loops.
  pump(kRate - kFrameSamples);
  EXPECT_NEAR(ToneAmplitude(left(pump(kFrameSamples)), 1200), 12000, 120);
}

TEST_F(HeardSound, BackgroundVoiceStepsAsideWhileACharacterSpeaks) {
  // The background voice's member names an Ogg file; a WAV of the same name plays the same way.
  PutWav("0003.ogg", Tone(kRate, 600, 16000));
  // A character voice of 0.1 s at 1200 Hz, encoded as the voice archives hold it.
  put("voice.wav", wav(Tone(4410, 1200, 12000), kRate, 1));
  ASSERT_EQ(0, testenv::run("oggenc -Q -o " + path("voice.ogg") + " " + path("voice.wav")));
  media.files["0001.ogg"] = path("voice.ogg");
  app->system.bgcvVolume = 100;
  ASSERT_EQ(app->sound().PlayBGCV(3, true), 0);
  await_stream_start(*app->sound().bgcv().active);
  app->UpdateGameStage();
  EXPECT_NEAR(ToneAmplitude(left(pump(kFrameSamples)), 600), 16000, 160);

  ASSERT_EQ(app->sound().PlayCV(1, 1, false), 0);
  app->UpdateGameStage();
  EXPECT_FALSE(app->sound().bgcv().IsPlaying());
  std::vector<int16_t> heard = left(pump(kFrameSamples));
  // Only the voice, which its lossy encoding spreads a little.
  EXPECT_LT(ToneAmplitude(heard, 600), 160);
  EXPECT_GT(ToneAmplitude(heard, 1200), 6000);

  pump(4410);  // the voice ends
  EXPECT_FALSE(app->sound().cv().IsPlaying());
  app->UpdateGameStage();
  EXPECT_TRUE(app->sound().bgcv().IsPlaying());
  await_stream_start(*app->sound().bgcv().active);
  heard = left(pump(kFrameSamples));
  EXPECT_NEAR(ToneAmplitude(heard, 600), 16000, 160);
  EXPECT_EQ(app->game.bgcvId, 3);
}

}  // namespace
