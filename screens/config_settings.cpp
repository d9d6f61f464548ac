// The configuration screen's setting tables and the arithmetic of its sliders, hints and focus.
#include "screens/config_settings.h"

#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "screens/hint_lines.h"

namespace {

using W = SettingWidth;
using E = SettingEffect;

// These values match the page column of the tables below and index HintTable::keys and
// kPagePoints, so the numbers and those arrays must keep the same order. Page 3 has no option,
// switch or slider row and therefore needs no constant here.
constexpr int32_t kGeneral = 0, kText = 1, kSound = 2;

// A row names its field, never a bare offset, so a field that moves takes its controls along;
// an element of an array field is named with its index.
#define FIELD(name) int32_t(offsetof(SystemData, name))

// The size in bytes serves as the slot count because the tables treat each flag as one byte.
// BuildDefaults also walks charaVoiceVolume with it, so that array needs at least as many
// four-byte elements.
constexpr int32_t kVoiceSlotCount = int32_t(sizeof(SystemData::charaVoiceOff));

// Viewing the block as bytes is what lets one offset address a field of either width. ReadSetting
// and WriteSetting check the range before they use these pointers.
const uint8_t* Bytes(const SystemData& s) { return reinterpret_cast<const uint8_t*>(&s); }
uint8_t* Bytes(SystemData& s) { return reinterpret_cast<uint8_t*>(&s); }

}  // namespace

