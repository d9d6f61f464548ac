// The new-game reset, the system-data and configuration defaults, the resume after a load and
// the layer and stage snapshots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "app/script_flags.h"
#include "platform/shell/shell_testing.h"
#include "platform/time/time.h"
#include "tests/app/game_fixture.h"

namespace apptest {
namespace {

// Seconds from 1601 to 1970: the serial's clock starts in 1601.
constexpr int64_t k1601 = 11644473600;

// Runs the new-game reset, the configuration and system-data resets, the resume after a load and
// the snapshot pairs on a wired application, then checks the state and the recorded calls they
// leave. The reset tests first put in values other than the defaults, so that a field the reset
// misses stands out. Take hands over the calls recorded so far and empties the record, which lets
// a test compare them as one ordered list. The clock, user name and host name are set in the
// platform layer and outlive the application, so TearDown puts them back.
class NewGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    plat::use_virtual_clock(true);
    WireAll();
  }
  void TearDown() override {
    plat::use_virtual_clock(false);
    plat::set_user_name_for_testing(std::nullopt);
    plat::set_host_name_for_testing(std::nullopt);
  }
  // A clock whose 100 ns count since 1601 has this high word.
  static void SetClockHighWord(uint32_t high) {
    const uint64_t units = (uint64_t(high) << 32) + 5;
    // For high = 0x20 the count is 137438953477, that is 13743 seconds and 8953477 units, or
    // 895347700 ns. The seconds are made signed before k1601 is taken off, because a clock this
    // early lies before 1970 and gives a negative number.
    plat::set_virtual_utc_start({int64_t(units / 10000000) - k1601, uint32_t(units % 10000000) * 100});
  }
  void AddLanguage(const char* code, const char* defaultName) {
    auto r = std::make_unique<LanguageRecord>();
    r->name = "Language";
    r->code = code;
    // A null name leaves the key out altogether, so the lookup finds no entry rather than an empty
    // one.
    if (defaultName) r->keys["DEFAULTNAME"] = defaultName;
    app->languages.Append(std::move(r));
  }
};

TEST_F(NewGameTest, FlagsAfterANewGame) {
  SetClockHighWord(0x01DB1234);
  // Every flag starts non-zero, so one that the reset passes over fails the zero check at the end.
  for (int i = 0; i < 1000; ++i) app->game.flags[i] = 1000 + i;
  for (int i = 0; i < 20; ++i) app->persistent.globalFlags[i] = 50 + i;
  app->InitNewGame();
  // The serial is the stored global value, 50, plus the high word of the clock: 50 + 31134260 =
  // 31134310. The return-file flag receives this number, while both copies of the play serial
  // already hold the next one, 31134311.
  const int32_t serial = 50 + 0x01DB1234;
  EXPECT_EQ(app->game.flags[kFlagPlaySerial], serial + 1);
  EXPECT_EQ(app->persistent.globalFlags[kFlagPlaySerial], serial + 1);
  EXPECT_EQ(app->game.flags[kFlagReturnFile], serial);
  // Flags 1 to 19 are taken over from the global flags instead of being zeroed; flag 0 is the play
  // serial, checked above.
  for (int i = 1; i < 20; ++i) EXPECT_EQ(app->game.flags[i], 50 + i) << i;
  EXPECT_EQ(app->game.flags[kFlagStatusBarSwitch], 0);
  EXPECT_EQ(app->game.flags[kFlagMonth], 9);
  EXPECT_EQ(app->game.flags[kFlagDay], 1);
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 0);
  EXPECT_EQ(app->game.flags[kFlagBottomAnchor], 1);
  for (int i = 24; i < 1000; ++i) {
    // The loop makes no claim about these two flags, as they need not be zero.
    if (i == 33 || i == 47) continue;
    EXPECT_EQ(app->game.flags[i], 0) << i;
  }
}

