// The authoring tools end to end: archives written by fpk read back through CFPK in every layout
// and packing, the listing and extraction, and the kg and hmp converters.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/fpk.h"
#include "foundation/hit_test_map.h"
#include "foundation/kg.h"
#include "tests/support/test_env.h"
#include "tests/tools/png_fixture.h"

namespace {

// Runs the command-line tools on generated input and compares what CFPK, CHitTestMap and CKG read
// from the results with what went in. The fixture writes its members to a temporary folder before
// each test, and pack() turns them into one archive whose path the test opens. The generators use
// fixed seeds, so a test gets the expected content again by calling the same function. The kg and
// hmp tests use just the fixture's folder.
std::string tool(const std::string& name) {
  return testenv::tool_path(name).string();
}

// Single quotes stop the shell from splitting or expanding the argument. The text must hold no
// single quote itself, since none is escaped.
std::string quote(const std::string& s) {
  return "'" + s + "'";
}

// A linear congruential generator whose output byte is bits 16 to 23 of the state, because the
// lowest bits of such a generator repeat after short periods. Equal seeds give equal bytes.
std::string pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = char(seed >> 16);
  }
  return s;
}

// Drawing from twelve words makes the text repeat itself, so it packs well. The final resize cuts
// the last word to give exactly n bytes.
std::string text_like(size_t n) {
  static const char* words[] = {"the ", "quick ", "brown ", "fox ", "jumps ", "over ",
                                "a ",   "lazy ",  "dog, ",  "and ", "then ",  "sleeps.\n"};
  std::string s;
  uint32_t seed = 5;
  while (s.size() < n) {
    seed = seed * 1103515245u + 12345u;
    s += words[(seed >> 16) % 12];
  }
  s.resize(n);
  return s;
}

// The result is 300 + 80 + 90 + 150 + 65 = 685 bytes. Several stretches are longer than 64, the
// largest count an op byte can hold, so the packer has to split them; the 65 zeros at the end go
// just one past that limit.
std::string runs() {
  // Single-byte runs, pair and triple repeats, and literal stretches: every RLE0 op kind.
  std::string s(300, 'a');
  for (int i = 0; i < 40; ++i) s += "xy";
  for (int i = 0; i < 30; ++i) s += "123";
  s += pattern(150, 3);
  s += std::string(65, '\0');
  return s;
}

// Reads a member to its end in steps of at most piece bytes. A zero or negative result from Read
// ends the loop, so an error part-way shows up as a string that is too short. The marker returned
// when Open fails keeps that case apart from an empty member.
std::string read_member(CFPK& f, const std::string& name, int piece) {
  if (!f.Open(name.c_str())) return "<not opened>";
  std::string out;
  std::vector<uint8_t> buf(static_cast<size_t>(piece));
  for (;;) {
    int32_t n = f.Read(buf.data(), piece);
    if (n <= 0) break;
    out.append(reinterpret_cast<char*>(buf.data()), size_t(n));
  }
  return out;
}

// Collects standard output only. *status receives the exit code, or -1 if the pipe could not be
// opened or the command did not exit normally.
std::string run_output(const std::string& command, int* status) {
  std::string out;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The pipe is closed after end of file, because a child still writing to a closed pipe could be
  // ended by SIGPIPE.
  int st = pclose(p);
  *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

class FpkToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sizes are chosen around the readers' pieces: three members are larger than 65536 bytes and
    // need several reads even with the big piece, while the empty and one-byte members are the
    // smallest cases.
    files_ = {{"text.txt", text_like(150000)},
              {"noise.bin", pattern(70000, 11)},
              {"runs.dat", runs()},
              {"empty.txt", ""},
              {"one.txt", "1"},
              {"zeros.bin", std::string(100000, '\0')}};
    for (const auto& f : files_) testenv::write_file(dir_ / f.first, f.second);
  }
  // options goes into the command unquoted so that it can hold several words; a caller quotes its
  // own patterns. Each call writes to the same out.fpk.
  std::string pack(const std::string& options) {
    std::string out = (dir_ / "out.fpk").string();
    std::string cmd = quote(tool("fpk")) + " pack " + quote(out) + " " + options;
    for (const auto& f : files_) cmd += " " + quote((dir_ / f.first).string());
    // An ASSERT would not compile in a function that returns a string, so a failed pack is
    // recorded here and the caller goes on to open the archive.
    EXPECT_EQ(testenv::run(cmd), 0) << cmd;
    return out;
  }
  testenv::TempDir dir_;
  std::vector<std::pair<std::string, std::string>> files_;
};

