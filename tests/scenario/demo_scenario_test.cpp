// The demo's scenario as the scenario tool compiles it, read by CScript from start to route end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/scenario/scenario_fixture.h"

namespace {

using DemoScenario = scenfix::ScriptTest;

constexpr uint32_t kShowMessage = 1;

void BuildDemo(const std::filesystem::path& out) {
  ASSERT_EQ(testenv::run("'" + testenv::tool_path("scenario").string() + "' build --pack zlc2 -o '" +
                         out.string() + "' " + testenv::demo_scenario_sources()),
            0);
}

TEST_F(DemoScenario, FirstSceneRunsFromStartToTheChoiceAndARouteEnd) {
  ASSERT_NO_FATAL_FAILURE(BuildDemo(tmp_ / "data.fpk"));
  ASSERT_TRUE(script->Load(0, 0, 0));
  // The scene is set up (music, background, bell) before its first page.
  const ScriptCommand* first = script->NextCommand();
  while (first && first->opcode != kShowMessage) first = script->NextCommand();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Utf8(script->GetText(uint32_t(first->argument))).rfind(",The bell", 0), 0u);
  while (script->NextCommand()) {
  }
  EXPECT_EQ(script->GotoNextScene(), 2);
  EXPECT_STREQ(script->GetCurrentScene()->caption, "Choosing a lantern");
  ASSERT_TRUE(script->SetLanguage("ja_alt"));
  EXPECT_STREQ(script->GetCurrentScene()->caption, "ランタン選び");
  EXPECT_EQ(script->NextCommand()->opcode, kShowMessage);
  const ScriptCommand* option = script->NextCommand();
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(Utf8(script->GetText(uint32_t(option->argument))), ",赤いランタン");
  // The first target, then by the scene table: the street, the warm way, the short cut passed
  // over (4), the hill road, the hill of act W, home again and the festival.
  ASSERT_TRUE(script->Load(0, 0, script->GetCurrentScene()->nextParts[0]));
  EXPECT_EQ(script->GetGlobalSceneNo(), 2);
  struct Step {
    int result;
    int act, scene, part;
  };
  const Step kRoute[] = {{1, 0, 1, 0}, {1, 0, 1, 2}, {4, 0, 1, 1}, {1, 0, 1, 4},
                         {1, 22, 0, 0}, {1, 0, 2, 0}, {1, 0, 3, 0}, {1, 0, 4, 0}};
  for (const Step& s : kRoute) {
    ASSERT_EQ(script->GotoNextScene(), s.result) << s.act << " " << s.scene << " " << s.part;
    const SceneRecord* r = script->GetCurrentScene();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->act, s.act);
    EXPECT_EQ(r->scene, s.scene);
    EXPECT_EQ(r->part, s.part);
  }
  // From the story on, the route passes the town's evening (scene 10) and the picture show
  // (scene 20), taking each choice's first target, and ends after the end cards (scene 9).
  std::vector<int> scenes;
  int last = -1;
  for (int steps = 0; steps < 200; ++steps) {
    const int result = script->GotoNextScene();
    ASSERT_GE(result, 0);
    if (result == 0) break;
    const SceneRecord* r = script->GetCurrentScene();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->act, 0);
    if (scenes.empty() || scenes.back() != r->scene) scenes.push_back(r->scene);
    last = r->scene;
    if (result == 2) {
      ASSERT_TRUE(script->Load(r->act, r->scene, r->nextParts[0]));
    }
    // A map: its first used destination.
    if (result == 3) {
      int k = 0;
      while (k < kNextPartCount - 1 && r->nextParts[k] == -1) ++k;
      ASSERT_TRUE(script->Load(r->nextAct, r->nextScene, r->nextParts[k]));
    }
  }
  EXPECT_EQ(last, 9);
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), 10), scenes.end());
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), 20), scenes.end());
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
