// Putting the game into a known state: the new-game reset, the defaults of the system data and
// of the configuration, the resume after a load, and the layer and stage snapshots.
#include <algorithm>
#include <cstring>
#include <string>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/save_load_mode.h"
#include "app/script_flags.h"
#include "foundation/util.h"
#include "platform/shell/shell.h"
#include "platform/time/time.h"

namespace {

constexpr int32_t kSpecialImageType = 8;
constexpr int32_t kImageIdCount = 8000;

// Seconds from 1601-01-01 (the start of the serial's clock) to 1970-01-01.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

// The high 32 bits of the UTC time counted in 100 ns units since 1601.
uint32_t ClockHighWord(const plat::UtcTime& t) {
  const uint64_t units =
      uint64_t(t.seconds + kSecondsFrom1601To1970) * 10000000u + t.nanoseconds / 100;
  return uint32_t(units >> 32);
}

// A machine name into its 16-byte field; one that does not fit leaves the field empty.
void StoreName(char (&field)[16], const std::string& name) {
  std::memset(field, 0, sizeof field);
  if (name.size() < sizeof field) std::memcpy(field, name.data(), name.size());
}

// CP932 text cut before the character that does not fit into the 64-byte field.
void StoreText(char (&field)[64], const char* text) {
  std::memset(field, 0, sizeof field);
  CopyField(field, sizeof field, text, FieldSpan{0, int(std::strlen(text))});
}

}  // namespace

void CQuillon::InitNewGame() {
  saveLoadScreen.saveMode = 0;
  saveLoadScreen.fromTitle = 0;
  std::fill(std::begin(game.flags), std::end(game.flags), 0);
  std::copy(persistent.globalFlags.begin(), persistent.globalFlags.end(), game.flags);
  game.flags[kFlagBottomAnchor] = 1;
  game.flags[kFlagMonth] = 9;  // the calendar date
  game.flags[kFlagDay] = 1;
  game.flags[kFlagStatusBarSwitch] = 0;
  game.flags[kFlagStatusBar] = 0;
  if (!presetChoices) CallService(services.hideStatusBar);
  backlog.Clear();
  for (int slot = 0; slot < kKGSlotCount; ++slot) standing().ClearKGSlot(slot);

  game.backgroundId = kCgBlack;
  game.bgmId = -1;
  game.cutInKG = -1;
  game.movieId = -1;
  game.faceId = -1;
  game.bgcvId = -1;
  game.movieSkippable = 1;
  game.windowValue = -1;
  game.novelMode = 0;
  kgCutInActive = 0;

  textMode = 0;
  shownLines.Edit(WaitForDrawThread()).clear();
  lineContinues = 0;

  std::fill(std::begin(presetChoiceList), std::end(presetChoiceList), -1);
  presetChoiceIndex = 0;
  autoMode = 0;
  skipMode = 0;
  StopEffect();
  presetChoices = 0;
  noQuickSave = 0;
  replayMode = 0;
  restartAtRouteEnd = 1;
  fastMode = 0;
  autoSaveRequest = 0;

  // The play serial advances with every new game; flag 33 keeps it minus one.
  const uint32_t serial =
      uint32_t(persistent.globalFlags[kFlagPlaySerial]) + ClockHighWord(plat::utc_now());
  game.flags[kFlagReturnFile] = int32_t(serial);
  game.flags[kFlagPlaySerial] = int32_t(serial + 1);
  persistent.globalFlags[kFlagPlaySerial] = int32_t(serial + 1);
  game.flags[kFlagReturnIndex] = 0;

  sound().StopBGM();  // a running fade ends in silence
  sound().StopCV();
  sound().StopSE();
  // A new game starts with the window as no script has hidden it: its buttons answer again.
  messageWindow.scriptHidden = 0;
  messageWindow.buttonsLocked = 0;
}

void CQuillon::ResetSystemData() {
  const int32_t displayMode = system.displayMode;
  system = SystemData();
  system.headerSize = kSystemDataSize;
  ResetConfig();
  system.displayMode = displayMode;  // survives every reset
  StoreName(system.userName, plat::user_name());
  StoreName(system.computerName, plat::host_name());
  StoreText(system.title, env.title.GetString());
  StoreText(system.mode, env.mode.GetString());
  StoreText(system.version, env.version.GetString());
  std::strcpy(system.messageFontFace, "game-Cezanne M");
  system.lastSaveLoadPage = 0;
  system.playTime = 0;
  system.quickSaveIndex = -1;
  system.lastSavedSlot = -1;
  persistent = PersistentValues();
  persistent.systemFlags[kSystemFlagAfterReset] = 1;
  persistent.globalFlags[kFlagReminiscenceOpen] = 1;
}

void CQuillon::ResetConfig() {
  ResetConfigValues();
  // The status bar's fold is the message screen's, which lays its buttons out by it.
  system.statusBarHidden = 0;
  system.finishOption = 0;
  game.flags[kFlagFinishOption] = 0;
  persistent.globalFlags[kFlagFinishOption] = 0;
  std::memset(system.languageCode, 0, sizeof system.languageCode);
  ChooseDefaultLanguage();
  StorePlayerName(GetDefaultPlayerName());
}

