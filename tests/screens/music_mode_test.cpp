// The music mode's tables: the time and volume digits, the slider's mapping, the song table and
// the order in which keys, wheel and mouse buttons stand in for the buttons.
#include "screens/music_mode.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace {

// The value lies one past the digits 0 to 9, so a row can tell a blank place from a shown zero:
// {B, 0, 0, 0} is a time of 0:00 without its tens of minutes.
constexpr int32_t B = 10;  // the blank digit

// The places are tens of minutes, minutes, tens of seconds and seconds, and just the first goes
// blank at zero: 60 gives {B, 1, 0, 0}, 605 gives {1, 0, 0, 5}. A negative time counts as 0. The
// last digit of INT64_MAX may be taken with % 10 directly, because 60 is a multiple of 10.
TEST(MusicModeTables, TimeDigits) {
  struct Case {
    int64_t seconds;
    std::array<int32_t, 4> digits;
  } cases[] = {
      {0, {B, 0, 0, 0}},       {5, {B, 0, 0, 5}},          {59, {B, 0, 5, 9}},
      {60, {B, 1, 0, 0}},      {605, {1, 0, 0, 5}},        {-3, {B, 0, 0, 0}},
      {99 * 60 + 59, {9, 9, 5, 9}},
      {100 * 60 + 7, {9, 9, 0, 7}},  // the minutes stop at 99, the seconds go on
      {INT64_MAX, {9, 9, int32_t(INT64_MAX % 60 / 10), int32_t(INT64_MAX % 10)}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.digits, SongTimeDigits(c.seconds)) << c.seconds;
}

TEST(MusicModeTables, VolumeDigitsBlankLeadingZeros) {
  struct Case {
    int32_t volume;
    std::array<int32_t, 3> digits;
  } cases[] = {{0, {B, B, 0}}, {5, {B, B, 5}}, {50, {B, 5, 0}}, {100, {1, 0, 0}}, {99, {B, 9, 9}}};
  for (const Case& c : cases) EXPECT_EQ(c.digits, SongVolumeDigits(c.volume)) << c.volume;
}

// The pointer covers volumes from 824 to 975 and is clamped outside. The rows beside the ends
// matter: 825 must already give 1 and 974 must still give 99. The knob has its own range, 814 to
// 966, so the two functions are no exact inverses.
TEST(MusicModeTables, TheSliderMapsPointerToVolumeAndVolumeToKnob) {
  struct Case {
    int32_t x, volume;
  } cases[] = {{0, 0}, {823, 0}, {824, 0}, {825, 1}, {899, 50}, {974, 99}, {975, 100}, {2000, 100}};
  for (const Case& c : cases) EXPECT_EQ(c.volume, SongVolumeAt(c.x)) << c.x;
  EXPECT_EQ(814, SongKnobX(0));
  EXPECT_EQ(966, SongKnobX(100));
}

TEST(MusicModeTables, SongTable) {
  for (int32_t s = 0; s < kSongCount; ++s) {
    const SongRow row = SongTable(s);
    EXPECT_EQ(s + 1, row.bgmId);
    EXPECT_EQ(s, row.titleIndex);
    const std::array<int32_t, 3> credits{row.credit[0], row.credit[1], row.credit[2]};
    // Picked by the zero-based index, so the songs with credits are those with bgmId 1, 25 and 26.
    const std::array<int32_t, 3> want = s == 0 || s == 24 ? std::array<int32_t, 3>{1, 2, 3}
                                        : s == 25         ? std::array<int32_t, 3>{1, 1, 3}
                                                          : std::array<int32_t, 3>{0, 0, 0};
    EXPECT_EQ(want, credits) << s;
  }
}

TEST(MusicModeTables, InputOverridesInTheirOrderTheLaterWinning) {
  constexpr uint32_t kRightButton = 0x2, kMiddle = 0x4, kWheelForward = 0x10,
                     kWheelBack = 0x20, kCancel = 0x2000, kLeftKey = 0x40000,
                     kRightKey = 0x80000, kMeshide = 0x100000, kPage = 0x1000000,
                     kSkip = 0x2000000, kAuto = 0x4000000;
  struct Case {
    const char* what;
    int32_t id;
    // The values run in this order: bits held down, bits just released, pointer over the
    // transport, player idle. That is why kMiddle acts in the second place and does nothing in the
    // first.
    SongInput in;
    int32_t want;
  } cases[] = {
      {"nothing", -1, {}, -1},
      {"a click stays", 17, {}, 17},
      {"right button released", -1, {0, kRightButton}, kSongClose},
      {"cancel", 5, {kCancel, 0}, kSongClose},
      {"hide key while idle", -1, {kMeshide, 0, false, true}, kSongPlay},
      {"hide key while playing", -1, {kMeshide, 0, false, false}, kSongPause},
      {"left key", -1, {kLeftKey, 0}, kSongPrevious},
      {"wheel forward", -1, {kWheelForward, 0}, kSongPrevious},
      {"right key", -1, {kRightKey, 0}, kSongNext},
      {"wheel back", -1, {kWheelBack, 0}, kSongNext},
      {"page key", -1, {kPage, 0}, kSongPlay},
      {"page key over the transport", -1, {kPage, 0, true, true}, -1},
      {"page key over the transport keeps its click", kSongStop, {kPage, 0, true, true}, kSongStop},
      {"skip", -1, {kSkip, 0}, kSongStop},
      {"auto", -1, {kAuto, 0}, kSongContinuous},
      {"middle released while playing", -1, {0, kMiddle, false, false}, kSongPause},
      {"middle released while idle", -1, {0, kMiddle, false, true}, kSongPlay},
      {"middle release wins over auto", -1, {kAuto, kMiddle, false, false}, kSongPause},
      {"auto wins over skip", -1, {kSkip | kAuto, 0}, kSongContinuous},
      {"skip wins over the page key", -1, {kPage | kSkip, 0}, kSongStop},
      {"right key wins over left key and cancel", -1, {kLeftKey | kRightKey | kCancel, 0},
       kSongNext},
      {"a held middle button is no release", -1, {kMiddle, 0}, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, OverrideSongInput(c.id, c.in)) << c.what;
}

TEST(MusicModeTables, FocusPointsLieOnTheirButtons) {
  // The songs' points lie inside their buttons, in order.
  for (int32_t s = 0; s < kSongCount; ++s) {
    // Three other focus points come before those of the songs, hence the offset.
    const plat::Point p = kSongFocusPoints[3 + s];
    // Eight songs to a row, 155 pixels across and 62 down. Song 9 is column 1 of row 1, so its
    // button starts at 186, 167 and covers 133 by 48 pixels, right and bottom edges excluded.
    const int32_t left = 31 + 155 * (s % 8), top = 105 + 62 * (s / 8);
    EXPECT_TRUE(p.x >= left && p.x < left + 133 && p.y >= top && p.y < top + 48) << s;
  }
}

}  // namespace
