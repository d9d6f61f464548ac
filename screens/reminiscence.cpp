// The reminiscence's stage, step by step: entry with the counts and completion, the page build
// of regular and appended pages, the running page, a replay and the return from it, leaving.
#include "screens/reminiscence.h"

#include <iterator>
#include <memory>

#include "app/quillon.h"
#include "app/sound_policy.h"
#include "screens/extras_kit.h"
#include "screens/list_parts.h"

namespace {

// The sub-state of the return from a replay.
constexpr int32_t kBackFromReplay = 300;

// The nine thumbnails of a page take ids 29 to 37, and RunPage subtracts kFirstSlot to get the
// slot back.
constexpr int32_t kToGallery = kExtrasToOther, kFirstSlot = 29;

// Indexed by r.focus. The first nine points form the thumbnail grid, and the column at x 104
// starts at index 15. Enter counts groupCount + 15 points so that the column comes last and can be
// cut short.
const plat::Point kFocusPoints[] = {
    {690, 230},  {959, 230},  {1228, 230}, {690, 409},  {959, 409},  {1228, 409},  {690, 588},
    {959, 588},  {1228, 588}, {426, 50},   {562, 50},   {740, 680},  {970, 680},   {1177, 688},
    {1237, 688}, {104, 90},   {104, 190},  {104, 290},  {104, 390},  {104, 490},   {104, 590},
};

// Groups 7 and 8 have portrait sheets of their own (see LoadPictures).
const PortraitLook kPortraits[ReminiscenceState::kGroups] = {
    {kExtrasSheet2Slot, {0, 0, 512, 640}},   {kExtrasSheet2Slot, {512, 0, 1024, 640}},
    {kExtrasSheet3Slot, {0, 0, 512, 640}},   {kExtrasSheet3Slot, {512, 0, 1024, 640}},
    {kExtrasSheet4Slot, {0, 0, 512, 640}},   {kExtrasSheet4Slot, {340, 0, 746, 644}},
    {kExtrasSheet4Slot, {357, 0, 697, 540}}, {kExtrasSheet5Slot, {0, 0, 475, 523}},
    {kExtrasSheet6Slot, {475, 0, 918, 547}},
};

// Returns a reference into the game state: assigning to it chooses the step that runs next frame.
int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageReminiscence];
}

// Needs r.groupCount, so CountReminiscence must have run before. Entry and the return from a
// replay both load through here.
void LoadPictures(CQuillon& app, ReminiscenceState& r) {
  app.loaders().LoadChipPicture("remibase.bmp", nullptr);
  app.loaders().LoadImageSlot("cgchip.kg", kScreenChipSlot, nullptr);
  app.loaders().LoadImageSlot("remichip2.kg", kExtrasSheet2Slot, nullptr);
  app.loaders().LoadImageSlot("remichip3.kg", kExtrasSheet3Slot, nullptr);
  app.loaders().LoadImageSlot("remichip4.kg", kExtrasSheet4Slot, nullptr);
  // Only a game with that many groups has their sheets.
  const int32_t groups = r.groupCount;
  // Eight groups need the fifth sheet and nine the sixth as well, matching the last two entries of
  // kPortraits.
  if (groups > 7) app.loaders().LoadImageSlot("remichip5.kg", kExtrasSheet5Slot, nullptr);
  if (groups > 8) app.loaders().LoadImageSlot("remichip6.kg", kExtrasSheet6Slot, nullptr);
}

void Enter(CQuillon& app, ReminiscenceState& r) {
  CountReminiscence(app, r);  // the groups name the portrait sheets to load
  LoadPictures(app, r);
  // The stage object lives on between visits, so the cursor starts over here. The old sprite
  // handles may be dropped because LeaveReminiscence has already freed them.
  r.cursor = PageCursor{};
  r.sprites = ExtrasPageSprites{};
  for (bool& s : r.selectable) s = false;
  r.focus = 15;
  r.focusCount = r.groupCount + 15;
  // Completion is marked only at the full 100 percent, when the screen is entered.
  if (r.percentage == 100) MarkCompletion(app, 2);
  MakePercentSprites(app, r.percentage, r.sprites.digits);
  app.ShowMessageWindow(false);
  // Drawing stays held until BuildPage has put the whole first page together.
  app.SetDrawPaused(true);
  CallService(app.services.playSystemVoice, kSystemVoiceReminiscence);
  app.buttons.Push("ReminiscenceMode");
  app.buttons.SetEnabled(true);
  app.UpdateThumbButtons();
  app.sound().PlayBGM(kExtrasBgm);
  SubState(app) = kExtrasPageBuild;
}

