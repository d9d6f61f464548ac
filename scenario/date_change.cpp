// The date-change page.
#include "scenario/date_change.h"

#include <cstdio>
#include <memory>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/util.h"
#include "scenario/cutin_state.h"
#include "scenario/picture_lookahead.h"
#include "scenario/script.h"
#include "scenario/status_bar.h"

namespace {

// Runs a page as a small state machine kept in the game's sub-state for this stage: step 0 saves
// and hides the scene and lays out sprites, step 100 waits, step 900 gives everything back and
// pops the stage. SetDate has to run before step 0, which reads the month and day from m_page. The
// same m_page carries the saved layers, modes and sprite ids from the first step to the last. The
// cell functions hold no state; they turn a digit, day or weekday into its rectangle of the shared
// sheet.
constexpr int32_t kHolidayOffset = 7;
constexpr int32_t kShownFrames = 480;
constexpr int32_t kSkippedFrames = 60;
// The random choice covers pictures 1 to 7; 8 and 9 appear only when the script's flag names them.
constexpr int32_t kRandomIllustrations = 7;

// Entry n - 1 is illustration n. A rectangle holds left, top, right and bottom edges, so entries 6
// and 7 cut two neighbouring figures, split at x = 535, from one picture.
constexpr DateIllustration kIllustrations[9] = {
    {"DCChip1.kg", kScreenChipSlot, 0, 25, {301, 392, 977, 1007}},
    {"DCChip2.kg", kDateIllustrationSlot, 90, 0, {0, 0, 546, 640}},
    {"DCChip3.kg", kDateIllustrationSlot, 0, 24, {0, 0, 677, 616}},
    {"DCChip4.kg", kDateIllustrationSlot, 118, 20, {0, 0, 525, 620}},
    {"DCChip5.kg", kDateIllustrationSlot, 22, 8, {0, 0, 569, 632}},
    {"DCChip6.kg", kDateIllustrationSlot, 53, 0, {0, 0, 535, 640}},
    {"DCChip6.kg", kDateIllustrationSlot, 72, 5, {535, 0, 1010, 635}},
    {"DCChip7.kg", kDateIllustrationSlot, 3, 85, {0, 0, 611, 555}},
    {"DCChip8.kg", kDateIllustrationSlot, 0, 0, {0, 0, 648, 640}},
};

// A layer-1 sprite of a rectangle of a slot at (x, y), fading in over [from, to] unless the
// page is shown without fades.
void AddPageSprite(CQuillon& app, DateChange& d, int part, int32_t slot, int32_t x, int32_t y,
                   const plat::Rect& source, bool fade, uint32_t from, uint32_t to) {
  const int32_t id = app.AllocSprite(1, 0);
  // With no sprite free the part is left out; its id stays -1 from step 0, so the clean-up passes
  // over it.
  if (id == -1) return;
  app.SetImageSprite(1, id, slot, x, y, &source);
  d.spriteIds[part] = id;
  d.spriteLayers[part] = 1;
  if (!fade) return;
  Sprite* s = app.GetSprite(1, id);
  // Alpha runs from 0 to 255 between the two ticks, so the sprite must start at 0 or it would
  // flash before its fade.
  s->alpha = 0;
  s->targetAlpha = 255;
  s->motionStart = from;
  s->motionEnd = to;
  s->motionFlags |= kMotionAlpha;
}

}  // namespace

// The table knows no year, so each holiday has fixed days; months 6, 10 and 12 have none.
bool IsHoliday(int32_t month, int32_t day) {
  switch (month) {
    case 1: return day == 1 || day == 13;
    case 2: return day == 11 || day == 24;
    case 3: return day == 20;
    case 4: return day == 29;
    case 5: return day >= 3 && day <= 6;
    case 7: return day == 23 || day == 24;
    case 8: return day == 10;
    case 9: return day == 21 || day == 22;
    case 11: return day == 3 || day == 23;
    default: return false;
  }
}

int32_t DateChangeWeekday(int32_t month, int32_t day) {
  // A plain Monday gives 1 and a holiday Monday 8, so index % 7 still yields the weekday.
  return StatusWeekday(month, day) + (IsHoliday(month, day) ? kHolidayOffset : 0);
}

bool FindDateIllustration(int32_t n, DateIllustration* out) {
  if (n < 1 || n > 9) return false;
  *out = kIllustrations[n - 1];
  return true;
}

plat::Rect DateDigitCell(int32_t d) { return plat::Rect{73 * d, 0, 73 * d + 73, 87}; }

