// The steps of one frame: cursor, screen-mode key, BGM fade, background voice, standing-character
// transitions, effects and the start of a draw, and their order.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/util.h"
#include "tests/app/game_fixture.h"

namespace apptest {
namespace {

using FrameTest = GameTest;

// The logged calls that begin with one of the prefixes, in order.
Calls Only(const Calls& all, std::initializer_list<const char*> prefixes) {
  // A prefix counts only at the very start of an entry, since rfind with position 0 looks nowhere
  // else. Entries keep their logged order, so comparing the result with a list checks the sequence
  // as well as the calls.
  Calls out;
  for (const std::string& c : all)
    for (const char* p : prefixes)
      if (c.rfind(p, 0) == 0) {
        out.push_back(c);
        // An entry that fits two of the prefixes must still appear only once.
        break;
      }
  return out;
}

// During a fade the volume is the setting times the frames left, divided by the duration, with the
// fraction dropped: 60 frames into 120, 37 * 60 / 120 is 18.5 and gives 18, and at frame 119, 37 /
// 120 gives 0. Reaching volume 0 does not finish the fade, so it is still active there.
TEST_F(FrameTest, BgmFadeLowersTheVolumeLinearlyAndTruncates) {
  WireAll();
  app->system.bgmVolume = 37;
  app->tick = 1000;
  app->sound().bgmFade() = {1, 3, 5, 1, 1000, 1120, 120};
  struct Step {
    uint32_t at;
    int32_t volume;
  } steps[] = {{0, 37}, {1, 36}, {60, 18}, {119, 0}};
  for (const Step& s : steps) {
    // UpdateGameStage moves the tick on by one, so each step sets it anew to land on the wanted
    // frame of the fade.
    app->tick = 1000 + s.at;
    app->UpdateGameStage();
    EXPECT_EQ(Only(Take(), {"bgm."}), Calls{BgmVolume(s.volume)})
        << s.at;
    EXPECT_TRUE(app->sound().bgmFade().active);
  }
}

// At the end of a fade a next id of -1 stops the music, while another id frees the old piece,
// loads the new one and plays it once or in a loop. The channel then goes back to the full setting
// of 37, which the fade had lowered. After a failed load the play call is still made, but a box is
// shown and bgmId becomes -1.
TEST_F(FrameTest, BgmFadeEnd) {
  struct Case {
    const char* what;
    int32_t next;
    uint8_t loop;
    bool loads;
    uint32_t duration;
    Calls calls;
    int32_t bgmId;
    std::vector<std::string> boxes;
  } cases[] = {
      {"to silence", -1, 1, true, 120, {"bgm.Stop", BgmVolume(37)}, 9, {}},
      {"to a good id", 5, 1, true, 120, {"bgm.Free", "bgm.Load m5.ogg", "bgm.PlayLoop", BgmVolume(37)}, 9, {}},
      {"once", 5, 0, true, 120, {"bgm.Free", "bgm.Load m5.ogg", "bgm.Play", BgmVolume(37)}, 9, {}},
      {"failing load", 6, 1, false, 120, {"bgm.Free", "bgm.Load m6.ogg", "bgm.PlayLoop", BgmVolume(37)}, -1,
       {"sndLoadBGMFailure"}},
      // A fade of no length ends at once instead of dividing by zero.
      {"duration 0", -1, 0, true, 0, {"bgm.Stop", BgmVolume(37)}, 9, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    plat::headless_clear_message_boxes();
    app->ResetGameState();
    WireAll();
    answers.loadBgm = c.loads;
    app->system.bgmVolume = 37;
    // 9 and 7 are markers that show whether the end of the fade writes these fields. They are set
    // after ResetGameState because it puts bgmId back to -1 and leaves bgmLoop as the case before
    // left it.
    app->game.bgmId = 9;
    app->game.bgmLoop = 7;
    app->tick = 500;
    const uint32_t end = c.duration == 0 ? 600 : 500;  // duration 0 ends before its end frame
    // With a start at 380 and 120 frames, the end frame is 500, the tick of this very update, so
    // the fade is over on its end frame and not one later.
    app->sound().bgmFade() = {1, 9, c.next, c.loop, 380, end, c.duration};
    app->UpdateGameStage();
    EXPECT_EQ(Only(Take(), {"bgm."}), c.calls)
        << c.what;
    EXPECT_FALSE(app->sound().bgmFade().active) << c.what;
    // A successful change keeps the marker 9 although piece 5 now plays: among these cases, only
    // the failed load writes bgmId.
    EXPECT_EQ(app->game.bgmId, c.bgmId) << c.what;
    EXPECT_EQ(app->game.bgmLoop, c.next == -1 ? 7 : c.loop) << c.what;
    EXPECT_EQ(BoxTexts(), c.boxes) << c.what;
  }
}

// Kinds 0 and 1 end by taking over the next image and the target position, where -1 means keep the
// present one; kinds 6 and 8 end by freeing the slot. The end frame counts as ended: at tick 100,
// slots with 99 or 100 are finished and those with 101 are untouched.
TEST_F(FrameTest, KGSlotTransitionsEndAtTheirEndFrame) {
  struct Case {
    int32_t kind;
    int32_t nextImage, targetPosition;
    uint32_t endFrame;
    bool cleared;
    int32_t image, position, transition;
  } cases[] = {
      {0, -1, -1, 100, false, 10, 20, 0},   {0, 11, 21, 100, false, 11, 21, 0},
      {1, 11, -1, 100, false, 11, 20, 0},   {1, -1, 21, 99, false, 10, 21, 0},
      {1, 11, 21, 101, false, 10, 20, 1},   {6, 11, 21, 100, true, 10, 20, 6},
      {8, -1, -1, 50, true, 10, 20, 8},     {8, 11, 21, 101, false, 10, 20, 8},
  };
  for (const Case& c : cases) {
    log.clear();
    WireAll();
    app->tick = 100;
    KGSlot& slot = app->standing().Slots()[2];
    // The application object is shared by the cases, so the slot is wiped first; otherwise values
    // from the previous case would show through.
    slot = KGSlot{};
    slot.used = 1;
    slot.imageId = 10;
    slot.position = 20;
    slot.nextImageId = c.nextImage;
    slot.targetPosition = c.targetPosition;
    slot.transition = c.kind;
    slot.endFrame = c.endFrame;
    app->UpdateGameStage();
    EXPECT_EQ(slot.used == 0, c.cleared) << c.kind << " " << c.endFrame;
    if (c.cleared) continue;
    EXPECT_EQ(slot.imageId, c.image) << c.kind << " " << c.endFrame;
    EXPECT_EQ(slot.position, c.position) << c.kind << " " << c.endFrame;
    EXPECT_EQ(slot.transition, c.transition) << c.kind << " " << c.endFrame;
    // Both targets go back to -1 once used, so that a later transition does not apply them again.
    const bool ended = c.endFrame <= 100;
    EXPECT_EQ(slot.nextImageId, ended ? -1 : c.nextImage);
    EXPECT_EQ(slot.targetPosition, ended ? -1 : c.targetPosition);
  }
}

// Ended transitions of kinds 6 and 8 free slots 4 and 1, whereas slot 3, of kind 1, stays in use
// and only returns to transition 0. Freeing depends on the slot being in use, not on its kind
// alone.
TEST_F(FrameTest, KGSlotsAreClearedAfterTheLoopInSlotOrder) {
  WireAll();
  app->tick = 10;
  for (int i : {4, 1, 3}) {
    app->standing().Slots()[i].used = 1;
    app->standing().Slots()[i].endFrame = 10;
    app->standing().Slots()[i].transition = i == 3 ? 1 : (i == 4 ? 6 : 8);
  }
  app->standing().Slots()[0].transition = 6;  // not in use: left alone
  app->UpdateGameStage();
  for (int i = 0; i < kKGSlotCount; ++i) EXPECT_EQ(app->standing().Slots()[i].used, i == 3) << i;
  EXPECT_EQ(app->standing().Slots()[3].transition, 0);
  EXPECT_EQ(app->standing().Slots()[0].transition, 6);
}

// The cursor is hidden when 300 ticks have passed since the last activity: activity at tick 0
// leaves it visible at 299 and hides it at 300. Index -1 stands for hidden.
TEST_F(FrameTest, CursorHidesAfter300StillFrames) {
  WireAll();
  app->input().SetPointer(100, 100);
  app->tick = 0;
  app->UpdateGameStage();  // the first position counts as movement
  EXPECT_EQ(Only(Take(), {"setCursor"}), Calls{"setCursor(0)"});
  app->tick = 299;
  app->UpdateGameStage();
  EXPECT_EQ(Only(Take(), {"setCursor"}), Calls{"setCursor(0)"});
  app->UpdateGameStage();  // tick 300
  EXPECT_EQ(Only(Take(), {"setCursor"}), Calls{"setCursor(-1)"});

  struct Case {
    const char* what;
    uint32_t bits;
    int dx;
    const char* call;
  } cases[] = {
      {"middle button is no activity", 0x4, 0, "setCursor(-1)"},
      {"wheel shows it", 0x10, 0, "setCursor(0)"},
      {"a move shows it", 0x0, 1, "setCursor(0)"},
      {"right button shows it", 0x2, 0, "setCursor(0)"},
      {"left button shows the push cursor", 0x1, 0, "setCursor(1)"},
  };
  for (const Case& c : cases) {
    Restart();
    app->input().SetPointer(100, 100);
    app->UpdateGameStage();
    // 400 ticks without activity hide the cursor before the input under test arrives, and Take
    // drops the calls made so far, so that the single call left is the answer to that input.
    app->tick = 400;
    app->UpdateGameStage();
    Take();
    app->input().SetBits(c.bits);
    app->input().SetPointer(app->input().CursorX() + c.dx, app->input().CursorY());
    app->UpdateGameStage();
    EXPECT_EQ(Only(Take(), {"setCursor"}), Calls{c.call}) << c.what;
  }
}

// The logical screen covers 0 to 1279 across and 0 to 719 down. Outside it the frame makes no
// cursor call at all, which differs from hiding the cursor with -1.
TEST_F(FrameTest, CursorOnlyInsideTheLogicalScreenAndCrossKept) {
  WireAll();
  struct Case {
    int32_t x, y;
    bool set;
  } cases[] = {{0, 0, true},     {1279, 719, true}, {1280, 0, false},
               {0, 720, false},  {-1, 5, false},    {5, -1, false}};
  for (const Case& c : cases) {
    app->input().SetPointer(c.x, c.y);
    app->UpdateGameStage();
    EXPECT_EQ(Only(Take(), {"setCursor"}).size(), c.set ? 1u : 0u) << c.x << "," << c.y;
  }
  app->input().SetPointer(10, 10);
  // Cursor 2 takes precedence over the button: with the left button down the frame would otherwise
  // ask for the push cursor, 1.
  app->cursorIndex = 2;
  app->input().SetBits(0x1);
  app->UpdateGameStage();
  EXPECT_EQ(Only(Take(), {"setCursor"}), Calls{"setCursor(2)"});
}

// The mode key acts on a new press only, and not in the stages listed here besides 3. From mode 0
// it goes to the scaled window, mode 2; from 1 or 2 it goes to mode 0 and clears scaledWindow;
// mode 5 ignores it.
TEST_F(FrameTest, ModeKey) {
  struct Want {
    const char* call;  // null: none
    int32_t displayMode;
    uint8_t scaled;
  };
  const Want byMode[] = {
      {"changeScreenMode(1,1,0)", 2, 1},  // from 0; scaledWindow untouched
      {"changeScreenMode(1,0,0)", 0, 0},  // from 1
      {"changeScreenMode(1,0,0)", 0, 0},  // from 2
      {nullptr, 5, 1},                    // from 5
  };
  const int32_t modes[] = {0, 1, 2, 5};
  for (int32_t stage : {3, 8, 9, 12, 19, 24, 29}) {
    for (int m = 0; m < 4; ++m) {
      Restart();
      app->services.stageHandlers[3] = nullptr;
      app->drawPaused = true;
      app->SetGameStage(stage);
      app->PushGameStage(stage);  // so that the inline stages have somewhere to return
      app->system.displayMode = modes[m];
      app->system.scaledWindow = 1;
      app->input().SetPreviousBits(0);
      app->input().SetBits(kInputMode);
      // Stage 29 waits while the reader plays, so it does not go on to load a picture during this
      // frame.
      answers.readerPlaying = true;
      app->UpdateGameStage();
      const bool blocked = stage != 3;
      const Want& w = blocked ? Want{nullptr, modes[m], 1} : byMode[m];
      EXPECT_EQ(Only(Take(), {"changeScreenMode"}), w.call ? Calls{w.call} : Calls{})
          << stage << " " << modes[m];
      EXPECT_EQ(app->system.displayMode, w.displayMode) << stage << " " << modes[m];
      EXPECT_EQ(app->system.scaledWindow, w.scaled) << stage << " " << modes[m];
    }
  }
  // Held, not newly pressed: nothing.
  WireAll();
  app->SetGameStage(3);
  app->input().SetBits(kInputMode);
  app->input().SetPreviousBits(kInputMode);
  app->UpdateGameStage();
  EXPECT_EQ(Only(Take(), {"changeScreenMode"}), Calls{});
}

// The background voice stops when a character voice starts and loops again once that voice is
// over. It gets a call only when its state has to change: no second stop when already silent, no
// second start when already playing. Fast mode, stage 8, an id of -1 and the off setting each keep
// it from being touched in the cases here.
TEST_F(FrameTest, BackgroundVoiceStepsAsideForTheCharacterVoice) {
  struct Case {
    int32_t bgcv;
    bool fast;
    int32_t stage;
    bool voice, bgcvPlays;
    uint8_t off;
    Calls calls;
  } cases[] = {
      {3, false, 4, true, true, 0, {"bgcv.Stop"}},
      {3, false, 4, true, false, 0, {}},
      {3, false, 4, false, false, 0, {"bgcv.PlayLoop"}},
      {3, false, 4, false, false, 1, {}},
      {3, false, 4, false, true, 0, {}},
      {-1, false, 4, false, false, 0, {}},
      {3, true, 4, true, true, 0, {}},
      {3, false, 8, true, true, 0, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    WireAll();
    app->game.bgcvId = c.bgcv;
    app->fastMode = c.fast;
    app->SetGameStage(c.stage);
    SetVoicePlaying(c.voice);
    // This has to follow WireAll, which gives the channel a new recording object; a flag set
    // earlier would be lost with the old one.
    SetBgcvPlaying(c.bgcvPlays);
    app->system.bgcvOff = c.off;
    app->UpdateGameStage();
    EXPECT_EQ(Only(Take(), {"bgcv."}), c.calls)
        << c.bgcv << c.fast << c.stage << c.voice << c.bgcvPlays << int(c.off);
  }
}

// The highlight lasts through its end frame, 50, and goes out at tick 51, unlike a
// standing-character transition, which is already over on its end frame.
TEST_F(FrameTest, HighlightEndsOnlyAfterItsEndFrame) {
  app->highlight = {1, 1, 50};
  app->tick = 50;
  app->UpdateGameStage();
  EXPECT_TRUE(app->highlight.on);
  EXPECT_EQ(app->highlight.value, 1);
  app->UpdateGameStage();  // tick 51
  EXPECT_FALSE(app->highlight.on);
  EXPECT_EQ(app->highlight.value, 0);
}

// One frame is given something to do in as many steps as possible, so that a single log fixes
// their order: input before the stage handler, the handler before the background voice, and the
// snapshot before the draw starts.
TEST_F(FrameTest, CallsInOrder) {
  WireAll();
  answers.particlesRun = true;
  app->StartEffect(kEffectCrossFade, 10);
  app->effect.endFrame = 39;  // ends in this frame's step
  SetVoicePlaying(true);
  SetBgcvPlaying(true);
  app->services.stageHandlers[3] = [this] { log.push_back("stage3"); };
  app->SetGameStage(3);
  app->game.bgcvId = 2;
  app->input().SetPointer(5, 5);
  app->input().SetBits(kInputMode);
  app->standing().Slots()[0].used = 1;
  // The slot's end frame is left at its default, which tick 40 has already reached, so this
  // transition ends within the frame.
  app->standing().Slots()[0].transition = 8;
  app->tick = 40;
  // At tick 40 of 100 the fade is still running, so it contributes one volume call and no load or
  // stop.
  app->sound().bgmFade() = {1, 1, 2, 0, 0, 100, 100};
  // Seeding comes directly before the frame, so that the check at the end sees only the numbers
  // this frame draws.
  SeedRandom(99);
  app->UpdateGameStage();
  EXPECT_EQ(Take(),
            (Calls{"pollInput", "setCursor(0)", "changeScreenMode(1,1,0)", BgmVolume(0),
                   "stage3", "bgcv.Stop", "updateStars", "updatePetals", "testDevice",
                   "snapshotFrame@40", "buildFonts", "startDrawThread busy=1"}));
  EXPECT_EQ(app->standing().Slots()[0].used, 0) << "the ended change cleared its slot";
  EXPECT_FALSE(app->IsEffectActive()) << "the effect's step ended it";
  EXPECT_EQ(app->tick, 41u);
  // The snapshot and drawTick carry the number of the frame just worked on, 40, while tick has
  // already moved on to 41.
  EXPECT_EQ(app->drawTick, 40u);
  // A second generator with the same seed skips one value. The game's next number equals its next
  // one only if the frame drew exactly one.
  RandomState r;
  r.Seed(99);
  r.Next();
  EXPECT_EQ(Random(), r.Next()) << "the frame draws one value";
}

// A closed gate or a pause skips the whole draw part, the device test included. The tick and the
// one random value per frame go on regardless, so the random sequence does not depend on whether a
// frame is drawn.
TEST_F(FrameTest, NoDrawWhileTheLastDrawRunsOrDrawingIsPaused) {
  for (int held = 0; held < 2; ++held) {
    Restart();
    if (held) {
      app->drawGate.Close();
    } else {
      app->drawPaused = true;
    }
    app->tick = 7;
    SeedRandom(5);
    app->UpdateGameStage();
    EXPECT_EQ(Only(Take(), {"testDevice", "snapshotFrame", "startDrawThread"}), Calls{});
    EXPECT_EQ(app->tick, 8u);
    EXPECT_EQ(app->drawTick, 0u);
    RandomState r;
    r.Seed(5);
    r.Next();
    EXPECT_EQ(Random(), r.Next());
  }
}

// A first result other than 0 leads to a second test, and that one decides: 1 resets the device
// through changeScreenMode and the draw goes on, while the other answers here mark the device as
// lost and skip the draw. Even 0 on the second test counts as lost for this frame.
TEST_F(FrameTest, DeviceTestAndThreadStart) {
  struct Case {
    const char* what;
    std::deque<int> results;
    bool threadStarts;
    Calls calls;
    bool lost;
    bool busy;
  } cases[] = {
      {"ready", {0}, true, {"testDevice", "snapshotFrame@3", "buildFonts", "startDrawThread busy=1"},
       false, false},
      {"reset possible", {2, 1}, true,
       {"testDevice", "testDevice", "changeScreenMode(1,1,1)", "snapshotFrame@3", "buildFonts",
        "startDrawThread busy=1"},
       false, false},
      {"lost", {-1, -1}, true, {"testDevice", "testDevice"}, true, false},
      {"lost then ready on the second test", {-1, 0}, true, {"testDevice", "testDevice"}, true,
       false},
      {"thread fails", {0}, false,
       {"testDevice", "snapshotFrame@3", "buildFonts", "startDrawThread busy=1"}, false, false},
  };
  for (const Case& c : cases) {
    Restart();
    answers.deviceResults = c.results;
    answers.startThread = c.threadStarts;
    app->system.scaledWindow = 1;
    app->tick = 3;
    app->UpdateGameStage();
    EXPECT_EQ(Only(Take(), {"testDevice", "changeScreenMode", "snapshotFrame", "buildFonts",
                            "startDrawThread"}),
              c.calls)
        << c.what;
    EXPECT_EQ(app->deviceLost, c.lost) << c.what;
    // The recorder opens the gate only for a thread that starts. In the failing case the frame has
    // to open it itself, or no later frame could draw.
    EXPECT_EQ(app->drawGate.Busy(), c.busy) << c.what;
  }
}

// With drawRunsOn the recorder leaves the gate closed, as a draw still under way would. The second
// frame must then not start another.
TEST_F(FrameTest, StartedDrawKeepsTheFlagUntilTheDrawEnds) {
  WireAll();
  answers.drawRunsOn = true;
  app->UpdateGameStage();
  EXPECT_TRUE(app->drawGate.Busy());
  app->UpdateGameStage();
  EXPECT_EQ(Only(Take(), {"startDrawThread"}), Calls{"startDrawThread busy=1"});
}

TEST_F(FrameTest, FontFailureIsReportedAndTheDrawGoesOn) {
  WireAll();
  answers.fonts = false;
  app->UpdateGameStage();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"drwLoadFontFailure"});
  EXPECT_EQ(Only(Take(), {"startDrawThread"}).size(), 1u);
}

// Without WireAll there are no service callbacks and no stage handler. The frame must skip the
// absent ones quietly, and must not leave the gate closed for a draw that nothing will finish.
TEST_F(FrameTest, AFrameWithNothingAttachedOnlyCounts) {
  app->SetGameStage(3);
  app->UpdateGameStage();
  EXPECT_EQ(app->tick, 1u);
  EXPECT_FALSE(app->drawGate.Busy());
  EXPECT_TRUE(BoxTexts().empty());
}

}  // namespace
}  // namespace apptest
