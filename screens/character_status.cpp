// The character status screen, stage 30, step by step: the picture set chosen on entry, a page
// built from its row of line pictures and its flags, the tabs that rebuild it and the way back
// to the scene with its picture.
#include "screens/character_status.h"

#include <memory>

#include "app/quillon.h"
#include "app/script_flags.h"

namespace {

constexpr int32_t kClose = 1, kFirstTab = 2;

// Per page the picture index of each of the ten lines; index[1] also tells the page's kind.
constexpr int32_t kPageRows[kStatusPages][kStatusLines] = {
    {0, 0, 0, 0, 0, 1, 1, 1, 1, 1},   {1, 1, 1, 1, 3, 3, 3, 3, 3, 3},
    {2, 1, 2, 2, 1, 5, 6, 0, 0, 6},   {3, 1, 3, 3, 0, 0, 0, 0, 0, 0},
    {4, 1, 4, 4, 2, 0, 0, 0, 0, 0},   {5, 1, 5, 5, 0, 0, 0, 0, 8, 9},
    {6, 1, 6, 6, 0, 0, 0, 8, 9, 10},  {7, 1, 7, 7, 0, 0, 11, 9, 10, 11},
    {10, 0, 10, 10, 1, 0, 2, 2, 2, 0}, {8, 1, 8, 8, 3, 11, 12, 10, 11, 12},
    {9, 1, 9, 9, 0, 0, 13, 0, 0, 13}};

// The alternative rows v >= 1 of lines 5..9 per page (page 0 has none).
constexpr int32_t kFirstSwitchedLine = 5;
struct AlternativeRows {
  int32_t count;
  int32_t rows[3][5];
};
constexpr AlternativeRows kAlternatives[kStatusPages] = {
    {0, {}},
    {3, {{4, 4, 0, 4, 4}, {0, 5, 0, 0, 5}, {0, 0, 0, 0, 0}}},
    {1, {{5, 6, 4, 5, 6}}},
    {2, {{6, 7, 5, 6, 7}, {6, 14, 5, 6, 7}}},
    {2, {{7, 8, 6, 7, 8}, {7, 15, 6, 7, 8}}},
    {1, {{8, 9, 7, 8, 9}}},
    {1, {{9, 10, 8, 9, 10}}},
    {1, {{10, 11, 9, 10, 11}}},
    {1, {{2, 2, 2, 2, 2}}},
    {1, {{12, 12, 10, 11, 12}}},
    {1, {{13, 13, 11, 12, 13}}}};

struct PictureSet {
  const char* chips;
  const char* portraits;
  const char* maleBackground;
  const char* femaleBackground;
};
constexpr PictureSet kPictureSets[2] = {
    {"stchip.kg", "stchip2.kg", "status_m.bmp", "status_f.bmp"},
    {"stchip3.kg", "stchip4.kg", "status2_m.bmp", "status2_f.bmp"}};

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageStatus];
}

const PictureSet& CurrentSet(CQuillon& app) {
  return kPictureSets[app.GetFlag(kFlagPictureSet) != 0 ? 1 : 0];
}

// The holder's sprite when it holds one in that layer; else the held one is freed and a new
// one allocated (first free from 0). -1 for a holder outside 0..37 or when none is free.
int32_t GetStatusSprite(CQuillon& app, StatusScreenState& st, int32_t holder, int32_t layer) {
  if (holder < 0 || holder >= StatusScreenState::kHolders) return -1;
  return app.HoldSprite(&st.sprite[holder], &st.layer[holder], layer);
}

// Frees every held sprite (once no draw runs) and empties the holders.
void FreeStatusSprites(CQuillon& app, StatusScreenState& st) {
  for (int i = 0; i < StatusScreenState::kHolders; ++i) {
    if (st.sprite[i] != -1) app.FreeSprite(st.sprite[i], st.layer[i]);
    st.sprite[i] = st.layer[i] = -1;
  }
}

