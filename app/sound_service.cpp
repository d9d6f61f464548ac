// The sound service: music, effects, voices, background voices and system sounds by table id
// on their channels, with the player's switches and volumes, and the arming of the BGM fade.
#include "app/quillon.h"
#include "app/script_flags.h"
#include "app/sound_policy.h"

namespace {

constexpr uint32_t kMaxVolume = 100;

}  // namespace

bool CQuillon::SoundOff(uint8_t channelOff) const {
  return channelOff != 0 || system.masterOff != 0;
}

bool CQuillon::VoiceSlotOn(int32_t character) const {
  const int32_t slot = GetVoiceSlot(character);
  return slot >= 0 && system.charaVoiceOff[slot] == 0;
}

// --- BGM

bool CQuillon::PlayBGM(int32_t id) {
  return StartBgm(id, true);
}

bool CQuillon::PlayBGMOnce(int32_t id) {
  return StartBgm(id, false);
}

bool CQuillon::StartBgm(int32_t id, bool loop) {
  const uint8_t looped = loop ? 1 : 0;
  if (SoundOff(system.bgmOff)) {
    // Only remembered, so that switching the music on again can start it.
    game.bgmId = id;
    game.bgmLoop = looped;
    bgm.Stop();
    return true;
  }
  if (bgmFade.active) {
    // The running fade ends with this BGM.
    bgmFade.nextBgm = id;
    bgmFade.loop = looped;
    game.bgmId = id;
    return true;
  }
  if (id == -1) {
    bgm.Stop();
    game.bgmId = -1;
    game.bgmLoop = looped;
    return true;
  }
  const bool loaded = LoadBGM(id);
  game.bgmLoop = looped;
  if (!loaded) {
    game.bgmId = -1;
    return false;
  }
  game.bgmId = id;
  SetBGMVolume(uint32_t(system.bgmVolume));
  if (!bgm.active) return false;
  return loop ? bgm.active->PlayLoop() : bgm.active->Play();
}

void CQuillon::StopBGM() {
  if (bgmFade.active) {
    // The running fade ends in silence.
    bgmFade.nextBgm = -1;
    game.bgmId = -1;
    return;
  }
  bgm.Stop();
}

int32_t CQuillon::ChangeBGM(int32_t id) {
  if (SoundOff(system.bgmOff)) {
    game.bgmId = id;
    return 0;
  }
  if (id == game.bgmId) return 0;
  if (bgmFade.active) {
    bgmFade.nextBgm = id;
    bgmFade.loop = 1;
    game.bgmId = id;
    return 0;
  }
  if (game.bgmId == -1) {
    PlayBGM(id);
    return 0;
  }
  // The script's length applies to this change only.
  int32_t& length = game.flags[kFlagBgmChangeLength];
  const uint32_t duration = BgmFadeFrames(length);
  length = 0;
  bgmFade.active = 1;
  bgmFade.fromBgm = game.bgmId;
  bgmFade.nextBgm = id;
  bgmFade.startFrame = tick;
  bgmFade.duration = duration;
  bgmFade.endFrame = tick + duration;
  bgmFade.loop = 1;
  game.bgmId = id;
  return 0;
}

// --- volumes

int32_t CQuillon::SetChannelVolume(CDSBObj* object, uint32_t volume) {
  if (volume > kMaxVolume) return -1;
  if (object)
    object->SetVolume(VolumeToAttenuation(EffectiveVolume(system.masterVolume, int32_t(volume))));
  return 0;
}

int32_t CQuillon::SetBGMVolume(uint32_t volume) {
  return SetChannelVolume(bgm.active, volume);
}

int32_t CQuillon::SetSEVolume(uint32_t volume) {
  return SetChannelVolume(se.active, volume);
}

int32_t CQuillon::SetSystemSEVolume(uint32_t volume) {
  return SetChannelVolume(systemSe.active, volume);
}

int32_t CQuillon::SetBGCVVolume(uint32_t volume) {
  return SetChannelVolume(bgcv.active, volume);
}

int32_t CQuillon::SetMovieVolume(uint32_t volume) {
  if (volume > kMaxVolume) return -1;
  // The movie player takes its volume whether or not a movie is open.
  video.SetVolume(VolumeToAttenuation(EffectiveVolume(system.masterVolume, int32_t(volume))));
  return 0;
}

