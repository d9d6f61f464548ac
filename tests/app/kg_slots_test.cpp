// The standing-character slots as the scenario drives them, on their own: placement by position,
// clearing, the timed change and its length; and the whole game's frame ending a change by its
// motion kind.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/decoration.h"
#include "app/game_state.h"
#include "app/kg_slots.h"
#include "app/script_flags.h"
#include "app/string_table.h"
#include "app/system_data.h"
#include "app/system_error.h"
#include "foundation/km_wnd.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "tests/app/game_fixture.h"

namespace apptest {
namespace {

using Texts = std::vector<std::string>;
using Order = std::vector<int32_t>;

// The slots on their own, over a game state, settings and picture loads of the test's.
class StandingSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    for (int i = 0; i < kKGSlotCount; ++i) {
      game.kgImage[i] = game.kgPosition[i] = game.kgOrder[i] = -1;
      slots.ClearKGSlot(i);
    }
  }
  Order DrawOrder() const { return Order(std::begin(game.kgOrder), std::end(game.kgOrder)); }
  static Texts Boxes() {
    Texts t;
    for (const auto& b : plat::headless_message_boxes()) t.push_back(plat::utf16_to_utf8(b.text));
    plat::headless_clear_message_boxes();
    return t;
  }

  GameState game;
  uint32_t tick = 0;
  SystemData system;
  uint8_t skipMode = 0;
  CStringTable messages;
  CKMWnd owner;
  SystemErrorBox errors{messages, owner};
  std::vector<DecorationDef> decorations;
  StandingSlots slots{game,
                      tick,
                      system,
                      skipMode,
                      errors,
                      decorations,
                      {[](int32_t) { return 0; }, [](int32_t, int32_t) { return true; },
                       [](const char*, int32_t, const char*) { return true; }}};
};

TEST_F(StandingSlotsTest, APositionHoldsOneCharacterAndThePlacedOneIsDrawnLast) {
  ASSERT_TRUE(slots.SetKG(10, 2, 0));
  ASSERT_TRUE(slots.SetKG(11, 1, 0));
  ASSERT_TRUE(slots.SetKG(12, 2, 0));
  EXPECT_EQ(DrawOrder(), (Order{1, 0, -1, -1, -1, -1}));
  EXPECT_EQ(game.kgImage[0], 12);
  EXPECT_EQ(slots.Slots()[0].imageId, 12);
  EXPECT_EQ(slots.Slots()[0].scenarioValue, -1);
  EXPECT_FALSE(slots.Slots()[2].used);
}

TEST_F(StandingSlotsTest, ASeventhCharacterIsRefusedAndTheSixStay) {
  for (int32_t p = 0; p < 6; ++p) ASSERT_TRUE(slots.SetKG(20 + p, p, 0));
  EXPECT_FALSE(slots.SetKG(99, 6, 0));
  EXPECT_EQ(Boxes(), Texts{"scrTooManyKG"});
  for (int i = 0; i < kKGSlotCount; ++i) EXPECT_EQ(game.kgImage[i], 20 + i);
  EXPECT_EQ(DrawOrder(), (Order{0, 1, 2, 3, 4, 5}));
}

TEST_F(StandingSlotsTest, ClearingASlotCompactsTheDrawOrder) {
  for (int32_t p = 0; p < 4; ++p) ASSERT_TRUE(slots.SetKG(30 + p, p, 0x3));
  slots.ClearKGSlot(1);
  EXPECT_EQ(DrawOrder(), (Order{0, 2, 3, -1, -1, -1}));
  const KGSlot& k = slots.Slots()[1];
  EXPECT_FALSE(k.used || k.shake || k.glow);
  EXPECT_EQ(k.position, -1);
  EXPECT_EQ(game.kgImage[1], -1);
  EXPECT_EQ(game.kgPosition[1], -1);
  for (int32_t outside : {-1, 6, 1000}) slots.ClearKGSlot(outside);
  EXPECT_EQ(DrawOrder(), (Order{0, 2, 3, -1, -1, -1}));
  // The freed slot is the first free one for the next character.
  ASSERT_TRUE(slots.SetKG(40, 9, 0));
  EXPECT_EQ(DrawOrder(), (Order{0, 2, 3, 1, -1, -1}));
}

