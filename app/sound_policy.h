// The rules of the sound channels that hold no sound object: volumes to attenuations, voice
// slots of the characters, the system sounds and the choice of a system voice, the fade length.
#pragma once

#include <cstdint>

// Attenuation in hundredths of a decibel of a volume 0..100: entry 0 is silence, entry v is
// 2000 x log10(v / 100) truncated toward zero.
constexpr int32_t kVolumeSteps = 101;
constexpr int32_t kSilentAttenuation = -10000;
extern const int32_t kVolumeAttenuation[kVolumeSteps];

// The table entry of a volume; anything outside 0..100 (a damaged "system.dat" can hold any
// value) is first held at the nearer end.
int32_t VolumeToAttenuation(int64_t volume);
// master x volume / 100 (integer division), held to 0..100.
int32_t EffectiveVolume(int32_t master, int32_t volume);
// The effective volume of a voice, further scaled by its slot's volume: two integer divisions
// in this order (100 x 80 / 100 = 80, then 80 x 50 / 100 = 40), held to 0..100 after each.
int32_t EffectiveVoiceVolume(int32_t master, int32_t volume, int32_t slotVolume);

// Characters 1..4 have voice slots 0..3, characters 5..119 share slot 4; character 0 and numbers
// outside 0..119 have none (-1) and never speak on the voice channels.
constexpr int32_t kVoiceSlotCharacters = 120;
int32_t GetVoiceSlot(int32_t character);

// The sound-effect ids of the system sounds 0..7: -1 plays no effect (4, 7, and 6, which is the
// system voice of event kSystemVoiceSystemSound).
constexpr int32_t kSystemSoundCount = 8;
constexpr int32_t kSystemSoundVoice = 6;
constexpr int32_t kSystemSoundOnEffectChannel = 5;  // played as an ordinary sound effect
extern const int32_t kSystemSoundEffects[kSystemSoundCount];

// System voices: a fixed speaker list of 30 rows, a voice number for each row and event 0..40.
constexpr int32_t kSystemVoiceEvents = 41;
// The events the game speaks a system voice at, by what the player just did or is asked. An
// event without a voice in the table (the extras among them) plays nothing.
enum SystemVoiceEvent : int32_t {
  kSystemVoiceTitle = 0,  // the title screen appears
  kSystemVoiceNewGame = 1,
  kSystemVoiceConfiguration = 3,  // the popup opens the configuration
  kSystemVoiceDataMenu = 4,
  kSystemVoiceExtras = 5,
  kSystemVoiceQuitAsked = 6,  // the quit question speaks this or the next, by chance
  kSystemVoiceQuitAskedOther = 7,
  kSystemVoiceQuickSave = 8,
  kSystemVoiceQuickLoad = 9,
  kSystemVoiceToTitle = 10,  // the popup's way to the title
  kSystemVoiceGallery = 11,
  kSystemVoiceReminiscence = 12,
  kSystemVoiceMusicMode = 13,
  kSystemVoiceSystemSound = 14,  // system sound kSystemSoundVoice
  kSystemVoiceSaveAsked = 15,
  kSystemVoiceLoadAsked = 16,
  kSystemVoiceInitialiseAsked = 17,
  kSystemVoiceMoveSource = 18,
  kSystemVoiceMoveTarget = 19,
  kSystemVoiceCopySource = 20,
  kSystemVoiceCopyTarget = 21,
  kSystemVoiceProtected = 22,
  kSystemVoiceDeleted = 23,
  kSystemVoiceDeleteAsked = 24,
  kSystemVoiceOverwriteAsked = 25,
  kSystemVoiceSaved = 26,
  kSystemVoiceLoaded = 27,
  kSystemVoiceCharacterViewer = 31,
  kSystemVoiceSpeakerSample = 40,  // what a newly chosen speaker says
};
constexpr int32_t kSystemVoiceSpeakers = 30;
constexpr int32_t kSystemVoiceChoices = 7;  // the values of the speaker setting
extern const int32_t kSystemVoiceChoice[kSystemVoiceChoices];  // character, or -1: random
extern const int32_t kSystemVoiceSpeaker[kSystemVoiceSpeakers];  // character, or -1: empty
// Voice number of a speaker row for an event; -1 when the row has none.
int32_t SystemVoiceNumber(int32_t row, int32_t event);

struct SystemVoice {
  int32_t character = -1;
  int32_t voice = -1;
};
// The voice that the speaker setting chooses for an event. A setting outside the choice table
// counts as random. Random speakers are drawn once from the game's generator among the rows with
// a voice for the event, in list order, by the draw's low 16 bits. False: nothing to play
// (negative events and events above 40 included).
bool ChooseSystemVoice(int32_t speakerSetting, int32_t event, SystemVoice* out);

// The length in frames of a BGM fade from the length in milliseconds that the script leaves in
// its flag; 0 means the usual 120 frames. Computed in 64 bits; less than one frame (negative
// lengths included) becomes one frame and the result never exceeds INT32_MAX frames, so every
// fade ends.
constexpr uint32_t kDefaultBgmFadeFrames = 120;
uint32_t BgmFadeFrames(int32_t milliseconds);
