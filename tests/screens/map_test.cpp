// The map screen of stage 6 through the dispatcher: the place buttons of each map type and of
// the used destinations, the destination chosen by a part's tens digit, the question and its
// answers, the leave frame, the menu button's inputs, the focus keys, the way back from the
// popup and the automatic saves into their ring.
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

#include "platform/fs/fs_testing.h"
#include "screens/map.h"
#include "tests/screens/screen_fixture.h"

namespace {

namespace fs = std::filesystem;
using screentest::MenuScreenTest;
using Ids = std::vector<int32_t>;

constexpr uint32_t kMenuKey = 0x200000;
constexpr int32_t kFlagReturnIndex = 32;

struct Destination {
  int32_t index, part;
};

class MapTest : public MenuScreenTest {
 protected:
  void SetUp() override {
    MenuScreenTest::SetUp();
    plat::fs_testing::reset();
    mapScreen = &AttachMapScreen(*app);
    Picture("map.kg", 1024, 1024, 0xFF203040u);
    Picture("map2.kg", 1024, 1024, 0xFF304050u);
    Picture("map3.kg", 1024, 1024, 0xFF405060u);
    app->services.loadScript = [this](int32_t act, int32_t scene, int32_t part) {
      loads.push_back({act, scene, part});
      return loadResult;
    };
    app->autoSaveRequest = 0;
  }
  void TearDown() override {
    plat::fs_testing::reset();
    MenuScreenTest::TearDown();
  }
  // The map of a type with the destinations given (act 2, scene 7), entered as the interpreter
  // hands over to it, run up to its running state.
  void Enter(int32_t type, const std::vector<Destination>& used) {
    MapParams p;
    p.words[0] = type;
    for (int i = 0; i < kMapDestinationCount; ++i) p.SetDestination(i, false, -1, -1, -1);
    for (const Destination& d : used) p.SetDestination(d.index, true, 2, 7, d.part);
    app->SetMapParams(p.words);
    app->game.stage = kStageMap;
    app->game.stageStack = {1};
    app->game.subState[kStageMap] = kMapEnter;
    Step(2);
    ASSERT_EQ(kMapRunning, Sub());
  }
  int32_t Sub() { return app->game.subState[kStageMap]; }

