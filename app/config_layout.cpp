// The configuration screen's button context "SysCFG": where every control of the four pages is,
// which chip of "CfgChip.kg" each look is cut from, which control shows each stored value, and
// the markers of the option groups.
#include <iterator>

#include "app/quillon.h"

namespace {

constexpr int32_t kChips = 8;  // the configuration screen's chip sheet
constexpr int kPages = 4;

// What a control looks like, which decides where its chips lie on the sheet.
enum class Kind : uint8_t {
  kCommon,       // tabs and function buttons: a chip of their own
  kPair,         // an option of a two-way setting, 102 x 27
  kRightButton,  // an option of the right button's action, 36 high
  kQuestion,     // a question switch, 35 high
  kSoundSwitch,  // a channel or voice switch, 57 x 22
  kTest,         // a sound test button, 25 x 25
  kArrow,        // a font arrow, 25 x 25
  kVoiceChar,    // an option of the system-voice character, 89 x 89
};

struct Control {
  int page;  // -1 on every page
  int32_t id;
  plat::Rect hit;
  Kind kind;
};

constexpr plat::Rect Pair(int32_t left, int32_t top) { return {left, top, left + 102, top + 27}; }

const Control kControls[] = {
    {-1, 1, {684, 17, 786, 65}, Kind::kCommon},
    {-1, 2, {820, 17, 922, 65}, Kind::kCommon},
    {-1, 3, {956, 17, 1058, 65}, Kind::kCommon},
    {-1, 4, {1092, 17, 1194, 65}, Kind::kCommon},
    {-1, 5, {27, 656, 129, 704}, Kind::kCommon},
    {-1, 6, {210, 17, 312, 65}, Kind::kCommon},
    {-1, 7, {346, 17, 448, 65}, Kind::kCommon},
    {-1, 8, {1206, 656, 1253, 704}, Kind::kCommon},
    {-1, 9, {1146, 656, 1193, 704}, Kind::kCommon},
    {-1, 10, {1086, 656, 1133, 704}, Kind::kCommon},
    // General.
    {0, 11, Pair(399, 100), Kind::kPair}, {0, 13, Pair(517, 100), Kind::kPair},
    {0, 16, Pair(399, 170), Kind::kPair}, {0, 17, Pair(517, 170), Kind::kPair},
    {0, 18, Pair(399, 241), Kind::kPair}, {0, 19, Pair(517, 241), Kind::kPair},
    {0, 20, Pair(399, 312), Kind::kPair}, {0, 21, Pair(517, 312), Kind::kPair},
    {0, 22, Pair(399, 382), Kind::kPair}, {0, 23, Pair(517, 382), Kind::kPair},
    {0, 24, Pair(399, 452), Kind::kPair}, {0, 25, Pair(517, 452), Kind::kPair},
    {0, 26, Pair(399, 523), Kind::kPair}, {0, 27, Pair(517, 523), Kind::kPair},
    {0, 30, Pair(399, 594), Kind::kPair}, {0, 31, Pair(517, 594), Kind::kPair},
    {0, 35, {692, 127, 802, 162}, Kind::kQuestion},
    {0, 36, {692, 162, 802, 197}, Kind::kQuestion},
    {0, 37, {692, 197, 865, 232}, Kind::kQuestion},
    {0, 38, {692, 232, 865, 267}, Kind::kQuestion},
    {0, 39, {692, 267, 849, 302}, Kind::kQuestion},
    {0, 40, {692, 302, 865, 337}, Kind::kQuestion},
    {0, 41, {692, 337, 833, 372}, Kind::kQuestion},
    {0, 42, {991, 127, 1195, 162}, Kind::kQuestion},
    {0, 43, {991, 162, 1195, 197}, Kind::kQuestion},
    {0, 44, {991, 197, 1195, 232}, Kind::kQuestion},
    {0, 45, {991, 232, 1180, 267}, Kind::kQuestion},
    {0, 46, {991, 267, 1148, 302}, Kind::kQuestion},
    {0, 47, {991, 302, 1196, 337}, Kind::kQuestion},
    {0, 49, {692, 461, 800, 497}, Kind::kRightButton},
    {0, 51, {692, 521, 927, 557}, Kind::kRightButton},
    {0, 52, {692, 581, 833, 617}, Kind::kRightButton},
    {0, 53, {991, 401, 1100, 437}, Kind::kRightButton},
    {0, 54, {991, 461, 1100, 497}, Kind::kRightButton},
    {0, 55, {991, 521, 1164, 557}, Kind::kRightButton},
    {0, 56, {991, 581, 1147, 617}, Kind::kRightButton},
    // Text.
    {1, 11, Pair(384, 110), Kind::kPair}, {1, 12, Pair(502, 110), Kind::kPair},
    {1, 13, Pair(384, 174), Kind::kPair}, {1, 14, Pair(502, 174), Kind::kPair},
    {1, 15, Pair(384, 254), Kind::kPair}, {1, 16, Pair(502, 254), Kind::kPair},
    {1, 17, Pair(384, 318), Kind::kPair}, {1, 18, Pair(502, 318), Kind::kPair},
    {1, 19, Pair(384, 382), Kind::kPair}, {1, 20, Pair(502, 382), Kind::kPair},
    {1, 21, {317, 446, 342, 471}, Kind::kArrow},
    {1, 22, {591, 446, 616, 471}, Kind::kArrow},
    // Sound.
    {2, 11, {181, 257, 238, 279}, Kind::kSoundSwitch},
    {2, 12, {181, 321, 238, 343}, Kind::kSoundSwitch},
    {2, 13, {181, 386, 238, 408}, Kind::kSoundSwitch},
    {2, 14, {181, 450, 238, 472}, Kind::kSoundSwitch},
    {2, 15, {181, 516, 238, 538}, Kind::kSoundSwitch},
    {2, 16, {181, 580, 238, 602}, Kind::kSoundSwitch},
    {2, 18, {239, 321, 264, 346}, Kind::kTest},
    {2, 19, {239, 386, 264, 411}, Kind::kTest},
    {2, 20, {239, 580, 264, 605}, Kind::kTest},
    {2, 31, {858, 99, 915, 121}, Kind::kSoundSwitch},
    {2, 32, {858, 154, 915, 176}, Kind::kSoundSwitch},
    {2, 33, {858, 209, 915, 231}, Kind::kSoundSwitch},
    {2, 34, {858, 264, 915, 286}, Kind::kSoundSwitch},
    {2, 35, {858, 319, 915, 341}, Kind::kSoundSwitch},
    {2, 43, {926, 101, 951, 126}, Kind::kTest},
    {2, 44, {926, 156, 951, 181}, Kind::kTest},
    {2, 45, {926, 211, 951, 236}, Kind::kTest},
    {2, 46, {926, 266, 951, 291}, Kind::kTest},
    {2, 47, {926, 321, 951, 346}, Kind::kTest},
    {2, 21, Pair(399, 115), Kind::kPair}, {2, 22, Pair(517, 115), Kind::kPair},
    {2, 23, Pair(399, 174), Kind::kPair}, {2, 24, Pair(517, 174), Kind::kPair},
    {2, 26, {673, 524, 762, 613}, Kind::kVoiceChar},
    {2, 27, {768, 524, 857, 613}, Kind::kVoiceChar},
    {2, 28, {863, 524, 952, 613}, Kind::kVoiceChar},
    {2, 29, {958, 524, 1047, 613}, Kind::kVoiceChar},
    {2, 25, {1053, 524, 1142, 613}, Kind::kVoiceChar},
};

const Control* FindControl(int page, int32_t id) {
  for (const Control& c : kControls)
    if ((c.page == page || c.page == -1) && c.id == id) return &c;
  return nullptr;
}

// The looks a chip can be cut for.
enum Look : int { kNormal = 0, kHover = 1, kMarked = 2 };

// Where a look of a control lies on "CfgChip.kg". The sheet keeps its corner at x >= 912 for the
// knobs and digits and (0, 177)..(910, 306) for the preview's sample window. Cut at the
// control's own size; a switch's second value has its looks two chip heights further down.
plat::Rect ChipOf(const Control& c, int look, bool second) {
  const int32_t w = c.hit.width(), h = c.hit.height();
  int32_t x = 0, y = 0;
  switch (c.kind) {
    case Kind::kCommon:
      x = c.id <= 7 ? 102 * (c.id - 1) : 714 + 47 * (c.id - 8);
      y = 0;
      break;
    case Kind::kPair:
      x = 0, y = 96;
      break;
    case Kind::kRightButton:
      x = 0, y = 310;
      break;
    case Kind::kQuestion:
      x = 240, y = 310;
      break;
    case Kind::kSoundSwitch:
      x = 450, y = 310;
      break;
    case Kind::kTest:
      x = 510, y = 310;
      break;
    case Kind::kArrow:
      x = c.id == 21 ? 540 : 570, y = 310;
      break;
    case Kind::kVoiceChar:
      x = 89 * (c.id - 25), y = 450;
      break;
  }
  y += (look + (second ? 2 : 0)) * h;
  return {x, y, x + w, y + h};
}

void AddControl(CQuillon& app, const Control& c, bool second = false) {
  ButtonDesc d{};
  d.id = c.id;
  d.hit = c.hit;
  for (int i = 0; i < 3; ++i) d.imageSlot[i] = kChips;
  d.source[0] = d.source[2] = ChipOf(c, kNormal, second);
  d.source[1] = ChipOf(c, kHover, second);
  app.AddButton(&d);
}

// An option group: the control that shows the current value is its marker, the others buttons.
struct OptionGroup {
  int page;
  int marker;  // which of the marker sprites it owns
  int32_t ids[8];
  int count;
  // The control that shows the current value; -1 when no control shows it.
  int32_t (*selected)(const SystemData& s);
};

template <int32_t WhenZero, int32_t WhenSet, typename T, T SystemData::*Field>
int32_t PairControl(const SystemData& s) {
  return s.*Field ? WhenSet : WhenZero;
}

int32_t RightButtonControl(const SystemData& s) {
  const int32_t v = s.rightButtonAction;
  if (v == 0) return 49;
  return v >= 2 && v <= 7 ? 49 + v : -1;
}

int32_t SystemVoiceControl(const SystemData& s) {
  return uint32_t(s.systemVoiceChara) <= 4 ? 25 + s.systemVoiceChara : -1;
}

const OptionGroup kOptionGroups[] = {
    {0, 0, {11, 13}, 2, PairControl<11, 13, int32_t, &SystemData::displayMode>},
    {0, 1, {16, 17}, 2, PairControl<16, 17, uint8_t, &SystemData::screenEffects>},
    {0, 2, {18, 19}, 2, PairControl<18, 19, uint8_t, &SystemData::skipEffects>},
    {0, 3, {20, 21}, 2, PairControl<21, 20, uint8_t, &SystemData::stopAutoAtChoice>},
    {0, 4, {22, 23}, 2, PairControl<23, 22, uint8_t, &SystemData::stopSkipAtChoice>},
    {0, 5, {24, 25}, 2, PairControl<25, 24, uint8_t, &SystemData::autoSaveAtChoice>},
    {0, 6, {26, 27}, 2, PairControl<27, 26, uint8_t, &SystemData::autoCancel>},
    {0, 7, {30, 31}, 2, PairControl<31, 30, uint8_t, &SystemData::showCount>},
    {0, 8, {49, 51, 52, 53, 54, 55, 56}, 7, RightButtonControl},
    {1, 0, {11, 12}, 2, PairControl<11, 12, uint8_t, &SystemData::skipOption>},
    {1, 1, {13, 14}, 2, PairControl<14, 13, uint8_t, &SystemData::readTextColour>},
    {1, 2, {15, 16}, 2, PairControl<16, 15, uint8_t, &SystemData::antialias>},
    {1, 3, {17, 18}, 2, PairControl<17, 18, int32_t, &SystemData::textEdge>},
    {1, 4, {19, 20}, 2, PairControl<20, 19, uint8_t, &SystemData::textShadow>},
    {2, 0, {21, 22}, 2, PairControl<22, 21, uint8_t, &SystemData::voiceCutOnAdvance>},
    {2, 1, {23, 24}, 2, PairControl<24, 23, uint8_t, &SystemData::voiceLoop>},
    {2, 2, {25, 26, 27, 28, 29}, 5, SystemVoiceControl},
};

const OptionGroup* FindOptionGroup(uint32_t page, int32_t id) {
  for (const OptionGroup& g : kOptionGroups) {
    if (uint32_t(g.page) != page) continue;
    for (int i = 0; i < g.count; ++i)
      if (g.ids[i] == id) return &g;
  }
  return nullptr;
}

// The byte a switch shows: the question switches of the General page, the channel and voice
// switches of the Sound page; null for any other control.
const uint8_t* SwitchByte(const SystemData& s, int page, int32_t id) {
  if (page == 0 && id >= 35 && id <= 47) return &s.noQuery[id - 34];
  if (page != 2) return nullptr;
  switch (id) {
    case 11: return &s.bgmOff;
    case 12: return &s.seOff;
    case 13: return &s.systemSeOff;
    case 14: return &s.movieSoundOff;
    case 15: return &s.voiceOff;
    case 16: return &s.bgcvOff;
    default: break;
  }
  if (id >= 31 && id <= 35) return &s.charaVoiceOff[id - 31];
  return nullptr;
}

}  // namespace

