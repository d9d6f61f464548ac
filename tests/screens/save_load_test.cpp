// The save and load screen of stage 17 and its slot operations through the dispatcher, over a
// save folder of the test's own: slot numbering and the rules of each page, the row buttons of
// every operation, the questions and their answers, what each operation writes and what it must
// leave alone, the page's pictures, the play time, and the ways out.
#include <filesystem>
#include <fstream>
#include <map>

#include "app/script_flags.h"
#include "platform/fs/fs_testing.h"
#include "platform/time/time.h"
#include "screens/query.h"
#include "screens/save_load.h"
#include "screens/save_slots.h"
#include "tests/screens/screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using screentest::ScreenTest;
using Ids = std::vector<int32_t>;
using Bytes = std::vector<char>;
using FolderState = std::map<std::string, Bytes>;

constexpr int kBelow = 4;

TEST(SaveSlots, NumberingAndThePagesEachOperationMayUse) {
  // A slot is page * 8 + row. The values sit at the edges: 135 = 16 * 8 + 7 is the last slot of
  // page 16, and 136 = 17 * 8 the first of page 17.
  for (int32_t slot : {0, 7, 8, 135, 136, 151, 152, 159}) {
    EXPECT_EQ(slot, SaveSlotOf(SavePageOf(slot), SaveRowOf(slot)));
    EXPECT_LT(SaveRowOf(slot), 8);
  }
  EXPECT_EQ(16, SavePageOf(135));
  EXPECT_EQ(17, SavePageOf(136));
  EXPECT_EQ(19, SavePageOf(152));
  struct Case {
    SlotAction action;
    bool page0, page16, page17, page18, page19;
  };
  // Pages 0 to 16 allow each operation. Pages 17 and 18 may be loaded, copied from and deleted but
  // not written to by hand, and page 19 does not allow deleting either. Copying from a page and
  // copying to it are therefore separate actions.
  const Case cases[] = {
      {SlotAction::kSave, true, true, false, false, false},
      {SlotAction::kProtect, true, true, false, false, false},
      {SlotAction::kCopySource, true, true, true, true, true},
      {SlotAction::kCopyTarget, true, true, false, false, false},
      {SlotAction::kMoveSource, true, true, false, false, false},
      {SlotAction::kMoveTarget, true, true, false, false, false},
      {SlotAction::kDelete, true, true, true, true, false},
      {SlotAction::kLoad, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.action));
    EXPECT_EQ(c.page0, SlotActionAllowed(c.action, 0));
    EXPECT_EQ(c.page16, SlotActionAllowed(c.action, 16));
    EXPECT_EQ(c.page17, SlotActionAllowed(c.action, 17));
    EXPECT_EQ(c.page18, SlotActionAllowed(c.action, 18));
    EXPECT_EQ(c.page19, SlotActionAllowed(c.action, 19));
    // Pages run from 0 to 19. A page outside is refused for each action, loading included.
    EXPECT_FALSE(SlotActionAllowed(c.action, 20));
    EXPECT_FALSE(SlotActionAllowed(c.action, -1));
  }
}

