// The scene effect recorded in flags 48 and 49 starts again when the message screen is entered
// with no screen effect running: stars, wave, petals and the special-effect picture with their
// parameter, stepped by the frame from then on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/interpreter_state.h"
#include "scenario/particles.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

// Puts a scene effect's kind and parameter straight into the game flags, sends the script stage
// back to its entry state and steps frames, then reads the outcome from the particle object, the
// screen-effect record, the flags and the recorder's log of loaded members. Particles and the
// screen effect are separate, so later tests start both from script commands and check that
// neither ends the other, nor is lost over a quick save and load. The setup script only waits, so
// it starts nothing itself. The flags have to be set before the step that enters the script.
class SceneEffectRestartTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    AttachParticles(*app);
    Build("act A\npart 0 0 plain -> end\n  Wait 100000\n");
  }
  // Searches the log for the exact entry "kg " plus the member's name. It answers for what the log
  // holds at that moment, so a test with several cases takes the log between them.
  bool Loaded(const std::string& member) {
    const Calls& log = recorder->log;
    return std::find(log.begin(), log.end(), "kg " + member) != log.end();
  }
  int ParticleSprites() {
    int n = 0;
    for (int layer : {0, 1})
      for (int i : UsedSprites(layer)) {
        const int32_t image = app->GetSprite(layer, i)->image;
        // The whole comparison gives one bool, added as 0 or 1, so a sprite counts once whichever
        // of the two pictures it shows.
        n += image == kStarImageSlot || image == kPetalImageSlot;
      }
    return n;
  }
};

TEST_F(SceneEffectRestartTest, EachKindStartsAgainWithItsParameter) {
  for (const char* name : {"wav01.kg", "speffect02.kg", "speffect02m.kg"})
    Picture(name, 8, 8, 0xFF808080u);
  // Kinds 1 to 4 each start something, while 0, 5 and -1 must start nothing. The special picture's
  // parameter packs two numbers: 7 << 16 | 2 has the picture's number 2 in the low half and 7 in
  // the high half.
  struct Case {
    int32_t kind, param;
    bool stars, petals;
    int32_t effectType;  // 0: none
    std::vector<std::string> loads;
  } cases[] = {
      {1, 6, true, false, 0, {"star.kg"}},
      {3, 9, false, true, 0, {"hanachip.kg"}},
      {1, 3, true, false, 0, {"star.kg"}},
      {2, 1, false, false, kEffectWave, {"wav01.kg"}},
      {4, 7 << 16 | 2, false, false, kEffectSpecialPicture, {"speffect02.kg", "speffect02m.kg"}},
      {0, 4, false, false, 0, {}},
      {5, 1, false, false, 0, {}},
      {-1, 1, false, false, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " param " << c.param);
    // The cases share one application, so the previous effect is stopped first: a screen effect
    // still running would keep the next one from starting. Taking the log drops earlier loads, or
    // the petals case would still find star.kg from the stars case before it.
    app->StopSceneEffect();
    recorder->Take();
    script->Rewind();
    app->game.subState[kStageScript] = kScriptEnter;
    app->game.flags[kFlagSceneEffect] = c.kind;
    app->game.flags[kFlagSceneEffectParam] = c.param;
    Step();
    EXPECT_EQ(ParticlesOf(*app).StarsRunning(), c.stars);
    EXPECT_EQ(ParticlesOf(*app).PetalsRunning(), c.petals);
    // The type is read only while an effect is active, so one left over from a stopped effect
    // counts as 0.
    EXPECT_EQ(app->IsEffectActive() ? app->effect.type : 0, c.effectType);
    for (const std::string& member : {std::string("star.kg"), std::string("hanachip.kg"),
                                      std::string("wav01.kg"), std::string("speffect02.kg"),
                                      std::string("speffect02m.kg")}) {
      const bool expected =
          std::find(c.loads.begin(), c.loads.end(), member) != c.loads.end();
      EXPECT_EQ(Loaded(member), expected) << member;
    }
    // Stars and petals of an earlier version's save are recorded as particles from then on.
    const bool particles = c.stars || c.petals;
    // Only stars and petals give up the kind. The wave, the special picture and even the unknown
    // kinds 5 and -1 keep theirs.
    EXPECT_EQ(app->game.flags[kFlagSceneEffect], particles ? 0 : c.kind);
    EXPECT_EQ(app->game.flags[kFlagSceneEffectParam], c.param);
    EXPECT_EQ(app->game.flags[kFlagParticles],
              (c.stars ? kParticleStars : 0) | (c.petals ? kParticlePetals : 0));
    if (c.stars) {
      EXPECT_EQ(app->game.flags[kFlagStarMode], c.param);
    }
    if (c.stars) {
      // The parameter places the band: 6 puts its left limit at 650 and 3, the other star
      // parameter in the table, at -150.
      EXPECT_EQ(ParticlesOf(*app).Records().starBand.xMin, c.param == 6 ? 650 : -150);
    }
    if (c.effectType == kEffectSpecialPicture) {
      EXPECT_EQ(app->effect.params[0], 2);
      EXPECT_EQ(app->effect.params[1], 7);
    }
  }
}

