// CPU per frame of each scene of the demo's route: the game in-process over a copy of the demo's
// install, read from New Game to the title after the end cards by the route's input (every page
// turned, the first option of every choice, the default name), on the virtual clock, each frame
// drawn and awaited. Every frame's process CPU (game thread, draw thread, band workers, sound) is
// binned by what it showed: the scenario's part while the scenario runs (its effect too, while a
// screen effect plays), else the game stage. Frames left out as unchanged count as the program
// counts them. The table keeps the route's order; the slowest bins are listed after it, then
// every frame over the 16 ms budget and the process's peak resident memory.
//
// The frames are paced as a 60 Hz clock paces them: a frame that ends early while the picture
// loader still decodes gives the loader the rest of its 16.7 ms before the next frame starts,
// as the frame period would in play (the loader's time then counts for no frame; a frame that
// waits for a picture still under way counts the decode). Without pacing the next frame would
// start at once, and a picture asked for a second of play ahead would meet its frame a few
// milliseconds later.
//
//   build/release/bench/route_scenes [--threads N] [--every-frame] [--frames N] [--unpaced]
//
// --threads: band threads of the device (1 by default, the figure the frame budget is set for;
// 0 for the device's default). --every-frame: every frame composed, none left out. --frames:
// stop after that many frames (the smoke test's short run). --unpaced: each frame starts as
// soon as the last ended.
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/effect_state.h"
#include "app/game_services.h"
#include "app/game_state.h"
#include "app/quillon.h"
#include "media/graphics/picture_loader.h"
#include "platform/audio/audio.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/input/input.h"
#include "tests/support/demo_route.h"
#include "tests/support/game_script.h"
#include "tests/support/in_process_game.h"
#include "tests/support/sandbox.h"

namespace {

double process_cpu_ms() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

double wall_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) * 1e-6;
}

// The rest of a frame period that began at `start`, given to the picture loader while it works.
void give_loader_the_period(double start) {
  constexpr double kPeriodMs = 1000.0 / 60.0;
  while (!CPictureLoader::Idle() && wall_ms() - start < kPeriodMs) {
    const timespec pause{0, 100 * 1000};
    nanosleep(&pause, nullptr);
  }
}

struct Bin {
  int order = 0;  // first frame
  std::vector<double> ms;
};

const char* stage_name(int32_t stage) {
  switch (stage) {
    case kStageStart:
      return "start-up";
    case kStageTitle:
      return "title";
    case kStageSaveLoad:
      return "save/load screen";
    case kStageQuery:
      return "question";
    case kStageMovie:
      return "movie";
    default:
      return nullptr;
  }
}

// What the frame showed.
std::string bin_of(CQuillon& app) {
  const int32_t stage = app.game.stage;
  if (stage == kStageScript) {
    ScriptPosition pos;
    if (app.services.scriptPosition && app.services.scriptPosition(&pos)) {
      std::string key = std::string(1, char('A' + pos.act)) + " " + std::to_string(pos.scene) +
                        " " + std::to_string(pos.part);
      if (pos.caption[0]) key += std::string(" \"") + pos.caption + "\"";
      if (app.IsEffectActive()) key += ", effect " + std::to_string(app.effect.type);
      return key;
    }
    return "scenario";
  }
  if (const char* name = stage_name(stage)) return name;
  return "stage " + std::to_string(stage);
}

