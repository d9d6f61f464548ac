// The demo's scenario as the scenario tool compiles it, read by CScript from start to route end.
#include <gtest/gtest.h>

#include "tests/scenario/scenario_fixture.h"

namespace {

using DemoScenario = scenfix::ScriptTest;

TEST_F(DemoScenario, FirstSceneRunsFromStartToTheChoiceAndARouteEnd) {
  const std::string source = (testenv::source_dir() / "demo" / "scenario" / "demo.scn").string();
  ASSERT_EQ(testenv::run("'" + testenv::tool_path("scenario").string() + "' build --pack zlc2 -o '" +
                         (tmp_ / "data.fpk").string() + "' '" + source + "'"),
            0);
  ASSERT_TRUE(script->Load(0, 0, 0));
  const ScriptCommand* first = script->NextCommand();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->opcode, 1u);
  EXPECT_EQ(Utf8(script->GetText(uint32_t(first->argument))).rfind(",The bell", 0), 0u);
  while (script->NextCommand()) {
  }
  EXPECT_EQ(script->GotoNextScene(), 2);
  EXPECT_STREQ(script->GetCurrentScene()->caption, "Choosing a lantern");
  ASSERT_TRUE(script->SetLanguage("ja_alt"));
  EXPECT_STREQ(script->GetCurrentScene()->caption, "ランタン選び");
  EXPECT_EQ(script->NextCommand()->opcode, 1u);
  const ScriptCommand* option = script->NextCommand();
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(Utf8(script->GetText(uint32_t(option->argument))), ",赤いランタン");
  // The first target, then the end of the route.
  ASSERT_TRUE(script->Load(0, 0, script->GetCurrentScene()->nextParts[0]));
  EXPECT_EQ(script->GetGlobalSceneNo(), 2);
  EXPECT_EQ(script->GotoNextScene(), 0);
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
