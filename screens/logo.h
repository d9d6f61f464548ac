// The opening logos, game stage 2: each logo of "logo.conf" cross-fades in from white or from
// the logo before with its system voice, then the title picture is loaded and stage 3 takes
// over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/stage.h"
#include "platform/time/time.h"
#include "screens/logo_conf.h"

class CQuillon;

// Sub-states of stage 2.
constexpr int32_t kLogoEnter = 0;
constexpr int32_t kLogoRunning = 100;
constexpr int32_t kLogoLeave = 800;
constexpr int32_t kLogoHandOver = 900;
constexpr int32_t kLogoFailed = 9999;

// The sequence's own state beside the logo list; set up again on every entry.
struct LogoSequenceState {
  int32_t phase = 0;  // within kLogoRunning: 0 white, 1 fading in, 2 shown, 3 next
  uint32_t index = 0;
  uint32_t startFrame = 0;
  uint32_t endFrame = 0;  // the earliest frame the shown logo may end by itself
  bool skippable = true;
  std::string picture;  // "" none
  int32_t voiceCharacter = -1;
  int32_t voiceNumber = -1;
};

// The logo screen's own state.
struct LogoScreen {
  std::vector<LogoEntry> entries;  // filled by ReadLogoConf
  LogoSequenceState sequence;
};

// The voice character the system-voice speaker setting admits for logo voices; -1 admits none.
int32_t LogoVoiceCharacterOf(int32_t setting);
// The frames a logo stays at least: ms * 60 / 1000 counted in 64 bits, a negative time as 0.
uint32_t LogoDurationFrames(int32_t timeMs);
// Chooses the picture and voice of an entry into the sequence, by the generator, the date given,
// the speaker setting of the system data and the entry's pairing.
void SelectLogoContent(const CQuillon& app, LogoSequenceState& sequence, const LogoEntry& entry,
                       const plat::LocalTime& today);

// Stage 2: one frame of the logo sequence; after the last logo the title picture becomes the
// background and stage 3 current, with drawing held until the title draws.
class LogoStage : public Stage {
 public:
  explicit LogoStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  LogoScreen& Screen() { return m_screen; }

 private:
  CQuillon& m_app;
  LogoScreen m_screen;
};

// Registers the logo stage as the handler of stage 2; the object registered.
LogoStage& AttachLogoScreen(CQuillon& app);
