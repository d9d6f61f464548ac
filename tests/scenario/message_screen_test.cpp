// The message screen frame by frame over compiled scenario sources: a page's layout, voice and
// reveal, and the wait at its end with what each input, window button, taskbar command and
// setting does there, the quick save and load, the return, and the ways back from the screens
// a page end opens.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/main_wnd.h"
#include "app/save_data.h"
#include "app/save_load_mode.h"
#include "app/script_flags.h"
#include "platform/input/input.h"
#include "platform/input/input_testing.h"
#include "scenario/interpreter_state.h"
#include "scenario/message_screen_state.h"
#include "tests/app/recording_sound.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

// Plays small scenario sources through the interpreter frame by frame and checks the script
// stage's sub-state, the current stage, the modes and the recorded side effects. Build takes a
// source, StepTo runs frames until a sub-state is reached, and Frame and Release feed exact input
// bits, so a test decides in which frame a press or a release is seen. Tests of the page wait
// mostly begin with FirstPage and then cause one event. Cases of one test share the application,
// so modes, settings and the stage stack that a case changes have to be put back or set again
// before the next.
constexpr uint32_t kHideKey = 0x100000;
constexpr uint32_t kConfigKey = 0x400000;
constexpr uint32_t kSkipKey = 0x2000000;
constexpr uint32_t kAutoKey = 0x4000000;
constexpr uint32_t kJumpKey = 0x8000000;
constexpr uint32_t kQuickSaveKey = 0x20000000;
constexpr uint32_t kQuickLoadKey = 0x40000000;

// A narrated page, then a voiced page of character 1, each followed by a flag that shows the
// page was turned.
constexpr char kTwoPages[] =
    "act A\n"
    "part 0 0 plain -> end\n"
    "  ShowMessage \",One two three.\"\n"
    "  AssignFlag 300 1\n"
    "  ShowMessage 1 voice 5 \"Yuki,Four five.\"\n"
    "  AssignFlag 301 1\n"
    "  Wait 1000\n";

class MessageScreenTest : public InterpreterTest {
 protected:
  // Text speed 0 makes pages whole at once, so tests of the wait need no reveal frames. The auto
  // wait of 10 is the 10 in the deadlines checked below, and a quick save index of -1 means that
  // no quick save exists yet.
  void SetUp() override {
    InterpreterTest::SetUp();
    app->system.textSpeed = 0;
    app->system.novelTextSpeed = 0;
    app->system.autoWait = 10;
    app->system.novelAutoWait = 10;
    app->system.quickSaveIndex = -1;
  }
  // The scenario up to the first page's wait; read marks the page as read before.
  void FirstPage(bool read = true, const char* source = kTwoPages) {
    // The assertion at the end leaves only this helper when it fails. Callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE so that the test itself stops too.
    Build(source);
    app->persistent.readMarks[0] = read ? 1000 : 0;
    app->backlog.Clear();
    // Cases that opened another screen leave their pushes on the stack, so stack, stage and
    // sub-state are all set before stepping starts.
    app->game.stageStack = {1, kOpeningStage};
    app->game.stage = kStageScript;
    app->game.subState[kStageScript] = kScriptEnter;
    input = 0;
    ASSERT_TRUE(StepTo(kScriptPageWait));
  }
  // One frame with exactly these input bits down.
  void Frame(uint32_t bits) {
    input = bits;
    Step();
  }
  // Down for a frame, released in the next.
  void Release(uint32_t bits) {
    // A release exists only as the difference between two frames: the bit has to be down in the
    // first and clear in the second. After the call the frame that saw the release has already
    // run.
    Frame(bits);
    Frame(0);
  }
  bool Turned() const { return app->game.flags[300] == 1 || Sub() == kScriptBatch; }

  // A character voice that plays until it is stopped, or none.
  void SetVoicePlaying(bool playing) { apptest::SetVoicePlaying(*app, playing); }
};

// --- the reveal ---------------------------------------------------------------------------------

TEST_F(MessageScreenTest, CharactersAppearByTheTextSpeedFromThePageStartTheDrawSideSaw) {
  // The speed is the number of frames for one character, counted from the page's start tick. At
  // speed 3 the ten characters are complete once 30 frames have passed, and at speed 2 after 20.
  struct Case {
    const char* what;
    bool voiced;
    int32_t textSpeed, voicedSpeed;
    int32_t speed;  // what the page takes
  } cases[] = {
      {"narration takes the text speed", false, 3, 7, 3},
      {"a voiced page takes the voiced speed", true, 7, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(c.voiced ? "act A\npart 0 0 plain -> end\n  ShowMessage 1 voice 5 \"Yuki,abcdefghij\"\n"
                     "  Wait 1000\n"
                   : "act A\npart 0 0 plain -> end\n  ShowMessage \",abcdefghij\"\n  Wait 1000\n");
    app->system.textSpeed = c.textSpeed;
    app->system.novelTextSpeed = c.voicedSpeed;
    app->game.subState[kStageScript] = kScriptEnter;
    ASSERT_TRUE(StepTo(kScriptPageReveal));
    const MessageWindowState& m = app->messageWindow;
    EXPECT_EQ(m.charCount, 10);
    // The reveal counts from the start tick in the draw side's copy, not from the one in the live
    // window. Both are compared here because the expected values below rely on their being equal.
    const uint32_t start = app->drawCopy->messageWindow.pageStartTick;
    EXPECT_EQ(start, m.pageStartTick);
    int frames = 0;
    while (Sub() == kScriptPageReveal && frames < 100) {
      // Step advances the tick, so the value the handler worked with has to be taken before it.
      // After the loop the same value is app->tick - 1, which is why the checks there subtract
      // one.
      const uint32_t now = app->tick;
      Step();
      ++frames;
      if (Sub() == kScriptPageReveal) {
        EXPECT_EQ(m.revealed, int32_t((now - start) / uint32_t(c.speed)));
        EXPECT_EQ(m.pageComplete, 0);
      }
    }
    // Complete in the frame whose count reaches the page's characters.
    EXPECT_EQ(Sub(), kScriptPageWait);
    EXPECT_EQ(m.pageComplete, 1);
    EXPECT_EQ(int32_t((app->tick - 1 - start) / uint32_t(c.speed)), 10);
    EXPECT_EQ(m.animTick, app->tick - 1);
    // The auto deadline counts from the frame that completed the page, not from the page's start:
    // that frame's tick plus the auto wait of 10.
    EXPECT_EQ(app->messageScreen->autoDeadline, app->tick - 1 + 10);
  }
}

// Compares the page's character count with what drawing consumes. Size codes and ruby readings
// count nothing and a picture character counts one, so "$Lab$Mc" gives 3 and "a&heart;b" gives 3
// as well. A lone dollar stops the count along with the drawing, so the second line of that page
// is left out.
TEST_F(MessageScreenTest, TheRevealCountsWhatIsDrawnNotTheMarkup) {
  struct Case {
    const char* what;
    const char* body;  // as the scenario source writes it
    int32_t drawn;
    bool toTheEnd;  // the drawing gets to the end of the page's lines
  } cases[] = {
      {"plain", "abcdefghij", 10, true},
      {"a ruby group",
       "[k:\xE3\x81\x8B\xE3\x82\x93\xE3\x81\x98]\xE6\xBC\xA2\xE5\xAD\x97[/k]", 2, true},
      {"size codes", "$Lab$Mc", 3, true},
      {"a picture character", "a&heart;b", 3, true},
      {"two lines", "ab\\ncd", 4, true},
      {"a lone dollar ends the page's drawing", "ab$\\ncd", 2, false},
  };
  // One frame for each character ties the number of frames directly to the count, which the limit
  // at the end of the loop uses.
  app->system.textSpeed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(std::string("act A\npart 0 0 plain -> end\n  ShowMessage \",") + c.body +
          "\"\n  Wait 1000\n");
    app->game.subState[kStageScript] = kScriptEnter;
    ASSERT_TRUE(StepTo(kScriptPageReveal));
    const MessageWindowState& m = app->messageWindow;
    EXPECT_EQ(m.charCount, c.drawn);
    // The drawing of the window's text draws exactly that many: a limit of one more gets it
    // past the page's last line, that many does not.
    app->drawGate.AwaitFrameEnd();
    // The draw side's copy is borrowed to draw the live page with a chosen limit. It may be edited
    // only with the token that WaitForDrawThread returns, and its old content is kept to be put
    // back.
    MessageWindowState& drawn = app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow;
    const MessageWindowState kept = drawn;
    drawn = m;
    drawn.pageComplete = 0;
    app->composer().DrawMessageText(app->WaitForDrawThread(), c.drawn);
    EXPECT_EQ(drawn.pageComplete, 0);
    if (c.toTheEnd) {
      app->composer().DrawMessageText(app->WaitForDrawThread(), c.drawn + 1);
      EXPECT_EQ(drawn.pageComplete, 1);
    }
    // The reveal takes its page start from this copy, and the trial drawing has changed its
    // pageComplete, so the old state has to return before stepping goes on.
    drawn = kept;
    int frames = 0;
    while (Sub() == kScriptPageReveal && frames < 100) {
      Step();
      ++frames;
    }
    EXPECT_EQ(Sub(), kScriptPageWait);
    // At one frame for each character, counting the markup would break this limit: "$Lab$Mc" has
    // seven units and would need more than the four frames allowed for its three drawn characters.
    EXPECT_LE(frames, c.drawn + 1);
  }
}