void ShowPortrait(CQuillon& app, StatusScreenState& st, int32_t page) {
  const int32_t index = GetStatusSprite(app, st, StatusScreenState::kPortrait, 0);
  if (index == -1) return;
  const plat::Rect& source = kStatusPortraitSource[page];
  const plat::Point& place = kStatusPortraitPlace[page];
  const int32_t w = source.width(), h = source.height();
  app.SetImageSprite(0, index, StatusPortraitSlot(page), place.x + w / 2, place.y + h / 2,
                     &source);
  // The picture grows out of its centre at four times its size and settles while it fades in;
  // the centre offsets are in picture units, so they scale with the drawn size.
  Sprite* s = app.GetSprite(0, index);
  s->centreX = s->targetCentreX = w / 2;
  s->centreY = s->targetCentreY = h / 2;
  s->width = 4 * w;
  s->height = 4 * h;
  s->targetWidth = w;
  s->targetHeight = h;
  s->alpha = 0;
  s->targetAlpha = 255;
  s->motionStart = app.tick;
  s->motionEnd = app.tick + kStatusPortraitFrames;
  s->motionFlags = kMotionWidth | kMotionHeight | kMotionAlpha;
}

void ShowPicture(CQuillon& app, StatusScreenState& st, int holder, int32_t slot, int32_t x,
                 int32_t y, const plat::Rect& source) {
  const int32_t index = GetStatusSprite(app, st, holder, 0);
  if (index != -1) app.SetImageSprite(0, index, slot, x, y, &source);
}

void BuildPage(CQuillon& app, StatusScreenState& st) {
  const int32_t p = st.page;
  const PictureSet& set = CurrentSet(app);
  app.loaders().LoadChipPicture(StatusPageIsFemale(p) ? set.femaleBackground : set.maleBackground,
                                nullptr);
  FreeStatusSprites(app, st);
  ShowPicture(app, st, StatusScreenState::kTitle, kScreenChipSlot, kStatusTitleX[p], kStatusTitleY,
              StatusTitleSource(p));
  ShowPortrait(app, st, p);
  for (int32_t k = 0; k < kStatusLines; ++k) {
    const int32_t value = k >= kFirstSwitchedLine ? app.GetFlag(StatusLineFlag(p, k)) : 0;
    ShowPicture(app, st, StatusScreenState::kFirstLine + k, kScreenChipSlot, kStatusLineX,
                kStatusLineY + kStatusLineStep * k,
                StatusLineSource(k, StatusLineIndex(p, k, value)));
  }
  for (int32_t g = 0; g < StatusGaugeCount(p); ++g) {
    const int32_t marked = StatusMarkedPip(app.GetFlag(StatusGaugeFlag(p, g)));
    for (int32_t j = 0; j < kStatusPips; ++j)
      ShowPicture(app, st, StatusScreenState::kFirstPip + kStatusPips * g + j, kScreenChipSlot,
                  kStatusGaugeX + kStatusPipStep * j, kStatusGaugeY + kStatusGaugeStep * g,
                  StatusPipSource(j, j == marked));
  }
  app.SetDrawPaused(false);
  app.buttons.SetEnabled(true);
  SubState(app) = kStatusRun;
}

void EnterStatus(CQuillon& app, StatusScreenState& st) {
  for (int i = 0; i < StatusScreenState::kHolders; ++i) st.sprite[i] = st.layer[i] = -1;
  st.page = 0;
  const PictureSet& set = CurrentSet(app);
  app.loaders().LoadImageSlot(set.chips, kScreenChipSlot, nullptr);
  app.loaders().LoadImageSlot(set.portraits, kStatusPortraitSlot, nullptr);
  AddStatusButtons(app, 0);
  app.SetDrawPaused(true);
  SubState(app) = kStatusBuildPage;
}