TEST(SaveSlots, RowButtonsOfEveryOperationAndStep) {
  // Rows: empty, used, used and protected, and the shown source row (used, unprotected).
  struct Case {
    int32_t operation, step;
    bool saveMode;
    bool empty, used, locked, source;
  };
  const Case cases[] = {
      {0, 0, false, false, true, true, true},  // load: every used row
      {0, 0, true, true, true, false, true},   // save: empty and unprotected rows
      {1, 0, false, false, true, true, true},  // copy source: every used row
      {2, 0, false, false, true, false, true}, // move source: unprotected used rows
      {1, 1, false, true, true, false, false}, // copy target: not the source
      {2, 1, true, true, true, false, false},  // move target
      {3, 0, false, false, true, false, true}, // delete: unprotected used rows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.operation << "/" << c.step << "/" << c.saveMode);
    // A source row exists only once the second step is reached. In step 0 the flag stays false,
    // and the source column repeats the value for a used, unprotected row.
    const bool target = c.step == 1;
    // After the page the arguments are used, protected and source. Page 3 stands for the normal
    // pages here, so the page rules do not interfere with the row rules.
    EXPECT_EQ(c.empty, SaveRowButtonsFor(c.operation, c.step, c.saveMode, 3, false, false, false).row);
    EXPECT_EQ(c.used, SaveRowButtonsFor(c.operation, c.step, c.saveMode, 3, true, false, false).row);
    EXPECT_EQ(c.locked, SaveRowButtonsFor(c.operation, c.step, c.saveMode, 3, true, true, false).row);
    EXPECT_EQ(c.source, SaveRowButtonsFor(c.operation, c.step, c.saveMode, 3, true, false, target).row);
    // The protect switch: used rows of the normal pages, whatever the operation.
    for (int32_t page : {0, 16, 17, 19}) {
      EXPECT_FALSE(SaveRowButtonsFor(c.operation, c.step, c.saveMode, page, false, false, false).protect);
      // Pages 16 and 17 lie on either side of the limit. The row is protected in this call, so the
      // switch must also be there to take the protection off again.
      EXPECT_EQ(page <= 16,
                SaveRowButtonsFor(c.operation, c.step, c.saveMode, page, true, true, false).protect);
    }
  }
}

TEST(SaveLoadPictures, PlayTimeRouteMarksAndDigits) {
  struct Time {
    uint32_t seconds;
    int32_t h, m, s;
  };
  // The whole time is capped at 99:59:59 and not just the hours: 359999 is the last exact value,
  // and 360000, which is 100:00:00, still shows 59 minutes and 59 seconds.
  for (const Time& t : {Time{0, 0, 0, 0}, Time{3599, 0, 59, 59}, Time{36000, 10, 0, 0},
                        Time{359999, 99, 59, 59}, Time{360000, 99, 59, 59},
                        Time{0xFFFFFFFFu, 99, 59, 59}}) {
    const PlayTimeDigits d = ShownPlayTime(t.seconds);
    EXPECT_EQ(t.h, d.hours) << t.seconds;
    EXPECT_EQ(t.m, d.minutes) << t.seconds;
    EXPECT_EQ(t.s, d.seconds) << t.seconds;
  }
  plat::Rect r;
  // Mark 0 is valid but empty: the call succeeds with a width of 0. A number outside 0 to 8 makes
  // it return false, so callers can tell nothing to draw from a bad route.
  ASSERT_TRUE(RouteMarkRect(0, &r));
  EXPECT_EQ(0, r.width());
  ASSERT_TRUE(RouteMarkRect(1, &r));
  EXPECT_EQ(53, r.left);
  EXPECT_EQ(489, r.top);
  ASSERT_TRUE(RouteMarkRect(8, &r));
  // Marks count from 1 and are 61 pixels wide, so mark 8 starts at 53 + 61 * 7 = 480.
  EXPECT_EQ(53 + 61 * 7, r.left);
  EXPECT_EQ(61, r.width());
  EXPECT_FALSE(RouteMarkRect(9, &r));
  EXPECT_FALSE(RouteMarkRect(-1, &r));
  // Both digit strips start at 445, but the date's digits are 13 pixels apart and those of the
  // play time 15, so 9 lies at 562 and at 580.
  EXPECT_EQ(445 + 13 * 9, SaveDateDigitRect(9).left);
  EXPECT_EQ(445 + 15 * 9, PlayTimeDigitRect(9).left);
}

