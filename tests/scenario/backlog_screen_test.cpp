// The backlog screen of stage 16 through the dispatcher: opening, its rows and buttons, every way
// of scrolling, the thumb's drag, voice replay, the jump back with and without its question, the
// failed jump, and leaving.
#include "scenario/backlog_screen.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/script_flags.h"
#include "platform/audio/audio.h"
#include "screens/query.h"
#include "tests/app/recording_sound.h"
#include "tests/screens/screen_fixture.h"

namespace {

using screentest::ScreenTest;

constexpr int32_t kTitle = 3;
constexpr int32_t kBacklog = 16;
constexpr int32_t kNarrator = 9;

// Drives the backlog screen through whole dispatcher steps with made-up pages. The script services
// are replaced by recorders, so a jump can be checked by what it asked for without any script
// being loaded.
class BacklogTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The stage object is kept so that tests can read the screen's state directly, beside what
    // shows in sprites and buttons.
    backlogStage = &AttachBacklogScreen(*app);
    AttachQueryScreen(*app);
    ChipSheet();
    Picture("histback.kg", 1280, 720, 0xFF202020u);
    for (const char* name : {"querychip.kg", "querybase.kg", "beta.kg"}) Picture(name, 8, 8, 0xFF000000u);
    app->env.narratorCharacter = kNarrator;
    app->restartAtRouteEnd = 1;
    GameServices& s = app->services;
    // Records the position asked for and answers with loadSucceeds, which a test clears to make
    // the jump fail.
    s.loadScript = [this](int32_t act, int32_t scene, int32_t part) {
      loads.push_back({act, scene, part});
      return loadSucceeds;
    };
    s.setCommandIndex = [this](int32_t index) { commandIndexes.push_back(index); };
    // The scenario entered from the title: the title below the interpreter.
    app->game.stageStack = {1, kTitle};
    app->game.stage = kStageScript;
  }

  // Page i: speaker "S<i>", one line "L<i>", voiced by character 1 with voice i, a page start,
  // laid out at the scenario position (i, 10 + i, 2) with the next command 5 + i.
  BacklogEntry Page(int i) {
    BacklogEntry e;
    e.speakerName = Utf16("S" + std::to_string(i));
    e.lines[0] = Utf16("L" + std::to_string(i));
    e.character = 1;
    e.voice = i;
    e.pageStart = 1;
    // Each page carries a copy of the whole game state, changed below so that every page differs.
    // A jump restores this copy.
    e.game = app->game;
    // As the page was laid out: the interpreter inside its page wait.
    e.game.subState[kStageScript] = 110;
    e.game.scriptAct = i;
    e.game.scriptScene = 10 + i;
    e.game.scriptPart = 2;
    e.game.scriptCommandIndex = 5 + i;
    // Serves as the page's mark: after a jump, flag 100 tells whose state was restored.
    e.game.flags[100] = i;
    e.game.backgroundId = kCgBlack;
    e.game.faceId = -1;
    for (KGSlot& k : e.kgSlots) k.decoId = -1;
    return e;
  }
  void Fill(int pages) {
    // Appended oldest first, so the last entry is the newest and is the one shown in row 0 at
    // position 0.
    for (int i = 1; i <= pages; ++i) app->backlog.Append(Page(i));
  }
  // The message screen opens the backlog over its own context.
  void Open() {
    app->buttons.Push("Message");
    app->PushGameStage(kBacklog);
    Step(2);
  }
  static CKMStringU Utf16(const std::string& s) {
    return CKMStringU(plat::utf8_to_utf16(s).c_str());
  }
  std::vector<int32_t> ButtonIds() {
    // Looks at the top context alone, so the buttons of "Message" below the screen are not listed.
    std::vector<int32_t> ids;
    app->buttons.ForEachTopButton([&](const ButtonRecord& b) { ids.push_back(b.id); });
    return ids;
  }
  // The texts of the used text sprites with their positions, as "text@x,y".
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    // Walks the sprites by index, so the texts come in the order of their sprite numbers, not
    // sorted by position.
    for (int i = 0; i < kSpriteCount; ++i) {
      const Sprite* s = app->GetSprite(1, i);
      if (!s->used || s->kind != kSpriteText) continue;
      out.push_back(plat::utf16_to_utf8(s->text.GetString()) + "@" + std::to_string(s->x) + "," +
                    std::to_string(s->y));
    }
    return out;
  }
  const BacklogScreenState& State() const { return backlogStage->State(); }
  int32_t Position() const { return State().position; }
  // Feeds the pan recogniser directly: one finger goes down at (600, 300) and is dy lower one tick
  // later. The other points keep the id -1. The step then lets the screen act on the gesture.
  void Swipe(int dy) {
    TouchPoint points[kTouchPointCount];
    for (TouchPoint& p : points) p = {-1, 0, 0};
    GESTURERECOGNIZER* pan = app->input().gestures().GetRecognizer(GestureManager::kSlotPan);
    points[0] = {1, 600, 300};
    pan->Update(app->tick, 1, points);
    points[0] = {1, 600, 300 + dy};
    pan->Update(app->tick + 1, 1, points);
    Step();
  }
  void ExpectScenarioResumedOverTheTitle() {
    EXPECT_EQ(app->game.stage, kStageScript);
    EXPECT_EQ(app->game.stageStack, (std::vector<int32_t>{1, kTitle}));
    // The pages were recorded with sub-state 110, so 0 shows that the interpreter starts afresh
    // instead of resuming inside its old page wait.
    EXPECT_EQ(app->game.subState[kStageScript], 0);
  }

  struct Load {
    int32_t act, scene, part;
    bool operator==(const Load&) const = default;
  };
  std::vector<Load> loads;
  std::vector<int32_t> commandIndexes;
  bool loadSucceeds = true;
  const BacklogStage* backlogStage = nullptr;
};