TEST_F(NewGameTest, PlaySerialWrapsAndAdvancesWithEveryNewGame) {
  SetClockHighWord(0x20);
  // The sum is taken modulo 2^32: 0xFFFFFFF0 + 0x20 leaves 0x10 for the return file and 0x11 as
  // the stored serial.
  app->persistent.globalFlags[kFlagPlaySerial] = int32_t(0xFFFFFFF0u);
  app->InitNewGame();
  EXPECT_EQ(app->game.flags[kFlagReturnFile], 0x10);
  EXPECT_EQ(app->game.flags[kFlagPlaySerial], 0x11);
  EXPECT_EQ(app->persistent.globalFlags[kFlagPlaySerial], 0x11);
  // The clock's high word is still 0x20, since it changes only about every 430 seconds, and the
  // stored serial is now 0x11. The second game therefore gets 0x31 and stores 0x32.
  app->InitNewGame();
  EXPECT_EQ(app->game.flags[kFlagPlaySerial], 0x11 + 0x20 + 1);
  EXPECT_EQ(app->game.flags[kFlagReturnFile], 0x11 + 0x20);
}

// Each value is moved away from its default before the reset. presetChoices is deliberately not
// among them, because it changes what happens to the status bar; the next test sets it.
TEST_F(NewGameTest, StateAndCallsOfANewGame) {
  GameState& g = app->game;
  g.stage = 17;
  g.backgroundId = g.bgmId = g.cutInKG = g.movieId = g.faceId = g.bgcvId = g.windowValue = 5;
  g.movieSkippable = 0;
  g.novelMode = 1;
  g.loopSeId = 8;
  app->shownLines.Edit(app->WaitForDrawThread()).push_back(CKMStringU(u"line"));
  app->textMode = 1;
  app->lineContinues = 1;
  app->autoMode = app->skipMode = app->fastMode = app->noQuickSave = app->replayMode = 1;
  app->autoSaveRequest = 1;
  app->presetChoiceIndex = 3;
  app->presetChoiceList[2] = 4;
  app->backlog.Append(BacklogEntry());
  // Two separate slots are in use, so freeing just the first would fail. Both the slot's used mark
  // and the saved picture id must go.
  for (int i : {0, 5}) {
    app->standing().Slots()[i].used = 1;
    app->game.kgImage[i] = 7;
  }
  app->kgCutInActive = 1;
  app->messageWindow.scriptHidden = app->messageWindow.buttonsLocked = 1;
  app->StartEffect(kEffectCrossFade, 1000);
  SetVoicePlaying(true);
  app->InitNewGame();
  // The order of the calls is part of the check. The voice leaves no entry in this list, so its
  // end is read from IsPlaying.
  EXPECT_EQ(Take(), (Calls{"hideStatusBar", "bgm.Stop", "se.Stop"}));
  EXPECT_FALSE(app->sound().cv().IsPlaying());
  EXPECT_FALSE(app->IsEffectActive());
  EXPECT_EQ(app->backlog.Size(), 0);
  for (int i = 0; i < kKGSlotCount; ++i) {
    EXPECT_EQ(app->standing().Slots()[i].used, 0) << i;
    EXPECT_EQ(app->game.kgImage[i], -1) << i;
  }
  EXPECT_EQ(app->kgCutInActive, 0);
  EXPECT_EQ(app->messageWindow.scriptHidden, 0);
  EXPECT_EQ(app->messageWindow.buttonsLocked, 0);
  EXPECT_EQ(g.stage, 17) << "the caller sets the stage";
  // Unlike the ids below, the background does not become -1 but kCgBlack, for which ResumeScene
  // creates a surface instead of loading a picture.
  EXPECT_EQ(g.backgroundId, kCgBlack);
  for (int32_t v : {g.bgmId, g.cutInKG, g.movieId, g.faceId, g.bgcvId, g.windowValue, g.loopSeId})
    EXPECT_EQ(v, -1);
  EXPECT_EQ(g.movieSkippable, 1);
  EXPECT_EQ(g.novelMode, 0);
  EXPECT_TRUE(app->shownLines->empty());
  EXPECT_EQ(app->textMode, 0);
  EXPECT_EQ(app->lineContinues, 0);
  for (int32_t v : app->presetChoiceList) EXPECT_EQ(v, -1);
  EXPECT_EQ(app->presetChoiceIndex, 0);
  for (uint8_t v : {app->autoMode, app->skipMode, app->fastMode, app->presetChoices,
                    app->noQuickSave, app->replayMode, app->autoSaveRequest})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(app->restartAtRouteEnd, 1);
}

