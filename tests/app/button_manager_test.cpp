// The button manager: the hover and press states frame by frame, contexts and hit maps.
#include "app/button_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quillon.h"
#include "tests/app/app_fixture.h"

namespace {

ButtonDesc Desc(int32_t id, plat::Rect hit) {
  ButtonDesc d{};
  d.id = id;
  d.hit = hit;
  for (int i = 0; i < 3; ++i) {
    d.imageSlot[i] = 5;
    d.source[i] = {0, 20 * i, 30, 20 * i + 20};
  }
  return d;
}

// A hit map member: width, height, then one id byte per pixel.
std::string HitMap(uint32_t w, uint32_t h, const std::string& ids) {
  std::string out;
  for (uint32_t v : {w, h})
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
  return out + ids;
}

int32_t State(CButtonManager& m, int32_t id) { return m.Find(id)->state; }

class ButtonManagerTest : public apptest::AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    m.Init();
  }
  CButtonManager m;
};

TEST_F(ButtonManagerTest, StatesFrameByFrame) {
  // A and B side by side: A [0,100) x [0,50), B [100,200) x [0,50).
  m.Push("Test");
  ButtonDesc a = Desc(1, {0, 0, 100, 50}), b = Desc(2, {100, 0, 200, 50});
  m.Add(&a);
  m.Add(&b);
  struct Step {
    uint32_t frame;
    int32_t x, y;
    bool click;
    int32_t stateA, stateB, hover, clicked;
  };
  const Step steps[] = {
      {0, 50, 25, false, 2, 1, 1, -1},    // enters A
      {1, 50, 25, true, 4, 1, 1, -1},     // press on A
      {2, 150, 25, true, 3, 4, 2, -1},    // slide onto B held: A abandoned, B pressed at once
      {3, 150, 25, false, 3, 2, 2, 2},    // release over B clicks it, once
      {4, 150, 25, false, 3, 2, 2, -1},
      {31, 150, 25, false, 3, 2, 2, -1},  // A fades until 30 frames after leaving
      {32, 150, 25, false, 1, 2, 2, -1},
      {40, 100, 25, false, 1, 2, 2, -1},  // x = right of A lies in B only
      {41, 250, 25, true, 1, 3, -1, -1},  // press over nothing
      {42, 250, 25, false, 1, 3, -1, -1},
      {50, 20, 10, true, 4, 3, 1, -1},    // arriving held: hover and pressed in one frame
      {51, 250, 10, true, 3, 3, -1, -1},  // leaves held
      {52, 250, 10, false, 3, 3, -1, -1}, // released over nothing: no click
      {60, 20, 10, false, 2, 3, 1, -1},   // fading A re-entered: hover again
      {71, 20, 10, false, 2, 1, 1, -1},   // B back to normal 30 frames after frame 41
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(0, m.Update(s.frame, s.x, s.y, s.click));
    EXPECT_EQ(s.stateA, State(m, 1));
    EXPECT_EQ(s.stateB, State(m, 2));
    EXPECT_EQ(s.hover, m.GetHoverId());
    EXPECT_EQ(s.clicked, m.GetClickedId());
  }
}

TEST_F(ButtonManagerTest, DisabledFreezesStates) {
  m.Push("Test");
  ButtonDesc a = Desc(1, {0, 0, 100, 50});
  m.Add(&a);
  m.Update(0, 10, 10, true);
  ASSERT_EQ(4, State(m, 1));
  m.SetEnabled(false);
  for (uint32_t f = 1; f < 40; ++f) {
    m.Update(f, 500, 500, false);
    EXPECT_EQ(-1, m.GetHoverId());
    EXPECT_EQ(-1, m.GetClickedId());
    EXPECT_EQ(4, State(m, 1));
  }
  m.SetEnabled(true);
  m.Update(40, 10, 10, false);  // resumes from the frozen press
  EXPECT_EQ(1, m.GetClickedId());
}

