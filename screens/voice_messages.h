// The voice messages, game stage 7: a name button per character; pointing at one brings the
// character's portrait in and clicking it plays the character's message.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "app/stage.h"
#include "platform/window/window.h"
#include "screens/voice_message_state.h"

class CQuillon;

// Sub-states of stage 7.
constexpr int32_t kVoiceMessageEnter = 0;
constexpr int32_t kVoiceMessageShow = 50;
constexpr int32_t kVoiceMessageRun = 100;
constexpr int32_t kVoiceMessageLeave = 900;

constexpr int32_t kVoiceMessageCharacters = 11;
constexpr int32_t kVoiceMessageFirstCharacterId = 3;
constexpr int32_t kVoiceMessageLeaveId = 19, kVoiceMessageQuitId = 1;
// Every character's message is this voice number of the character's own voice archive.
constexpr int32_t kVoiceMessageVoice = 9100;
constexpr uint32_t kVoiceMessageSwitchFrames = 30;
constexpr int32_t kVoiceMessageSlide = 200;

struct VoiceMessageCharacter {
  int32_t slot;
  plat::Point place;
  plat::Rect portrait;  // empty: the character has no portrait
};
constexpr VoiceMessageCharacter kVoiceMessageTable[kVoiceMessageCharacters] = {
    {kScreenChipSlot, {359, 102}, {405, 352, 956, 886}},
    {kVoiceSheet2Slot, {398, 140}, {0, 0, 479, 496}},
    {kVoiceSheet2Slot, {502, 79}, {479, 0, 838, 557}},
    {kVoiceSheet2Slot, {492, 141}, {0, 496, 422, 991}},
    {kVoiceSheet3Slot, {413, 106}, {0, 0, 388, 530}},
    {kVoiceSheet3Slot, {445, 108}, {388, 0, 747, 528}},
    {kVoiceSheet3Slot, {452, 106}, {702, 493, 1024, 1023}},
    {kVoiceSheet4Slot, {361, 93}, {0, 0, 492, 543}},
    {kVoiceSheet4Slot, {447, 144}, {492, 0, 832, 485}},
    {kScreenChipSlot, {0, 0}, {0, 0, 0, 0}},
    {kVoiceSheet4Slot, {505, 127}, {492, 485, 763, 987}}};
// The voice character of character c.
constexpr int32_t VoiceMessageSpeaker(int32_t character) { return character + 1; }
// The name label: on the button sheet, shown at one place for every character.
constexpr plat::Point kVoiceMessageLabelPlace{522, 654};
constexpr plat::Rect VoiceMessageLabelSource(int32_t character) {
  return plat::Rect{191, 224 + 53 * character, 405, 277 + 53 * character};
}
// The keyboard focus points: the eight left buttons, the three right ones, leave, quit.
constexpr int32_t kVoiceMessageFocusCount = 13;
constexpr plat::Point kVoiceMessageFocus[kVoiceMessageFocusCount] = {
    {100, 120}, {100, 186}, {100, 252}, {100, 318}, {100, 384}, {100, 450}, {100, 516},
    {100, 582}, {1200, 220}, {1200, 351}, {1200, 482}, {1210, 670}, {1170, 683}};

// Stage 7: one frame of the screen: the portrait follows the pointed character, a click plays
// the character's message.
class VoiceMessageStage : public Stage {
 public:
  explicit VoiceMessageStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  const VoiceMessageState& State() const { return m_state; }

 private:
  CQuillon& m_app;
  VoiceMessageState m_state;
};

// Registers the voice messages as the handler of stage 7; the object registered.
VoiceMessageStage& AttachVoiceMessageScreen(CQuillon& app);