TEST_F(NewGameTest, PresetChoicesKeepTheStatusBarAndAFadeEndsInSilence) {
  app->presetChoices = 1;
  // With a fade running, the reset does not stop the music. It leaves the fade active and sets its
  // next track to -1, so the fade has nothing to go on to.
  app->sound().bgmFade() = {1, 3, 7, 1, 0, 100, 100};
  app->game.bgmId = 3;
  app->InitNewGame();
  // Take empties the record, so the calls are kept here for both counts.
  const Calls calls = Take();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "hideStatusBar"), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "bgm.Stop"), 0);
  EXPECT_TRUE(app->sound().bgmFade().active);
  EXPECT_EQ(app->sound().bgmFade().nextBgm, -1);
  EXPECT_EQ(app->game.bgmId, -1);
  // The reset both obeys presetChoices and clears it, so the decision about the status bar has to
  // come before the clearing.
  EXPECT_EQ(app->presetChoices, 0);
}

TEST_F(NewGameTest, ResetConfigSetsEveryConfigurationField) {
  SystemData& s = app->system;
  // An untouched field now reads 0x5A if it is one byte and 0x5A5A5A5A if it has 32 bits. The rows
  // marked "kept" expect just that; in another row the same number means that ResetConfig did not
  // set the field.
  std::memset(static_cast<void*>(&s), 0x5A, sizeof s);  // every byte set
  std::strcpy(s.userName, "user");
  // The finish option is held in three places: the system data, a game flag and global flag 9. All
  // three must return to 0 together.
  app->game.flags[kFlagFinishOption] = 2;
  app->persistent.globalFlags[9] = 2;
  app->ResetConfig();
  struct Row {
    const char* field;
    long got, want;
  } rows[] = {
      {"masterOff", s.masterOff, 0},
      {"bgmOff", s.bgmOff, 0},
      {"voiceOff", s.voiceOff, 0},
      {"seOff", s.seOff, 0},
      {"systemSeOff", s.systemSeOff, 0},
      {"movieSoundOff", s.movieSoundOff, 0},
      {"bgcvOff", s.bgcvOff, 0},
      {"masterVolume", s.masterVolume, 100},
      {"bgmVolume", s.bgmVolume, 10},
      {"voiceVolume", s.voiceVolume, 100},
      {"seVolume", s.seVolume, 50},
      {"systemSeVolume", s.systemSeVolume, 27},
      {"movieVolume", s.movieVolume, 30},
      {"bgcvVolume", s.bgcvVolume, 70},
      {"voiceCutOnAdvance", s.voiceCutOnAdvance, 0},
      {"voiceLoop", s.voiceLoop, 0},
      {"charaVoiceOff[0]", s.charaVoiceOff[0], 0},
      {"charaVoiceOff[49]", s.charaVoiceOff[49], 0},
      {"charaVoiceVolume[0]", s.charaVoiceVolume[0], 100},
      {"charaVoiceVolume[49]", s.charaVoiceVolume[49], 100},
      {"skipOption", s.skipOption, 0},
      {"readTextColour", s.readTextColour, 1},
      {"otherSpeakerColour", s.otherSpeakerColour, 0},
      {"screenEffects", s.screenEffects, 0},
      {"skipEffects", s.skipEffects, 1},
      {"noQuery[0]", s.noQuery[0], 0},
      {"noQuery[14]", s.noQuery[14], 0},
      {"noQuery[15] kept", s.noQuery[15], 0x5A},
      {"antialias", s.antialias, 1},
      {"showDate", s.showDate, 1},
      {"statusBarHidden", s.statusBarHidden, 0},
      {"reserved317", s.reserved317, 1},
      {"stopAutoAtChoice", s.stopAutoAtChoice, 0},
      {"stopSkipAtChoice", s.stopSkipAtChoice, 0},
      {"textShadow", s.textShadow, 0},
      {"textEdge", s.textEdge, 0},
      {"autoCancel", s.autoCancel, 0},
      {"autoSaveAtChoice", s.autoSaveAtChoice, 1},
      {"imageTableVariant", s.imageTableVariant, 0},
      {"bgmTableVariant", s.bgmTableVariant, 0},
      {"seTableVariant", s.seTableVariant, 0},
      {"fourthTableVariant", s.fourthTableVariant, 0},
      {"textSpeed", s.textSpeed, 2},
      {"novelTextSpeed", s.novelTextSpeed, 2},
      {"autoWait", s.autoWait, 150},
      {"novelAutoWait", s.novelAutoWait, 150},
      {"windowOpacity", s.windowOpacity, 85},
      {"rightButtonAction", s.rightButtonAction, 0},
      {"finishOption", s.finishOption, 0},
      {"flag 9", app->game.flags[kFlagFinishOption], 0},
      {"globalFlags[9]", app->persistent.globalFlags[9], 0},
      {"messageButtonsShown", s.messageButtonsShown, 1},
      {"showCount", s.showCount, 1},
      {"type9PicturesOff", s.type9PicturesOff, 1},
      {"systemVoiceChara", s.systemVoiceChara, 0},
      {"scaledWindow kept", s.scaledWindow, 0x5A},
      {"displayMode kept", s.displayMode, 0x5A5A5A5A},
      {"headerSize kept", long(s.headerSize), 0x5A5A5A5A},
      {"lastSavedSlot kept", s.lastSavedSlot, 0x5A5A5A5A},
      {"title kept", s.title[0], 0x5A},
      {"messageFontFace kept", s.messageFontFace[0], 0x5A},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.field;
  EXPECT_STREQ(s.userName, "user");
  // Without languages the default language is "ja" and the name the built-in one.
  EXPECT_STREQ(s.languageCode, "ja");
  // "ja" and its terminator fill bytes 0 to 2. Byte 7 would still be 0x5A if the rest of the field
  // were not cleared as well.
  EXPECT_EQ(s.languageCode[7], 0);
  EXPECT_STREQ(s.playerName, "default name");
}

TEST_F(NewGameTest, DefaultPlayerNameFromTheLanguage) {
  std::string longName = "a";
  // One byte plus 23 characters of three bytes each makes 70. The longest whole-character prefix
  // within 63 bytes is 1 + 20 x 3 = 61; two more bytes would belong to the next character.
  for (int i = 0; i < 23; ++i) longName += "\xE3\x81\x82";  // あ
  ASSERT_EQ(longName.size(), 70u);
  struct Case {
    const char* name;  // null: the language has no DEFAULTNAME
    std::string want;
  } cases[] = {
      {nullptr, "default name"},
      {"Player", "Player"},
      {longName.c_str(), longName.substr(0, 61)},  // 63 bytes would end inside a character
  };
  for (const Case& c : cases) {
    app->languages.Clear();
    AddLanguage("ja", c.name);
    // This leaves no terminator anywhere in the field, so the name read back below must have
    // brought its own.
    std::memset(app->system.playerName, 'x', sizeof app->system.playerName);
    app->ResetConfig();
    EXPECT_EQ(std::string(app->system.playerName), c.want);
    // The reset also selects the language: "ja" is the one entry in the list, and currentLanguage
    // must point to that record itself.
    EXPECT_EQ(app->currentLanguage, app->languages.GetAt(0));
  }
}

TEST_F(NewGameTest, ResetSystemData) {
  SystemData& s = app->system;
  std::memset(static_cast<void*>(&s), 0x5A, sizeof s);  // every byte set
  // Given a value of its own because it must survive, while the block around it is cleared. Bytes
  // that ResetConfig alone would keep, such as noQuery[15], end at 0 here.
  s.displayMode = 2;
  app->persistent.cgSeen[7] = app->persistent.readMarks[3] = app->persistent.globalFlags[4] = 9;
  app->persistent.spareValues[1] = app->persistent.extraValues[2] = 9;
  std::string title(70, 'T');
  app->env.title = title.c_str();
  app->env.mode = "RETAIN";
  app->env.version = "1.05";
  // The two names lie on either side of the limit: 15 bytes and a terminator fit into 16, 16 bytes
  // do not. A name that is too long is dropped whole, whereas the title of 70 bytes is cut to 63.
  plat::set_user_name_for_testing(std::string(15, 'u'));
  plat::set_host_name_for_testing(std::string(16, 'h'));
  app->ResetSystemData();
  EXPECT_EQ(s.headerSize, 744u);
  EXPECT_EQ(s.displayMode, 2);
  EXPECT_EQ(s.scaledWindow, 0);
  EXPECT_EQ(s.noQuery[15], 0) << "the whole block was cleared first";
  EXPECT_EQ(s.reserved321[0], 0);
  EXPECT_EQ(std::string(s.userName), std::string(15, 'u'));
  EXPECT_EQ(std::string(s.computerName), "") << "16 bytes do not fit";
  EXPECT_EQ(std::string(s.title), std::string(63, 'T'));
  EXPECT_STREQ(s.mode, "RETAIN");
  EXPECT_STREQ(s.version, "1.05");
  EXPECT_STREQ(s.messageFontFace, "game-Cezanne M");
  EXPECT_EQ(s.lastSaveLoadPage, 0);
  EXPECT_EQ(s.playTime, 0u);
  EXPECT_EQ(s.quickSaveIndex, -1);
  EXPECT_EQ(s.lastSavedSlot, -1);
  EXPECT_EQ(s.nextAutoSaveSlot, 0);
  EXPECT_EQ(s.bgmVolume, 10) << "the configuration defaults ran";
  EXPECT_STREQ(s.playerName, "default name");
  const PersistentValues& p = app->persistent;
  EXPECT_EQ(std::count(p.cgSeen.begin(), p.cgSeen.end(), 0), 8000);
  EXPECT_EQ(std::count(p.readMarks.begin(), p.readMarks.end(), 0), 5000);
  EXPECT_EQ(std::count(p.spareValues.begin(), p.spareValues.end(), 0), 10);
  EXPECT_EQ(std::count(p.extraValues.begin(), p.extraValues.end(), 0), 40);
  // 999 zeros and the set entry 57 account for 1000 values. The global flags work the same way: 19
  // zeros, and entry 10 holds 1.
  EXPECT_EQ(std::count(p.systemFlags.begin(), p.systemFlags.end(), 0), 999);
  EXPECT_EQ(p.systemFlags[57], 1);
  EXPECT_EQ(std::count(p.globalFlags.begin(), p.globalFlags.end(), 0), 19);
  EXPECT_EQ(p.globalFlags[10], 1);
}

TEST_F(NewGameTest, ResetSystemDataCutsTitlesBeforeADoubleByteCharacter) {
  std::string title(62, 'T');
  // The literal is split because a hex escape takes in every hex digit that follows; without the
  // gap, A, B and C would become part of "\x5C".
  title += "\x95\x5C" "ABC";  // a double-byte character at bytes 62..63
  app->env.title = title.c_str();
  app->ResetSystemData();
  // A plain cut at 63 bytes would keep 0x95 without its second byte 0x5C, so the cut steps back to
  // 62. The title follows double-byte rules here, while the player name above is cut at UTF-8
  // character limits.
  EXPECT_EQ(std::string(app->system.title), std::string(62, 'T'));
}

// 7999 and 8000 stand on either side of the last valid picture id: the first is marked as seen,
// the second raises one message box and loads nothing. Type 8 marks the picture but makes no
// surface, type 1 loads the file, and the black and white ids create a surface without any file.
TEST_F(NewGameTest, ResumeScenePicture) {
  struct Case {
    int32_t cg;
    int32_t type;
    const char* picture;  // what background 0 is made of; null: nothing (the last one goes)
    bool seen;            // the picture counts as seen (a special picture loads nothing)
    bool outOfRange;
  } cases[] = {
      {-1, 0, nullptr, false, false},
      {kCgBlack, 8, "create surface0", false, false},
      {kCgWhite, 8, "create surface0", false, false},
      {5, 8, nullptr, true, false},
      {5, 1, "load surface0 cg.png", true, false},
      {7999, 8, nullptr, true, false},
      {8000, 8, nullptr, false, true},
  };
  for (const Case& c : cases) {
    log.clear();
    // Boxes pile up across the cases, so they are cleared to let the count below be 0 or 1 for
    // this case alone.
    plat::headless_clear_message_boxes();
    app->ResetGameState();
    app->persistent.cgSeen.fill(0);
    app->game.backgroundId = c.cg;
    app->game.faceId = -1;
    // Keeps -1 and ids past the end from indexing the table; the check of cgSeen below needs the
    // same condition.
    if (c.cg >= 0 && size_t(c.cg) < kImageTableSize) {
      app->tables().Tables().image[c.cg].name = "cg.png";
      app->tables().Tables().image[c.cg].type = c.type;
    }
    app->ResumeScene();
    // Resuming records music and other calls too. Just those naming a surface are kept, since
    // these are the ones that make the background.
    Calls pictures;
    for (const std::string& call : Take())
      if (call.find("surface") != std::string::npos) pictures.push_back(call);
    EXPECT_EQ(pictures, c.picture ? Calls{c.picture} : Calls{}) << c.cg;
    if (c.cg >= 0 && size_t(c.cg) < kImageTableSize) {
      EXPECT_EQ(app->persistent.cgSeen[size_t(c.cg)], c.seen ? 1 : 0) << c.cg;
    }
    EXPECT_EQ(BoxTexts().size(), c.outOfRange ? 1u : 0u) << c.cg;
  }
}

TEST_F(NewGameTest, ResumeSceneCallsInOrderAndEntersTheInterpreter) {
  app->SetGameStage(17);
  app->game.backgroundId = 12;
  app->game.bgmId = 3;
  app->game.faceId = 40;
  app->game.cutInKG = 90;
  app->game.bgcvId = 6;
  app->game.loopSeId = 2;
  app->fastMode = 1;
  app->autoSaveRequest = 1;
  // Zeroed first, so the flags found at 1 below were set by the resume. Flags 3 and 4 are expected
  // to stay 0.
  std::fill(std::begin(app->layerFlags), std::end(app->layerFlags), 0);
  // The loads expected below quote these names, so each picture id used here needs its table entry
  // and a matching type.
  app->tables().Tables().image[12].name = "cg12.png";
  app->tables().Tables().image[12].type = kResourcePicture;
  app->tables().Tables().image[40].name = "face40.png";
  app->tables().Tables().image[40].type = kResourcePicture;
  app->tables().Tables().image[90].name = "kg90.kg";
  app->tables().Tables().image[90].type = kResourceKG;
  app->system.bgmVolume = 37;
  // 70 percent is expected as -309: 2000 x log10(0.70) is about -309.8 hundredths of a decibel,
  // with the fraction dropped.
  app->system.bgcvVolume = 70;
  app->StartEffect(kEffectCrossFade, 1000);
  SetVoicePlaying(true);
  EXPECT_TRUE(app->ResumeScene());
  EXPECT_FALSE(app->IsEffectActive());
  EXPECT_EQ(Take(), (Calls{"bgm.Free", "bgm.Load m3.ogg", BgmVolume(37), "bgm.PlayLoop",
                           "load surface0 cg12.png", "load image56 face40.png",
                           "load image14 kg90.kg", "setKgCutIn(90,0,0)", "clearMessageText",
                           // The saved loop is tried again: it has no table entry here.
                           "se.Stop", "se.Stop", "se.Free", "bgcv.Stop", "bgcv.Load 0006.ogg",
                           "bgcv.SetVolume -309", "bgcv.PlayLoop"}));
  EXPECT_FALSE(app->sound().cv().IsPlaying());
  // The resume enters stage 4 and puts the loaded stage, 17, on the stack, so the stage of the
  // saved game is not lost.
  EXPECT_EQ(app->game.stage, 4);
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{17}));
  // The loop that could not be started again is also forgotten: its id goes from 2 to -1.
  EXPECT_EQ(app->game.loopSeId, -1);
  EXPECT_EQ(app->fastMode, 0);
  EXPECT_EQ(app->autoSaveRequest, 0);
  const uint8_t layers[6] = {1, 1, 1, 0, 0, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(app->layerFlags[i], layers[i]) << i;
  EXPECT_EQ(app->kgCutInActive, 1) << "the cut-in is shown again";
}