// Regular pages come first and appended ones follow in the same numbering. With 20 scenes and 12
// appended items a group has 3 + 2 pages, and page 3 is the first appended one.
void BuildPage(CQuillon& app, ReminiscenceStage& stage, ReminiscenceState& r) {
  const int32_t g = r.cursor.group, page = r.cursor.page;
  const int32_t regular = r.regularPages[g];
  r.pages = regular + r.appendedPages[g];
  app.buttons.ClearButtons();
  stage.SetButtons(g);
  // SetButtons works without knowing which groups are locked, so their tabs are taken out
  // afterwards. The tab of group k has id k + 1.
  for (int32_t k = 0; k < r.groupCount; ++k)
    if (!r.unlocked[k]) app.buttons.Remove(k + 1);

  r.appendedPage = page >= regular;
  char sheet[32];
  if (r.appendedPage) {
    r.items.clear();
    app.specialScenes.GetAppendItems(g, r.items);
    // A group without scenes or items has one empty page and no sheet to name.
    if (!r.items.empty()) {
      // All appended pages of a group share the sheet named by its first item, and each item's
      // cell picks its picture there. Regular pages have a sheet each: group 0, page 2 reads
      // RMTM0102.KG.
      FormatString(sheet, sizeof sheet, "RMTM%02d%02d.KG", g + 1, r.items.front().picture);
      app.loaders().LoadImageSlot(sheet, kReminiscenceThumbSlot, nullptr);
    }
  } else {
    FormatString(sheet, sizeof sheet, "RMTM%02d%02d.KG", g + 1, page);
    app.loaders().LoadImageSlot(sheet, kReminiscenceThumbSlot, nullptr);
  }

  FreePageSprites(app, r.sprites);
  MakePageSprites(app, r.sprites, g, page, r.pages, kPortraits[g], r.cursor.groupChanged);
  for (bool& s : r.selectable) s = false;
  for (int32_t s = 0; s < 9; ++s) {
    if (!r.appendedPage) {
      const int32_t i = 9 * page + s;
      // Ends a page that is not full: of 20 scenes, page 2 shows numbers 18 and 19 and leaves
      // seven slots empty. A count of -1 stops at the first slot.
      if (i >= r.sceneCount[g]) break;
      if (!IsSystemFlagOn(app, RegularScene(app, g, i).seenFlag)) {
        // An unseen scene gets its sprites, but the continue skips AddSlotButton and selectable
        // stays false, so it cannot be started.
        MakeSlotSprites(app, r.sprites, s, -1, s, 0, 1);
        continue;
      }
      r.selectable[s] = true;
      MakeSlotSprites(app, r.sprites, s, kReminiscenceThumbSlot, s, 1, 1);
    } else {
      // Counts from the first appended page: with 3 regular pages, slot 2 of page 4 is item 9 * 1
      // + 2 = 11. Appended items need no seen flag.
      const int64_t k = 9 * int64_t(page - regular) + s;
      if (k >= int64_t(r.items.size())) break;
      r.selectable[s] = true;
      MakeSlotSprites(app, r.sprites, s, kReminiscenceThumbSlot, r.items[size_t(k)].cell, 1, 1);
    }
    AddSlotButton(app, kFirstSlot + s, s);
  }
  app.SetDrawPaused(false);
  // The portrait moves in only when the group has changed. Turning a page within a group goes
  // straight to the running page.
  SubState(app) = r.cursor.groupChanged ? kExtrasArrive : kExtrasRunning;
}

// Only notes where to go. LeaveReminiscence does the clearing up next frame, and target 0 means
// back to the stage below.
void Leave(CQuillon& app, ReminiscenceState& r, int32_t target) {
  r.leaveTarget = target;
  SubState(app) = kExtrasLeave;
}

