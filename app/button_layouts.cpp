// The screens' button tables and the layout operations that add them to a button context,
// leaving out entries by the screen's state (the configuration screen's are config_layout.cpp).
#include <cstring>
#include <iterator>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/script_flags.h"

namespace {

// Key indexes of the input word's table.
enum KeyIndex : int { kKeyDown = 3, kKeyMeshide = 7, kKeyConfig = 9, kKeyBklog = 10,
                      kKeySkip = 11, kKeyAuto = 12, kKeyQsave = 14, kKeyQload = 15,
                      kNoKey = -1 };

struct Entry {
  int32_t id;
  plat::Rect hit;
  int key = kNoKey;
};

// How the three looks are cut from the chip sheet. The sheets hold each look's normal chip at the
// button's own screen place; the other looks lie next to it.
enum class Looks {
  kHoverBelow,   // hover one chip height below, pressed = normal
  kThreeLooks,   // normal, hover and pressed side by side
};

plat::Rect Shifted(plat::Rect r, int dx, int dy) {
  return plat::Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

ButtonDesc Describe(const Entry& e, int32_t slot, Looks looks) {
  ButtonDesc d{};
  d.id = e.id;
  d.hit = e.hit;
  d.keyBit = e.key == kNoKey ? 0 : CQuillon::KeyBit(e.key);
  const plat::Rect normal = e.hit;
  const int h = normal.height(), w = normal.width();
  for (int i = 0; i < 3; ++i) d.imageSlot[i] = slot;
  d.source[0] = normal;
  d.source[2] = normal;
  switch (looks) {
    case Looks::kHoverBelow:
      d.source[1] = Shifted(normal, 0, h);
      break;
    case Looks::kThreeLooks:
      d.source[1] = Shifted(normal, w, 0);
      d.source[2] = Shifted(normal, 2 * w, 0);
      break;
  }
  return d;
}

bool IsQuickSaveButton(int32_t id) { return id == 5 || id == 6 || id == 13 || id == 14; }

// The message window's buttons come from a sheet whose chips are packed rather than lying at
// the buttons' places: each entry names its normal chip's corner.
struct SheetEntry {
  Entry entry;
  int sheetX, sheetY;
};

// The message window's buttons: the window sheet holds each normal look at the corner given,
// its hover look one chip height below, away from the window's own picture.
const SheetEntry kMessageEntries[] = {
    {{5, {563, 697, 620, 717}, kKeyQsave}, 560, 400},
    {{6, {633, 697, 690, 717}, kKeyQload}, 617, 400},
    {{8, {819, 693, 843, 719}, kKeyConfig}, 560, 444},
    {{9, {943, 693, 967, 719}, kKeyDown}, 584, 444},
    {{1, {912, 693, 936, 719}, kKeyBklog}, 608, 444},
    {{2, {850, 693, 874, 719}, kKeyAuto}, 632, 444},
    {{3, {881, 693, 905, 719}, kKeySkip}, 656, 444},
    {{13, {710, 697, 749, 716}, kKeyQsave}, 674, 400},
    {{14, {765, 697, 807, 716}, kKeyQload}, 713, 400},
    {{4, {1172, 693, 1196, 717}, kKeyMeshide}, 680, 444},
    {{18, {1141, 693, 1165, 717}}, 704, 444},
};
// The interpreter's extra message-window button, left of button 18.
const SheetEntry kExtraMessageEntry = {{10, {1110, 693, 1134, 717}}, 728, 444};

// Bottom-right function buttons shared by several screens.
constexpr plat::Rect kBack{1206, 656, 1253, 704}, kSecond{1146, 656, 1193, 704},
    kThird{1086, 656, 1133, 704}, kTopTab1{210, 17, 312, 65}, kTopTab2{346, 17, 448, 65};

// The CG gallery's and the reminiscence's buttons: the parts sheet keeps every look apart from
// the button's screen place. Nine group tabs, one per group the gallery's tables hold.
struct GalleryEntry {
  int32_t id;
  plat::Rect hit, normal, hover;
};
const GalleryEntry kGalleryEntries[] = {
    {24, kBack, {356, 384, 403, 432}, {356, 432, 403, 480}},
    {26, kSecond, {262, 384, 309, 432}, {262, 432, 309, 480}},
    {21, kTopTab2, {820, 192, 922, 240}, {820, 240, 922, 288}},
    {22, {482, 17, 584, 65}, {922, 192, 1024, 240}, {922, 240, 1024, 288}},
    {27, {702, 644, 762, 717}, {403, 384, 463, 457}, {403, 457, 463, 530}},
    {28, {944, 644, 1004, 717}, {463, 384, 523, 457}, {463, 457, 523, 530}},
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
constexpr plat::Rect kReplaySwitchNormal{718, 192, 820, 240}, kReplaySwitchHover{718, 240, 820, 288};
constexpr int kGalleryFunctions = 6, kGalleryTabs = 9;

// The extras' lists cut every look from their own parts sheet: a normal and a hover chip, the
// pressed look the normal one; an empty normal chip means the button shows only when hovered.
struct ChipEntry {
  int32_t id;
  plat::Rect hit, normal, hover;
};

// The save and load screen's sheet keeps every look apart from the button's screen place.
const ChipEntry kSaveLoadFunctions[] = {
    {1, kBack, {744, 0, 791, 48}, {744, 48, 791, 96}},
    {3, kSecond, {697, 0, 744, 48}, {697, 48, 744, 96}},
    {2, kThird, {650, 0, 697, 48}, {650, 48, 697, 96}},
    {4, kTopTab2, {649, 144, 751, 192}, {649, 192, 751, 240}},
    {9, {904, 656, 951, 704}, {791, 0, 838, 48}, {791, 48, 838, 96}},
    {10, {964, 656, 1011, 704}, {838, 0, 885, 48}, {838, 48, 885, 96}},
    {11, {1024, 656, 1071, 704}, {885, 0, 932, 48}, {885, 48, 932, 96}},
};
// The mode switch in its save-mode look, then its load-mode look.
const ChipEntry kSaveLoadSwitch[2] = {
    {5, kTopTab1, {445, 144, 547, 192}, {445, 192, 547, 240}},
    {5, kTopTab1, {547, 144, 649, 192}, {547, 192, 649, 240}},
};
// A row's protect switch, unprotected then protected, each a normal and a hover look.
constexpr plat::Rect kProtectLooks[2][2] = {{{595, 0, 650, 15}, {595, 15, 650, 30}},
                                            {{595, 45, 650, 60}, {595, 60, 650, 75}}};
// A row shows a frame only while hovered; its plate is a picture of the page.
constexpr plat::Rect kSaveRowHover{0, 56, 445, 112};
constexpr int kSaveTabs = 20, kSaveRows = 8;
constexpr int32_t kFirstSaveTab = 13, kFirstRow = 33, kFirstRowSub = 45;

const ChipEntry kEndingEntries[] = {
    {7, {31, 184, 427, 466}, {}, {387, 0, 783, 282}},
    {8, {442, 184, 838, 466}, {}, {387, 0, 783, 282}},
    {9, {853, 184, 1249, 466}, {}, {387, 0, 783, 282}},
    {10, {697, 556, 910, 599}, {639, 86, 852, 129}, {852, 86, 1065, 129}},
    {11, {994, 556, 1207, 599}, {0, 172, 213, 215}, {213, 172, 426, 215}},
    {12, {402, 308, 612, 348}, {504, 360, 714, 400}, {714, 360, 924, 400}},
    {13, {700, 308, 910, 348}, {714, 360, 924, 400}, {924, 360, 1134, 400}},
};
const ChipEntry kMovieEntries[] = {
    {22, {154, 114, 470, 338}, {}, {310, 0, 626, 224}},
    {23, {483, 114, 799, 338}, {}, {310, 0, 626, 224}},
    {24, {813, 114, 1129, 338}, {}, {310, 0, 626, 224}},
    {25, {154, 370, 470, 594}, {}, {310, 0, 626, 224}},
    {26, {483, 370, 799, 594}, {}, {310, 0, 626, 224}},
    {27, {813, 370, 1129, 594}, {}, {310, 0, 626, 224}},
    {28, {700, 264, 910, 304}, {}, {924, 240, 1134, 280}},
    {29, {95, 286, 305, 326}, {}, {294, 0, 504, 40}},
};
const ChipEntry kEndListFunctions[] = {
    {1, {1206, 656, 1253, 704}, {924, 0, 971, 48}, {924, 48, 971, 96}},
    {3, {1146, 656, 1193, 704}, {971, 0, 1018, 48}, {971, 48, 1018, 96}},
};

constexpr int kStatusPages = 11;
// The tabs stand where their pages' titles do.
constexpr int kStatusTabX[kStatusPages] = {301, 347, 395, 449, 496, 535, 575, 615, 655, 695, 742};

// End the game, leave, then the six story tabs.
const ChipEntry kStoryEntries[] = {
    {2, {1146, 656, 1193, 704}, {204, 192, 251, 240}, {204, 240, 251, 288}},
    {1, {1206, 656, 1253, 704}, {251, 192, 298, 240}, {251, 240, 298, 288}},
    {3, {440, 17, 542, 65}, {0, 0, 102, 48}, {0, 48, 102, 96}},
    {4, {548, 17, 650, 65}, {102, 0, 204, 48}, {102, 48, 204, 96}},
    {5, {656, 17, 758, 65}, {204, 0, 306, 48}, {204, 48, 306, 96}},
    {6, {906, 14, 1020, 68}, {342, 0, 456, 54}, {342, 54, 456, 108}},
    {7, {1020, 14, 1134, 68}, {0, 162, 114, 216}, {0, 216, 114, 270}},
    {8, {1134, 14, 1248, 68}, {114, 162, 228, 216}, {114, 216, 228, 270}},
};
constexpr int kStories = 6;

// Leave, then the three panels; panel 1's pressed look and all of panel 2 lie on the second
// sheet.
struct PanelEntry {
  int32_t id;
  plat::Rect hit;
  int32_t slot[3];
  plat::Rect source[3];
};
const PanelEntry kAppendEntries[] = {
    {1, {675, 545, 789, 590}, {kScreenChipSlot, kScreenChipSlot, kScreenChipSlot},
     {{0, 540, 114, 585}, {0, 585, 114, 630}, {0, 630, 114, 675}}},
    {3, {35, 60, 238, 600}, {kScreenChipSlot, kScreenChipSlot, kScreenChipSlot},
     {{0, 0, 203, 540}, {203, 0, 406, 540}, {406, 0, 609, 540}}},
    {4, {299, 60, 502, 600}, {kScreenChipSlot, kScreenChipSlot, kAppendChip2Slot},
     {{609, 0, 812, 540}, {812, 0, 1015, 540}, {0, 0, 203, 540}}},
    {5, {563, 60, 766, 600}, {kAppendChip2Slot, kAppendChip2Slot, kAppendChip2Slot},
     {{203, 0, 406, 540}, {406, 0, 609, 540}, {609, 0, 812, 540}}},
};

void AddChipEntry(CQuillon& app, const ChipEntry& e) {
  ButtonDesc d = ChipButtonDesc(e.id, e.hit, kScreenChipSlot, e.normal, e.hover);
  if (e.normal.right == 0) d.imageSlot[0] = d.imageSlot[2] = -1;
  app.AddButton(&d);
}

void AddSheetEntry(CQuillon& app, const SheetEntry& e, int32_t slot) {
  ButtonDesc d = SheetButtonDesc(e.entry.id, e.entry.hit, slot, e.sheetX, e.sheetY);
  d.keyBit = e.entry.key == kNoKey ? 0 : CQuillon::KeyBit(e.entry.key);
  app.AddButton(&d);
}

int32_t Clamped(int32_t count, int32_t limit) { return count < 0 ? 0 : count > limit ? limit : count; }

}  // namespace

void CQuillon::SetMessageButtons() {
  if (std::strcmp(buttons.GetTopContextName(), "Message") == 0) return;
  buttons.Push("Message");
  AddMessageWindowEntries(noQuickSave != 0);
}

void CQuillon::AddMessageWindowEntries(bool withoutQuickSave) {
  for (const SheetEntry& e : kMessageEntries) {
    if (withoutQuickSave && IsQuickSaveButton(e.entry.id)) continue;
    AddSheetEntry(*this, e, kMessageChipSlot);
  }
}

void CQuillon::ShowExtraMessageButton(bool shown) {
  const int32_t id = kExtraMessageEntry.entry.id;
  if (!shown) {
    buttons.Remove(id);
  } else if (buttons.Find(id)->id != id) {
    AddSheetEntry(*this, kExtraMessageEntry, kMessageChipSlot);
  }
}

void CQuillon::SetSelectButtons(bool withWindowButtons, bool restricted) {
  buttons.Push("SELECT");
  // Every choice is cut from the same strip of the window sheet, hover below normal.
  auto add = [this](int32_t id, int32_t top) {
    AddSheetEntry(*this, SheetEntry{Entry{id, {242, top, 1038, top + 54}}, 0, 289},
                  kMessageChipSlot);
  };
  if (choice.layout == 1) {
    const int32_t count = Clamped(choice.count, 3);
    for (int i = 0; i < count; ++i) add(19 + i, 66 + 65 * i);
  } else {
    const int32_t count = Clamped(choice.count, 5);
    for (int i = 0; i < count; ++i) add(19 + i, 64 + 64 * i);
  }
  if (withWindowButtons) AddMessageWindowEntries(noQuickSave != 0 || restricted);
}

void CQuillon::SetSaveLoadButtons(bool saveMode, int32_t tab) {
  buttons.Push("SAVELOAD");
  const int32_t leftOut = tab + kFirstSaveTab;
  for (const ChipEntry& e : kSaveLoadFunctions) AddChipEntry(*this, e);
  for (int i = 0; i < kSaveTabs; ++i) {
    const int32_t id = kFirstSaveTab + i;
    if (id == leftOut) continue;
    const int left = 514 + 37 * i;
    AddChipEntry(*this, ChipEntry{id, {left, 26, left + 37, 63}, {36 * i, 362, 36 * i + 37, 399},
                                  {36 * i, 325, 36 * i + 37, 362}});
  }
  // Opened from the title the screen only loads: there is no mode to switch to.
  if (saveMode || !saveLoadScreen.fromTitle) AddChipEntry(*this, kSaveLoadSwitch[saveMode ? 0 : 1]);
}

void CQuillon::AddSaveOperationButton(int32_t id) {
  for (const ChipEntry& e : kSaveLoadFunctions)
    if (e.id == id && (id == 9 || id == 10 || id == 11)) AddChipEntry(*this, e);
}

void CQuillon::ResetSaveRowButtons(int32_t row) {
  if (uint32_t(row) >= uint32_t(kSaveRows)) return;
  buttons.Remove(kFirstRow + row);
  buttons.Remove(kFirstRowSub + row);
  const int top = 98 + 67 * row;
  AddChipEntry(*this, ChipEntry{kFirstRow + row, {809, top, 1254, top + 56}, {}, kSaveRowHover});
}

void CQuillon::AddSaveRowButton(int32_t row, int32_t templ) {
  if (uint32_t(row) >= uint32_t(kSaveRows) || uint32_t(templ) > 1) return;
  const int top = 107 + 67 * row;
  AddChipEntry(*this, ChipEntry{kFirstRowSub + row, {883, top, 938, top + 15},
                                kProtectLooks[templ][0], kProtectLooks[templ][1]});
}

void CQuillon::AddGalleryEntries(int32_t page, int32_t tabs, bool gallery) {
  const int32_t count = kGalleryFunctions + Clamped(tabs, kGalleryTabs);
  for (int i = 0; i < count; ++i) {
    const GalleryEntry& e = kGalleryEntries[i];
    if (e.id == page + 1 && i >= kGalleryFunctions) continue;
    if (gallery && e.id == 21 && persistent.globalFlags[kFlagReminiscenceOpen] == 0) continue;
    if (e.id == 22 && persistent.globalFlags[kFlagAllRoutes] != 1) continue;
    const bool replaySwitch = !gallery && e.id == 21;
    const ButtonDesc d =
        ChipButtonDesc(e.id, e.hit, kScreenChipSlot, replaySwitch ? kReplaySwitchNormal : e.normal,
                       replaySwitch ? kReplaySwitchHover : e.hover);
    AddButton(&d);
  }
}

void CQuillon::SetCGModeButtons(int32_t page) {
  AddGalleryEntries(page, specialScenes.GetValue(specialScenes.FindVariable("cgcharcount")), true);
}

void CQuillon::SetReminiscenceButtons(int32_t page) {
  AddGalleryEntries(page, specialScenes.GetValue(specialScenes.FindVariable("remicharcount")),
                    false);
}

bool CQuillon::IsSystemFlagOn(int64_t index) const {
  return index >= 0 && index < int64_t(persistent.systemFlags.size()) &&
         persistent.systemFlags[size_t(index)] == 1;
}

void CQuillon::SetEndListButtons() {
  buttons.Push("ENDLIST");
  for (const ChipEntry& e : kEndListFunctions) AddChipEntry(*this, e);
  auto value = [this](const char* name) {
    return int64_t(specialScenes.GetValue(specialScenes.FindVariable(name)));
  };
  // A count beyond the table has no buttons past its rows.
  auto addFlagged = [&](const ChipEntry* table, int32_t size, const char* countName,
                        const char* baseName, const char* stepName) {
    const int32_t count = Clamped(int32_t(value(countName)), size);
    const int64_t base = value(baseName), step = value(stepName);
    for (int i = 0; i < count; ++i)
      if (IsSystemFlagOn(base + step * i)) AddChipEntry(*this, table[i]);
  };
  addFlagged(kEndingEntries, int32_t(std::size(kEndingEntries)), "endingcount", "endingflagbase",
             "endingflagparitem");
  addFlagged(kMovieEntries, int32_t(std::size(kMovieEntries)), "moviecount", "movieflagbase",
             "movieflagparitem");
}

void CQuillon::SetStatusButtons(int32_t page) {
  if (uint32_t(page) >= uint32_t(kStatusPages)) return;
  buttons.Push("STATUS");
  ButtonDesc close = Describe(Entry{1, {678, 546, 798, 600}}, kScreenChipSlot, Looks::kThreeLooks);
  for (int i = 0; i < 3; ++i) close.source[i] = plat::Rect{638 + 119 * i, 0, 757 + 119 * i, 54};
  AddButton(&close);
  for (int32_t id = 2; id < 2 + kStatusPages; ++id) {
    if (id == page + 2) continue;
    // Found through the hit map only, so each is drawn at its page title's place; the looks
    // lie in the tab's column at the top of the sheet, one row of 27 apart.
    ButtonDesc d = Describe(Entry{id, {}}, kScreenChipSlot, Looks::kThreeLooks);
    const int left = 58 * (id - 2);
    for (int i = 0; i < 3; ++i) {
      d.source[i] = plat::Rect{left, 27 * i, left + 58, 27 * i + 27};
      d.destination[i] = plat::Rect{kStatusTabX[id - 2], 53, kStatusTabX[id - 2] + 58, 80};
    }
    AddButton(&d);
  }
  buttons.Load("status.hmp");
}

void CQuillon::SetStorySelectButtons(int32_t story) {
  if (uint32_t(story) >= uint32_t(kStories)) return;
  buttons.Push("STORYSELECT");
  // Tabs past the six of the table have no button.
  const int32_t tabs = Clamped(specialScenes.GetValue(specialScenes.FindVariable("sscount")), kStories);
  for (const ChipEntry& e : kStoryEntries) {
    if (e.id >= 3) {
      const int32_t tab = e.id - 3;
      if (tab >= tabs || tab == story) continue;
      const int32_t flag = specialScenes.GetSSMask(tab);
      if (flag != -1 && GetFlag(flag) != 1) continue;
    }
    AddChipEntry(*this, e);
  }
}

void CQuillon::SetAppendScenarioButtons() {
  buttons.Push("AppendScenario");
  for (const PanelEntry& e : kAppendEntries) {
    ButtonDesc d{};
    d.id = e.id;
    d.hit = e.hit;
    for (int i = 0; i < 3; ++i) {
      d.imageSlot[i] = e.slot[i];
      d.source[i] = e.source[i];
    }
    AddButton(&d);
  }
  buttons.Load("as.hmp");
}
