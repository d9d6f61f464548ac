// The side-story select, stage 32, step by step.
#include "screens/story_select.h"

#include <memory>
#include <string>

#include "app/quillon.h"
#include "foundation/format.h"
#include "foundation/km_string.h"
#include "screens/extras_kit.h"
#include "screens/hint_lines.h"
#include "screens/list_parts.h"
#include "screens/list_screens.h"
#include "screens/screen_buttons.h"

namespace {

// Tab t answers to id kFirstTab + t, so RunScreen gets the tab back by subtraction; the story
// buttons have a range of their own from kFirstStoryId.
constexpr int32_t kLeave = 1, kQuit = 2, kFirstTab = 3, kLastTab = 22;
constexpr int32_t kStoryBgm = 1;
// Holder 2 + j belongs to story j's locked plate and stays empty while that story has a button.
constexpr int kBackgroundHolder = 0, kTabHolder = 1, kFirstLockHolder = 2;
constexpr int32_t kStoriesPerColumn = 15;

// End the game, leave, then the six story tabs.
const ChipEntry kStoryButtons[] = {
    {kQuit, kSecondButtonPlace, {204, 192, 251, 240}, {204, 240, 251, 288}},
    {kLeave, kBackButtonPlace, {251, 192, 298, 240}, {251, 240, 298, 288}},
    {kFirstTab, {440, 17, 542, 65}, {0, 0, 102, 48}, {0, 48, 102, 96}},
    {kFirstTab + 1, {548, 17, 650, 65}, {102, 0, 204, 48}, {102, 48, 204, 96}},
    {kFirstTab + 2, {656, 17, 758, 65}, {204, 0, 306, 48}, {204, 48, 306, 96}},
    {kFirstTab + 3, {906, 14, 1020, 68}, {342, 0, 456, 54}, {342, 54, 456, 108}},
    {kFirstTab + 4, {1020, 14, 1134, 68}, {0, 162, 114, 216}, {0, 216, 114, 270}},
    {kFirstTab + 5, {1134, 14, 1248, 68}, {114, 162, 228, 216}, {114, 216, 228, 270}},
};

// The selected look of each tab, at the place of its button.
struct TabLook {
  int32_t x, y;
  plat::Rect source;
};
// Indexed by tab. AddButtons leaves out the shown tab's button, and Build draws this look in the
// gap, so each corner must match the hit corner in kStoryButtons.
constexpr TabLook kSelectedTab[kStoryTabs] = {
    {440, 17, {0, 96, 102, 144}},    {548, 17, {102, 96, 204, 144}},
    {656, 17, {204, 96, 306, 144}},  {906, 14, {342, 108, 456, 162}},
    {1020, 14, {0, 270, 114, 324}},  {1134, 14, {114, 270, 228, 324}},
};

// The three first tabs, the 60 story places column by column, then leave and quit.
constexpr int32_t kFocusCount = 65;
// Filled at compile time. The story points lie inside the hit rectangles of StoryPlaceOf, so the
// two must change together: story 17 is column 1, row 2, giving point 20 at (455, 176), within its
// rectangle 315..627 by 163..197.
struct FocusTable {
  plat::Point points[kFocusCount];
  constexpr FocusTable() : points{} {
    points[0] = {490, 41};
    points[1] = {598, 41};
    points[2] = {706, 41};
    for (int32_t j = 0; j < kStoriesPerTab; ++j)
      points[3 + j] = {140 + 315 * (j / kStoriesPerColumn), 104 + 36 * (j % kStoriesPerColumn)};
    points[kFocusCount - 2] = {1177, 688};
    points[kFocusCount - 1] = {1237, 688};
  }
};
constexpr FocusTable kFocus;

// Returns a reference, so assigning to it selects the step that RunFrame takes on its next call.
int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageStorySelect];
}

// Replaces the caption by that of button id; -1 only removes it.
void ShowStoryCaption(CQuillon& app, StorySelectState& st, int32_t id) {
  if (id == -1) {
    ShowHintLines(app, st.caption, nullptr);
    return;
  }
  ShowHintLines(app, st.caption, st.hints.Get(StoryCaptionKey(st.tab, id).c_str()));
}

// Frees whatever the holders carry and removes the caption. Build calls it before refilling them,
// and every way out of the screen calls it too.
void FreeSprites(CQuillon& app, StorySelectState& st) {
  for (ExtrasSprite& s : st.holder) FreeExtrasSprite(app, s);
  ShowStoryCaption(app, st, -1);
}

void HoldSprite(CQuillon& app, StorySelectState& st, int holder, int32_t layer, int32_t slot,
                int32_t x, int32_t y, const plat::Rect* source) {
  AddExtrasSprite(app, st.holder[holder], layer, slot, x, y, source);
}

