// The configuration screen's setting tables: the fields they name by offset, the slider maps,
// the digits, the hint keys and their split, the focus order, the defaults Default writes, and
// the table selections compared on leaving.
#include "screens/config_settings.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "app/quillon.h"
#include "screens/config_layout.h"

namespace {

// Every offset the tables name is the field of the block that the rest of the program reads.
TEST(ConfigSettings, OffsetsNameTheFieldsTheProgramReads) {
  // The left column is typed as plain numbers and the right comes from the compiler, so inserting,
  // removing or resizing a field in SystemData makes the rows behind it fail until numbers and
  // struct agree again.
  struct Case {
    int32_t offset;
    size_t field;
  } cases[] = {
      {5, offsetof(SystemData, bgmOff)},          {6, offsetof(SystemData, voiceOff)},
      {7, offsetof(SystemData, seOff)},           {8, offsetof(SystemData, systemSeOff)},
      {9, offsetof(SystemData, movieSoundOff)},   {10, offsetof(SystemData, bgcvOff)},
      {16, offsetof(SystemData, bgmVolume)},      {20, offsetof(SystemData, voiceVolume)},
      {24, offsetof(SystemData, seVolume)},       {28, offsetof(SystemData, systemSeVolume)},
      {32, offsetof(SystemData, movieVolume)},    {36, offsetof(SystemData, bgcvVolume)},
      {40, offsetof(SystemData, voiceCutOnAdvance)}, {41, offsetof(SystemData, voiceLoop)},
      {42, offsetof(SystemData, charaVoiceOff)},  {92, offsetof(SystemData, charaVoiceVolume)},
      {293, offsetof(SystemData, skipOption)},    {294, offsetof(SystemData, readTextColour)},
      {296, offsetof(SystemData, screenEffects)}, {297, offsetof(SystemData, skipEffects)},
      {298, offsetof(SystemData, noQuery)},       {314, offsetof(SystemData, antialias)},
      {318, offsetof(SystemData, stopAutoAtChoice)}, {319, offsetof(SystemData, stopSkipAtChoice)},
      {320, offsetof(SystemData, scaledWindow)},  {324, offsetof(SystemData, displayMode)},
      {328, offsetof(SystemData, textShadow)},    {332, offsetof(SystemData, textEdge)},
      {336, offsetof(SystemData, autoCancel)},    {337, offsetof(SystemData, autoSaveAtChoice)},
      {340, offsetof(SystemData, imageTableVariant)}, {344, offsetof(SystemData, bgmTableVariant)},
      {348, offsetof(SystemData, seTableVariant)}, {352, offsetof(SystemData, fourthTableVariant)},
      {356, offsetof(SystemData, textSpeed)},     {360, offsetof(SystemData, novelTextSpeed)},
      {364, offsetof(SystemData, autoWait)},      {368, offsetof(SystemData, novelAutoWait)},
      {372, offsetof(SystemData, windowOpacity)}, {380, offsetof(SystemData, rightButtonAction)},
      {389, offsetof(SystemData, showCount)},     {392, offsetof(SystemData, systemVoiceChara)},
  };
  // The cast brings the signed table offset to the type of offsetof, and the offset is streamed so
  // that a failing row can be found.
  for (const Case& c : cases) EXPECT_EQ(size_t(c.offset), c.field) << c.offset;

  // Writing through the tables reaches the named field, in its width.
  SystemData s{};
  // The four bytes of 0x01020304 all differ, so a write that is too narrow, misplaced or in the
  // wrong byte order shows up in the field.
  WriteSetting(s, 372, SettingWidth::kInt, 0x01020304);
  EXPECT_EQ(0x01020304, s.windowOpacity);
  // noQuery starts at 298, so 298 + 8 = 306 is its element 8. Element 7 is checked as well, to
  // catch an index that is off by one.
  WriteSetting(s, 298 + 8, SettingWidth::kByte, 1);
  EXPECT_EQ(1, s.noQuery[8]);
  EXPECT_EQ(0, s.noQuery[7]);
  // Read after the byte write above, so it also shows that the write left the earlier setting
  // alone.
  EXPECT_EQ(0x01020304, ReadSetting(s, 372, SettingWidth::kInt));
  // Past the block nothing is read or written.
  WriteSetting(s, 742, SettingWidth::kInt, 7);
  // The value 7 was offered just before; getting 0 back means the write was dropped and the read
  // falls back to zero.
  EXPECT_EQ(0, ReadSetting(s, 742, SettingWidth::kInt));
}

// Writes 0x5A through a row into a block of 0xAB bytes: the field the row is meant to show
// takes the value in its own width, and no other byte of the block changes.
void ExpectWritesOnly(int32_t offset, SettingWidth width, size_t fieldOffset, size_t fieldSize) {
  // These two checks do not stop the function, so the byte scan below still runs and shows where a
  // wrong row really writes. The callers' traces name the row.
  EXPECT_EQ(fieldOffset, size_t(offset));
  // A row's width must equal the size of its field: four bytes for kInt, one for kByte. A byte row
  // on an int field would leave three old bytes in place.
  EXPECT_EQ(fieldSize, width == SettingWidth::kInt ? 4u : 1u);
  SystemData s;
  // Filling the raw memory gives padding a known value too, so a stray write there is seen as
  // well. 0x5A differs from 0xAB, which makes a written byte stand out.
  std::memset(static_cast<void*>(&s), 0xAB, sizeof s);
  WriteSetting(s, offset, width, 0x5A);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&s);
  for (size_t i = 0; i < sizeof s; ++i) {
    const bool inField = i >= fieldOffset && i < fieldOffset + fieldSize;
    if (!inField) {
      EXPECT_EQ(0xAB, bytes[i]) << "byte " << i;
    }
  }
  // Starting from zero lets one copy serve both sizes: on a little-endian machine a byte field
  // fills only the low byte and gives 0x5A. For an int field all four bytes are replaced, so a
  // write of one byte would read back as 0xABABAB5A and fail.
  int32_t value = 0;
  std::memcpy(&value, bytes + fieldOffset, fieldSize);
  EXPECT_EQ(0x5A, value);
}

