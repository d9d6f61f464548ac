// The Sound page of the configuration screen: channel and voice-slot switches, the test sounds,
// the two voice behaviours, the system-voice character, and the volumes applied while dragged.
#include <cstdint>

#include "app/quillon.h"
#include "app/sound_policy.h"
#include "screens/config_pages.h"
#include "screens/config_screen_state.h"
#include "screens/config_settings.h"

namespace {

constexpr int32_t kSoundPage = 2;
constexpr int32_t kClickSound = 0;
constexpr int32_t kTestEffectSound = 5;  // sound-effect entry 6 on the effect channel
constexpr int32_t kTestBackgroundVoice = 1008;
constexpr int32_t kTestVoice = 9010;  // the sample line of voice characters 1..5
constexpr int32_t kFirstTestVoiceButton = 43, kLastTestVoiceButton = 47;
constexpr int32_t kFirstSpeakerOption = 25, kLastSpeakerOption = 29;

void ClickSwitch(CQuillon& app, const ConfigSwitch& s) {
  app.sound().PlaySystemSE(kClickSound);
  const bool nowOff = ReadSetting(app.system, s.offset, SettingWidth::kByte) == 0;
  WriteSetting(app.system, s.offset, SettingWidth::kByte, nowOff ? 1 : 0);
  // Off, the BGM stops and its id is kept; on, the same BGM starts from its beginning.
  if (s.effect == SettingEffect::kBgmSwitch) app.sound().PlayBGM(app.game.bgmId);
  app.MarkConfigOption(kSoundPage, s.id);
  // Voices switched off are not cut: the switch applies from the next voice on.
  if (s.effect == SettingEffect::kStopSeWhenOff && nowOff) app.sound().StopSE();
  if (s.effect == SettingEffect::kStopBgcvWhenOff && nowOff) app.sound().PlayBGCV(-1, true);
}

void ClickOption(CQuillon& app, const ConfigOption& o) {
  const bool speaker = o.id >= kFirstSpeakerOption && o.id <= kLastSpeakerOption;
  if (speaker) {
    // Marked while the old speaker is still stored, then stored, then heard at once.
    app.MarkConfigOption(kSoundPage, o.id);
    WriteSetting(app.system, o.offset, o.width, o.value);
    CallService(app.services.playSystemVoice, kSystemVoiceSpeakerSample);
    return;
  }
  app.sound().PlaySystemSE(kClickSound);
  WriteSetting(app.system, o.offset, o.width, o.value);
  app.buttons.Remove(o.id);
  app.MarkConfigOption(kSoundPage, o.id);
}

}  // namespace

bool ClickConfigSoundControl(CQuillon& app, int32_t id) {
  if (const ConfigSwitch* s = FindConfigSwitch(kSoundPage, id)) {
    ClickSwitch(app, *s);
    return true;
  }
  if (const ConfigOption* o = FindConfigOption(kSoundPage, id)) {
    ClickOption(app, *o);
    return true;
  }
  // The test buttons make no click of their own: the sound they play is the answer.
  switch (id) {
    case 18:
      app.sound().PlaySystemSE(kTestEffectSound);
      return true;
    case 19:
      app.sound().PlaySystemSE(kSystemSoundVoice);
      return true;
    case 20:
      // Its id stays 1008 until the screen closes and brings back the voice of entry.
      app.sound().PlayBGCV(kTestBackgroundVoice, false);
      return true;
    default:
      break;
  }
  if (id >= kFirstTestVoiceButton && id <= kLastTestVoiceButton) {
    const int32_t character = id - kFirstTestVoiceButton + 1;
    app.sound().PlayCV(character, kTestVoice, false);
    app.configScreen->testVoice = character;
    return true;
  }
  return false;
}

void ApplyConfigSoundSlider(CQuillon& app, int32_t slider) {
  if (slider < 0 || slider >= kConfigSliderCount) return;
  const ConfigSliderDef& d = kConfigSliders[slider];
  const uint32_t value = uint32_t(ReadSetting(app.system, d.offset, SettingWidth::kInt));
  const uint32_t voice = uint32_t(app.system.voiceVolume);
  switch (d.effect) {
    case SettingEffect::kBgmVolume:
      app.sound().SetBGMVolume(value);
      break;
    case SettingEffect::kSeVolume:
      app.sound().SetSEVolume(value);
      break;
    case SettingEffect::kSystemSeVolume:
      app.sound().SetSystemSEVolume(value);
      break;
    case SettingEffect::kBgcvVolume:
      app.sound().SetBGCVVolume(value);
      break;
    case SettingEffect::kVoiceVolume:
      // A test voice still speaking follows with its own slot's volume; before one, none does.
      app.sound().SetCVVolume(value, app.configScreen->testVoice);
      break;
    case SettingEffect::kCharacterVolume:
      // Slider 11 + k is the slot of voice character k + 1, whose test voice follows it.
      app.sound().SetCVVolume(voice, slider - 11 + 1);
      break;
    default:
      break;  // the movie volume is read when a movie starts
  }
}