TEST_F(ButtonManagerTest, OverlapClipAndResolvedDestinations) {
  m.Push("Test");
  ButtonDesc under = Desc(3, {0, 0, 100, 100}), over = Desc(4, {0, 0, 100, 100});
  ButtonDesc clipped = Desc(5, {0, 0, 100, 100});
  over.destination[1] = {7, 8, 9, 10};
  m.Add(&under);
  m.Add(&over);
  m.Add(&clipped);
  m.Find(5)->clip = 1;
  m.Find(5)->clipRect = {0, 0, 50, 50};
  m.Update(0, 50, 10, true);  // x = the clip's right: outside the clip
  EXPECT_EQ(4, m.GetHoverId());
  EXPECT_EQ(1, State(m, 5));
  m.Update(1, 50, 10, false);
  EXPECT_EQ(4, m.GetClickedId());
  EXPECT_EQ(2, State(m, 3));
  m.Update(2, 49, 10, false);
  EXPECT_EQ(5, m.GetHoverId());

  const ButtonRecord* r = m.Find(4);
  EXPECT_EQ(0, r->destination[0].left);
  EXPECT_EQ(30, r->destination[0].right);
  EXPECT_EQ(20, r->destination[0].bottom);
  EXPECT_EQ(7, r->destination[1].left);  // an explicit place is kept
  EXPECT_EQ(0xFFFFFFu, r->textColour);
  EXPECT_EQ(-1, r->value);
}

TEST_F(ButtonManagerTest, HitMapDecidesAndOutsideNeverHits) {
  // 4x2 map: row 0 = 5 5 9 0xFF, row 1 = 5 5 9 0xFF.
  Pack("data.fpk", {{"t.hmp", HitMap(4, 2, "\x05\x05\x09\xFF\x05\x05\x09\xFF")}});
  m.Push("Test");
  ButtonDesc five = Desc(5, {0, 0, 0, 0}), none = Desc(-1, {0, 0, 1000, 1000});
  ButtonDesc nine = Desc(9, {0, 0, 1000, 1000});
  m.Add(&five);
  m.Add(&none);
  m.Add(&nine);
  ASSERT_TRUE(m.Load("t.hmp"));
  struct Case {
    int32_t x, y, hover;
  } cases[] = {{0, 0, 5}, {1, 1, 5}, {2, 0, 9}, {4, 0, -1}, {0, 2, -1}, {-1, 0, -1}, {3, 0, -1}};
  for (const Case& c : cases) {
    m.Update(0, c.x, c.y, false);
    EXPECT_EQ(c.hover, m.GetHoverId()) << c.x << "," << c.y;
  }
  EXPECT_FALSE(m.Load("missing.hmp"));  // back to the rectangles
  m.Update(0, 500, 500, false);
  EXPECT_EQ(9, m.GetHoverId());
}

TEST_F(ButtonManagerTest, ContextsNamesAndPop) {
  EXPECT_STREQ("ROOT CONTEXT", m.GetTopContextName());
  m.Pop();
  EXPECT_STREQ("ROOT CONTEXT", m.GetTopContextName());
  EXPECT_EQ(1u, m.GetDepth());
  m.Push(nullptr);
  EXPECT_STREQ("", m.GetTopContextName());
  const std::string longName(70, 'n');
  m.Push(longName.c_str());
  EXPECT_EQ(std::string(63, 'n'), m.GetTopContextName());
  m.SetEnabled(false);
  m.Push("Kept");
  EXPECT_FALSE(m.IsEnabled());  // a push leaves the switch alone
  m.Pop();
  EXPECT_TRUE(m.IsEnabled());
  m.PopAll();
  EXPECT_EQ(1u, m.GetDepth());
  EXPECT_STREQ("ROOT CONTEXT", m.GetTopContextName());
}