// The query screen is attached as well, because most operations ask through it. The services are
// replaced by lambdas over the members caption and loadScriptResult, so a test changes what the
// next save or load sees by setting a member.
class SaveLoadTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // Clears write failures that may still be armed, before the first save of the test.
    plat::fs_testing::reset();
    AttachQueryScreen(*app);
    saveLoad = &AttachSaveLoadScreen(*app);
    Picture("querychip.kg", 512, 420, 0xFF3060A0u);
    Picture("querybase.kg", 1280, 720, 0x80000000u);
    Picture("beta.kg", 8, 8, 0xFF000000u);
    Picture("SLBase.kg", 1280, 720, 0x40102030u);
    Picture("SLChip.kg", 1280, 720, 0xFFE0E0E0u);
    fs::create_directories(saveDir());
    app->env.saveFolder = plat::from_os_path(saveDir().string()).c_str();
    app->ResetSystemData();
    app->services.scriptPosition = [this](ScriptPosition* p) {
      *p = ScriptPosition{};
      // The caption is read when a save is made, not here, and snprintf cuts it to the size of the
      // field and always ends it with a zero.
      std::snprintf(p->caption, sizeof p->caption, "%s", caption.c_str());
      return true;
    };
    app->services.loadScript = [this](int32_t, int32_t, int32_t) { return loadScriptResult; };
    // The screen the saves keep as their thumbnails.
    ASSERT_TRUE(app->images.At(app->WaitForDrawThread(), kCaptureSlot)
                    .Create(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720, false, true));
    app->game.stage = kBelow;
    app->game.stageStack = {1};
  }
  void TearDown() override {
    // Done before the base class tears down, so an armed failure cannot reach the next test.
    plat::fs_testing::reset();
    ScreenTest::TearDown();
  }
  fs::path saveDir() const { return dir.path() / "save"; }
  // The folder as file names with their bytes. Comparing two of these finds a changed byte as well
  // as a file that was added or removed, which checking single files would miss.
  FolderState Files() {
    FolderState s;
    for (const auto& e : fs::directory_iterator(saveDir())) {
      std::ifstream in(e.path(), std::ios::binary);
      s[e.path().filename().string()] = Bytes(std::istreambuf_iterator<char>(in), {});
    }
    return s;
  }
  void Saved(int32_t slot, const char* text = "scene") {
    // Has to come before the save, which asks the script position for its caption.
    caption = text;
    ASSERT_TRUE(app->saves().SaveGame(slot, nullptr, nullptr));
  }
  // Opens the screen over the stage below and runs it up to its running page.
  void Open(bool save, int32_t page = 0) {
    // The screen opens on the page remembered from last time, so this value picks the page. The
    // mode must also be set before the push, as it decides which buttons get built.
    app->system.lastSaveLoadPage = page;
    app->SetSaveLoadMode(save ? 1 : 0, 0);
    app->PushGameStage(kStageSaveLoad);
    Step(3);
    ASSERT_EQ(kSaveLoadRunning, Sub());
  }
  int32_t Sub() { return app->game.subState[kStageSaveLoad]; }
  // The lookup gives a record even for an id that is not there, so the id is compared instead of
  // testing the pointer.
  bool Has(int32_t id) { return app->buttons.Find(id)->id == id; }
  void ClickRow(int32_t row) { ClickButton(kFirstRowButton + row); }
  // Answers the open question with Yes (1) or No (2), back on the screen.
  void Answer(bool yes) {
    // Three frames bring the query up to its running state, where its buttons exist. Afterwards
    // three more let the screen take the answer and carry out the operation.
    Step(3);
    ASSERT_EQ(kStageQuery, app->game.stage);
    ClickButton(yes ? 1 : 2);
    Step(3);
  }
  void Hover(int32_t row) {
    pointerX = 1000;
    // Rows start at 98 and are 67 pixels apart, so 20 more lies well inside: row 1 gives 185.
    pointerY = 98 + 67 * row + 20;
    Step(2);
  }
  std::string caption = "scene";
  bool loadScriptResult = true;
  SaveLoadStage* saveLoad = nullptr;
};

