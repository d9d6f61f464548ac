// The frame snapshot: sprite values in motion, cross-fades, masked pictures, the order of the
// item lists, the copied page and the button items.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"

namespace {

class SnapshotTest : public ::testing::Test {
 protected:
  // Fills in what a sprite needs to be drawn as a picture. Layer 0 goes to sprites0 and any other
  // value to sprites1. The reference points into the present app, so it must not be used after a
  // test replaces app.
  Sprite& Picture(int layer, int index, int32_t slot) {
    Sprite& s = layer == 0 ? app->sprites0[index] : app->sprites1[index];
    s.used = 1;
    s.layer = layer;
    s.kind = kSpritePicture;
    s.image = slot;
    s.alpha = 255;
    s.source = {0, 0, 10, 10};
    return s;
  }
  std::unique_ptr<CQuillon> app = std::make_unique<CQuillon>();
};

TEST_F(SnapshotTest, MovingValuesAtChosenFrames) {
  struct Case {
    // Between start and end the value is start value + change * elapsed / length: at 150 that is
    // 1000 * 50 / 100 = 500. The last row has 5 of 15 frames behind it, so 333. Times are compared
    // as plain unsigned numbers, which puts a now of 5 before 0xFFFFFFF0.
    uint32_t start, end, now;
    int32_t x;
  } cases[] = {
      {100, 200, 50, 0},     // before the start: current values
      {100, 200, 100, 0},
      {100, 200, 150, 500},
      {100, 200, 199, 990},
      {100, 200, 900, 1000},  // stays at the target after the end
      {100, 100, 150, 0},     // no length
      {0xFFFFFFF0u, 0xFFFFFFFFu, 5, 0},  // now lies before the start: no wrap to the end
      {0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFF5u, 333},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.now);
    Sprite s;
    s.x = 0;
    s.targetX = 1000;
    s.y = 7;
    s.targetY = 70;  // bit not set: stays
    s.motionFlags = kMotionX;
    s.motionStart = c.start;
    s.motionEnd = c.end;
    DrawItem item;
    InterpolateSpriteValues(&s, &item, c.now);
    EXPECT_EQ(c.x, item.x);
    EXPECT_EQ(7, item.y);
  }
}

TEST_F(SnapshotTest, GroupedBitsMoveTogetherAndTruncateTowardZero) {
  Sprite s;
  // Each bit moves a whole group: the tint amount with its three colours, the angle with its
  // centre, the four edges of the source, and the alpha.
  s.motionFlags = kMotionTint | kMotionAngle | kMotionSource | kMotionAlpha;
  s.motionStart = 0;
  s.motionEnd = 3;
  s.tintAmount = 0, s.targetTintAmount = 10;
  s.red = 10, s.targetRed = 0;
  s.green = 0, s.targetGreen = -10;
  s.blue = 1, s.targetBlue = 1;
  s.angle = 0, s.targetAngle = 256;
  s.centreX = 0, s.targetCentreX = 3;
  s.centreY = 9, s.targetCentreY = 0;
  s.alpha = 255, s.targetAlpha = 0;
  s.source = {0, 0, 0, 0};
  s.targetSource = {3, 6, 9, 12};
  DrawItem item;
  // One of three frames has passed, so each value moves by a third of its change. The change is
  // truncated before it is added: red is 10 - 3 = 7, where truncating the sum 6.67 would give 6.
  InterpolateSpriteValues(&s, &item, 1);
  EXPECT_EQ(3, item.tintAmount);
  EXPECT_EQ(7, item.red);     // 10 - 10/3
  EXPECT_EQ(-3, item.green);  // toward zero
  EXPECT_EQ(1, item.blue);
  EXPECT_EQ(85, item.angle);
  EXPECT_EQ(1, item.centreX);
  EXPECT_EQ(6, item.centreY);
  EXPECT_EQ(170, item.alpha);
  EXPECT_EQ(1, item.source.left);
  EXPECT_EQ(4, item.source.bottom);
}

