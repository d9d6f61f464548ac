// The voice messages in-process over the demo: one portrait transition per change of the
// pointed character, a change mid-way starting again from the resting places, a second click
// restarting the voice, and the right button leaving on its release.
#include <gtest/gtest.h>

#include "screens/voice_messages.h"
#include "tests/screens/extras/extras_fixture.h"

namespace {

using extrastest::ExtrasGame;

// A point on the name buttons of characters 2 and 5.
constexpr int kButtonX = 100, kCharacter2Y = 252, kCharacter5Y = 450;

// Fixture over the running demo game. Each helper reads the live stage on every call, so a sprite
// pointer taken before a transition must be fetched again through Holder afterwards, as the
// holders may by then name other sprites.
class VoiceMessages : public ExtrasGame {
 protected:
  const VoiceMessageState& State() const {
    // The cast is unchecked and the lookup result is dereferenced directly, so this relies on a
    // VoiceMessageStage being registered under kStageVoiceMessages.
    return static_cast<const VoiceMessageStage&>(*app->stages().Find(kStageVoiceMessages)).State();
  }
  // An index of -1 marks an empty holder and gives null, which is how the tests tell that a
  // picture is not shown.
  Sprite* Holder(int h) const { return Held(State().layer[h], State().sprite[h]); }
  // Without a buffer the position reads as 0, so a position above 0 also proves that a voice was
  // loaded.
  uint32_t VoicePosition() const {
    return app->sound().cv().m_buffer ? app->sound().cv().m_buffer->position() : 0;
  }
};

TEST_F(VoiceMessages, EachChangeOfThePointedCharacterStartsOneTransitionFromTheRestingPlaces) {
  ASSERT_TRUE(Open(7, kVoiceMessageRun)) << game->dump();
  EXPECT_EQ("VoiceMessage", game->top_context());
  EXPECT_EQ(kVoiceMessageTable[0].place.x, Holder(VoiceMessageState::kPortrait)->x);

  // Moving the pointer is enough to change the character; no click is made in this test.
  game->pointer(kButtonX, kCharacter2Y);
  game->step(2);
  EXPECT_EQ(2, State().shown);
  EXPECT_EQ(0, State().previous);
  const Sprite* now = Holder(VoiceMessageState::kPortrait);
  ASSERT_NE(now, nullptr);
  // The start frame serves as the transition's identity: a restarted one would carry a later
  // motionStart, while an unchanged value shows that the same one is still running.
  const uint32_t first = now->motionStart;
  // During a motion x keeps the starting place and targetX the end, so the new portrait comes in
  // from 200 to the right over 30 frames while the old one leaves 200 to the left and fades out.
  EXPECT_EQ(kVoiceMessageTable[2].place.x + 200, now->x);
  EXPECT_EQ(kVoiceMessageTable[2].place.x, now->targetX);
  EXPECT_EQ(first + 30, now->motionEnd);
  const Sprite* old = Holder(VoiceMessageState::kPreviousPortrait);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(kVoiceMessageTable[0].place.x - 200, old->targetX);
  EXPECT_EQ(0, old->targetAlpha);
  game->step(10);  // staying on the button starts nothing new
  EXPECT_EQ(first, Holder(VoiceMessageState::kPortrait)->motionStart);

  game->pointer(kButtonX, kCharacter5Y);
  game->step(2);
  EXPECT_EQ(5, State().shown);
  EXPECT_EQ(2, State().previous);
  const uint32_t second = Holder(VoiceMessageState::kPortrait)->motionStart;
  EXPECT_GT(second, first);
  // Only about 10 of the 30 frames have passed here, so the pointer moves back while both
  // portraits are still in motion.
  game->step(8);  // back before the transition ends
  game->pointer(kButtonX, kCharacter2Y);
  game->step(2);
  EXPECT_EQ(2, State().shown);
  EXPECT_EQ(5, State().previous);
  now = Holder(VoiceMessageState::kPortrait);
  old = Holder(VoiceMessageState::kPreviousPortrait);
  ASSERT_NE(now, nullptr);
  ASSERT_NE(old, nullptr);
  EXPECT_GT(now->motionStart, second);
  // Both start from fixed places, not from where they were mid-way: character 2 again at 200 to
  // the right, character 5 at its resting place with full alpha.
  EXPECT_EQ(kVoiceMessageTable[2].place.x + 200, now->x);
  EXPECT_EQ(kVoiceMessageTable[5].place.x, old->x);
  EXPECT_EQ(255, old->alpha);
  // The labels fade only.
  const Sprite* label = Holder(VoiceMessageState::kLabel);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->x, label->targetX);
  EXPECT_EQ(0, label->alpha);
}

// A character may have no portrait: its holder is then empty, yet the character still counts as
// shown and its label appears.
TEST_F(VoiceMessages, CharacterNineShowsItsLabelOnly) {
  ASSERT_TRUE(Open(7, kVoiceMessageRun)) << game->dump();
  game->pointer(1180, 360);  // character 9's button on the right
  game->step(2);
  EXPECT_EQ(9, State().shown);
  EXPECT_EQ(nullptr, Holder(VoiceMessageState::kPortrait));
  EXPECT_NE(nullptr, Holder(VoiceMessageState::kLabel));
}

TEST_F(VoiceMessages, ASecondClickRestartsTheVoiceAndTheRightButtonLeavesOnRelease) {
  const std::vector<int32_t> below = game->stage_stack();
  ASSERT_TRUE(Open(7, kVoiceMessageRun)) << game->dump();
  game->click(kButtonX, kCharacter2Y);
  // The voice needs some frames to start and advance; the comparison after the second click is
  // only meaningful from a position above 0.
  game->step(30);
  ASSERT_TRUE(app->sound().cv().IsPlaying()) << game->dump();
  const uint32_t played = VoicePosition();
  EXPECT_GT(played, 0u);
  game->click(kButtonX, kCharacter2Y);
  game->step(1);
  EXPECT_TRUE(app->sound().cv().IsPlaying());
  // A voice that simply went on would stand at or beyond the earlier position, so a smaller one
  // proves the restart.
  EXPECT_LT(VoicePosition(), played);
  EXPECT_TRUE(game->boxes().empty()) << game->dump();

  // Holding the button for three frames must leave the stage current; only the release closes it.
  game->button(1, true);
  game->step(3);
  EXPECT_EQ(7, game->stage());
  game->button(1, false);
  ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageTitle; }, 10)) << game->dump();
  EXPECT_EQ(below, game->stage_stack());
  EXPECT_EQ(nullptr, Holder(VoiceMessageState::kPortrait));
}

}  // namespace