// The name padded to `width` columns, wide (CJK) characters taking two.
std::string padded(const std::string& name, size_t width) {
  std::string out;
  size_t cols = 0;
  for (size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    const size_t w = len >= 3 ? 2 : 1;
    if (cols + w > width) break;
    out.append(name, i, len);
    cols += w;
    i += len;
  }
  return out + std::string(width - cols, ' ');
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 1;
  bool every_frame = false;
  bool paced = true;
  int frame_limit = 0;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frame_limit = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--every-frame")) {
      every_frame = true;
    } else if (!std::strcmp(argv[i], "--unpaced")) {
      paced = false;
    } else {
      std::fprintf(stderr, "usage: %s [--threads N] [--every-frame] [--frames N] [--unpaced]\n",
                   argv[0]);
      return 2;
    }
  }
  const testenv::DemoRoute route = testenv::demo_route({'A', 9, 0});
  if (!route.error.empty()) {
    std::fprintf(stderr, "route_scenes: %s\n", route.error.c_str());
    return 1;
  }
  testenv::GameScript s;
  s.wait(60).click(testenv::kDemoNewGameX, testenv::kDemoNewGameY);
  testenv::read_demo_route(s, route);
  // The three end cards turn by themselves, 300 frames each; then the title.
  int last_frame = s.frame() + 4 * 300;
  if (frame_limit > 0) last_frame = std::min(last_frame, frame_limit);

  testenv::Sandbox box(testenv::Sandbox::Install::demo);
  box.skip_logos();
  testenv::InProcessGame game(box);
  std::string error;
  if (!plat::parse_input_script(s.text(), &error)) {
    std::fprintf(stderr, "route_scenes: the route's input: %s\n", error.c_str());
    return 1;
  }
  CQuillon& app = game.app();
  app.composer().SetReuseUnchangedFrames(!every_frame);
  // Sound as the headless program has it: silent, mixed by the game thread at the start of each
  // frame, so that voices and the system sound end when the route's input expects them to.
  plat::AudioConfig audio;
  audio.backend = plat::AudioBackend::Stepped;
  plat::configure_audio(audio);
  app.services.pollInput = [poll = app.services.pollInput] {
    plat::step_audio();
    if (poll) poll();
  };
  if (!game.start()) {
    std::fprintf(stderr, "route_scenes: the game did not start\n%s\n", game.dump().c_str());
    return 1;
  }
  if (threads > 0)
    plat::gpu::set_max_threads(app.d3d.Edit(app.WaitForDrawThread()).GetDevice(), threads);

  std::map<std::string, Bin> bins;
  std::vector<double> all;
  struct Over {
    int frame;
    std::string bin;
    double ms;
  };
  std::vector<Over> over;
  constexpr double kBudgetMs = 16.0;
  int frames = 0;
  for (; frames < last_frame && !game.quitting(); ++frames) {
    const double start = wall_ms();
    const double t0 = process_cpu_ms();
    game.step(1);
    const double ms = process_cpu_ms() - t0;
    std::string name = bin_of(app);
    if (ms > kBudgetMs) over.push_back({frames, name, ms});
    Bin& b = bins[name];
    if (b.ms.empty()) b.order = frames;
    b.ms.push_back(ms);
    all.push_back(ms);
    if (paced) give_loader_the_period(start);
  }

  std::vector<std::pair<std::string, const Bin*>> rows;
  for (const auto& [name, b] : bins) rows.push_back({name, &b});
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return a.second->order < b.second->order; });
  std::printf("CPU per frame, ms, %d frames, %s band thread(s)%s%s\n\n", frames,
              threads > 0 ? std::to_string(threads).c_str() : "default",
              every_frame ? ", every frame composed" : "", paced ? "" : ", unpaced");
  std::printf("%s %7s %8s %8s %8s\n", padded("scene", 52).c_str(), "frames", "mean", "p95", "max");
  auto line = [](const std::string& name, const std::vector<double>& ms) {
    double sum = 0;
    for (double v : ms) sum += v;
    std::printf("%s %7zu %8.2f %8.2f %8.2f\n", padded(name, 52).c_str(), ms.size(),
                ms.empty() ? 0 : sum / double(ms.size()), percentile(ms, 0.95),
                ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()));
  };
  for (const auto& [name, b] : rows) line(name, b->ms);
  line("whole route", all);
  // The dearest scenes by their usual frame.
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return percentile(a.second->ms, 0.95) > percentile(b.second->ms, 0.95);
  });
  std::printf("\nslowest by p95:\n");
  for (size_t i = 0; i < rows.size() && i < 5; ++i) line(rows[i].first, rows[i].second->ms);
  std::printf("\nframes over %.0f ms: %zu\n", kBudgetMs, over.size());
  for (const Over& o : over)
    std::printf("  frame %6d %8.2f ms  %s\n", o.frame, o.ms, o.bin.c_str());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident memory: %.1f MB\n", double(usage.ru_maxrss) / 1024.0);
  return 0;
}