  bool loadResult = true;
  std::vector<std::tuple<int32_t, int32_t, int32_t>> loads;
  MapStage* mapScreen = nullptr;
};

TEST_F(MapTest, PlaceButtonsChooseTheFirstUsedDestinationOfTheirTen) {
  struct Case {
    const char* name;
    std::vector<Destination> used;
    Ids buttons;      // besides the menu
    int32_t clicked;
    int32_t answer;
    int32_t part;     // loaded, -1 none
    bool asked;
  };
  const Case cases[] = {
      {"15 and 23: the first place", {{0, 15}, {1, 23}}, {5, 6}, 5, 1, 15, true},
      {"15 and 23: the second place", {{0, 15}, {1, 23}}, {5, 6}, 6, 1, 23, true},
      // Destination 0 draws button 5, whose place (the tens digit 1) is destination 6's.
      {"25 beside 12 at index 6", {{0, 25}, {6, 12}}, {5}, 5, 1, 12, true},
      {"two parts in one ten", {{0, 11}, {1, 14}}, {5, 6}, 5, 1, 11, true},
      {"a place no part names", {{0, 11}, {1, 14}}, {5, 6}, 6, 1, -1, false},
      {"answered no", {{0, 15}, {1, 23}}, {5, 6}, 6, 0, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    asked.clear();
    loads.clear();
    answer = c.answer;
    app->game.flags[kFlagReturnIndex] = 4;
    Enter(0, c.used);
    Ids want{kMapMenuButton};
    want.insert(want.end(), c.buttons.begin(), c.buttons.end());
    EXPECT_EQ(want, ButtonIds());

    ClickButton(c.clicked);
    Step(4);
    EXPECT_EQ(c.asked ? 1u : 0u, asked.size());
    if (c.asked) {
      EXPECT_EQ(std::make_tuple(int32_t(kQueryConfirm), int32_t(kQuestionNone)), asked[0]);
    }
    if (c.part < 0) {
      EXPECT_TRUE(loads.empty());
      EXPECT_EQ(kStageMap, app->game.stage);
      EXPECT_EQ(kMapRunning, Sub());
      EXPECT_EQ("MAP2", std::string(app->buttons.GetTopContextName()));
      EXPECT_EQ(want, ButtonIds());
      EXPECT_EQ(4, app->game.flags[kFlagReturnIndex]);
    } else {
      ASSERT_EQ(1u, loads.size());
      EXPECT_EQ(std::make_tuple(2, 7, c.part), loads[0]);
      EXPECT_EQ(kStageScript, app->game.stage);
      EXPECT_EQ(Ids{1}, app->game.stageStack);
      EXPECT_EQ(kMapEnter, Sub());
      // The return-point index moves on once per destination taken.
      EXPECT_EQ(5, app->game.flags[kFlagReturnIndex]);
      EXPECT_EQ("DUMMY", std::string(app->buttons.GetTopContextName()));
      EXPECT_TRUE(app->images[kScreenChipSlot].tiles.empty());
    }
  }
}

TEST_F(MapTest, DestinationsFiveToNineNeverGetAButton) {
  std::vector<Destination> all, upper;
  for (int32_t i = 0; i < kMapDestinationCount; ++i) all.push_back({i, 10 + 10 * (i % 5)});
  for (int32_t i = 5; i < kMapDestinationCount; ++i) upper.push_back({i, 10 + 10 * (i - 5)});
  Enter(1, all);
  EXPECT_EQ((Ids{1, 5, 6, 7, 8, 9}), ButtonIds());
  Enter(1, upper);
  EXPECT_EQ(Ids{1}, ButtonIds());
}

TEST_F(MapTest, EachMapTypeHasItsButtonsAndAnyOtherTypeShowsTypeZeros) {
  // Button 6's left edge differs in each of the three sets.
  struct Case {
    int32_t type;
    int32_t left;
  };
  for (const Case& c : {Case{0, 938}, Case{1, 67}, Case{2, 345}, Case{3, 938}, Case{7, 938},
                        Case{-1, 938}}) {
    SCOPED_TRACE(c.type);
    Enter(c.type, {{0, 15}, {1, 23}});
    EXPECT_EQ(c.left, app->buttons.Find(6)->hit.left);
    // The type is still only a picture choice: the tens digit takes the player where asked.
    ClickButton(6);
    Step(4);
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(23, std::get<2>(loads.back()));
  }
  // The one button whose hover look comes from another sheet.
  Enter(1, {{3, 40}});
  const ButtonRecord* b = app->buttons.Find(8);
  EXPECT_EQ(14, b->imageSlot[0]);
  EXPECT_EQ(13, b->imageSlot[1]);
  EXPECT_EQ(14, b->imageSlot[2]);
  EXPECT_EQ(558, b->source[0].left);
  EXPECT_EQ(540, b->source[1].left);
  EXPECT_EQ(558, b->source[2].left);
}

TEST_F(MapTest, TheScenarioGoesOnTwoFramesAfterTheAnswerOrOnceSixtyHavePassed) {
  for (const bool skip : {true, false}) {
    SCOPED_TRACE(skip);
    app->system.screenEffects = skip ? 1 : 0;
    // Skipping effects only while skipping text does not shorten the leave.
    app->system.skipEffects = 1;
    Enter(0, {{0, 15}});
    ClickButton(5);
    for (int i = 0; i < 8 && Sub() != kMapLeaving; ++i) Step();
    ASSERT_EQ(kMapLeaving, Sub());
    const uint32_t answered = app->tick;
    uint32_t entered = 0;
    for (int i = 0; i < 80 && app->game.stage == kStageMap; ++i) {
      Step();
      entered = app->tick;
    }
    EXPECT_EQ(kStageScript, app->game.stage);
    // Stage 4 in the frame after the one that saw the counter past the leave frame.
    EXPECT_EQ(skip ? 2u : 62u, entered - answered);
  }
}

TEST_F(MapTest, ALoadThatFailsStillLeavesForTheScenario) {
  loadResult = false;
  Enter(0, {{0, 15}});
  ClickButton(5);
  Step(4);
  EXPECT_EQ(1u, loads.size());
  EXPECT_EQ(kStageScript, app->game.stage);
}

TEST_F(MapTest, TheRightButtonOpensThePopupOnReleaseAndTheMenuKeyOnPress) {
  Enter(0, {{0, 15}});
  input |= kInputRight;
  Step(2);
  EXPECT_EQ(kStageMap, app->game.stage);
  input &= ~kInputRight;
  Step();
  EXPECT_EQ(kStagePopup, app->game.stage);
  EXPECT_EQ((Ids{1, kStageMap}), app->game.stageStack);
  EXPECT_EQ(kMapBackFromPopup, Sub());
  EXPECT_TRUE(app->drawPaused);
  EXPECT_EQ("DUMMY", std::string(app->buttons.GetTopContextName()));

  Enter(0, {{0, 15}});
  input |= kMenuKey;
  Step();
  EXPECT_EQ(kStagePopup, app->game.stage);
  input &= ~kMenuKey;
}

TEST_F(MapTest, TheMenuButtonOpensThePopup) {
  Enter(2, {{0, 15}});
  ClickButton(kMapMenuButton);
  EXPECT_EQ(kStagePopup, app->game.stage);
}

TEST_F(MapTest, FocusKeysWalkTheFourPointsAndWarpThePointer) {
  struct Case {
    uint32_t keys;
    int32_t from, to;
  };
  const Case cases[] = {
      {kInputUpKey, -1, 3},
      {kInputRightKey, 0, 3},
      {kInputUpKey, 2, 1},
      {kInputDownKey, -1, 0},
      {kInputLeftKey, 3, 0},
      {kInputDownKey, 1, 2},
      // Both in one frame: back first, then on.
      {kInputUpKey | kInputDownKey, -1, 0},
      {kInputUpKey | kInputDownKey, 2, 2},
  };
  const plat::Point points[] = {{100, 260}, {500, 50}, {800, 250}, {1250, 680}};
  Enter(0, {{0, 15}});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.keys << " from " << c.from);
    mapScreen->State().focus = c.from;
    Tap(c.keys);
    EXPECT_EQ(c.to, mapScreen->State().focus);
    EXPECT_EQ(points[c.to].x, Pointer().x);
    EXPECT_EQ(points[c.to].y, Pointer().y);
    EXPECT_EQ(kMapRunning, Sub());
  }
}

