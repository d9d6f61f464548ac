// Running the game executable over a sandbox, its watchdog and the box log reader.
#include "tests/support/game_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/test_env.h"

namespace testenv {

namespace fs = std::filesystem;

namespace {

// Launches the game program as a child process in a process group of its own and turns the files
// in its run folder back into box entries, frames and sound. The constructor prepares the folder,
// the variables and an empty script and answer list; the setters then replace files or variables.
// start() copies the variables into the child's environment, so those setters must come before it,
// and wait() polls until the child ends or the watchdog kills its group. pid_ is positive only
// while a started child has not been reaped, and start(), wait() and the destructor all branch on
// it. The readers open the run folder afresh on each call.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it stands.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// Begins with one empty field, so an empty line gives one field and "a", two tabs, "b" gives "a",
// "", "b". Lines are split before unescape() runs, which keeps an escaped tab inside its field.
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == '\t') {
      out.emplace_back();
    } else {
      out.back() += c;
    }
  }
  return out;
}

// Variables a run inherits from the test: where programs are, and the sanitizers' settings.
constexpr const char* kInherited[] = {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS",
                                      "TSAN_OPTIONS", "ASAN_SYMBOLIZER_PATH",
                                      "LLVM_SYMBOLIZER_PATH"};

}  // namespace

std::string BoxEntry::buttons() const {
  static const char* const kButtons[] = {"OK",  "OK Cancel", "Abort Retry Ignore",
                                         "Yes No Cancel", "Yes No", "Retry Cancel"};
  // The low four bits pick the button set and the higher style bits are ignored: 0x24 gives 4,
  // "Yes No". Kinds from 6 up have no entry in the table and give "?".
  const uint32_t kind = type & 0xF;
  return kind < 6 ? kButtons[kind] : "?";
}

std::vector<BoxEntry> read_box_log(const fs::path& file) {
  std::vector<BoxEntry> out;
  // A log that does not exist reads as no lines, so a run that showed no box gives an empty list
  // and no failure.
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = split_tabs(line);
    if (f.size() < 4) {
      ADD_FAILURE() << "box log line without its four fields: " << line;
      continue;
    }
    BoxEntry b;
    b.caption = unescape(f[0]);
    b.text = unescape(f[1]);
    // Base 0 takes the number with or without a 0x prefix: "0x24" and "36" both give 36.
    b.type = uint32_t(std::strtoul(f[2].c_str(), nullptr, 0));
    b.answer = std::atoi(f[3].c_str());
    // The thread and the button words are optional; a line of four fields leaves them empty.
    if (f.size() > 4) b.thread = f[4];
    if (f.size() > 5) b.words = unescape(f[5]);
    out.push_back(std::move(b));
  }
  return out;
}

bool demo_query_shown(const Frame& frame) {
  constexpr int kEdgeX = 488, kEdgeY = 300;
  constexpr uint32_t kEdge = 0xFFC8BE96u;
  // The size is tested first so that at() is not asked for a pixel outside a small or empty frame.
  // The whole value must match, alpha included.
  return frame.width > kEdgeX && frame.height > kEdgeY && frame.at(kEdgeX, kEdgeY) == kEdge;
}

std::string describe(const std::vector<BoxEntry>& boxes) {
  if (boxes.empty()) return "  (no boxes)\n";
  std::string out;
  for (const BoxEntry& b : boxes)
    out += "  " + b.caption + " | " + b.text + " | " + b.buttons() + " -> " +
           std::to_string(b.answer) + " (" + b.thread + ")\n";
  return out;
}

fs::path game_path() { return binary_dir() / "game" / "quillon"; }

// The sandbox is held by reference and must outlive the run. The run folder is taken once, so
// every file of this object stays in the same folder.
GameRun::GameRun(Sandbox& box)
    : box_(box),
      folder_(box.new_run_folder()),
      start_folder_(box.install()),
      program_(game_path()) {
  fs::create_directories(folder_ / "frames");
  env_ = box.environment();
  // A variable the test's own environment lacks is left out instead of being passed on empty.
  for (const char* name : kInherited)
    if (const char* v = std::getenv(name)) env_.emplace_back(name, v);
  env_.emplace_back("TZ", "UTC");
  env_.emplace_back("QUILLON_BACKEND", "headless");
  env_.emplace_back("QUILLON_MESSAGEBOX_LOG", (folder_ / "boxes.log").string());
  env_.emplace_back("QUILLON_FRAME_DIR", (folder_ / "frames").string());
  // Both variables then name a file even when a test sets neither a script nor answers.
  script_text("");
  answers({});
}