void CQuillon::ResetConfigValues() {
  SystemData& s = system;
  s.masterOff = s.bgmOff = s.voiceOff = s.seOff = s.systemSeOff = s.movieSoundOff = s.bgcvOff = 0;
  s.masterVolume = 100;
  s.bgmVolume = 10;
  s.voiceVolume = 100;
  s.seVolume = 50;
  s.systemSeVolume = 27;
  s.movieVolume = 30;
  s.bgcvVolume = 70;
  s.voiceCutOnAdvance = 0;
  s.voiceLoop = 0;
  std::fill(std::begin(s.charaVoiceOff), std::end(s.charaVoiceOff), 0);
  std::fill(std::begin(s.charaVoiceVolume), std::end(s.charaVoiceVolume), 100);
  s.skipOption = 0;
  s.readTextColour = 1;
  s.otherSpeakerColour = 0;
  s.screenEffects = 0;
  s.skipEffects = 1;
  std::fill(s.noQuery, s.noQuery + 15, 0);  // element 15 keeps its value
  s.antialias = 1;
  s.showDate = 1;
  s.reserved317 = 1;
  s.stopAutoAtChoice = 0;
  s.stopSkipAtChoice = 0;
  s.textShadow = 0;
  s.textEdge = 0;
  s.autoCancel = 0;
  s.autoSaveAtChoice = 1;
  s.imageTableVariant = s.bgmTableVariant = s.seTableVariant = s.fourthTableVariant = 0;
  s.textSpeed = s.novelTextSpeed = 2;
  s.autoWait = s.novelAutoWait = 150;
  s.windowOpacity = 85;
  s.rightButtonAction = 0;
  s.messageButtonsShown = 1;
  s.showCount = 1;
  s.type9PicturesOff = 1;
  s.systemVoiceChara = 0;
}

const char* CQuillon::GetDefaultPlayerName() const {
  if (currentLanguage) {
    auto it = currentLanguage->keys.find("DEFAULTNAME");
    if (it != currentLanguage->keys.end()) return it->second.GetString();
  }
  return "default name";
}

void CQuillon::StorePlayerName(const char* name) {
  // The name is UTF-8: a cut never splits a character.
  const size_t length = std::min(std::strlen(name), sizeof system.playerName - 1);
  const size_t kept = Utf8CompleteLength(name, length);
  std::memset(system.playerName, 0, sizeof system.playerName);
  std::memcpy(system.playerName, name, kept);
}

bool CQuillon::ResumeScene() {
  const DrawIdle idle = WaitForDrawThread();
  saveLoadScreen.saveMode = 0;
  saveLoadScreen.fromTitle = 0;
  StopEffect();
  sound().PlayBGM(game.bgmId);
  const int32_t cg = game.backgroundId;
  if (cg == -1) {
    // Work surface 0 is the full-screen picture the background layer draws.
    surfaces.At(idle, 0).Release();
  } else if (cg >= 0 && cg < kImageIdCount && tables().GetImageType(cg) == kSpecialImageType) {
    loaders().LoadSpecialCG(cg, 6);
  } else {
    loaders().LoadCG(cg, 0);  // the black and white ids included
  }
  if (game.faceId != -1) loaders().LoadFCG(game.faceId);
  if (game.cutInKG != -1) {
    loaders().LoadKG(game.cutInKG, kCutInSlot);
    CallService(services.setKgCutIn, game.cutInKG, 0, 0);
    kgCutInActive = 1;
  }
  CallService(services.clearMessageText);
  // The looped effect that the save recorded plays again (the rain goes on where it was saved),
  // so that a later save records it too; whatever else the effect channel held stops.
  const int32_t loopedSe = game.loopSeId;
  sound().StopSE();
  sound().StopCV();
  if (loopedSe != -1) sound().PlaySELoop(loopedSe);
  sound().PlayBGCV(game.bgcvId, true);
  layerFlags[kLayerMessage] = 1;
  layerFlags[kLayerCharacter] = 1;
  layerFlags[kLayerCutIn] = 1;
  layerFlags[kLayerBackground] = 1;
  PushGameStage(kStageScript);
  autoSaveRequest = 0;
  fastMode = 0;
  return true;
}

void CQuillon::SaveLayerFlags() {
  m_layerSnapshot.background = layerFlags[kLayerBackground];
  m_layerSnapshot.character = layerFlags[kLayerCharacter];
  m_layerSnapshot.message = layerFlags[kLayerMessage];
  m_layerSnapshot.cutIn = layerFlags[kLayerCutIn];
  m_layerSnapshot.statusBarShown = game.flags[kFlagStatusBar] != 0;
}

void CQuillon::RestoreLayerFlags() {
  layerFlags[kLayerBackground] = m_layerSnapshot.background;
  layerFlags[kLayerCharacter] = m_layerSnapshot.character;
  layerFlags[kLayerMessage] = m_layerSnapshot.message;
  layerFlags[kLayerCutIn] = m_layerSnapshot.cutIn;
  CallService(services.showStatusBar, m_layerSnapshot.statusBarShown);
}

void CQuillon::SaveStageStack() {
  m_stageSnapshot.stage = game.stage;
  std::copy(std::begin(game.subState), std::end(game.subState), m_stageSnapshot.subState);
  m_stageSnapshot.stack = game.stageStack;
}

void CQuillon::RestoreStageStack() {
  game.stage = m_stageSnapshot.stage;
  std::copy(std::begin(m_stageSnapshot.subState), std::end(m_stageSnapshot.subState),
            game.subState);
  game.stageStack = m_stageSnapshot.stack;
}
