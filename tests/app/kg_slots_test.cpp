// The standing-character slots as the scenario drives them, on their own: placement by position,
// clearing, the timed change and its length; and the whole game's frame ending a change by its
// motion kind.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>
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
class SlotsAlone : public ::testing::Test {
 protected:
  // Empties the slots before each test. The game state's three lists get -1, the mark for nothing,
  // before ClearKGSlot runs, because clearing also compacts the draw order and should not meet
  // leftover slot numbers there.
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    for (int i = 0; i < kKGSlotCount; ++i) {
      game_.kgImage[i] = game_.kgPosition[i] = game_.kgOrder[i] = -1;
      slots_.ClearKGSlot(i);
    }
  }
  // These accessors have the same names and types in both fixtures, which lets one test body run
  // on either. They return references, so a test can set the tick, a flag or a setting that the
  // slots then read.
  StandingSlots& standing() { return slots_; }
  GameState& game() { return game_; }
  uint32_t& tick() { return tick_; }
  SystemData& system() { return system_; }
  uint8_t& skipMode() { return skipMode_; }
  // Reads and empties the list, so a call returns just the boxes shown since the previous one.
  static Texts Boxes() {
    Texts t;
    for (const auto& b : plat::headless_message_boxes()) t.push_back(plat::utf16_to_utf8(b.text));
    plat::headless_clear_message_boxes();
    return t;
  }

 private:
  GameState game_;
  uint32_t tick_ = 0;
  SystemData system_;
  uint8_t skipMode_ = 0;
  CStringTable messages_;
  CKMWnd owner_;
  SystemErrorBox errors_{messages_, owner_};
  std::vector<DecorationDef> decorations_;
  // Declared last because it is built over the members above: they exist before it and are
  // destroyed after it. The callbacks report success for every call, so a refusal in these tests
  // comes from the slots' own rules and not from a picture that failed to load.
  StandingSlots slots_{game_,
                       tick_,
                       system_,
                       skipMode_,
                       errors_,
                       decorations_,
                       {[](int32_t) { return 0; }, [](int32_t, int32_t) { return true; },
                        [](const char*, int32_t, const char*) { return true; }}};
};

// The same slots as the application object builds them, over its own game state and settings.
class SlotsInTheGame : public GameTest {
 protected:
  // The game's own start-up comes first, since it creates the application object whose slots are
  // emptied here.
  void SetUp() override {
    GameTest::SetUp();
    for (int i = 0; i < kKGSlotCount; ++i) app->standing().ClearKGSlot(i);
  }
  StandingSlots& standing() { return app->standing(); }
  GameState& game() { return app->game; }
  uint32_t& tick() { return app->tick; }
  SystemData& system() { return app->system; }
  uint8_t& skipMode() { return app->skipMode; }
  Texts Boxes() {
    Texts t = BoxTexts();
    plat::headless_clear_message_boxes();
    return t;
  }
};

// Every case below runs on both: the owner alone and the owner the game holds.
template <typename Fixture>
class StandingSlotsTest : public Fixture {
 protected:
  // Copies the list of slot numbers, back to front, with -1 for unused places. The base class
  // depends on the template parameter, so its members must be reached through this->.
  Order DrawOrder() {
    return Order(std::begin(this->game().kgOrder), std::end(this->game().kgOrder));
  }
};
// Gives the two runs readable names in the test output instead of the indices 0 and 1.
struct FixtureNames {
  template <typename T>
  static std::string GetName(int) {
    return std::is_same_v<T, SlotsAlone> ? "Alone" : "InTheGame";
  }
};
using SlotFixtures = ::testing::Types<SlotsAlone, SlotsInTheGame>;
TYPED_TEST_SUITE(StandingSlotsTest, SlotFixtures, FixtureNames);

TYPED_TEST(StandingSlotsTest, APositionHoldsOneCharacterAndThePlacedOneIsDrawnLast) {
  ASSERT_TRUE(this->standing().SetKG(10, 2, 0));
  ASSERT_TRUE(this->standing().SetKG(11, 1, 0));
  ASSERT_TRUE(this->standing().SetKG(12, 2, 0));
  // Image 12 takes over slot 0, which stood at position 2, and that slot moves behind slot 1 in
  // the order. The numbers here are slots, not images.
  EXPECT_EQ(this->DrawOrder(), (Order{1, 0, -1, -1, -1, -1}));
  EXPECT_EQ(this->game().kgImage[0], 12);
  EXPECT_EQ(this->standing().Slots()[0].imageId, 12);
  EXPECT_EQ(this->standing().Slots()[0].scenarioValue, -1);
  // Confirms that replacing a character used no third slot.
  EXPECT_FALSE(this->standing().Slots()[2].used);
}

