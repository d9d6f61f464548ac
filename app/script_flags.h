// The script flags whose values the engine itself acts on, and the system flags it reads, each
// named once here; the flags as the script's commands read and write them.
#pragma once

#include <cstdint>

struct GameState;
struct PersistentValues;
class SystemErrorBox;

// Flags 0..19 are global across plays: each has a persistent copy in the system data.
constexpr int32_t kGlobalFlagCount = 20;
constexpr int32_t kFlagPlaySerial = 0;      // the next play's return-point file id
constexpr int32_t kFlagTutorial = 2;        // opens more tutorials
constexpr int32_t kFlagAllRoutes = 5;       // every route ended: the extras show their last buttons
constexpr int32_t kFlagFinishOption = 9;    // the script's copy of the finish option
// The reminiscence is open, and the gallery reads its full table ("CG.DEF", else "CGR.DEF").
constexpr int32_t kFlagReminiscenceOpen = 10;
// A route was seen (11..14), each showing the extras' buttons; the route check writes 14 too.
constexpr int32_t kFlagFirstRouteSeen = 11;
constexpr int32_t kFlagLastRouteSeen = 14;
constexpr int32_t kFlagExtraPictures = 15;  // the music mode's two later extra pictures
// The completed extras lists, as bits (1 the gallery, 2 the reminiscence); both set flag 18.
constexpr int32_t kFlagCompletedLists = 17;
constexpr int32_t kFlagAllListsCompleted = 18;
constexpr int32_t kFlagTitleNotice = 19;    // asks the title for its notice (positive: used up)
constexpr int32_t kFlagStatusBarSwitch = 20;
constexpr int32_t kFlagMonth = 21;
constexpr int32_t kFlagDay = 22;
constexpr int32_t kFlagStatusBar = 23;      // the status bar is shown
constexpr int32_t kFlagPlace = 24;
constexpr int32_t kFlagTimeOfDay = 25;
constexpr int32_t kFlagMessageStyle = 26;   // 0..3
constexpr int32_t kFlagExtraButton = 27;    // the extra message-window button is shown
constexpr int32_t kFlagPictureSet = 28;     // the character status's second set of pictures
constexpr int32_t kFlagViewport = 30;       // first of the four viewport flags; < 100 whole
constexpr int32_t kFlagChoiceLayout = 31;
constexpr int32_t kFlagReturnIndex = 32;    // the index the next return point is written under
constexpr int32_t kFlagReturnFile = 33;     // the return-point file id of this play
constexpr int32_t kFlagVoiceAdvance = 40;   // 1: the page advances when its voice ends
constexpr int32_t kFlagEffectLength = 41;   // ms of the next effect; consumed
constexpr int32_t kFlagBgmChangeLength = 42;  // ms of the next BGM change; consumed
constexpr int32_t kFlagKGMotionStyle = 43;  // motion style of the next standing change
constexpr int32_t kFlagKGChangeLength = 44;  // ms of the next standing change; consumed
// The particles run beside the screen effect and are recorded apart from it, so that a save
// keeps both: bit 0 stars, bit 1 petals, and the stars' position mode.
constexpr int32_t kFlagParticles = 45;
constexpr int32_t kFlagStarMode = 46;
constexpr int32_t kParticleStars = 1;
constexpr int32_t kParticlePetals = 2;
// Makes a flag-given vertical place of a standing character its bottom edge, not its top.
constexpr int32_t kFlagBottomAnchor = 47;
// 0 none, 2 wave, 4 picture; 1 stars and 3 petals in the saves of earlier versions.
constexpr int32_t kFlagSceneEffect = 48;
constexpr int32_t kFlagSceneEffectParam = 49;
constexpr int32_t kFlagDateChangePicture = 50;

// The system flags (PersistentValues::systemFlags) of the five routes, all set when every
// route ended, and the one the reset of the persistent values sets.
constexpr int32_t kSystemFlagFirstRoute = 0;
constexpr int32_t kSystemFlagRouteCount = 5;
constexpr int32_t kSystemFlagAfterReset = 57;

// The script's flags over the stores that hold them: flags 0..19 outlast a play in the
// persistent values (the game state keeps a copy), the others live in the game state. A flag
// number out of range is told on the error box.
class ScriptFlags {
 public:
  ScriptFlags(GameState& game, PersistentValues& persistent, const SystemErrorBox& errors);

  // Flags 0..19 read their persistent copy; an index outside 0..999 (compared unsigned) shows
  // a box and gives -1.
  int32_t Get(int32_t index) const;
  // Flags 0..19 also set their persistent copy; an index outside 0..999 shows a box.
  void Set(int32_t index, int32_t value) const;
  // kind 0: flag value (-1 the accumulator; 1000 and above fails), kind 1: value itself; other
  // kinds fail. *out is 0 unless resolved; a failure has shown its box.
  bool ResolveOperand(int32_t kind, int32_t value, int32_t* out) const;

 private:
  GameState& m_game;
  PersistentValues& m_persistent;
  const SystemErrorBox& m_errors;
};
