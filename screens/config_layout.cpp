// The configuration screen's button context "SysCFG": where every control of the four pages is,
// which chip of "CfgChip.kg" each look is cut from, which control shows each stored value, and
// the markers of the option groups.
#include "screens/config_layout.h"

#include <iterator>

#include "app/config_controls.h"
#include "app/image_slots.h"
#include "app/quillon.h"
#include "screens/config_screen_state.h"

namespace {

constexpr int kPages = 4;

using Kind = ConfigControlKind;
using Control = ConfigControl;

const Control* FindControl(int page, int32_t id) {
  for (const Control& c : kConfigControls)
    if ((c.page == page || c.page == -1) && c.id == id) return &c;
  return nullptr;
}

// The looks a chip can be cut for.
enum Look : int { kNormal = 0, kHover = 1, kMarked = 2 };

plat::Rect ChipOf(const Control& c, int look, bool second) { return ConfigChipRect(c, look, second); }

void AddControl(CQuillon& app, const Control& c, bool second = false) {
  ButtonDesc d{};
  d.id = c.id;
  d.hit = c.hit;
  for (int i = 0; i < 3; ++i) d.imageSlot[i] = kScreenChipSlot;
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

bool ConfigControlRect(int32_t page, int32_t id, plat::Rect* out) {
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
  for (const Control& c : kConfigControls) {
    if (c.page != -1) continue;
    if (c.id == page + 1) continue;
    if ((c.id == 6 || c.id == 7) && noQuickSave) continue;
    // From the title there is no game to save.
    if (c.id == 6 && saveLoadScreen.fromTitle) continue;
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
  for (const Control& c : kConfigControls) {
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
  int32_t& mark = configScreen->marks[g->marker];
  if (mark >= 0) FreeSprite(mark, 1);
  mark = AllocSprite(1, 0);
  if (mark >= 0) {
    const plat::Rect source = ChipOf(marked, kMarked, false);
    SetImageSprite(1, mark, kScreenChipSlot, marked.hit.left, marked.hit.top, &source);
  }
  for (int i = 0; i < g->count; ++i) {
    buttons.Remove(g->ids[i]);
    if (g->ids[i] != id) AddControl(*this, *FindControl(page, g->ids[i]));
  }
}

void CQuillon::ReleaseConfigMarks() {
  for (int32_t& mark : configScreen->marks) ReleaseSprite(&mark, 1);
}