TEST_F(SaveLoadTest, ThePageShowsItsRowsTabsAndNoButtonForTheCurrentTab) {
  Saved(0, "first");
  Saved(2, "third");
  Open(false, 0);
  EXPECT_FALSE(app->drawPaused);
  // Tabs have the ids 13 + page, so the twenty pages take 13 to 32.
  EXPECT_FALSE(Has(13));  // the current tab
  for (int32_t id = 14; id <= 32; ++id) EXPECT_TRUE(Has(id)) << id;
  EXPECT_TRUE(Has(5));
  // Load mode: only the used rows answer; both have a protect switch.
  EXPECT_TRUE(Has(33));
  EXPECT_FALSE(Has(34));
  EXPECT_TRUE(Has(35));
  EXPECT_TRUE(Has(45));
  EXPECT_TRUE(Has(47));
  EXPECT_FALSE(Has(46));
  // Thumbnail (no picture), base, label, tab, then the two plates.
  const std::vector<int> used = UsedSprites(0);
  ASSERT_GE(used.size(), 6u);
  // The thumbnail's sprite is taken first and without a picture. This keeps the lowest index for
  // it, so that a picture set later appears beneath the base.
  EXPECT_EQ(-1, app->GetSprite(0, used[0])->image);
  EXPECT_EQ(kSaveLoadBaseSlot, app->GetSprite(0, used[1])->image);
  EXPECT_EQ(445, app->GetSprite(0, used[2])->source.left);
  EXPECT_EQ(40, app->GetSprite(0, used[2])->source.top);  // the load label
  EXPECT_EQ(514, app->GetSprite(0, used[3])->x);
  EXPECT_EQ(98, app->GetSprite(0, used[4])->y);
  // The second plate belongs to row 2, at 98 + 134 = 232: the empty row 1 gets no plate.
  EXPECT_EQ(98 + 67 * 2, app->GetSprite(0, used[5])->y);
  // The captions as black text.
  int captions = 0;
  for (int i : used) {
    const Sprite* s = app->GetSprite(0, i);
    if (s->kind != kSpriteText) continue;
    ++captions;
    EXPECT_EQ(948, s->x);
    EXPECT_EQ(0, s->red + s->green + s->blue);
  }
  EXPECT_EQ(2, captions);
}

TEST_F(SaveLoadTest, TabKeysWrapAroundAndOpenedFromTheTitleThereIsNoSwitch) {
  Open(false, 0);
  Press(kInputLeftKey);
  // Left from page 0 wraps to page 19, whose tab is 13 + 19 = 32. That button goes away and 13
  // comes back.
  EXPECT_EQ(19, saveLoad->State().page);
  EXPECT_FALSE(Has(32));
  EXPECT_TRUE(Has(13));
  Press(kInputRightKey);
  EXPECT_EQ(0, saveLoad->State().page);
  Press(kInputCancel);
  EXPECT_EQ(kBelow, app->game.stage);
  EXPECT_EQ(0, app->system.lastSaveLoadPage);

  app->SetSaveLoadMode(0, 1);
  app->PushGameStage(kStageSaveLoad);
  Step(3);
  EXPECT_FALSE(Has(5));
  // In a game this key changes between saving and loading. Opened from the title the switch is not
  // offered, so the key must not change the mode either.
  Press(0x100000);  // the hide-message key
  EXPECT_EQ(0, app->saveLoadScreen.saveMode);
  EXPECT_EQ(kSaveLoadRunning, Sub());
}

TEST_F(SaveLoadTest, SavingIntoAnEmptyRowAsksAndWritesTheSlotAndTheLatestMark) {
  Open(true, 0);
  // Changed after the screen has opened, to show that the caption is taken at the moment of
  // saving.
  caption = "lantern shop";
  ClickRow(3);
  ASSERT_EQ(kStageQuery, app->game.stage);
  EXPECT_EQ(kQuerySave, app->query.type);
  Answer(true);
  EXPECT_EQ(kStageSaveLoad, app->game.stage);
  EXPECT_EQ(kSaveLoadRunning, Sub());
  EXPECT_TRUE(app->saves().Slots()[3].used);
  EXPECT_STREQ("lantern shop", app->saves().Slots()[3].caption);
  EXPECT_EQ(3, app->system.lastSavedSlot);
  EXPECT_EQ(26, voices.back());
  EXPECT_TRUE(fs::exists(saveDir() / "thumb003.thm"));
  // The used row now offers the overwrite question, and a No writes nothing.
  const FolderState before = Files();
  ClickRow(3);
  EXPECT_EQ(kQueryOverwrite, app->query.type);
  Answer(false);
  EXPECT_EQ(before, Files());
}

