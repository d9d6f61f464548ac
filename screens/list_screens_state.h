// The state the tutorial list, the ending list, the side-story select and the append-scenario
// select keep for the whole run; each screen resets its part on entry.
#pragma once

#include <cstdint>

#include "screens/extras_state.h"
#include "app/string_table.h"

struct TutorialListState {
  int32_t focus = -1;  // -1 none, else 0..4
};

struct EndListState {
  static constexpr int kMovieRows = 6;  // the layout has room for six movies
  // Per movie: its title or locked plate, and its picture (layer 0).
  ExtrasSprite plate[kMovieRows];
  ExtrasSprite picture[kMovieRows];
  int32_t focus = -1;  // -1 none, else 0..7
  int32_t leaveTarget = 0;
  bool replaying = false;  // a replay was started; false after a part that did not load
};

struct StorySelectState {
  static constexpr int kHolders = 65;  // 0 background, 1 selected tab, 2 + j story j's lock
  ExtrasSprite holder[kHolders];
  int32_t caption[2] = {-1, -1};  // the two caption lines (layer 1)
  int32_t tab = 0;
  int32_t focus = -1;  // -1 none, else 0..64
  int32_t lastHover = -1;
  CStringTable hints;
};
