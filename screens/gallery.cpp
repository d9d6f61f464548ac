// The CG gallery's stage, step by step: entry with the completion, the page build, the running
// page with its buttons and keys, viewing a slot's seen pictures, and leaving.
#include "screens/gallery.h"

#include <iterator>
#include <memory>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "app/sound_policy.h"
#include "screens/extras_kit.h"
#include "screens/gallery_definition.h"

namespace {

// Sub-states of viewing a slot's pictures.
enum : int32_t {
  // These values share the stage's one sub-state number with the kExtras values, so they lie in
  // the gap between running (100) and leaving (900).
  kShowPicture = 400,
  kViewing = 450,
  kEndViewing = 490,
};

// Slot buttons take ids 31 to 39 for slots 0 to 8; RunPage subtracts 31 to get the slot back.
constexpr int32_t kToReminiscence = kExtrasToOther, kFirstSlot = 31;

constexpr int32_t kNormalCursor = 0, kCrossCursor = 2;
constexpr int32_t kScreenW = 1280, kScreenH = 720;

// The order is the focus order: 0 to 8 are the slots row by row, and 15 to 23 are the nine group
// tabs. Enter sets the first focus and the focus count from these positions, so entries cannot be
// moved alone.
const plat::Point kFocusPoints[] = {
    {690, 230},  {959, 230},  {1228, 230}, {690, 409},  {959, 409},  {1228, 409},
    {690, 588},  {959, 588},  {1228, 588}, {740, 680},  {970, 680},  {1177, 688},
    {1237, 688}, {426, 50},   {562, 50},   {104, 100},  {104, 200},  {104, 300},
    {104, 400},  {104, 500},  {104, 600},  {1245, 194}, {1245, 242}, {1245, 290},
};

// Returned by reference, so an assignment to the call sets the step that RunFrame takes on the
// next frame.
int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageCGGallery];
}

// The id is 64 bits wide so that a first id plus a variant index cannot overflow before the range
// check.
bool Seen(const CQuillon& app, int64_t id) {
  return id >= 0 && id < int64_t(kImageTableSize) && app.persistent.cgSeen[size_t(id)] == 1;
}

void LoadPictures(CQuillon& app) {
  app.loaders().LoadChipPicture("cgbase.bmp", nullptr);
  app.loaders().LoadImageSlot("cgchip.kg", kScreenChipSlot, nullptr);
  app.loaders().LoadImageSlot("cgchip2.kg", kExtrasSheet2Slot, nullptr);
  app.loaders().LoadImageSlot("cgchip3.kg", kExtrasSheet3Slot, nullptr);
  app.loaders().LoadImageSlot("cgchip4.kg", kExtrasSheet4Slot, nullptr);
}

// Freed records become -1, so this may run again when nothing is shown, as it does for the first
// picture and on leaving.
void FreeViewSprites(CQuillon& app, CGModeState& m) {
  FreeExtrasSprite(app, m.view);
  FreeExtrasSprite(app, m.viewKG);
}

void Enter(CQuillon& app, CGModeState& m, const CGDefinition& def) {
  LoadPictures(app);
  app.UpdateThumbButtons();
  app.sound().PlayBGM(kExtrasBgm);
  m.cursor = PageCursor{};
  // Focus starts on the first tab. The count is 15 fixed places plus one per shown group; with all
  // 9 groups it is 24, the size of kFocusPoints.
  m.focus = 15;
  m.focusCount = def.groupCount + 15;
  // The sprite records are forgotten, not freed: whatever they named went with the last exit.
  m.sprites = ExtrasPageSprites{};
  m.view = m.viewKG = ExtrasSprite{};
  m.percentage = GalleryPercentage(app, def);
  // The percentage is rounded down, so 100 means that every counted picture was seen: 299 of 300
  // still gives 99.
  if (m.percentage == 100) MarkCompletion(app, 1);
  MakePercentSprites(app, m.percentage, m.sprites.digits);
  // Runs over all the groups the table has room for, so those past groupCount are marked locked. A
  // mask of -1 means the group needs no flag.
  for (int32_t g = 0; g < CGDefinition::kGroups; ++g) {
    const int32_t mask = app.specialScenes.GetCGMask(g);
    m.unlocked[g] = g < def.groupCount && (mask == -1 || app.GetFlag(mask) == 1);
  }
  // This context stays for the whole visit: BuildPage only refills it, and LeaveGallery pops it.
  app.buttons.Push("CGMode");
  app.buttons.SetEnabled(true);
  // Drawing stays paused until BuildPage has made the page's sprites.
  app.SetDrawPaused(true);
  CallService(app.services.playSystemVoice, kSystemVoiceGallery);
  SubState(app) = kExtrasPageBuild;
}

