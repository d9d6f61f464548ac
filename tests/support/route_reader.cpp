// The run that finds where the blind reader gets to.
#include "tests/support/route_reader.h"

#include <algorithm>
#include <string>

#include "tests/support/game_run.h"

namespace testenv {

int frame_reached(Sandbox& box, const GameScript& prefix, int limit,
                  const std::function<bool(const Frame&)>& reached, int step) {
  GameScript s = prefix;
  const int from = s.frame();
  s.skim_on(limit).close().answer_query(true);
  GameRun run(box);
  // A long way at skip speed takes longer than the ordinary runs' bound.
  run.script(s).frames("every " + std::to_string(step)).watchdog(std::chrono::seconds(240));
  if (run.run() != 0) {
    ADD_FAILURE() << "the reader's run failed\n" << run.report();
    return -1;
  }
  const std::vector<int> written = run.frame_numbers();
  for (int f : written)
    if (f >= from && reached(run.frame(f))) return f;
  ADD_FAILURE() << "the reader did not get there in " << limit << " frames\n" << run.report();
  return -1;
}

}  // namespace testenv
