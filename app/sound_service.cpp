// The sound service: music, effects, voices, background voices and system sounds by table id
// on their channels, with the player's switches and volumes, the BGM fade and the frame steps.
#include "app/sound_service.h"

#include <utility>

#include "app/script_flags.h"
#include "app/sound_policy.h"

namespace {

constexpr uint32_t kMaxVolume = 100;

}  // namespace

SoundService::SoundService(MoviePlayer& video, const SystemData& system, GameState& game,
                           const uint32_t& tick, const SystemErrorBox& errors)
    : m_video(video), m_system(system), m_game(game), m_tick(tick), m_errors(errors) {}

bool SoundService::SoundOff(uint8_t channelOff) const {
  return channelOff != 0 || m_system.masterOff != 0;
}

bool SoundService::VoiceSlotOn(int32_t character) const {
  const int32_t slot = GetVoiceSlot(character);
  return slot >= 0 && m_system.charaVoiceOff[slot] == 0;
}

// --- BGM

bool SoundService::PlayBGM(int32_t id) {
  return StartBgm(id, true);
}

bool SoundService::PlayBGMOnce(int32_t id) {
  return StartBgm(id, false);
}

bool SoundService::StartBgm(int32_t id, bool loop) {
  const uint8_t looped = loop ? 1 : 0;
  if (SoundOff(m_system.bgmOff)) {
    // Only remembered, so that switching the music on again can start it.
    m_game.bgmId = id;
    m_game.bgmLoop = looped;
    m_channels.bgm.Stop();
    return true;
  }
  if (m_bgmFade.active) {
    // The running fade ends with this BGM.
    m_bgmFade.nextBgm = id;
    m_bgmFade.loop = looped;
    m_game.bgmId = id;
    return true;
  }
  if (id == -1) {
    m_channels.bgm.Stop();
    m_game.bgmId = -1;
    m_game.bgmLoop = looped;
    return true;
  }
  const bool loaded = m_loaders.loadBgm(id);
  m_game.bgmLoop = looped;
  if (!loaded) {
    m_game.bgmId = -1;
    return false;
  }
  m_game.bgmId = id;
  SetBGMVolume(uint32_t(m_system.bgmVolume));
  if (!m_channels.bgm.active) return false;
  return loop ? m_channels.bgm.active->PlayLoop() : m_channels.bgm.active->Play();
}

void SoundService::StopBGM() {
  if (m_bgmFade.active) {
    // The running fade ends in silence.
    m_bgmFade.nextBgm = -1;
    m_game.bgmId = -1;
    return;
  }
  m_channels.bgm.Stop();
}

int32_t SoundService::ChangeBGM(int32_t id) {
  if (SoundOff(m_system.bgmOff)) {
    m_game.bgmId = id;
    return 0;
  }
  if (id == m_game.bgmId) return 0;
  if (m_bgmFade.active) {
    m_bgmFade.nextBgm = id;
    m_bgmFade.loop = 1;
    m_game.bgmId = id;
    return 0;
  }
  if (m_game.bgmId == -1) {
    PlayBGM(id);
    return 0;
  }
  // The script's length applies to this change only.
  int32_t& length = m_game.flags[kFlagBgmChangeLength];
  const uint32_t duration = BgmFadeFrames(length);
  length = 0;
  m_bgmFade.active = 1;
  m_bgmFade.fromBgm = m_game.bgmId;
  m_bgmFade.nextBgm = id;
  m_bgmFade.startFrame = m_tick;
  m_bgmFade.duration = duration;
  m_bgmFade.endFrame = m_tick + duration;
  m_bgmFade.loop = 1;
  m_game.bgmId = id;
  return 0;
}

// --- volumes

int32_t SoundService::SetChannelVolume(CDSBObj* object, uint32_t volume) {
  if (volume > kMaxVolume) return -1;
  if (object)
    object->SetVolume(VolumeToAttenuation(EffectiveVolume(m_system.masterVolume, int32_t(volume))));
  return 0;
}

int32_t SoundService::SetBGMVolume(uint32_t volume) {
  return SetChannelVolume(m_channels.bgm.active, volume);
}