TEST(BacklogTextTest, ControlCodesAreStrippedAndDoubledDollarsKeptOnce) {
  // A dollar sign takes the next character with it, except that a pair gives one dollar. So "$$$S"
  // is a pair, kept as "$", followed by a code that is dropped. A single dollar at the end goes
  // too.
  const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"", u""},           {u"plain", u"plain"},   {u"$Lbig$M", u"big"},
      {u"5$$", u"5$"},      {u"$$$S", u"$"},        {u"end$", u"end"},
      {u"&heart;$C", u"&heart;"},
  };
  for (const auto& c : cases) {
    const CKMStringU out = StripControlCodes(CKMStringU(c.in));
    // GetString may give null for an empty text, and a std::u16string cannot be built from null.
    EXPECT_EQ(std::u16string(out.GetString() ? out.GetString() : u""), c.out);
  }
}

TEST(BacklogTextTest, TheThumbsDragSpansTheList) {
  struct Case {
    int32_t y, count, position;
  };
  // The track runs from 97, the oldest page, to 627, the newest, and pointers beyond either end
  // are held at that end. With two pages the change lies in the middle, (97 + 627) / 2 = 362:
  // there the position is 1, one pixel lower it is 0.
  for (const Case& c : {Case{97, 50, 49}, Case{0, 50, 49}, Case{627, 50, 0}, Case{720, 50, 0},
                        Case{363, 2, 0}, Case{362, 2, 1}, Case{97, 100, 99}, Case{627, 100, 0}}) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(BacklogDragPosition(c.y, c.count), c.position);
    // The thumb moves 530 pixels, from 609 at the newest page up to 79 at the oldest. The count
    // must be at least 2 or the division would be by zero; a shorter list does not open at all.
    EXPECT_EQ(BacklogThumbY(c.position, c.count), 609 - c.position * 530 / (c.count - 1));
  }
}

TEST_F(BacklogTest, AListOfOneOrNoPagesDoesNotOpen) {
  for (int pages : {0, 1}) {
    SCOPED_TRACE(pages);
    app->backlog.Clear();
    Fill(pages);
    // The depth must be the same afterwards, which shows that no button context was left behind by
    // the refused opening.
    const size_t depth = app->buttons.GetDepth();
    app->PushGameStage(kBacklog);
    Step();
    EXPECT_EQ(app->game.stage, kStageScript);
    EXPECT_EQ(app->buttons.GetDepth(), depth);
    EXPECT_TRUE(UsedSprites(1).empty());
  }
}