// Checks the slot again before starting: a regular scene must be seen and selectable, an appended
// one must lie within r.items.
void Replay(CQuillon& app, ReminiscenceState& r, int32_t s) {
  const int32_t g = r.cursor.group;
  ReminiscenceScene where{};
  const bool regular = !r.appendedPage;
  if (regular) {
    where = RegularScene(app, g, 9 * r.cursor.page + s);
    if (!IsSystemFlagOn(app, where.seenFlag) || !r.selectable[s]) return;
  } else {
    const int64_t k = 9 * int64_t(r.cursor.page - r.regularPages[g]) + s;
    if (k < 0 || k >= int64_t(r.items.size())) return;
    const AppendItem& item = r.items[size_t(k)];
    where = ReminiscenceScene{item.act, item.scene, item.part, -1};
  }
  // On failure the page stays as it is. The sprites are freed only after the replay has started,
  // and the sub-state then waits for this stage to run again.
  if (!StartSceneReplay(app, where.act, where.scene, where.part, regular)) return;
  FreeAllPageSprites(app, r.sprites);
  SubState(app) = kBackFromReplay;
}

// The previous or next page over the unlocked groups, regular and appended pages alike; the
// page changes in sub-state 80.
void PrevReminiscencePage(CQuillon& app, ReminiscenceState& r) {
  // The lambda gives the page count of any group, since a step may cross into another unlocked
  // group.
  StepPageBack(r.cursor, r.groupCount, r.unlocked,
               [&r](int32_t g) { return r.regularPages[g] + r.appendedPages[g]; });
  SubState(app) = kExtrasDepart;
}

void NextReminiscencePage(CQuillon& app, ReminiscenceState& r) {
  StepPageForward(r.cursor, r.groupCount, r.unlocked,
                  [&r](int32_t g) { return r.regularPages[g] + r.appendedPages[g]; });
  SubState(app) = kExtrasDepart;
}

void RunPage(CQuillon& app, ReminiscenceState& r) {
  const int32_t id =
      ExtrasPageInput(app, r.focus, r.focusCount, kFocusPoints, int32_t(std::size(kFocusPoints)));

  if (id >= 1 && id <= ReminiscenceState::kGroups) {
    // The tab of the shown group does nothing. For another, the cursor changes now but the old
    // page stays up until the departure is over and BuildPage reads the cursor.
    if (id - 1 != r.cursor.group && id - 1 < r.groupCount) {
      r.cursor.group = id - 1;
      r.cursor.page = 0;
      r.cursor.groupChanged = true;
      SubState(app) = kExtrasDepart;
    }
    return;
  }
  switch (id) {
    case kToGallery:
      Leave(app, r, kStageCGGallery);
      return;
    case kExtrasToMusic:
      Leave(app, r, kStageMusic);
      return;
    case kExtrasBack:
      Leave(app, r, 0);
      return;
    case kExtrasQuit:
      app.sound().PlaySystemSE(kExtrasClickSound);
      // The sub-state is left alone, so the page simply goes on if the game does not end.
      app.RequestQuit(false);
      return;
    case kExtrasPrevPage:
      PrevReminiscencePage(app, r);
      return;
    case kExtrasNextPage:
      NextReminiscencePage(app, r);
      return;
    default:
      break;
  }
  if (id >= kFirstSlot && id < kFirstSlot + 9) Replay(app, r, id - kFirstSlot);
}

// Returns to the page the replay started from, as r.cursor was not touched. The completion is not
// counted again: the digits show the percentage found on entry.
void BackFromReplay(CQuillon& app, ReminiscenceState& r) {
  FinishSceneReplay(app);
  LoadPictures(app, r);
  app.SetDrawPaused(false);
  MakePercentSprites(app, r.percentage, r.sprites.digits);
  app.UpdateThumbButtons();
  app.sound().PlayBGM(kExtrasBgm);
  SubState(app) = kExtrasPageBuild;
}

void LeaveReminiscence(CQuillon& app, ReminiscenceState& r) {
  // Drawing must be idle before the pictures are released, and the token that proves it is what
  // images.At asks for.
  const DrawIdle idle = app.WaitForDrawThread();
  app.SetDrawPaused(true);
  FreeAllPageSprites(app, r.sprites);
  app.buttons.Pop();
  for (int32_t slot : {kScreenChipSlot, kReminiscenceThumbSlot, 14, 16, 20, 21, 22, 23})
    app.images.At(idle, size_t(slot)).Release();
  // Set before the stage changes, so that the next visit begins with Enter.
  SubState(app) = kExtrasEnter;
  if (r.leaveTarget == 0) app.PopGameStage();
  else app.SetGameStage(r.leaveTarget);
}

}  // namespace

