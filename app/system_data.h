// SystemData, the settings and bookkeeping block kept at the head of "system.dat", and
// PersistentValues, the tables kept across games. The block keeps the file's field order and
// widths, so it is exactly the 744 bytes that the file stores.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct SystemData {
  uint32_t headerSize = 0;
  uint8_t masterOff = 0;
  uint8_t bgmOff = 0;
  uint8_t voiceOff = 0;
  uint8_t seOff = 0;
  uint8_t systemSeOff = 0;
  uint8_t movieSoundOff = 0;
  uint8_t bgcvOff = 0;
  // Set when a damaged file made the settings start again from the defaults: while set, the
  // backups and the copy of the last good file stay as they are, so that the player can put one
  // back; a file without it that loads ends that.
  uint8_t resetAfterDamage = 0;
  int32_t masterVolume = 0;
  int32_t bgmVolume = 0;
  int32_t voiceVolume = 0;
  int32_t seVolume = 0;
  int32_t systemSeVolume = 0;
  int32_t movieVolume = 0;
  int32_t bgcvVolume = 0;
  uint8_t voiceCutOnAdvance = 0;
  uint8_t voiceLoop = 0;
  uint8_t charaVoiceOff[50] = {};
  int32_t charaVoiceVolume[50] = {};
  uint8_t reserved292 = 0;
  uint8_t skipOption = 0;
  uint8_t readTextColour = 0;
  uint8_t otherSpeakerColour = 0;
  uint8_t screenEffects = 0;
  uint8_t skipEffects = 0;
  // Per yes/no query id: the question is not asked. Element 15 serves query id 0.
  uint8_t noQuery[16] = {};
  uint8_t antialias = 0;
  uint8_t showDate = 0;
  uint8_t statusBarHidden = 0;
  uint8_t reserved317 = 0;  // 1 by default, never read
  uint8_t stopAutoAtChoice = 0;
  uint8_t stopSkipAtChoice = 0;
  uint8_t scaledWindow = 0;
  uint8_t reserved321[3] = {};
  int32_t displayMode = 0;  // 0 framed window, 1 exclusive full screen, 2 scaled full-screen window
  uint8_t textShadow = 0;
  uint8_t reserved329[3] = {};
  int32_t textEdge = 0;
  uint8_t autoCancel = 0;
  uint8_t autoSaveAtChoice = 0;
  uint8_t reserved338[2] = {};
  int32_t imageTableVariant = 0;
  int32_t bgmTableVariant = 0;
  int32_t seTableVariant = 0;
  int32_t fourthTableVariant = 0;
  int32_t textSpeed = 0;
  int32_t novelTextSpeed = 0;
  int32_t autoWait = 0;
  int32_t novelAutoWait = 0;
  int32_t windowOpacity = 0;
  int32_t reserved376 = 0;
  int32_t rightButtonAction = 0;
  int32_t finishOption = 0;
  uint8_t messageButtonsShown = 0;
  uint8_t showCount = 0;
  uint8_t type9PicturesOff = 0;
  uint8_t reserved391 = 0;
  int32_t systemVoiceChara = 0;
  char computerName[16] = {};
  char userName[16] = {};
  char title[64] = {};
  char mode[64] = {};
  char version[64] = {};
  char messageFontFace[32] = {};
  int32_t lastSaveLoadPage = 0;
  uint32_t playTime = 0;
  int32_t quickSaveIndex = 0;
  int32_t lastSavedSlot = 0;
  int32_t nextAutoSaveSlot = 0;
  char languageCode[8] = {};  // code of the current language, NUL-terminated
  char playerName[64] = {};   // UTF-8
};

constexpr uint32_t kSystemDataSize = 744;
static_assert(sizeof(SystemData) == kSystemDataSize, "the block is stored byte for byte");
static_assert(offsetof(SystemData, charaVoiceVolume) == 92);
static_assert(offsetof(SystemData, noQuery) == 298);
static_assert(offsetof(SystemData, displayMode) == 324);
static_assert(offsetof(SystemData, imageTableVariant) == 340);
static_assert(offsetof(SystemData, systemVoiceChara) == 392);
static_assert(offsetof(SystemData, messageFontFace) == 620);
static_assert(offsetof(SystemData, languageCode) == 672);
static_assert(offsetof(SystemData, playerName) == 680);

// The tables that outlive one game.
struct PersistentValues {
  std::array<int32_t, 8000> cgSeen{};       // one mark per image id
  std::array<int32_t, 1000> systemFlags{};  // system-wide flags of the scenario and the extras
  std::array<int32_t, 10> spareValues{};
  std::array<int32_t, 5000> readMarks{};  // 16-bit read-progress marks
  std::array<int32_t, 40> extraValues{};
  std::array<int32_t, 20> globalFlags{};  // the values of script flags 0..19

  // Raises the read mark of a scene id (0..4999; others have none) to the command index when
  // that is further. The file keeps 16 bits a mark, so a mark never goes past 65535, which
  // would come back as a smaller number.
  void RaiseReadMark(int32_t scene, int32_t index) {
    if (scene < 0 || scene >= int32_t(readMarks.size())) return;
    const int32_t mark = index > kMaxReadMark ? kMaxReadMark : index;
    if (mark > readMarks[size_t(scene)]) readMarks[size_t(scene)] = mark;
  }
  static constexpr int32_t kMaxReadMark = 65535;
};