bool CQuillon::ConfigControlRect(int32_t page, int32_t id, plat::Rect* out) {
  if (uint32_t(page) >= uint32_t(kPages)) return false;
  const Control* c = FindControl(page, id);
  if (!c) return false;
  *out = c->hit;
  return true;
}

void CQuillon::SetConfigButtons(int32_t page) {
  if (uint32_t(page) >= uint32_t(kPages)) return;
  ReleaseConfigMarks();
  buttons.Push("SysCFG");
  for (const Control& c : kControls) {
    if (c.page != -1) continue;
    if (c.id == page + 1) continue;
    if ((c.id == 6 || c.id == 7) && noQuickSave) continue;
    // From the title there is no game to save.
    if (c.id == 6 && SaveLoadScreen::fromTitle) continue;
    AddControl(*this, c);
  }
  for (const OptionGroup& g : kOptionGroups) {
    if (g.page != page) continue;
    const int32_t selected = g.selected(system);
    if (selected >= 0) {
      MarkConfigOption(page, selected);
    } else {
      for (int i = 0; i < g.count; ++i) AddControl(*this, *FindControl(page, g.ids[i]));
    }
  }
  for (const Control& c : kControls) {
    if (c.page != page || FindOptionGroup(uint32_t(page), c.id)) continue;
    const uint8_t* value = SwitchByte(system, page, c.id);
    AddControl(*this, c, value && *value != 0);
  }
}

void CQuillon::MarkConfigOption(int32_t page, int32_t id) {
  if (uint32_t(page) >= uint32_t(kPages)) return;
  if (const uint8_t* value = SwitchByte(system, page, id)) {
    // A switch is one button whose picture follows its value.
    buttons.Remove(id);
    AddControl(*this, *FindControl(page, id), *value != 0);
    return;
  }
  const OptionGroup* g = FindOptionGroup(uint32_t(page), id);
  if (!g) return;
  const Control& marked = *FindControl(page, id);
  int32_t& mark = configMarks[g->marker];
  if (mark >= 0) FreeSprite(mark, 1);
  mark = AllocSprite(1, 0);
  if (mark >= 0) {
    const plat::Rect source = ChipOf(marked, kMarked, false);
    SetImageSprite(1, mark, kChips, marked.hit.left, marked.hit.top, &source);
  }
  for (int i = 0; i < g->count; ++i) {
    buttons.Remove(g->ids[i]);
    if (g->ids[i] != id) AddControl(*this, *FindControl(page, g->ids[i]));
  }
}

void CQuillon::ReleaseConfigMarks() {
  for (int32_t& mark : configMarks) ReleaseSprite(&mark, 1);
}