TEST_F(BacklogTest, RowsShowNamesLinesAndOnlyTheButtonsTheirPagesAllow) {
  Fill(4);
  auto& e = app->backlog.entries;
  auto it = e.begin();
  it->character = kNarrator;  // page 1: narration, voiced
  (++it)->voice = 0;          // page 2: no voice
  it->speakerName.Empty();
  it->lines[1] = CKMStringU(u"$Ssmall$$");
  (++it)->pageStart = 0;      // page 3: not a page start
  Open();
  ASSERT_EQ(app->game.stage, kBacklog);
  EXPECT_STREQ(app->buttons.GetTopContextName(), "BACKLOG");
  // Row 0 the newest (page 4), row 3 the oldest (page 1).
  EXPECT_EQ(ButtonIds(), (std::vector<int32_t>{1, 2, 3, 6, 7, 1002, 1003}));
  EXPECT_EQ(Texts(), (std::vector<std::string>{"S4@172,558", "L4@202,597", "S3@172,387",
                                               "L3@202,426", "L2@202,255", "small$@202,285",
                                               "S1@172,45", "L1@202,84"}));
  const Sprite* name = app->GetSprite(1, 2);
  EXPECT_EQ(name->image, 2);
  EXPECT_EQ(name->blend, 1);
  EXPECT_EQ(name->source.left, 0x38);
  EXPECT_EQ(name->source.top, 0x0B);
  EXPECT_EQ(name->source.right, 0x0B);
  const Sprite* thumb = app->GetSprite(1, State().thumbSprite);
  EXPECT_EQ(thumb->x, 1155);
  EXPECT_EQ(thumb->y, 609);
}

TEST_F(BacklogTest, ScrollingByButtonsWheelKeysAndSwipes) {
  Fill(10);
  Open();
  struct Case {
    const char* how;
    std::function<void()> act;
    int32_t position;
  };
  // Positions count back from the newest page, 0, to 9. The buttons move by four and stop at the
  // ends: 8 goes to 9, and 1 to 0. Wheel, keys and swipes move by one, and a downward swipe goes
  // to older pages.
  const Case cases[] = {
      {"older button", [&] { Click(1160, 60); }, 4},
      {"older button again", [&] { Click(1160, 60); }, 8},
      {"older button at the end", [&] { Click(1160, 60); }, 9},
      {"newer button", [&] { Click(1160, 650); }, 5},
      {"wheel down", [&] { Press(kInputWheelDown); }, 4},
      {"up key", [&] { Press(kInputUpKey); }, 5},
      {"wheel up", [&] { Press(kInputWheelUp); }, 6},
      {"down key", [&] { Press(kInputDownKey); }, 5},
      {"swipe down", [&] { Swipe(200); }, 6},
      {"swipe up", [&] { Swipe(-200); }, 5},
      {"newer button", [&] { Click(1160, 650); }, 1},
      {"newer button to the newest", [&] { Click(1160, 650); }, 0},
  };
  // The cases build on each other; each starts at the position where the one before ended.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.act();
    Step(2);
    EXPECT_EQ(Position(), c.position);
    // The division drops the remainder: at position 4, 2120 / 9 is 235, which puts the thumb at
    // 374.
    EXPECT_EQ(app->GetSprite(1, State().thumbSprite)->y, 609 - c.position * 530 / 9);
    EXPECT_EQ(app->game.stage, kBacklog);
  }
  // Newer than the newest closes the screen.
  Press(kInputDownKey);
  Step(2);
  EXPECT_EQ(app->game.stage, kStageScript);
  EXPECT_STREQ(app->buttons.GetTopContextName(), "Message");
}

TEST_F(BacklogTest, DraggingTheThumbToTheTopAndBottom) {
  Fill(20);
  Open();
  pointerX = 1160;
  pointerY = 600;
  // One step with the pointer over the thumb comes before the button goes down. The button then
  // stays held until it is taken out of input, so the same drag covers both ends.
  Step();
  input |= kInputLeft;
  Step(2);
  EXPECT_EQ(State().dragging, 1);
  pointerY = 90;  // past the top of the track
  Step(3);
  EXPECT_EQ(Position(), 19);
  pointerY = 700;
  Step(3);
  EXPECT_EQ(Position(), 0);
  input &= ~kInputLeft;
  Step(2);
  EXPECT_EQ(State().dragging, 0);
  EXPECT_EQ(app->GetSprite(1, State().thumbSprite)->source.top, 588);
}