// Rows with the same page and offset form one group, and ConfigSelectedControl finds its members
// by that pair alone. Ids must be unique within a page, since FindConfigOption returns the first
// match, and must stay below kHintIds because HintTable uses them as an index. The two rows of a
// pair may come in either order: readTextColour lists 1 before 0, skipOption 0 before 1.
const ConfigOption kConfigOptions[] = {
    // Text page.
    {kText, 11, FIELD(skipOption), W::kByte, 0, "cfgGenSkip", E::kNone},
    {kText, 12, FIELD(skipOption), W::kByte, 1, "cfgGenSkip", E::kNone},
    {kText, 13, FIELD(readTextColour), W::kByte, 1, "cfgGenColor", E::kNone},
    {kText, 14, FIELD(readTextColour), W::kByte, 0, "cfgGenColor", E::kNone},
    {kText, 15, FIELD(antialias), W::kByte, 1, "cfgGraAnti", E::kMessageFonts},
    {kText, 16, FIELD(antialias), W::kByte, 0, "cfgGraAnti", E::kMessageFonts},
    {kText, 17, FIELD(textEdge), W::kInt, 0, "cfgGraEdge", E::kMessageFonts},
    {kText, 18, FIELD(textEdge), W::kInt, 1, "cfgGraEdge", E::kMessageFonts},
    {kText, 19, FIELD(textShadow), W::kByte, 1, "cfgGraShadow", E::kMessageFonts},
    {kText, 20, FIELD(textShadow), W::kByte, 0, "cfgGraShadow", E::kMessageFonts},
    // General page.
    {kGeneral, 11, FIELD(displayMode), W::kInt, 0, "cfgGraMode", E::kScreenMode,
     FIELD(scaledWindow), 0},
    {kGeneral, 13, FIELD(displayMode), W::kInt, 2, "cfgGraMode", E::kScreenMode,
     FIELD(scaledWindow), 1},
    {kGeneral, 16, FIELD(screenEffects), W::kByte, 0, "cfgGraFx", E::kNone},
    {kGeneral, 17, FIELD(screenEffects), W::kByte, 1, "cfgGraFx", E::kNone},
    {kGeneral, 18, FIELD(skipEffects), W::kByte, 0, "cfgGraSkipFx", E::kNone},
    {kGeneral, 19, FIELD(skipEffects), W::kByte, 1, "cfgGraSkipFx", E::kNone},
    {kGeneral, 20, FIELD(stopAutoAtChoice), W::kByte, 1, "cfgGenSelAuto", E::kNone},
    {kGeneral, 21, FIELD(stopAutoAtChoice), W::kByte, 0, "cfgGenSelAuto", E::kNone},
    {kGeneral, 22, FIELD(stopSkipAtChoice), W::kByte, 1, "cfgGenSelSkip", E::kNone},
    {kGeneral, 23, FIELD(stopSkipAtChoice), W::kByte, 0, "cfgGenSelSkip", E::kNone},
    {kGeneral, 24, FIELD(autoSaveAtChoice), W::kByte, 1, "cfgGenSelAutoSave", E::kNone},
    {kGeneral, 25, FIELD(autoSaveAtChoice), W::kByte, 0, "cfgGenSelAutoSave", E::kNone},
    {kGeneral, 26, FIELD(autoCancel), W::kByte, 1, "cfgTxtAutoCancel", E::kNone},
    {kGeneral, 27, FIELD(autoCancel), W::kByte, 0, "cfgTxtAutoCancel", E::kNone},
    {kGeneral, 30, FIELD(showCount), W::kByte, 1, "cfgGenCount", E::kNone},
    {kGeneral, 31, FIELD(showCount), W::kByte, 0, "cfgGenCount", E::kNone},
    // The right button's action is a position in a list of nine; 1 and 8 have no control.
    {kGeneral, 49, FIELD(rightButtonAction), W::kInt, 0, "cfgGenRButton", E::kNone},
    {kGeneral, 51, FIELD(rightButtonAction), W::kInt, 2, "cfgGenRButton", E::kNone},
    {kGeneral, 52, FIELD(rightButtonAction), W::kInt, 3, "cfgGenRButton", E::kNone},
    {kGeneral, 53, FIELD(rightButtonAction), W::kInt, 4, "cfgGenRButton", E::kNone},
    {kGeneral, 54, FIELD(rightButtonAction), W::kInt, 5, "cfgGenRButton", E::kNone},
    {kGeneral, 55, FIELD(rightButtonAction), W::kInt, 6, "cfgGenRButton", E::kNone},
    {kGeneral, 56, FIELD(rightButtonAction), W::kInt, 7, "cfgGenRButton", E::kNone},
    // Sound page.
    {kSound, 21, FIELD(voiceCutOnAdvance), W::kByte, 1, "", E::kNone},
    {kSound, 22, FIELD(voiceCutOnAdvance), W::kByte, 0, "", E::kNone},
    {kSound, 23, FIELD(voiceLoop), W::kByte, 1, "", E::kNone},
    {kSound, 24, FIELD(voiceLoop), W::kByte, 0, "", E::kNone},
    {kSound, 25, FIELD(systemVoiceChara), W::kInt, 0, "cfgSndSysSERandom", E::kNone},
    {kSound, 26, FIELD(systemVoiceChara), W::kInt, 1, "cfgSndSysSEChar", E::kNone},
    {kSound, 27, FIELD(systemVoiceChara), W::kInt, 2, "cfgSndSysSEChar", E::kNone},
    {kSound, 28, FIELD(systemVoiceChara), W::kInt, 3, "cfgSndSysSEChar", E::kNone},
    {kSound, 29, FIELD(systemVoiceChara), W::kInt, 4, "cfgSndSysSEChar", E::kNone},
};
// The header declares the array without a bound, so code elsewhere can't work out its length and
// needs this count.
const size_t kConfigOptionCount = std::size(kConfigOptions);