TEST_F(SaveLoadTest, ASaveMadeHereKeepsTheDateBarTheScriptShowed) {
  app->system.showDate = 1;
  app->game.flags[kFlagStatusBarSwitch] = 1;
  app->ShowStatusBar(true);
  ASSERT_GE(app->statusBar.sprites[0], 0);
  Open(true, 0);
  // Hidden while the screen is up, yet still the script's.
  EXPECT_LT(app->statusBar.sprites[0], 0);
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 1);
  ClickRow(3);
  Answer(true);
  ASSERT_TRUE(app->saves().Slots()[3].used);
  // Cleared by hand so that the 1 found after loading can come from the save alone. If the screen
  // had saved the hidden bar's state, it would stay 0.
  app->game.flags[kFlagStatusBar] = 0;
  ASSERT_TRUE(app->saves().LoadGame(3, nullptr));
  EXPECT_EQ(app->game.flags[kFlagStatusBar], 1);
}

TEST_F(SaveLoadTest, DeclinedCopyKeepsItsSourceAndCancelEndsTheOperationBeforeClosing) {
  Saved(1);
  Open(false, 0);
  ClickButton(9);
  Step();
  EXPECT_FALSE(Has(9));  // the current operation shows its label instead
  ClickRow(1);
  EXPECT_EQ(20, voices.back());
  EXPECT_EQ(1, saveLoad->State().step);
  // Row 1 is the source and cannot be copied onto itself, so its button 34 is missing although the
  // slot is used.
  EXPECT_FALSE(Has(34));  // the source row is no target
  const FolderState before = Files();
  ClickRow(4);
  EXPECT_EQ(21, voices.back());
  Answer(false);
  EXPECT_EQ(kSaveLoadCopy, saveLoad->State().operation);
  // A No goes back to choosing a target with the source kept, so another row can be picked without
  // starting again.
  EXPECT_EQ(1, saveLoad->State().step);
  EXPECT_EQ(1, saveLoad->State().sourceSlot);
  EXPECT_EQ(before, Files());
  // The first cancel gives up the operation and the second closes the screen. One press must not
  // do both.
  Press(kInputCancel);
  EXPECT_EQ(kSaveLoadPlain, saveLoad->State().operation);
  EXPECT_EQ(kStageSaveLoad, app->game.stage);
  Press(kInputCancel);
  EXPECT_EQ(kBelow, app->game.stage);
}

TEST_F(SaveLoadTest, CopyDeleteAndMoveCarryOrClearTheLatestMark) {
  // With the questions switched off a click on the target acts at once, so no answers are needed
  // below.
  app->system.noQuery[kQuestionCopy] = app->system.noQuery[kQuestionMove] = 1;
  app->system.noQuery[kQuestionDelete] = 1;
  Saved(0);
  Saved(1);
  ASSERT_EQ(1, app->system.lastSavedSlot);
  Open(false, 0);
  // Move the latest slot: the mark follows it.
  ClickButton(10);
  Step();
  ClickRow(1);
  ClickRow(5);
  Step(2);
  EXPECT_FALSE(app->saves().Slots()[1].used);
  EXPECT_TRUE(app->saves().Slots()[5].used);
  // The mark names a slot and not a scene, so after the move from 1 to 5 it has to be changed too,
  // or it would point to an empty slot.
  EXPECT_EQ(5, app->system.lastSavedSlot);
  EXPECT_EQ(kSaveLoadPlain, saveLoad->State().operation);
  EXPECT_TRUE(fs::exists(saveDir() / "thumb005.thm"));
  EXPECT_FALSE(fs::exists(saveDir() / "thumb001.thm"));
  // Delete it: the mark goes.
  ClickButton(11);
  Step();
  ClickRow(5);
  Step(2);
  EXPECT_FALSE(app->saves().Slots()[5].used);
  // -1 means there is no latest save. The mark does not fall back to slot 0, although that one is
  // still in use.
  EXPECT_EQ(-1, app->system.lastSavedSlot);
  EXPECT_EQ(23, voices.back());
  // A save into the quick ring never becomes the latest.
  ASSERT_TRUE(app->saves().SaveGame(152, nullptr, nullptr));
  ASSERT_TRUE(app->saves().SaveGame(140, nullptr, nullptr));
  EXPECT_EQ(-1, app->system.lastSavedSlot);
}