// Runs after entry and after each departure, so it first drops the old page's buttons and sprites.
// The percentage digits stay, since Enter makes them once.
void BuildPage(CQuillon& app, GalleryStage& stage, CGModeState& m, const CGDefinition& def) {
  const int32_t group = m.cursor.group, page = m.cursor.page;
  m.pages = def.pageCount[group];
  app.buttons.ClearButtons();
  stage.SetButtons(group);
  // A tab's button id is its group plus 1, the same numbering RunPage undoes.
  for (int32_t g = 0; g < def.groupCount; ++g)
    if (!m.unlocked[g]) app.buttons.Remove(g + 1);

  char sheet[32];
  // The group counts from 1 and the page from 0 in the name: group 0, page 2 gives "CGTM0102.KG".
  FormatString(sheet, sizeof sheet, "CGTM%02d%02d.KG", group + 1, page);
  app.loaders().LoadImageSlot(sheet, kGalleryThumbSlot, nullptr);

  FreePageSprites(app, m.sprites);
  MakePageSprites(app, m.sprites, group, page, m.pages, GalleryPortrait(group),
                  m.cursor.groupChanged);
  for (int32_t s = 0; s < CGDefinition::kSlots; ++s) {
    // Cleared before the early continues below, so an empty or unseen slot does not keep the
    // previous page's value.
    m.selectable[s] = false;
    if (page < 0 || page >= CGDefinition::kPages) continue;
    const CGEntry& e = def.entries[group][page][s];
    if (!e.Filled()) continue;
    const SlotProgress p = CountSeen(app, e.imageId, e.variantCount);
    // With nothing seen the slot gets its frame alone: no thumbnail, bar or button, and it stays
    // unselectable.
    if (p.seen < 1) {
      MakeSlotSprites(app, m.sprites, s, -1, s, 0, p.count);
      continue;
    }
    m.selectable[s] = true;
    MakeSlotSprites(app, m.sprites, s, kGalleryThumbSlot, s, p.seen, p.count);
    AddSlotButton(app, kFirstSlot + s, s);
  }
  app.SetDrawPaused(false);
  app.input().gestures().Reset(-1);
  // Within the same group the portrait was made at rest, so the arrival steps are skipped.
  SubState(app) = m.cursor.groupChanged ? kExtrasArrive : kExtrasRunning;
}

// Only notes the target; the release of pictures and the stage change happen on the next frame in
// LeaveGallery. Target 0 means going back.
void Leave(CQuillon& app, CGModeState& m, int32_t target) {
  m.leaveTarget = target;
  SubState(app) = kExtrasLeave;
}

// The previous or next page over the unlocked groups; the page changes in sub-state 80.
void PrevCGPage(CQuillon& app, CGModeState& m, const CGDefinition& def) {
  // The cursor moves at once, but the old page stays on screen until the departure ends and
  // BuildPage runs.
  StepPageBack(m.cursor, def.groupCount, m.unlocked,
               [&def](int32_t g) { return def.pageCount[g]; });
  SubState(app) = kExtrasDepart;
}