// The fields mostly hold the negative sense: 1 in bgmOff or noQuery means the sound or the
// question is off. No id here repeats an option id of the same page. Keep it so, because HintTable
// writes the switches after the options and a shared id would take the switch's hint.
const ConfigSwitch kConfigSwitches[] = {
    {kSound, 11, FIELD(bgmOff), "cfgSndBGM", E::kBgmSwitch},
    {kSound, 12, FIELD(seOff), "cfgSndSE", E::kStopSeWhenOff},
    {kSound, 13, FIELD(systemSeOff), "cfgSndSysSE", E::kNone},
    {kSound, 14, FIELD(movieSoundOff), "cfgSndMovie", E::kNone},
    {kSound, 15, FIELD(voiceOff), "cfgSndCV", E::kNone},
    {kSound, 16, FIELD(bgcvOff), "cfgSndBGV", E::kStopBgcvWhenOff},
    {kSound, 31, FIELD(charaVoiceOff[0]), "cfgSndChara", E::kNone},
    {kSound, 32, FIELD(charaVoiceOff[1]), "cfgSndChara", E::kNone},
    {kSound, 33, FIELD(charaVoiceOff[2]), "cfgSndChara", E::kNone},
    {kSound, 34, FIELD(charaVoiceOff[3]), "cfgSndChara", E::kNone},
    {kSound, 35, FIELD(charaVoiceOff[4]), "cfgSndChara", E::kNone},
    // Question switches: q = id - 34.
    {kGeneral, 35, FIELD(noQuery[1]), "cfgGenQCSave", E::kNone},
    {kGeneral, 36, FIELD(noQuery[2]), "cfgGenQCLoad", E::kNone},
    {kGeneral, 37, FIELD(noQuery[3]), "cfgGenQCQSave", E::kNone},
    {kGeneral, 38, FIELD(noQuery[4]), "cfgGenQCQLoad", E::kNone},
    {kGeneral, 39, FIELD(noQuery[5]), "cfgGenQCOverWrite", E::kNone},
    {kGeneral, 40, FIELD(noQuery[6]), "cfgGenQCTitle", E::kNone},
    {kGeneral, 41, FIELD(noQuery[7]), "cfgGenQCEndGame", E::kNone},
    {kGeneral, 42, FIELD(noQuery[8]), "cfgGenQCDefault", E::kNone},
    {kGeneral, 43, FIELD(noQuery[9]), "cfgGenQCCopy", E::kNone},
    {kGeneral, 44, FIELD(noQuery[10]), "cfgGenQCMove", E::kNone},
    {kGeneral, 45, FIELD(noQuery[11]), "cfgGenQCDelete", E::kNone},
    {kGeneral, 46, FIELD(noQuery[12]), "cfgGenQCInitAll", E::kNone},
    {kGeneral, 47, FIELD(noQuery[13]), "cfgGenQCJump", E::kNone},
};
const size_t kConfigSwitchCount = std::size(kConfigSwitches);

namespace {
// 1211 - 993 is 218, the width ConfigTrackWidth returns for these sliders. The two next tracks
// match it in the same way with 271 and 190. Change both places together, or the clamp and the
// scale no longer fit the track.
constexpr plat::Rect TextTrack(int32_t top) { return {993, top, 1211, top + 25}; }
constexpr plat::Rect SoundTrack(int32_t top) { return {307, top, 578, top + 25}; }
constexpr plat::Rect VoiceTrack(int32_t top) { return {1007, top, 1197, top + 25}; }
}  // namespace

// The row index must equal the slider number, because ConfigSliderValue looks a slider up by
// position. The order carries meaning too: ConfigTrackWidth and the two conversions pick width and
// scale from number ranges, so a row that is inserted or moved needs those limits changed as well.
const ConfigSliderDef kConfigSliders[kConfigSliderCount] = {
    {0, kText, FIELD(autoWait), 150, TextTrack(278), 1204, 265, E::kNone},
    {1, kText, FIELD(novelAutoWait), 150, TextTrack(362), 1204, 349, E::kNone},
    {2, kText, FIELD(textSpeed), 2, TextTrack(110), 1204, 97, E::kNone},
    {3, kText, FIELD(novelTextSpeed), 2, TextTrack(194), 1204, 181, E::kNone},
    {4, kText, FIELD(windowOpacity), 85, TextTrack(446), 1204, 433, E::kNone},
    {5, kSound, FIELD(bgmVolume), 10, SoundTrack(257), 575, 244, E::kBgmVolume},
    {6, kSound, FIELD(seVolume), 50, SoundTrack(321), 575, 308, E::kSeVolume},
    {7, kSound, FIELD(systemSeVolume), 27, SoundTrack(386), 575, 373, E::kSystemSeVolume},
    {8, kSound, FIELD(movieVolume), 30, SoundTrack(450), 575, 438, E::kNone},
    {9, kSound, FIELD(voiceVolume), 100, SoundTrack(516), 575, 504, E::kVoiceVolume},
    {10, kSound, FIELD(bgcvVolume), 70, SoundTrack(580), 575, 568, E::kBgcvVolume},
    {11, kSound, FIELD(charaVoiceVolume[0]), 100, VoiceTrack(100), 1211, 98, E::kCharacterVolume},
    {12, kSound, FIELD(charaVoiceVolume[1]), 100, VoiceTrack(155), 1211, 153, E::kCharacterVolume},
    {13, kSound, FIELD(charaVoiceVolume[2]), 100, VoiceTrack(210), 1211, 208, E::kCharacterVolume},
    {14, kSound, FIELD(charaVoiceVolume[3]), 100, VoiceTrack(265), 1211, 263, E::kCharacterVolume},
    {15, kSound, FIELD(charaVoiceVolume[4]), 100, VoiceTrack(320), 1211, 318, E::kCharacterVolume},
};

