// The whole demo route's headless frames, written to a folder so that two builds, two thread
// counts or two runs of one build can be compared byte for byte (cmp -r, or --compare).
//
//   build/release/bench/route_frames OUT [--threads N] [--every N] [--program GAME]
//   build/release/bench/route_frames --compare A B   (names the frames that differ)
//
// The input is the route's (every page read, the choices and the name dialog answered, the end
// cards and the title after them), the same as bench_route_cpu's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "tests/support/demo_route.h"
#include "tests/support/game_run.h"
#include "tests/support/sandbox.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTailFrames = 1300;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

int compare(const fs::path& a, const fs::path& b) {
  int differ = 0, only = 0, same = 0;
  for (const auto& e : fs::directory_iterator(a)) {
    const fs::path other = b / e.path().filename();
    if (!fs::exists(other)) {
      ++only;
      std::printf("only in %s: %s\n", a.c_str(), e.path().filename().c_str());
    } else if (slurp(e.path()) != slurp(other)) {
      ++differ;
      std::printf("differs: %s\n", e.path().filename().c_str());
    } else {
      ++same;
    }
  }
  for (const auto& e : fs::directory_iterator(b))
    if (!fs::exists(a / e.path().filename())) {
      ++only;
      std::printf("only in %s: %s\n", b.c_str(), e.path().filename().c_str());
    }
  std::printf("%d same, %d differ, %d in one folder only\n", same, differ, only);
  return differ || only ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && !std::strcmp(argv[1], "--compare")) return compare(argv[2], argv[3]);
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: %s OUT [--threads N] [--every N] [--program GAME]\n"
                 "       %s --compare A B\n",
                 argv[0], argv[0]);
    return 2;
  }
  const fs::path out = argv[1];
  int threads = 1, every = 10;
  std::string program;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--threads")) threads = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--every")) every = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--program")) program = argv[i + 1];
    else {
      std::fprintf(stderr, "route_frames: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (threads < 1 || every < 1) {
    std::fprintf(stderr, "route_frames: --threads and --every take a count of at least 1\n");
    return 2;
  }
  const testenv::DemoRoute route = testenv::demo_route({'A', 9, 0});
  if (!route.error.empty()) {
    std::fprintf(stderr, "route_frames: %s\n", route.error.c_str());
    return 1;
  }
  testenv::GameScript s;
  s.wait(60).click(testenv::kDemoNewGameX, testenv::kDemoNewGameY);
  testenv::read_demo_route(s, route);
  s.wait(kTailFrames).close().answer_query(true);

  testenv::Sandbox box(testenv::Sandbox::Install::demo);
  box.skip_logos();
  testenv::GameRun run(box);
  if (!program.empty()) run.program(program);
  run.script(s).frames("every " + std::to_string(every));
  run.env("QUILLON_DRAW_THREADS", std::to_string(threads));
  run.watchdog(std::chrono::seconds(1800));
  if (run.run() != 0) {
    std::fprintf(stderr, "route_frames: the run failed\n%s\n", run.report().c_str());
    return 1;
  }
  std::error_code ec;
  fs::create_directories(out, ec);
  int n = 0;
  for (const auto& e : fs::directory_iterator(run.folder() / "frames")) {
    if (!e.is_regular_file()) continue;
    fs::copy_file(e.path(), out / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::fprintf(stderr, "route_frames: cannot write %s: %s\n", out.c_str(), ec.message().c_str());
      return 1;
    }
    ++n;
  }
  std::printf("route: %d frames of input, %d pictures written to %s\n", s.frame(), n, out.c_str());
  return 0;
}
