// Every setting the configuration screen edits, as tables over the bytes of the system-data
// block: the field (by its offset in "system.dat"), width, values, default, the controls that
// edit it, its hint key and what changing it does at once; with the slider maps, the hint keys
// of every page, the keyboard focus points and the comparison of the table selections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/system_data.h"
#include "platform/window/window.h"

// The tables hold the offset of each field, taken from its name in SystemData, so that one
// read and one write serve every row whatever its width.
enum class SettingWidth : uint8_t { kByte, kInt };

int32_t ReadSetting(const SystemData& s, int32_t offset, SettingWidth width);
void WriteSetting(SystemData& s, int32_t offset, SettingWidth width, int32_t value);

// What a change made on the screen does at once, besides storing the value.
enum class SettingEffect : uint8_t {
  kNone,
  kScreenMode,        // the windowed flag set and the device made again in the new style
  kMessageFonts,      // the message fonts rebuilt with the current face
  kBgmSwitch,         // the current BGM stopped or started from its beginning
  kStopSeWhenOff,     // the sound-effect channel stopped when switched off
  kStopBgcvWhenOff,   // the background voice stopped when switched off
  kBgmVolume,
  kSeVolume,
  kSystemSeVolume,
  kVoiceVolume,       // with the last test voice's character
  kBgcvVolume,
  kCharacterVolume,   // the voice volume with the slot's character
};

// One control of an option group: clicking it stores value at its field.
struct ConfigOption {
  int32_t page;
  int32_t id;
  int32_t offset;
  SettingWidth width;
  int32_t value;
  const char* hintKey;
  SettingEffect effect;
  // A second byte set with the value (the scaled-window flag of the screen mode); -1 none.
  int32_t alsoOffset = -1;
  int32_t alsoValue = 0;
};

// A switch: one byte flipped between 0 and 1 by a click.
struct ConfigSwitch {
  int32_t page;
  int32_t id;
  int32_t offset;
  const char* hintKey;
  SettingEffect effect;
};

struct ConfigSliderDef {
  int32_t slider;
  int32_t page;
  int32_t offset;  // an i32 field
  int32_t defaultValue;
  plat::Rect track;  // height 25
  int32_t digitX, digitY;
  SettingEffect effect;
};

// A stored default of a field that Default resets (the message face and the screen mode are
// not among them).
struct ConfigDefault {
  int32_t offset;
  SettingWidth width;
  int32_t value;
};

constexpr int32_t kConfigSliderCount = 16;

extern const ConfigOption kConfigOptions[];
extern const size_t kConfigOptionCount;
extern const ConfigSwitch kConfigSwitches[];
extern const size_t kConfigSwitchCount;
extern const ConfigSliderDef kConfigSliders[kConfigSliderCount];
// Every default that Default writes, for the check that it does.
const ConfigDefault* ConfigDefaults(size_t* count);

// Null when id is no control of that kind on the page.
const ConfigOption* FindConfigOption(int32_t page, int32_t id);
const ConfigSwitch* FindConfigSwitch(int32_t page, int32_t id);
// The control that shows the field's current value; -1 when none does (right-button values 1
// and 8, or a value no control stands for).
int32_t ConfigSelectedControl(const SystemData& s, const ConfigOption& anyOfGroup);

// Track width W of a slider: 218 for 0..4, 271 for 5..10, 190 for 11..15.
int32_t ConfigTrackWidth(int32_t slider);
// The value at a cursor x, clamped to the track; the knob's offset on the track for a value.
int32_t ConfigSliderValue(int32_t slider, int32_t cursorX);
int32_t ConfigKnobOffset(int32_t slider, int32_t value);
// Hundreds, tens and units shown for a value; -1 for a blank leading place.
void ConfigDigits(int32_t value, int32_t out[3]);
// A value digit's cell in the sheet and the step from one place to the next: cells tall enough
// for a digit a player reads at a glance, in a row from x 912 of the sheet's top.
constexpr int32_t kConfigDigitWidth = 12, kConfigDigitHeight = 13;
plat::Rect ConfigDigitSource(int32_t digit);
constexpr plat::Rect kConfigKnobSource{918, 58, 936, 83};
constexpr plat::Rect kConfigKnobDraggedSource{918, 83, 936, 108};

// The hint key of button id on a page; ids outside 0..99 take entry 0, the empty key.
const char* ConfigHintKey(int32_t page, int32_t id);
// Line 1 before the first '$', line 2 after it (further '$' kept).
struct ConfigHintLines {
  std::string first, second;
};
ConfigHintLines SplitConfigHint(const char* text);

// Keyboard focus points of a page, in focus order.
int32_t ConfigFocusCount(int32_t page);
plat::Point ConfigFocusPoint(int32_t page, int32_t index);
// 2 without quick saves, else 1 from the title, else 0: the absent Save and Load are skipped.
int32_t ConfigFirstFocus(bool noQuickSave, bool fromTitle);
// The focus after an up (-1) or down (+1) step, wrapping past either end to the other.
int32_t ConfigStepFocus(int32_t page, int32_t focus, int32_t step, int32_t first);

// The four resource-table selections (offsets 340..352).
struct TableSelectionChange {
  bool any = false, images = false, bgm = false;
};
TableSelectionChange CompareTableSelections(const SystemData& before, const SystemData& now);