TEST_F(FpkToolTest, EveryLayoutAndPackingReadsBack) {
  for (const char* layout : {"--layout old", "--layout new", "--layout hashed --mask 9E3779B9"}) {
    for (const char* kind : {"stored", "zlc2", "rle0"}) {
      std::string archive = pack(std::string(layout) + " --pack " + kind);
      CFPK f;
      ASSERT_TRUE(f.Create(archive.c_str())) << layout << " " << kind;
      EXPECT_EQ(f.GetFileCount(), int32_t(files_.size()));
      for (const auto& file : files_) {
        for (int piece : {1000, 65536}) {
          EXPECT_EQ(read_member(f, file.first, piece), file.second)
              << layout << " " << kind << " " << file.first << " piece " << piece;
        }
        // The size belongs to the member that read_member opened last, and it is the unpacked size
        // whatever the packing.
        EXPECT_EQ(f.GetFileSize(), int32_t(file.second.size()));
      }
    }
  }
}

TEST_F(FpkToolTest, PackersReallyPack) {
  // The rules override the default packing for the names they match; text.txt matches neither and
  // stays with zlc2.
  std::string archive = pack("--pack zlc2 --rule 'runs.*=rle0' --rule '*.bin=stored'");
  CFPK f;
  ASSERT_TRUE(f.Create(archive.c_str()));
  for (int32_t i = 0; i < f.GetFileCount(); ++i) {
    const FPKEntry* e = f.GetEntry(i);
    std::string name(e->name);
    if (name == "text.txt") {
      EXPECT_LT(e->size, 150000u / 3) << "ZLC2 of text";
    }
    if (name == "noise.bin") {
      EXPECT_EQ(e->size, 70000u) << "rule: stored";
    }
    if (name == "runs.dat") {
      // The payload after the 24-byte header uses all four op kinds.
      std::string data = read_member(f, "runs.dat", 65536);
      EXPECT_EQ(data, runs());
      // Takes the packed bytes straight from the archive file, since reading through CFPK would
      // give them unpacked.
      std::string raw = testenv::read_file(archive).substr(e->offset, e->size);
      ASSERT_EQ(raw.substr(0, 4), "RLE0");
      EXPECT_EQ(uint8_t(raw[16]), 1) << "mode 1";
      bool seen[4] = {};
      for (size_t p = 24; p < raw.size();) {
        uint8_t op = uint8_t(raw[p]);
        // The low six bits are a count, with 0 standing for 64, and the top two bits are the op
        // kind. Kind 0 is followed by as many literal bytes as the count says; kinds 1 to 3 are
        // followed by one to three bytes whatever the count. So op 0x05 moves p on by 6, and op
        // 0xC5 by 4.
        uint32_t n = op & 0x3F ? op & 0x3F : 64;
        seen[op >> 6] = true;
        p += 1 + ((op >> 6) == 0 ? n : (op >> 6));
      }
      EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
      EXPECT_LT(e->size, runs().size() / 2);
    }
  }
}