TEST_F(StandingSlotsTest, AChangeMovesAtOnceInTheGameStateAndInTheSlotAtItsEnd) {
  tick = 100;
  game.flags[kFlagKGMotionStyle] = 1;
  struct Case {
    int32_t image;
    int32_t nextImage;  // what the slot takes at the end
    int32_t gameImage;  // what the game state names at once
  } cases[] = {{51, 51, 51}, {50, -1, 50}, {-1, -1, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    slots.ClearKGSlot(0);
    ASSERT_TRUE(slots.SetKG(50, 2, 0));
    ASSERT_TRUE(slots.ChangeKG(2, 4, c.image));
    const KGSlot& k = slots.Slots()[0];
    EXPECT_EQ(k.nextImageId, c.nextImage);
    EXPECT_EQ(k.targetPosition, 4);
    EXPECT_EQ(k.position, 2);
    EXPECT_EQ(k.startFrame, 100u);
    EXPECT_EQ(k.endFrame, 130u);
    EXPECT_EQ(k.moveMode, 1);
    EXPECT_EQ(game.kgImage[0], c.gameImage);
    EXPECT_EQ(game.kgPosition[0], 4);
    EXPECT_TRUE(slots.KGChangeRunning());
  }
}

TEST_F(StandingSlotsTest, AChangeDuringAChangeStartsFromThePendingTarget) {
  ASSERT_TRUE(slots.SetKG(50, 2, 0));
  ASSERT_TRUE(slots.ChangeKG(2, 4, -1));
  ASSERT_TRUE(slots.ChangeKG(4, 6, -1));
  EXPECT_EQ(slots.Slots()[0].position, 4);
  EXPECT_EQ(slots.Slots()[0].targetPosition, 6);
  // The old position is empty now for the script.
  EXPECT_FALSE(slots.ChangeKG(2, 3, -1));
  EXPECT_EQ(Boxes(), Texts{"scrNoKGDesignatedPos"});
}

TEST_F(StandingSlotsTest, NoChangeRunsWithoutATargetPosition) {
  EXPECT_FALSE(slots.KGChangeRunning());
  ASSERT_TRUE(slots.SetKG(50, 2, 0));
  EXPECT_FALSE(slots.KGChangeRunning());
}

TEST_F(StandingSlotsTest, ChangeLengthsFromFlag44AndTheQuickEffects) {
  struct Case {
    int32_t ms;
    int32_t frames, quick;
  } cases[] = {
      {0, 30, 7},
      {1, 1, 1},  // 0.06 frames, raised to 1, and again after the quarter
      {500, 30, 7},
      {1000000000, 60000000, 15000000},  // beyond 32-bit products
      {std::numeric_limits<int32_t>::max(), 128849018, 32212254},
      {-5, 1, 1},
      {std::numeric_limits<int32_t>::min(), 1, 1},
  };
  // Quick effects: effects off, or skipping with effects off while skipping.
  struct Quick {
    uint8_t off, offWhileSkipping, skipMode;
    bool quick;
  } modes[] = {
      {0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, false}, {0, 1, 1, true}, {0, 0, 1, false}};
  for (const Quick& q : modes) {
    system.screenEffects = q.off;
    system.skipEffects = q.offWhileSkipping;
    skipMode = q.skipMode;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.ms << " quick " << q.quick);
      game.flags[kFlagKGChangeLength] = c.ms;
      EXPECT_EQ(slots.GetKGChangeFrames(), q.quick ? c.quick : c.frames);
      EXPECT_EQ(game.flags[kFlagKGChangeLength], 0);
      EXPECT_EQ(slots.GetKGChangeFrames(),
                q.quick ? 7 : 30);  // only one change is affected
    }
    EXPECT_EQ(slots.ScaleForQuickEffects(3), q.quick ? 1 : 3);
  }
}

class KGSlotTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    for (int i = 0; i < kKGSlotCount; ++i) app->standing().ClearKGSlot(i);
  }
  Order DrawOrder() const { return Order(std::begin(app->game.kgOrder), std::end(app->game.kgOrder)); }
  Texts Boxes() {
    Texts t = BoxTexts();
    plat::headless_clear_message_boxes();
    return t;
  }
};