TEST_F(BacklogTest, ClosingByButtonRightButtonCancelAndBacklogKeysRestoresTheStatusBar) {
  Fill(3);
  // The value 0 stands for a click on the close button, the others for input bits.
  for (uint32_t bits : {uint32_t(0), kInputRight, kInputCancel, kInputBacklogKey}) {
    SCOPED_TRACE(bits);
    // Set again on each turn, so that the flag goes from 1 to 0 on opening and back to 1 on
    // closing every time.
    app->game.flags[kFlagStatusBar] = 1;
    Open();
    EXPECT_EQ(app->game.flags[kFlagStatusBar], 0);
    if (bits == 0) Click(1220, 670);
    else Press(bits);
    Step(2);
    EXPECT_EQ(app->game.stage, kStageScript);
    EXPECT_EQ(app->game.flags[kFlagStatusBar], 1);
    EXPECT_TRUE(UsedSprites(1).empty());
    EXPECT_TRUE(app->drawPaused);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "Message");
    // Takes off the "Message" context that Open pushed, and the next line lifts the pause left by
    // closing, so that the next turn starts from the same state.
    app->buttons.Pop();
    app->SetDrawPaused(false);
  }
}

TEST_F(BacklogTest, VoiceButtonsReplayTheirRowsVoice) {
  Fill(3);
  app->system.voiceOff = 1;  // nothing to hear here
  Open();
  EXPECT_EQ(State().rowVoice[1], 2);
  EXPECT_EQ(State().voiceReplayed, 0);
  // The buttons of row n lie around 551 - 171 * n. Row 1 gives 390 with the ten pixels added, and
  // with three pages at position 0 it shows page 2, whose voice is 2.
  Click(480, 551 - 171 + 10);  // row 1: page 2
  EXPECT_EQ(State().voiceReplayed, 1);
  Press(kInputCancel);
  Step(2);
  EXPECT_EQ(app->game.stage, kStageScript);
}

TEST_F(BacklogTest, TheBackgroundVoiceGivesWayToAReplayedVoiceAndComesBackAfter) {
  plat::AudioConfig audio;
  audio.backend = plat::AudioBackend::Manual;
  plat::configure_audio(audio);
  ASSERT_TRUE(app->sound().device().Init(nullptr, false));
  Fill(3);
  Open();
  ASSERT_EQ(app->game.stage, kBacklog);
  std::vector<std::string> bgcv;
  auto sound = std::make_unique<apptest::RecordingSound>(
      [&bgcv](std::string call) { bgcv.push_back(std::move(call)); }, "bgcv");
  sound->playing = true;
  // The plain pointer has to be taken before the next line moves the owner away, which leaves
  // sound null.
  app->sound().bgcv().active = sound.get();
  app->sound().bgcv().wav = std::move(sound);
  app->game.bgcvId = 3;
  apptest::SetVoicePlaying(*app, true);
  Step();
  // The replayed voice stops the background voice. One step after the replay ends, the background
  // voice is looped again, with the screen still open.
  EXPECT_EQ(bgcv, (std::vector<std::string>{"bgcv.Stop"}));
  apptest::SetVoicePlaying(*app, false);
  Step();
  EXPECT_EQ(bgcv, (std::vector<std::string>{"bgcv.Stop", "bgcv.PlayLoop"}));
  EXPECT_EQ(app->game.stage, kBacklog);
  // The recorder writes to the local bgcv through a reference, so the sound is released while that
  // vector still exists.
  app->sound().bgcv().Release();
}