int32_t CQuillon::SetCVVolume(uint32_t volume, int32_t character) {
  if (volume > kMaxVolume) return -1;
  const int32_t slot = GetVoiceSlot(character);
  const int32_t effective =
      slot < 0 ? EffectiveVolume(system.masterVolume, int32_t(volume))
               : EffectiveVoiceVolume(system.masterVolume, int32_t(volume),
                                      system.charaVoiceVolume[slot]);
  cv.SetVolume(VolumeToAttenuation(effective));
  return 0;
}

// --- sound effects

int32_t CQuillon::PlaySE(int32_t id) {
  return StartSe(id, false);
}

int32_t CQuillon::PlaySELoop(int32_t id) {
  return StartSe(id, true);
}

int32_t CQuillon::StartSe(int32_t id, bool loop) {
  game.loopSeId = -1;
  se.Stop();
  se.Release();
  if (SoundOff(system.seOff)) return 0;
  if (!LoadSE(id)) {
    ShowSystemErrorByKey("sndLoadSEFailure", id);
    return -1;
  }
  if (loop) game.loopSeId = id;
  SetSEVolume(uint32_t(system.seVolume));
  if (se.active) loop ? se.active->PlayLoop() : se.active->Play();
  return 0;
}

int32_t CQuillon::StopSE() {
  game.loopSeId = -1;
  se.Stop();
  return 0;
}

// --- character voices and system voices

int32_t CQuillon::PlayCV(int32_t character, int32_t voice, bool loop) {
  // Even a switched-off voice silences the one that speaks.
  cv.Stop();
  cv.Free();
  if (SoundOff(system.voiceOff) || !VoiceSlotOn(character)) return 0;
  if (!LoadCV(character, voice, false)) {
    ShowSystemErrorByKey("sndLoadCVFailure", character, voice);
    return -1;
  }
  SetCVVolume(uint32_t(system.voiceVolume), character);
  if (loop) {
    cv.PlayLoop();
  } else {
    cv.Play();
  }
  return 0;
}

int32_t CQuillon::StopCV() {
  cv.Stop();
  return 0;
}

int32_t CQuillon::PlaySysCV(int32_t character, int32_t voice) {
  systemSe.Stop();
  systemSe.Release();
  if (SoundOff(system.systemSeOff) || !VoiceSlotOn(character)) return 0;
  if (!LoadCV(character, voice, true)) {
    ShowSystemErrorByKey("sndLoadCVFailure", character, voice);
    return -1;
  }
  SetSystemSEVolume(uint32_t(system.systemSeVolume));
  if (systemSe.active) systemSe.active->Play();
  return 0;
}

void CQuillon::PlaySystemVoice(int32_t event) {
  SystemVoice chosen;
  if (ChooseSystemVoice(system.systemVoiceChara, event, &chosen))
    PlaySysCV(chosen.character, chosen.voice);
}

void CQuillon::PlaySystemSE(int32_t k) {
  if (k < 0 || k >= kSystemSoundCount) return;
  if (k == kSystemSoundVoice) {
    PlaySystemVoice(kSystemSoundVoiceEvent);
    return;
  }
  const int32_t id = kSystemSoundEffects[k];
  if (id == -1) return;
  if (k == kSystemSoundOnEffectChannel) {
    PlaySE(id);
    return;
  }
  // The looped effect plays on beside the system channel, so loopSeId still names it.
  systemSe.Stop();
  systemSe.Release();
  if (SoundOff(system.systemSeOff)) return;
  if (!LoadSystemSE(id)) {
    ShowSystemErrorByKey("sndLoadSEFailure", id);
    return;
  }
  SetSystemSEVolume(uint32_t(system.systemSeVolume));
  if (systemSe.active) systemSe.active->Play();
}

// --- background voices

int32_t CQuillon::PlayBGCV(int32_t number, bool loop) {
  bgcv.Stop();
  if (number == -1) {
    game.bgcvId = -1;
    return 0;
  }
  game.bgcvId = number;
  if (SoundOff(system.bgcvOff) || system.bgcvVolume == 0) return 0;  // remembered only
  if (!LoadBGCV(number)) {
    ShowSystemErrorByKey("sndLoadBGCVFailure", number);
    return -1;
  }
  SetBGCVVolume(uint32_t(system.bgcvVolume));
  if (bgcv.active) loop ? bgcv.active->PlayLoop() : bgcv.active->Play();
  return 0;
}

int32_t CQuillon::StopBGCV() {
  game.bgcvId = -1;
  bgcv.Stop();
  return 0;
}

// --- clean-up

void CQuillon::ReleaseSound() {
  bgm.Release();
  se.Release();
  cv.Free();
  systemSe.Release();
  bgcv.Release();
  soundDevice.Release();
}