plat::Rect DateWeekdayCell(int32_t i) {
  // Monday to Saturday fill one row and their holiday forms the row below: 2 gives x 96 to 192 at
  // y 87, and 9 the same x at y 181.
  if (i >= 1 && i <= 6) return plat::Rect{96 * (i - 1), 87, 96 * i, 181};
  if (i >= 8 && i <= 13) return plat::Rect{96 * (i - 8), 181, 96 * (i - 7), 275};
  return plat::Rect{576, 181, 672, 275};  // Sunday, a holiday's too
}

bool DateMonthChipCell(int32_t m, plat::Rect* out) {
  if (m < 4 || m > 9) return false;
  *out = plat::Rect{173, 275 + 46 * (m - 4), 252, 321 + 46 * (m - 4)};
  return true;
}

plat::Rect DateDayChipCell(int32_t d) {
  // Ten days to a row: day 25 gives column 4, row 2, and so the cell from (448, 353) to (497,
  // 392).
  const int32_t col = (d - 1) % 10, row = (d - 1) / 10;
  return plat::Rect{252 + 49 * col, 275 + 39 * row, 301 + 49 * col, 314 + 39 * row};
}

plat::Rect DateWeekdayNameCell(int32_t i) {
  // A holiday has the same name as the plain weekday, so 9 and 2 both give the row at y 324.
  // Sunday comes last, below Saturday.
  const int32_t w = i % 7;
  if (w == 0) return plat::Rect{0, 569, 173, 618};
  return plat::Rect{0, 275 + 49 * (w - 1), 173, 324 + 49 * (w - 1)};
}

void DateChangeStage::SetDate(int32_t newMonthDay) {
  // The split works on the normalised number: 704 becomes month 7, day 4.
  const int32_t v = NormalizeMonthDay(newMonthDay);
  m_page.month = v / 100;
  m_page.day = v % 100;
}

