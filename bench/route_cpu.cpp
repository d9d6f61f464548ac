// What the whole demo route costs the processor at each count of drawing threads: the game run
// headless over the route's input script (from the title's New Game every page read, the choices
// and the name dialog answered, the end cards and the title after them), its user and system
// time and its wall time, per frame. Counts alternate within each repetition so that a change of
// the machine's load falls on all of them alike; the summary gives medians and each count
// against the first.
//
//   build/release/bench/bench_route_cpu [repetitions, default 3] [counts, default 1,8]
//
// A count may name another build of the game to set beside this one in the same run, as
// "8@/tmp/quillon-before": the same route at 8 threads on that executable.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/demo_route.h"
#include "tests/support/game_run.h"
#include "tests/support/sandbox.h"

namespace {

// After the route's last stop: the cards (300 frames each) and the title.
constexpr int kTailFrames = 1300;

struct Figures {
  double user = 0, sys = 0, wall = 0;  // seconds
};

double seconds(const timeval& t) {
  return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string load_average() {
  std::ifstream f("/proc/loadavg");
  std::string a, b, c;
  f >> a >> b >> c;
  return a + " " + b + " " + c;
}

struct Variant {
  int threads = 0;
  std::string program;  // empty: this build's game
  std::string name() const { return std::to_string(threads) + (program.empty() ? "" : "@" + program); }
};

bool run_once(const testenv::GameScript& script, const Variant& v, Figures* out,
              std::string* error) {
  const int threads = v.threads;
  testenv::Sandbox box(testenv::Sandbox::Install::demo);
  box.skip_logos();
  testenv::GameRun run(box);
  if (!v.program.empty()) run.program(v.program);
  run.script(script).env("QUILLON_DRAW_THREADS", std::to_string(threads));
  run.watchdog(std::chrono::seconds(1800));
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  const auto t0 = std::chrono::steady_clock::now();
  const int status = run.run();
  const auto t1 = std::chrono::steady_clock::now();
  getrusage(RUSAGE_CHILDREN, &after);
  if (status != 0) {
    *error = run.report();
    return false;
  }
  out->user = seconds(after.ru_utime) - seconds(before.ru_utime);
  out->sys = seconds(after.ru_stime) - seconds(before.ru_stime);
  out->wall = std::chrono::duration<double>(t1 - t0).count();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int reps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<Variant> counts;
  {
    std::stringstream list(argc > 2 ? argv[2] : "1,8");
    std::string item;
    while (std::getline(list, item, ',')) {
      Variant v;
      v.threads = std::atoi(item.c_str());
      const size_t at = item.find('@');
      if (at != std::string::npos) v.program = item.substr(at + 1);
      if (v.threads > 0) counts.push_back(v);
    }
  }
  if (counts.empty()) {
    std::fprintf(stderr, "route_cpu: no thread counts\n");
    return 2;
  }
  const testenv::DemoRoute route = testenv::demo_route({'A', 9, 0});
  if (!route.error.empty()) {
    std::fprintf(stderr, "route_cpu: %s\n", route.error.c_str());
    return 1;
  }
  testenv::GameScript s;
  s.wait(60).click(testenv::kDemoNewGameX, testenv::kDemoNewGameY);
  testenv::read_demo_route(s, route);
  s.wait(kTailFrames).close().answer_query(true);
  const int frames = s.frame();
  std::printf("route: %d frames; load average before: %s\n", frames, load_average().c_str());

  std::vector<std::vector<Figures>> all(counts.size());
  for (int r = 0; r < reps; ++r) {
    for (size_t k = 0; k < counts.size(); ++k) {
      // Each repetition starts from another count, so that none always runs first.
      const size_t i = (k + size_t(r)) % counts.size();
      Figures f;
      std::string error;
      if (!run_once(s, counts[i], &f, &error)) {
        std::fprintf(stderr, "route_cpu: the run at %s threads failed\n%s\n",
                     counts[i].name().c_str(), error.c_str());
        return 1;
      }
      all[i].push_back(f);
      std::printf("  %s threads: user %6.2f s, sys %6.2f s, wall %6.2f s\n",
                  counts[i].name().c_str(), f.user, f.sys, f.wall);
      std::fflush(stdout);
    }
  }
  std::printf("load average after: %s\n", load_average().c_str());
  std::printf("%-28s %14s %14s %14s %14s | %s\n", "threads", "cpu ms/frame", "user s", "sys s",
              "wall ms/frame", "cpu, wall against the first count");
  double cpu0 = 0, wall0 = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    std::vector<double> cpu, user, sys, wall;
    for (const Figures& f : all[i]) {
      cpu.push_back(f.user + f.sys);
      user.push_back(f.user);
      sys.push_back(f.sys);
      wall.push_back(f.wall);
    }
    const double c = median(cpu) / frames * 1e3, w = median(wall) / frames * 1e3;
    if (i == 0) cpu0 = c, wall0 = w;
    std::printf("%-28s %14.3f %14.2f %14.2f %14.3f | %.2f %.2f\n", counts[i].name().c_str(), c,
                median(user),
                median(sys), w, c / cpu0, w / wall0);
  }
  return 0;
}