namespace {
// Gathers the rows in one list, with slider defaults taken from kConfigSliders so that those
// numbers are kept in one place. A field added to the options or switches is not picked up by
// itself and needs a row here if Default is to reset it.
std::vector<ConfigDefault> BuildDefaults() {
  std::vector<ConfigDefault> d;
  for (int32_t offset : {FIELD(bgmOff), FIELD(voiceOff), FIELD(seOff), FIELD(systemSeOff),
                         FIELD(movieSoundOff), FIELD(bgcvOff)})
    d.push_back({offset, W::kByte, 0});
  d.push_back({FIELD(masterVolume), W::kInt, 100});  // not on the screen
  d.push_back({FIELD(voiceCutOnAdvance), W::kByte, 0});
  d.push_back({FIELD(voiceLoop), W::kByte, 0});
  // Flags are one byte apart and volumes four, so slot 3 is at +3 in the first array and at +12 in
  // the second.
  for (int32_t k = 0; k < kVoiceSlotCount; ++k) {
    d.push_back({FIELD(charaVoiceOff) + k, W::kByte, 0});
    d.push_back({FIELD(charaVoiceVolume) + 4 * k, W::kInt, 100});
  }
  d.push_back({FIELD(systemVoiceChara), W::kInt, 0});
  // Sliders 11 to 15 repeat the first five character volumes pushed above. Both rows say 100 and
  // should stay equal, or the result would depend on which row is written last.
  for (const ConfigSliderDef& s : kConfigSliders) d.push_back({s.offset, W::kInt, s.defaultValue});
  for (int32_t offset : {FIELD(skipOption), FIELD(screenEffects), FIELD(stopAutoAtChoice),
                         FIELD(stopSkipAtChoice), FIELD(textShadow), FIELD(autoCancel)})
    d.push_back({offset, W::kByte, 0});
  // These are the flags whose default is 1; they need a list of their own because the loop above
  // writes 0.
  for (int32_t offset : {FIELD(readTextColour), FIELD(skipEffects), FIELD(antialias),
                         FIELD(autoSaveAtChoice), FIELD(showCount)})
    d.push_back({offset, W::kByte, 1});
  d.push_back({FIELD(textEdge), W::kInt, 0});
  // The switches cover questions 1 to 13. Entry 14 has no control in the tables but is reset with
  // them, while entry 0 is not in the list.
  for (int32_t q = 1; q <= 14; ++q) d.push_back({FIELD(noQuery) + q, W::kByte, 0});
  d.push_back({FIELD(rightButtonAction), W::kInt, 0});
  // These are the four fields that CompareTableSelections checks, so resetting a non-zero
  // selection shows up there as a change.
  for (int32_t offset : {FIELD(imageTableVariant), FIELD(bgmTableVariant), FIELD(seTableVariant),
                         FIELD(fourthTableVariant)})
    d.push_back({offset, W::kInt, 0});
  return d;
}
// The list is built on the first call and never altered afterwards, which keeps the pointer handed
// out by ConfigDefaults valid.
const std::vector<ConfigDefault>& Defaults() {
  static const std::vector<ConfigDefault> d = BuildDefaults();
  return d;
}
}  // namespace

// The caller must pass a valid count and does not own the array.
const ConfigDefault* ConfigDefaults(size_t* count) {
  *count = Defaults().size();
  return Defaults().data();
}

// Reads zero when any byte of the field would lie outside the block. The negative test comes first
// because the cast to size_t would turn a negative offset into a huge one. A byte comes back as 0
// to 255, never negative.
int32_t ReadSetting(const SystemData& s, int32_t offset, SettingWidth width) {
  if (offset < 0 || size_t(offset) + (width == W::kInt ? 4 : 1) > sizeof(SystemData)) return 0;
  if (width == W::kByte) return Bytes(s)[offset];
  // Copying the bytes avoids reading an int32_t through a cast pointer, which would bring
  // alignment and aliasing rules into play.
  int32_t v;
  std::memcpy(&v, Bytes(s) + offset, sizeof v);
  return v;
}

