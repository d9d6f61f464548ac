// Reading the resource tables at full size (8000 pictures, 700 sound effects, 60 pieces of music,
// 40 movies, 300 characters) with a 100-entry replacement list and 100 decorations, beside the
// floor of reading the same five files out of the archive without parsing them.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/quillon.h"
#include "bench/ratio_reporter.h"
#include "foundation/km_string_u.h"

namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"charaid.tbl", "bmp.tbl", "se.tbl", "bgm.tbl", "movie.tbl"};

std::string Lines(size_t count, const char* stem, const char* ext, const char* eol) {
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    // Every tenth line empty and every fiftieth a comment, as real tables keep free ids.
    if (i % 10 == 9) {
      s += eol;
    } else if (i % 50 == 49) {
      s += std::string("/ part ") + std::to_string(i / 50) + eol;
    } else {
      s += std::string(stem) + std::to_string(i) + ext + eol;
    }
  }
  return s;
}

void Write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// An install folder with data.fpk holding the full tables, and a patch archive whose list names
// 100 of their files. Made once; removed at exit.
class Install {
 public:
  Install() {
    char tmpl[] = "/tmp/quillon-tables-bench-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir_ = tmpl;
    const fs::path src = dir_ / "src";
    fs::create_directories(src);
    Write(src / "charaid.tbl", Lines(300, "chara", "", "\n"));
    Write(src / "bmp.tbl", Lines(8000, "ev", ".kg", "\r\n"));
    Write(src / "se.tbl", Lines(700, "se", ".ogg", "\n"));
    Write(src / "bgm.tbl", Lines(60, "bgm", ".ogg", "\n"));
    Write(src / "movie.tbl", Lines(40, "mv", ".mpg", "\n"));
    std::string list = "!BMP\n";
    for (int i = 0; i < 80; ++i) list += "ev" + std::to_string(i * 97) + ".kg\n";
    list += "!SE\n";
    for (int i = 0; i < 20; ++i) list += "se" + std::to_string(i * 31) + ".ogg\n";
    Write(src / "replace.txt", list);
    std::string defs = "[";
    for (int i = 0; i < 100; ++i) {
      defs += std::string(i ? "," : "") + "{\"id\": " + std::to_string(i) +
              ", \"offsetx\": -12, \"offsety\": 30, \"scale\": 0.75, \"angle\": 15, "
              "\"anchor\": " +
              std::to_string(i % 9) + ", \"texture\": \"deco" + std::to_string(i) + ".png\"}";
    }
    Write(src / "def.json", defs + "]");
    const std::string tool = std::string(QUILLON_BINARY_DIR) + "/tools/fpk/fpk";
    std::string cmd =
        "'" + tool + "' pack '" + (dir_ / "data.fpk").string() + "' --layout hashed --pack zlc2";
    for (const char* f : kFiles) cmd += " '" + (src / f).string() + "'";
    cmd += " >/dev/null && '" + tool + "' pack '" + (dir_ / "patch01.fpk").string() + "' '" +
           (src / "replace.txt").string() + "' >/dev/null && '" + tool + "' pack '" +
           (dir_ / "kgdeco.fpk").string() + "' '" + (src / "def.json").string() + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) std::abort();
    fs::current_path(dir_);
    for (const char* f : kFiles) bytes += fs::file_size(src / f);
  }
  uint64_t bytes = 0;  // of the five table files
  ~Install() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  fs::path dir_;
};

Install& TheInstall() {
  static Install install;
  return install;
}

void BM_LoadTables(benchmark::State& state) {
  TheInstall();
  auto app = std::make_unique<CQuillon>();
  app->content.patchArchive = "patch01.fpk";
  app->tables().LoadReplaceList("patch01.fpk", 99);
  if (app->tables().Tables().replaceList.size() != 100)
    state.SkipWithError("replacement list not read");
  for (auto _ : state) {
    if (!app->tables().LoadTables()) state.SkipWithError("tables not read");
  }
  if (app->decorations.size() != 100) state.SkipWithError("decorations not read");
  benchmark::DoNotOptimize(app->tables().Tables().image[12].archiveCode);
  state.SetBytesProcessed(int64_t(state.iterations() * TheInstall().bytes));
}
BENCHMARK(BM_LoadTables)->Unit(benchmark::kMillisecond);

// The floor: the same five files read whole out of the archive, not parsed.
void BM_ReadTableFilesOnly(benchmark::State& state) {
  TheInstall();
  for (auto _ : state) {
    for (const char* f : kFiles) {
      CKMStringU8 text;
      if (!text.LoadFromArchive(f, "data.fpk")) state.SkipWithError("file not read");
      benchmark::DoNotOptimize(text.GetString());
    }
  }
  state.SetBytesProcessed(int64_t(state.iterations() * TheInstall().bytes));
}
BENCHMARK(BM_ReadTableFilesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench_support::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double tables = reporter.rate["BM_LoadTables"],
               floor = reporter.rate["BM_ReadTableFilesOnly"];
  if (tables > 0 && floor > 0) {
    const double ms = double(TheInstall().bytes) / tables * 1e3;
    std::printf(
        "LoadTables: %.2f ms of processor time a load (target 8 ms), %.1f x the time of only "
        "reading the files\n",
        ms, floor / tables);
  }
  benchmark::Shutdown();
  return 0;
}
