// The yes/no query of stage 12 through the dispatcher: pictures and voices of each type, the
// answers by button, key and box, the do-not-ask box, the box form when pictures or sprites are
// missing, what leaving restores, and the quit sequence asking through it.
#include "screens/query.h"

#include "platform/dialog/dialog.h"
#include "tests/screens/screen_fixture.h"

namespace {

using screentest::ScreenTest;

constexpr int kBelow = 4;  // the stage that asks

// Each test starts in kBelow with a stack of {1}. Leaving the query must bring back exactly this
// pair, and ExpectBackBelow checks both, since a wrong stack would show up only when the stage
// below closes.
class QueryTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    AttachQueryScreen(*app);
    Picture("querychip.kg", 512, 420, 0xFF3060A0u);
    Picture("querybase.kg", 1280, 720, 0x80000000u);
    Picture("beta.kg", 8, 8, 0xFF000000u);
    app->game.stage = kBelow;
    app->game.stageStack = {1};
  }
  // Opens the question and runs it up to its running sub-state.
  void Open(int32_t type, int32_t question) {
    app->OpenQuery(type, question);
    // Three frames take the query from the request to its running sub-state. When it falls back to
    // the box while building, one more frame is needed, which is why some tests step 4 times
    // themselves.
    Step(3);
  }
  std::vector<int32_t> ButtonIds() {
    std::vector<int32_t> ids;
    // Just the top context is walked, so buttons of the asking screen further down would not be
    // listed.
    app->buttons.ForEachTopButton([&](const ButtonRecord& b) { ids.push_back(b.id); });
    return ids;
  }
  // Button 3 is the do-not-ask box. Its first source rectangle changes with the tick, which makes
  // the look readable without drawing.
  plat::Rect NoAskLook() { return app->buttons.Find(3)->source[0]; }
  void ExpectBackBelow() {
    EXPECT_EQ(app->game.stage, kBelow);
    EXPECT_EQ(app->game.stageStack, std::vector<int32_t>{1});
  }
};

