// Turning scenario files back into a source that builds to the same bytes. What a source cannot
// say (files laid out otherwise than build lays them out) is reported as a warning.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/scenario/scenario_build.h"

namespace scenariotool {

// members in the order of their archive (acts are written in the order they first appear);
// where names the input in warnings. Returns the source; *warnings counts what it could not say.
std::string Disassemble(const std::vector<Member>& members, const std::string& where,
                        int* warnings);

}  // namespace scenariotool