// Expands to two initialisers, the offset and size that end a Case row. It also accepts an array
// element: AT(noQuery[3]) gives the offset of that element and the size of one element, not of the
// whole array.
#define AT(field) offsetof(SystemData, field), sizeof(SystemData::field)

// Each control writes the field it shows and nothing beside it; every row of the tables is
// listed here, so a row added or moved must say which field it stands for.
TEST(ConfigSettings, EachControlWritesTheFieldItShows) {
  // One row shape serves the three lists below; in the slider list, id holds the slider's number
  // instead of a control id.
  struct Case {
    int32_t page, id;
    size_t offset, size;
  };
  // Rows that share a field are the choices of one group. The same id can stand on several pages,
  // so a control is identified by page and id together: 11 is skipOption on page 1 and displayMode
  // on page 0.
  const Case options[] = {
      {1, 11, AT(skipOption)},        {1, 12, AT(skipOption)},
      {1, 13, AT(readTextColour)},    {1, 14, AT(readTextColour)},
      {1, 15, AT(antialias)},         {1, 16, AT(antialias)},
      {1, 17, AT(textEdge)},          {1, 18, AT(textEdge)},
      {1, 19, AT(textShadow)},        {1, 20, AT(textShadow)},
      {0, 11, AT(displayMode)},       {0, 13, AT(displayMode)},
      {0, 16, AT(screenEffects)},     {0, 17, AT(screenEffects)},
      {0, 18, AT(skipEffects)},       {0, 19, AT(skipEffects)},
      {0, 20, AT(stopAutoAtChoice)},  {0, 21, AT(stopAutoAtChoice)},
      {0, 22, AT(stopSkipAtChoice)},  {0, 23, AT(stopSkipAtChoice)},
      {0, 24, AT(autoSaveAtChoice)},  {0, 25, AT(autoSaveAtChoice)},
      {0, 26, AT(autoCancel)},        {0, 27, AT(autoCancel)},
      {0, 30, AT(showCount)},         {0, 31, AT(showCount)},
      {0, 49, AT(rightButtonAction)}, {0, 51, AT(rightButtonAction)},
      {0, 52, AT(rightButtonAction)}, {0, 53, AT(rightButtonAction)},
      {0, 54, AT(rightButtonAction)}, {0, 55, AT(rightButtonAction)},
      {0, 56, AT(rightButtonAction)}, {2, 21, AT(voiceCutOnAdvance)},
      {2, 22, AT(voiceCutOnAdvance)}, {2, 23, AT(voiceLoop)},
      {2, 24, AT(voiceLoop)},         {2, 25, AT(systemVoiceChara)},
      {2, 26, AT(systemVoiceChara)},  {2, 27, AT(systemVoiceChara)},
      {2, 28, AT(systemVoiceChara)},  {2, 29, AT(systemVoiceChara)},
  };
  // The lookup below only proves that the listed rows exist. Comparing the counts is what makes an
  // option added to the table, but not listed here, fail.
  ASSERT_EQ(std::size(options), kConfigOptionCount);
  for (const Case& c : options) {
    SCOPED_TRACE(testing::Message() << "option " << c.page << " " << c.id);
    const ConfigOption* o = FindConfigOption(c.page, c.id);
    // Must stop the test, because the row is dereferenced on the next line.
    ASSERT_NE(nullptr, o);
    ExpectWritesOnly(o->offset, o->width, c.offset, c.size);
    // A screen mode option names a second field, the scaledWindow byte, which gets the same check.
    // For other effects -1 marks that there is no second field.
    if (o->effect == SettingEffect::kScreenMode) {
      ExpectWritesOnly(o->alsoOffset, SettingWidth::kByte, AT(scaledWindow));
    } else {
      EXPECT_EQ(-1, o->alsoOffset);
    }
  }

  const Case switches[] = {
      {2, 11, AT(bgmOff)},           {2, 12, AT(seOff)},           {2, 13, AT(systemSeOff)},
      {2, 14, AT(movieSoundOff)},    {2, 15, AT(voiceOff)},        {2, 16, AT(bgcvOff)},
      {2, 31, AT(charaVoiceOff[0])}, {2, 32, AT(charaVoiceOff[1])}, {2, 33, AT(charaVoiceOff[2])},
      {2, 34, AT(charaVoiceOff[3])}, {2, 35, AT(charaVoiceOff[4])}, {0, 35, AT(noQuery[1])},
      {0, 36, AT(noQuery[2])},       {0, 37, AT(noQuery[3])},      {0, 38, AT(noQuery[4])},
      {0, 39, AT(noQuery[5])},       {0, 40, AT(noQuery[6])},      {0, 41, AT(noQuery[7])},
      {0, 42, AT(noQuery[8])},       {0, 43, AT(noQuery[9])},      {0, 44, AT(noQuery[10])},
      {0, 45, AT(noQuery[11])},      {0, 46, AT(noQuery[12])},     {0, 47, AT(noQuery[13])},
  };
  // Same guard as for the options: a new switch needs a row here before the test passes again.
  ASSERT_EQ(std::size(switches), kConfigSwitchCount);
  for (const Case& c : switches) {
    SCOPED_TRACE(testing::Message() << "switch " << c.page << " " << c.id);
    const ConfigSwitch* s = FindConfigSwitch(c.page, c.id);
    ASSERT_NE(nullptr, s);
    // A switch row carries no width, so kByte is given here and each field behind a switch has to
    // be one byte in size.
    ExpectWritesOnly(s->offset, SettingWidth::kByte, c.offset, c.size);
  }

  // Sliders by number, on their pages.
  const Case sliders[kConfigSliderCount] = {
      {1, 0, AT(autoWait)},          {1, 1, AT(novelAutoWait)},       {1, 2, AT(textSpeed)},
      {1, 3, AT(novelTextSpeed)},    {1, 4, AT(windowOpacity)},       {2, 5, AT(bgmVolume)},
      {2, 6, AT(seVolume)},          {2, 7, AT(systemSeVolume)},      {2, 8, AT(movieVolume)},
      {2, 9, AT(voiceVolume)},       {2, 10, AT(bgcvVolume)},         {2, 11, AT(charaVoiceVolume[0])},
      {2, 12, AT(charaVoiceVolume[1])}, {2, 13, AT(charaVoiceVolume[2])},
      {2, 14, AT(charaVoiceVolume[3])}, {2, 15, AT(charaVoiceVolume[4])},
  };
  // The array has a fixed length, so a row left out would be filled with zeros. It would then look
  // up slider 0 and expect page 0, while that slider is on page 1, and fail.
  for (const Case& c : sliders) {
    SCOPED_TRACE(testing::Message() << "slider " << c.id);
    // The table is indexed by slider number, so its order matters; the check of d.slider catches
    // rows that were swapped or inserted in the middle.
    const ConfigSliderDef& d = kConfigSliders[c.id];
    EXPECT_EQ(c.id, d.slider);
    EXPECT_EQ(c.page, d.page);
    ExpectWritesOnly(d.offset, SettingWidth::kInt, c.offset, c.size);
  }
}