TEST_F(SaveLoadTest, AMoveWhoseCopyFailsKeepsItsSource) {
  app->system.noQuery[kQuestionMove] = 1;
  Saved(2);
  Open(false, 0);
  ClickButton(10);
  Step();
  ClickRow(2);
  const FolderState before = Files();
  // Makes sure the snapshot holds the thumbnail, so the comparison below really covers it.
  ASSERT_TRUE(before.count("thumb002.thm"));
  // A move copies first and removes the source afterwards. Failing the write of the copy's record
  // shows that the removal depends on the copy's success.
  plat::fs_testing::fail_next_write("gamesave.sav");
  ClickRow(6);
  Step(2);
  EXPECT_EQ(before, Files());  // the source's record, thumbnail and extra data, nothing more
  EXPECT_TRUE(app->saves().Slots()[2].used);
  EXPECT_FALSE(app->saves().Slots()[6].used);
  EXPECT_EQ(kSaveLoadPlain, saveLoad->State().operation);
  // The failure must also be reported in a box and not just undone.
  EXPECT_FALSE(BoxTexts().empty());
}

TEST_F(SaveLoadTest, ProtectedRowsRefuseOverwriteMoveAndDelete) {
  Saved(0);
  Open(true, 0);
  ClickButton(45);
  Step();
  EXPECT_TRUE(app->saves().Slots()[0].protect);
  EXPECT_EQ(22, voices.back());
  EXPECT_FALSE(Has(33));  // no overwrite
  ClickButton(10);
  Step();
  EXPECT_FALSE(Has(33));
  // Ends the move before delete is chosen, so each operation is checked from the plain state.
  Press(kInputCancel);
  ClickButton(11);
  Step();
  EXPECT_FALSE(Has(33));
  // A copy of it is protected too.
  Press(kInputCancel);
  app->system.noQuery[kQuestionCopy] = 1;
  ClickButton(9);
  Step();
  // Copying does not change its source, so a protected row may still be chosen here, unlike for
  // move and delete.
  ClickRow(0);
  ClickRow(1);
  Step(2);
  EXPECT_TRUE(app->saves().Slots()[1].used);
  EXPECT_TRUE(app->saves().Slots()[1].protect);
}

TEST_F(SaveLoadTest, AFailedLoadLeavesForTheTitleWithNothingWritten) {
  Saved(4);
  // Makes the script fail to load, after the save itself has been made normally.
  loadScriptResult = false;
  Open(false, 0);
  const FolderState before = Files();
  ClickRow(4);
  EXPECT_EQ(kQueryLoad, app->query.type);
  Answer(true);
  Step();
  // The failed load does not return to the stage that opened the screen: the stack is emptied and
  // the title takes over.
  EXPECT_EQ(kStageTitle, app->game.stage);
  EXPECT_TRUE(app->game.stageStack.empty());
  EXPECT_NE(std::string("SAVELOAD"), app->buttons.GetTopContextName());
  const std::vector<std::string> boxes = BoxTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ("slLoadSaveDataFailure", boxes.back());
  EXPECT_EQ(0, app->images[kScreenChipSlot].GetDisplayWidth());
  EXPECT_EQ(0, app->images[kSaveLoadBaseSlot].GetDisplayWidth());
  // The screen leaves by another way than its normal close, so sprites, pictures and button
  // context have to be given back here too.
  EXPECT_EQ(0, saveLoad->State().spriteCount);
  EXPECT_EQ(before, Files());
}

TEST_F(SaveLoadTest, ALoadResumesTheSceneAndKeepsThePage) {
  app->system.noQuery[kQuestionLoad] = 1;
  Saved(9);
  Open(false, 1);
  // Slot 9 is row 1 of page 1, since 9 = 1 * 8 + 1.
  ClickRow(1);
  Step();
  EXPECT_EQ(kStageScript, app->game.stage);
  EXPECT_EQ(1, app->system.lastSaveLoadPage);
  EXPECT_EQ(27, voices.back());
  // Back at 0, so the next opening builds the screen from its start.
  EXPECT_EQ(0, Sub());
}

