// The bullet table "bfx.txt": one bullet a line, "index, x0, y0, x1, y1, size0, size1".
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "app/effect_state.h"

// Lines whose index would grow the table past this are refused: a stray huge number would
// otherwise ask for gigabytes at start-up.
constexpr int32_t kBulletIndexLimit = 100000;

// Sets table to 30 zero entries and reads the text's lines into it; each line that has too few
// fields or an index at or above kBulletIndexLimit goes to invalidLine and is skipped.
void ReadBulletTable(std::string_view text, std::vector<BulletDef>& table,
                     const std::function<void(std::string_view line)>& invalidLine);