bool SameRect(const plat::Rect& a, const plat::Rect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(QueryTest, EachTypeShowsItsPictureOverThePanelAndTheFrozenFrameWithItsVoice) {
  struct Case {
    int32_t type;
    int32_t pictureTop;  // of the 26-pixel row in "querychip.kg"
    std::vector<int> voices;
  };
  // The question pictures are rows of 26 pixels starting at 144. Save is the first, and quit at
  // 248 = 144 + 4 * 26 the fifth, so the table's order is not that of the sheet.
  const Case cases[] = {
      {kQueryTitle, 222, {}},     {kQueryQuit, 248, {}},     {kQuerySave, 144, {15}},
      {kQueryLoad, 170, {16}},    {kQueryOverwrite, 274, {25}}, {kQueryConfirm, 196, {}},
      {kQueryUnused, 300, {}},    {kQueryReturn, 326, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    voices.clear();
    Open(c.type, kQuestionNone);
    ASSERT_EQ(app->game.stage, kStageQuery);
    ASSERT_EQ(app->game.subState[kStageQuery], kQueryRunning);
    // The indices give the layering: the frozen frame at 390 lies beneath the panel at 391, and
    // the question at 392 is on top.
    EXPECT_EQ(UsedSprites(1), (std::vector<int>{390, 391, 392}));
    const Sprite* frozen = app->GetSprite(1, 390);
    EXPECT_EQ(frozen->image, kQueryCaptureSlot);
    EXPECT_EQ(frozen->x, 0);
    EXPECT_EQ(frozen->y, 0);
    const Sprite* panel = app->GetSprite(1, 391);
    EXPECT_EQ(panel->image, kQueryBaseSlot);
    EXPECT_TRUE(SameRect(panel->source, {0, 0, 1280, 720}));
    const Sprite* question = app->GetSprite(1, 392);
    EXPECT_EQ(question->image, kQueryChipSlot);
    EXPECT_EQ(question->x, 507);
    EXPECT_EQ(question->y, 234);
    EXPECT_TRUE(SameRect(question->source, {0, c.pictureTop, 267, c.pictureTop + 26}));
    EXPECT_EQ(voices, c.voices);
    EXPECT_FALSE(app->drawPaused);
    // Closing frees the three sprites. The next case relies on it, since it expects the same
    // indices again.
    Press(kInputCancel);
    ExpectBackBelow();
    EXPECT_TRUE(UsedSprites(1).empty());
  }
}

TEST_F(QueryTest, TheFrozenFrameIsTheLastComposedOne) {
  // Two colours are needed: a capture kept from the first opening would pass once and fail on the
  // second.
  for (uint32_t colour : {0xFFC02010u, 0xFF10A040u}) {
    Background(colour);
    Step();
    Open(kQueryConfirm, kQuestionNone);
    EXPECT_EQ(SlotPixel(kQueryCaptureSlot, 640, 360), colour);
    Press(kInputCancel);
  }
}

TEST_F(QueryTest, YesAndNoButtonsAnswerAndReturnToTheCaller) {
  const size_t depth = app->buttons.GetDepth();
  Open(kQuerySave, kQuestionSaveEmpty);
  EXPECT_STREQ(app->buttons.GetTopContextName(), "Query");
  // This point lies on Yes, and 700, 290 on No; the other tests click the same two places.
  Click(520, 290);
  EXPECT_EQ(app->GetQueryResult(), 1);
  ExpectBackBelow();
  // An equal depth shows that the query popped its own context and nothing more.
  EXPECT_EQ(app->buttons.GetDepth(), depth);

  Open(kQuerySave, kQuestionSaveEmpty);
  Click(700, 290);
  EXPECT_EQ(app->GetQueryResult(), 0);
  ExpectBackBelow();
}

TEST_F(QueryTest, RightButtonReleaseAndCancelKeyAnswerNo) {
  for (uint32_t bits : {kInputRight, kInputCancel}) {
    SCOPED_TRACE(bits);
    Open(kQueryConfirm, kQuestionCopy);
    Press(bits);
    EXPECT_EQ(app->GetQueryResult(), 0);
    ExpectBackBelow();
  }
}

TEST_F(QueryTest, TheDoNotAskBoxIsOfferedOnlyForAQuestionWithAClearSwitch) {
  struct Case {
    int32_t question;
    uint8_t switchSet;
    std::vector<int32_t> ids;
  };
  // The box needs a question that has a switch, and that switch must still be 0. Once it is 1, or
  // for kQuestionCount, which is one past the last switch, just Yes and No remain.
  const Case cases[] = {
      {kQuestionNone, 0, {1, 2}},
      {kQuestionJumpBack, 0, {1, 2, 3}},
      {kQuestionJumpBack, 1, {1, 2}},
      {kQuestionCount, 0, {1, 2}},  // outside the switches
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    if (c.question < kQuestionCount) app->system.noQuery[c.question] = c.switchSet;
    Open(kQueryConfirm, c.question);
    EXPECT_EQ(ButtonIds(), c.ids);
    Press(kInputCancel);
  }
}

TEST_F(QueryTest, TickingTheBoxAndAnsweringNoLeavesTheSwitchSet) {
  Open(kQueryConfirm, kQuestionDelete);
  // The clear look is the left half of the strip, 0 to 172, and the ticked look the right half,
  // 172 to 344.
  EXPECT_TRUE(SameRect(NoAskLook(), {0, 352, 172, 381}));
  Click(600, 330);
  // The switch is written at the click and not with the answer. That is why the No further down
  // does not take it back.
  EXPECT_EQ(app->system.noQuery[kQuestionDelete], 1);
  EXPECT_EQ(app->game.stage, kStageQuery);
  EXPECT_TRUE(SameRect(NoAskLook(), {172, 352, 344, 381}));
  Click(600, 330);  // and back
  EXPECT_EQ(app->system.noQuery[kQuestionDelete], 0);
  EXPECT_TRUE(SameRect(NoAskLook(), {0, 352, 172, 381}));
  // The third click leaves the box ticked again, so the No is given while the switch is 1.
  Click(600, 330);
  Click(700, 290);
  EXPECT_EQ(app->GetQueryResult(), 0);
  EXPECT_EQ(app->system.noQuery[kQuestionDelete], 1);
  ExpectBackBelow();
}

TEST_F(QueryTest, LeftAndRightKeysPutThePointerOnYesAndNo) {
  Open(kQueryConfirm, kQuestionNone);
  struct Case {
    uint32_t key;
    int x;
  };
  // The second left key starts from No and must land on 517 again: the keys choose a fixed place
  // and do not move by a step.
  for (const Case& c : {Case{kInputLeftKey, 517}, Case{kInputRightKey, 677}, Case{kInputLeftKey, 517}}) {
    Press(c.key);
    plat::Point p;
    // Reads the platform's cursor, because it is the real pointer that the keys must have moved.
    ASSERT_TRUE(plat::get_cursor_client_pos(window, &p));
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, 280);
  }
  // The keys just move the pointer. An answer still needs a click, so the query is open.
  EXPECT_EQ(app->game.stage, kStageQuery);
}

TEST_F(QueryTest, MissingPicturesAskInTheBox) {
  struct Case {
    const char* missing;
    int answer;
    int32_t result;
  };
  const Case cases[] = {
      {"querychip.kg", plat::IDOK, 1},
      {"querybase.kg", plat::IDCANCEL, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // One picture is missing per pass, and it is written again at the end so that the next pass
    // lacks just its own.
    std::filesystem::remove(dir.path() / c.missing);
    plat::headless_clear_message_boxes();
    // The answer has to be queued before the query runs, because the box takes it as soon as it is
    // shown.
    plat::headless_queue_message_box_answers({c.answer});
    // With a length of over a million it cannot run out during the three steps, so an inactive
    // effect afterwards means the query stopped it.
    app->StartEffect(kEffectCrossFade, 1 << 20);  // runs until something stops it
    const size_t depth = app->buttons.GetDepth();
    app->OpenQuery(kQueryConfirm, kQuestionMove);
    Step(3);
    EXPECT_EQ(app->GetQueryResult(), c.result);
    ExpectBackBelow();
    EXPECT_FALSE(app->IsEffectActive());
    EXPECT_EQ(app->buttons.GetDepth(), depth);
    const std::vector<plat::MessageBoxRecord> boxes = plat::headless_message_boxes();
    // Stops here if no box was shown, since the next lines read the first record.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(plat::utf16_to_utf8(boxes[0].text), "qryYesNo");
    EXPECT_EQ(plat::utf16_to_utf8(boxes[0].caption), "qryYesNoCaption");
    EXPECT_EQ(boxes[0].type, plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_SETFOREGROUND);
    Picture(c.missing, 8, 8, 0xFF000000u);
  }
}

TEST_F(QueryTest, NoFreeSpriteReportsAndAsksInTheBoxPoppingItsContextOnce) {
  // Which of 390..399 the caller holds; the query may take the rest.
  const std::vector<std::vector<int>> taken = {
      {390, 391, 392, 393, 394, 395, 396, 397, 398, 399},
      {390, 391, 392, 393, 394, 395, 396, 397, 398},
      {390, 391, 392, 393, 394, 395, 396, 397},
  };
  for (const std::vector<int>& held : taken) {
    SCOPED_TRACE(held.size());
    for (int i : held) app->GetSprite(1, i)->used = 1;
    // A context of the caller's own makes a double pop visible: the query's fall-back would then
    // take this one away too.
    app->buttons.Push("Caller");
    const size_t depth = app->buttons.GetDepth();
    plat::headless_clear_message_boxes();
    // The first answer closes the report about the missing sprite, and the second is the real
    // reply. The result of 0 shows that the OK for the report was not taken for a Yes.
    plat::headless_queue_message_box_answers({plat::IDOK, plat::IDCANCEL});
    app->OpenQuery(kQueryConfirm, kQuestionDelete);
    Step(4);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"objNoObjectAvailable", "qryYesNo"}));
    EXPECT_EQ(app->GetQueryResult(), 0);
    ExpectBackBelow();
    EXPECT_EQ(app->buttons.GetDepth(), depth);
    EXPECT_STREQ(app->buttons.GetTopContextName(), "Caller");
    // Exactly the caller's sprites remain, so those the query had already taken before it failed
    // were given back.
    EXPECT_EQ(UsedSprites(1), held);
    app->buttons.Pop();
    for (int i : held) app->FreeSprite(i, 1);
  }
}