void ReminiscenceStage::SetButtons(int32_t page) {
  AddGalleryButtons(m_app, page,
                    m_app.specialScenes.GetValue(m_app.specialScenes.FindVariable("remicharcount")),
                    false);
}

ReminiscenceScene RegularScene(CQuillon& app, int32_t group, int32_t index) {
  const ListPart p = GroupedPart(app, "remi", group, index);
  return ReminiscenceScene{p.act, p.scene, p.part, p.flag};
}

// Fills the tables for all nine groups, so entries past groupCount hold defined values and count
// as locked. Seen and total take in locked groups too, but no appended items.
void CountReminiscence(CQuillon& app, ReminiscenceState& r) {
  const std::vector<int32_t>& list = app.specialScenes.remiCharacters;
  const int32_t groups = SpecialValue(app, "remicharcount");
  // The portrait and button tables have room for nine groups: the rest are not shown.
  r.groupCount = groups < 0 ? 0 : groups > ReminiscenceState::kGroups ? ReminiscenceState::kGroups
                                                                       : groups;
  r.seen = 0;
  r.total = 0;
  std::vector<AppendItem> items;
  for (int32_t g = 0; g < ReminiscenceState::kGroups; ++g) {
    r.sceneCount[g] = g < int32_t(list.size()) ? list[size_t(g)] : -1;
    items.clear();
    const int32_t appended = g < r.groupCount ? app.specialScenes.GetAppendItems(g, items) : 0;
    // Rounds up to whole pages: 20 scenes give 28 / 9 = 3. A group missing from the list has -1
    // scenes, and 7 / 9 gives it no page.
    r.regularPages[g] = (r.sceneCount[g] + 8) / 9;
    r.appendedPages[g] = (appended + 8) / 9;
    const int32_t mask = app.specialScenes.GetRemiMask(g);
    // A mask of -1 means the group is open without a condition. Otherwise the flag it names must
    // be exactly 1.
    r.unlocked[g] = g < r.groupCount && (mask == -1 || app.GetFlag(mask) == 1);
    if (g >= r.groupCount) continue;
    r.total += r.sceneCount[g];
    for (int32_t i = 0; i < r.sceneCount[g]; ++i)
      if (IsSystemFlagOn(app, RegularScene(app, g, i).seenFlag)) ++r.seen;
  }
  // Guards the percentage against a total of zero, which shows as 0.
  r.percentage = r.total > 0 ? CompletionPercent(r.seen, r.total) : 0;
}

// Dispatches on the sub-state. The portrait steps return the sub-state that follows, while the
// other steps write it themselves.
void ReminiscenceStage::RunFrame() {
  CQuillon& app = m_app;
  ReminiscenceState& r = m_state;
  int32_t& sub = SubState(app);
  switch (sub) {
    case kExtrasEnter:
      Enter(app, r);
      return;
    case kExtrasPageBuild:
      BuildPage(app, *this, r);
      return;
    case kExtrasArrive:
    case kExtrasArriveMove:
      sub = StepPortraitArrival(app, r.sprites.portrait, sub);
      return;
    case kExtrasDepart:
    case kExtrasDepartMove:
    case kExtrasDepartFade:
      sub = StepPortraitDeparture(app, r.sprites.portrait, r.cursor.groupChanged, sub);
      return;
    case kExtrasRunning:
      RunPage(app, r);
      return;
    case kBackFromReplay:
      BackFromReplay(app, r);
      return;
    case kExtrasLeave:
      LeaveReminiscence(app, r);
      return;
    default:
      return;
  }
}

// The registry takes ownership of the stage, so the returned reference is valid only as long as
// the registry keeps it.
ReminiscenceStage& AttachReminiscenceScreen(CQuillon& app) {
  return *app.stages().Register(kStageReminiscence, std::make_unique<ReminiscenceStage>(app));
}