// Uses the same range test as ReadSetting and silently drops a write that doesn't fit, so an
// alsoOffset of -1 changes nothing.
void WriteSetting(SystemData& s, int32_t offset, SettingWidth width, int32_t value) {
  if (offset < 0 || size_t(offset) + (width == W::kInt ? 4 : 1) > sizeof(SystemData)) return;
  if (width == W::kByte) {
    // Only the low eight bits are kept: 256 would be stored as 0. Values for byte fields must fit
    // in 0 to 255.
    Bytes(s)[offset] = uint8_t(value);
    return;
  }
  std::memcpy(Bytes(s) + offset, &value, sizeof value);
}

// Both keys are needed because ids repeat between pages: 11 is skipOption on the Text page and
// displayMode on the General page. The pointer refers to the static table and stays valid.
const ConfigOption* FindConfigOption(int32_t page, int32_t id) {
  for (const ConfigOption& o : kConfigOptions)
    if (o.page == page && o.id == id) return &o;
  return nullptr;
}

// Page and id decide together here too: 35 is noQuery[1] on the General page and charaVoiceOff[4]
// on the Sound page.
const ConfigSwitch* FindConfigSwitch(int32_t page, int32_t id) {
  for (const ConfigSwitch& s : kConfigSwitches)
    if (s.page == page && s.id == id) return &s;
  return nullptr;
}

// The first pass counts the group's members and checks whether they hold only 0 and 1; the second
// looks for the row that fits the stored value. A skipOption byte of 3 thus selects id 12, and a
// displayMode of 1 selects id 13.
int32_t ConfigSelectedControl(const SystemData& s, const ConfigOption& group) {
  const int32_t value = ReadSetting(s, group.offset, group.width);
  int members = 0;
  bool pairOfFlags = true;
  for (const ConfigOption& o : kConfigOptions) {
    if (o.page != group.page || o.offset != group.offset) continue;
    ++members;
    if (o.value != 0 && o.value != 1) pairOfFlags = false;
  }
  // Two-way settings are flags: any non-zero byte reads as the set option. The screen mode
  // shows every full-screen value (exclusive full screen set elsewhere too) on its second.
  if (group.effect == E::kScreenMode) pairOfFlags = true;
  for (const ConfigOption& o : kConfigOptions) {
    if (o.page != group.page || o.offset != group.offset) continue;
    // The conditional binds more loosely than &&, so a two-member flag group compares zero against
    // non-zero and other groups compare exactly. The right button's seven rows take the exact
    // path, so a stored 1 matches none of them.
    if (pairOfFlags && members == 2 ? (o.value != 0) == (value != 0) : o.value == value)
      return o.id;
  }
  return -1;
}

// The limits follow the row order of kConfigSliders. The number itself is not checked, but the
// result is never zero, which the divisions in ConfigSliderValue rely on.
int32_t ConfigTrackWidth(int32_t slider) {
  if (slider <= 4) return 218;
  if (slider <= 10) return 271;
  return 190;
}

// Clamping lets a drag run past the track and still give an end value. Sliders 0 to 3 run
// backwards, with their largest value at the left. For slider 0 at x 1102, p is 109 and (218 -
// 109) * 300 / 218 gives 150. Multiplying before dividing keeps the precision that integer
// division would lose.
int32_t ConfigSliderValue(int32_t slider, int32_t cursorX) {
  if (slider < 0 || slider >= kConfigSliderCount) return 0;
  const int32_t w = ConfigTrackWidth(slider);
  int32_t p = cursorX - kConfigSliders[slider].track.left;
  if (p < 0) p = 0;
  if (p > w) p = w;
  if (slider <= 1) return (w - p) * 300 / w;
  if (slider <= 3) return (w - p) * 30 / w;
  return p * 100 / w;
}

// Reverses ConfigSliderValue except for rounding. Value 10 on slider 5 gives offset 27, but
// reading that position back gives 2700 / 271 = 9, so a stored value must not be recomputed from
// its knob. The value is not clamped: it must lie in 0..300, 0..30 or 0..100 according to the
// slider, or the knob leaves the track.
int32_t ConfigKnobOffset(int32_t slider, int32_t value) {
  const int32_t w = ConfigTrackWidth(slider);
  if (slider <= 1) return w - value * w / 300;
  if (slider <= 3) return w - value * w / 30;
  return value * w / 100;
}

