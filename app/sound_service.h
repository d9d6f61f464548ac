// SoundService: music, effects, voices, background voices and system sounds by table id on its
// own device and channels, with the player's switches and volumes, the BGM fade and its frame
// steps.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "app/game_state.h"
#include "app/movie_player.h"
#include "app/sound_channels.h"
#include "app/system_data.h"
#include "app/system_error.h"

// The resource loaders that fill the channels from the tables by id; each is true when the
// sound loaded (or its channel is off).
struct SoundLoaders {
  std::function<bool(int32_t id)> loadBgm = [](int32_t) { return false; };
  std::function<bool(int32_t id)> loadSe = [](int32_t) { return false; };
  std::function<bool(int32_t id)> loadSystemSe = [](int32_t) { return false; };
  std::function<bool(int32_t character, int32_t voice, bool systemChannel)> loadCv =
      [](int32_t, int32_t, bool) { return false; };
  std::function<bool(int32_t number)> loadBgcv = [](int32_t) { return false; };
};

// A channel is off when its switch or the master switch is set; an off channel plays nothing,
// and the BGM and the background voice still remember what they would play. Results are 0, or
// -1 for a refused volume or a failed load (after its box). The service owns the sound device,
// the channels that play on it and the BGM fade; the resource loaders fill its channels.
class SoundService {
 public:
  // The movie player is given for its volume only.
  SoundService(MoviePlayer& video, const SystemData& system, GameState& game, const uint32_t& tick,
               const SystemErrorBox& errors);
  SoundService(const SoundService&) = delete;
  SoundService& operator=(const SoundService&) = delete;

  // The loaders it loads through: the resource loaders, made after the service because they
  // fill its channels. Until they are given, every load fails.
  void SetLoaders(SoundLoaders loaders) { m_loaders = std::move(loaders); }

  // The device and the channels, for the loaders that fill them and the screens and the frame
  // that ask what plays.
  const SoundChannels& channels() const { return m_channels; }
  CDSObj& device() { return m_device; }
  CSoundWrap& bgm() { return m_bgm; }
  CSoundWrap& se() { return m_se; }
  CSoundWrap& systemSe() { return m_systemSe; }
  COGGS& cv() { return m_cv; }
  CSoundWrap& bgcv() { return m_bgcv; }
  // The BGM fade that runs: a save records it, a load and a new game set it.
  BgmFadeSchedule& bgmFade() { return m_bgmFade; }
  const BgmFadeSchedule& bgmFade() const { return m_bgmFade; }

  bool PlayBGM(int32_t id);  // -1 stops
  bool PlayBGMOnce(int32_t id);
  void StopBGM();
  // Fades the playing BGM out and starts id (-1: silence) at the end of the fade.
  int32_t ChangeBGM(int32_t id);
  int32_t SetBGMVolume(uint32_t volume);
  int32_t SetSEVolume(uint32_t volume);
  int32_t SetSystemSEVolume(uint32_t volume);
  int32_t SetBGCVVolume(uint32_t volume);
  int32_t SetMovieVolume(uint32_t volume);
  int32_t SetCVVolume(uint32_t volume, int32_t character);
  int32_t PlaySE(int32_t id);
  int32_t PlaySELoop(int32_t id);
  int32_t StopSE();
  int32_t PlayCV(int32_t character, int32_t voice, bool loop);
  int32_t StopCV();
  int32_t PlaySysCV(int32_t character, int32_t voice);
  int32_t PlayBGCV(int32_t number, bool loop);  // -1 stops
  int32_t StopBGCV();
  // System sound k (0..7): an effect on the system channel, an ordinary effect, or a system voice.
  void PlaySystemSE(int32_t k);
  void PlaySystemVoice(int32_t event);
  // Frees every channel's sound and the voice buffer, then releases the device; safe to repeat.
  void ReleaseSound();

  // Frame steps: the BGM fade's volume for this frame, and the next BGM once it has ended.
  void StepBgmFade();
  // The background voice steps aside while a character speaks and comes back after; it rests
  // while the game fast-forwards and on the configuration screen.
  void UpdateBackgroundVoice(bool fastForward);
  // The same rule without the frame's exceptions, for the screens that wait on a spoken page.
  void KeepBackgroundVoice();

 private:
  bool SoundOff(uint8_t channelOff) const;
  bool VoiceSlotOn(int32_t character) const;
  bool StartBgm(int32_t id, bool loop);
  int32_t StartSe(int32_t id, bool loop);
  int32_t SetChannelVolume(CDSBObj* object, uint32_t volume);

  // The device first: the channels' sounds are freed before it goes.
  CDSObj m_device;
  CSoundWrap m_bgm;
  CSoundWrap m_se;
  CSoundWrap m_systemSe;
  COGGS m_cv;
  CSoundWrap m_bgcv;
  SoundChannels m_channels{m_device, m_bgm, m_se, m_systemSe, m_cv, m_bgcv};
  BgmFadeSchedule m_bgmFade;
  MoviePlayer& m_video;
  const SystemData& m_system;
  GameState& m_game;
  const uint32_t& m_tick;
  const SystemErrorBox& m_errors;
  SoundLoaders m_loaders;
};
