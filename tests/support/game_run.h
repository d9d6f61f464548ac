// The game executable run headless over a sandbox: an input script, answers for its message
// boxes, the frames to write and the virtual start time in; the exit status, the box log, the
// frames as pictures and the save folder out.
//
//   testenv::Sandbox box;
//   testenv::GameRun run(box);
//   run.script(testenv::GameScript().wait(60).close()).answers({"ok"}).frames("12,40");
//   ASSERT_EQ(run.run(), 0) << run.report();
//   EXPECT_EQ(run.boxes().size(), 1u);
//   testenv::Frame f = run.frame(40);
//
// The game gets only the sandbox's variables (HOME, XDG_*, QUILLON_PROFILE_DIR), the headless
// ones (QUILLON_BACKEND, QUILLON_INPUT_SCRIPT, QUILLON_MESSAGEBOX_ANSWERS/_LOG, QUILLON_FRAMES,
// QUILLON_FRAME_DIR, QUILLON_START_TIME, QUILLON_SOUND_CAPTURE), TZ=UTC, PATH and the sanitizers' options; it starts in
// the install folder, as the launcher starts it. Each run gets a folder of its own below the
// sandbox (script, answers, box log, frames, output). A run that takes more than 60 s of wall
// time is killed and fails the test with its last frame and its box log.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fixture_picture.h"
#include "tests/support/game_script.h"
#include "tests/support/sandbox.h"
#include "tests/support/sound_capture.h"

namespace testenv {

// One message box as the game showed it.
struct BoxEntry {
  std::string caption, text;  // UTF-8
  uint32_t type = 0;          // MB_* style bits
  int answer = 0;             // IDOK...
  std::string thread;         // "main" for the game thread, else "other"
  std::string words;          // the words its buttons showed, joined by "|" ("はい|いいえ")
  // The buttons of the style, e.g. "OK", "OK Cancel", "Yes No".
  std::string buttons() const;
};
// The box log file of the headless dialog backend, in order.
std::vector<BoxEntry> read_box_log(const std::filesystem::path& file);
// One line a box: caption | text | buttons -> answer (thread).
std::string describe(const std::vector<BoxEntry>& boxes);

// Whether a frame shows the demo's yes/no question on its panel (the panel's opaque left edge).
bool demo_query_shown(const Frame& frame);

// The built game executable.
std::filesystem::path game_path();

class GameRun {
 public:
  static constexpr std::chrono::seconds kWatchdog{60};

  explicit GameRun(Sandbox& box);
  ~GameRun();  // a run still going is killed
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  GameRun& script(const GameScript& s) { return script_text(s.text()); }
  GameRun& script_text(const std::string& text);
  // Answers of the boxes in order ("ok", "cancel", "yes", "no"... or a number); once they run
  // out a box takes its first button.
  GameRun& answers(const std::vector<std::string>& list);
  GameRun& frames(const std::string& list);  // "12,40" or "every 30"
  GameRun& start_time(const std::string& local);  // "2024-05-01 09:30:00"
  // The mixed sound of the run into the run's folder (sound.wav), read back with sound().
  GameRun& capture_sound();
  GameRun& env(const std::string& name, const std::string& value);
  GameRun& start_folder(const std::filesystem::path& folder);
  // Another program in place of the game, and a shorter watchdog: for tests of the runner.
  GameRun& program(const std::filesystem::path& path);
  GameRun& watchdog(std::chrono::seconds limit);

  // Starts the game and waits for it; the exit status (0..255), or -1 when it was killed.
  int run();
  // The same in two steps, for runs that overlap.
  void start();
  int wait();

  int status() const { return status_; }
  const std::filesystem::path& folder() const { return folder_; }
  std::vector<BoxEntry> boxes() const;
  // The numbers of the frames written, ascending, and one of them as a picture.
  std::vector<int> frame_numbers() const;
  Frame frame(int number) const;
  // The pictures open dialogs showed, in order (no game frame runs while a dialog is open).
  std::vector<Frame> dialog_frames() const;
  // The capture asked for with capture_sound(); a failed test when there is none.
  CapturedSound sound() const;
  std::string output() const;  // what the game wrote to stdout and stderr
  // Status, box log, last frame written and the end of the output, for failure messages.
  std::string report() const;
  Sandbox& sandbox() { return box_; }

 private:
  Sandbox& box_;
  std::filesystem::path folder_;
  std::filesystem::path start_folder_;
  std::filesystem::path program_;
  std::chrono::seconds watchdog_ = kWatchdog;
  std::vector<std::pair<std::string, std::string>> env_;
  pid_t pid_ = -1;
  int status_ = -1;
};

}  // namespace testenv