// Expects 0 to 999. A zero in the tens is blank only when the hundreds are blank too: 7 gives -1,
// -1, 7, while 105 gives 1, 0, 5. The units are always set, so 0 still shows one digit.
void ConfigDigits(int32_t value, int32_t out[3]) {
  const int32_t h = value / 100 % 10, t = value / 10 % 10, u = value % 10;
  out[0] = h == 0 ? -1 : h;
  out[1] = h == 0 && t == 0 ? -1 : t;
  out[2] = u;
}

// Digit 7 starts at 912 + 12 * 7 = 996 and ends at 1008. The -1 that ConfigDigits uses for a blank
// place has no cell, so the caller must skip it.
plat::Rect ConfigDigitSource(int32_t d) {
  const int32_t left = 912 + kConfigDigitWidth * d;
  return {left, 0, left + kConfigDigitWidth, kConfigDigitHeight};
}

namespace {

// Bounds the id index of HintTable::keys, so 99 is the highest button id the tables may use.
constexpr int32_t kHintIds = 100;
constexpr int32_t kPages = 4;

// Filled in layers, later ones replacing earlier: empty keys everywhere, the ten common buttons,
// the options and switches, then ids set by hand. Starting from "" means that a lookup never
// yields null. The stored pointers refer to string literals, so nothing is copied or freed.
struct HintTable {
  const char* keys[kPages][kHintIds];
  HintTable() {
    for (auto& page : keys)
      for (const char*& k : page) k = "";
    static const char* const kCommon[] = {"",          "cfgChangeGen", "cfgChangeTxt",
                                          "cfgChangeSnd", "cfgShortCut", "cfgDefault",
                                          "cfgSave",   "cfgLoad",      "cfgBack",
                                          "cfgTitle",  "cfgEndGame"};
    // Ids 1 to 10 mean the same on every page, so page rows should start at 11. The Shortcut page
    // gets only these keys.
    for (int32_t page = 0; page < kPages; ++page)
      for (int32_t id = 1; id <= 10; ++id) keys[page][id] = kCommon[id];
    for (const ConfigOption& o : kConfigOptions) keys[o.page][o.id] = o.hintKey;
    for (const ConfigSwitch& s : kConfigSwitches) keys[s.page][s.id] = s.hintKey;
    // This range includes 50 and 57, the positions of actions 1 and 8, which have no option row
    // and would otherwise keep an empty key.
    for (int32_t id = 49; id <= 57; ++id) keys[kGeneral][id] = "cfgGenRButton";
    keys[kText][21] = keys[kText][22] = "cfgGraFont";
    // These ids, and 18 to 20 below, belong to no option or switch row; they borrow the hint key
    // of a related switch.
    for (int32_t id = 43; id <= 54; ++id) keys[kSound][id] = "cfgSndChara";
    keys[kSound][18] = "cfgSndSE";
    keys[kSound][19] = "cfgSndSysSE";
    keys[kSound][20] = "cfgSndBGV";
  }
};

const HintTable& Hints() {
  static const HintTable t;
  return t;
}

// Points 0..5 and the last four are the same on every page.
constexpr plat::Point kHeadPoints[] = {{290, 50}, {426, 50}, {770, 50},
                                       {906, 50}, {1042, 50}, {1178, 50}};
constexpr plat::Point kTailPoints[] = {{55, 687}, {1117, 688}, {1177, 688}, {1237, 688}};
// The order of the entries is the order in which the focus moves. The length is taken from the
// array, so an added point shifts the index of those after it, the shared tail included.
constexpr plat::Point kGeneralPoints[] = {
    {478, 115},  {596, 115},  {478, 185},  {596, 185},  {478, 256},  {596, 256},
    {478, 327},  {596, 327},  {478, 397},  {596, 397},  {478, 467},  {596, 467},
    {478, 538},  {596, 538},  {478, 609},  {596, 609},  {704, 139},  {704, 174},
    {704, 209},  {704, 244},  {704, 279},  {704, 314},  {704, 349},  {1003, 139},
    {1003, 174}, {1003, 209}, {1003, 244}, {1003, 279}, {1003, 314}, {704, 476},
    {704, 536},  {704, 596},  {1003, 416}, {1003, 476}, {1003, 536}, {1003, 596}};
constexpr plat::Point kTextPoints[] = {{478, 128}, {594, 128}, {478, 188}, {594, 188},
                                       {478, 268}, {594, 268}, {478, 332}, {594, 332},
                                       {478, 396}, {594, 396}, {330, 458}, {604, 458}};
constexpr plat::Point kSoundPoints[] = {
    {478, 129}, {596, 129}, {478, 188}, {596, 188}, {193, 269},  {193, 333},  {193, 397},
    {193, 461}, {193, 525}, {193, 589}, {251, 336}, {251, 400},  {251, 595},  {868, 109},
    {868, 164}, {868, 219}, {868, 274}, {868, 329}, {936, 111},  {936, 166},  {936, 221},
    {936, 276}, {936, 331}, {718, 569}, {813, 569}, {908, 569},  {1003, 569}, {1098, 569}};

struct PagePoints {
  const plat::Point* points;
  int32_t count;
};
// Indexed by page number. The Shortcut page's null pointer is never read, because its count of 0
// sends ConfigFocusPoint straight on to the tail.
constexpr PagePoints kPagePoints[kPages] = {
    {kGeneralPoints, int32_t(std::size(kGeneralPoints))},
    {kTextPoints, int32_t(std::size(kTextPoints))},
    {kSoundPoints, int32_t(std::size(kSoundPoints))},
    {nullptr, 0},
};
constexpr int32_t kHeadCount = int32_t(std::size(kHeadPoints));
constexpr int32_t kTailCount = int32_t(std::size(kTailPoints));

}  // namespace

