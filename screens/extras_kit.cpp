// The extras screens' shared steps: sprites, digits, completion, the portrait animation, page
// stepping, focus and the scene replay.
#include "screens/extras_kit.h"

#include "app/quillon.h"
#include "app/script_flags.h"
#include "screens/screen_buttons.h"

namespace {

// Supplies the pieces the extras screens are put together from: sprite handles, page furniture,
// gallery buttons, paging and focus, and the start and end of a scene replay. A page is built with
// its portrait either at rest or arriving; the screen then passes its sub-state through the
// arrival steps until the page runs, and through the departure steps until the next page may be
// built. These motions are timed against app.tick and end by copying each sprite's targets into
// its current values. Sprites are held as a layer and index pair, where index -1 means none, and
// adding to a handle first frees what it held.
constexpr int32_t kPortraitX = 71, kPortraitY = 79;
constexpr int32_t kShadowShift = 20;
constexpr uint32_t kMotionFrames = 10;
constexpr int32_t kShadowAlpha = 127;
constexpr int32_t kShadowGrey = 108;

constexpr int32_t kDigitX[3] = {1083, 1127, 1171};
constexpr int32_t kDigitY = 20;

// The gallery's and the reminiscence's buttons: the parts sheet keeps every look apart from the
// button's screen place. Nine group tabs, one per group the gallery's tables hold.
const ChipEntry kGalleryButtons[] = {
    {kExtrasBack, kBackButtonPlace, {356, 384, 403, 432}, {356, 432, 403, 480}},
    {kExtrasQuit, kSecondButtonPlace, {262, 384, 309, 432}, {262, 432, 309, 480}},
    {kExtrasToOther, kTopTab2Place, {820, 192, 922, 240}, {820, 240, 922, 288}},
    {kExtrasToMusic, {482, 17, 584, 65}, {922, 192, 1024, 240}, {922, 240, 1024, 288}},
    {kExtrasPrevPage, {702, 644, 762, 717}, {403, 384, 463, 457}, {403, 457, 463, 530}},
    {kExtrasNextPage, {944, 644, 1004, 717}, {463, 384, 523, 457}, {463, 457, 523, 530}},
    {1, {28, 87, 180, 135}, {262, 0, 414, 48}, {262, 48, 414, 96}},
    {2, {28, 187, 180, 235}, {414, 0, 566, 48}, {414, 48, 566, 96}},
    {3, {28, 287, 180, 335}, {566, 0, 718, 48}, {566, 48, 718, 96}},
    {4, {28, 387, 180, 435}, {718, 0, 870, 48}, {718, 48, 870, 96}},
    {5, {28, 487, 180, 535}, {870, 0, 1022, 48}, {870, 48, 1022, 96}},
    {6, {28, 587, 180, 635}, {262, 192, 414, 240}, {262, 240, 414, 288}},
    {7, {28, 465, 181, 508}, {0, 86, 153, 129}, {0, 129, 153, 172}},
    {8, {28, 528, 181, 571}, {153, 86, 306, 129}, {153, 129, 306, 172}},
    {9, {28, 590, 181, 633}, {306, 86, 459, 129}, {306, 129, 459, 172}},
};
// The reminiscence's switch to the gallery has a look of its own.
constexpr plat::Rect kReplaySwitchNormal{718, 192, 820, 240},
    kReplaySwitchHover{718, 240, 820, 288};
// AddGalleryButtons picks rows by position, so the six function rows must stay ahead of the nine
// tabs, and the tabs in group order.
constexpr int kGalleryFunctions = 6, kGalleryTabs = 9;

Sprite* SpriteOf(CQuillon& app, const ExtrasSprite& s) {
  return s.index == -1 ? nullptr : app.GetSprite(s.layer, s.index);
}

// Needs a sprite that exists; callers test for null first. A motion started at tick 200 counts as
// done from tick 210.
void StartMotion(CQuillon& app, Sprite* s, uint32_t flags) {
  s->motionFlags = flags;
  s->motionStart = app.tick;
  s->motionEnd = app.tick + kMotionFrames;
}

// A missing sprite counts as finished, so a failed allocation cannot hold a screen in its arrival
// or departure.
bool MotionDone(CQuillon& app, const Sprite* s) {
  return !s || s->motionFlags == 0 || app.tick >= s->motionEnd;
}

// The moving values become the values at rest.
void Settle(Sprite* s) {
  if (!s) return;
  s->x = s->targetX;
  s->alpha = s->targetAlpha;
  s->tintAmount = s->targetTintAmount;
  s->red = s->targetRed;
  s->green = s->targetGreen;
  s->blue = s->targetBlue;
  // With no flags left, MotionDone answers true at once whatever the tick.
  s->motionFlags = 0;
}

// This and the two setters below write the current value and the target together. Settle copies
// every target, moving or not, so a stale target would make the sprite jump when a motion ends.
void SetTint(Sprite* s, int32_t amount, int32_t targetAmount, int32_t grey) {
  s->tintAmount = amount;
  s->targetTintAmount = targetAmount;
  s->red = s->green = s->blue = grey;
  s->targetRed = s->targetGreen = s->targetBlue = grey;
}

void SetAlpha(Sprite* s, int32_t alpha, int32_t target) {
  s->alpha = alpha;
  s->targetAlpha = target;
}

void SetX(Sprite* s, int32_t x, int32_t target) {
  s->x = x;
  s->targetX = target;
}

// Walks the groups in a circle; adding groupCount before the second remainder keeps a backward
// step positive, so from group 0 of 9 a step of -1 gives 8. The last group tried is the starting
// one, which is returned if it alone is unlocked. The result is -1 when none is.
int32_t FindUnlocked(int32_t from, int32_t step, int32_t groupCount, const bool* unlocked) {
  int32_t g = from;
  for (int32_t i = 0; i < groupCount; ++i) {
    g = ((g + step) % groupCount + groupCount) % groupCount;
    if (unlocked[g]) return g;
  }
  return -1;
}

struct GroupLook {
  PortraitLook portrait;
  plat::Point tab;
  plat::Rect tabSource;
  plat::Rect namePlate;
};

const GroupLook kGroupLooks[9] = {
    {{kExtrasSheet2Slot, {0, 0, 512, 640}}, {28, 87}, {262, 96, 414, 144}, {0, 493, 253, 543}},
    {{kExtrasSheet2Slot, {512, 0, 1024, 640}}, {28, 187}, {414, 96, 566, 144}, {0, 543, 253, 593}},
    {{kExtrasSheet3Slot, {0, 0, 512, 640}}, {28, 287}, {566, 96, 718, 144}, {0, 593, 253, 643}},
    {{kExtrasSheet3Slot, {512, 0, 1024, 640}}, {28, 387}, {718, 96, 870, 144}, {0, 643, 253, 693}},
    {{kExtrasSheet4Slot, {0, 0, 512, 640}}, {28, 487}, {870, 96, 1022, 144}, {0, 693, 253, 743}},
    {{kExtrasSheet4Slot, {368, 0, 777, 644}}, {28, 587}, {262, 288, 414, 336}, {0, 743, 253, 793}},
    {{kExtrasSheet3Slot, {684, 484, 1024, 1024}}, {0, 0}, {414, 288, 566, 336}, {0, 793, 253, 843}},
    {{kExtrasSheet3Slot, {0, 545, 285, 845}}, {0, 0}, {566, 288, 718, 336}, {0, 843, 253, 893}},
    {{kExtrasSheet3Slot, {285, 546, 578, 964}}, {0, 0}, {0, 0, 0, 0}, {0, 893, 253, 943}},
};

// The limit 8 belongs to the nine rows above: group 12 gets the last look and group -3 the first.
const GroupLook& LookOf(int32_t group) {
  return kGroupLooks[group < 0 ? 0 : group > 8 ? 8 : group];
}

constexpr plat::Rect kLabelSource{405, 624, 680, 688};
constexpr plat::Rect kFrameSource{0, 0, 262, 159};
constexpr plat::Rect kSlotHoverSource{0, 159, 262, 318};
constexpr int32_t kCellWidth = 255, kCellHeight = 143;

}  // namespace

