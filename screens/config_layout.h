// Where the controls of the configuration pages are: the layout behind the "SysCFG" button
// context that CQuillon::SetConfigButtons builds and CQuillon::MarkConfigOption changes.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

// The hit rectangle of control id on a configuration page, marked or not; false for none.
bool ConfigControlRect(int32_t page, int32_t id, plat::Rect* out);