// A bad page returns at once, while a bad id is turned into 0, whose entry is never filled. The
// result is never null and must not be freed.
const char* ConfigHintKey(int32_t page, int32_t id) {
  if (page < 0 || page >= kPages) return "";
  if (id < 0 || id >= kHintIds) id = 0;
  return Hints().keys[page][id];
}

// A null text counts as empty and gives the same result as "". The returned strings are the
// caller's own.
ConfigHintLines SplitConfigHint(const char* text) {
  HintLines lines = SplitHint(text ? text : "");
  return {std::move(lines.first), std::move(lines.second)};
}

// With six head and four tail points, the totals are 46, 22, 38 and 10 for pages 0 to 3.
int32_t ConfigFocusCount(int32_t page) {
  if (page < 0 || page >= kPages) return 0;
  return kHeadCount + kPagePoints[page].count + kTailCount;
}

// Takes the index through head, page and tail in turn. On the Text page index 20 becomes 14 after
// the head and 2 after the twelve page points, which is {1177, 688}. An index out of range gives
// {0, 0}, including the -1 that stands for no focus.
plat::Point ConfigFocusPoint(int32_t page, int32_t index) {
  const int32_t count = ConfigFocusCount(page);
  if (index < 0 || index >= count) return {0, 0};
  if (index < kHeadCount) return kHeadPoints[index];
  index -= kHeadCount;
  if (index < kPagePoints[page].count) return kPagePoints[page].points[index];
  return kTailPoints[index - kPagePoints[page].count];
}

// The quick-save test comes first, so it decides when both flags are set. The result is an index
// into the head points and serves as the first argument of ConfigStepFocus.
int32_t ConfigFirstFocus(bool noQuickSave, bool fromTitle) {
  if (noQuickSave) return 2;
  return fromTitle ? 1 : 0;
}

// Only the end that lies in the step's direction is tested. On the Text page, going down from 21
// gives first, and going up from first gives 21. Going up from -1 also lands on the last point; a
// step down expects focus to be no lower than first - 1.
int32_t ConfigStepFocus(int32_t page, int32_t focus, int32_t step, int32_t first) {
  const int32_t last = ConfigFocusCount(page) - 1;
  focus += step;
  if (step < 0 && focus < first) return last;
  if (step > 0 && focus > last) return first;
  return focus;
}

// Both blocks are only read, so a caller can compare a copy taken earlier with the live data.
TableSelectionChange CompareTableSelections(const SystemData& before, const SystemData& now) {
  TableSelectionChange c;
  auto differs = [&](int32_t offset) {
    return ReadSetting(before, offset, W::kInt) != ReadSetting(now, offset, W::kInt);
  };
  c.images = differs(FIELD(imageTableVariant));
  c.bgm = differs(FIELD(bgmTableVariant));
  // A change in the sound-effect or fourth table has no flag of its own and shows only here, so
  // any can be true while images and bgm are both false.
  c.any = c.images || c.bgm || differs(FIELD(seTableVariant)) ||
          differs(FIELD(fourthTableVariant));
  return c;
}
