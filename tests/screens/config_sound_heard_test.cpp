// The Sound page's voice sliders heard on the manually clocked mixer: the voice volume slider
// takes the last test voice's slot volume with it, a slot's slider follows that slot's test
// voice, and before any test voice no slot volume applies.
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
#include "platform/audio/vorbis_decoder.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "screens/config_pages.h"
#include "tests/media/sound/sound_fixture.h"
#include "screens/config_screen_state.h"

namespace {

constexpr uint32_t kRate = 44100;
constexpr size_t kFrameSamples = kRate / 60;
constexpr double kVoiceHz = 1200;  // whole periods in four game frames
constexpr double kAmplitude = 12000;

double ToneAmplitude(const std::vector<int16_t>& s, double hz) {
  std::complex<double> sum = 0;
  for (size_t i = 0; i < s.size(); ++i)
    sum += double(s[i]) * std::polar(1.0, -2 * M_PI * hz * double(i) / kRate);
  return 2 * std::abs(sum) / double(s.size());
}

// Every voice member is the one test voice file.
class VoiceMedia : public ResourceMedia {
 public:
  std::string file;
  bool LoadVoice(COGGS& voice, CDSObj* device, const char*, const char*) override {
    return ResourceMedia::LoadVoice(voice, device, file.c_str(), "");
  }
};

class ConfigSoundHeard : public soundtest::SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    // Two seconds of a steady tone, encoded as the voice archives hold voices.
    std::vector<int16_t> pcm(kRate * 2);
    for (size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = int16_t(kAmplitude * std::sin(2 * M_PI * kVoiceHz * double(i) / kRate));
    std::vector<uint8_t> ogg;
    ASSERT_TRUE(plat::encode_vorbis(pcm.data(), pcm.size(), 1, kRate, 0.6f, 9010, &ogg));
    media.file = put("voice.ogg", std::string(ogg.begin(), ogg.end()));
    app = std::make_unique<CQuillon>();
    app->media = &media;
    ASSERT_TRUE(app->sound().device().Init(nullptr, false));
    app->ResetGameState();
    app->ResetConfig();
    app->configScreen->testVoice = -1;
  }
  void TearDown() override {
    app.reset();
    SoundTest::TearDown();
  }
  // The voice's amplitude over the next four frames.
  double Heard() { return ToneAmplitude(left(pump(4 * kFrameSamples)), kVoiceHz); }
  static double Gain(int32_t volume) {
    return std::pow(10.0, VolumeToAttenuation(volume) / 2000.0);
  }

  VoiceMedia media;
  std::unique_ptr<CQuillon> app;
};

TEST_F(ConfigSoundHeard, VoiceSlidersFollowTheTestVoiceAndItsSlot) {
  SystemData& s = app->system;
  s.voiceVolume = 100;
  s.charaVoiceVolume[2] = 50;
  // Test voice of character 3 (button 45): heard through its slot's 50.
  ASSERT_TRUE(ClickConfigSoundControl(*app, 45));
  ASSERT_EQ(3, app->configScreen->testVoice);
  await_stream_start(app->sound().cv());
  pump(kFrameSamples);
  const double full = Heard() / Gain(50);  // the tone as it would sound at 0 dB
  ASSERT_GT(full, kAmplitude * 0.8);
  struct Step {
    const char* what;
    int slider;
    int32_t voice, slot;
    int32_t effective;  // master 100
  } steps[] = {
      {"voice slider to 40: 40 x the slot's 50", 9, 40, 50, 20},
      {"slot slider to 100: the voice volume alone", 13, 40, 100, 40},
      {"slot slider to 10", 13, 40, 10, 4},
      {"another slot's slider takes its own character", 11, 40, 10, 40},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    s.voiceVolume = st.voice;
    s.charaVoiceVolume[2] = st.slot;
    ApplyConfigSoundSlider(*app, st.slider);
    EXPECT_NEAR(Heard(), full * Gain(st.effective), full * Gain(st.effective) * 0.05);
  }
}

TEST_F(ConfigSoundHeard, BeforeAnyTestVoiceTheVoiceSliderAppliesNoSlot) {
  SystemData& s = app->system;
  s.voiceVolume = 100;
  s.charaVoiceVolume[0] = 20;
  // A voice of character 1 plays, but not as a test of this visit.
  ASSERT_EQ(0, app->sound().PlayCV(1, 9010, false));
  await_stream_start(app->sound().cv());
  pump(kFrameSamples);
  const double full = Heard() / Gain(20);
  s.voiceVolume = 50;
  ApplyConfigSoundSlider(*app, 9);
  EXPECT_NEAR(Heard(), full * Gain(50), full * Gain(50) * 0.05);
}

}  // namespace