void Enter(CQuillon& app, StorySelectState& st) {
  app.loaders().LoadImageSlot("SSBase.kg", kStoryBaseSlot, nullptr);
  app.loaders().LoadImageSlot("SSChip.kg", kScreenChipSlot, nullptr);
  // Forgets the holders without freeing them, so earlier sprites must already be gone; Leave and
  // StartStory free them before they set the sub-state back to kStoryEnter.
  for (ExtrasSprite& s : st.holder) s = ExtrasSprite{};
  st.caption[0] = st.caption[1] = -1;
  if (app.game.bgmId != kStoryBgm) app.sound().PlayBGM(kStoryBgm);
  app.SetDrawPaused(true);
  // A missing file keeps what the table held.
  CKMString text;
  if (LoadHintText(app, text))
    st.hints.Parse(text.GetString() ? text.GetString() : "");
  st.tab = 0;
  st.focus = -1;
  SubState(app) = kStoryBuild;
}

// The tabs but the shown one (and those past the scene list's count or still locked), leave and
// quit.
void AddButtons(CQuillon& app, int32_t story) {
  // The unsigned cast rejects negative values as well, since -1 becomes 4294967295. It stands
  // before the push, so a rejected tab leaves the context stack unchanged.
  if (uint32_t(story) >= uint32_t(kStoryTabs)) return;
  app.buttons.Push("STORYSELECT");
  // Tabs past the six of the table have no button.
  const int32_t tabs = ClampedCount(
      app.specialScenes.GetValue(app.specialScenes.FindVariable("sscount")), kStoryTabs);
  for (const ChipEntry& e : kStoryButtons) {
    if (e.id >= kFirstTab) {
      const int32_t tab = e.id - kFirstTab;
      if (tab >= tabs || tab == story) continue;
      // A mask of -1 means the tab needs no flag; otherwise the flag must be exactly 1.
      const int32_t flag = app.specialScenes.GetSSMask(tab);
      if (flag != -1 && app.GetFlag(flag) != 1) continue;
    }
    AddChipEntry(app, e);
  }
}

void LoadLabelSheets(CQuillon& app, int32_t tab, int32_t stories) {
  char name[32];
  FormatString(name, sizeof name, "SSChip%d%d.kg", tab, 1);
  app.loaders().LoadImageSlot(name, kStoryLabelSlot, nullptr);
  // With 45 stories or fewer the last column is 44 / 15 = 2, and StoryPlaceOf turns to the second
  // sheet only from column 3.
  if (stories <= kStoriesOnFirstSheet) return;
  FormatString(name, sizeof name, "SSChip%d%d.kg", tab, 2);
  app.loaders().LoadImageSlot(name, kStoryLabel2Slot, nullptr);
}

// Callers pause drawing before this step, and it resumes only once the new tab is complete.
// AddButtons must run before the story loop, because it pushes the context that the story buttons
// are then added to.
void Build(CQuillon& app, StorySelectState& st) {
  const int32_t tab = st.tab;
  const int32_t stories = StoryCount(app, tab);
  FreeSprites(app, st);
  LoadLabelSheets(app, tab, stories);
  HoldSprite(app, st, kBackgroundHolder, 0, kStoryBaseSlot, 0, 0, nullptr);
  const TabLook& look = kSelectedTab[tab];
  HoldSprite(app, st, kTabHolder, 0, kScreenChipSlot, look.x, look.y, &look.source);
  AddButtons(app, tab);
  for (int32_t j = 0; j < stories; ++j) {
    const StoryPlace p = StoryPlaceOf(j);
    // An unlocked story becomes a button; a locked one is only a sprite at the same corner, so it
    // has no id to click or to show a caption for.
    if (IsSystemFlagOn(app, StoryPart(app, tab, j).flag)) {
      const ButtonDesc d = ChipButtonDesc(kFirstStoryId + j, p.hit, p.slot, p.normal, p.hover);
      app.AddButton(&d);
    } else {
      HoldSprite(app, st, kFirstLockHolder + j, 1, kScreenChipSlot, p.hit.left, p.hit.top,
                 &kStoryLockedLook);
    }
  }
  // Matches the caption removed above, so a button already under the pointer counts as a change
  // and gets its caption again.
  st.lastHover = -1;
  app.SetDrawPaused(false);
  SubState(app) = kStoryRunning;
}

void StartStory(CQuillon& app, StorySelectState& st, int32_t story) {
  // A failed load returns before anything is changed, and the select simply keeps running.
  if (!LoadListPart(app, StoryPart(app, st.tab, story))) return;
  // The story is a game of its own: its route's end starts the game over.
  app.restartAtRouteEnd = 1;
  app.noQuickSave = 0;
  FreeSprites(app, st);
  app.ResumeScene();
  app.buttons.Push("DUMMY");
  SubState(app) = kStoryEnter;
}

