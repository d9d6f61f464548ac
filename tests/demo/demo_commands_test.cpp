// The demo's route holds every command the interpreter runs: the parts a new game can reach
// (successors, every choice's targets and the parts a jump names) are read from the built
// scenario, and each command of the command table, and each extended command the scenario tool
// names, that none of them holds is reported by name.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "scenario/scenario_records.h"
#include "scenario/script_commands.h"
#include "tests/demo/demo_fixture.h"
#include "tools/scenario/scenario_ops.h"

namespace {

using namespace demotest;

using scenariotool::kOpExtended;
using scenariotool::kOpJumpPartIf;
constexpr int kLastExtended = 600;

// Extended commands that only a replay started from the extras runs: they end it, preset its
// choices and leave it for a normal game.
const std::set<int32_t> kReplayExtended = {int32_t(ExtendedOp::kEndReplay),
                                           int32_t(ExtendedOp::kPresetChoice),
                                           int32_t(ExtendedOp::kLeavePreset)};

std::string OpcodeName(uint32_t opcode) {
  if (opcode == kOpExtended) return "Extended";
  if (opcode == scenariotool::kOpScfunc) return "SCFUNC";
  if (opcode == scenariotool::kOpSccomp) return "SCCOMP";
  const scenariotool::OpSpec* op = scenariotool::FindOp(opcode);
  return op ? op->name : "opcode " + std::to_string(opcode);
}

struct Route {
  std::set<uint32_t> opcodes;
  std::set<int32_t> extended;
  std::vector<std::string> failures;  // parts that did not load
  int parts = 0;
  bool reachesEnd = false;
};

class DemoCommands : public DemoGame {
 protected:
  // Every part a new game can reach, and what their commands are.
  Route Walk() {
    using Key = std::tuple<int32_t, int32_t, int32_t>;
    Route route;
    std::set<Key> seen;
    // A part reached by succession inside its act is passed over when it is of that kind.
    std::vector<std::pair<Key, bool>> open = {{{0, 0, 0}, false}};
    while (!open.empty()) {
      const auto [key, byJump] = open.back();
      open.pop_back();
      if (!seen.insert(key).second) continue;
      const auto [act, scene, part] = key;
      if (!script->Load(act, scene, part)) {
        route.failures.push_back(std::to_string(act) + " " + std::to_string(scene) + " " +
                                 std::to_string(part));
        continue;
      }
      const SceneRecord record = *script->GetCurrentScene();
      ++route.parts;
      if (record.type != kPartPassover || byJump) {
        for (uint32_t i = 0; i < script->commandCount; ++i) {
          const ScriptCommand& c = script->commands[i];
          route.opcodes.insert(c.opcode);
          if (c.opcode == kOpExtended) route.extended.insert(c.argument);
          if (c.opcode != kOpJumpPartIf) continue;
          if (c.kindA == kOperandImmediate && c.valueA != -1)
            open.push_back({{act, scene, c.valueA}, true});
          if (c.kindB == kOperandImmediate && c.valueB != -1)
            open.push_back({{act, scene, c.valueB}, true});
        }
      }
      if (record.nextAct == kRouteEndAct && record.nextScene == kRouteEndScene) {
        route.reachesEnd = true;
        continue;
      }
      const int targets = record.type == kPartChoice || record.type == kPartMap ? kNextPartCount : 1;
      // A map's unused destinations may lie anywhere among its ten.
      for (int k = 0; k < targets; ++k)
        if (record.nextParts[k] != -1)
          open.push_back({{record.nextAct, record.nextScene, record.nextParts[k]}, false});
    }
    return route;
  }
};

TEST_F(DemoCommands, TheRouteHoldsEveryCommandOfTheTable) {
  const Route route = Walk();
  EXPECT_TRUE(route.failures.empty()) << "parts that do not load: " << route.failures.size();
  EXPECT_TRUE(route.reachesEnd);
  EXPECT_GT(route.parts, 20);

  std::string missing, unknown;
  for (uint32_t op = 0; op < kScriptOpcodeCount; ++op) {
    const bool inTable = FindScriptCommand(op) != nullptr;
    const bool used = route.opcodes.count(op) > 0;
    if (inTable && !used) missing += " " + OpcodeName(op);
    if (!inTable && used) unknown += " " + OpcodeName(op);
  }
  for (uint32_t op : route.opcodes)
    if (op >= kScriptOpcodeCount) unknown += " " + OpcodeName(op);
  EXPECT_EQ(missing, "") << "commands of the table no part of the route holds";
  EXPECT_EQ(unknown, "") << "commands of the route the table does not run";
}

TEST_F(DemoCommands, TheRouteHoldsEveryExtendedCommandButTheReplays) {
  const Route route = Walk();
  std::string missing, unnamed, replay;
  for (int32_t sub = 0; sub <= kLastExtended; ++sub) {
    const char* name = scenariotool::ExtendedName(sub);
    const bool used = route.extended.count(sub) > 0;
    if (name && !used && !kReplayExtended.count(sub))
      missing += std::string(" ") + name;
    if (used && kReplayExtended.count(sub)) replay += std::string(" ") + name;
  }
  for (int32_t sub : route.extended)
    if (!scenariotool::ExtendedName(sub)) unnamed += " " + std::to_string(sub);
  EXPECT_EQ(missing, "") << "extended commands no part of the route holds";
  EXPECT_EQ(unnamed, "") << "extended commands of the route the engine does not know";
  EXPECT_EQ(replay, "") << "a replay's own commands on the route of a new game";
}

}  // namespace
