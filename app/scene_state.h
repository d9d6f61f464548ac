// The scenario engine's state that the object set-up resets before a run (with the running
// screen effect of effect_state.h): the status bar's part sprites and the backlog of message
// pages. The scenario layer gives them their behaviour; here they are only the records.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "app/backlog.h"
#include "app/game_state.h"
#include "app/render_snapshot.h"
#include "foundation/km_string_u.h"

// The date, place and time bar: its nine part slots hold layer-1 sprite numbers, -1 none, with
// the x of each part shown and folded.
struct StatusBarState {
  static constexpr int kPartCount = 9;
  int32_t sprites[kPartCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t baseX[kPartCount] = {};
  int32_t collapsedX[kPartCount] = {};
};