// Three slots to a row: slot 4 is column 1, row 1, at (725, 284).
plat::Point ExtrasSlotPosition(int32_t s) {
  return plat::Point{456 + 269 * (s % 3), 105 + 179 * (s / 3)};
}

PortraitLook GalleryPortrait(int32_t group) {
  return LookOf(group).portrait;
}

// Leaves the completion digits standing; FreeAllPageSprites takes those as well.
void FreePageSprites(CQuillon& app, ExtrasPageSprites& s) {
  FreeExtrasSprite(app, s.pageNumber);
  FreeExtrasSprite(app, s.pageTotal);
  FreeExtrasSprite(app, s.portrait.shadow);
  FreeExtrasSprite(app, s.portrait.portrait);
  FreeExtrasSprite(app, s.label);
  FreeExtrasSprite(app, s.namePlate);
  FreeExtrasSprite(app, s.tabHighlight);
  for (int i = 0; i < ExtrasPageSprites::kSlots; ++i) {
    FreeExtrasSprite(app, s.frame[i]);
    FreeExtrasSprite(app, s.thumbnail[i]);
    FreeExtrasSprite(app, s.bar[i]);
  }
}

void FreeAllPageSprites(CQuillon& app, ExtrasPageSprites& s) {
  FreePageSprites(app, s);
  for (ExtrasSprite& d : s.digits) FreeExtrasSprite(app, d);
}