int32_t SoundService::SetSEVolume(uint32_t volume) {
  return SetChannelVolume(m_channels.se.active, volume);
}

int32_t SoundService::SetSystemSEVolume(uint32_t volume) {
  return SetChannelVolume(m_channels.systemSe.active, volume);
}

int32_t SoundService::SetBGCVVolume(uint32_t volume) {
  return SetChannelVolume(m_channels.bgcv.active, volume);
}

int32_t SoundService::SetMovieVolume(uint32_t volume) {
  if (volume > kMaxVolume) return -1;
  // The movie player takes its volume whether or not a movie is open.
  m_video.SetVolume(VolumeToAttenuation(EffectiveVolume(m_system.masterVolume, int32_t(volume))));
  return 0;
}

int32_t SoundService::SetCVVolume(uint32_t volume, int32_t character) {
  if (volume > kMaxVolume) return -1;
  const int32_t slot = GetVoiceSlot(character);
  const int32_t effective = slot < 0 ? EffectiveVolume(m_system.masterVolume, int32_t(volume))
                                     : EffectiveVoiceVolume(m_system.masterVolume, int32_t(volume),
                                                            m_system.charaVoiceVolume[slot]);
  m_channels.cv.SetVolume(VolumeToAttenuation(effective));
  return 0;
}

// --- sound effects

int32_t SoundService::PlaySE(int32_t id) {
  return StartSe(id, false);
}

int32_t SoundService::PlaySELoop(int32_t id) {
  return StartSe(id, true);
}

int32_t SoundService::StartSe(int32_t id, bool loop) {
  m_game.loopSeId = -1;
  m_channels.se.Stop();
  m_channels.se.Release();
  // Switched off, the looped effect is remembered as the music is: a save records it, and it
  // plays again once the switch is on (the configuration screen starts it as it closes).
  if (SoundOff(m_system.seOff)) {
    if (loop) m_game.loopSeId = id;
    return 0;
  }
  if (!m_loaders.loadSe(id)) {
    m_errors.ShowByKey("sndLoadSEFailure", id);
    return -1;
  }
  if (loop) m_game.loopSeId = id;
  SetSEVolume(uint32_t(m_system.seVolume));
  if (m_channels.se.active) loop ? m_channels.se.active->PlayLoop() : m_channels.se.active->Play();
  return 0;
}

int32_t SoundService::StopSE() {
  m_game.loopSeId = -1;
  m_channels.se.Stop();
  return 0;
}

// --- character voices and system voices

int32_t SoundService::PlayCV(int32_t character, int32_t voice, bool loop) {
  // Even a switched-off voice silences the one that speaks.
  m_channels.cv.Stop();
  m_channels.cv.Free();
  if (SoundOff(m_system.voiceOff) || !VoiceSlotOn(character)) return 0;
  if (!m_loaders.loadCv(character, voice, false)) {
    m_errors.ShowByKey("sndLoadCVFailure", character, voice);
    return -1;
  }
  SetCVVolume(uint32_t(m_system.voiceVolume), character);
  if (loop) {
    m_channels.cv.PlayLoop();
  } else {
    m_channels.cv.Play();
  }
  return 0;
}

int32_t SoundService::StopCV() {
  m_channels.cv.Stop();
  return 0;
}

int32_t SoundService::PlaySysCV(int32_t character, int32_t voice) {
  m_channels.systemSe.Stop();
  m_channels.systemSe.Release();
  if (SoundOff(m_system.systemSeOff) || !VoiceSlotOn(character)) return 0;
  if (!m_loaders.loadCv(character, voice, true)) {
    m_errors.ShowByKey("sndLoadCVFailure", character, voice);
    return -1;
  }
  SetSystemSEVolume(uint32_t(m_system.systemSeVolume));
  if (m_channels.systemSe.active) m_channels.systemSe.active->Play();
  return 0;
}

void SoundService::PlaySystemVoice(int32_t event) {
  SystemVoice chosen;
  if (ChooseSystemVoice(m_system.systemVoiceChara, event, &chosen))
    PlaySysCV(chosen.character, chosen.voice);
}

