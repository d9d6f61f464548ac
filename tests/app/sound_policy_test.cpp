// Volume table and effective volumes, voice slots, fade lengths and the choice of system voices.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "app/sound_policy.h"
#include "foundation/util.h"

namespace {

// Entry 0 is pinned by itself because the logarithm of 0 is not finite; it holds the floor,
// -10000. The other entries are 2000 * log10(v / 100), which is in hundredths of a decibel.
TEST(SoundVolume, EveryTableEntryFollowsTheDecibelFormula) {
  EXPECT_EQ(kVolumeAttenuation[0], -10000);
  for (int v = 1; v <= 100; ++v) {
    // log10 of v less 2 keeps the powers of ten exact.
    const long double exact = 2000.0L * (std::log10(static_cast<long double>(v)) - 2.0L);
    // Truncation goes toward zero, so volume 40, exactly about -795.88, must be stored as -795 and
    // not -796.
    EXPECT_EQ(kVolumeAttenuation[v], int32_t(std::trunc(exact))) << "volume " << v;
  }
}

TEST(SoundVolume, PinnedEntriesAndEffectiveVolumes) {
  struct Row {
    int32_t master, volume, slot;  // slot -1: not a voice
    int32_t attenuation;
  };
  // The rows trace through whole percentages: 100 * 80 / 100 = 80, then 80 * 50 / 100 = 40, whose
  // attenuation is -795. The limit applies to the product and not to each factor: 200 * 30 / 100
  // gives 60, hence -443. With three times INT32_MAX, the first quotient times the third factor
  // would overflow 64 bits, so it has to be bounded on the way.
  const Row rows[] = {
      {100, 1, -1, -4000},  {100, 10, -1, -2000},   {100, 25, -1, -1204}, {100, 40, -1, -795},
      {100, 50, -1, -602},  {100, 100, -1, 0},      {50, 50, -1, -1204},  {0, 100, -1, -10000},
      {100, 0, -1, -10000}, {100, 80, 50, -795},    {100, 100, 0, -10000},
      // 99 x 99 / 100 = 98, then 98 x 99 / 100 = 97: two truncating divisions.
      {99, 99, 99, -26},
      // Stored values outside 0..100 are held at the ends, never read outside the table.
      {200, 100, -1, 0},    {200, 30, -1, -443},   {-5, 100, -1, -10000},
      {100, -5, -1, -10000}, {100, 100, 300, 0},    {100, 50, 300, 0},    {-100, 50, -100, -10000},
      {INT32_MAX, INT32_MAX, -1, 0}, {INT32_MIN, INT32_MAX, -1, -10000},
      {INT32_MAX, INT32_MAX, INT32_MAX, 0}};
  for (const Row& r : rows) {
    // A negative slot picks the two-factor function, so the row with slot -100 goes through
    // EffectiveVolume as well.
    const int32_t effective = r.slot < 0 ? EffectiveVolume(r.master, r.volume)
                                         : EffectiveVoiceVolume(r.master, r.volume, r.slot);
    EXPECT_GE(effective, 0);
    EXPECT_LE(effective, 100);
    EXPECT_EQ(VolumeToAttenuation(effective), r.attenuation)
        << r.master << " " << r.volume << " " << r.slot;
  }
  EXPECT_EQ(VolumeToAttenuation(101), 0);
  EXPECT_EQ(VolumeToAttenuation(-1), -10000);
  EXPECT_EQ(VolumeToAttenuation(INT64_MIN), -10000);
}

// Characters 1 to 4 have slots 0 to 3 to themselves, the tested ones from 5 to 119 share slot 4,
// and -1 marks a character without a slot.
TEST(SoundVolume, VoiceSlotsOfCharacters) {
  const struct {
    int32_t character, slot;
  } rows[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {7, 4},
              {119, 4}, {120, -1}, {-1, -1}, {INT32_MIN, -1}, {INT32_MAX, -1}};
  for (const auto& r : rows) EXPECT_EQ(GetVoiceSlot(r.character), r.slot) << r.character;
}

// Zero selects the default of 120 frames. Other lengths are milliseconds * 60 / 1000, truncated
// and raised to at least 1: 34 gives 2.04, so 2, while 16 gives 0.96 and still fades for 1 frame.
// INT32_MAX * 60 exceeds 32 bits, so the product needs a wider type.
TEST(SoundFade, LengthInFramesFromTheScriptFlag) {
  const struct {
    int32_t milliseconds;
    uint32_t frames;
  } rows[] = {{0, 120},          {500, 30},        {1000, 60},         {1, 1},
              {16, 1},           {17, 1},          {34, 2},            {-500, 1},
              {-1, 1},           {INT32_MIN, 1},   {INT32_MAX, 128849018}};
  for (const auto& r : rows) EXPECT_EQ(BgmFadeFrames(r.milliseconds), r.frames) << r.milliseconds;
}

// Voice numbers of the speakers for the events that the rows below use.
int32_t VoiceOf(int32_t event) {
  // -1 means that the event has no voice; -2 marks an event missing from this switch, which the
  // ASSERT_NE in the test turns into a failure.
  switch (event) {
    case 0: return 9001;
    case 14: return 9010;
    case 40: return -1;
    case 5: return -1;
    default: return -2;
  }
}

TEST(SystemVoices, FixedSpeakerOrNothingForEverySettingAndEvent) {
  // Settings 1..4 name characters 1..4; every other setting, 7 and -3 included, is random.
  const int32_t events[] = {0, 5, 14, 40, 41, -1, INT32_MIN};
  for (int32_t setting = -3; setting <= 7; ++setting) {
    for (int32_t event : events) {
      SeedRandom(77);
      SystemVoice chosen;
      const bool played = ChooseSystemVoice(setting, event, &chosen);
      // Events outside 0..40 must be refused before any table lookup, so they count as having no
      // voice.
      const int32_t voice = event >= 0 && event <= 40 ? VoiceOf(event) : -1;
      ASSERT_NE(voice, -2);
      EXPECT_EQ(played, voice != -1) << setting << " " << event;
      if (!played) continue;
      EXPECT_EQ(chosen.voice, voice);
      if (setting >= 1 && setting <= 4) {
        EXPECT_EQ(chosen.character, setting);
      } else {
        EXPECT_GE(chosen.character, 1);
        EXPECT_LE(chosen.character, 4);
      }
    }
  }
}

TEST(SystemVoices, RandomSpeakerFollowsTheLowSixteenBitsOfOneDraw) {
  std::set<int32_t> seen;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SeedRandom(seed);
    const uint32_t draw = Random();
    const uint32_t after = Random();
    // Reseeding replays the sequence, so the choice below has to consume the same value that was
    // read into draw.
    SeedRandom(seed);
    SystemVoice chosen;
    ASSERT_TRUE(ChooseSystemVoice(0, 14, &chosen));
    // Four candidates in list order: characters 1, 2, 3, 4.
    EXPECT_EQ(chosen.character, int32_t((draw & 0xFFFF) % 4) + 1) << seed;
    EXPECT_EQ(chosen.voice, 9010);
    // The next value matches the second one of the sequence only if the choice took exactly one.
    EXPECT_EQ(Random(), after) << "one draw per choice";
    seen.insert(chosen.character);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(SystemVoices, VoiceTableRows) {
  const struct {
    int32_t event, voice;
  } rows[] = {{0, 9001},  {1, 9022},  {4, 9025},  {5, -1},   {6, 9026},  {7, 9027},
              {8, -1},    {10, -1},   {11, 9031}, {12, 9030}, {13, 9032}, {14, 9010},
              {15, -1},   {24, -1},   {25, 9052}, {26, 9050}, {27, 9051}, {30, -1},
              {31, 9033}, {35, -1},   {36, 9053}, {38, -1},   {39, 9021}, {40, -1}};
  for (int32_t row = 0; row < kSystemVoiceSpeakers; ++row) {
    // Rows 0 to 3 belong to characters 1 to 4 and share the same voice numbers; any further row
    // has no speaker and answers -1.
    EXPECT_EQ(kSystemVoiceSpeaker[row], row < 4 ? row + 1 : -1);
    for (const auto& r : rows)
      EXPECT_EQ(SystemVoiceNumber(row, r.event), row < 4 ? r.voice : -1) << row << " " << r.event;
  }
}

}  // namespace