void NextCGPage(CQuillon& app, CGModeState& m, const CGDefinition& def) {
  StepPageForward(m.cursor, def.groupCount, m.unlocked,
                  [&def](int32_t g) { return def.pageCount[g]; });
  SubState(app) = kExtrasDepart;
}

// One id stands for the frame's whole input: 1 to 9 choose a group, 21 to 28 are the function
// buttons, and 31 to 39 open a slot. The tab of the group already shown does nothing.
void RunPage(CQuillon& app, CGModeState& m, const CGDefinition& def) {
  const int32_t id =
      ExtrasPageInput(app, m.focus, m.focusCount, kFocusPoints, int32_t(std::size(kFocusPoints)));

  if (id >= 1 && id <= CGDefinition::kGroups) {
    if (id - 1 != m.cursor.group) {
      m.cursor.group = id - 1;
      m.cursor.page = 0;
      m.cursor.groupChanged = true;
      SubState(app) = kExtrasDepart;
    }
    return;
  }
  switch (id) {
    case kToReminiscence:
      // The switch key gives this id even when the button is left off the page, so the flag has to
      // be checked here too.
      if (app.GetFlag(kFlagReminiscenceOpen) == 0) return;
      app.sound().PlaySystemSE(kExtrasClickSound);
      Leave(app, m, kStageReminiscence);
      return;
    case kExtrasToMusic:
      Leave(app, m, kStageMusic);
      return;
    case kExtrasBack:
      Leave(app, m, 0);
      return;
    case kExtrasQuit:
      app.sound().PlaySystemSE(kExtrasClickSound);
      app.RequestQuit(false);
      return;
    case kExtrasPrevPage:
      PrevCGPage(app, m, def);
      return;
    case kExtrasNextPage:
      NextCGPage(app, m, def);
      return;
    default:
      break;
  }
  // Ids below 31 give a negative s, so the range test must come before selectable is indexed.
  const int32_t s = id - kFirstSlot;
  if (s < 0 || s >= CGDefinition::kSlots || !m.selectable[s]) return;
  app.sound().PlaySystemSE(kExtrasClickSound);
  const CGEntry& e = def.entries[m.cursor.group][m.cursor.page][s];
  m.firstId = e.imageId;
  m.variantCount = e.variantCount;
  m.variantIndex = 0;
  // Covers the page's buttons while pictures are viewed; EndViewing pops it.
  app.buttons.Push("DUMMY");
  app.SetDrawPaused(true);
  SubState(app) = kShowPicture;
}

// Shows the next seen variant at or after variantIndex, or ends the viewing when none is left.
// With ids 40 to 43 and 41 unseen, it shows indexes 0, 2 and 3, and index 4 ends it.
void ShowPicture(CQuillon& app, CGModeState& m) {
  app.replayMode = 1;
  FreeViewSprites(app, m);
  while (m.variantIndex < m.variantCount && !Seen(app, int64_t(m.firstId) + m.variantIndex))
    ++m.variantIndex;
  if (m.variantIndex >= m.variantCount) {
    SubState(app) = kEndViewing;
    return;
  }
  const int32_t id = m.firstId + m.variantIndex;
  const plat::Rect screen{0, 0, kScreenW, kScreenH};
  // The record's index is -1 when the layer is full; there is then no sprite whose kind could be
  // set.
  auto surfaceSprite = [&] {
    if (AddExtrasSprite(app, m.view, 1, kGalleryViewSurface, 0, 0, &screen) == -1) return;
    Sprite* s = app.GetSprite(m.view.layer, m.view.index);
    s->kind = kSpriteSurfaceCopy;
  };
  m.scrolling = false;
  m.scrollX = m.scrollY = 0;
  if (app.tables().GetImageType(id) == kResourcePicture) {
    app.loaders().LoadCG(id, kGalleryViewSurface);
    surfaceSprite();
    const CDD9Surface& surface = app.surfaces[kGalleryViewSurface];
    m.pictureWidth = int32_t(surface.GetWidth());
    m.pictureHeight = int32_t(surface.GetHeight());
    // One side larger than the screen is enough. On the other axis Scrolled holds the offset at 0.
    m.scrolling = m.pictureWidth > kScreenW || m.pictureHeight > kScreenH;
    app.cursorIndex = m.scrolling ? kCrossCursor : kNormalCursor;
  } else {
    app.loaders().LoadKG(id, kGalleryViewSlot);
    // A KG picture may not fill the screen, so a black picture lies behind it. It is centred and
    // does not scroll: 800 by 600 is placed at (240, 60).
    app.loaders().LoadCG(kBlackImageId, kGalleryViewSurface);
    surfaceSprite();
    const CDD9Texture& picture = app.images[kGalleryViewSlot];
    const int32_t w = picture.GetDisplayWidth(), h = picture.GetDisplayHeight();
    const plat::Rect whole{0, 0, w, h};
    AddExtrasSprite(app, m.viewKG, 1, kGalleryViewSlot, (kScreenW - w) / 2, (kScreenH - h) / 2,
                    &whole);
    m.pictureWidth = w;
    m.pictureHeight = h;
    app.cursorIndex = kNormalCursor;
  }
  app.SetDrawPaused(false);
  SubState(app) = kViewing;
}