// Sliders 0 to 3 run backwards, with the largest value at the left end. The rows fit max * (218 -
// p) / 218 with the fraction dropped: slider 2 at p = 1 gives 30 * 217 / 218 = 29.
TEST(ConfigSettings, SliderMapsBothWaysWithClamping) {
  struct Case {
    // p is the pointer's distance from the left end of the track, value is the setting it gives,
    // and knob is the distance at which that setting is drawn. Distances outside the track are
    // clamped: on slider 0, -40 acts as 0 and 500 as 218.
    int32_t slider, p, value, knob;
  } cases[] = {
      {0, 1, 298, 2},      {0, 0, 300, 0},     {0, 218, 0, 218},  {0, -40, 300, 0},
      {0, 500, 0, 218},    {1, 109, 150, 109}, {2, 0, 30, 0},     {2, 218, 0, 218},
      {3, 109, 15, 109},   {2, 1, 29, 8},      {4, 218, 100, 218}, {4, 109, 50, 109},
      {4, -1, 0, 0},       {5, 271, 100, 271}, {5, 135, 49, 132}, {10, 300, 100, 271},
      {11, 95, 50, 95},    {15, 190, 100, 190}, {15, -5, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slider " << c.slider << " p " << c.p);
    // Adding the track's left edge turns p into a screen position, which keeps the rows valid when
    // a track is moved.
    const int32_t left = kConfigSliders[c.slider].track.left;
    const int32_t value = ConfigSliderValue(c.slider, left + c.p);
    EXPECT_EQ(c.value, value);
    // The knob is worked out from the rounded value, not from p, so it may land beside the
    // pointer. Slider 5 at p = 135 gives 100 * 135 / 271 = 49, and 49 * 271 / 100 puts the knob at
    // 132.
    EXPECT_EQ(c.knob, ConfigKnobOffset(c.slider, value));
  }
  // The samples sit on both sides of the two places where the width changes, between sliders 4 and
  // 5 and between 10 and 11.
  EXPECT_EQ(218, ConfigTrackWidth(4));
  EXPECT_EQ(271, ConfigTrackWidth(5));
  EXPECT_EQ(271, ConfigTrackWidth(10));
  EXPECT_EQ(190, ConfigTrackWidth(11));
  // The width used in the arithmetic and the track rectangle are held apart, so they must agree or
  // the knob would miss the end of its track.
  for (const ConfigSliderDef& d : kConfigSliders)
    EXPECT_EQ(ConfigTrackWidth(d.slider), d.track.width()) << d.slider;
}

TEST(ConfigSettings, DigitsLeaveLeadingZerosBlank) {
  struct Case {
    // The places run from hundreds to units, and -1 means draw nothing there. Zero still shows its
    // units digit, and a zero inside a number is kept, as in 305.
    int32_t value;
    int32_t digits[3];
  } cases[] = {{0, {-1, -1, 0}}, {5, {-1, -1, 5}}, {50, {-1, 5, 0}}, {100, {1, 0, 0}},
               {305, {3, 0, 5}}};
  for (const Case& c : cases) {
    // Left without initial values, so ConfigDigits has to fill all three places, the blank ones
    // included.
    int32_t out[3];
    ConfigDigits(c.value, out);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(c.digits[i], out[i]) << c.value << " place " << i;
  }
  // Digit cells lie side by side from x = 912, so the right edge of 7 is the left edge of 8.
  const plat::Rect seven = ConfigDigitSource(7);
  EXPECT_EQ(912 + 7 * kConfigDigitWidth, seven.left);
  EXPECT_EQ(912 + 8 * kConfigDigitWidth, seven.right);
  EXPECT_EQ(0, seven.top);
  EXPECT_EQ(kConfigDigitHeight, seven.bottom);
}

TEST(ConfigSettings, HintSplitsAtTheFirstDollar) {
  // Only the first dollar is taken out; later ones stay in the second line. Text without a dollar
  // goes wholly into the first line, and a null pointer gives two empty lines just like empty
  // text.
  struct Case {
    const char* text;
    const char* first;
    const char* second;
  } cases[] = {{"one$two", "one", "two"}, {"a$b$c", "a", "b$c"}, {"whole", "whole", ""},
               {"$lower", "", "lower"},   {"", "", ""},          {nullptr, "", ""}};
  for (const Case& c : cases) {
    const ConfigHintLines l = SplitConfigHint(c.text);
    EXPECT_EQ(c.first, l.first);
    EXPECT_EQ(c.second, l.second);
  }
}

TEST(ConfigSettings, HintKeysPerPage) {
  // Low ids such as 1, 5, 8 and 10 name controls common to the pages, while higher ids depend on
  // the page: 11 has a different key on pages 0, 1 and 2 and none on page 3.
  struct Case {
    int32_t page, id;
    const char* key;
  } cases[] = {
      {0, 1, "cfgChangeGen"},  {3, 5, "cfgDefault"},     {2, 10, "cfgEndGame"},
      {1, 8, "cfgBack"},       {1, 11, "cfgGenSkip"},    {1, 15, "cfgGraAnti"},
      {1, 21, "cfgGraFont"},   {1, 22, "cfgGraFont"},    {0, 11, "cfgGraMode"},
      {0, 13, "cfgGraMode"},   {0, 36, "cfgGenQCLoad"},  {0, 47, "cfgGenQCJump"},
      {0, 49, "cfgGenRButton"}, {0, 57, "cfgGenRButton"}, {0, 30, "cfgGenCount"},
      {2, 11, "cfgSndBGM"},    {2, 15, "cfgSndCV"},      {2, 16, "cfgSndBGV"},
      {2, 18, "cfgSndSE"},     {2, 19, "cfgSndSysSE"},   {2, 20, "cfgSndBGV"},
      {2, 33, "cfgSndChara"},  {2, 43, "cfgSndChara"},   {2, 54, "cfgSndChara"},
      {2, 25, "cfgSndSysSERandom"}, {2, 27, "cfgSndSysSEChar"},
      {3, 11, ""},             {1, 40, ""},              {0, 100, ""},
      {0, -1, ""},             {4, 1, ""},
  };
  // EXPECT_STREQ tells a null pointer from an empty string, so an unknown page or id must yield a
  // real empty string.
  for (const Case& c : cases)
    EXPECT_STREQ(c.key, ConfigHintKey(c.page, c.id)) << c.page << " " << c.id;
}

TEST(ConfigSettings, FocusWrapsOverTheUsablePoints) {
  // Each count is the ten shared points plus the page's own controls: 10 + 36, 10 + 12, 10 + 28,
  // and 10 alone on page 3.
  EXPECT_EQ(46, ConfigFocusCount(0));
  EXPECT_EQ(22, ConfigFocusCount(1));
  EXPECT_EQ(38, ConfigFocusCount(2));
  EXPECT_EQ(10, ConfigFocusCount(3));
  // The result is the lowest index that focus may take: 1 passes over Save, and 2 passes over both
  // Save and Load.
  EXPECT_EQ(0, ConfigFirstFocus(false, false));
  EXPECT_EQ(1, ConfigFirstFocus(false, true));
  EXPECT_EQ(2, ConfigFirstFocus(true, true));
  struct Case {
    // A focus of -1 means nothing is focused yet: stepping forward lands on first, stepping back
    // on the last point. Wrapping returns to first, not to 0, so on page 3 with first = 2 a step
    // from 9 gives 2 and a step back from 2 gives 9.
    int32_t page, focus, step, first, next;
  } cases[] = {
      {1, -1, 1, 0, 0},  {1, -1, -1, 0, 21}, {1, 21, 1, 0, 0},  {1, 0, -1, 0, 21},
      {3, 1, 1, 2, 2},   {3, 2, -1, 2, 9},   {3, 9, 1, 2, 2},   {0, 0, 1, 1, 1},
      {2, 12, 1, 0, 13}, {2, 12, -1, 0, 11},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.next, ConfigStepFocus(c.page, c.focus, c.step, c.first))
        << c.page << " " << c.focus << " " << c.step;
  // The shared points: Save, Load, the tabs first; Default, Quit, Title, Close last.
  for (int32_t page = 0; page < 4; ++page) {
    // The page's own controls lie between the two shared groups, so the closing group is counted
    // back from the end.
    const int32_t n = ConfigFocusCount(page);
    EXPECT_EQ(290, ConfigFocusPoint(page, 0).x);
    EXPECT_EQ(1178, ConfigFocusPoint(page, 5).x);
    EXPECT_EQ(55, ConfigFocusPoint(page, n - 4).x);
    EXPECT_EQ(1237, ConfigFocusPoint(page, n - 1).x);
  }
}

// Which control stands for a stored value; the right button's 1 and 8 and an unknown system
// voice have none, and every full-screen mode shows on the full-screen-window control.
TEST(ConfigSettings, SelectedControlOfEachGroup) {
  struct Case {
    // groupId is the id of one control of the group; any member would do to find the shared field.
    int32_t page, groupId, offset;
    SettingWidth width;
    // The first control of a group does not always stand for 0: skipOption 0 selects 11, but
    // readTextColour 1 selects 13 and 0 selects 14. For the right button, values 2 to 7 map to
    // controls 51 to 56.
    int32_t value, control;
  } cases[] = {
      {0, 11, 324, SettingWidth::kInt, 0, 11},  {0, 11, 324, SettingWidth::kInt, 1, 13},
      {0, 11, 324, SettingWidth::kInt, 2, 13},  {0, 49, 380, SettingWidth::kInt, 0, 49},
      {0, 49, 380, SettingWidth::kInt, 1, -1},  {0, 49, 380, SettingWidth::kInt, 2, 51},
      {0, 49, 380, SettingWidth::kInt, 7, 56},  {0, 49, 380, SettingWidth::kInt, 8, -1},
      {1, 11, 293, SettingWidth::kByte, 0, 11}, {1, 11, 293, SettingWidth::kByte, 1, 12},
      {1, 13, 294, SettingWidth::kByte, 1, 13}, {1, 13, 294, SettingWidth::kByte, 0, 14},
      {1, 17, 332, SettingWidth::kInt, 1, 18},  {0, 20, 318, SettingWidth::kByte, 1, 20},
      {0, 20, 318, SettingWidth::kByte, 0, 21}, {2, 25, 392, SettingWidth::kInt, 0, 25},
      {2, 25, 392, SettingWidth::kInt, 4, 29},  {2, 25, 392, SettingWidth::kInt, 5, -1},
      {2, 21, 40, SettingWidth::kByte, 1, 21},
  };
  for (const Case& c : cases) {
    // A fresh zeroed block for each row keeps one case's value from reaching the next.
    SystemData s{};
    WriteSetting(s, c.offset, c.width, c.value);
    const ConfigOption* group = FindConfigOption(c.page, c.groupId);
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(c.control, ConfigSelectedControl(s, *group)) << c.offset << " = " << c.value;
  }
}

// Default writes every default of the tables and nothing else: the face, the screen mode, the
// player's name, the language and the finish option's flag stay as the play left them.
TEST(ConfigSettings, DefaultWritesEveryDefaultAndNothingElse) {
  auto app = std::make_unique<CQuillon>();
  // A block of zeros would hide a default of 0 that was never written. The fill must come before
  // the fields set below, since it overwrites the whole block.
  std::memset(static_cast<void*>(&app->system), 0xAB, sizeof app->system);
  std::strcpy(app->system.messageFontFace, "Kept Face");
  app->system.displayMode = 2;
  std::strcpy(app->system.playerName, "Someone");
  std::strcpy(app->system.languageCode, "ja_alt");
  // The finish option is kept in three places, here and in the game and persistent flags, and all
  // three get a value that the reset must preserve.
  app->system.finishOption = 2;
  app->system.statusBarHidden = 1;
  app->game.flags[kFlagFinishOption] = 2;
  app->persistent.globalFlags[kFlagFinishOption] = 2;
  app->ResetConfigValues();
  size_t count = 0;
  const ConfigDefault* d = ConfigDefaults(&count);
  // Without this lower bound an empty or cut-down table would let the loop below pass with little
  // or nothing checked.
  ASSERT_GT(count, 100u);
  for (size_t i = 0; i < count; ++i)
    EXPECT_EQ(d[i].value, ReadSetting(app->system, d[i].offset, d[i].width))
        << "offset " << d[i].offset;
  // These fields are checked one by one because the loop above only looks at offsets that the
  // defaults table contains.
  EXPECT_STREQ("Kept Face", app->system.messageFontFace);
  EXPECT_EQ(2, app->system.displayMode);
  EXPECT_STREQ("Someone", app->system.playerName);
  EXPECT_STREQ("ja_alt", app->system.languageCode);
  EXPECT_EQ(2, app->system.finishOption);
  EXPECT_EQ(1, app->system.statusBarHidden);
  EXPECT_EQ(2, app->game.flags[kFlagFinishOption]);
  EXPECT_EQ(2, app->persistent.globalFlags[kFlagFinishOption]);
  // Every slider's default is inside its range.
  for (const ConfigSliderDef& s : kConfigSliders) {
    // The upper limits go by slider number: 300 for 0 and 1, 30 for 2 and 3, and 100 for the rest,
    // as in the slider map cases.
    const int32_t max = s.slider <= 1 ? 300 : s.slider <= 3 ? 30 : 100;
    EXPECT_GE(s.defaultValue, 0);
    EXPECT_LE(s.defaultValue, max);
  }
}

TEST(ConfigSettings, TableSelectionsComparedOnLeaving) {
  struct Case {
    // A change at 340 also asks for images and one at 344 for bgm, while 348 and 352 set only any.
    // Offset 356 is the text speed, which is not a table selection and must report nothing.
    int32_t offset;
    bool any, images, bgm;
  } cases[] = {{340, true, true, false}, {344, true, false, true},  {348, true, false, false},
               {352, true, false, false}, {356, false, false, false}};
  for (const Case& c : cases) {
    // Both blocks start equal, so the single write below is the only difference the comparison can
    // find.
    SystemData before{}, now{};
    WriteSetting(now, c.offset, SettingWidth::kInt, 1);
    const TableSelectionChange t = CompareTableSelections(before, now);
    EXPECT_EQ(c.any, t.any) << c.offset;
    EXPECT_EQ(c.images, t.images) << c.offset;
    EXPECT_EQ(c.bgm, t.bgm) << c.offset;
  }
}

// The control each focus point stands on, in focus order: Save, Load, the four tabs, the
// page's controls, then Default, Quit, Title and Close.
TEST(ConfigSettings, EveryFocusPointLiesInItsControl) {
  // These are control ids listed by focus position, and the two orders differ: focus 0 is control
  // 6, and the last point is control 8.
  const std::vector<int32_t> head = {6, 7, 1, 2, 3, 4}, tail = {5, 10, 9, 8};
  // A page's order is not numeric either: page 2 starts with 21 to 24 before 11, and 25 comes
  // after 29. Adding a control to the focus order means placing its id here at the same position.
  const std::vector<int32_t> pages[4] = {
      {11, 13, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 35, 36,
       37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49, 51, 52, 53, 54, 55, 56},
      {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
      {21, 22, 23, 24, 11, 12, 13, 14, 15, 16, 18, 19, 20, 31,
       32, 33, 34, 35, 43, 44, 45, 46, 47, 26, 27, 28, 29, 25},
      {},
  };
  for (int32_t page = 0; page < 4; ++page) {
    std::vector<int32_t> ids = head;
    ids.insert(ids.end(), pages[page].begin(), pages[page].end());
    ids.insert(ids.end(), tail.begin(), tail.end());
    // Stops the test on a mismatch, because the loop below uses the focus index to read ids and
    // could run past its end.
    ASSERT_EQ(int32_t(ids.size()), ConfigFocusCount(page));
    for (int32_t i = 0; i < ConfigFocusCount(page); ++i) {
      plat::Rect r;
      // The rectangle is only worth testing when the lookup succeeds, so a control without one
      // ends the test here.
      ASSERT_TRUE(ConfigControlRect(page, ids[size_t(i)], &r)) << ids[size_t(i)];
      const plat::Point p = ConfigFocusPoint(page, i);
      // Left and top belong to the control, right and bottom do not, so a point on the border of
      // two touching controls counts for just one of them.
      EXPECT_TRUE(p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom)
          << "page " << page << " point " << i << " control " << ids[size_t(i)];
    }
  }
}

// The layout marks the control the tables name for every value of every option group, and
// shows every other control of the group as a button.
TEST(ConfigSettings, TheLayoutMarksTheControlTheTablesName) {
  // Each option takes a turn as the stored choice, so a group of two controls is laid out twice,
  // once for each.
  for (size_t i = 0; i < kConfigOptionCount; ++i) {
    const ConfigOption& o = kConfigOptions[i];
    SCOPED_TRACE(testing::Message() << "page " << o.page << " control " << o.id);
    // A new program object for each option keeps buttons and settings of the previous turn out of
    // this one.
    auto app = std::make_unique<CQuillon>();
    // The setting must be stored before SetConfigButtons runs, since the layout is built from the
    // stored value.
    WriteSetting(app->system, o.offset, o.width, o.value);
    app->SetConfigButtons(o.page);
    EXPECT_EQ(o.id, ConfigSelectedControl(app->system, o));
    for (size_t j = 0; j < kConfigOptionCount; ++j) {
      const ConfigOption& other = kConfigOptions[j];
      // Two options belong to the same group when both page and offset match; there is no separate
      // group number to compare.
      if (other.page != o.page || other.offset != o.offset) continue;
      // The id of the entry that Find returns is compared with the id asked for, so an entry with
      // another id counts as no button.
      const bool isButton = app->buttons.Find(other.id)->id == other.id;
      // The chosen control must not be a button and its siblings must be, so a layout that marks
      // none or several fails as well.
      EXPECT_EQ(other.id != o.id, isButton) << other.id;
    }
  }
}

}  // namespace
