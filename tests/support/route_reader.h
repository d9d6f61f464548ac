// Reaching a part of a long scenario in a whole-program run without writing down every page,
// choice and dialog on the way: a blind reader and a run that finds where it gets to.
//
//   testenv::GameScript s;
//   s.wait(60).click(kNewGameX, kCellY).wait(60);
//   const int start = s.frame();
//   const int at = testenv::frame_reached(box, s, 12000, [](const testenv::Frame& f) { ... });
//   ASSERT_GE(at, 0);
//   s.skim_on(at - start);  // the same reader, stopped where the part was seen
//   ... the test's own input from frame `at` on
//
// The reader (GameScript::skim_on) holds the skip key, and every GameScript::kReadStep frames
// presses the page key and, by keys, the first choice of a choice screen or the place a map's
// first focus point lies on, then rests the pointer on the question's Yes; the page key also closes a dialog
// with its default (the name entry keeps its name). So pages, choices, maps, waits and effects
// pass, whatever the earlier parts hold. The runs are frame for frame the same on the
// virtual clock, and the finding run leaves the sandbox's saved state as it found it, so the
// frame a first run finds is where a second run with the same input before it stands.
#pragma once

#include <functional>

#include "tests/support/fixture_picture.h"
#include "tests/support/game_script.h"
#include "tests/support/sandbox.h"

namespace testenv {

// Runs `prefix` followed by the blind reader for up to `limit` frames (then quits), with a frame
// written every `step` frames, and returns the first written frame for which
// `reached` holds; -1 (and a test failure naming the last frame) when none does. The sandbox's
// home and profile folders are put back as they were before the run.
int frame_reached(Sandbox& box, const GameScript& prefix, int limit,
                  const std::function<bool(const Frame&)>& reached, int step = 15);

}  // namespace testenv