void SoundService::PlaySystemSE(int32_t k) {
  if (k < 0 || k >= kSystemSoundCount) return;
  if (k == kSystemSoundVoice) {
    PlaySystemVoice(kSystemVoiceSystemSound);
    return;
  }
  const int32_t id = kSystemSoundEffects[k];
  if (id == -1) return;
  if (k == kSystemSoundOnEffectChannel) {
    PlaySE(id);
    return;
  }
  // The looped effect plays on beside the system channel, so loopSeId still names it.
  m_channels.systemSe.Stop();
  m_channels.systemSe.Release();
  if (SoundOff(m_system.systemSeOff)) return;
  if (!m_loaders.loadSystemSe(id)) {
    m_errors.ShowByKey("sndLoadSEFailure", id);
    return;
  }
  SetSystemSEVolume(uint32_t(m_system.systemSeVolume));
  if (m_channels.systemSe.active) m_channels.systemSe.active->Play();
}

// --- background voices

int32_t SoundService::PlayBGCV(int32_t number, bool loop) {
  m_channels.bgcv.Stop();
  if (number == -1) {
    m_game.bgcvId = -1;
    return 0;
  }
  m_game.bgcvId = number;
  if (SoundOff(m_system.bgcvOff) || m_system.bgcvVolume == 0) return 0;  // remembered only
  if (!m_loaders.loadBgcv(number)) {
    m_errors.ShowByKey("sndLoadBGCVFailure", number);
    return -1;
  }
  SetBGCVVolume(uint32_t(m_system.bgcvVolume));
  if (m_channels.bgcv.active)
    loop ? m_channels.bgcv.active->PlayLoop() : m_channels.bgcv.active->Play();
  return 0;
}

int32_t SoundService::StopBGCV() {
  m_game.bgcvId = -1;
  m_channels.bgcv.Stop();
  return 0;
}

// --- frame steps

void SoundService::StepBgmFade() {
  if (!m_bgmFade.active) return;
  // A fade of no length ends at once rather than dividing by its length.
  if (m_bgmFade.endFrame <= m_tick || m_bgmFade.duration == 0) {
    m_bgmFade.active = 0;
    if (m_bgmFade.nextBgm == -1) {
      m_channels.bgm.Stop();
    } else {
      if (!m_loaders.loadBgm(m_bgmFade.nextBgm)) {
        m_game.bgmId = -1;
        m_errors.ShowByKey("sndLoadBGMFailure", m_bgmFade.nextBgm);
      }
      // A music that failed to load stays the channel's object, without a buffer: it plays
      // nothing.
      if (m_channels.bgm.active)
        m_bgmFade.loop != 0 ? m_channels.bgm.active->PlayLoop() : m_channels.bgm.active->Play();
      m_game.bgmLoop = m_bgmFade.loop;
    }
    SetBGMVolume(uint32_t(m_system.bgmVolume));
    return;
  }
  const uint32_t volume =
      (m_bgmFade.endFrame - m_tick) * uint32_t(m_system.bgmVolume) / m_bgmFade.duration;
  SetBGMVolume(volume);
}

void SoundService::UpdateBackgroundVoice(bool fastForward) {
  if (fastForward || m_game.stage == kStageConfig) return;
  KeepBackgroundVoice();
}

void SoundService::KeepBackgroundVoice() {
  if (m_game.bgcvId == -1) return;
  // The background voice steps aside while a character speaks.
  if (m_channels.cv.IsPlaying()) {
    if (m_channels.bgcv.IsPlaying()) m_channels.bgcv.Stop();
  } else if (!m_channels.bgcv.IsPlaying() && m_system.bgcvOff == 0) {
    m_channels.bgcv.PlayLoop();
  }
}

// --- clean-up

void SoundService::ReleaseSound() {
  m_channels.bgm.Release();
  m_channels.se.Release();
  m_channels.cv.Free();
  m_channels.systemSe.Release();
  m_channels.bgcv.Release();
  m_channels.soundDevice.Release();
}