TEST_F(BacklogTest, AJumpFromRowTwoAtPositionThreeReplaysThatPageOverTheScenariosOwnStack) {
  Fill(10);
  // Turns the question off for this jump, so the click alone starts it.
  app->system.noQuery[kQuestionJumpBack] = 1;
  app->presetChoices = 1;
  app->restartAtRouteEnd = 0;
  Open();
  Press(kInputWheelUp);
  Press(kInputWheelUp);
  Press(kInputWheelUp);
  Step();
  ASSERT_EQ(Position(), 3);
  // Row 2 at position 3 is the sixth newest: page 5.
  Click(520, 551 - 2 * 171 + 10);
  Step(2);
  ExpectScenarioResumedOverTheTitle();
  // Position 3 plus row 2 lies five pages before the newest, page 10. Page 5 was recorded at act
  // 5, scene 10 + 5 and part 2.
  EXPECT_EQ(loads, (std::vector<Load>{{5, 15, 2}}));
  // Page 5 was recorded with 10 as its next command; the jump sets the index one lower.
  EXPECT_EQ(commandIndexes, (std::vector<int32_t>{9}));
  EXPECT_EQ(app->game.flags[100], 5);
  // Page 5 and all later pages are dropped, because page 5 is played again. Page 4 is then the
  // last entry.
  ASSERT_EQ(app->backlog.Size(), 4);
  EXPECT_EQ(app->backlog.entries.back().voice, 4);
  EXPECT_EQ(app->backlog.cursor, -1);
  EXPECT_TRUE(app->backlog.backlogCopy.empty());
  // These two are not taken from the page: the values set before the jump are still there after
  // it.
  EXPECT_EQ(app->presetChoices, 1);
  EXPECT_EQ(app->restartAtRouteEnd, 0);
  EXPECT_EQ(app->buttons.GetDepth(), 1u);  // "Message" went with the page it belonged to
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{});
}

TEST_F(BacklogTest, TheJumpQuestionAsksFirstAndNoStaysOnTheScreen) {
  Fill(4);
  Open();
  Click(520, 551 - 171 + 10);  // row 1: page 3
  Step(2);
  ASSERT_EQ(app->game.stage, kStageQuery);
  ASSERT_EQ(app->game.subState[kStageQuery], kQueryRunning);
  EXPECT_EQ(app->query.type, kQueryConfirm);
  EXPECT_EQ(app->query.question, kQuestionJumpBack);
  Press(kInputCancel);
  // Cancelling counts as no. The backlog runs on and no script was asked for, so the same button
  // can be clicked again.
  Step(2);
  EXPECT_EQ(app->game.stage, kBacklog);
  EXPECT_EQ(app->game.subState[kBacklog], kBacklogRunning);
  EXPECT_TRUE(loads.empty());

  Click(520, 551 - 171 + 10);
  Step(4);
  ASSERT_EQ(app->game.stage, kStageQuery);
  Click(520, 290);  // yes
  Step(3);
  ExpectScenarioResumedOverTheTitle();
  EXPECT_EQ(loads, (std::vector<Load>{{3, 13, 2}}));
  EXPECT_EQ(app->backlog.Size(), 2);
}

TEST_F(BacklogTest, AFailedJumpReportsAndStartsTheGameOver) {
  Fill(3);
  app->system.noQuery[kQuestionJumpBack] = 1;
  loadSucceeds = false;
  Open();
  Click(520, 551 - 171 + 10);
  // Checked straight after the click, because the failure is a state of its own. The next step
  // shows the message and goes to the start stage with an empty stage stack.
  ASSERT_EQ(app->game.subState[kBacklog], kBacklogJumpFailed);
  Step();
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ジャンプに失敗しました"});
  EXPECT_EQ(app->game.stage, kStageStart);
  EXPECT_TRUE(app->game.stageStack.empty());
}

TEST_F(BacklogTest, LeavingInEconomyModeReleasesTheScreensPictures) {
  Fill(2);
  for (uint8_t economy : {0, 1}) {
    SCOPED_TRACE(int(economy));
    app->env.economy = economy;
    // Filled again on each turn, so that the check below starts from a picture that is really
    // there.
    FlatSlot(11, 8, 8, 0xFF000000u);
    Open();
    Press(kInputCancel);
    Step(2);
    for (int32_t slot : {11, kBacklogBackSlot})
      EXPECT_EQ(app->images[slot].GetDisplayWidth() == 0, economy == 1) << slot;
    app->buttons.Pop();
  }
}

}  // namespace
