// Reading 100 decoration definitions ("def.json" of "kgdeco.fpk") as the table load does, beside
// reading the same member as text alone (the archive's share of the work).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/decoration.h"
#include "foundation/km_string.h"
#include "tools/fpk/fpk_writer.h"

namespace {

// Builds a one-member archive of generated JSON in a temporary directory and times two readers on
// it. Both benchmarks get the path through files(), whose single static object writes the archive
// on the first call and removes the directory when the program exits.
struct Files {
  std::string dir, archive;
  Files() {
    char tmpl[] = "/tmp/decoration_bench_XXXXXX";
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    dir = mkdtemp(tmpl);
    archive = dir + "/kgdeco.fpk";
    std::string json = "[\n";
    for (int i = 0; i < 100; ++i) {
      // Record 0 gets offsetx -150 and offsety 0; record 99 gets offsetx 147, offsety -99 and
      // anchor 0. The last record ends without a comma, since JSON allows none before the closing
      // bracket.
      json += "  {\"id\": " + std::to_string(i) + ", \"offsetx\": " + std::to_string(i * 3 - 150) +
              ", \"offsety\": " + std::to_string(-i) +
              ", \"scale\": 0.75, \"angle\": " + std::to_string(i % 360) +
              ", \"anchor\": " + std::to_string(i % 9) + ", \"texture\": \"deco" +
              std::to_string(i) + ".kg\"}" + (i < 99 ? ",\n" : "\n");
    }
    json += "]\n";
    const fpktool::Bytes file = fpktool::build_archive(
        {{"def.json", fpktool::encode_zlc2(fpktool::Bytes(json.begin(), json.end()))}},
        fpktool::Layout::kHashed, 0);
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  ~Files() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

Files& files() {
  static Files f;
  return f;
}

void BM_LoadDecorationDefs100(benchmark::State& state) {
  std::vector<DecorationDef> list;
  for (auto _ : state) {
    // Emptied every round, so the count checked after the loop is that of a single load.
    list.clear();
    benchmark::DoNotOptimize(LoadDecorationDefs(list, "def.json", files().archive.c_str()));
  }
  if (list.size() != 100) state.SkipWithError("not 100 records");
}
BENCHMARK(BM_LoadDecorationDefs100)->Unit(benchmark::kMicrosecond);

void BM_ReadDefJsonAsText(benchmark::State& state) {
  CKMString text;
  for (auto _ : state)
    benchmark::DoNotOptimize(text.LoadFromArchive("def.json", files().archive.c_str()));
}
BENCHMARK(BM_ReadDefJsonAsText)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
