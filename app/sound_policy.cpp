// Volume table, voice slots, system sounds and system voices.
#include "app/sound_policy.h"

#include <algorithm>
#include <cstdint>

#include "foundation/util.h"

// Turns volume settings into attenuations, maps characters to voice slots, picks the system voice
// for an event and converts fade lengths to frames. Volumes are held to 0..100 before they index
// this table, so a damaged setting cannot read past it. A system voice takes two steps: the
// speaker setting gives a character or a random choice, then that speaker's row gives the voice
// number for the event. The tables are constant; the one shared state is the random generator.
const int32_t kVolumeAttenuation[kVolumeSteps] = {
    -10000, -4000, -3397, -3045, -2795, -2602, -2443, -2309, -2193, -2091, -2000, -1917, -1841,
    -1772,  -1707, -1647, -1591, -1539, -1489, -1442, -1397, -1355, -1315, -1276, -1239, -1204,
    -1170,  -1137, -1105, -1075, -1045, -1017, -989,  -962,  -937,  -911,  -887,  -863,  -840,
    -817,   -795,  -774,  -753,  -733,  -713,  -693,  -674,  -655,  -637,  -619,  -602,  -584,
    -567,   -551,  -535,  -519,  -503,  -488,  -473,  -458,  -443,  -429,  -415,  -401,  -387,
    -374,   -360,  -347,  -334,  -322,  -309,  -297,  -285,  -273,  -261,  -249,  -238,  -227,
    -215,   -204,  -193,  -183,  -172,  -161,  -151,  -141,  -131,  -120,  -111,  -101,  -91,
    -81,    -72,   -63,   -53,   -44,   -35,   -26,   -17,   -8,    0};

namespace {

// Takes 64 bits so that callers can multiply two 32-bit settings and hold the result before it is
// narrowed.
int32_t HoldVolume(int64_t volume) {
  return int32_t(std::clamp<int64_t>(volume, 0, kVolumeSteps - 1));
}

// The voices of one speaker, by event; every speaker with voices has these.
constexpr int32_t kSpeakerVoices[kSystemVoiceEvents] = {
    9001, 9022, 9023, 9024, 9025, -1,   9026, 9027, -1,   -1,   -1,   9031, 9030, 9032,
    9010, -1,   -1,   -1,   -1,   -1,   -1,   -1,   -1,   -1,   -1,   9052, 9050, 9051,
    -1,   -1,   -1,   9033, -1,   -1,   -1,   -1,   9053, -1,   -1,   9021, -1};
// Rows 0..3 of kSystemVoiceSpeaker, which hold characters 1..4; a character put in a later row
// gets no voice unless this grows too.
constexpr int32_t kSpeakersWithVoices = 4;

}  // namespace

int32_t VolumeToAttenuation(int64_t volume) {
  return kVolumeAttenuation[HoldVolume(volume)];
}

int32_t EffectiveVolume(int32_t master, int32_t volume) {
  return HoldVolume(int64_t(master) * volume / 100);
}

int32_t EffectiveVoiceVolume(int32_t master, int32_t volume, int32_t slotVolume) {
  return HoldVolume(int64_t(EffectiveVolume(master, volume)) * slotVolume / 100);
}

int32_t GetVoiceSlot(int32_t character) {
  if (character <= 0 || character >= kVoiceSlotCharacters) return -1;
  return character <= 4 ? character - 1 : 4;
}

const int32_t kSystemSoundEffects[kSystemSoundCount] = {1, 2, 3, 4, -1, 6, -1, -1};

const int32_t kSystemVoiceChoice[kSystemVoiceChoices] = {-1, 1, 2, 3, 4, -1, -1};

const int32_t kSystemVoiceSpeaker[kSystemVoiceSpeakers] = {
    1,  2,  3,  4,  -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int32_t SystemVoiceNumber(int32_t row, int32_t event) {
  if (row < 0 || row >= kSpeakersWithVoices || event < 0 || event >= kSystemVoiceEvents)
    return -1;
  return kSpeakerVoices[event];
}

bool ChooseSystemVoice(int32_t speakerSetting, int32_t event, SystemVoice* out) {
  if (event < 0 || event >= kSystemVoiceEvents) return false;
  const int32_t chosen = speakerSetting >= 0 && speakerSetting < kSystemVoiceChoices
                             ? kSystemVoiceChoice[speakerSetting]
                             : -1;
  if (chosen != -1) {
    const int32_t* row = std::find(kSystemVoiceSpeaker, kSystemVoiceSpeaker + kSystemVoiceSpeakers,
                                   chosen);
    if (row == kSystemVoiceSpeaker + kSystemVoiceSpeakers) return false;
    // The row, not the character, selects the voice: character 3 sits in row 2. An event marked
    // -1, such as 5, plays nothing and does not fall back to another speaker.
    const int32_t voice = SystemVoiceNumber(int32_t(row - kSystemVoiceSpeaker), event);
    if (voice == -1) return false;
    *out = {chosen, voice};
    return true;
  }
  int32_t candidates[kSystemVoiceSpeakers];
  int32_t count = 0;
  for (int32_t row = 0; row < kSystemVoiceSpeakers; ++row) {
    if (kSystemVoiceSpeaker[row] != -1 && SystemVoiceNumber(row, event) != -1)
      candidates[count++] = row;
  }
  // Leaving before the draw avoids a remainder by zero and does not advance the generator.
  if (count == 0) return false;
  // With four candidates, low bits of 10 give 10 % 4 = 2, so row 2 and character 3.
  const int32_t row = candidates[int32_t((Random() & 0xFFFF) % uint32_t(count))];
  *out = {kSystemVoiceSpeaker[row], SystemVoiceNumber(row, event)};
  return true;
}

uint32_t BgmFadeFrames(int32_t milliseconds) {
  if (milliseconds == 0) return kDefaultBgmFadeFrames;
  // 1500 ms give 90 frames; 10 ms give 0, which the clamp raises to 1.
  const int64_t frames = int64_t(milliseconds) * 60 / 1000;
  return uint32_t(std::clamp<int64_t>(frames, 1, INT32_MAX));
}
