// The run that finds where the blind reader gets to.
#include "tests/support/route_reader.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/game_run.h"

namespace testenv {

namespace {

namespace fs = std::filesystem;

// What a run leaves in the sandbox's home and profile folders (system data with its read marks,
// the name entered, saves, the profile store), put back as it was when the object goes: a later
// run with the same input then starts from the same state and stands where the reader's did.
// (With the read marks kept, the held skip key would pass the texts the reader read at once.)
class KeptSandboxState {
 public:
  explicit KeptSandboxState(const Sandbox& box)
      : folders_{box.home(), box.profile_dir()}, kept_(box.root() / "kept_state") {
    fs::remove_all(kept_);
    for (size_t i = 0; i < folders_.size(); ++i) {
      fs::create_directories(kept_ / std::to_string(i));
      fs::copy(folders_[i], kept_ / std::to_string(i), fs::copy_options::recursive);
    }
  }
  ~KeptSandboxState() {
    for (size_t i = 0; i < folders_.size(); ++i) {
      fs::remove_all(folders_[i]);
      fs::create_directories(folders_[i]);
      fs::copy(kept_ / std::to_string(i), folders_[i], fs::copy_options::recursive);
    }
    fs::remove_all(kept_);
  }
  KeptSandboxState(const KeptSandboxState&) = delete;
  KeptSandboxState& operator=(const KeptSandboxState&) = delete;

 private:
  std::vector<fs::path> folders_;
  fs::path kept_;
};

}  // namespace

int frame_reached(Sandbox& box, const GameScript& prefix, int limit,
                  const std::function<bool(const Frame&)>& reached, int step) {
  const KeptSandboxState kept(box);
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
