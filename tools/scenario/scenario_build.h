// Writing the scenario files of a read source: per act and language the scene table, the text
// and its index, the fallback table when asked for, and one command list per part.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scenario/scenario_source.h"

namespace scenariotool {

struct Member {
  std::string name;
  std::vector<uint8_t> bytes;
};

// In a fixed order: per act, the scene tables, the fallback table, the texts and indexes, then
// the command lists in source order.
std::vector<Member> BuildMembers(const Scenario& scenario);

}  // namespace scenariotool