TYPED_TEST(StandingSlotsTest, ASeventhCharacterIsRefusedAndTheSixStay) {
  for (int32_t p = 0; p < 6; ++p) ASSERT_TRUE(this->standing().SetKG(20 + p, p, 0));
  // Position 6 is free, so the refusal is due to the six slots being taken. The checks after it
  // show that a refused call changes neither images nor order.
  EXPECT_FALSE(this->standing().SetKG(99, 6, 0));
  EXPECT_EQ(this->Boxes(), Texts{"scrTooManyKG"});
  for (int i = 0; i < kKGSlotCount; ++i) EXPECT_EQ(this->game().kgImage[i], 20 + i);
  EXPECT_EQ(this->DrawOrder(), (Order{0, 1, 2, 3, 4, 5}));
}

TYPED_TEST(StandingSlotsTest, ClearingASlotCompactsTheDrawOrder) {
  for (int32_t p = 0; p < 4; ++p) ASSERT_TRUE(this->standing().SetKG(30 + p, p, 0x3));
  this->standing().ClearKGSlot(1);
  // The entry for slot 1 is removed and the later ones move up. The slots themselves do not move:
  // characters 2 and 3 keep their numbers.
  EXPECT_EQ(this->DrawOrder(), (Order{0, 2, 3, -1, -1, -1}));
  const KGSlot& k = this->standing().Slots()[1];
  EXPECT_FALSE(k.used || k.shake || k.glow);
  EXPECT_EQ(k.position, -1);
  EXPECT_EQ(this->game().kgImage[1], -1);
  EXPECT_EQ(this->game().kgPosition[1], -1);
  // Numbers outside 0 to 5 must be ignored, leaving the order as it was.
  for (int32_t outside : {-1, 6, 1000}) this->standing().ClearKGSlot(outside);
  EXPECT_EQ(this->DrawOrder(), (Order{0, 2, 3, -1, -1, -1}));
  // The freed slot is the first free one for the next character.
  ASSERT_TRUE(this->standing().SetKG(40, 9, 0));
  // Slot number and drawing place are independent: the new character reuses slot 1 but is drawn
  // last.
  EXPECT_EQ(this->DrawOrder(), (Order{0, 2, 3, 1, -1, -1}));
}

TYPED_TEST(StandingSlotsTest, AChangeMovesAtOnceInTheGameStateAndInTheSlotAtItsEnd) {
  this->tick() = 100;
  // Set once for all three cases. Each expects moveMode 1, so a change reads this flag without
  // resetting it, unlike the change length, which is used up by one change.
  this->game().flags[kFlagKGMotionStyle] = 1;
  struct Case {
    int32_t image;
    // -1 means the picture stays. It results both from asking for no new picture and from naming
    // 50, the one already shown.
    int32_t nextImage;  // what the slot takes at the end
    int32_t gameImage;  // what the game state names at once
  } cases[] = {{51, 51, 51}, {50, -1, 50}, {-1, -1, 50}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.image);
    // Makes slot 0 the first free one again, so each case starts afresh and can be read from slot
    // 0.
    this->standing().ClearKGSlot(0);
    ASSERT_TRUE(this->standing().SetKG(50, 2, 0));
    ASSERT_TRUE(this->standing().ChangeKG(2, 4, c.image));
    const KGSlot& k = this->standing().Slots()[0];
    EXPECT_EQ(k.nextImageId, c.nextImage);
    EXPECT_EQ(k.targetPosition, 4);
    // During the change the slot keeps the old position for drawing, while the game state below
    // already names position 4.
    EXPECT_EQ(k.position, 2);
    EXPECT_EQ(k.startFrame, 100u);
    // The length flag is 0 here, which stands for 30 frames: 100 + 30 = 130.
    EXPECT_EQ(k.endFrame, 130u);
    EXPECT_EQ(k.moveMode, 1);
    EXPECT_EQ(this->game().kgImage[0], c.gameImage);
    EXPECT_EQ(this->game().kgPosition[0], 4);
    EXPECT_TRUE(this->standing().KGChangeRunning());
  }
}

