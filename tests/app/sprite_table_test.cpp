// The sprite table: allocation and freeing with bad layers and indexes, text set-up, colour,
// reallocation, and keyframe lists.
#include <gtest/gtest.h>

#include <memory>

#include "app/quillon.h"

namespace {

// Drives the two fixed sprite tables in CQuillon, sprites0 and sprites1, and the keyframe lists
// that animate a single sprite. A sprite becomes used through AllocSprite or one of the set-up
// calls, and FreeSprite gives it back. The set-up calls reset some fields and keep others, so the
// tests write odd values first and see which survive. The keyframe tests need no CQuillon: they
// add nodes to a list and apply it to a local Sprite at a given frame.
class SpriteTableTest : public ::testing::Test {
 protected:
  std::unique_ptr<CQuillon> app = std::make_unique<CQuillon>();
};

TEST_F(SpriteTableTest, AllocationStartsAtTheFirstIndexAndRefusesBadLayers) {
  // A negative first index starts the search at 0, and 399 is the last index of a layer. Only
  // layers 0 and 1 can be allocated from; other values give -1.
  struct Case {
    int32_t layer, first, expected;
  } cases[] = {
      {0, -5, 0}, {1, 0, 0}, {0, 399, 399}, {0, 400, -1}, {1, 1000, -1}, {2, 0, -1}, {-1, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layer << "," << c.first);
    auto fresh = std::make_unique<CQuillon>();
    EXPECT_EQ(c.expected, fresh->AllocSprite(c.layer, c.first));
    if (c.expected >= 0) {
      const Sprite* s = fresh->GetSprite(c.layer, c.expected);
      EXPECT_EQ(1, s->used);
      EXPECT_EQ(c.layer, s->layer);
    }
  }
}

TEST_F(SpriteTableTest, AllocationEmptiesTheTextAndAFullLayerGivesNone) {
  // The fields are written while the sprite is still unused, so the loop below hands out index 7
  // in its turn and has to clear them.
  Sprite* s = app->GetSprite(1, 7);
  s->text = CKMStringU(u"old");
  s->kind = kSpriteText;
  s->blend = 3;
  // Each call starts from 0 and gets i, which shows that the lowest free index is the one taken.
  for (int i = 0; i < kSpriteCount; ++i) ASSERT_EQ(i, app->AllocSprite(1, 0));
  EXPECT_TRUE(s->text.IsEmpty());
  EXPECT_EQ(kSpritePicture, s->kind);
  EXPECT_EQ(0, s->blend);
  EXPECT_EQ(-1, app->AllocSprite(1, 0));
  EXPECT_EQ(0, app->AllocSprite(0, 0));  // the other layer is its own table
  // With the layer full, 123 becomes the only free index, so a search from 5 has to run up to it.
  app->FreeSprite(123, 1);
  EXPECT_EQ(123, app->AllocSprite(1, 5));
}

TEST_F(SpriteTableTest, FreeingAndLookUpOutsideTheTableChangeNothing) {
  ASSERT_EQ(0, app->AllocSprite(0, 0));
  for (int32_t index : {-1, -2, 400, 100000}) {
    app->FreeSprite(index, 0);
    EXPECT_EQ(nullptr, app->GetSprite(0, index));
    // SetTextSprite hands back the index it was given even when there is no such sprite, so its
    // result does not tell success from failure. SetSpriteColor does, by returning false.
    EXPECT_EQ(index, app->SetTextSprite(0, index, 2, 1, 1, u"x"));
    EXPECT_FALSE(app->SetSpriteColor(0, index, 1, 2, 3, 4, 0));
  }
  // FreeSprite takes the index first and the layer second, the reverse of GetSprite and
  // AllocSprite.
  app->FreeSprite(0, 2);  // another layer value
  EXPECT_EQ(1, app->GetSprite(0, 0)->used);
  app->FreeSprite(0, 0);
  EXPECT_EQ(0, app->GetSprite(0, 0)->used);
  EXPECT_EQ(-1, app->GetSprite(0, 0)->layer);
  // Any layer value but 0 names layer 1.
  EXPECT_EQ(&app->sprites1[5], app->GetSprite(7, 5));
  EXPECT_EQ(&app->sprites0[5], app->GetSprite(0, 5));
}

TEST_F(SpriteTableTest, TextSetUpKeepsTargetsAndColourNeedsAUsedSprite) {
  Sprite* s = app->GetSprite(1, 3);
  s->targetX = 77;
  s->imageSlot2 = 9;
  s->motionStart = 5;
  s->motionEnd = 50;
  s->motionFlags = kMotionX;
  // Colour is refused while used is 0. The set-up call below marks the sprite used by itself, with
  // no AllocSprite before it.
  EXPECT_FALSE(app->SetSpriteColor(1, 3, 1, 2, 3, 4, 0));
  EXPECT_EQ(3, app->SetTextSprite(1, 3, 2, 10, 20, u"name"));
  EXPECT_EQ(1, s->used);
  EXPECT_EQ(0u, s->motionFlags);
  EXPECT_EQ(kSpriteText, s->kind);
  EXPECT_EQ(2, s->image);
  EXPECT_EQ(28, s->width);
  EXPECT_EQ(255, s->red);
  EXPECT_EQ(1280, s->clipRect.right);
  EXPECT_EQ(77, s->targetX);
  EXPECT_EQ(9, s->imageSlot2);
  // Set-up clears motionFlags but leaves the old motionEnd, so motion times can outlive the motion
  // they were written for.
  EXPECT_EQ(50u, s->motionEnd);
  EXPECT_TRUE(app->SetSpriteColor(1, 3, 1, 2, 3, 4, 0));
  EXPECT_EQ(1, s->red);
  EXPECT_EQ(4, s->alpha);
}

TEST_F(SpriteTableTest, ReallocationFreesTheOldSpriteAndReportsTheLayer) {
  int32_t index = app->AllocSprite(1, 10);
  int32_t layer = -7;
  ASSERT_EQ(10, index);
  // The index goes in as the old sprite and comes out as the new one: 10 is freed and 0, the
  // lowest free index, is returned. The result is 0 for success, not the index.
  EXPECT_EQ(0, app->ReallocateSprite(&index, &layer, 1));
  EXPECT_EQ(0, index);
  EXPECT_EQ(1, layer);
  EXPECT_EQ(0, app->GetSprite(1, 10)->used);
  for (int i = 0; i < kSpriteCount; ++i) app->GetSprite(0, i)->used = 1;
  index = -1;
  layer = -7;
  // With every sprite of layer 0 used, the call fails and writes neither variable, so -1 and -7
  // are still there.
  EXPECT_EQ(-1, app->ReallocateSprite(&index, &layer, 0));
  EXPECT_EQ(-1, index);
  EXPECT_EQ(-7, layer);
}

TEST_F(SpriteTableTest, PictureSetUpTakesItsSourceOrTheSlotsSize) {
  // A given source rectangle sets the size whatever the slot: 12 - 2 = 10 wide and 23 - 3 = 20
  // high, even for slot -1. Without one, an empty slot gives 0 by 0 and a slot that does not exist
  // gives 1 by 1.
  struct Case {
    int32_t slot;
    bool withSource;
    plat::Rect expected;
  } cases[] = {
      {-1, false, {0, 0, 1, 1}},
      {-1, true, {2, 3, 12, 23}},
      {4, false, {0, 0, 0, 0}},  // an empty slot has no size
      {90, false, {0, 0, 1, 1}},  // no such slot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    Sprite* s = app->GetSprite(0, 9);
    // All rows share sprite 9, so these fields are spoilt again each time to show which ones
    // set-up resets (flags, alpha) and which it keeps (targetX).
    s->targetX = 5;
    s->motionFlags = kMotionX;
    s->alpha = 3;
    const plat::Rect source{2, 3, 12, 23};
    EXPECT_EQ(9, app->SetImageSprite(0, 9, c.slot, 40, 50, c.withSource ? &source : nullptr));
    EXPECT_EQ(c.expected.left, s->source.left);
    EXPECT_EQ(c.expected.right, s->source.right);
    EXPECT_EQ(c.expected.bottom, s->source.bottom);
    EXPECT_EQ(c.expected.right - c.expected.left, s->width);
    EXPECT_EQ(c.expected.bottom - c.expected.top, s->height);
    EXPECT_EQ(c.slot, s->image);
    EXPECT_EQ(255, s->alpha);
    EXPECT_EQ(0u, s->motionFlags);
    EXPECT_EQ(5, s->targetX);
    EXPECT_EQ(1, s->used);
  }
  EXPECT_EQ(400, app->SetImageSprite(0, 400, 1, 0, 0, nullptr));
}

TEST(SpriteKeyframeTest, ListsStaySortedAndLaterNodesOverwrite) {
  SpriteKeyframeList list;
  // A node is start, end, property, from, to. The array carries no length, so the node starting at
  // -1 ends it and is not counted. Other negative starts are real nodes, such as the -10 in the
  // next test.
  const SpriteKeyframe none[] = {{-1, 0, 0, 0, 0}};
  EXPECT_EQ(0, AddSpriteKeyframes(none, list));
  const SpriteKeyframe a[] = {{10, 20, 1, 50, 60}, {0, 30, 1, 0, 300}, {10, 12, 2, 1, 1},
                              {-1, 0, 0, 0, 0}};
  EXPECT_EQ(3, AddSpriteKeyframes(a, list));
  auto it = list.begin();
  EXPECT_EQ(0, it->startFrame);
  EXPECT_EQ(50, (++it)->from);  // equal starts keep the order added
  EXPECT_EQ(2, (++it)->property);

  Sprite s;
  // Without a sprite the call returns false and the two running nodes stay in the list, as the
  // next call shows.
  EXPECT_FALSE(ApplySpriteKeyframes(15, list, nullptr));
  EXPECT_FALSE(ApplySpriteKeyframes(15, list, &s));
  // x = 150 from the first node, then 55 from the second; the third has ended and goes
  // without writing its value.
  EXPECT_EQ(55, s.x);
  EXPECT_EQ(0, s.y);
  EXPECT_EQ(2u, list.size());
  // Frame 31 is past both ends, 30 and 20, and the call returns true. Ended nodes write nothing,
  // so x stays at 55 and never gets the 300 of the first node; a caller that skips the end frame
  // does not get the end value.
  EXPECT_TRUE(ApplySpriteKeyframes(31, list, &s));
  EXPECT_EQ(55, s.x);
}

TEST(SpriteKeyframeTest, ValuesByPropertyAndTime) {
  // Angles wrap at 256: -10 becomes 246 and 300 becomes 44. Width at frame 3 of 10 is 10 + (-20 *
  // 3 / 10) = 4. When start and end are equal there is no length to divide by, so the from value
  // is used.
  struct Case {
    SpriteKeyframe k;
    int32_t t;
    int32_t Sprite::*field;
    int32_t expected;
  } cases[] = {
      {{0, 10, 6, -10, -10}, 5, &Sprite::angle, 246},
      {{0, 10, 6, 300, 300}, 5, &Sprite::angle, 44},
      {{0, 10, 6, -256, -256}, 5, &Sprite::angle, 0},
      {{0, 10, 3, 0, 255}, 10, &Sprite::alpha, 255},  // active at its end frame
      {{0, 10, 4, 10, -10}, 3, &Sprite::width, 4},     // truncates toward zero
      {{5, 5, 5, 7, 99}, 5, &Sprite::height, 7},       // no length: the from value
      {{-10, 10, 7, 0, 20}, -5, &Sprite::centreX, 5},  // signed times
      {{0, 10, 8, 0, 10}, 1, &Sprite::centreY, 1},
      {{0, 10, 9, 0, 10}, 1, &Sprite::x, 0},  // unknown property
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.k.property);
    SpriteKeyframeList list;
    const SpriteKeyframe a[] = {c.k, {-1, 0, 0, 0, 0}};
    AddSpriteKeyframes(a, list);
    Sprite s;
    ApplySpriteKeyframes(c.t, list, &s);
    EXPECT_EQ(c.expected, s.*c.field);
    // Keyframes write the field directly and do not switch on the sprite's own motion flags.
    EXPECT_EQ(0u, s.motionFlags);
  }
}

}  // namespace