TEST_F(SaveLoadTest, TheHoveredUsedRowShowsItsThumbnailUntilTheNextBuild) {
  Saved(0);
  Open(true, 0);
  Hover(1);  // an empty row
  EXPECT_EQ(-1, app->GetSprite(0, saveLoad->State().thumbnailSprite)->image);
  Hover(0);
  const int32_t thumb = saveLoad->State().thumbnailSprite;
  ASSERT_NE(-1, thumb);
  EXPECT_EQ(kSaveLoadThumbSlot, app->GetSprite(0, thumb)->image);
  // Sprites are listed by index, so being first means being drawn beneath the others. The picture
  // must go into the reserved sprite and not into a new one.
  EXPECT_EQ(UsedSprites(0).front(), thumb);  // beneath the base
  EXPECT_EQ(1280, app->images[kSaveLoadThumbSlot].GetDisplayWidth());
  // Page builds under the resting pointer: the thumbnail stays hidden until another row is hovered.
  Press(kInputLeftKey);
  Press(kInputRightKey);
  EXPECT_EQ(0, saveLoad->State().page);
  EXPECT_EQ(-1, app->GetSprite(0, saveLoad->State().thumbnailSprite)->image);
  // The thumbnail follows a change of the hovered row. The pointer therefore has to leave for row
  // 1 before row 0 can bring it back.
  Hover(1);
  Hover(0);
  EXPECT_EQ(kSaveLoadThumbSlot, app->GetSprite(0, saveLoad->State().thumbnailSprite)->image);
}

TEST_F(SaveLoadTest, PlayTimeDigitsAndTheirHoursTens) {
  struct Case {
    uint32_t seconds;
    bool tens;
    int32_t firstDigit;  // the chip of the first digit shown
  };
  for (const Case& c : {Case{3 * 3600 + 25 * 60 + 7, false, 3}, Case{36000, true, 1},
                        Case{100 * 3600 + 5, true, 9}}) {
    SCOPED_TRACE(c.seconds);
    app->system.playTime = c.seconds;
    // The start of this run is put an hour ahead, so the time shown is the stored value alone and
    // does not depend on how long the test takes.
    app->saves().SetStartTime(plat::tick_count_ms() + 3600000);  // no time of this run counts
    Open(false, 0);
    const int32_t* t = saveLoad->State().timeSprite;
    // The tens of hours have a sprite only when they are not zero: 3 hours start at t[1] with a 3,
    // 10 hours at t[0] with a 1. 100 hours are capped and start with a 9.
    EXPECT_EQ(c.tens, t[0] != -1);
    const int32_t first = c.tens ? t[0] : t[1];
    ASSERT_NE(-1, first);
    EXPECT_EQ(PlayTimeDigitRect(c.firstDigit).left, app->GetSprite(0, first)->source.left);
    EXPECT_EQ(666, app->GetSprite(0, first)->y);
    Press(kInputCancel);
    ASSERT_EQ(kBelow, app->game.stage);
  }
  // Only the digits whose value changed get new chips; a tens digit waits for the next build.
  app->system.playTime = 9 * 3600 + 59 * 60 + 59;
  app->saves().SetStartTime(plat::tick_count_ms() + 3600000);
  Open(false, 0);
  EXPECT_EQ(-1, saveLoad->State().timeSprite[0]);
  // One second turns 9:59:59 into 10:00:00. The hour's digit changes from 9 to 0 at once, but the
  // tens digit had no sprite, so the 1 appears with the page build below.
  app->system.playTime += 1;
  Step();
  EXPECT_EQ(-1, saveLoad->State().timeSprite[0]);
  EXPECT_EQ(PlayTimeDigitRect(0).left,
            app->GetSprite(0, saveLoad->State().timeSprite[1])->source.left);
  Press(kInputLeftKey);  // a page build
  ASSERT_NE(-1, saveLoad->State().timeSprite[0]);
  EXPECT_EQ(PlayTimeDigitRect(1).left,
            app->GetSprite(0, saveLoad->State().timeSprite[0])->source.left);
}