TEST_F(KGSlotTest, APositionHoldsOneCharacterAndThePlacedOneIsDrawnLast) {
  ASSERT_TRUE(app->standing().SetKG(10, 2, 0));
  ASSERT_TRUE(app->standing().SetKG(11, 1, 0));
  ASSERT_TRUE(app->standing().SetKG(12, 2, 0));
  EXPECT_EQ(DrawOrder(), (Order{1, 0, -1, -1, -1, -1}));
  EXPECT_EQ(app->game.kgImage[0], 12);
  EXPECT_EQ(app->standing().Slots()[0].imageId, 12);
  EXPECT_EQ(app->standing().Slots()[0].scenarioValue, -1);
  EXPECT_FALSE(app->standing().Slots()[2].used);
}

TEST_F(KGSlotTest, ASeventhCharacterIsRefusedAndTheSixStay) {
  for (int32_t p = 0; p < 6; ++p) ASSERT_TRUE(app->standing().SetKG(20 + p, p, 0));
  EXPECT_FALSE(app->standing().SetKG(99, 6, 0));
  EXPECT_EQ(Boxes(), Texts{"scrTooManyKG"});
  for (int i = 0; i < kKGSlotCount; ++i) EXPECT_EQ(app->game.kgImage[i], 20 + i);
  EXPECT_EQ(DrawOrder(), (Order{0, 1, 2, 3, 4, 5}));
}

TEST_F(KGSlotTest, ClearingASlotCompactsTheDrawOrder) {
  for (int32_t p = 0; p < 4; ++p) ASSERT_TRUE(app->standing().SetKG(30 + p, p, 0x3));
  app->standing().ClearKGSlot(1);
  EXPECT_EQ(DrawOrder(), (Order{0, 2, 3, -1, -1, -1}));
  const KGSlot& k = app->standing().Slots()[1];
  EXPECT_FALSE(k.used || k.shake || k.glow);
  EXPECT_EQ(k.position, -1);
  EXPECT_EQ(app->game.kgImage[1], -1);
  EXPECT_EQ(app->game.kgPosition[1], -1);
  for (int32_t outside : {-1, 6, 1000}) app->standing().ClearKGSlot(outside);
  EXPECT_EQ(DrawOrder(), (Order{0, 2, 3, -1, -1, -1}));
  // The freed slot is the first free one for the next character.
  ASSERT_TRUE(app->standing().SetKG(40, 9, 0));
  EXPECT_EQ(DrawOrder(), (Order{0, 2, 3, 1, -1, -1}));
}