TEST_F(ButtonManagerTest, PopReloadsTheMapBelow) {
  Pack("data.fpk", {{"below.hmp", HitMap(2, 1, "\x03\x04")}});
  m.Push("Below");
  ButtonDesc three = Desc(3, {}), four = Desc(4, {});
  m.Add(&three);
  m.Add(&four);
  ASSERT_TRUE(m.Load("below.hmp"));
  m.Push("Above");
  ButtonDesc rect = Desc(7, {0, 0, 10, 10});
  m.Add(&rect);
  m.Update(0, 1, 0, false);
  EXPECT_EQ(7, m.GetHoverId());  // the push dropped the map below
  m.Pop();
  m.Update(1, 1, 0, false);
  EXPECT_EQ(4, m.GetHoverId());

  // The map member gone before the next reload: the context keeps no map and nothing hits.
  m.Push("Above");
  Pack("data.fpk", {{"other.hmp", HitMap(1, 1, "\x01")}});
  m.Pop();
  EXPECT_STREQ("Below", m.GetTopContextName());
  m.Update(2, 1, 0, false);
  EXPECT_EQ(-1, m.GetHoverId());
}

TEST_F(ButtonManagerTest, FindOfMissingIdIsFreshEachTime) {
  m.Push("Test");
  ButtonRecord* miss = m.Find(42);
  EXPECT_EQ(-1, miss->id);
  miss->id = 42;
  miss->state = 4;
  miss->text = CKMStringU(u"scribble");
  ButtonRecord* again = m.Find(43);
  EXPECT_EQ(-1, again->id);
  EXPECT_EQ(1, again->state);
  EXPECT_TRUE(again->text.IsEmpty());
  ButtonDesc d = Desc(42, {0, 0, 1, 1});
  m.Add(&d);
  m.Add(&d);
  m.Remove(42);  // the first of the two
  EXPECT_EQ(42, m.Find(42)->id);
  m.Remove(42);
  EXPECT_EQ(-1, m.Find(42)->id);
  m.Remove(42);  // none left: nothing happens
}

TEST_F(ButtonManagerTest, ClearEmptiesTheTopContext) {
  Pack("data.fpk", {{"m.hmp", HitMap(1, 1, "\x02")}});
  m.Push("Test");
  ButtonDesc d = Desc(2, {});
  m.Add(&d);
  ASSERT_TRUE(m.Load("m.hmp"));
  m.SetTextOrder(2);
  m.Clear();
  EXPECT_EQ(0, m.GetTextOrder());
  EXPECT_EQ(-1, m.Find(2)->id);
  m.Add(&d);
  m.Update(0, 0, 0, false);
  EXPECT_EQ(-1, m.GetHoverId());  // no map any more, and the rectangle is empty
}

class AppButtonsTest : public apptest::AppTest {};

TEST_F(AppButtonsTest, ClickBitsAndDrawItemsWhileEnabled) {
  CQuillon app;
  app.buttons.Push("Test");
  ButtonDesc d = Desc(6, {0, 0, 100, 100});
  ASSERT_TRUE(app.AddButton(&d));
  app.input().SetPointer(10, 10);
  for (uint32_t bits : {0x1u, 0x4000u, 0x01000000u}) {
    SCOPED_TRACE(bits);
    app.input().SetBits(bits);
    EXPECT_EQ(-1, app.UpdateButtons());
    app.input().SetBits(0x00001000);  // "ok" alone is no click
    EXPECT_EQ(6, app.UpdateButtons());
  }
  app.AddTopContextButtons(app.WaitForDrawThread());
  EXPECT_EQ(1u, app.drawCopy->upperItems.size());
  app.drawCopy.Edit(app.WaitForDrawThread()).upperItems.clear();
  app.buttons.SetEnabled(false);
  app.AddTopContextButtons(app.WaitForDrawThread());
  EXPECT_TRUE(app.drawCopy->upperItems.empty());
}

}  // namespace