// With the start one tick ahead, the unsigned difference between now and start would wrap to
// 0xFFFFFFFF and reveal the whole page at once. The handler has to treat that case as nothing
// revealed yet.
TEST_F(MessageScreenTest, NothingIsRevealedWhileTheDrawSidesPageStartLiesAhead) {
  Build("act A\npart 0 0 plain -> end\n  ShowMessage \",abcdefghij\"\n  Wait 1000\n");
  app->system.textSpeed = 2;
  app->game.subState[kStageScript] = kScriptEnter;
  ASSERT_TRUE(StepTo(kScriptPageReveal));
  Step(4);
  ASSERT_GT(app->messageWindow.revealed, 0);
  // The handler runs before the frame's snapshot replaces the copy.
  app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow.pageStartTick = app->tick + 1;
  Step();
  EXPECT_EQ(app->messageWindow.revealed, 0);
  EXPECT_EQ(Sub(), kScriptPageReveal);
  // The snapshot at the end of the frame before has put the real start tick back into the copy, so
  // the count picks up again without any repair by the test.
  Step();
  EXPECT_GT(app->messageWindow.revealed, 0);
}

// The speed is the divisor of the reveal count, so 0 must never reach the division and a negative
// speed must not give a negative count. Such a page is already complete when the voice step
// begins, and revealed stays 0 because nothing was counted.
TEST_F(MessageScreenTest, APageOfSpeedBelowOneIsWholeAtOnceWithoutADivision) {
  // Speeds from "system.dat" are outside input: 0 is instant, and so is anything below 1.
  for (int32_t speed : {0, -1, -30, INT_MIN}) {
    SCOPED_TRACE(speed);
    Build(kTwoPages);
    app->system.textSpeed = speed;
    // A voiced speed of 5 would reveal the page slowly. The page being whole at once shows that
    // narration does not read this setting.
    app->system.novelTextSpeed = 5;
    app->game.subState[kStageScript] = kScriptEnter;
    ASSERT_TRUE(StepTo(kScriptPageVoice));
    EXPECT_EQ(app->messageWindow.pageComplete, 1);
    EXPECT_TRUE(app->IsTextInstant());
    Step(2);
    EXPECT_EQ(Sub(), kScriptPageWait);
    EXPECT_EQ(app->messageWindow.revealed, 0);
  }
}

