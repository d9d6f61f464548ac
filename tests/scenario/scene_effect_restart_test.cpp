// The scene effect recorded in flags 48 and 49 starts again when the message screen is entered
// with no screen effect running: stars, wave, petals and the special-effect picture with their
// parameter, stepped by the frame from then on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/script_flags.h"
#include "scenario/particles.h"
#include "tests/scenario/interpreter_fixture.h"

namespace interptest {
namespace {

class SceneEffectRestartTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    AttachParticles(*app);
    Build("act A\npart 0 0 plain -> end\n  Wait 100000\n");
  }
  bool Loaded(const std::string& member) {
    const Calls& log = recorder->log;
    return std::find(log.begin(), log.end(), "kg " + member) != log.end();
  }
  int ParticleSprites() {
    int n = 0;
    for (int layer : {0, 1})
      for (int i : UsedSprites(layer)) n += app->GetSprite(layer, i)->image == 43;
    return n;
  }
};

TEST_F(SceneEffectRestartTest, EachKindStartsAgainWithItsParameter) {
  for (const char* name : {"wav01.kg", "speffect02.kg", "speffect02m.kg"})
    Picture(name, 8, 8, 0xFF808080u);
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
    app->StopEffect();
    recorder->Take();
    script->Rewind();
    app->game.subState[kStageScript] = kScriptEnter;
    app->game.flags[kFlagSceneEffect] = c.kind;
    app->game.flags[kFlagSceneEffectParam] = c.param;
    Step();
    EXPECT_EQ(app->starsActive, c.stars ? 1 : 0);
    EXPECT_EQ(app->petalsActive, c.petals ? 1 : 0);
    EXPECT_EQ(app->IsEffectActive() ? app->effect.type : 0, c.effectType);
    for (const std::string& member : {std::string("star.kg"), std::string("hanachip.kg"),
                                      std::string("wav01.kg"), std::string("speffect02.kg"),
                                      std::string("speffect02m.kg")}) {
      const bool expected =
          std::find(c.loads.begin(), c.loads.end(), member) != c.loads.end();
      EXPECT_EQ(Loaded(member), expected) << member;
    }
    EXPECT_EQ(app->game.flags[kFlagSceneEffect], c.kind);
    EXPECT_EQ(app->game.flags[kFlagSceneEffectParam], c.param);
    if (c.stars) {
      EXPECT_EQ(app->starBand.xMin, c.param == 6 ? 650 : -150);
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
    app->StopEffect();
    script->Rewind();
    app->game.subState[kStageScript] = kScriptEnter;
    app->game.flags[kFlagSceneEffect] = kind;
    app->game.flags[kFlagSceneEffectParam] = 1;
    int most = 0;
    for (int frame = 0; frame < 120; ++frame) {
      Step();
      most = std::max(most, ParticleSprites());
    }
    EXPECT_GT(most, 0);
  }
}

TEST_F(SceneEffectRestartTest, ARunningScreenEffectKeepsTheSceneEffectFromStarting) {
  app->StartEffect(kEffectSpotlight, 100);
  app->game.flags[kFlagSceneEffect] = 1;
  app->game.flags[kFlagSceneEffectParam] = 2;
  Step();
  EXPECT_EQ(app->starsActive, 0);
  EXPECT_FALSE(Loaded("star.kg"));
}

}  // namespace
}  // namespace interptest