TEST_F(KGSlotTest, AChangeMovesAtOnceInTheGameStateAndInTheSlotAtItsEnd) {
  app->tick = 100;
  app->game.flags[kFlagKGMotionStyle] = 1;
  struct Case {
    int32_t image;
    int32_t nextImage;  // what the slot takes at the end
    int32_t gameImage;  // what the game state names at once
  } cases[] = {{51, 51, 51}, {50, -1, 50}, {-1, -1, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    app->standing().ClearKGSlot(0);
    ASSERT_TRUE(app->standing().SetKG(50, 2, 0));
    ASSERT_TRUE(app->standing().ChangeKG(2, 4, c.image));
    const KGSlot& k = app->standing().Slots()[0];
    EXPECT_EQ(k.nextImageId, c.nextImage);
    EXPECT_EQ(k.targetPosition, 4);
    EXPECT_EQ(k.position, 2);
    EXPECT_EQ(k.startFrame, 100u);
    EXPECT_EQ(k.endFrame, 130u);
    EXPECT_EQ(k.moveMode, 1);
    EXPECT_EQ(app->game.kgImage[0], c.gameImage);
    EXPECT_EQ(app->game.kgPosition[0], 4);
    EXPECT_TRUE(app->standing().KGChangeRunning());
  }
}

TEST_F(KGSlotTest, AChangeDuringAChangeStartsFromThePendingTarget) {
  ASSERT_TRUE(app->standing().SetKG(50, 2, 0));
  ASSERT_TRUE(app->standing().ChangeKG(2, 4, -1));
  ASSERT_TRUE(app->standing().ChangeKG(4, 6, -1));
  EXPECT_EQ(app->standing().Slots()[0].position, 4);
  EXPECT_EQ(app->standing().Slots()[0].targetPosition, 6);
  // The old position is empty now for the script.
  EXPECT_FALSE(app->standing().ChangeKG(2, 3, -1));
  EXPECT_EQ(Boxes(), Texts{"scrNoKGDesignatedPos"});
}

TEST_F(KGSlotTest, NoChangeRunsWithoutATargetPosition) {
  EXPECT_FALSE(app->standing().KGChangeRunning());
  ASSERT_TRUE(app->standing().SetKG(50, 2, 0));
  EXPECT_FALSE(app->standing().KGChangeRunning());
}

TEST_F(KGSlotTest, ChangeLengthsFromFlag44AndTheQuickEffects) {
  struct Case {
    int32_t ms;
    int32_t frames, quick;
  } cases[] = {
      {0, 30, 7},
      {1, 1, 1},  // 0.06 frames, raised to 1, and again after the quarter
      {500, 30, 7},
      {1000000000, 60000000, 15000000},  // beyond 32-bit products
      {std::numeric_limits<int32_t>::max(), 128849018, 32212254},
      {-5, 1, 1},
      {std::numeric_limits<int32_t>::min(), 1, 1},
  };
  // Quick effects: effects off, or skipping with effects off while skipping.
  struct Quick {
    uint8_t off, offWhileSkipping, skipMode;
    bool quick;
  } modes[] = {{0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, false}, {0, 1, 1, true},
               {0, 0, 1, false}};
  for (const Quick& q : modes) {
    app->system.screenEffects = q.off;
    app->system.skipEffects = q.offWhileSkipping;
    app->skipMode = q.skipMode;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.ms << " quick " << q.quick);
      app->game.flags[kFlagKGChangeLength] = c.ms;
      EXPECT_EQ(app->standing().GetKGChangeFrames(), q.quick ? c.quick : c.frames);
      EXPECT_EQ(app->game.flags[kFlagKGChangeLength], 0);
      EXPECT_EQ(app->standing().GetKGChangeFrames(),
                q.quick ? 7 : 30);  // only one change is affected
    }
    EXPECT_EQ(app->standing().ScaleForQuickEffects(3), q.quick ? 1 : 3);
  }
}

TEST_F(KGSlotTest, TheFrameEndsAChangeByItsMotionKind) {
  WireAll();
  struct Case {
    int32_t transition;
    bool cleared;
  } cases[] = {{0, false}, {1, false}, {6, true}, {8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transition);
    for (int i = 0; i < kKGSlotCount; ++i) app->standing().ClearKGSlot(i);
    ASSERT_TRUE(app->standing().SetKG(60, 1, 0));
    ASSERT_TRUE(app->standing().SetKG(61, 2, 0));
    ASSERT_TRUE(app->standing().ChangeKG(1, 5, 62));
    ASSERT_TRUE(app->standing().ChangeKG(2, 3, -1));
    app->standing().Slots()[0].transition = c.transition;
    app->standing().Slots()[1].endFrame = app->tick + 31;  // still running
    const uint32_t end = app->standing().Slots()[0].endFrame;
    // The change ends in the frame whose counter reaches its end.
    while (app->tick <= end) app->UpdateGameStage();
    const KGSlot& k = app->standing().Slots()[0];
    EXPECT_EQ(k.used != 0, !c.cleared);
    if (c.cleared) {
      EXPECT_EQ(DrawOrder(), (Order{1, -1, -1, -1, -1, -1}));
      EXPECT_EQ(app->game.kgImage[0], -1);
    } else {
      EXPECT_EQ(k.imageId, 62);
      EXPECT_EQ(k.position, 5);
      EXPECT_EQ(k.nextImageId, -1);
      EXPECT_EQ(k.targetPosition, -1);
      EXPECT_EQ(k.transition, 0);
    }
    EXPECT_EQ(app->standing().Slots()[1].targetPosition, 3);
    EXPECT_TRUE(app->standing().KGChangeRunning());
  }
}

}  // namespace
}  // namespace apptest