void RunStatusPage(CQuillon& app, StatusScreenState& st) {
  int32_t id = app.UpdateButtons();
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) id = kClose;
  if (id == kClose) {
    SubState(app) = kStatusLeave;
  } else if (id >= kFirstTab && id < kFirstTab + kStatusPages) {
    app.buttons.Pop();
    st.page = id - kFirstTab;
    AddStatusButtons(app, st.page);
    SubState(app) = kStatusBuildPage;
  }
}

void LeaveStatus(CQuillon& app, StatusScreenState& st) {
  const DrawIdle idle = app.WaitForDrawThread();
  FreeStatusSprites(app, st);
  app.buttons.Pop();
  app.buttons.SetEnabled(false);
  app.images.At(idle, kScreenChipSlot).Release();
  app.images.At(idle, kStatusPortraitSlot).Release();
  if (app.game.backgroundId != -1) app.loaders().LoadCG(app.game.backgroundId, 0);
  SubState(app) = kStatusEnter;
  app.SetDrawPaused(true);
  app.PopGameStage();
}

}  // namespace

void AddStatusButtons(CQuillon& app, int32_t page) {
  if (uint32_t(page) >= uint32_t(kStatusPages)) return;
  app.buttons.Push("STATUS");
  // Every look lies on the sheet with the normal, hover and pressed ones side by side.
  ButtonDesc close{};
  close.id = kClose;
  close.hit = plat::Rect{678, 546, 798, 600};
  for (int i = 0; i < 3; ++i) {
    close.imageSlot[i] = kScreenChipSlot;
    close.source[i] = plat::Rect{638 + 119 * i, 0, 757 + 119 * i, 54};
  }
  app.AddButton(&close);
  for (int32_t id = kFirstTab; id < kFirstTab + kStatusPages; ++id) {
    if (id == page + kFirstTab) continue;
    // Found through the hit map only, so each is drawn at its page title's place; the looks
    // lie in the tab's column at the top of the sheet, one row of 27 apart.
    ButtonDesc d{};
    d.id = id;
    const int tab = id - kFirstTab, left = 58 * tab, x = kStatusTitleX[tab];
    for (int i = 0; i < 3; ++i) {
      d.imageSlot[i] = kScreenChipSlot;
      d.source[i] = plat::Rect{left, 27 * i, left + 58, 27 * i + 27};
      d.destination[i] = plat::Rect{x, kStatusTitleY, x + 58, kStatusTitleY + 27};
    }
    app.AddButton(&d);
  }
  app.buttons.Load("status.hmp");
}

int32_t StatusLineIndex(int32_t page, int32_t line, int32_t flagValue) {
  if (page < 0 || page >= kStatusPages || line < 0 || line >= kStatusLines) return 0;
  const AlternativeRows& alt = kAlternatives[page];
  // Flags hold whatever the script stored: only a value naming one of the page's rows switches.
  if (line >= kFirstSwitchedLine && flagValue >= 1 && flagValue <= alt.count)
    return alt.rows[flagValue - 1][line - kFirstSwitchedLine];
  return kPageRows[page][line];
}

bool StatusPageIsFemale(int32_t page) {
  return page >= 0 && page < kStatusPages && kPageRows[page][1] == 1;
}

int32_t StatusGaugeCount(int32_t page) {
  return StatusPageIsFemale(page) ? kStatusGauges : kStatusGauges - 1;
}

void StatusStage::RunFrame() {
  switch (SubState(m_app)) {
    case kStatusEnter:
      EnterStatus(m_app, m_state);
      break;
    case kStatusBuildPage:
      BuildPage(m_app, m_state);
      break;
    case kStatusRun:
      RunStatusPage(m_app, m_state);
      break;
    case kStatusLeave:
      LeaveStatus(m_app, m_state);
      break;
    default:
      break;
  }
}

StatusStage& AttachStatusScreen(CQuillon& app) {
  return *app.stages().Register(kStageStatus, std::make_unique<StatusStage>(app));
}