TEST_F(SnapshotTest, ClipRectangleOnlyWithItsBit) {
  Sprite& s = Picture(0, 0, 3);
  s.clipRect = {1, 2, 3, 4};
  app->SnapshotFrame(app->WaitForDrawThread());
  ASSERT_EQ(1u, app->drawCopy->lowerItems.size());
  EXPECT_EQ(0, app->drawCopy->lowerItems[0].clip);
  EXPECT_EQ(0, app->drawCopy->lowerItems[0].clipRect.right);
  // s is the live sprite, so the next snapshot sees the new bit. Until then neither the flag nor
  // the rectangle reached the item.
  s.motionFlags = kMotionClip;
  app->SnapshotFrame(app->WaitForDrawThread());
  EXPECT_EQ(1, app->drawCopy->lowerItems[0].clip);
  EXPECT_EQ(3, app->drawCopy->lowerItems[0].clipRect.right);
}

TEST_F(SnapshotTest, CrossFadeAndMaskedPictures) {
  struct Case {
    // The fade runs from 10 to 20 with alpha going from 256 to 0. At 15 the first picture has 256
    // - 256 * 5 / 10 = 128 and the second gets the rest, 128. A picture whose share is 0 gets no
    // item, so both ends of the fade hold just one.
    uint32_t now;
    std::vector<int32_t> images;
    std::vector<int32_t> alphas;
  } cases[] = {
      {10, {4}, {256}},        // elapsed 0: the first picture only
      {15, {4, 9}, {128, 128}},
      {20, {9}, {256}},        // the end: the second only, 256 - alpha
      {99, {9}, {256}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.now);
    app = std::make_unique<CQuillon>();
    Sprite& s = Picture(1, 2, 4);
    s.imageSlot2 = 9;
    s.alpha = 256;
    s.targetAlpha = 0;
    s.motionFlags = kMotionCrossFade | kMotionAlpha;
    s.motionStart = 10;
    s.motionEnd = 20;
    // Its left edge of 5 tells the two pictures apart. The source bit is not set, so the first
    // picture keeps its own left edge of 0 during the fade.
    s.targetSource = {5, 5, 6, 6};
    app->tick = c.now;
    app->SnapshotFrame(app->WaitForDrawThread());
    const auto& items = app->drawCopy->upperItems;
    ASSERT_EQ(c.images.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      EXPECT_EQ(c.images[i], items[i].image);
      // The second picture draws with the target source and the remaining alpha.
      EXPECT_EQ(c.alphas[i], items[i].alpha);
      EXPECT_EQ(items[i].image == 9 ? 5 : 0, items[i].source.left);
    }
  }
  app = std::make_unique<CQuillon>();
  // A masked picture packs two slots into one number: the low 16 bits come from image, the high 16
  // from imageSlot2. 0x12345 loses its upper part and keeps 0x2345, and -1 fills the upper half
  // with 0xFFFF.
  Sprite& m = Picture(0, 0, 0x12345);
  m.imageSlot2 = -1;
  m.motionFlags = kMotionMasked;
  app->SnapshotFrame(app->WaitForDrawThread());
  ASSERT_EQ(1u, app->drawCopy->lowerItems.size());
  EXPECT_EQ(int32_t(0xFFFF2345u), app->drawCopy->lowerItems[0].image);
}

TEST_F(SnapshotTest, SpritesWithoutAPictureAreSkipped) {
  Picture(0, 0, -1);                      // picture without a slot
  Picture(0, 1, -1).kind = kSpriteSurfaceCopy;
  // A text sprite draws without a picture slot, so it is the one item left of the four.
  Sprite& text = Picture(0, 2, -1);
  text.kind = kSpriteText;
  text.text = CKMStringU(u"t");
  Picture(0, 3, 6).used = 0;
  // A null sprite is refused with false and adds nothing.
  EXPECT_FALSE(app->AddSpriteDrawItems(app->WaitForDrawThread(), nullptr, 0));
  app->SnapshotFrame(app->WaitForDrawThread());
  ASSERT_EQ(1u, app->drawCopy->lowerItems.size());
  EXPECT_EQ(1, app->drawCopy->lowerItems[0].kind);
  EXPECT_EQ(u't', app->drawCopy->lowerItems[0].text.GetAt(0));
  DrawItem item;
  // Only layers 0 and 1 have a list; an item for layer 2 or -1 is dropped, and both lists stay as
  // they were.
  app->AddDrawItem(app->WaitForDrawThread(), item, 2);
  app->AddDrawItem(app->WaitForDrawThread(), item, -1);
  EXPECT_EQ(1u, app->drawCopy->lowerItems.size());
  EXPECT_TRUE(app->drawCopy->upperItems.empty());
}