TEST_F(SceneEffectRestartTest, TheRestartedEffectIsSteppedByTheFrame) {
  for (int32_t kind : {1, 3}) {
    SCOPED_TRACE(kind);
    app->StopSceneEffect();
    script->Rewind();
    app->game.subState[kStageScript] = kScriptEnter;
    app->game.flags[kFlagSceneEffect] = kind;
    app->game.flags[kFlagSceneEffectParam] = 1;
    // Keeps the highest count over the 120 frames, so the check does not depend on particles being
    // present in one particular frame.
    int most = 0;
    for (int frame = 0; frame < 120; ++frame) {
      Step();
      most = std::max(most, ParticleSprites());
    }
    EXPECT_GT(most, 0);
  }
}

TEST_F(SceneEffectRestartTest, StarsGoOnThroughACrossFadeAndKeepTheirPictureUnderAWave) {
  // The widths 38 and 2560 serve as marks: they tell later which picture a slot holds and which
  // sprites are stars.
  Picture("star.kg", 38, 38, 0xFFFFFFE0u);
  Picture("wav01.kg", 2560, 8, 0xFF2040A0u);
  Build(
      "act A\npart 0 0 plain -> end\n"
      "  ShowImage 10\n"
      "  Extended StartStars 0\n"
      "  CrossFadeImage 11\n"
      "  AssignFlag 100 1\n"
      "  Extended StartWave 1\n"
      "  AssignFlag 101 1\n"
      "  Wait 100000\n");
  app->game.subState[kStageScript] = kScriptEnter;
  // The script sets flag 100 once it is past the cross-fade and flag 101 once it is past the wave
  // command. The frame limits make a stuck script fail at the assertion instead of hanging the
  // test.
  for (int i = 0; i < 400 && app->game.flags[100] == 0; ++i) Step();
  ASSERT_EQ(app->game.flags[100], 1);
  EXPECT_TRUE(ParticlesOf(*app).StarsRunning()) << "the cross-fade's end ended the stars";
  for (int i = 0; i < 20 && app->game.flags[101] == 0; ++i) Step();
  ASSERT_EQ(app->game.flags[101], 1);
  ASSERT_TRUE(app->IsEffectActive());
  EXPECT_EQ(app->effect.type, kEffectWave);
  EXPECT_EQ(app->images[kEffectPictureSlot].GetDisplayWidth(), 2560);
  EXPECT_EQ(app->images[kStarImageSlot].GetDisplayWidth(), 38);
  Step(120);
  EXPECT_TRUE(ParticlesOf(*app).StarsRunning());
  EXPECT_GT(ParticleSprites(), 0);
  for (int i : UsedSprites(1)) {
    const Sprite* s = app->GetSprite(1, i);
    if (s->width == 38) {
      EXPECT_EQ(s->image, kStarImageSlot);
    }
  }
  // The wave takes the scene-effect flag with its kind 2 while the stars are a bit in a flag of
  // their own, so neither record overwrites the other.
  EXPECT_EQ(app->game.flags[kFlagSceneEffect], 2);
  EXPECT_EQ(app->game.flags[kFlagParticles], kParticleStars);
}

TEST_F(SceneEffectRestartTest, AQuickSaveKeepsBothTheWaveAndTheStars) {
  Picture("star.kg", 38, 38, 0xFFFFFFE0u);
  Picture("wav01.kg", 2560, 8, 0xFF2040A0u);
  Build(
      "act A\npart 0 0 plain -> end\n"
      "  Extended StartStars 5\n"
      "  Extended StartWave 1\n"
      "  ShowMessage \",Both at once.\"\n"
      "  Wait 100000\n");
  app->system.textSpeed = 0;
  // Starting from -1 makes the later value 0 show that a quick save took place.
  app->system.quickSaveIndex = -1;
  app->system.noQuery[3] = app->system.noQuery[4] = 1;
  app->game.subState[kStageScript] = kScriptEnter;
  ASSERT_TRUE(StepTo(kScriptPageWait, 40));
  ASSERT_TRUE(ParticlesOf(*app).StarsRunning());
  ASSERT_TRUE(app->IsEffectActive());
  input = 0x20000000;  // the quick-save key
  Step();
  input = 0;
  Step();
  ASSERT_EQ(app->system.quickSaveIndex, 0);
  input = 0x40000000;  // the quick-load key
  Step();
  input = 0;
  ASSERT_TRUE(StepTo(kScriptPageWait, 40));
  EXPECT_TRUE(ParticlesOf(*app).StarsRunning());
  // 330 is the left limit for parameter 5, so the load has to bring back the stars' parameter and
  // not just start some stars.
  EXPECT_EQ(ParticlesOf(*app).Records().starBand.xMin, 330);
  ASSERT_TRUE(app->IsEffectActive());
  EXPECT_EQ(app->effect.type, kEffectWave);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(SceneEffectRestartTest, ARunningScreenEffectKeepsTheSceneEffectFromStarting) {
  // The spotlight already holds the one screen effect when the script is entered. That blocks even
  // the stars, although they are particles and can run beside an effect once started.
  app->StartEffect(kEffectSpotlight, 100);
  app->game.flags[kFlagSceneEffect] = 1;
  app->game.flags[kFlagSceneEffectParam] = 2;
  Step();
  EXPECT_FALSE(ParticlesOf(*app).StarsRunning());
  EXPECT_FALSE(Loaded("star.kg"));
}

}  // namespace
}  // namespace interptest