// The page counts from zero and is shown from one, so page 0 of 3 shows the glyphs 1 and 3. The
// portrait comes in separately from the group's look, which supplies only the name plate and the
// tab highlight.
void MakePageSprites(CQuillon& app, ExtrasPageSprites& s, int32_t group, int32_t page,
                     int32_t pages, const PortraitLook& portrait, bool arriving) {
  const GroupLook& look = LookOf(group);
  const plat::Rect number = PageGlyphRect(page + 1), total = PageGlyphRect(pages);
  AddExtrasSprite(app, s.pageNumber, 1, kScreenChipSlot, 789, 654, &number);
  AddExtrasSprite(app, s.pageTotal, 1, kScreenChipSlot, 875, 654, &total);
  MakePortrait(app, s.portrait, portrait.slot, portrait.source, arriving);
  AddExtrasSprite(app, s.label, 1, kScreenChipSlot, 179, 648, &kLabelSource);
  AddExtrasSprite(app, s.namePlate, 1, kScreenChipSlot, 190, 654, &look.namePlate);
  AddExtrasSprite(app, s.tabHighlight, 0, kScreenChipSlot, look.tab.x, look.tab.y,
                  &look.tabSource);
}

void MakeSlotSprites(CQuillon& app, ExtrasPageSprites& s, int32_t slot, int32_t thumbSlot,
                     int32_t cell, int64_t seen, int64_t count) {
  const plat::Point p = ExtrasSlotPosition(slot);
  AddExtrasSprite(app, s.frame[slot], 0, kScreenChipSlot, p.x, p.y, &kFrameSource);
  // A slot without a thumbnail sheet gets its frame and nothing more.
  if (thumbSlot == -1) return;
  // Cells also lie three to a row on the sheet: cell 7 is {255, 286, 510, 429}.
  const plat::Rect c{kCellWidth * (cell % 3), kCellHeight * (cell / 3),
                     kCellWidth * (cell % 3) + kCellWidth, kCellHeight * (cell / 3) + kCellHeight};
  AddExtrasSprite(app, s.thumbnail[slot], 0, thumbSlot, p.x + 3, p.y + 3, &c);
  // A finished bar has its own strip of the sheet, and an unfinished one is cut to its share: 3
  // seen of 12 gives a width of 255 * 3 / 12 = 63. With nothing seen and a count of zero the first
  // branch is taken, which keeps the division from running on zero.
  const plat::Rect bar = seen >= count ? plat::Rect{0, 485, 255, 493}
                                       : plat::Rect{0, 477, int32_t(255 * seen / count), 485};
  AddExtrasSprite(app, s.bar[slot], 0, kScreenChipSlot, p.x + 3, p.y + 148, &bar);
}

void AddSlotButton(CQuillon& app, int32_t id, int32_t slot) {
  const plat::Point p = ExtrasSlotPosition(slot);
  ButtonDesc d{};
  d.id = id;
  // The area is 262 by 159, the size of the hover picture, and starts 3 pixels outside the frame's
  // corner. Changing one of the two means changing the other.
  d.hit = plat::Rect{p.x - 3, p.y - 3, p.x + 259, p.y + 156};
  // Only the hover state has a picture; otherwise the slot's own sprites are what is seen.
  d.imageSlot[0] = d.imageSlot[2] = -1;
  d.imageSlot[1] = kScreenChipSlot;
  d.source[1] = kSlotHoverSource;
  app.AddButton(&d);
}