// The upper limit is applied before zero, so a picture smaller than the screen on this axis, whose
// limit is negative, ends at 0. For a width of 1600 the limit is 320: 318 + 8 gives 320.
int32_t Scrolled(int32_t offset, int32_t step, int32_t limit) {
  offset += step;
  if (offset > limit) offset = limit;
  return offset < 0 ? 0 : offset;
}

void View(CQuillon& app, CGModeState& m) {
  // Steps past the current picture and lets ShowPicture search on from there. Tested first, so it
  // wins over a cancel in the same frame.
  if (app.input().Released(kInputLeft | kInputPageKey | kInputTouch)) {
    ++m.variantIndex;
    app.SetDrawPaused(true);
    SubState(app) = kShowPicture;
    return;
  }
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) {
    SubState(app) = kEndViewing;
    return;
  }
  if (!m.scrolling) return;
  app.cursorIndex = kCrossCursor;
  m.scrollX = Scrolled(m.scrollX, EdgeScrollStep(app.input().CursorX(), kScreenW),
                       m.pictureWidth - kScreenW);
  m.scrollY = Scrolled(m.scrollY, EdgeScrollStep(app.input().CursorY(), kScreenH),
                       m.pictureHeight - kScreenH);
  // The sprite stays in place and only its source window moves, always at screen size. There is no
  // sprite to move when the layer was full.
  if (Sprite* s = m.view.index == -1 ? nullptr : app.GetSprite(m.view.layer, m.view.index))
    s->source = plat::Rect{m.scrollX, m.scrollY, m.scrollX + kScreenW, m.scrollY + kScreenH};
}

void EndViewing(CQuillon& app, CGModeState& m) {
  // The draw thread must be idle before the image slot is released below; the value returned is
  // what At asks for.
  const DrawIdle idle = app.WaitForDrawThread();
  app.cursorIndex = kNormalCursor;
  app.SetDrawPaused(false);
  FreeViewSprites(app, m);
  app.images.At(idle, kGalleryViewSlot).Release();
  app.buttons.Pop();
  app.replayMode = 0;
  // Goes straight back to the running page, since its sprites and thumbnails were kept during the
  // viewing.
  SubState(app) = kExtrasRunning;
}

void LeaveGallery(CQuillon& app, CGModeState& m) {
  const DrawIdle idle = app.WaitForDrawThread();
  app.SetDrawPaused(true);
  app.buttons.Pop();
  FreeAllPageSprites(app, m.sprites);
  FreeViewSprites(app, m);
  for (int32_t slot : {kScreenChipSlot, kGalleryThumbSlot, 14, 16, 20, 21})
    app.images.At(idle, size_t(slot)).Release();
  app.surfaces.At(idle, kGalleryViewSurface).Release();
  // The next visit must start at Enter, which loads again the pictures released here.
  SubState(app) = kExtrasEnter;
  if (m.leaveTarget == 0) app.PopGameStage();
  else app.SetGameStage(m.leaveTarget);
}

}  // namespace