GameRun::~GameRun() {
  if (pid_ > 0) {
    // A negative pid signals the whole process group, which start() gave the child's own pid as
    // its number. The waitpid after it reaps the child, so no zombie is left behind.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// A name already present is changed in place, so calling script_text() or answers() again replaces
// the constructor's entry instead of adding a second one.
GameRun& GameRun::env(const std::string& name, const std::string& value) {
  for (auto& [n, v] : env_) {
    if (n == name) {
      v = value;
      return *this;
    }
  }
  env_.emplace_back(name, value);
  return *this;
}

GameRun& GameRun::script_text(const std::string& text) {
  write_file(folder_ / "script.txt", text);
  return env("QUILLON_INPUT_SCRIPT", (folder_ / "script.txt").string());
}

GameRun& GameRun::answers(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& a : list) text += a + "\n";
  write_file(folder_ / "answers.txt", text);
  return env("QUILLON_MESSAGEBOX_ANSWERS", (folder_ / "answers.txt").string());
}

GameRun& GameRun::capture_sound() {
  return env("QUILLON_SOUND_CAPTURE", (folder_ / "sound.wav").string());
}

CapturedSound GameRun::sound() const {
  CapturedSound s;
  std::string error;
  if (!read_wav(folder_ / "sound.wav", &s, &error)) ADD_FAILURE() << "sound capture: " << error;
  return s;
}

GameRun& GameRun::frames(const std::string& list) { return env("QUILLON_FRAMES", list); }

GameRun& GameRun::start_time(const std::string& local) {
  return env("QUILLON_START_TIME", local);
}

GameRun& GameRun::start_folder(const fs::path& folder) {
  start_folder_ = folder;
  return *this;
}

GameRun& GameRun::program(const fs::path& path) {
  program_ = path;
  return *this;
}

// wait() multiplies this limit by QUILLON_TEST_SLOWDOWN, so 2 s with a slowdown of 3 allows 6 s.
GameRun& GameRun::watchdog(std::chrono::seconds limit) {
  watchdog_ = limit;
  return *this;
}

int GameRun::run() {
  start();
  return wait();
}

void GameRun::start() {
  // A second child would overwrite pid_, and the first could then be neither waited for nor
  // killed.
  if (pid_ > 0) {
    ADD_FAILURE() << "the run has already started";
    return;
  }
  std::vector<std::string> vars;
  for (const auto& [n, v] : env_) vars.push_back(n + "=" + v);
  // The pointers are taken only once vars is complete, as a growing vector moves its strings. vars
  // must stay alive and unchanged until posix_spawn returns.
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const std::string program = program_.string();
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};

  // The game starts in the start folder, as the launcher starts it.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the child in the order they are added, so relative paths in the ones below
  // would start from this folder.
  posix_spawn_file_actions_addchdir_np(&actions, start_folder_.c_str());
  const std::string out = (folder_ / "output.txt").string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // This has to follow the opening of descriptor 1: standard error then shares that file and its
  // write position, and the two streams do not overwrite each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so that the watchdog ends whatever the game started.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered by the child's own pid, which is what kill(-pid_) relies
  // on.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  const int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself. pid_ is left unset here, so a following wait()
  // returns at once with the status it already had.
  if (err != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(err);
    return;
  }
  pid_ = pid;
}

int GameRun::wait() {
  // With no child to wait for, the last known status comes back, so a second wait() gives the same
  // answer as the first.
  if (pid_ <= 0) return status_;
  // The watchdog counts wall time: a hung game never reaches its end on the virtual clock.
  // A sanitized build runs the same frames several times slower.
  const auto limit = watchdog_ * QUILLON_TEST_SLOWDOWN;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int st = 0;
  bool ended = false;
  while (!ended) {
    // With WNOHANG the result is 0 while the child runs, its pid once it has been reaped and -1 on
    // an error.
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      ended = true;
    } else if (r < 0) {
      break;
    } else if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &st, 0);
      pid_ = -1;
      // Set before the failure message is built, because report() prints status_.
      status_ = -1;
      ADD_FAILURE() << "the game did not end within " << limit.count() << " s\n" << report();
      return status_;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Once reaped, the pid may be given to another process, so the destructor must no longer signal
  // it.
  pid_ = -1;
  status_ = ended && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  if (ended && WIFSIGNALED(st))
    ADD_FAILURE() << "the game ended by signal " << WTERMSIG(st) << "\n" << report();
  return status_;
}

std::vector<BoxEntry> GameRun::boxes() const { return read_box_log(folder_ / "boxes.log"); }

// The first run of digits in a name is its number, so a name like "f0012.png" gives 12. A missing
// folder gives an empty list through ec, and the numeric sort puts 9 before 10.
std::vector<int> GameRun::frame_numbers() const {
  std::vector<int> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder_ / "frames", ec)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() != ".png") continue;
    const size_t d = name.find_first_of("0123456789");
    if (d != std::string::npos) out.push_back(std::atoi(name.c_str() + d));
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Names are compared by number, so zero padding does not matter. A frame that is missing or does
// not decode fails the test, and the picture is still returned.
Frame GameRun::frame(int number) const {
  Frame f;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder_ / "frames", ec)) {
    const std::string name = e.path().filename().string();
    const size_t d = name.find_first_of("0123456789");
    if (e.path().extension() == ".png" && d != std::string::npos &&
        std::atoi(name.c_str() + d) == number) {
      decode_frame(read_file(e.path()), &f);
      return f;
    }
  }
  ADD_FAILURE() << "no frame " << number << " was written\n" << report();
  return f;
}

std::vector<Frame> GameRun::dialog_frames() const {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder_ / "frames" / "dialog", ec))
    if (e.path().extension() == ".png") files.push_back(e.path());
  // Paths sort as text, so the order of showing depends on file names that sort that way.
  std::sort(files.begin(), files.end());
  std::vector<Frame> out;
  for (const fs::path& p : files) {
    Frame f;
    decode_frame(read_file(p), &f);
    out.push_back(std::move(f));
  }
  return out;
}

std::string GameRun::output() const { return read_file(folder_ / "output.txt"); }

// Called from failure paths, including frame() for a missing frame, so it must not call frame()
// itself.
std::string GameRun::report() const {
  std::ostringstream s;
  s << "run folder " << folder_.string() << ", status " << status_ << "\nboxes:\n"
    << describe(boxes());
  const std::vector<int> frames = frame_numbers();
  s << "last frame written: " << (frames.empty() ? std::string("none")
                                                  : std::to_string(frames.back()))
    << "\n";
  std::string out = output();
  // Keeps the last 4000 bytes, where a crash leaves its messages: of 4500 bytes the first 500 give
  // way to "...".
  if (out.size() > 4000) out = "..." + out.substr(out.size() - 4000);
  s << "output:\n" << out;
  return s.str();
}

}  // namespace testenv
