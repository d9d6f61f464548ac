// The live game state with its stage stack, the standing-character slots, the BGM fade schedule
// and the numbers shared by the frame and the stages: stage numbers, input bits, layer switches.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/km_string_u.h"

// Game stages: the active screen or scenario state.
constexpr int32_t kStageCount = 33;  // subState has one element per stage 0..32
constexpr int32_t kStageStart = 1;
constexpr int32_t kStageLogo = 2;
constexpr int32_t kStageTitle = 3;
constexpr int32_t kStageScript = 4;
constexpr int32_t kStageChoice = 5;
constexpr int32_t kStageMap = 6;
constexpr int32_t kStageVoiceMessages = 7;
constexpr int32_t kStageConfig = 8;
constexpr int32_t kStagePopup = 9;
constexpr int32_t kStageEndCards = 11;
constexpr int32_t kStageQuery = 12;
constexpr int32_t kStageQuit = 13;
constexpr int32_t kStageKGCutIn = 14;
constexpr int32_t kStageDateChange = 15;
constexpr int32_t kStageBacklog = 16;
constexpr int32_t kStageSaveLoad = 17;
constexpr int32_t kStageMusic = 18;
constexpr int32_t kStageBossKey = 19;
constexpr int32_t kStageCGGallery = 20;
constexpr int32_t kStageReminiscence = 21;
constexpr int32_t kStageTutorialList = 22;
constexpr int32_t kStageEndList = 23;
constexpr int32_t kStageMovie = 24;
constexpr int32_t kStageKGView = 25;
constexpr int32_t kStageDeferredPicture = 29;
constexpr int32_t kStageStatus = 30;
constexpr int32_t kStageAppendScenario = 31;
constexpr int32_t kStageStorySelect = 32;

// Picture ids of the plain full-screen colours.
constexpr int32_t kCgBlack = int32_t(0x80000000u);
constexpr int32_t kCgWhite = int32_t(0x80000001u);

// Bits of the input word.
constexpr uint32_t kInputLeft = 0x1;
constexpr uint32_t kInputRight = 0x2;  // also a two-finger tap
constexpr uint32_t kInputMiddle = 0x4;
constexpr uint32_t kInputWheelUp = 0x10;
constexpr uint32_t kInputWheelDown = 0x20;
constexpr uint32_t kInputOkKey = 0x1000;
constexpr uint32_t kInputCancel = 0x2000;
constexpr uint32_t kInputTouch = 0x4000;
constexpr uint32_t kInputUpKey = 0x10000;
constexpr uint32_t kInputDownKey = 0x20000;
constexpr uint32_t kInputLeftKey = 0x40000;
constexpr uint32_t kInputRightKey = 0x80000;
constexpr uint32_t kInputHideKey = 0x100000;
constexpr uint32_t kInputMenuKey = 0x200000;
constexpr uint32_t kInputConfigKey = 0x400000;
constexpr uint32_t kInputBacklogKey = 0x800000;
constexpr uint32_t kInputPageKey = 0x1000000;
constexpr uint32_t kInputSkipKey = 0x2000000;
constexpr uint32_t kInputAutoKey = 0x4000000;
constexpr uint32_t kInputJumpKey = 0x8000000;
constexpr uint32_t kInputMode = 0x10000000;
constexpr uint32_t kInputQuickSaveKey = 0x20000000;
constexpr uint32_t kInputQuickLoadKey = 0x40000000;
constexpr uint32_t kInputBoss = 0x80000000;
// Left, right and fourth button, wheel up and down: what keeps the cursor shown.
constexpr uint32_t kInputPointerActivity = 0x3B;

// The layer switches, in their order.
enum LayerSwitch {
  kLayerMessage = 0,
  kLayerCharacter = 1,
  kLayerCutIn = 2,
  kLayerUpperItems = 3,
  kLayerLowerItems = 4,
  kLayerBackground = 5,
  kLayerCount = 6,
};

constexpr int kKGSlotCount = 6;
constexpr int kScriptFlagCount = 1000;