void DateChangeStage::RunFrame() {
  CQuillon& app = m_app;
  DateChange& d = m_page;
  int32_t& sub = app.game.subState[kStageDateChange];
  switch (sub) {
    case 0: {
      for (int i = 0; i < kDateChangeParts; ++i) d.spriteIds[i] = d.spriteLayers[i] = -1;
      // The visibility must be read before the layers are hidden, or step 900 would restore them
      // as hidden.
      d.messageLayer = app.layerFlags[kLayerMessage];
      d.characterLayer = app.layerFlags[kLayerCharacter];
      d.cutInLayer = app.layerFlags[kLayerCutIn];
      app.SetMessageLayerVisible(false);
      app.SetCharacterLayerVisible(false);
      app.SetCutInLayerVisible(false);
      d.statusShown = app.game.flags[kFlagStatusBar] != 0;
      app.game.flags[kFlagStatusBar] = 0;
      if (!app.presetChoices) app.HideStatusBar();
      d.autoMode = app.autoMode;
      d.skipMode = app.skipMode;
      // The frame in hand may still draw a standing character from the cache.
      app.imageCache.Edit(app.WaitForDrawThread()).ReleaseAll();
      app.StopSceneEffect();
      // The matching Pop in step 900 tests the same saved value, which keeps the button stack
      // balanced.
      if (d.messageLayer) app.buttons.Push("DATECHANGE");
      char name[32];
      if (d.month >= 1 && d.month <= 12) {
        std::snprintf(name, sizeof name, "DCBase%d.bmp", int(d.month));
        app.loaders().LoadChipPicture(name, nullptr);
      }
      // Needed whatever illustration is chosen, because the digits, weekday and chips are cut from
      // this sheet too.
      app.loaders().LoadImageSlot("DCChip1.kg", kScreenChipSlot, nullptr);
      const uint32_t t0 = app.tick;
      d.startFrame = t0;
      const bool skipped = app.IsEffectSkipped();
      d.weekday = DateChangeWeekday(d.month, d.day);

      int32_t n = app.game.flags[kFlagDateChangePicture];
      // A flag of 0 means a random picture. The mask keeps the number non-negative before the
      // remainder: 65535 % 7 + 1 gives 2.
      if (n == 0) n = int32_t(Random() & 0xFFFF) % kRandomIllustrations + 1;
      DateIllustration art;
      // Numbers without a picture show the date alone.
      if (FindDateIllustration(n, &art)) {
        // Illustration 1 lies on the sheet loaded above, so it needs no load of its own.
        if (art.slot != kScreenChipSlot)
          app.loaders().LoadImageSlot(art.picture, art.slot, nullptr);
        AddPageSprite(app, d, kDateIllustration, art.slot, art.x, art.y, art.source, !skipped,
                      t0 + 5, t0 + 40);
      }
      // A month of 13 or more shows the illustration without any date.
      if (d.month < 13) {
        auto part = [&](int which, int32_t x, int32_t y, const plat::Rect& cell) {
          // The date begins to fade in at frame 50, after the illustration has finished at frame
          // 40.
          AddPageSprite(app, d, which, kScreenChipSlot, x, y, cell, !skipped, t0 + 50, t0 + 140);
        };
        // A leading zero is dropped while the units keep their place.
        if (d.month / 10 != 0) part(kDateMonthTens, 607, 296, DateDigitCell(d.month / 10));
        part(kDateMonthUnits, 671, 296, DateDigitCell(d.month % 10));
        if (d.day / 10 != 0) part(kDateDayTens, 836, 296, DateDigitCell(d.day / 10));
        part(kDateDayUnits, 917, 296, DateDigitCell(d.day % 10));
        part(kDateWeekday, 1116, 293, DateWeekdayCell(d.weekday));
        plat::Rect chip;
        if (DateMonthChipCell(d.month, &chip)) part(kDateMonthChip, 897, 417, chip);
        if (d.day >= 1 && d.day <= 31) part(kDateDayChip, 997, 418, DateDayChipCell(d.day));
        part(kDateWeekdayName, 1066, 414, DateWeekdayNameCell(d.weekday));
      }
      d.duration = skipped ? kSkippedFrames : kShownFrames;
      // What the scenario shows after the page, now that the page's own are out of the loader.
      if (CScript* script = GetScript(app)) PrefetchPicturesAhead(app, *script, true);
      sub = 100;
      return;
    }
    case 100: {
      // The background comes back when the page ends: decoded meanwhile, asked for after the
      // page's own first frame, whose pictures are decoded on it.
      if (app.game.backgroundId != -1) app.loaders().PrefetchCG(app.game.backgroundId);
      if (app.input().Released(kInputLeft) || app.input().Pressed(kInputPageKey) ||
          app.input().Released(kInputTouch)) {
        sub = 900;
        return;
      }
      // The duration counts only while skipping or in auto mode; otherwise the page stays until
      // the player acts.
      const bool hurried = app.input().Held(kInputSkipKey) || app.skipMode || app.autoMode;
      if (hurried && app.tick - d.startFrame >= d.duration) sub = 900;
      return;
    }
    case 900: {
      const DrawIdle idle = app.WaitForDrawThread();
      if (app.game.backgroundId != -1) app.loaders().LoadCG(app.game.backgroundId, 0);
      app.SetStatusMonth(d.month);
      app.SetStatusDay(d.day);
      if (d.messageLayer) app.buttons.Pop();
      app.ClearMessageText();
      app.SetMessageLayerVisible(d.messageLayer != 0);
      app.SetCharacterLayerVisible(d.characterLayer != 0);
      app.SetCutInLayerVisible(d.cutInLayer != 0);
      app.ShowStatusBar(d.statusShown != 0);
      for (int i = 0; i < kDateChangeParts; ++i) {
        // The sprites go before the slots they draw from are released below.
        if (d.spriteIds[i] != -1) app.FreeSprite(d.spriteIds[i], d.spriteLayers[i]);
        d.spriteIds[i] = -1;
      }
      app.autoMode = d.autoMode;
      app.skipMode = d.skipMode;
      for (int32_t slot : {kScreenChipSlot, kDateIllustrationSlot, kGlowMaskSlot, kPlainSheetSlot})
        app.images.At(idle, size_t(slot)).Release();
      // What rests on the scene takes its pictures back: the cut-in's (its slot held the
      // illustration) and a glowing character's aura.
      app.standing().ReloadRestingPictures();
      app.PopGameStage();
      // Back to the first step, so that the next date change lays its page out afresh.
      sub = 0;
      return;
    }
    default:
      return;
  }
}

DateChangeStage& AttachDateChange(CQuillon& app) {
  DateChangeStage& stage =
      *app.stages().Register(kStageDateChange, std::make_unique<DateChangeStage>(app));
  app.services.setDateChange = [&stage](int32_t newMonthDay, int32_t) {
    stage.SetDate(newMonthDay);
  };
  return stage;
}
