// The logo sequence, stage 2: its set-up, the white start and the cross-fade into each logo,
// the voices, the end of a logo by time and voice or by a click, and the hand-over to the title.
#include "screens/logo.h"

#include <iterator>
#include <memory>
#include <vector>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/util.h"
#include "scenario/screen_effects.h"

namespace {

// The first logo fades in this many frames after the white screen, and speaks later still.
constexpr uint32_t kFirstFadeDelay = 20;
constexpr uint32_t kFirstVoiceDelay = 60;
// The logos' 39-frame cross-fade, as the next effect's length.
constexpr int32_t kLogoFadeMs = 666;
constexpr char kTitlePicture[] = "title.bmp";

// Settings 0..6 of the system-voice speaker; 5 and 6 name no single speaker of logo voices.
constexpr int32_t kSystemVoiceCharacterTable[] = {0, 1, 2, 3, 4, -1, -1};

uint32_t Draw(size_t count) { return uint32_t((Random() & 0xFFFF) % count); }

bool DateMatches(const LogoVoice& v, const plat::LocalTime& today) {
  return (v.month == 0 || v.month == today.month) && (v.day == 0 || v.day == today.day) &&
         (v.year == 0 || v.year == today.year);
}

// A logo without a picture keeps whatever the background shows.
void ShowLogoPicture(CQuillon& app, const std::string& picture) {
  if (!picture.empty()) app.loaders().LoadChipPicture(picture.c_str(), nullptr);
}

void StartLogoFade(CQuillon& app, const LogoScreen& screen) {
  app.SetFlag(kFlagEffectLength, kLogoFadeMs);
  EffectsOf(app).StartCrossFade(-1);
  ShowLogoPicture(app, screen.sequence.picture);
}

void SpeakLogo(CQuillon& app, const LogoSequenceState& L) {
  app.sound().PlaySysCV(L.voiceCharacter, L.voiceNumber);
}

void SetUpLogo(CQuillon& app, LogoSequenceState& L, const LogoEntry& entry) {
  SelectLogoContent(app, L, entry, plat::local_now());
  L.skippable = entry.skippable;
  L.endFrame = app.GetTick() + LogoDurationFrames(entry.timeMs);
}

void EnterLogos(CQuillon& app, LogoScreen& screen, int32_t& s) {
  LogoSequenceState& L = screen.sequence;
  L = LogoSequenceState{};
  app.SetDrawPaused(false);
  app.SetMessageLayerVisible(false);
  app.SetCharacterLayerVisible(false);
  app.SetCutInLayerVisible(false);
  app.SetUpperItemLayerVisible(true);
  app.SetLowerItemLayerVisible(false);
  app.ShowStatusBar(false);
  if (!ReadLogoConf(app, screen.entries)) {
    app.errors().Show(app.GetMessageText("fileLoadLogoConfFailure").GetString());
    app.RequestQuit(true);
    s = kLogoFailed;
    return;
  }
  const std::vector<LogoEntry>& entries = screen.entries;
  app.loaders().LoadCG(kWhiteImageId, 0);
  L.startFrame = app.GetTick();
  if (entries.empty()) {
    // Nothing to show: the white screen leads straight to the title.
    s = kLogoLeave;
    return;
  }
  SetUpLogo(app, L, entries[0]);
  L.phase = 0;
  s = kLogoRunning;
}

bool LogoEnds(CQuillon& app, const LogoSequenceState& L) {
  if (L.skippable && (app.input().Pressed(kInputLeft) || app.input().Released(kInputTouch)))
    return true;
  return app.GetTick() >= L.endFrame && !app.sound().systemSe().IsPlaying();
}

void RunLogos(CQuillon& app, LogoScreen& screen, int32_t& s) {
  LogoSequenceState& L = screen.sequence;
  const uint32_t now = app.GetTick();
  switch (L.phase) {
    case 0:
      if (now >= L.startFrame + kFirstFadeDelay) {
        StartLogoFade(app, screen);
        L.phase = 1;
      }
      break;
    case 1:
      if (now >= L.startFrame + kFirstVoiceDelay) {
        SpeakLogo(app, L);
        L.phase = 2;
      }
      break;
    case 2:
      if (LogoEnds(app, L)) L.phase = 3;
      break;
    case 3: {
      const std::vector<LogoEntry>& entries = screen.entries;
      if (++L.index >= entries.size()) {
        s = kLogoLeave;
        break;
      }
      const LogoEntry entry = entries[L.index];
      SetUpLogo(app, L, entry);
      StartLogoFade(app, screen);
      // Playing stops the system sound first: the last logo's voice is cut here.
      SpeakLogo(app, L);
      L.phase = 2;
      break;
    }
    default:
      break;
  }
}

void HandOverToTitle(CQuillon& app, int32_t& s) {
  // The last logo stays on screen until the title draws its first frame.
  app.SetDrawPaused(true);
  app.loaders().LoadChipPicture(kTitlePicture, nullptr);
  app.SetGameStage(kStageTitle);
  s = kLogoEnter;
}

}  // namespace