TEST_F(FpkToolTest, ListAndExtract) {
  testenv::write_file(dir_ / "music.OGG", "OggS fake stream");
  std::string archive = (dir_ / "l.fpk").string();
  // An argument of the form name=path stores the file under the given name, while a bare path
  // keeps the file's own name. Standard error goes to a file so that the warning can be looked
  // for.
  std::string cmd =
      quote(tool("fpk")) + " pack " + quote(archive) + " --layout hashed --mask 1234 --pack zlc2 " +
      quote("bgm/曲.ogg=" + (dir_ / "music.OGG").string()) + " " +
      quote("A.txt=" + (dir_ / "one.txt").string()) + " " + quote((dir_ / "text.txt").string()) +
      " 2>" + quote((dir_ / "warn.txt").string());
  ASSERT_EQ(testenv::run(cmd), 0);
  // The Ogg member is stored, with a warning.
  EXPECT_NE(testenv::read_file(dir_ / "warn.txt").find("warning"), std::string::npos);

  int status = 0;
  std::string listing = run_output(quote(tool("fpk")) + " list " + quote(archive), &status);
  EXPECT_EQ(status, 0);
  CFPK f;
  ASSERT_TRUE(f.Create(archive.c_str()));
  std::ostringstream expect;
  // The listing has to follow the archive's entry order, so the expected text is built by walking
  // the entries. Offsets and packed sizes come from CFPK; packing and unpacked size are stated by
  // the test, such as 16 for the length of "OggS fake stream".
  for (int32_t i = 0; i < f.GetFileCount(); ++i) {
    const FPKEntry* e = f.GetEntry(i);
    std::string name(e->name);
    // The listing shows UTF-8 while the entry holds CP932, so the third name is written out here
    // and not copied from e->name.
    std::string shown = name == "A.txt" ? "A.txt" : name == "text.txt" ? "text.txt" : "bgm/曲.ogg";
    const char* kind = name == "A.txt" || name == "text.txt" ? "zlc2" : "stored";
    int32_t size = name == "A.txt" ? 1 : name == "text.txt" ? 150000 : 16;
    expect << shown << "\t" << e->offset << "\t" << e->size << "\t" << kind << "\t" << size << "\n";
  }
  EXPECT_EQ(listing, expect.str());
  // The member name is CP932 inside the archive ("曲" is 0x8B 0xC8).
  EXPECT_EQ(read_member(f, "bgm/\x8B\xC8.ogg", 100), "OggS fake stream");

  std::string out = (dir_ / "x.txt").string();
  // The member was packed as text.txt, so finding it as TEXT.TXT shows that the lookup ignores
  // case.
  EXPECT_EQ(
      testenv::run(quote(tool("fpk")) + " extract " + quote(archive) + " TEXT.TXT " + quote(out)),
      0);
  EXPECT_EQ(testenv::read_file(out), text_like(150000));
  // Without an output path, extract writes the member to standard output.
  EXPECT_EQ(
      run_output(quote(tool("fpk")) + " extract " + quote(archive) + " 'bgm/曲.ogg'", &status),
      "OggS fake stream");
  EXPECT_EQ(status, 0);

  struct Case {
    const char* what;
    std::string args;
  } failures[] = {
      {"missing member", "extract " + quote(archive) + " nothing.txt"},
      {"missing archive", "extract " + quote((dir_ / "none.fpk").string()) + " A.txt"},
      {"list of a missing archive", "list " + quote((dir_ / "none.fpk").string())},
      {"name too long", "pack " + quote((dir_ / "y.fpk").string()) + " " +
                            quote(std::string(24, 'n') + "=" + (dir_ / "one.txt").string())},
      {"missing input",
       "pack " + quote((dir_ / "y.fpk").string()) + " " + quote((dir_ / "absent").string())},
  };
  for (const Case& c : failures) {
    // The status must be exactly 1, so a shell's 127 for a command it cannot find would not pass
    // as the expected failure.
    EXPECT_EQ(testenv::run(quote(tool("fpk")) + " " + c.args + " >/dev/null 2>&1"), 1) << c.what;
  }
}

// --- kg and hmp --------------------------------------------------------------------------------

// A minimal 8-bit PNG: colour type 0 (grey) or 3 (palette, with a grey palette of 256).
std::string tiny_png(uint32_t w, uint32_t h, uint8_t colourType, const std::string& values) {
  pngfixture::Picture pic;
  pic.width = w;
  pic.height = h;
  pic.colourType = colourType;
  pic.pixels = values;
  if (colourType == 3) pic.chunks.push_back({"PLTE", pngfixture::grey_palette()});
  return pngfixture::make(pic);
}