TYPED_TEST(StandingSlotsTest, AChangeDuringAChangeStartsFromThePendingTarget) {
  ASSERT_TRUE(this->standing().SetKG(50, 2, 0));
  ASSERT_TRUE(this->standing().ChangeKG(2, 4, -1));
  // The character is found at 4, its pending target, though it has not arrived. The first move is
  // cut short: 4 becomes the position and the new move starts there.
  ASSERT_TRUE(this->standing().ChangeKG(4, 6, -1));
  EXPECT_EQ(this->standing().Slots()[0].position, 4);
  EXPECT_EQ(this->standing().Slots()[0].targetPosition, 6);
  // The old position is empty now for the script.
  EXPECT_FALSE(this->standing().ChangeKG(2, 3, -1));
  EXPECT_EQ(this->Boxes(), Texts{"scrNoKGDesignatedPos"});
}

TYPED_TEST(StandingSlotsTest, NoChangeRunsWithoutATargetPosition) {
  EXPECT_FALSE(this->standing().KGChangeRunning());
  ASSERT_TRUE(this->standing().SetKG(50, 2, 0));
  EXPECT_FALSE(this->standing().KGChangeRunning());
}

TYPED_TEST(StandingSlotsTest, ChangeLengthsFromFlag44AndTheQuickEffects) {
  struct Case {
    int32_t ms;
    // Frames are ms * 60 / 1000 truncated, at least 1; 0 stands for the usual 30. The quick length
    // is a quarter of that, again at least 1: 500 ms gives 30, then 30 / 4 = 7. The product needs
    // 64 bits, since 1000000000 * 60 does not fit in 32.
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
    // Expected outcome: skipEffects counts only while skip mode is on, and skip mode by itself
    // shortens nothing.
    bool quick;
  } modes[] = {
      {0, 0, 0, false}, {1, 0, 0, true}, {0, 1, 0, false}, {0, 1, 1, true}, {0, 0, 1, false}};
  for (const Quick& q : modes) {
    this->system().screenEffects = q.off;
    this->system().skipEffects = q.offWhileSkipping;
    this->skipMode() = q.skipMode;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.ms << " quick " << q.quick);
      this->game().flags[kFlagKGChangeLength] = c.ms;
      // Asking for the length also resets the flag to 0, so this call must come before the check
      // of the flag, and a second call gets the default.
      EXPECT_EQ(this->standing().GetKGChangeFrames(), q.quick ? c.quick : c.frames);
      EXPECT_EQ(this->game().flags[kFlagKGChangeLength], 0);
      EXPECT_EQ(this->standing().GetKGChangeFrames(),
                q.quick ? 7 : 30);  // only one change is affected
    }
    // The same quarter with the same minimum: 3 / 4 would be 0 and is raised to 1.
    EXPECT_EQ(this->standing().ScaleForQuickEffects(3), q.quick ? 1 : 3);
  }
}

// The whole game's frame over the slots.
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

TEST_F(KGSlotTest, TheFrameEndsAChangeByItsMotionKind) {
  WireAll();
  struct Case {
    int32_t transition;
    // Kinds 6 and 8, the fall and the fade, take the character away, so their end frees the slot.
    // After the others the character stands at the new position with the new picture.
    bool cleared;
  } cases[] = {{0, false}, {1, false}, {6, true}, {8, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transition);
    for (int i = 0; i < kKGSlotCount; ++i) app->standing().ClearKGSlot(i);
    ASSERT_TRUE(app->standing().SetKG(60, 1, 0));
    ASSERT_TRUE(app->standing().SetKG(61, 2, 0));
    ASSERT_TRUE(app->standing().ChangeKG(1, 5, 62));
    ASSERT_TRUE(app->standing().ChangeKG(2, 3, -1));
    // Set after ChangeKG, directly in the slot, to try each kind through the same change.
    app->standing().Slots()[0].transition = c.transition;
    // One frame beyond the usual 30, so slot 1 is still moving when the loop below stops. It shows
    // that ending one change leaves another alone.
    app->standing().Slots()[1].endFrame = app->tick + 31;  // still running
    const uint32_t end = app->standing().Slots()[0].endFrame;
    // The change ends in the frame whose counter reaches its end.
    while (app->tick <= end) app->UpdateGameStage();
    const KGSlot& k = app->standing().Slots()[0];
    EXPECT_EQ(k.used != 0, !c.cleared);
    if (c.cleared) {
      // Slot 0 has left the order and slot 1 has moved up to the front of the list.
      EXPECT_EQ(DrawOrder(), (Order{1, -1, -1, -1, -1, -1}));
      EXPECT_EQ(app->game.kgImage[0], -1);
    } else {
      EXPECT_EQ(k.imageId, 62);
      EXPECT_EQ(k.position, 5);
      // The pending values are reset with the finish; a target left over would make the change
      // count as still running.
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