void AddGalleryButtons(CQuillon& app, int32_t page, int32_t tabs, bool gallery) {
  // Five tabs, for example, make 6 + 5 = 11 rows.
  const int32_t count = kGalleryFunctions + ClampedCount(tabs, kGalleryTabs);
  for (int i = 0; i < count; ++i) {
    const ChipEntry& e = kGalleryButtons[i];
    // The tab being shown gets no button: a page of 2 leaves out tab 3. The test on i keeps a
    // function button from being dropped should its id equal page + 1.
    if (e.id == page + 1 && i >= kGalleryFunctions) continue;
    if (gallery && e.id == kExtrasToOther &&
        app.persistent.globalFlags[kFlagReminiscenceOpen] == 0)
      continue;
    if (e.id == kExtrasToMusic && app.persistent.globalFlags[kFlagAllRoutes] != 1) continue;
    const bool replaySwitch = !gallery && e.id == kExtrasToOther;
    const ButtonDesc d =
        ChipButtonDesc(e.id, e.hit, kScreenChipSlot, replaySwitch ? kReplaySwitchNormal : e.normal,
                       replaySwitch ? kReplaySwitchHover : e.hover);
    app.AddButton(&d);
  }
}

int32_t AddExtrasSprite(CQuillon& app, ExtrasSprite& sprite, int32_t layer, int32_t slot,
                        int32_t x, int32_t y, const plat::Rect* source) {
  // The old sprite goes first, so a handle can be reused without losing track of it. If the
  // allocation then fails, the old sprite is gone all the same.
  FreeExtrasSprite(app, sprite);
  const int32_t index = app.AllocSprite(layer, 0);
  if (index == -1) return -1;
  app.SetImageSprite(layer, index, slot, x, y, source);
  sprite.index = index;
  sprite.layer = layer;
  return index;
}

void FreeExtrasSprite(CQuillon& app, ExtrasSprite& sprite) {
  // The layer is still needed for this call, so it is reset only afterwards.
  app.ReleaseSprite(&sprite.index, sprite.layer);
  sprite.layer = -1;
}

// The division rounds down, so 199 of 200 is 99 and 100 appears only when everything has been
// seen. An empty list counts as 0.
int32_t CompletionPercent(int64_t seen, int64_t total) {
  if (total <= 0) return 0;
  const int64_t p = seen * 100 / total;
  return int32_t(p < 0 ? 0 : p > 100 ? 100 : p);
}

// Leading zeros become -1 and the last digit always stays: 7 gives -1, -1, 7, while 40 gives -1,
// 4, 0. The tens are blanked only when the hundreds are, so 100 keeps both its zeros.
PercentDigits SplitPercent(int32_t percent) {
  const int32_t p = percent < 0 ? 0 : percent > 100 ? 100 : percent;
  PercentDigits d{{p / 100, p / 10 % 10, p % 10}};
  if (d.digit[0] == 0) {
    d.digit[0] = -1;
    if (d.digit[1] == 0) d.digit[1] = -1;
  }
  return d;
}

// The -1 of a blanked digit gives an empty rectangle. Digit 3 is {625, 389, 659, 432}.
plat::Rect PercentDigitRect(int32_t digit) {
  if (digit < 0 || digit > 9) return plat::Rect{0, 0, 0, 0};
  return plat::Rect{523 + 34 * digit, 389, 557 + 34 * digit, 432};
}

// The strip starts with 1, so n = 3 begins at x 718 + 42 * 2 = 802. Numbers outside 1 to 9 give an
// empty rectangle.
plat::Rect PageGlyphRect(int32_t n) {
  if (n < 1 || n > 9) return plat::Rect{0, 0, 0, 0};
  return plat::Rect{718 + 42 * (n - 1), 336, 760 + 42 * (n - 1), 389};
}

void MakePercentSprites(CQuillon& app, int32_t percent, ExtrasSprite digits[3]) {
  const PercentDigits d = SplitPercent(percent);
  for (int i = 0; i < 3; ++i) {
    const plat::Rect r = PercentDigitRect(d.digit[i]);
    AddExtrasSprite(app, digits[i], 0, kScreenChipSlot, kDigitX[i], kDigitY, &r);
  }
}

void MarkCompletion(CQuillon& app, int32_t bit) {
  const int32_t v = app.GetFlag(kFlagCompletedLists) | bit;
  app.SetFlag(kFlagCompletedLists, v);
  // Bits gather over separate calls: 1 from one list and 2 from another make 3, in either order,
  // and repeating a bit changes nothing. The comparison is exact, so any further bit in this flag
  // would keep the two flags below from being set.
  if (v == 3) {
    app.SetFlag(kFlagAllListsCompleted, 1);
    app.SetFlag(kFlagExtraPictures, 1);
  }
}