// The parameter is a group index, as BuildPage passes it; that group's own tab is left out.
void GalleryStage::SetButtons(int32_t page) {
  AddGalleryButtons(m_app, page,
                    m_app.specialScenes.GetValue(m_app.specialScenes.FindVariable("cgcharcount")),
                    true);
}

// The narrow outer bands are tested before the wide ones that contain them. For an extent of 1280:
// up to 16 gives -8, 17 to 99 gives -2, 100 to 1180 gives 0, 1181 to 1263 gives 2, and from 1264
// on 8.
int32_t EdgeScrollStep(int32_t pointer, int32_t extent) {
  if (pointer < 17) return -8;
  if (pointer < 100) return -2;
  if (pointer >= extent - 16) return 8;
  if (pointer > extent - 100) return 2;
  return 0;
}

SlotProgress CountSeen(const CQuillon& app, int32_t imageId, int32_t variantCount) {
  // A count below 1 is treated like an empty slot, so it adds nothing to the total.
  if (imageId == -1 || variantCount < 1) return SlotProgress{0, 0};
  SlotProgress p{0, variantCount};
  for (int32_t k = 0; k < variantCount; ++k)
    if (Seen(app, int64_t(imageId) + k)) ++p.seen;
  return p;
}

// Pictures are weighed equally, not slots: 3 of 4 in one slot and 0 of 1 in another give 60.
// Locked groups count too, and empty slots add 0 to both sums.
int32_t GalleryPercentage(const CQuillon& app, const CGDefinition& def) {
  int64_t seen = 0, total = 0;
  for (int32_t g = 0; g < def.groupCount; ++g)
    for (const auto& page : def.entries[g])
      for (const CGEntry& e : page) {
        const SlotProgress p = CountSeen(app, e.imageId, e.variantCount);
        seen += p.seen;
        total += p.count;
      }
  return CompletionPercent(seen, total);
}

// Takes one step per frame. The gallery's own steps write the next sub-state themselves, while the
// portrait steps return it and it is stored here. A departure ends in the page build, at once if
// the group is unchanged.
void GalleryStage::RunFrame() {
  CQuillon& app = m_app;
  CGModeState& m = m_state;
  const CGDefinition& def = m_definition;
  int32_t& sub = SubState(app);
  switch (sub) {
    case kExtrasEnter:
      Enter(app, m, def);
      return;
    case kExtrasPageBuild:
      BuildPage(app, *this, m, def);
      return;
    case kExtrasArrive:
    case kExtrasArriveMove:
      sub = StepPortraitArrival(app, m.sprites.portrait, sub);
      return;
    case kExtrasDepart:
    case kExtrasDepartMove:
    case kExtrasDepartFade:
      sub = StepPortraitDeparture(app, m.sprites.portrait, m.cursor.groupChanged, sub);
      return;
    case kExtrasRunning:
      RunPage(app, m, def);
      return;
    case kShowPicture:
      ShowPicture(app, m);
      return;
    case kViewing:
      View(app, m);
      return;
    case kEndViewing:
      EndViewing(app, m);
      return;
    case kExtrasLeave:
      LeaveGallery(app, m);
      return;
    default:
      return;
  }
}

void GalleryStage::LoadDefinition() {
  LoadCGDefinition(m_app, m_definition);
}

GalleryStage& AttachGalleryScreen(CQuillon& app) {
  GalleryStage* gallery =
      app.stages().Register(kStageCGGallery, std::make_unique<GalleryStage>(app));
  // The pointer is captured by value because the local variable ends with this function; the
  // object itself was handed to the stages.
  app.services.loadCgDefinition = [gallery] { gallery->LoadDefinition(); };
  return *gallery;
}
