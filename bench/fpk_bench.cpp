// Archive member read throughput: ZLC2 and RLE0 members through CFPK::Read in 64 KB pieces,
// against zlib's uncompress of the same bytes and a plain memcpy; and a walk over a directory of
// 100,000 entries (what `fpk list` does) against reading each entry's first bytes. The ratios are
// printed last.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "foundation/fpk.h"
#include "tools/fpk/fpk_writer.h"

namespace {

using fpktool::Bytes;

// Script-like text: words, markup and numbers, the bulk of what ZLC2 members hold.
Bytes text_data(size_t n) {
  static const char* words[] = {
      "the ", "message ", "window ", "shows ", "<voice ",  "id=",   "\"",     "\">",      "\n",
      "and ", "then ",    "she ",    "said, ", "nothing ", "more.", "[wait ", "frames] ", "@bg "};
  Bytes s;
  uint32_t seed = 7;
  while (s.size() < n) {
    seed = seed * 1103515245u + 12345u;
    // The 18 is the number of entries in words and must change with it. The index comes from bits
    // 16 and up because the low bits of this kind of generator repeat after a short cycle.
    const char* w = words[(seed >> 16) % 18];
    s.insert(s.end(), w, w + std::strlen(w));
    // About one word in seven is followed by a number from 0 to 99999, so the text is not made of
    // repeated phrases alone.
    if ((seed >> 8) % 7 == 0) {
      std::string num = std::to_string((seed >> 4) % 100000);
      s.insert(s.end(), num.begin(), num.end());
    }
  }
  // The loop adds whole words and numbers and can run past n, so the tail is cut to give exactly
  // the size asked for.
  s.resize(n);
  return s;
}

// Run-heavy data as RLE0 holds it: masks and flat areas with short varied stretches.
Bytes run_data(size_t n) {
  Bytes s;
  uint32_t seed = 3;
  while (s.size() < n) {
    seed = seed * 1103515245u + 12345u;
    // A run is 16 to 415 equal bytes. The eight bytes after it are the same seed shifted by 0, 3,
    // 6 and so on up to 21 bits, which breaks up the flat areas.
    uint32_t len = 16 + (seed >> 16) % 400;
    uint8_t v = uint8_t(seed >> 8);
    s.insert(s.end(), len, v);
    for (int i = 0; i < 8; ++i) s.push_back(uint8_t(seed >> (i * 3)));
  }
  s.resize(n);
  return s;
}

// Input shared by the member benchmarks: the plain bytes, their zlib form in memory, and an
// archive on disk holding the same bytes as two members. The plain copies stay alive because their
// sizes are the expected read totals and memcpy uses them as its source.
struct Fixture {
  Bytes text, runs;
  Bytes textZlib, runsZlib;
  std::string archive;
  Fixture() {
    text = text_data(8 << 20);
    runs = run_data(8 << 20);
    auto z = [](const Bytes& in) {
      // compressBound gives the worst-case size for the buffer. compress2 then overwrites len with
      // the size really produced, and the resize below drops the rest.
      uLongf len = compressBound(uLong(in.size()));
      Bytes out(len);
      compress2(out.data(), &len, in.data(), uLong(in.size()), 6);
      out.resize(len);
      return out;
    };
    textZlib = z(text);
    runsZlib = z(runs);
    // These names are the ones the read benchmarks pass to Open, so a rename here has to be made
    // there too.
    std::vector<fpktool::Member> members = {{"text.zlc", fpktool::encode_zlc2(text)},
                                            {"runs.rle", fpktool::encode_rle0(runs)}};
    Bytes file = fpktool::build_archive(members, fpktool::Layout::kHashed, 0x9E3779B9u);
    // The process id in the name keeps two runs at the same time from overwriting each other's
    // archive.
    archive = "/tmp/quillon-fpk-bench-" + std::to_string(getpid()) + ".fpk";
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    std::printf("text %zu bytes: ZLC2 %zu, zlib %zu; runs %zu bytes: RLE0 %zu, zlib %zu\n",
                text.size(), members[0].payload.size(), textZlib.size(), runs.size(),
                members[1].payload.size(), runsZlib.size());
  }
  ~Fixture() { std::remove(archive.c_str()); }
};

// Built on the first call, which the benchmarks make before their timed loops, so the setup is not
// measured. A run filtered down to the directory benchmarks does not build it at all. The
// destructor removes the file at normal exit.
Fixture& fixture() {
  static Fixture f;
  return f;
}

// The archive is opened once, outside the timing. Each iteration opens the member by name and
// reads it to the end, so the cost of the lookup is part of the result.
void read_member(benchmark::State& state, const char* member, size_t expect) {
  Fixture& fx = fixture();
  std::vector<uint8_t> buf(65536);
  CFPK fpk;
  if (!fpk.Create(fx.archive.c_str())) {
    state.SkipWithError("archive");
    return;
  }
  for (auto _ : state) {
    // The member is opened again without a Close in between. The check of total below passes only
    // if each Open starts again from the first byte.
    if (!fpk.Open(member)) {
      state.SkipWithError("open");
      return;
    }
    size_t total = 0;
    // Zero and negative results both end the loop, so a read error shows up as a wrong total. With
    // full pieces the 8 MB member takes 128 reads and one more that returns nothing.
    for (int32_t n; (n = fpk.Read(buf.data(), 65536)) > 0;) total += size_t(n);
    benchmark::DoNotOptimize(buf.data());
    if (total != expect) {
      state.SkipWithError("short read");
      return;
    }
  }
  // Unpacked bytes are counted here and in the zlib and memcpy loops, so the three rates can be
  // divided by each other.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(expect));
}

void zlib_uncompress(benchmark::State& state, const Bytes& packed, size_t size) {
  Bytes out(size);
  for (auto _ : state) {
    // uncompress takes the room in the buffer through len and writes the produced size back, so
    // len is set anew for every iteration.
    uLongf len = uLongf(size);
    if (uncompress(out.data(), &len, packed.data(), uLong(packed.size())) != Z_OK) {
      state.SkipWithError("zlib");
      return;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void copy(benchmark::State& state, const Bytes& in) {
  Bytes out(in.size());
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler assume that memory is observed here, so it cannot drop the repeated
    // identical copies.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

void BM_Zlc2Read(benchmark::State& s) {
  read_member(s, "text.zlc", fixture().text.size());
}
void BM_Zlc2ZlibUncompress(benchmark::State& s) {
  zlib_uncompress(s, fixture().textZlib, fixture().text.size());
}
void BM_Zlc2Memcpy(benchmark::State& s) {
  copy(s, fixture().text);
}
void BM_Rle0Read(benchmark::State& s) {
  read_member(s, "runs.rle", fixture().runs.size());
}
void BM_Rle0ZlibUncompress(benchmark::State& s) {
  zlib_uncompress(s, fixture().runsZlib, fixture().runs.size());
}
void BM_Rle0Memcpy(benchmark::State& s) {
  copy(s, fixture().runs);
}

// An archive of many small members in the old layout, whose lookups by name are linear.
struct Directory {
  static constexpr int kEntries = 100000;
  std::string archive;
  std::vector<fpktool::Entry> entries;
  Directory() {
    std::vector<fpktool::Member> members;
    for (int i = 0; i < kEntries; ++i) {
      // Sizes run from 0 to 49 bytes, and every fourth member is packed. Empty members occur in
      // both forms: number 50 is stored plain, number 100 goes through encode_zlc2.
      Bytes data(size_t(i % 50), uint8_t(i));
      if (i % 4 == 0) data = fpktool::encode_zlc2(data);
      members.push_back({"m" + std::to_string(i) + ".txt", data});
    }
    Bytes file = fpktool::build_archive(members, fpktool::Layout::kOld, 0);
    archive = "/tmp/quillon-fpk-dir-bench-" + std::to_string(getpid()) + ".fpk";
    std::FILE* f = std::fopen(archive.c_str(), "wb");
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
    // Rebuilds the offsets without reading the directory back: the first payload starts right
    // after the head and each later one where the previous ends. This has to match the way
    // build_archive lays out the file.
    uint64_t at = fpktool::head_size(fpktool::Layout::kOld, members.size());
    for (const auto& m : members) {
      entries.push_back({m.name, uint32_t(at), uint32_t(m.payload.size())});
      at += m.payload.size();
    }
  }
  ~Directory() { std::remove(archive.c_str()); }
};

Directory& directory() {
  static Directory d;
  return d;
}

// Every entry opened by its index and its size taken, as the listing does.
void BM_DirectoryWalk(benchmark::State& state) {
  CFPK fpk;
  if (!fpk.Create(directory().archive.c_str())) {
    state.SkipWithError("archive");
    return;
  }
  for (auto _ : state) {
    int64_t total = 0;
    for (int32_t i = 0; i < fpk.GetFileCount(); ++i) {
      // An entry that does not open adds nothing to total and does not stop the walk. Close is
      // called in either case before the next entry.
      if (fpk.OpenEntry(i)) total += fpk.GetFileSize();
      fpk.Close();
    }
    benchmark::DoNotOptimize(total);
  }
  // The rate is based on kEntries, not on GetFileCount, so it relies on the archive listing every
  // member that was put in.
  state.SetItemsProcessed(int64_t(state.iterations()) * Directory::kEntries);
}

// The floor: one read of each entry's first bytes, which any listing of kinds must make.
void BM_DirectoryHeadReads(benchmark::State& state) {
  const Directory& d = directory();
  std::FILE* f = std::fopen(d.archive.c_str(), "rb");
  if (!f) {
    state.SkipWithError("archive");
    return;
  }
  const int fd = fileno(f);
  for (auto _ : state) {
    uint8_t head[8];
    int64_t total = 0;
    // pread takes its own offset, so no seek is needed between entries. An entry shorter than 8
    // bytes reads on into the next one, which does no harm because just the byte counts are added
    // up.
    for (const auto& e : d.entries) total += ::pread(fd, head, sizeof head, off_t(e.offset));
    benchmark::DoNotOptimize(total);
  }
  std::fclose(f);
  state.SetItemsProcessed(int64_t(state.iterations()) * Directory::kEntries);
}

BENCHMARK(BM_Zlc2Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlc2ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlc2Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rle0Read)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rle0ZlibUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rle0Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectoryWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectoryHeadReads)->Unit(benchmark::kMillisecond);

using bench_support::RatioReporter;

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto summary = [&](const char* what, const std::string& ours, const std::string& zlib,
                     const std::string& mem) {
    // A benchmark filter can leave some names without a result. Indexing the map would then insert
    // a zero rate and spoil the division, so the line is skipped instead.
    if (!reporter.rate.count(ours) || !reporter.rate.count(zlib) || !reporter.rate.count(mem)) {
      return;
    }
    double a = reporter.rate[ours], z = reporter.rate[zlib], m = reporter.rate[mem];
    std::printf("%s: %.0f MB/s; %.2fx zlib uncompress (%.0f MB/s); %.3fx memcpy (%.0f MB/s)\n",
                what, a / 1e6, a / z, z / 1e6, a / m, m / 1e6);
  };
  // The strings must equal the registered function names, which are the keys the reporter stores
  // its rates under.
  summary("ZLC2 read", "BM_Zlc2Read", "BM_Zlc2ZlibUncompress", "BM_Zlc2Memcpy");
  summary("RLE0 read", "BM_Rle0Read", "BM_Rle0ZlibUncompress", "BM_Rle0Memcpy");
  if (reporter.item_rate.count("BM_DirectoryWalk") &&
      reporter.item_rate.count("BM_DirectoryHeadReads")) {
    // These are entries per second, so the ratio of times is the inverse, floor / walk. At
    // 2,000,000 entries a second for the walk and 4,000,000 for the plain reads, it prints 50 ms
    // and 2.00x.
    const double walk = reporter.item_rate["BM_DirectoryWalk"];
    const double floor = reporter.item_rate["BM_DirectoryHeadReads"];
    std::printf("directory walk: %.0f ms for %d entries; %.2fx the time of one read per entry\n",
                1e3 * Directory::kEntries / walk, Directory::kEntries, floor / walk);
  }
  benchmark::Shutdown();
  return 0;
}