void RunScreen(CQuillon& app, StorySelectState& st) {
  int32_t id = app.UpdateButtons();
  const int32_t hover = app.buttons.GetHoverId();
  // The caption is rebuilt only when the hovered id changes, not on every frame.
  if (hover != st.lastHover) {
    st.lastHover = hover;
    ShowStoryCaption(app, st, hover);
  }
  // Overrides whatever button was clicked in the same frame, so leaving wins over starting a
  // story.
  if (app.input().Released(kInputRight) || app.input().Held(kInputCancel)) id = kLeave;
  MoveExtrasFocus(app, st.focus, kFocusCount, kFocus.points, kFocusCount);
  if (id == kLeave) {
    SubState(app) = kStoryLeave;
  } else if (id == kQuit) {
    app.RequestQuit(false);
    SubState(app) = kStoryQuitAnswer;
  } else if (id >= kFirstTab && id <= kLastTab) {
    app.SetDrawPaused(true);
    // Drops the old tab's context, since Build pushes a fresh one through AddButtons. Id 5, for
    // instance, leads to tab 2.
    app.buttons.Pop();
    st.tab = id - kFirstTab;
    SubState(app) = kStoryBuild;
  } else if (id >= kFirstStoryId && id < kFirstStoryId + kStoriesPerTab) {
    StartStory(app, st, id - kFirstStoryId);
  }
}

void QuitAnswered(CQuillon& app, StorySelectState& st) {
  // Any result other than 1 counts as a refusal and returns to the running select, whose sprites
  // and buttons are still in place.
  if (app.GetQueryResult() != 1) {
    SubState(app) = kStoryRunning;
    return;
  }
  // The images may be released only after this wait, as the draw thread could still be reading
  // them; At takes the resulting value as its argument.
  const DrawIdle idle = app.WaitForDrawThread();
  app.images.At(idle, kScreenChipSlot).Release();
  app.images.At(idle, kStoryBaseSlot).Release();
  FreeSprites(app, st);
  DestroyMainWindowOnce(app);
  // RunFrame has no case for this sub-state, so later frames do nothing.
  SubState(app) = kStoryClosed;
}

void Leave(CQuillon& app, StorySelectState& st) {
  const DrawIdle idle = app.WaitForDrawThread();
  app.SetDrawPaused(true);
  app.buttons.Pop();
  for (int32_t slot : {kScreenChipSlot, kStoryLabelSlot, kStoryBaseSlot})
    app.images.At(idle, size_t(slot)).Release();
  FreeSprites(app, st);
  // Set before the stage is popped, so the next visit loads the pictures and starts on the first
  // tab again.
  SubState(app) = kStoryEnter;
  app.PopGameStage();
}

}  // namespace

// Stories run down 15 rows per column. The first sheet holds three columns side by side, the
// second starts again at x 0, and each row takes 68 pixels there, normal above hover. Story 47 is
// column 3, row 2: hit corner (945, 163), second sheet, normal from y 136 and hover from y 170.
StoryPlace StoryPlaceOf(int32_t story) {
  const int32_t column = story / kStoriesPerColumn, row = story % kStoriesPerColumn;
  const int32_t left = 315 * column, top = 91 + 36 * row;
  StoryPlace p;
  p.hit = plat::Rect{left, top, left + 312, top + 34};
  const bool secondSheet = column >= 3;
  p.slot = secondSheet ? kStoryLabel2Slot : kStoryLabelSlot;
  const int32_t sourceLeft = secondSheet ? 0 : 312 * column;
  p.normal = plat::Rect{sourceLeft, 68 * row, sourceLeft + 312, 68 * row + 34};
  p.hover = plat::Rect{sourceLeft, 68 * row + 34, sourceLeft + 312, 68 * row + 68};
  return p;
}

// Runs one step per call; a step that changes the sub-state takes effect on the following frame.
void StorySelectStage::RunFrame() {
  CQuillon& app = m_app;
  StorySelectState& st = m_state;
  switch (SubState(app)) {
    case kStoryEnter:
      Enter(app, st);
      break;
    case kStoryBuild:
      Build(app, st);
      break;
    case kStoryRunning:
      RunScreen(app, st);
      break;
    case kStoryQuitAnswer:
      QuitAnswered(app, st);
      break;
    case kStoryLeave:
      Leave(app, st);
      break;
    default:
      break;
  }
}

void StorySelectStage::SetButtons(int32_t story) {
  AddButtons(m_app, story);
}

// The registry takes ownership of the stage, so the reference is good only while it stays
// registered.
StorySelectStage& AttachStorySelectScreen(CQuillon& app) {
  return *app.stages().Register(kStageStorySelect, std::make_unique<StorySelectStage>(app));
}