TEST_F(QueryTest, FramesGoOnBeingDrawnAfterTheBoxIsAnswered) {
  // The box form is reached from entering (a picture missing) and from building (no sprite).
  struct Case {
    const char* missing;  // null: the pictures are there but the sprites are taken
    int frames;
  };
  const Case cases[] = {{"querychip.kg", 3}, {"querybase.kg", 3}, {nullptr, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing ? c.missing : "no sprite");
    if (c.missing) std::filesystem::remove(dir.path() / c.missing);
    // The first two cases clear all ten sprites and the last takes them all, so each reaches the
    // box by one cause alone.
    for (int i = 390; i < 400; ++i) app->GetSprite(1, i)->used = c.missing ? 0 : 1;
    Background(0xFFC02010u);
    Step();
    // Makes sure the first colour is really on screen; otherwise the second could not prove that a
    // new frame was drawn.
    ASSERT_EQ(At(640, 360), 0xFFC02010u);
    plat::headless_clear_message_boxes();
    // The sprite case shows its report first and uses both answers. With a picture missing there
    // is one box, and the first answer settles it.
    plat::headless_queue_message_box_answers({plat::IDOK, plat::IDOK});
    app->OpenQuery(kQueryLoad, kQuestionQuickLoad);
    Step(c.frames);
    ASSERT_EQ(app->GetQueryResult(), 1);
    ExpectBackBelow();
    for (int i = 390; i < 400; ++i) app->GetSprite(1, i)->used = 0;
    EXPECT_FALSE(app->drawPaused);
    Background(0xFF10A040u);
    Step();
    // Had the fall-back left drawing paused, the old colour would still be here.
    EXPECT_EQ(At(640, 360), 0xFF10A040u);
    if (c.missing) Picture(c.missing, 8, 8, 0xFF000000u);
  }
}