TEST_F(SnapshotTest, ItemOrderFollowsTheTextOrder) {
  struct Case {
    // Order 0 draws the button after the layer-1 sprite; 1 and 2 both draw it first. The effect
    // comes last in each case, and slot 40 belongs to the lower list.
    int32_t order;
    std::vector<int32_t> upper;  // slots: 50 button, 60 cut-in, 70 layer-1 sprite, 80 effect
  } cases[] = {
      {0, {60, 70, 50, 80}},
      {1, {50, 60, 70, 80}},
      {2, {50, 60, 70, 80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    app = std::make_unique<CQuillon>();
    Picture(0, 0, 40);
    Picture(1, 0, 70);
    // Takes a copy of a sprite built in sprites1. The original is then marked unused, or slot 80
    // would appear a second time among the layer-1 sprites.
    app->spriteC = Picture(1, 1, 80);
    app->sprites1[1].used = 0;
    app->layerFlags[kLayerCutIn] = 1;
    DrawItem d;
    d.valid = 1;
    // One button of the top context, drawn from slot 50.
    app->buttons.SetEnabled(true);
    app->buttons.SetTextOrder(c.order);
    const ButtonDesc button = ChipButtonDesc(1, {0, 0, 40, 20}, 50, {0, 0, 40, 20}, {0, 20, 40, 40});
    ASSERT_TRUE(app->buttons.Add(&button));
    app->kgCutInActive = 1;
    // Stands in for the cut-in drawing: it adds its item at the moment the snapshot calls it, so
    // the item's place in the list shows when the cut-in is drawn.
    app->services.drawKgCutIn = [&](const DrawIdle& idle) {
      d.image = 60;
      app->AddDrawItem(idle, d, 1);
    };
    app->SnapshotFrame(app->WaitForDrawThread());
    std::vector<int32_t> got;
    for (const DrawItem& i : app->drawCopy->upperItems) got.push_back(i.image);
    EXPECT_EQ(c.upper, got);
    ASSERT_EQ(1u, app->drawCopy->lowerItems.size());
  }
}

TEST_F(SnapshotTest, PageCopyTakesFaceIndicatorAndModeLabels) {
  struct Case {
    bool skip, autoMode;
    // Without a mode the copy keeps the live label 3. Skip mode gives 20 and auto mode 19, and
    // auto mode wins when both are on.
    int32_t label;
  } cases[] = {{false, false, 3}, {true, false, 20}, {false, true, 19}, {true, true, 19}};
  for (const Case& c : cases) {
    // The app is kept from row to row, so the live values are set again at the top of each pass.
    app->messageWindow.statusLabel = 3;
    app->messageWindow.lines[0] = CKMStringU(u"line");
    app->messageWindow.cutInShown = 1;
    // The copy gets the opposite of the live value, so a snapshot that carried cutInShown across
    // would be noticed.
    app->drawCopy.Edit(app->WaitForDrawThread()).messageWindow.cutInShown = 0;
    app->game.faceId = 12;
    app->game.windowValue = 4;
    app->skipMode = c.skip;
    app->autoMode = c.autoMode;
    app->drawTick = 77;
    app->SnapshotFrame(app->WaitForDrawThread());
    const MessageWindowState& m = app->drawCopy->messageWindow;
    EXPECT_EQ(c.label, m.statusLabel);
    EXPECT_EQ(3, app->messageWindow.statusLabel);  // the live page keeps its label
    EXPECT_EQ(1, app->messageWindow.faceShown);
    EXPECT_EQ(4, m.indicator);
    EXPECT_EQ(0, m.cutInShown);  // stays live
    EXPECT_EQ(4, m.lines[0].GetLength());
    EXPECT_EQ(77u, app->drawCopy->tick);
    EXPECT_EQ(12, app->drawCopy->game.faceId);
  }
  // A face id of -1 means no face, so the indicator set to 1 by the rows above has to drop back to
  // 0.
  app->game.faceId = -1;
  app->SnapshotFrame(app->WaitForDrawThread());
  EXPECT_EQ(0, app->drawCopy->messageWindow.faceShown);
}

// Button items: chips and labels by state and slot, and the fade back from hover.
struct ButtonItem {
  int32_t kind, image, x, alpha;
  bool operator==(const ButtonItem& o) const {
    return kind == o.kind && image == o.image && x == o.x && alpha == o.alpha;
  }
};
// Lets a failed comparison print the items as readable values.
std::ostream& operator<<(std::ostream& os, const ButtonItem& i) {
  return os << "{" << i.kind << "," << i.image << "," << i.x << "," << i.alpha << "}";
}

TEST_F(SnapshotTest, ButtonItemsByStateSlotAndFade) {
  struct Case {
    // The state picks the chip and its place: 1 uses entry 0 at x 100, 2 entry 1 at x 200, and 4
    // entry 2 at x 300. State 3 fades from entry 1 back to entry 0, and 5 draws nothing.
    int32_t state;
    // A slot of 0 suppresses the chip only in entry 0; in the other two entries it is a real
    // picture and is drawn.
    int32_t slots[3];
    uint32_t framesSinceLeaving;
    bool fadeSwitch;
    std::vector<ButtonItem> items;
  } cases[] = {
      {1, {3, 4, 5}, 0, true, {{0, 3, 100, 255}, {1, 2, 102, 255}}},
      {1, {0, 4, 5}, 0, true, {{1, 2, 102, 255}}},  // slot 0 as normal chip: label only
      {2, {3, 0, 5}, 0, true, {{0, 0, 200, 255}, {1, 2, 202, 255}}},
      {4, {3, 4, 0}, 0, true, {{0, 0, 300, 255}, {1, 2, 303, 255}}},  // label one pixel more
      {3, {3, 4, 5}, 0, true, {{0, 4, 200, 256}, {1, 2, 202, 255}}},
      {3, {3, 4, 5}, 15, true,
       {{0, 3, 100, 255}, {1, 2, 102, 255}, {0, 4, 200, 128}, {1, 2, 202, 255}}},
      {3, {3, 4, 5}, 30, true, {{0, 3, 100, 255}, {1, 2, 102, 255}}},
      {3, {3, 4, 5}, 0, false, {{0, 3, 100, 255}, {1, 2, 102, 255}}},
      {5, {3, 4, 5}, 0, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.framesSinceLeaving);
    app = std::make_unique<CQuillon>();
    // The switch is read from the draw copy, so setting it on the live side would not reach this
    // call.
    app->drawCopy.Edit(app->WaitForDrawThread()).buttonFade = c.fadeSwitch;
    app->tick = 1000 + c.framesSinceLeaving;
    ButtonRecord b;
    b.state = c.state;
    for (int i = 0; i < 3; ++i) {
      b.imageSlot[i] = c.slots[i];
      b.source[i] = {0, 0, 40, 20};
      // Each entry has its own x, so the x of an item shows which entry it was made from.
      b.destination[i] = {100 * (i + 1), 10, 100 * (i + 1) + 40, 30};
    }
    // The fade covers the 30 frames up to this tick. Its alpha is 256 * remaining / 30: 256 at
    // once, 128 after 15 frames, and 0 after 30, when the hover chip is gone. With the full 256
    // the normal chip is left out.
    b.animationEnd = 1030;
    b.text = CKMStringU(u"OK");
    b.textX = 2;
    b.textY = 1;
    // Red is in the lowest byte, so 0x332211 splits into red 0x11, green 0x22 and blue 0x33.
    b.textColour = 0x332211;
    app->AddButtonDrawItems(app->WaitForDrawThread(), b);
    std::vector<ButtonItem> got;
    for (const DrawItem& i : app->drawCopy->upperItems) {
      got.push_back({i.kind, i.image, i.x, i.alpha});
      if (i.kind == 1) {
        EXPECT_EQ(1, i.blend);
        EXPECT_EQ(0x11, i.red);
        EXPECT_EQ(0x22, i.green);
        EXPECT_EQ(0x33, i.blue);
        EXPECT_EQ(0x38, i.source.left);
        EXPECT_EQ(0x0B, i.source.top);
      }
      EXPECT_EQ(1, i.layer);
      EXPECT_EQ(40, i.width);
    }
    EXPECT_EQ(c.items, got);
  }
}

TEST_F(SnapshotTest, ButtonClipAndEmptyLabel) {
  ButtonRecord b;
  b.imageSlot[0] = 3;
  b.clip = 1;
  b.clipRect = {1, 2, 3, 4};
  app->AddButtonDrawItems(app->WaitForDrawThread(), b);
  // The text is empty, so there is a chip but no label item.
  ASSERT_EQ(1u, app->drawCopy->upperItems.size());
  EXPECT_EQ(1, app->drawCopy->upperItems[0].clip);
  EXPECT_EQ(4, app->drawCopy->upperItems[0].clipRect.bottom);
}

}  // namespace

namespace {

// Counts the names the cache is asked to load.
class NameLoader : public ImageCacheLoader {
 public:
  // Reports success without touching the texture, so the test needs neither files nor a device.
  bool LoadKG(CDD9Texture&, CD3D9*, const char* name, const char*) override {
    names.push_back(name);
    return true;
  }
  std::vector<std::string> names;
};

TEST_F(SnapshotTest, StandingPicturesAreNamedFromTheImageTableAndLoaded) {
  plat::set_backend(plat::Backend::headless);
  struct Case {
    int32_t type;
    uint8_t type9Off;
    // A name longer than 23 characters is cut: the 26 letters end at W, and the loader is asked
    // for the shortened name.
    const char* tableName;
    const char* copyName;  // empty: nothing loaded
  } cases[] = {
      {kResourceKG, 1, "CHARA01.KG", "CHARA01.KG"},
      {kResourceKG, 1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.KG", "ABCDEFGHIJKLMNOPQRSTUVW"},
      {kResourceSpecialKG, 1, "K01.EMT", ""},  // switched off by default
      {kResourceSpecialKG, 0, "K01.EMT", "K01.EMT"},
      {kResourcePicture, 0, "BG.PNG", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tableName);
    app = std::make_unique<CQuillon>();
    NameLoader loader;
    app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(&loader);
    app->imageCache.Edit(app->WaitForDrawThread())
        .SetDevice(
            &app->d3d.Edit(app->WaitForDrawThread()));  // never made: the loader does not use it
    app->tables().Tables().image[12].name = c.tableName;
    app->tables().Tables().image[12].type = c.type;
    app->system.type9PicturesOff = c.type9Off;
    app->standing().Slots()[2].used = 1;
    // Points the slot at entry 12 of the image table, from which the snapshot takes both the name
    // and the type.
    app->standing().Slots()[2].imageId = 12;
    app->standing().Slots()[3].imageId = 12;  // not in use: copied, never loaded
    app->SnapshotFrame(app->WaitForDrawThread());
    EXPECT_STREQ(c.copyName, app->drawCopy->kgSlots[2].name);
    EXPECT_STREQ("", app->standing().Slots()[2].name);  // the live slot keeps no name
    EXPECT_STREQ("", app->drawCopy->kgSlots[3].name);
    if (*c.copyName) {
      ASSERT_EQ(1u, loader.names.size());
      EXPECT_EQ(c.copyName, loader.names[0]);
    } else {
      EXPECT_TRUE(loader.names.empty());
    }
    // The loader is local to this pass and is destroyed before the app is replaced, so the cache
    // must let go of it here.
    app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(nullptr);
  }
  // Clears the recorded message boxes so that none is left over for a later test.
  plat::headless_clear_message_boxes();
}

}  // namespace