// Holding the skip key or having skip mode on is not enough: the page must also be read, or the
// setting must let unread text pass. IsLineSkippable is checked separately, since it depends on
// the page and the setting and not on whether anything is skipping.
TEST_F(MessageScreenTest, ASkippablePageIsWholeWithTheSkipKeyOrSkipMode) {
  struct Case {
    const char* what;
    bool read;
    uint8_t skipUnread;
    uint32_t held;
    uint8_t skipMode;
    bool whole;
  } cases[] = {
      {"read, skip key", true, 0, kSkipKey, 0, true},
      {"read, skip mode", true, 0, 0, 1, true},
      {"unread, skip key", false, 0, kSkipKey, 0, false},
      {"unread, skip mode", false, 0, 0, 1, false},
      {"unread passed by the setting", false, 1, kSkipKey, 0, true},
      {"read, neither", true, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(kTwoPages);
    // At 50 frames for a character the page cannot complete by itself in the one frame that is
    // checked.
    app->system.textSpeed = 50;
    app->system.skipOption = c.skipUnread;
    app->persistent.readMarks[0] = c.read ? 1000 : 0;
    app->game.subState[kStageScript] = kScriptEnter;
    // Skipping stays off until the page step is reached, so the mode or the key acts in exactly
    // the frame that decides whether the page is whole.
    app->skipMode = 0;
    ASSERT_TRUE(StepTo(kScriptPage));
    app->skipMode = c.skipMode;
    Frame(c.held);
    EXPECT_EQ(Sub(), kScriptPageVoice);
    EXPECT_EQ(app->IsLineSkippable(), c.read || c.skipUnread);
    EXPECT_EQ(app->messageWindow.pageComplete, c.whole ? 1 : 0);
    app->skipMode = 0;
    Frame(0);
  }
}

// Completing the page and ending the modes are separate effects. A left release completes the page
// and ends skip mode, but ends auto mode only with the autoCancel setting. A right release ends
// both modes whatever the setting. The cancel key ends both without completing the page, and the
// wheel does nothing during the reveal.
TEST_F(MessageScreenTest, TheRevealReadsClicksAndEndsTheModesAsItsStepsSay) {
  struct Case {
    const char* what;
    uint32_t down, next;  // bits down in the frame, then in the next
    uint8_t autoCancel;
    bool whole;
    uint8_t autoAfter, skipAfter;
  } cases[] = {
      {"left released", kInputLeft, 0, 0, true, 1, 0},
      {"left released, click ends auto", kInputLeft, 0, 1, true, 0, 0},
      {"right released", kInputRight, 0, 0, true, 0, 0},
      {"page key pressed", 0, kInputPageKey, 0, true, 1, 0},
      {"tap released", kInputTouch, 0, 0, true, 1, 0},
      {"cancel held", 0, kInputCancel, 0, false, 0, 0},
      {"wheel down", kInputWheelDown, 0, 0, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(kTwoPages);
    app->system.textSpeed = 50;
    app->system.autoCancel = c.autoCancel;
    app->persistent.readMarks[0] = 0;  // the page before raised it
    app->game.subState[kStageScript] = kScriptEnter;
    ASSERT_TRUE(StepTo(kScriptPageReveal));
    app->autoMode = 1;
    app->skipMode = 1;  // the page is unread: skip mode does not make it whole
    Frame(c.down);
    Frame(c.next);
    EXPECT_EQ(app->messageWindow.pageComplete, c.whole ? 1 : 0);
    EXPECT_EQ(Sub(), c.whole ? kScriptPageWait : kScriptPageReveal);
    EXPECT_EQ(app->autoMode, c.autoAfter);
    EXPECT_EQ(app->skipMode, c.skipAfter);
    // Clears the bits still down from the last frame, so that the next case does not begin with a
    // key already held.
    Frame(0);
    app->autoMode = app->skipMode = 0;
  }
}

// The voice is started in the frame that runs the voice step, so skipping only has to be active
// there to suppress it. The page goes on to its reveal either way.
TEST_F(MessageScreenTest, ThePageVoiceStartsUnlessSkipping) {
  struct Case {
    const char* what;
    uint8_t skipMode;
    uint32_t held;
    bool played;
  } cases[] = {{"plays", 0, 0, true}, {"skip mode", 1, 0, false}, {"skip key", 0, kSkipKey, false}};
  const char* source =
      "act A\npart 0 0 plain -> end\n  ShowMessage 2 voice 5 \"Yuki,Hi.\"\n  Wait 1000\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(source);
    app->game.subState[kStageScript] = kScriptEnter;
    ASSERT_TRUE(StepTo(kScriptPageVoice));
    // Drops what was recorded on the way to the voice step, so that the next Take holds only the
    // calls of the frame under test.
    recorder->Take();
    app->skipMode = c.skipMode;
    Frame(c.held);
    EXPECT_EQ(Sub(), kScriptPageReveal);
    // The names come from the ShowMessage line: character 2 selects the archive CV02.FPK and voice
    // 5 the entry 0005.ogg.
    EXPECT_EQ(recorder->Take(), c.played ? Calls{"cv CV02.FPK 0005.ogg"} : Calls{});
    app->skipMode = 0;
    Frame(0);
  }
  // A narrated page has no voice to play.
  Build("act A\npart 0 0 plain -> end\n  ShowMessage \",Hi.\"\n  Wait 1000\n");
  app->game.subState[kStageScript] = kScriptEnter;
  ASSERT_TRUE(StepTo(kScriptPageReveal));
  EXPECT_EQ(recorder->Take().size(), 0u);
}

// --- the page wait ------------------------------------------------------------------------------

TEST_F(MessageScreenTest, ThePageTurnsOnTheInputsThatAdvance) {
  struct Case {
    const char* what;
    uint32_t down, next;
    bool turns;
  } cases[] = {
      {"left released", kInputLeft, 0, true},
      {"page key pressed", 0, kInputPageKey, true},
      {"tap released", kInputTouch, 0, true},
      {"wheel down released", kInputWheelDown, 0, true},
      {"down key pressed", 0, kInputDownKey, true},
      {"left held", kInputLeft, kInputLeft, false},
      {"nothing", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The page is left unread, which shows that turning it by hand does not depend on the read
    // mark.
    ASSERT_NO_FATAL_FAILURE(FirstPage(false));
    Frame(c.down);
    Frame(c.next);
    EXPECT_EQ(Sub(), c.turns ? kScriptBatch : kScriptPageWait);
    Frame(0);
  }
}

// Settings 0 and 2 both hide the window and differ only in how it comes back, and setting 1 does
// nothing. The save and load screens, 4 and 5, are blocked by noQuickSave. A value outside 0 to 8
// shows a message and leaves the page waiting.
TEST_F(MessageScreenTest, TheRightButtonDoesWhatItsSettingNames) {
  struct Case {
    int32_t setting;
    uint8_t noQuickSave;
    int32_t sub;    // stage 4's sub-state after the release
    int32_t stage;  // the current stage then
    uint8_t autoMode, skipMode;
    const char* box;
  } cases[] = {
      {0, 0, kScriptHideWindow, kStageScript, 0, 0, nullptr},
      {1, 0, kScriptPageWait, kStageScript, 0, 0, nullptr},
      {2, 0, kScriptHideWindow, kStageScript, 0, 0, nullptr},
      {3, 0, kScriptBackFromScreen, kStageConfig, 0, 0, nullptr},
      {4, 0, kScriptBackFromScreen, 17, 0, 0, nullptr},
      {4, 1, kScriptPageWait, kStageScript, 0, 0, nullptr},
      {5, 0, kScriptBackFromScreen, 17, 0, 0, nullptr},
      {5, 1, kScriptPageWait, kStageScript, 0, 0, nullptr},
      {6, 0, kScriptBatch, kStageScript, 0, 1, nullptr},
      {7, 0, kScriptBatch, kStageScript, 1, 0, nullptr},
      {8, 0, kScriptBackFromBossKey, kStageBossKey, 0, 0, nullptr},
      {9, 0, kScriptPageWait, kStageScript, 0, 0, "uiInvalidFunctionRightButton"},
      {-1, 0, kScriptPageWait, kStageScript, 0, 0, "uiInvalidFunctionRightButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    SCOPED_TRACE(int(c.noQuickSave));
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    app->system.rightButtonAction = c.setting;
    app->noQuickSave = c.noQuickSave;
    // Settings 4 and 5 open the same stage 17, and only saveMode tells saving (1) from loading
    // (0). The 7 is neither, so the check further down passes only if the action wrote the field.
    app->saveLoadScreen.saveMode = 7;
    Frame(kInputRight);
    // The press alone must not act. The setting is carried out in the next frame, when the release
    // is seen.
    ASSERT_EQ(Sub(), kScriptPageWait);
    Frame(0);
    EXPECT_EQ(Sub(), c.sub);
    EXPECT_EQ(app->game.stage, c.stage);
    EXPECT_EQ(app->autoMode, c.autoMode);
    EXPECT_EQ(app->skipMode, c.skipMode);
    if (c.stage == 17) {
      EXPECT_EQ(app->saveLoadScreen.saveMode, c.setting == 4 ? 1 : 0);
    }
    EXPECT_EQ(BoxTexts(), c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{});
    // Message boxes pile up over the cases, so without this the next case would compare its own
    // list with old entries as well.
    plat::headless_clear_message_boxes();
    app->game.stageStack = {1, kOpeningStage};
    app->game.stage = kStageScript;
    app->autoMode = app->skipMode = 0;
    app->noQuickSave = 0;
  }
}

// The sources are read in a fixed order and the last one present decides, even if its action then
// does nothing. The jump key ends at the page wait although the auto and configuration keys are
// down too, and the backlog key replaces the hide key although there is no earlier page to show.
// Changing the order in which inputs are read changes these results.
TEST_F(MessageScreenTest, LaterSourcesOfTheActionOverrideEarlierOnes) {
  struct Case {
    const char* what;
    int32_t command;      // taskbar command queued
    uint32_t down, next;  // input bits
    int32_t sub;
    uint8_t autoMode, skipMode;
  } cases[] = {
      {"taskbar auto", 200, 0, 0, kScriptBatch, 1, 0},
      {"taskbar skip on a read page", 201, 0, 0, kScriptBatch, 0, 1},
      {"the right button after the taskbar", 200, kInputRight, 0, kScriptHideWindow, 0, 0},
      {"the auto key after the hide key", 0, 0, kHideKey | kAutoKey, kScriptBatch, 1, 0},
      {"the configuration key after the auto key", 0, 0, kAutoKey | kConfigKey,
       kScriptBackFromScreen, 0, 0},
      {"the jump key after all", 0, 0, kAutoKey | kConfigKey | kJumpKey, kScriptPageWait, 0, 0},
      {"the backlog key after the hide key (one page: nothing)", 0, 0, kHideKey | kInputBacklogKey,
       kScriptPageWait, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    Frame(c.down);
    // The command is queued between the two frames, so it is handled in the same frame as the
    // release or key press it competes with.
    if (c.command) app->mainWnd.PushWindowCommand(c.command);
    Frame(c.next);
    EXPECT_EQ(Sub(), c.sub);
    EXPECT_EQ(app->autoMode, c.autoMode);
    EXPECT_EQ(app->skipMode, c.skipMode);
    app->game.stageStack = {1, kOpeningStage};
    app->game.stage = kStageScript;
    app->autoMode = app->skipMode = 0;
    // A command left in the queue would act on the first page wait of the next case.
    app->mainWnd.ClearWindowCommands();
  }
}

// In auto mode these inputs are used up by ending the mode. The taskbar case also releases the
// left button in the same frame, which would turn the page if the stop command did not take
// precedence.
TEST_F(MessageScreenTest, ARightReleaseOrTheStopCommandInAutoModeOnlyEndsTheMode) {
  struct Case {
    const char* what;
    int32_t command;
    uint32_t down;
  } cases[] = {{"right button", 0, kInputRight}, {"taskbar stop", 202, kInputLeft}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    app->system.autoWait = 1000;
    // Moves the deadline far ahead. Auto mode could otherwise turn the page by itself and be
    // mistaken for an effect of the input.
    app->messageScreen->autoDeadline = app->tick + 1000;
    app->autoMode = 1;
    Frame(c.down);
    if (c.command) app->mainWnd.PushWindowCommand(c.command);
    Frame(0);
    // Neither the release nor the left button's release in the same frame acts on the page.
    EXPECT_EQ(app->autoMode, 0);
    EXPECT_EQ(Sub(), kScriptPageWait);
    // With the mode off, the same release carries out its setting again, so the first one was
    // consumed and the button was not disabled.
    Release(kInputRight);
    EXPECT_EQ(Sub(), kScriptHideWindow);
  }
}

// A voice counts only if the page has a speaker and a voice number, voices are on in general and
// this speaker's voice is on. If one of these is missing, auto mode goes by the deadline and
// ignores whatever is playing.
TEST_F(MessageScreenTest, AutoModeWaitsForACountedVoiceElseForTheDeadline) {
  struct Case {
    const char* what;
    const char* page;
    uint8_t voiceOff, characterOff;
    bool waitsForVoice;
  } cases[] = {
      {"voiced", "ShowMessage 1 voice 5 \"Yuki,Hi.\"", 0, 0, true},
      {"narration", "ShowMessage \",Hi.\"", 0, 0, false},
      {"no voice number", "ShowMessage 1 \"Yuki,Hi.\"", 0, 0, false},
      {"voices off", "ShowMessage 1 voice 5 \"Yuki,Hi.\"", 1, 0, false},
      {"the speaker's voice off", "ShowMessage 1 voice 5 \"Yuki,Hi.\"", 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(std::string("act A\npart 0 0 plain -> end\n  ") + c.page +
          "\n  AssignFlag 300 1\n  Wait 1000\n");
    app->system.voiceOff = c.voiceOff;
    app->system.charaVoiceOff[0] = c.characterOff;  // character 1's slot
    app->game.flags[300] = 0;
    app->game.subState[kStageScript] = kScriptEnter;
    ASSERT_TRUE(StepTo(kScriptPageWait));
    app->autoMode = 1;
    // The voice plays in all the cases, including those whose page has none, so the uncounted ones
    // have to turn in spite of it.
    SetVoicePlaying(true);
    const uint32_t deadline = app->messageScreen->autoDeadline;
    int frames = 0;
    // Forty frames go well past the deadline of 10, so a page still waiting afterwards is held by
    // the voice and not by the clock.
    while (Sub() == kScriptPageWait && frames < 40) {
      Step();
      ++frames;
    }
    if (c.waitsForVoice) {
      EXPECT_EQ(Sub(), kScriptPageWait);
      SetVoicePlaying(false);
      // The deadline passed long ago, so a single frame without the voice is enough to turn the
      // page.
      Step();
      EXPECT_EQ(Sub(), kScriptBatch);
    } else {
      EXPECT_EQ(Sub(), kScriptBatch);
      // The frame after the deadline turns the page.
      EXPECT_EQ(app->tick - 1, deadline + 1);
    }
    SetVoicePlaying(false);
    app->autoMode = 0;
    app->system.voiceOff = 0;
    app->system.charaVoiceOff[0] = 0;
  }
}

// The flag asks for one turn and is cleared when that turn happens. It stays 1 as long as the
// page's own voice plays. A narrated page has no voice to wait for and turns at once, even though
// a voice is still playing.
TEST_F(MessageScreenTest, Flag40TurnsThePageWhenItsVoiceEnds) {
  struct Case {
    const char* what;
    const char* page;
    bool waits;
  } cases[] = {
      {"voiced", "ShowMessage 1 voice 5 \"Yuki,Hi.\"", true},
      {"narration", "ShowMessage \",Hi.\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build(std::string("act A\npart 0 0 plain -> end\n  AssignFlag 40 1\n  ") + c.page +
          "\n  Wait 1000\n");
    app->game.subState[kStageScript] = kScriptEnter;
    ASSERT_TRUE(StepTo(kScriptPageWait));
    SetVoicePlaying(true);
    Step(3);
    if (c.waits) {
      EXPECT_EQ(Sub(), kScriptPageWait);
      EXPECT_EQ(app->game.flags[kFlagVoiceAdvance], 1);
      SetVoicePlaying(false);
      Step();
    }
    EXPECT_EQ(app->game.flags[kFlagVoiceAdvance], 0);
    EXPECT_NE(Sub(), kScriptPageWait);
    SetVoicePlaying(false);
  }
}

// At the page wait a playing speaker stops the background voice, and once the speaker is silent it
// is looped again. A call is made only when the state has to change: a voice that already plays is
// not restarted, and nothing starts when it is switched off or its id is -1.
TEST_F(MessageScreenTest, TheBackgroundVoiceGivesWayToTheSpeakerAtThePageEnd) {
  struct Case {
    const char* what;
    int32_t bgcvId;
    uint8_t bgcvOff;
    bool voice, bgcvPlays;
    Calls calls;
  } cases[] = {
      {"a speaker silences it", 3, 0, true, true, {"bgcv.Stop"}},
      {"silence brings it back", 3, 0, false, false, {"bgcv.PlayLoop"}},
      {"playing on", 3, 0, false, true, {}},
      {"switched off stays silent", 3, 1, false, false, {}},
      {"none set", -1, 0, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FirstPage();
    Calls bgcv;
    auto sound = std::make_unique<apptest::RecordingSound>(
        [&bgcv](std::string call) { bgcv.push_back(std::move(call)); }, "bgcv");
    sound->playing = c.bgcvPlays;
    // The raw pointer has to be taken before the move below, because sound is null once the slot
    // owns the object.
    app->sound().bgcv().active = sound.get();
    app->sound().bgcv().wav = std::move(sound);
    app->game.bgcvId = c.bgcvId;
    app->system.bgcvOff = c.bgcvOff;
    SetVoicePlaying(c.voice);
    Frame(0);
    EXPECT_EQ(Sub(), kScriptPageWait);
    EXPECT_EQ(bgcv, c.calls);
    SetVoicePlaying(false);
    // The recording sound writes into this iteration's bgcv vector by reference, so the slot is
    // released while the vector still exists.
    app->sound().bgcv().Release();
  }
}

// Reaching unread text leaves the page waiting instead of turning it, and the skip action, taskbar
// command 201, cannot switch the mode on there. With skipOption at 1 unread text passes like read
// text.
TEST_F(MessageScreenTest, SkipModeStopsAtUnreadTextAndTheSkipActionIsRefusedThere) {
  struct Case {
    const char* what;
    bool read;
    uint8_t skipUnread;
    bool passes;
  } cases[] = {
      {"read", true, 0, true},
      {"unread", false, 0, false},
      {"unread, all text skipped", false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(FirstPage(c.read));
    app->system.skipOption = c.skipUnread;
    app->skipMode = 1;
    // Skipping clears flag 40, which on this narrated page would turn it by itself.
    app->game.flags[kFlagVoiceAdvance] = c.passes ? 1 : 0;
    Step();
    EXPECT_EQ(Sub(), c.passes ? kScriptBatch : kScriptPageWait);
    if (c.passes) {
      EXPECT_EQ(app->game.flags[kFlagVoiceAdvance], 0);
    }
    // Skip mode ends by a click; the skip action then turns it on again only where it may run.
    if (!c.passes) {
      app->skipMode = 0;
      app->mainWnd.PushWindowCommand(201);
      Step();
      EXPECT_EQ(app->skipMode, 0);
      EXPECT_EQ(Sub(), kScriptPageWait);
    }
    app->skipMode = 0;
    app->system.skipOption = 0;
  }
}

// With setting 0 the right button hides the window but does not bring it back; setting 2 lets it
// do both. Mouse buttons act on release, the hide key and a tap on press. Hiding and showing each
// take a step of their own, and the button context changes with them, so the normal window's
// buttons are not the top context while it is hidden.
TEST_F(MessageScreenTest, TheHiddenWindowComesBackByItsInputs) {
  struct Case {
    const char* what;
    int32_t setting;
    uint32_t down, next;
    bool back;
  } cases[] = {
      {"right button, setting 0", 0, kInputRight, 0, false},
      {"right button, setting 2", 2, kInputRight, 0, true},
      {"left button, setting 0", 0, kInputLeft, 0, true},
      {"hide key, setting 0", 0, 0, kHideKey, true},
      {"tap pressed, setting 0", 0, 0, kInputTouch, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    app->system.rightButtonAction = c.setting;
    Release(kInputRight);
    ASSERT_EQ(Sub(), kScriptHideWindow);
    Step();
    EXPECT_EQ(Sub(), kScriptWindowHidden);
    EXPECT_EQ(app->messageWindow.shown, 0);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "Message Hide");
    Frame(c.down);
    Frame(c.next);
    if (!c.back) {
      EXPECT_EQ(Sub(), kScriptWindowHidden);
      // The left button brings the window back in the case whose own input did not, so the checks
      // below run for all the cases.
      Release(kInputLeft);
    }
    EXPECT_EQ(Sub(), kScriptShowWindow);
    Frame(0);
    EXPECT_EQ(Sub(), kScriptPageWait);
    EXPECT_EQ(app->messageWindow.shown, 1);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "Message");
  }
}

// The page on screen is already in the backlog, so a size of 1 means there is nothing earlier to
// show and the key is ignored. From a size of 2 on, the wheel opens the screen.
TEST_F(MessageScreenTest, TheBacklogOpensOnlyWithAPageBeforeThisOne) {
  ASSERT_NO_FATAL_FAILURE(FirstPage());
  ASSERT_EQ(app->backlog.Size(), 1);
  Release(kInputBacklogKey);
  EXPECT_EQ(Sub(), kScriptPageWait);
  EXPECT_EQ(app->game.stage, kStageScript);
  Release(kInputLeft);
  ASSERT_TRUE(StepTo(kScriptPageWait));
  ASSERT_EQ(app->backlog.Size(), 2);
  Release(kInputWheelUp);
  EXPECT_EQ(Sub(), kScriptBackFromBacklog);
  EXPECT_EQ(app->game.stage, 16);
  EXPECT_EQ(app->layerFlags[kLayerMessage], 0);
  // Back from the backlog: the page waits again with its layer and drawing on.
  app->PopGameStage();
  app->SetDrawPaused(true);
  Step();
  EXPECT_EQ(Sub(), kScriptPageWait);
  EXPECT_EQ(app->layerFlags[kLayerMessage], 1);
  EXPECT_FALSE(app->drawPaused);
  // Coming back restarts the auto wait from the current frame. With the old deadline auto mode
  // could turn the page at once after a long look at the backlog.
  EXPECT_EQ(app->messageScreen->autoDeadline, app->tick - 1 + 10);
}

// The index starts at -1 and is advanced before each save, so the first save gets index 0 and slot
// 152. The eighth fills slot 159, and the ninth wraps to index 0 and overwrites the first.
TEST_F(MessageScreenTest, QuickSavesRotateOverTheQuickSlots) {
  ASSERT_NO_FATAL_FAILURE(FirstPage());
  // With its question switched off, the key leads straight to the save step. Otherwise the query
  // stage would open first, as in the next test.
  app->system.noQuery[kQuestionQuickSave] = 1;
  std::vector<int32_t> indexes;
  for (int i = 0; i < 9; ++i) {
    Frame(kQuickSaveKey);
    ASSERT_EQ(Sub(), kScriptQuickSave);
    Frame(0);
    ASSERT_EQ(Sub(), kScriptPageWait);
    indexes.push_back(app->system.quickSaveIndex);
  }
  EXPECT_EQ(indexes, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
  for (int slot = 152; slot < 160; ++slot) {
    EXPECT_EQ(app->saves().Slots()[slot].used, 1) << slot;
    EXPECT_STREQ(app->saves().Slots()[slot].caption, "uiQuickSave") << slot;
  }
  EXPECT_EQ(std::count(voices.begin(), voices.end(), 8), 9);
  EXPECT_TRUE(BoxTexts().empty());
}

// Only an answer of 1 saves; 0 and -1 both return to the page. While the query is open, the script
// stage already waits in its own asked sub-state, which reads the result once the query has gone.
TEST_F(MessageScreenTest, TheQuickSaveQuestionLeadsToTheSaveOrBackToThePage) {
  struct Case {
    int32_t answer;
    int32_t sub;
  } cases[] = {{1, kScriptQuickSave}, {0, kScriptPageWait}, {-1, kScriptPageWait}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    Frame(kQuickSaveKey);
    EXPECT_EQ(Sub(), kScriptQuickSaveAsked);
    EXPECT_EQ(app->game.stage, kStageQuery);
    EXPECT_EQ(app->query.type, kQuerySave);
    EXPECT_EQ(app->query.question, kQuestionQuickSave);
    // The answer as the query leaves it when it pops back.
    app->drawGate.AwaitFrameEnd();
    // The query is not played through. Stage and stack are set as they were before it was pushed,
    // and the result is filled in by hand.
    app->game.stage = kStageScript;
    app->game.stageStack = {1, kOpeningStage};
    app->query.result = c.answer;
    Step();
    EXPECT_EQ(Sub(), c.sub);
  }
}

TEST_F(MessageScreenTest, AQuickLoadResumesTheSavedPageOrGoesBackToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(FirstPage());
  app->system.noQuery[kQuestionQuickSave] = 1;
  app->system.noQuery[kQuestionQuickLoad] = 1;
  app->game.flags[500] = 42;
  Release(kQuickSaveKey);
  ASSERT_EQ(app->system.quickSaveIndex, 0);
  // The flag is saved as 42 and cleared afterwards, so finding 42 again shows that the game state
  // came from the save and was not simply left alone.
  app->game.flags[500] = 0;
  voices.clear();
  Frame(kQuickLoadKey);
  ASSERT_EQ(Sub(), kScriptQuickLoad);
  Frame(0);
  EXPECT_EQ(Sub(), kScriptSoundWait);
  EXPECT_EQ(app->game.stage, kStageScript);
  // The stack of {1, kOpeningStage} set up by FirstPage is gone. A load replaces the stack instead
  // of returning along it.
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{kStageStart}));
  EXPECT_EQ(app->game.flags[500], 42);
  EXPECT_EQ(voices, (std::vector<int>{9}));
  EXPECT_TRUE(BoxTexts().empty());

  // A quick slot that is not in the save file.
  ASSERT_TRUE(StepTo(kScriptPageWait));
  // Only index 0 has been saved. Index 5 lies in the valid range but stands for slot 157, which is
  // empty, so the load is tried and fails. A failed load leaves the script stage at its entry step
  // for the next game.
  app->system.quickSaveIndex = 5;
  Release(kQuickLoadKey);
  // The save layer reports the missing slot first.
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), "uiToTitleSinceSaveError");
  EXPECT_EQ(app->game.stage, kStageTitle);
  EXPECT_EQ(Sub(), kScriptEnter);
}

TEST_F(MessageScreenTest, EachQuestionsYesLeadsOnAndAnythingElseBackToThePage) {
  struct Case {
    int32_t asked, yes;
  } cases[] = {{kScriptQuickSaveAsked, kScriptQuickSave},
               {kScriptQuickLoadAsked, kScriptQuickLoad},
               {kScriptReturnAsked, kScriptReturn}};
  for (const Case& c : cases) {
    for (int32_t answer : {1, 0, -1}) {
      SCOPED_TRACE(c.asked);
      SCOPED_TRACE(answer);
      ASSERT_NO_FATAL_FAILURE(FirstPage());
      app->query.result = answer;
      // Enters the asked sub-state directly with an answer ready, as if the query had just popped,
      // so the three questions can be checked without their keys.
      app->game.subState[kStageScript] = c.asked;
      Step();
      EXPECT_EQ(Sub(), answer == 1 ? c.yes : kScriptPageWait);
      if (answer != 1) {
        // Declining restarts the auto wait, so the time spent on the question does not count
        // towards turning the page.
        EXPECT_EQ(app->messageScreen->autoDeadline, app->tick - 1 + 10);
      }
    }
  }
}

// The record loaded is the one before the return index. It is saved under index 0 and
// AdvanceReturnPoint then moves the index on, so the return finds index 0 again.
TEST_F(MessageScreenTest, TheReturnLoadsTheLastReturnPointOrGoesBackToTheTitle) {
  ASSERT_NO_FATAL_FAILURE(FirstPage(false));
  app->game.flags[kFlagReturnFile] = 7;
  app->game.flags[kFlagReturnIndex] = 0;
  app->game.flags[500] = 42;
  ASSERT_TRUE(app->saves().SaveReturnPoint());
  app->saves().AdvanceReturnPoint();
  app->game.flags[500] = 0;
  // The mark is cleared and the cursor remembered before the return runs. The mark equalling that
  // cursor afterwards can then only have been written by the return itself.
  app->persistent.readMarks[0] = 0;
  const int32_t cursor = script->cursor;
  voices.clear();
  app->game.subState[kStageScript] = kScriptReturn;
  Step();
  EXPECT_EQ(Sub(), kScriptSoundWait);
  EXPECT_EQ(app->game.stage, kStageScript);
  EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{kStageStart}));
  EXPECT_EQ(app->game.flags[500], 42);
  // The part's read mark as at the end of a part, written before the game was replaced.
  EXPECT_EQ(app->persistent.readMarks[0], cursor);
  // Unlike the quick load, which plays voice 9, the return is silent.
  EXPECT_TRUE(voices.empty());
  EXPECT_TRUE(BoxTexts().empty());

  // No record under the index before flag 32.
  ASSERT_TRUE(StepTo(kScriptPageWait));
  // An index of 5 asks for record 4, which was never saved. The failure ends at the title with a
  // message, like a failed quick load.
  app->game.flags[kFlagReturnIndex] = 5;
  app->game.subState[kStageScript] = kScriptReturn;
  Step();
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ(BoxTexts().back(), "リターン処理が失敗しましたのでタイトルに戻ります");
  EXPECT_EQ(app->game.stage, kStageTitle);
  EXPECT_EQ(Sub(), kScriptEnter);
}

// Each swipe moves 300 pixels along one axis and stands for one action. The action is taken during
// the move, while the finger is still down, and the recogniser is then reset so that the same
// swipe cannot act again in the next frame.
TEST_F(MessageScreenTest, SwipesStandForActionsAndAreTakenOnce) {
  // Touches of the headless window reach the gestures through the application's touch input.
  ASSERT_EQ(app->input().touch().init(), 0);
  app->input().touch().SetWindow(window);
  ASSERT_TRUE(app->input().touch().RegisterWindow());
  plat::set_touch_batch_handler([this](plat::WindowHandle, const plat::TouchInput* in, int n) {
    for (int i = 0; i < n; ++i) app->input().touch().UpdatePoint(&in[i]);
  });
  // The handler above captures this test object and the gestures point to the touch input. Undoing
  // both in a destructor also covers an assertion that leaves the test early.
  struct Unhook {
    CQuillon* app;
    ~Unhook() {
      plat::set_touch_batch_handler(nullptr);
      app->input().gestures().ClearSource();
    }
  } unhook{app.get()};
  ASSERT_EQ(app->input().gestures().SetSource(&app->input().touch()), 0);
  const auto poll = app->services.pollInput;
  // The old function is copied first, since calling services.pollInput from inside its own
  // replacement would recurse. Gestures are updated after it, once the frame's input has been
  // polled.
  app->services.pollInput = [this, poll] {
    poll();
    app->input().gestures().Update();
  };
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
    int32_t sub;
    uint8_t autoMode, skipMode;
  } cases[] = {
      {"left: auto", 640, 300, 340, 300, kScriptBatch, 1, 0},
      {"right: skip", 340, 300, 640, 300, kScriptBatch, 0, 1},
      {"up: backlog", 640, 500, 640, 200, kScriptBackFromBacklog, 0, 0},
      {"down: hide", 640, 200, 640, 500, kScriptHideWindow, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    // The backlog opens only over a page before this one.
    Release(kInputLeft);
    ASSERT_TRUE(StepTo(kScriptPageWait));
    plat::headless_touch(plat::TouchKind::down, 1, c.x0, c.y0);
    Step();
    EXPECT_EQ(Sub(), kScriptPageWait);
    plat::headless_touch(plat::TouchKind::move, 1, c.x1, c.y1);
    Step();
    EXPECT_EQ(Sub(), c.sub);
    EXPECT_EQ(app->autoMode, c.autoMode);
    EXPECT_EQ(app->skipMode, c.skipMode);
    // The swipe's recogniser starts again once the page has taken it.
    EXPECT_FALSE(app->input().gestures().GetRecognizer(GestureManager::kSlotPan)->IsRecognized());
    // Lifts the finger so that the next case can start a new touch with the same id 1.
    plat::headless_touch(plat::TouchKind::up, 1, c.x1, c.y1);
    Step();
    app->game.stageStack = {1, kOpeningStage};
    app->game.stage = kStageScript;
    app->autoMode = app->skipMode = 0;
  }
}

// Valid indexes run from 0 to 7, so -1 and 8 are the nearest values outside on either side. The
// key is then ignored without a question, a message or a change of stage.
TEST_F(MessageScreenTest, NoQuickLoadWithoutAQuickSave) {
  for (int32_t index : {-1, 8}) {
    SCOPED_TRACE(index);
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    app->system.quickSaveIndex = index;
    Release(kQuickLoadKey);
    EXPECT_EQ(Sub(), kScriptPageWait);
    EXPECT_EQ(app->game.stage, kStageScript);
  }
}

// The key acts on the press, and the running effect is stopped before the other stage takes over.
// The effect is given a very long duration, so its end can only come from the key.
TEST_F(MessageScreenTest, TheBossKeyPushesItsStageAndThePageComesBack) {
  ASSERT_NO_FATAL_FAILURE(FirstPage());
  app->StartEffect(kEffectCrossFade, 1 << 20);  // runs until something stops it
  Frame(kInputBoss);
  EXPECT_EQ(Sub(), kScriptBackFromBossKey);
  EXPECT_EQ(app->game.stage, kStageBossKey);
  EXPECT_FALSE(app->IsEffectActive());
  // The boss-key stage pops back at once; the page waits again.
  Frame(0);
  Frame(0);
  EXPECT_EQ(Sub(), kScriptPageWait);
  EXPECT_EQ(app->game.stage, kStageScript);
}

// The step changes once more than six frames have passed since animTick. Frames 0 to 6 keep 16 and
// frame 7 moves to 17 and restarts the count. Seven frames later the step wraps from 17 to 0.
TEST_F(MessageScreenTest, TheWaitIndicatorMovesAfterMoreThanSixFrames) {
  ASSERT_NO_FATAL_FAILURE(FirstPage());
  MessageWindowState& m = app->messageWindow;
  m.waitIconStep = 16;
  m.animTick = app->tick;
  std::vector<int32_t> steps;
  for (int i = 0; i < 16; ++i) {
    Step();
    steps.push_back(m.waitIconStep);
  }
  EXPECT_EQ(steps, (std::vector<int32_t>{16, 16, 16, 16, 16, 16, 16, 17, 17, 17, 17, 17, 17, 17,
                                         0, 0}));
}

// The area begins at row 545 and reaches the bottom right corner at 1279, 719. The always setting
// replaces the pointer test, but the script's lock overrides both. Hidden buttons are disabled as
// well, so they cannot be clicked unseen.
TEST_F(MessageScreenTest, WindowButtonsShowWhileThePointerIsOverTheWindowArea) {
  struct Case {
    const char* what;
    uint8_t always, locked;
    int32_t x, y;
    bool shown;
  } cases[] = {
      {"above the area", 0, 0, 640, 544, false},
      {"top row of the area", 0, 0, 640, 545, true},
      {"bottom right corner", 0, 0, 1279, 719, true},
      {"always shown", 1, 0, 640, 100, true},
      {"locked by the script", 1, 1, 640, 600, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    app->system.messageButtonsShown = c.always;
    app->messageWindow.buttonsLocked = c.locked;
    pointerX = c.x;
    pointerY = c.y;
    Step(2);
    EXPECT_EQ(app->messageWindow.buttonsShown, c.shown ? 1 : 0);
    EXPECT_EQ(app->buttons.IsEnabled(), c.shown);
    app->messageWindow.buttonsLocked = 0;
  }
}

// Before another screen opens, the page gives up the display: drawing is paused and the window and
// the character, message and cut-in layers are switched off. The way back has to restore all of
// these, or part of the picture would stay missing.
TEST_F(MessageScreenTest, WindowButtonsOpenTheirScreens) {
  struct Case {
    const char* what;
    int32_t x, y;
    int32_t stage;
  } cases[] = {
      {"configuration", 830, 705, kStageConfig},
      {"save screen", 730, 705, 17},
      {"load screen", 785, 705, 17},
      {"status screen", 1120, 705, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(FirstPage());
    app->ShowExtraMessageButton(true);
    Click(c.x, c.y);
    EXPECT_EQ(app->game.stage, c.stage);
    EXPECT_EQ(Sub(), kScriptBackFromScreen);
    EXPECT_TRUE(app->drawPaused);
    EXPECT_EQ(app->messageWindow.shown, 0);
    EXPECT_EQ(app->layerFlags[kLayerCharacter], 0);
    EXPECT_EQ(app->layerFlags[kLayerMessage], 0);
    EXPECT_EQ(app->layerFlags[kLayerCutIn], 0);
    // The pushed screen pops back: the page is on screen again.
    app->PopGameStage();
    Step();
    EXPECT_EQ(Sub(), kScriptPageWait);
    EXPECT_FALSE(app->drawPaused);
    EXPECT_EQ(app->messageWindow.shown, 1);
    EXPECT_EQ(app->layerFlags[kLayerCharacter], 1);
    EXPECT_EQ(app->layerFlags[kLayerMessage], 1);
    EXPECT_EQ(app->layerFlags[kLayerCutIn], 1);
    app->game.stageStack = {1, kOpeningStage};
  }
}

// The bar slides left by 154 pixels in all, with the progress taken as a percentage: 15 of 30
// frames give 50, so the offset is 154 * 50 / 100 = 77. The stored setting changes only when the
// fold is complete.
TEST_F(MessageScreenTest, TheDateBarFoldsOverThirtyFrames) {
  ASSERT_NO_FATAL_FAILURE(FirstPage());
  app->system.showDate = 1;
  app->game.flags[kFlagStatusBarSwitch] = 1;
  app->ShowStatusBar(true);
  const int32_t plate = app->statusBar.sprites[0];
  ASSERT_GE(plate, 0);
  const int32_t x0 = app->GetSprite(1, plate)->x;
  app->game.subState[kStageScript] = kScriptStatusFold;
  Step();
  EXPECT_EQ(Sub(), kScriptStatusFolding);
  Step(15);
  // Half way out: 15 frames of 30.
  EXPECT_EQ(app->GetSprite(1, app->statusBar.sprites[0])->x, x0 - 154 * 50 / 100);
  EXPECT_EQ(app->system.statusBarHidden, 0);
  Step(15);
  EXPECT_EQ(Sub(), kScriptPageWait);
  // The sprite index is read from the status bar again, because laying the bar out anew may give
  // it a different sprite from the one it started with.
  EXPECT_EQ(app->system.statusBarHidden, 1);
  // Laid out again folded.
  EXPECT_EQ(app->GetSprite(1, app->statusBar.sprites[0])->x, x0 - 154);
}

// The date bar made available and shown, then switched off again by the script or left on.
std::string DateBarPage(bool switchedOff) {
  // Flag 23 is the switch that the optional line clears again. Starting with a std::string lets
  // the remaining literals be joined with plus.
  return std::string(
             "act A\npart 0 0 plain -> end\n"
             "  AssignFlag 20 1\n"
             "  AssignFlag 23 1\n") +
         (switchedOff ? "  AssignFlag 23 0\n" : "") +
         "  ShowMessage \",One two three.\"\n"
         "  Wait 1000\n";
}

TEST_F(MessageScreenTest, TheDateBarComesBackOnlyAsTheScriptLeftIt) {
  app->system.showDate = 1;
  app->system.noQuery[kQuestionQuickSave] = 1;
  app->system.noQuery[kQuestionQuickLoad] = 1;
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "left on" : "switched off");
    app->system.quickSaveIndex = -1;
    ASSERT_NO_FATAL_FAILURE(FirstPage(true, DateBarPage(!shown).c_str()));
    // The lambda tells whether the bar has a sprite at this moment. IsStatusBarShown tells what
    // the script asked for, and the two differ while the window is hidden or another screen is
    // open.
    auto bar = [&] { return app->statusBar.sprites[0] >= 0; };
    EXPECT_EQ(bar(), shown);

    Release(kHideKey);
    ASSERT_EQ(Sub(), kScriptWindowHidden);
    EXPECT_FALSE(bar());
    Release(kHideKey);
    ASSERT_TRUE(StepTo(kScriptPageWait));
    EXPECT_EQ(bar(), shown) << "after the window was hidden";

    Release(kConfigKey);
    ASSERT_EQ(app->game.stage, kStageConfig);
    EXPECT_FALSE(bar());
    // The script's choice has to survive while the bar is off the screen. If it were cleared
    // together with the sprite, the way back could not tell a hidden bar from one that was
    // switched off.
    EXPECT_EQ(app->IsStatusBarShown(), shown);
    app->PopGameStage();
    ASSERT_TRUE(StepTo(kScriptPageWait));
    EXPECT_EQ(bar(), shown) << "after the configuration";

    Release(kQuickSaveKey);
    ASSERT_EQ(app->system.quickSaveIndex, 0);
    Release(kQuickLoadKey);
    ASSERT_TRUE(StepTo(kScriptPageWait, 40));
    EXPECT_EQ(bar(), shown) << "after a quick load";
  }
  EXPECT_TRUE(BoxTexts().empty());
}

// In the record a 1 in byte 109 means that the script had switched the bar off, and 0 means shown.
// An older save holds 0 there, so the bar appears after loading although this page switched it
// off.
TEST_F(MessageScreenTest, ASaveOfAnEarlierVersionShowsTheDateBarAsThoseVersionsDid) {
  app->system.showDate = 1;
  app->system.noQuery[kQuestionQuickSave] = 1;
  app->system.noQuery[kQuestionQuickLoad] = 1;
  app->system.quickSaveIndex = -1;
  ASSERT_NO_FATAL_FAILURE(FirstPage(true, DateBarPage(true).c_str()));
  Release(kQuickSaveKey);
  ASSERT_EQ(app->system.quickSaveIndex, 0);
  // Earlier versions left the record's three bytes after the protection byte zero.
  const std::filesystem::path file = dir.path() / "save" / "gamesave.sav";
  std::string bytes = testenv::read_file(file);
  // One save was made, so the file is the header and a single entry. The entry ends with the
  // four-byte seed of its scrambling, lowest byte first, directly after the record.
  ASSERT_EQ(bytes.size(), kSaveHeaderSize + kSaveEntrySize);
  uint8_t* entry = reinterpret_cast<uint8_t*>(&bytes[kSaveHeaderSize]);
  const uint32_t seed = uint32_t(entry[kSaveRecordSize]) | uint32_t(entry[kSaveRecordSize + 1]) << 8 |
                        uint32_t(entry[kSaveRecordSize + 2]) << 16 |
                        uint32_t(entry[kSaveRecordSize + 3]) << 24;
  // Scrambling twice with the same seed gives the original bytes back, so the same call opens the
  // record here and closes it again after the edit.
  ScrambleSaveData(seed, entry, kSaveRecordSize);
  // Confirms both that the record was opened correctly and that this is the byte to change, before
  // it is overwritten.
  ASSERT_EQ(entry[109], 1);
  entry[109] = 0;
  ScrambleSaveData(seed, entry, kSaveRecordSize);
  testenv::write_file(file, bytes);

  Release(kQuickLoadKey);
  ASSERT_TRUE(StepTo(kScriptPageWait, 40));
  EXPECT_TRUE(app->IsStatusBarShown());
  EXPECT_GE(app->statusBar.sprites[0], 0);
  EXPECT_TRUE(BoxTexts().empty());
}

// Styles 0 to 3 have colours of their own, and a value outside that range, here 4 and -1, falls
// back to the colours of style 0.
TEST_F(MessageScreenTest, MessageStylesTintTheNovelPage) {
  struct Case {
    int32_t style;
    uint8_t r, g, b;
  } cases[] = {{0, 0xF3, 0xAE, 0x36}, {1, 0x76, 0xEA, 0xDE}, {2, 0xFF, 0x9D, 0xE1},
               {3, 0x98, 0x9F, 0xEF}, {4, 0xF3, 0xAE, 0x36}, {-1, 0xF3, 0xAE, 0x36}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    app->game.flags[kFlagMessageStyle] = c.style;
    // The amount is cleared for each case, so the 148 checked below must have been written by this
    // call and not left by the one before.
    app->messageWindow.tintAmount = 0;
    app->ApplyMessageStyle();
    EXPECT_EQ(app->messageWindow.tintRed, c.r);
    EXPECT_EQ(app->messageWindow.tintGreen, c.g);
    EXPECT_EQ(app->messageWindow.tintBlue, c.b);
    EXPECT_EQ(app->messageWindow.tintAmount, 148);
  }
}

// A wait of zero is not a timed wait: it goes back to the page wait with the old text and adds
// nothing to the backlog. The release turns the page, and the extra Step runs the commands up to
// the next wait.
TEST_F(MessageScreenTest, WaitZeroWaitsForThePlayerOnThePageShownBefore) {
  Build(
      "act A\npart 0 0 plain -> end\n"
      "  ShowMessage \",One.\"\n"
      "  AssignFlag 300 1\n"
      "  Wait 0\n"
      "  AssignFlag 301 1\n"
      "  Wait 1000\n");
  ASSERT_TRUE(StepTo(kScriptPageWait));
  Release(kInputLeft);
  Step();
  EXPECT_EQ(app->game.flags[300], 1);
  EXPECT_EQ(Sub(), kScriptPageWait);
  EXPECT_EQ(app->backlog.Size(), 1);  // no new page
  EXPECT_EQ(app->game.flags[301], 0);
  Release(kInputLeft);
  Step();
  EXPECT_EQ(app->game.flags[301], 1);
}

// The loop stops in the first frame that has flag 300 set. Flag 301 being set in that same frame
// shows that the zero wait between them took no frame, and the script is already in the timed wait
// of 1000.
TEST_F(MessageScreenTest, WaitZeroInAutoModeGoesOnAtOnce) {
  Build(
      "act A\npart 0 0 plain -> end\n"
      "  ShowMessage \",One.\"\n"
      "  AssignFlag 300 1\n"
      "  Wait 0\n"
      "  AssignFlag 301 1\n"
      "  Wait 1000\n");
  app->autoMode = 1;
  for (int i = 0; i < 60 && app->game.flags[300] == 0; ++i) Step();
  ASSERT_EQ(app->game.flags[300], 1);
  EXPECT_EQ(app->game.flags[301], 1);
  EXPECT_EQ(Sub(), kScriptTimedWait);
  EXPECT_EQ(app->backlog.Size(), 1);
}

TEST_F(MessageScreenTest, TheQuickAndAutomaticRingsWrap) {
  struct Quick {
    int32_t index, next;
  } quick[] = {{-1, 0}, {0, 1}, {6, 7}, {7, 0}, {8, 0}, {INT_MIN, 0}};
  // An index outside 0 to 7, even INT_MIN, starts the ring again at 0, so a damaged setting cannot
  // lead outside the quick slots.
  for (const Quick& q : quick) EXPECT_EQ(CQuillon::NextQuickSaveIndex(q.index), q.next) << q.index;
  struct Auto {
    int32_t slot, used;
  } automatic[] = {{0, 136}, {135, 136}, {136, 136}, {151, 151}, {152, 136}, {-1, 136}};
  // The automatic ring has the 16 slots from 136 to 151. A value inside it is used as it stands,
  // and one outside leads to 136.
  for (const Auto& a : automatic) EXPECT_EQ(CQuillon::AutoSaveSlot(a.slot), a.used) << a.slot;

  ASSERT_NO_FATAL_FAILURE(FirstPage());
  app->system.nextAutoSaveSlot = 0;
  // Each automatic save first captures the frame on screen into the capture slot.
  constexpr int kCaptureSlot = 57;
  // Empties the capture slot, so the width of 1280 at the end can only come from a capture made by
  // the saves.
  app->images.At(app->WaitForDrawThread(), kCaptureSlot).Release();
  std::vector<int32_t> slots;
  for (int i = 0; i < 17; ++i) {
    ASSERT_TRUE(app->AutoSave());
    // The setting holds the slot after the one just written, so one is subtracted. After slot 151
    // it holds 152, which the seventeenth save turns back into 136.
    slots.push_back(app->system.nextAutoSaveSlot - 1);
  }
  std::vector<int32_t> expected;
  for (int32_t slot = 136; slot <= 151; ++slot) expected.push_back(slot);
  expected.push_back(136);
  EXPECT_EQ(slots, expected);
  for (int32_t slot = 136; slot <= 151; ++slot)
    EXPECT_EQ(app->saves().Slots()[slot].used, 1) << slot;
  EXPECT_EQ(app->images[kCaptureSlot].GetDisplayWidth(), 1280);
}

}  // namespace
}  // namespace interptest