int32_t LogoVoiceCharacterOf(int32_t setting) {
  if (setting < 0 || setting >= int32_t(std::size(kSystemVoiceCharacterTable))) return -1;
  return kSystemVoiceCharacterTable[setting];
}

uint32_t LogoDurationFrames(int32_t timeMs) {
  if (timeMs <= 0) return 0;
  return uint32_t(int64_t(timeMs) * 60 / 1000);
}

void SelectLogoContent(const CQuillon& app, LogoSequenceState& L, const LogoEntry& entry,
                       const plat::LocalTime& today) {
  L.voiceCharacter = L.voiceNumber = -1;
  L.picture.clear();
  const int32_t setting = app.system.systemVoiceChara;
  const size_t n = entry.pictures.size();
  if (entry.syncVoice) {
    if (n == 0 || entry.voices.size() != n) return;
    // The setting names the pair directly; system data may hold any value, so only a pair
    // that exists is taken.
    int64_t index;
    if (setting == 0) {
      index = Draw(n);
    } else {
      index = int64_t(setting) - 1;
      if (index < 0 || index >= int64_t(n)) return;
    }
    L.picture = entry.pictures[size_t(index)];
    L.voiceCharacter = entry.voices[size_t(index)].character;
    L.voiceNumber = entry.voices[size_t(index)].voice;
    return;
  }
  if (n) L.picture = entry.pictures[Draw(n)];
  const int32_t speaker = LogoVoiceCharacterOf(setting);
  auto admitted = [&](const LogoVoice& v) {
    return setting == 0 || (speaker != -1 && v.character == speaker);
  };
  std::vector<const LogoVoice*> candidates;
  for (const LogoVoice& v : entry.voices)
    if (v.Dated() && DateMatches(v, today) && admitted(v)) candidates.push_back(&v);
  if (candidates.empty()) {
    for (const LogoVoice& v : entry.voices)
      if (!v.Dated() && admitted(v)) candidates.push_back(&v);
  }
  if (candidates.empty()) return;
  const LogoVoice& chosen = *candidates[Draw(candidates.size())];
  L.voiceCharacter = chosen.character;
  L.voiceNumber = chosen.voice;
}

void LogoStage::RunFrame() {
  int32_t& s = m_app.game.subState[kStageLogo];
  switch (s) {
    case kLogoEnter:
      EnterLogos(m_app, m_screen, s);
      break;
    case kLogoRunning:
      RunLogos(m_app, m_screen, s);
      break;
    case kLogoLeave:
      s = kLogoHandOver;
      break;
    case kLogoHandOver:
      HandOverToTitle(m_app, s);
      break;
    default:
      break;  // failed: the quit sequence runs above
  }
}

LogoStage& AttachLogoScreen(CQuillon& app) {
  return *app.stages().Register(kStageLogo, std::make_unique<LogoStage>(app));
}