struct GameState {
  std::vector<int32_t> stageStack;  // stages below the current one, the top last
  int32_t stage = 0;
  int32_t subState[kStageCount] = {};
  int32_t backgroundId = 0;  // full-screen picture; kCgBlack, kCgWhite, -1 none
  int32_t kgImage[kKGSlotCount] = {};
  int32_t kgPosition[kKGSlotCount] = {};
  int32_t kgOrder[kKGSlotCount] = {};  // slot numbers in drawing order, -1 = end
  int32_t kgSpare[kKGSlotCount] = {};  // saved with the game, never restored
  int32_t kgFlags[kKGSlotCount] = {};
  int32_t cutInKG = 0;
  int32_t bgmId = 0;
  uint8_t bgmLoop = 0;
  int32_t movieId = 0;
  uint8_t movieSkippable = 0;
  int32_t loopSeId = 0;
  int32_t bgcvId = 0;
  int32_t faceId = 0;
  int32_t windowValue = 0;
  int32_t bgOffsetX = 0, bgOffsetY = 0;  // the background's shift by screen effects
  uint8_t novelMode = 0;
  int32_t accumulator = 0;
  int32_t flags[kScriptFlagCount] = {};
  // Where the page of a backlog entry stands: act, scene, part and the index of the next
  // command. Only the backlog's copies fill them; a save keeps its own position.
  int32_t scriptAct = 0, scriptScene = 0, scriptPart = 0, scriptCommandIndex = 0;

  bool operator==(const GameState&) const = default;
};

// One standing character. The scenario engine writes the live slots; the frame ends their
// transitions; the snapshot copies them for drawing.
struct KGSlot {
  uint8_t used = 0;
  int32_t scenarioValue = 0;
  int32_t imageId = 0;
  int32_t position = 0;
  uint32_t startFrame = 0, endFrame = 0;
  int32_t nextImageId = 0;     // replaces imageId when the transition ends; -1 none
  int32_t targetPosition = 0;  // replaces position at endFrame; -1 none
  uint8_t shake = 0;
  uint8_t glow = 0;
  // 0 none, 1 dip, 2 small dip, 3 move with afterimage, 4 beam sinking, 5 beam rising,
  // 6 shaken and falling, 8 fade-out.
  int32_t transition = 0;
  int32_t moveMode = 0;
  uint32_t glowStart = 0, glowPeriod = 0;
  uint8_t scenarioFlag = 0;
  int32_t scenarioValues[5] = {};
  char name[48] = {};
  int32_t imageType = 0;
  int32_t decoId = 0;
  int32_t decoOffsetX = 0, decoOffsetY = 0;
  float decoScale = 0;
  int32_t decoAngle = 0;
  int32_t decoAnchor = 0;

  bool operator==(const KGSlot&) const = default;
};

// Transition kinds after which the slot is cleared rather than kept.
constexpr int32_t kTransitionFall = 6;
constexpr int32_t kTransitionFadeOut = 8;

// A fade-out of the playing BGM towards the next one (armed by the sound service).
struct BgmFadeSchedule {
  uint8_t active = 0;
  int32_t fromBgm = 0;
  int32_t nextBgm = 0;  // -1: stop at the end
  uint8_t loop = 0;     // the next BGM plays looped
  uint32_t startFrame = 0, endFrame = 0, duration = 0;
};

// The 60-frame highlight of the message window.
struct MessageHighlight {
  uint8_t on = 0;
  int32_t value = 0;
  uint32_t endFrame = 0;
};

// Taken by screens before they change the layer switches, restored afterwards.
struct LayerSnapshot {
  uint8_t background = 0, character = 0, message = 0, cutIn = 0;
  bool statusBarShown = false;  // script flag 23 was set
};

// Taken before a jump through the stage stack, restored (as often as needed) afterwards.
struct StageSnapshot {
  int32_t stage = 0;
  int32_t subState[kStageCount] = {};
  std::vector<int32_t> stack;
};