TEST_F(QueryTest, LeavingRestoresTheButtonSwitchAndTheCursorShape) {
  for (bool enabled : {false, true}) {
    SCOPED_TRACE(enabled);
    app->buttons.SetEnabled(enabled);
    app->cursorIndex = 2;
    Open(kQueryTitle, kQuestionTitle);
    // The query needs working buttons and the plain cursor, so it sets both whatever the caller
    // had. The values to restore must be remembered before that, which the disabled case proves.
    EXPECT_TRUE(app->buttons.IsEnabled());
    EXPECT_EQ(app->cursorIndex, 0);
    Press(kInputCancel);
    EXPECT_EQ(app->buttons.IsEnabled(), enabled);
    EXPECT_EQ(app->cursorIndex, 2);
  }
}

TEST_F(QueryTest, TheResultStaysReadableUntilTheNextQueryOpens) {
  Open(kQueryLoad, kQuestionLoad);
  Click(520, 290);
  Step(30);
  EXPECT_EQ(app->GetQueryResult(), 1);
  app->OpenQuery(kQueryLoad, kQuestionLoad);
  // Opening resets the result at once, before any frame runs, so a caller that polls cannot
  // mistake the old Yes for a new answer.
  EXPECT_EQ(app->GetQueryResult(), -1);
}

TEST_F(QueryTest, EconomyModeReleasesTheScreensPicturesOnLeaving) {
  for (uint8_t economy : {0, 1}) {
    SCOPED_TRACE(int(economy));
    app->env.economy = economy;
    app->spriteC.used = 1;
    Open(kQueryConfirm, kQuestionNone);
    Press(kInputCancel);
    // This sprite is released in both modes. The economy setting decides just about the pictures.
    EXPECT_EQ(app->spriteC.used, 0);
    // A width of 0 means the slot is empty. Without economy the pictures stay loaded after the
    // query has closed.
    for (int32_t slot : {kQueryChipSlot, kQueryBaseSlot, kPlainSheetSlot})
      EXPECT_EQ(app->images[slot].GetDisplayWidth() == 0, economy == 1) << slot;
  }
}

TEST_F(QueryTest, AQuitRequestWhileTheQueryIsOpenIsRefused) {
  Open(kQueryConfirm, kQuestionNone);
  const std::vector<int32_t> stack = app->game.stageStack;
  // Quitting asks through this same query, so accepting the request now would replace the question
  // that is still open.
  app->RequestQuit(false);
  Step();
  EXPECT_EQ(app->game.stage, kStageQuery);
  EXPECT_EQ(app->game.stageStack, stack);
}

TEST_F(QueryTest, TheQuitSequenceAsksThroughTheQuery) {
  int cleanups = 0;
  app->services.cleanup = [&] { ++cleanups; };
  app->services.playSystemVoice = [](int) {};
  app->RequestQuit(false);
  Step(4);
  ASSERT_EQ(app->game.stage, kStageQuery);
  EXPECT_EQ(app->query.type, kQueryQuit);
  EXPECT_EQ(app->query.question, kQuestionQuit);
  // After the No the request must be spent: the next step may not ask again, and the clean-up
  // count stays 0.
  Click(700, 290);  // No: back to the caller
  Step();
  ExpectBackBelow();
  EXPECT_EQ(cleanups, 0);

  // A declined quit must not block a later one. This time Yes runs the clean-up, and the count of
  // 1 shows it ran once.
  app->RequestQuit(false);
  Step(4);
  Click(520, 290);
  Step(3);
  EXPECT_EQ(cleanups, 1);
}

}  // namespace