TEST_F(NewGameTest, ResumeSceneWithoutFaceOrCutIn) {
  app->game.backgroundId = kCgBlack;
  app->game.faceId = -1;
  app->game.cutInKG = -1;
  app->game.bgcvId = -1;
  SetVoicePlaying(true);
  app->ResumeScene();
  // With no ids to bring back, the three sound channels are stopped and nothing is loaded. No
  // setKgCutIn appears, but the message text is cleared just as in the full resume.
  EXPECT_EQ(Take(), (Calls{"bgm.Stop", "create surface0", "clearMessageText", "se.Stop",
                           "bgcv.Stop"}));
  EXPECT_FALSE(app->sound().cv().IsPlaying());
  EXPECT_EQ(app->game.bgmId, -1);
  EXPECT_EQ(app->game.bgcvId, -1);
}

TEST_F(NewGameTest, SnapshotsRestoreTwice) {
  // The pattern saved here and the 7 written over it before each restore show which flags come
  // back: 3 and 4 keep the 7, the other four return to their saved values.
  const uint8_t saved[6] = {1, 0, 1, 0, 1, 0};
  std::copy(std::begin(saved), std::end(saved), app->layerFlags);
  app->game.flags[kFlagStatusBar] = 3;
  app->SaveLayerFlags();
  app->SetGameStage(16);
  app->game.stageStack = {3, 4};
  app->game.subState[16] = 100;
  app->game.subState[32] = 9;
  app->SaveStageStack();
  // The second round repeats the damage and the restore without saving again, so a snapshot used
  // up by its first restore would fail here.
  for (int round = 0; round < 2; ++round) {
    std::fill(std::begin(app->layerFlags), std::end(app->layerFlags), 7);
    app->game.flags[kFlagStatusBar] = 0;
    app->RestoreLayerFlags();
    const uint8_t want[6] = {1, 0, 1, 7, 7, 0};  // the item layers are not part of it
    for (int i = 0; i < 6; ++i) EXPECT_EQ(app->layerFlags[i], want[i]) << round << " " << i;
    // The saved flag was 3, yet the call receives 1. The flag is set to 0 before each restore, so
    // the bar can be shown only because of the snapshot.
    EXPECT_EQ(Take(), Calls{"showStatusBar(1)"});

    app->SetGameStage(4);
    app->game.stageStack = {1};
    // Entries that the test never set are overwritten too, so entry 0 must also come back from the
    // snapshot, as 0.
    std::fill(std::begin(app->game.subState), std::end(app->game.subState), -5);
    app->RestoreStageStack();
    EXPECT_EQ(app->game.stage, 16);
    EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(app->game.subState[16], 100);
    EXPECT_EQ(app->game.subState[32], 9);
    EXPECT_EQ(app->game.subState[0], 0);
    // Should the restored stack share its storage with the snapshot, the 8 would turn up in the
    // next round's comparison with {3, 4}.
    app->game.stageStack.push_back(8);  // the live stack is a copy
  }
}

}  // namespace
}  // namespace apptest