TEST_F(MapTest, BackFromThePopupTheContextIsBuiltAgainWithTheFocusKept) {
  // The popup closes at once.
  app->services.stageHandlers[kStagePopup] = [this] { app->PopGameStage(); };
  Enter(1, {{0, 15}, {2, 33}});
  Tap(kInputDownKey);
  Tap(kInputDownKey);
  ASSERT_EQ(1, mapScreen->State().focus);
  Tap(kMenuKey);
  Step();
  EXPECT_EQ(kStageMap, app->game.stage);
  EXPECT_EQ(kMapRunning, Sub());
  EXPECT_FALSE(app->drawPaused);
  EXPECT_EQ("MAP2", std::string(app->buttons.GetTopContextName()));
  EXPECT_EQ((Ids{1, 5, 7}), ButtonIds());
  EXPECT_EQ(1, mapScreen->State().focus);
  Tap(kInputDownKey);
  EXPECT_EQ(2, mapScreen->State().focus);
  // The rebuilt context sits where the first one did.
  app->buttons.Pop();
  EXPECT_EQ("DUMMY", std::string(app->buttons.GetTopContextName()));
}

class MapAutoSaveTest : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    fs::create_directories(dir.path() / "save");
    app->env.saveFolder = plat::from_os_path((dir.path() / "save").string()).c_str();
    app->ResetSystemData();
    app->system.screenEffects = 1;
    app->services.scriptPosition = [](ScriptPosition* p) {
      *p = ScriptPosition{};
      return true;
    };
    ASSERT_TRUE(app->images.At(app->WaitForDrawThread(), kCaptureSlot)
                    .Create(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720, false, true));
  }
};

TEST_F(MapAutoSaveTest, SeventeenVisitsFillTheRingAndTheSeventeenthWritesItsFirstSlotAgain) {
  app->system.nextAutoSaveSlot = 0;  // outside the ring: its first slot
  std::vector<int32_t> written;
  for (int visit = 0; visit < 17; ++visit) {
    SCOPED_TRACE(visit);
    for (int32_t slot = 136; slot <= 151; ++slot) app->saves().Slots()[slot].used = 0;
    app->autoSaveRequest = 1;
    Enter(0, {{0, 15}});
    EXPECT_EQ(0, app->autoSaveRequest);
    for (int32_t slot = 136; slot <= 151; ++slot)
      if (app->saves().Slots()[slot].used) written.push_back(slot);
  }
  std::vector<int32_t> want;
  for (int32_t slot = 136; slot <= 151; ++slot) want.push_back(slot);
  want.push_back(136);
  EXPECT_EQ(want, written);
  EXPECT_EQ(137, app->system.nextAutoSaveSlot);
  EXPECT_TRUE(fs::exists(dir.path() / "save" / "thumb136.thm"));
}

TEST_F(MapAutoSaveTest, NoSaveWithoutARequest) {
  app->autoSaveRequest = 0;
  Enter(0, {{0, 15}});
  for (int32_t slot = 136; slot <= 151; ++slot)
    EXPECT_FALSE(app->saves().Slots()[slot].used) << slot;
  EXPECT_FALSE(fs::exists(dir.path() / "save" / "gamesave.sav"));
}

}  // namespace
