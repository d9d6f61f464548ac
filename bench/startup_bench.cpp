// The game executable over the demo install folder, headless: the time from exec to the first
// presented frame, and frames a second over 600 demo frames (the run's frames beside a run of
// none, so start-up and the quit sequence cancel out). The floor: exec of a program that does
// nothing. Each run has a fresh copy of the install folder, profile store and home.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kDemoFrames = 600;
constexpr int kFrameMs = 16;

const fs::path kBinary = QUILLON_BINARY_DIR;

// Starts a program with its own environment in a folder; the child's pid.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const fs::path& folder) {
  std::vector<char*> args, vars;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& v : env) vars.push_back(const_cast<char*>(v.c_str()));
  vars.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), vars.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A private world for one run: the demo's install folder copied, recorded in a profile store
// of its own, a fresh home.
struct Sandbox {
  fs::path root;
  std::vector<std::string> env;

  Sandbox() {
    char pattern[] = "/tmp/quillon-bench-XXXXXX";
    root = mkdtemp(pattern);
    fs::copy(kBinary / "demo" / "install", root / "install", fs::copy_options::recursive);
    for (const char* d : {"home", "config", "data", "run", "frames"}) fs::create_directory(root / d);
    env = {"HOME=" + (root / "home").string(),
           "XDG_CONFIG_HOME=" + (root / "config").string(),
           "XDG_DATA_HOME=" + (root / "data").string(),
           "XDG_RUNTIME_DIR=" + (root / "run").string(),
           "QUILLON_PROFILE_DIR=" + (root / "config").string(),
           "QUILLON_BACKEND=headless",
           "TZ=UTC",
           "PATH=/usr/bin:/bin"};
    const std::string profile = (kBinary / "tools" / "profile" / "profile").string();
    const std::string key = "Software\\Quillon\\Demo";
    Wait(Spawn({profile, "set", key, "Install folder", "path", (root / "install").string()}, env,
               root));
    Wait(Spawn({profile, "set", key, "Type", "dword", "1"}, env, root));
  }
  ~Sandbox() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A run whose script closes the window at that frame and answers Yes on the quit question's
  // panel once it is up (60 frames later; pointer, then the left button held two frames).
  pid_t Start(int closeFrame, const std::string& frames) {
    const int asked = closeFrame + 60;
    std::ofstream(root / "script.txt")
        << "at " << closeFrame * kFrameMs << " close\n"
        << "at " << asked * kFrameMs << " pointer 555 294\n"
        << "at " << (asked + 2) * kFrameMs << " button down 0\n"
        << "at " << (asked + 4) * kFrameMs << " button up 0\n";
    std::vector<std::string> e = env;
    e.push_back("QUILLON_INPUT_SCRIPT=" + (root / "script.txt").string());
    if (!frames.empty()) {
      e.push_back("QUILLON_FRAMES=" + frames);
      e.push_back("QUILLON_FRAME_DIR=" + (root / "frames").string());
    }
    return Spawn({(kBinary / "game" / "quillon").string()}, e, root / "install");
  }
};

void BM_ExecOfAnEmptyProgram(benchmark::State& state) {
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (Wait(Spawn({"/bin/true"}, {}, "/")) != 0) state.SkipWithError("/bin/true failed");
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
}
BENCHMARK(BM_ExecOfAnEmptyProgram)->UseManualTime()->Unit(benchmark::kMillisecond);

// Until frame 0 is on disk: the frame is written once it has been presented.
void BM_ExecToFirstPresentedFrame(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Sandbox box;
    const fs::path first = box.root / "frames" / "frame000000.png";
    state.ResumeTiming();
    const auto t0 = Clock::now();
    const pid_t pid = box.Start(2, "0");
    while (!fs::exists(first) && pid > 0) {
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const int rc = Wait(pid);
    if (!fs::exists(first) || (rc != 0 && rc != -1)) state.SkipWithError("no first frame");
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_ExecToFirstPresentedFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// Frames a second: a run of 600 frames beside a run of none.
void BM_DemoFrames(benchmark::State& state) {
  double fps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Sandbox box;
    state.ResumeTiming();
    auto timed = [&box](int frames) {
      const auto t0 = Clock::now();
      const int rc = Wait(box.Start(frames, ""));
      return rc == 0 ? std::chrono::duration<double>(Clock::now() - t0).count() : -1.0;
    };
    const double none = timed(0);
    const double full = timed(kDemoFrames);
    if (none < 0 || full < 0) {
      state.SkipWithError("a run failed");
      break;
    }
    const double frameSeconds = std::max(full - none, 1e-6);
    fps = kDemoFrames / frameSeconds;
    state.SetIterationTime(frameSeconds);
  }
  state.counters["frames_per_second"] = fps;
}
BENCHMARK(BM_DemoFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