// Shadow and portrait are the same picture drawn twice, the shadow tinted grey and half
// transparent. Arriving, both start invisible at the same place and the shadow moves out later;
// otherwise the shadow is put at its final x of 71 + 20 = 91 straight away.
void MakePortrait(CQuillon& app, PortraitSprites& p, int32_t slot, const plat::Rect& source,
                  bool arriving) {
  AddExtrasSprite(app, p.shadow, 0, slot, kPortraitX, kPortraitY, &source);
  AddExtrasSprite(app, p.portrait, 0, slot, kPortraitX, kPortraitY, &source);
  Sprite* shadow = SpriteOf(app, p.shadow);
  Sprite* portrait = SpriteOf(app, p.portrait);
  if (shadow) {
    SetTint(shadow, 255, 255, kShadowGrey);
    if (arriving) {
      SetX(shadow, kPortraitX, kPortraitX);
      SetAlpha(shadow, 0, kShadowAlpha);
      StartMotion(app, shadow, kMotionAlpha);
    } else {
      SetX(shadow, kPortraitX + kShadowShift, kPortraitX + kShadowShift);
      SetAlpha(shadow, kShadowAlpha, kShadowAlpha);
    }
  }
  if (portrait) {
    SetX(portrait, kPortraitX, kPortraitX);
    if (arriving) {
      // The portrait starts fully tinted with white and loses the tint while it fades in.
      SetTint(portrait, 255, 0, 255);
      SetAlpha(portrait, 0, 255);
      StartMotion(app, portrait, kMotionAlpha | kMotionTint);
    } else {
      SetTint(portrait, 0, 0, 0);
      SetAlpha(portrait, 255, 255);
    }
  }
}

int32_t StepPortraitArrival(CQuillon& app, PortraitSprites& p, int32_t subState) {
  Sprite* shadow = SpriteOf(app, p.shadow);
  // Watching the shadow is enough, because MakePortrait starts the portrait's motion at the same
  // tick and for the same length.
  if (!MotionDone(app, shadow)) return subState;
  if (subState == kExtrasArrive) {
    Settle(shadow);
    Settle(SpriteOf(app, p.portrait));
    if (shadow) {
      // The second half of the arrival: the shadow, now faded in, slides from 71 to 91. The
      // portrait is already at rest.
      SetX(shadow, kPortraitX, kPortraitX + kShadowShift);
      StartMotion(app, shadow, kMotionX);
    }
    return kExtrasArriveMove;
  }
  Settle(shadow);
  return kExtrasRunning;
}

int32_t StepPortraitDeparture(CQuillon& app, PortraitSprites& p, bool groupChanged,
                              int32_t subState) {
  // Within one group the portrait does not change, so there is nothing to animate and the next
  // page can be built at once.
  if (!groupChanged) return kExtrasPageBuild;
  Sprite* shadow = SpriteOf(app, p.shadow);
  Sprite* portrait = SpriteOf(app, p.portrait);
  switch (subState) {
    case kExtrasDepart:
      if (shadow) {
        // The arrival in reverse: the shadow first slides back behind the portrait, and only then
        // do both fade.
        SetX(shadow, shadow->x, shadow->x - kShadowShift);
        StartMotion(app, shadow, kMotionX);
      }
      return kExtrasDepartMove;
    case kExtrasDepartMove:
      if (!MotionDone(app, shadow)) return subState;
      Settle(shadow);
      if (shadow) {
        SetAlpha(shadow, shadow->alpha, 0);
        StartMotion(app, shadow, kMotionAlpha);
      }
      if (portrait) {
        SetAlpha(portrait, portrait->alpha, 0);
        portrait->tintAmount = 0;
        portrait->targetTintAmount = 255;
        portrait->red = portrait->green = portrait->blue = 255;
        portrait->targetRed = portrait->targetGreen = portrait->targetBlue = 255;
        StartMotion(app, portrait, kMotionAlpha | kMotionTint);
      }
      return kExtrasDepartFade;
    // Any other sub-state is treated as the fade; both sprites are settled before the page is
    // rebuilt.
    default:
      if (!MotionDone(app, shadow)) return subState;
      Settle(shadow);
      Settle(portrait);
      return kExtrasPageBuild;
  }
}