TEST_F(SaveLoadTest, TheTitleButtonKeepsNoPageAndEmptiesTheStack) {
  app->system.noQuery[kQuestionTitle] = 1;
  app->system.lastSaveLoadPage = 2;
  Open(false, 2);
  Press(kInputRightKey);
  ClickButton(3);
  Step();
  EXPECT_EQ(kStageTitle, app->game.stage);
  EXPECT_TRUE(app->game.stageStack.empty());
  // The page was turned to 3, but leaving for the title does not store it. Closing, loading and
  // opening the configuration do.
  EXPECT_EQ(2, app->system.lastSaveLoadPage);
  EXPECT_EQ(0, app->game.subState[kStageTitle]);
}

TEST_F(SaveLoadTest, TheConfigurationTakesTheStagesPlaceAndKeepsThePage) {
  Open(false, 5);
  Press(kInputRightKey);
  ClickButton(4);
  Step();
  EXPECT_EQ(kStageConfig, app->game.stage);
  // The save screen itself is not on the stack, so the configuration returns straight to the stage
  // below.
  EXPECT_EQ((std::vector<int32_t>{1, kBelow}), app->game.stageStack);
  EXPECT_EQ(6, app->system.lastSaveLoadPage);
  EXPECT_EQ(0u, saveLoad->State().hints.GetCount());
}

TEST_F(SaveLoadTest, HintsSplitAtTheFirstDollarAndUnknownIdsShowTheEmptyKey) {
  // A sprite without text may give a null string, which must not be passed to the u16string
  // constructor.
  auto text = [](const Sprite* s) {
    return s->text.GetString() ? std::u16string(s->text.GetString()) : std::u16string();
  };
  Open(false, 0);
  // The text replaces what the screen had loaded and holds two keys, so id 12 finds none. In the
  // first line just the first dollar splits: the second stays as part of the lower line.
  saveLoad->State().hints.Parse("slCopy=copy a slot$to another$row\r\nslExit=close\r\n");
  struct Case {
    int32_t id;
    const char16_t* first;
    const char16_t* second;
  };
  const Case cases[] = {
      {9, u"copy a slot", u"to another$row"},
      {1, u"close", u""},
      {57, u"", u""},  // outside 0..56: the empty key of id 0
      {12, u"", u""},         // a key the file lacks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    saveLoad->ShowHint(c.id);
    const int32_t* h = saveLoad->State().hintSprite;
    ASSERT_NE(-1, h[0]);
    // The second sprite exists even when its line is empty, so both can be freed as a pair.
    ASSERT_NE(-1, h[1]);
    const Sprite* first = app->GetSprite(1, h[0]);
    const Sprite* second = app->GetSprite(1, h[1]);
    EXPECT_EQ(std::u16string(c.first), text(first));
    EXPECT_EQ(std::u16string(c.second), text(second));
    EXPECT_EQ(402, first->x);
    EXPECT_EQ(663, first->y);
    EXPECT_EQ(683, second->y);
    EXPECT_EQ(0, first->red + first->green + first->blue);
  }
  const std::vector<int> before = UsedSprites(1);
  saveLoad->ShowHint(-1);
  // -1 hides the hint: both line sprites are freed and the stored index goes back to -1.
  EXPECT_EQ(before.size() - 2, UsedSprites(1).size());
  EXPECT_EQ(-1, saveLoad->State().hintSprite[0]);
}

TEST_F(SaveLoadTest, ClosingOnAnotherPageKeepsThatPageAndFreesEverySprite) {
  Open(true, 4);
  Press(kInputRightKey);
  Press(kInputRightKey);
  pointerX = 927;  // over the copy button: its hint lines show
  pointerY = 680;
  Step(2);
  // Makes sure the hint sprites exist before closing. Without them the empty second group below
  // would prove nothing.
  ASSERT_NE(-1, saveLoad->State().hintSprite[0]);
  Press(kInputCancel);
  EXPECT_EQ(kBelow, app->game.stage);
  EXPECT_EQ(6, app->system.lastSaveLoadPage);
  EXPECT_TRUE(UsedSprites(0).empty());
  EXPECT_TRUE(UsedSprites(1).empty());
}

}  // namespace