TEST_F(FpkToolTest, HmpWritesIndicesOrGreyLevels) {
  // The length is given because the data starts with a zero byte, which would otherwise end the
  // string at once.
  const std::string values("\x00\x01\x02\x03\x10\x20\x30\xFF", 8);
  for (uint8_t type : {uint8_t(0), uint8_t(3)}) {
    std::string png = (dir_ / "map.png").string(), out = (dir_ / "map.hmp").string();
    testenv::write_file(png, tiny_png(4, 2, type, values));
    ASSERT_EQ(testenv::run(quote(tool("hmp")) + " " + quote(png) + " " + quote(out)), 0);
    CHitTestMap map;
    ASSERT_TRUE(map.Load(out.c_str(), ""));
    EXPECT_EQ(map.width, 4u);
    EXPECT_EQ(map.height, 2u);
    EXPECT_EQ(map.HitTest(1, 0), 1);
    // Column 3 of row 1 is sample 1 * 4 + 3 = 7, the last one, 0xFF.
    EXPECT_EQ(map.HitTest(3, 1), 255);
    EXPECT_EQ(map.HitTest(0, 1), 0x10);
  }
  EXPECT_EQ(testenv::run(quote(tool("hmp")) + " " + quote((dir_ / "none.png").string()) + " " +
                         quote((dir_ / "o.hmp").string()) + " 2>/dev/null"),
            1);
}

TEST_F(FpkToolTest, KgRoundTripsThroughPng) {
  // A canonical KG (maximal runs, one alpha per run): decoding it to PNG and encoding that
  // again must give the same bytes. Row 0: 300 transparent pixels (runs of 256 and 44), then two
  // colour runs; row 1: one colour run of 302 pixels (256 + 46).
  auto put16 = [](std::string& s, uint16_t v) {
    // Low byte first: 302 is 0x012E and is written as 2E 01.
    s += char(v);
    s += char(v >> 8);
  };
  auto put32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char(v >> (8 * i));
  };
  // A run is an alpha byte and a count byte, where count 0 means 256, and alpha 0 has no colour
  // bytes after it. The row is 256 + 44 + 1 + 1 = 302 pixels. The literals are split before "abc"
  // and "def" because those letters are hex digits and would be read as part of the \x01 escape.
  std::string row0 = std::string("\x00\x00\x00\x2C", 4) +
                     "\x80\x01"
                     "abc" +
                     "\xFF\x01"
                     "def";
  std::string row1;
  std::string colours = pattern(302 * 3, 8);
  row1 += std::string("\x40\x00", 2) + colours.substr(0, 256 * 3);
  row1 += std::string("\x40\x2E", 2) + colours.substr(256 * 3);
  std::string kg = "GCGK";
  put16(kg, 302);
  put16(kg, 2);
  // The data size, then each row's offset from the start of the data. Row 0 takes 14 bytes and row
  // 1 takes 2 + 768 + 2 + 138 = 910, so the size is 924 and the offsets are 0 and 14.
  put32(kg, uint32_t(row0.size() + row1.size()));
  put32(kg, 0);
  put32(kg, uint32_t(row0.size()));
  kg += row0 + row1;
  const std::string in = (dir_ / "in.kg").string(), png = (dir_ / "mid.png").string(),
                    out = (dir_ / "out.kg").string();
  testenv::write_file(in, kg);
  ASSERT_EQ(testenv::run(quote(tool("kg")) + " decode " + quote(in) + " " + quote(png)), 0);
  ASSERT_EQ(testenv::run(quote(tool("kg")) + " encode " + quote(png) + " " + quote(out)), 0);
  EXPECT_EQ(testenv::read_file(out), kg);

  CKG loaded;
  ASSERT_TRUE(loaded.Load(out.c_str(), ""));
  std::vector<uint32_t> px(302 * 2);
  EXPECT_TRUE(KGDecode(loaded, px.data(), 302));
  EXPECT_EQ(px[299], 0u);
  // A pixel's first colour byte lands in bits 16 to 23: "abc" under alpha 0x80 becomes 0x80616263.
  EXPECT_EQ(px[300], 0x80616263u);
  EXPECT_EQ(px[301], 0xFF646566u);

  // The signature alone, with no header behind it, has to be refused.
  testenv::write_file(in, "GCGK");
  EXPECT_EQ(
      testenv::run(quote(tool("kg")) + " decode " + quote(in) + " " + quote(png) + " 2>/dev/null"),
      1);
}

}  // namespace