void StepPageBack(PageCursor& c, int32_t groupCount, const bool* unlocked,
                  const PagesOfGroup& pagesOf) {
  if (c.page > 0) {
    --c.page;
    c.groupChanged = false;
    return;
  }
  // If the current group is the only one unlocked, the search comes back to it: the cursor goes to
  // its last page and groupChanged is still set.
  const int32_t g = FindUnlocked(c.group, -1, groupCount, unlocked);
  if (g == -1) {
    c.groupChanged = false;
    return;
  }
  c.group = g;
  const int32_t pages = pagesOf(g);
  // A group without pages gives page 0, not -1.
  c.page = pages > 0 ? pages - 1 : 0;
  c.groupChanged = true;
}

void StepPageForward(PageCursor& c, int32_t groupCount, const bool* unlocked,
                     const PagesOfGroup& pagesOf) {
  // A group without pages fails this test at page 0, so stepping forward moves on to the next
  // unlocked group.
  if (c.page < pagesOf(c.group) - 1) {
    ++c.page;
    c.groupChanged = false;
    return;
  }
  const int32_t g = FindUnlocked(c.group, 1, groupCount, unlocked);
  if (g == -1) {
    c.groupChanged = false;
    return;
  }
  c.group = g;
  c.page = 0;
  c.groupChanged = true;
}

// When several inputs fall in one frame the later test wins: the right key beats the left, both
// beat the switch key, that beats cancelling, and a click comes last.
int32_t ExtrasPageInput(CQuillon& app, int32_t& focus, int32_t count, const plat::Point* points,
                        int32_t pointCount) {
  int32_t id = app.UpdateButtons();
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) id = kExtrasBack;
  if (app.input().Pressed(kExtrasSwitchKey)) id = kExtrasToOther;
  MoveExtrasFocus(app, focus, count, points, pointCount);
  if (app.input().Pressed(kInputLeftKey)) id = kExtrasPrevPage;
  if (app.input().Pressed(kInputRightKey)) id = kExtrasNextPage;
  return id;
}

bool MoveExtrasFocus(CQuillon& app, int32_t& focus, int32_t count, const plat::Point* points,
                     int32_t pointCount) {
  // With at least one reachable point, the loop below is sure to meet an index that has one, so
  // points[f] stays in range.
  const int32_t reachable = pointCount < count ? pointCount : count;
  if (reachable <= 0) return false;
  int32_t step = 0;
  if (app.input().Pressed(kInputUpKey))
    step = -1;
  else if (app.input().Pressed(kInputDownKey))
    step = 1;
  if (step == 0) return false;
  int32_t f = focus;
  // Entries without a point are stepped over: with 8 entries and 6 points, down from 5 passes 6
  // and 7 and lands on 0. From -1, no focus yet, down goes to 0 and up starts at the last entry.
  for (int32_t i = 0; i < count; ++i) {
    if (step < 0) f = f <= 0 ? count - 1 : f - 1;
    else f = f >= count - 1 ? 0 : f + 1;
    if (f < pointCount) break;
  }
  focus = f;
  app.input().WarpPointer(points[f].x, points[f].y);
  return true;
}

bool StartSceneReplay(CQuillon& app, int32_t act, int32_t scene, int32_t part, bool preset) {
  app.sound().StopBGM();
  app.InitNewGame();
  // On failure the music is already stopped and a new game begun, but the replay settings are
  // untouched and no "DUMMY" has been pushed, so FinishSceneReplay must not be called.
  if (!app.services.loadScript || !app.services.loadScript(act, scene, part)) return false;
  app.restartAtRouteEnd = 0;
  app.presetChoices = preset ? 1 : 0;
  app.noQuickSave = preset ? 1 : 0;
  app.ResumeScene();
  // Covers the calling screen's buttons, which stay underneath until FinishSceneReplay pops this
  // context.
  app.buttons.Push("DUMMY");
  return true;
}

// Undoes a successful StartSceneReplay and must run once for each, since it pops the context that
// call pushed.
void FinishSceneReplay(CQuillon& app) {
  app.presetChoices = 0;
  app.noQuickSave = 0;
  app.restartAtRouteEnd = 1;
  app.buttons.Pop();  // "DUMMY": the route end or the end-of-replay command took the script's own
  app.buttons.SetEnabled(true);
  app.sound().StopBGM();
  app.sound().StopCV();
  app.sound().StopSE();
  app.ShowMessageWindow(false);
  app.SetCharacterLayerVisible(false);
  app.SetCutInLayerVisible(false);
}
