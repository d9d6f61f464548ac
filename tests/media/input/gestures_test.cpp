/*
 * Drives the tap, two-finger tap and swipe recognisers with scripted touch frames and checks in
 * which frame a recognition shows. A table row holds the frames and a string with one character
 * per frame; run() injects the contacts, updates the manager once per frame and returns the string
 * to compare. Frame times are absolute and may not go back, so the table tests tear down and set
 * up again before each case, which also gives them a new controller and manager. Single tests then
 * cover the wrap of the clock, the direction rule and the manager's slots.
 */
#include <gtest/gtest.h>

#include "tests/media/input/gesture_harness.h"

namespace {

using inputtest::Frame;
using inputtest::Gestures;

// The whole string is compared, so expected needs exactly one character for each entry of frames.
struct Case {
  const char* name;
  std::vector<Frame> frames;
  const char* expected;
};

// A tap is recognised on the lift. The movement limit holds for each axis by itself: 50,50 is
// about 71 px in a straight line and still passes, while 51 on one axis cancels. There is no limit
// on how long the finger stays down. Expiry counts from the recognition: recognised at 16, it
// still stands at 1016 and is gone at 1017.
TEST_F(Gestures, OneFingerTap) {
  const Case cases[] = {
      {"down and up in place", {{0, "d1@100,100"}, {16, "u1"}}, "01"},
      {"50 px on each axis still taps", {{0, "d1@100,100"}, {16, "m1@150,50"}, {32, "u1"}}, "001"},
      {"51 px cancels, and a later tap works again",
       {{0, "d1@100,100"}, {16, "m1@151,100"}, {32, "u1"}, {48, "d2@0,0"}, {64, "u2"}},
       "00001"},
      {"moving back into range stays cancelled",
       {{0, "d1@100,100"}, {16, "m1@100,200"}, {32, "m1@100,100"}, {48, "u1"}},
       "0000"},
      {"a second finger cancels",
       {{0, "d1@100,100"}, {16, "d2@300,300"}, {32, "u2"}, {48, "u1"}},
       "0000"},
      {"a long hold still taps", {{0, "d1@10,10"}, {5000, "u1"}}, "01"},
      {"the recognition expires after 1000 ms",
       {{0, "d1@10,10"}, {16, "u1"}, {1016, ""}, {1017, ""}},
       "0110"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The test's own SetUp has already run, so the teardown comes first. Without this pair,
    // contacts and standing recognitions would carry over, and a case starting at 0 would ask the
    // clock to go back.
    TearDown();
    SetUp();
    EXPECT_EQ(run(c.frames, GestureManager::kSlotTap), c.expected);
  }
}

// The recognition comes when the last finger lifts, so lifts at 16 and 32 give "001". The second
// finger may land up to and including 100 ms after the first. A failed attempt blocks new ones
// until no finger is left: in the 60 px case finger 3 lands while finger 2 is still down and does
// not count, and only the pair landing at 96 taps, at 112.
TEST_F(Gestures, TwoFingerTap) {
  const struct {
    Case c;
    // With consume, run() resets the slot as soon as it reports, so the next frame reads '0';
    // without it the recognition stands until it expires.
    bool consume;
  } cases[] = {
      {{"both down together and lifted without moving: once",
        {{0, "d1@100,100 d2@300,100"}, {16, "u1 u2"}, {32, ""}, {48, ""}},
        "0100"},
       true},
      {{"lifted one after the other",
        {{0, "d1@100,100 d2@300,100"}, {16, "u1"}, {32, "u2"}},
        "001"},
       false},
      {{"second finger within 100 ms",
        {{0, "d1@100,100"}, {90, "d2@300,100"}, {106, "u1 u2"}},
        "001"},
       false},
      {{"second finger at exactly 100 ms",
        {{0, "d1@100,100"}, {100, "d2@300,100"}, {116, "u1 u2"}},
        "001"},
       false},
      {{"second finger 150 ms after the first never; a fresh one then works",
        {{0, "d1@100,100"},
         {150, "d2@300,100"},
         {166, "u1 u2"},
         {182, ""},
         {200, "d3@100,100 d4@300,100"},
         {216, "u3 u4"}},
        "000001"},
       false},
      {{"one finger moving 60 px fails; the next begins only when both are lifted",
        {{0, "d1@100,100 d2@300,100"},
         {16, "m2@360,100"},
         {32, "u1"},
         {48, "d3@100,100"},
         {64, "u3"},
         {80, "u2"},
         {96, "d6@100,100 d7@300,100"},
         {112, "u6 u7"}},
        "00000001"},
       false},
      {{"a finger failing in the frame the second one lands still starts afresh later",
        {{0, "d1@100,100"},
         {16, "m1@200,100 d2@300,100"},
         {32, "u1 u2"},
         {48, ""},
         {64, "d3@100,100 d4@300,100"},
         {80, "u3 u4"}},
        "000001"},
       false},
      {{"one finger alone never", {{0, "d1@100,100"}, {16, "u1"}, {200, ""}, {216, ""}}, "0000"},
       false},
      {{"a third finger is ignored", {{0, "d1@0,0 d2@100,0 d3@200,0"}, {16, "u1 u2 u3"}}, "01"},
       false},
      {{"unconsumed, it expires 1000 ms after recognition",
        {{0, "d1@0,0 d2@100,0"}, {16, "u1 u2"}, {1016, ""}, {1017, ""}},
        "0110"},
       false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.c.name);
    TearDown();
    SetUp();
    EXPECT_EQ(run(k.c.frames, GestureManager::kSlotDoubleTap, k.consume), k.c.expected);
  }
}

// A swipe is recognised while the finger is still down, once it is more than 100 px away. Unlike
// the tap's limit this is not per axis: the diagonal cases move 80 px on each, about 113 px in a
// straight line, and count. The directions are 1 up, 2 down, 3 left and 4 right.
TEST_F(Gestures, Swipe) {
  const struct {
    Case c;
    int32_t direction;  // after the last frame; 0 = no swipe stands
  } cases[] = {
      {{"exactly 100 px right is not a swipe",
        {{0, "d1@100,100"}, {16, "m1@200,100"}, {32, "u1"}},
        "000"},
       0},
      {{"101 px right is", {{0, "d1@100,100"}, {16, "m1@201,100"}}, "01"}, 4},
      {{"left", {{0, "d1@100,100"}, {16, "m1@-1,100"}}, "01"}, 3},
      {{"up", {{0, "d1@100,100"}, {16, "m1@100,-1"}}, "01"}, 1},
      {{"down", {{0, "d1@100,100"}, {16, "m1@100,201"}}, "01"}, 2},
      {{"diagonal down-right goes vertical", {{0, "d1@100,100"}, {16, "m1@180,180"}}, "01"}, 2},
      {{"diagonal up-right goes vertical", {{0, "d1@100,100"}, {16, "m1@180,20"}}, "01"}, 1},
      {{"diagonal up-left goes vertical", {{0, "d1@100,100"}, {16, "m1@20,20"}}, "01"}, 1},
      {{"at 500 ms still in time", {{0, "d1@0,0"}, {500, "m1@200,0"}}, "01"}, 4},
      {{"after 500 ms too slow; a new swipe after lifting works",
        {{0, "d1@0,0"}, {501, "m1@200,0"}, {517, "u1"}, {550, "d2@0,0"}, {566, "m2@0,200"}},
        "00001"},
       2},
      {{"a second finger spoils it",
        {{0, "d1@0,0"}, {16, "d2@50,50"}, {32, "m1@300,0"}, {48, "u2"}, {64, "m1@600,0"}},
        "00000"},
       0},
      {{"unconsumed, it expires 1000 ms after recognition",
        {{0, "d1@0,0"}, {16, "m1@300,0"}, {1016, ""}, {1017, ""}},
        "0110"},
       0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.c.name);
    TearDown();
    SetUp();
    EXPECT_EQ(run(k.c.frames, GestureManager::kSlotPan), k.c.expected);
    // At most one direction may stand. A row with direction 0 requires all four to be false, also
    // where a swipe was seen earlier and has expired by the last frame.
    for (int32_t d = 1; d <= 4; ++d) EXPECT_EQ(gestures_ptr->IsPan(d), d == k.direction) << d;
  }
}

TEST_F(Gestures, ConsumedSwipeStartsAgainFromWhereTheFingerIs) {
  EXPECT_EQ(run({{0, "d1@0,0"}, {16, "m1@150,0"}}, GestureManager::kSlotPan), "01");
  // Reset works without a lift. From 150, x = 200 is only 50 px on and x = 251 is 101, hence "001"
  // below; measured from 0, the move to 200 would already have counted.
  gestures_ptr->Reset(GestureManager::kSlotPan);
  EXPECT_FALSE(gestures_ptr->IsPan(4));
  // The finger is still down at 150: the next swipe is measured from there.
  EXPECT_EQ(run({{32, ""}, {48, "m1@200,0"}, {64, "m1@251,0"}}, GestureManager::kSlotPan), "001");
  EXPECT_TRUE(gestures_ptr->IsPan(4));
}

TEST_F(Gestures, TimesHoldAcrossTheWrapOfTheMillisecondClock) {
  // The clock wraps to 0 at base + 21. The swipe recognised at base + 16 ends at tick 995, a
  // smaller number than the time now, so comparing the two directly would expire it at base + 18.
  // Elapsed time has to be taken by unsigned subtraction or the like.
  const uint32_t base = 0xFFFFFFFFu - 20;  // 49.7 days after the clock's start
  plat::advance_clock_ms(base);
  // Recognised just before the wrap: it stands for its 1000 ms, then expires.
  EXPECT_EQ(run({{base, "d1@0,0"},
                 {base + 16, "m1@0,300"},
                 {base + 18, ""},  // before the wrap, with the expiry after it
                 {base + 1016, ""},
                 {base + 1017, ""}},
                GestureManager::kSlotPan),
            "01110");
  // The second finger of a two-finger tap, just before the wrap, is in time.
  TearDown();
  SetUp();
  // The new SetUp put the clock back, so it has to be moved up again. The lift at base + 30 falls
  // on tick 9, after the wrap.
  plat::advance_clock_ms(base);
  EXPECT_EQ(run({{base, "d1@0,0"}, {base + 5, "d2@100,0"}, {base + 30, "u1 u2"}},
                GestureManager::kSlotDoubleTap),
            "001");
}

// Horizontal wins only when its size is strictly larger: 8,-7 gives 4, but 7,-7 gives 1. On the
// vertical axis only a positive dy is down, so 0,0 comes out as 1.
TEST(PanDirection, LargerAxisDecidesAndTiesGoVertical) {
  const struct {
    int32_t dx, dy, direction;
  } cases[] = {
      {0, 0, 1},  {5, 0, 4},  {-5, 0, 3},  {0, 5, 2},  {0, -5, 1}, {7, 7, 2},
      {-7, 7, 2}, {7, -7, 1}, {-7, -7, 1}, {8, -7, 4}, {-8, 7, 3}, {7, -8, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetPanDirection(c.dx, c.dy), c.direction) << c.dx << "," << c.dy;
}

TEST_F(Gestures, ManagerSlotsAndResets) {
  EXPECT_NE(gestures_ptr->GetRecognizer(0), nullptr);
  EXPECT_NE(gestures_ptr->GetRecognizer(1), nullptr);
  EXPECT_NE(gestures_ptr->GetRecognizer(3), nullptr);
  for (int slot : {2, 4, 5, 6, 7, -1, -2}) EXPECT_EQ(gestures_ptr->GetRecognizer(slot), nullptr);

  // A tap and a swipe both stand; resetting an empty or invalid slot touches neither.
  EXPECT_EQ(run({{0, "d1@0,0"}, {16, "m1@10,0"}, {32, "u1"}}, GestureManager::kSlotTap), "001");
  // The times go on from the first run. The tap recognised at 32 is well inside its 1000 ms at 64,
  // so both recognitions stand together.
  EXPECT_EQ(run({{40, ""}, {48, "d2@0,0"}, {64, "m2@0,300"}}, GestureManager::kSlotPan), "001");
  for (int slot : {2, 4, 6, 7, -2}) gestures_ptr->Reset(slot);
  EXPECT_TRUE(gestures_ptr->GetRecognizer(0)->IsRecognized());
  EXPECT_TRUE(gestures_ptr->IsPan(2));
  // For Reset, -1 means every slot at once, although GetRecognizer treats it as invalid; that is
  // why the loop above leaves it out.
  gestures_ptr->Reset(-1);
  EXPECT_FALSE(gestures_ptr->GetRecognizer(0)->IsRecognized());
  EXPECT_FALSE(gestures_ptr->IsPan(2));

  gestures_ptr->ClearSource();
  EXPECT_EQ(gestures_ptr->Update(), -1);
  EXPECT_EQ(gestures_ptr->SetSource(nullptr), -1);
  EXPECT_EQ(gestures_ptr->Update(), -1);
}

}  // namespace
