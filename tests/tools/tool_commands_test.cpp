// The tools as an author runs them: each command line on small generated inputs, with the exit
// status, what becomes of the files it names, and the message it gives. No run may leave a
// temporary file behind or change a file it refuses to replace.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fpk.h"
#include "tests/support/test_env.h"
#include "tests/tools/png_fixture.h"

namespace {

namespace fs = std::filesystem;

// Does no escaping, so s must not contain a single quote itself. A backslash or a space passes
// through unchanged.
std::string quote(const std::string& s) {
  return "'" + s + "'";
}

// {fpk}, {kg}, {hmp} and {profile} stand for the built tools.
std::string expand(std::string cmd) {
  // Replaces each occurrence, since a command may run a tool twice, as in "{fpk} pack ... && {fpk}
  // list ...". The search starts from the front each time and ends when the token is gone, so a
  // tool's path must not contain the token.
  for (const char* t : {"fpk", "kg", "hmp", "profile"}) {
    const std::string token = std::string("{") + t + "}";
    for (size_t at; (at = cmd.find(token)) != std::string::npos;)
      cmd.replace(at, token.size(), quote(testenv::tool_path(t).string()));
  }
  return cmd;
}

// The status starts at -1, which no case expects, so an outcome that was never filled in cannot
// pass.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// Changes into dir first, so commands and messages use bare file names. The output goes to a
// folder of its own, or the log files would turn up in the folder that the tests search for
// leftovers. The redirections bind to the last command only: in "a && b" the output of a is not
// captured.
Outcome run_in(const fs::path& dir, const std::string& command) {
  testenv::TempDir logs;
  Outcome r;
  r.status = testenv::run("cd " + quote(dir.string()) + " && " + expand(command) + " >" +
                          quote((logs / "out").string()) + " 2>" + quote((logs / "err").string()));
  r.out = testenv::read_file(logs / "out");
  r.err = testenv::read_file(logs / "err");
  return r;
}

std::string text_like(size_t n) {
  std::string s;
  for (uint32_t i = 0; s.size() < n; ++i)
    s += "line " + std::to_string(i * 7919 % 1000) + " of text\n";
  s.resize(n);
  return s;
}

// Takes depths of 8 or 16 only, because depth / 8 is zero below that. Grey with alpha at 8 bits
// and 2 x 2 pixels has two channels and so needs 2 * 2 * 2 * 1 = 8 bytes.
std::string png_of(uint8_t colourType, uint8_t depth, uint32_t w, uint32_t h) {
  pngfixture::Picture pic;
  pic.width = w;
  pic.height = h;
  pic.colourType = colourType;
  pic.bitDepth = depth;
  pic.pixels.assign(size_t(w) * h * pngfixture::channels(colourType) * (depth / 8), '\x40');
  return pngfixture::make(pic);
}

// A PNG whose header claims 100000 x 100000 pixels, with almost no data behind it.
std::string huge_png() {
  // Starts from a real 1 x 1 picture so that the chunks after the header are well formed. Only the
  // signature and the header are exchanged.
  std::string png = png_of(0, 8, 1, 1);
  std::string ihdr;
  pngfixture::put32be(ihdr, 100000);
  pngfixture::put32be(ihdr, 100000);
  // The length is given because the text holds zero bytes, at the first of which a plain literal
  // would end. The five bytes are bit depth 8, colour type 0 and zero for compression, filter and
  // interlace.
  ihdr += std::string("\x08\x00\x00\x00\x00", 5);
  std::string head = "\x89PNG\r\n\x1a\n";
  pngfixture::chunk(head, "IHDR", ihdr);
  // The new signature and header are as long as the old ones, since a header chunk has a fixed
  // size. Cutting head.size() bytes from the front therefore removes exactly the old pair.
  return head + png.substr(head.size());
}

// The inputs every case starts from.
void make_inputs(const fs::path& d) {
  testenv::write_file(d / "a.txt", "alpha\n");
  testenv::write_file(d / "b.txt", "beta\n");
  // The file that refused commands are aimed at; the table compares its contents before and after
  // a run.
  testenv::write_file(d / "notes.txt", "precious notes\n");
  // Begins like an Ogg stream but is named .dat, so only a look at the contents can recognise it.
  testenv::write_file(d / "song.dat", "OggS" + std::string(5000, '\x11'));
  // Begins with the mark of a ZLC2 member without being one, which tests that such bytes are not
  // mistaken for packed data.
  testenv::write_file(d / "zmagic.bin", "ZLC2 but not packed at all");
  testenv::write_file(d / "back\\slash.txt", "bs");
  testenv::write_file(d / "text.txt", text_like(20000));
  testenv::write_file(d / "greyalpha.png", png_of(4, 8, 2, 2));
  testenv::write_file(d / "rgb.png", png_of(2, 8, 2, 2));
  testenv::write_file(d / "huge.png", huge_png());
  // A failed ASSERT leaves this function only. The calling test goes on and then fails on the
  // missing inputs, so the first message is the one to read.
  ASSERT_EQ(run_in(d, "{fpk} pack arch.fpk a.txt").status, 0);
  // ZLC2 members whose stored bytes were cut short (the old layout's one entry holds the stored
  // size at byte 8): cut to half, the stream ends before the member's size; cut to 100 bytes,
  // the stream cannot even claim that size and the reader refuses to open it.
  std::string letters(20000, 'a');
  uint32_t seed = 7;
  // A fixed seed gives the same letters in each run. The shift drops the low bits, which repeat
  // after short periods in a generator of this kind. Random letters pack far less well than
  // repeating text, so the stored stream stays long enough to be cut.
  for (char& c : letters) c = char('a' + ((seed = seed * 1103515245u + 12345u) >> 16) % 26);
  testenv::write_file(d / "letters.txt", letters);
  // The form name=file stores letters.txt under the name text.txt, the member that the extract
  // cases ask for.
  ASSERT_EQ(run_in(d, "{fpk} pack damaged.fpk --pack zlc2 text.txt=letters.txt").status, 0);
  const std::string whole = testenv::read_file(d / "damaged.fpk");
  auto cut = [&](uint32_t size, const char* name) {
    // Works on a copy of the intact archive and changes only the size field, lowest byte first:
    // 100 becomes 64 00 00 00 in hex. The packed bytes stay in the file, but the entry no longer
    // claims all of them.
    std::string bytes = whole;
    for (int i = 0; i < 4; ++i) bytes[size_t(8 + i)] = char(size >> (8 * i));
    testenv::write_file(d / name, bytes);
  };
  // The casts to uint8_t keep bytes from 0x80 up from turning negative and spoiling the sum. Three
  // bytes are enough for sizes below 16 MiB, far above what 20000 letters can take.
  const uint32_t stored = uint8_t(whole[8]) | uint8_t(whole[9]) << 8 | uint8_t(whole[10]) << 16;
  // This overwrites the archive just packed. The second cut is not affected, because it starts
  // from the copy in whole.
  cut(stored / 2, "damaged.fpk");
  cut(100, "refused.fpk");
}

// kSame means equal to what notes.txt held before the run, whichever file is named, so it can be
// used for notes.txt only.
enum class State { kAbsent, kSame, kMembers };
struct Expect {
  std::string file;
  State state;
  std::string members;  // kMembers: "name name ..." in directory order
};

// Opens the result with CFPK, so the check does not rest on what the fpk tool says about its own
// output. Each name is followed by a space, which is why expected lists end in one. The text
// returned for an unreadable file matches no expected list.
std::string member_names(const fs::path& archive) {
  CFPK f;
  if (!f.Create(archive.c_str())) return "<not an archive>";
  std::string names;
  for (int32_t i = 0; i < f.GetFileCount(); ++i) names += std::string(f.GetEntry(i)->name) + " ";
  return names;
}

// Everything a case expects beyond its command: all messages must appear, in any order, and files
// that are not listed are not checked, apart from the search for leftovers.
struct Case {
  const char* what;
  std::string command;
  int status;
  std::vector<std::string> messages;  // each must appear on standard error
  std::vector<Expect> files;
};

TEST(ToolCommands, TableOfCommandLines) {
  // 24 bytes, which the name check is expected to refuse.
  const std::string longName(24, 'n');
  // Status 1 goes with inputs or targets that are refused, 2 with options that cannot be read. A
  // note such as "stored instead of ZLC2" or the unused mask leaves the status at 0, and the
  // archive must exist all the same. Cases with several faults list a message for each, so
  // stopping at the first fault would fail them.
  const Case cases[] = {
      {"two members the game cannot tell apart",
       "{fpk} pack out.fpk a.txt A.TXT=b.txt",
       1,
       {"'a.txt' (from a.txt) and 'A.TXT' (from b.txt)"},
       {{"out.fpk", State::kAbsent, ""}}},
      {"every bad name in one run",
       "{fpk} pack out.fpk ö.txt=a.txt ä.txt=b.txt " + longName + "=a.txt x.txt=a.txt X.txt=b.txt",
       1,
       {"'ö.txt' (from a.txt) has characters CP932 cannot hold",
        "'ä.txt' (from b.txt) has characters CP932 cannot hold", "is 24 bytes in CP932",
        "'x.txt' (from a.txt) and 'X.txt' (from b.txt)"},
       {{"out.fpk", State::kAbsent, ""}}},
      {"missing inputs are all named",
       "{fpk} pack out.fpk none1.txt a.txt none2.txt",
       1,
       {"none1.txt: no such file", "none2.txt: no such file"},
       {{"out.fpk", State::kAbsent, ""}}},
      {"an existing file that is no archive is not replaced",
       "{fpk} pack notes.txt a.txt",
       1,
       {"notes.txt exists and is not an FPK archive"},
       {{"notes.txt", State::kSame, ""}}},
      {"an existing archive is replaced",
       "{fpk} pack arch.fpk b.txt",
       0,
       {},
       {{"arch.fpk", State::kMembers, "b.txt "}}},
      {"a missing output folder",
       "{fpk} pack nofolder/out.fpk a.txt",
       1,
       {"nofolder/out.fpk: the folder nofolder does not exist"},
       {}},
      {"--pack applies to members before it",
       "{fpk} pack out.fpk a.txt --pack rle0 && {fpk} list out.fpk",
       0,
       {},
       {{"out.fpk", State::kMembers, "a.txt "}}},
      {"Ogg data is found by its content and stored",
       "{fpk} pack out.fpk --pack zlc2 song.dat",
       0,
       {"song.dat is Ogg data; stored instead of ZLC2"},
       {{"out.fpk", State::kMembers, "song.dat "}}},
      {"a backslash in a path is an ordinary character",
       "{fpk} pack out.fpk 'back\\slash.txt'",
       0,
       {},
       {{"out.fpk", State::kMembers, "back\\slash.txt "}}},
      {"a mask of nine digits",
       "{fpk} pack out.fpk --layout hashed --mask 123456789 a.txt",
       2,
       {"--mask takes 1 to 8 hexadecimal digits, not '123456789'"},
       {{"out.fpk", State::kAbsent, ""}}},
      {"a mask that is no number",
       "{fpk} pack out.fpk --layout hashed --mask 12G4 a.txt",
       2,
       {"--mask takes 1 to 8 hexadecimal digits"},
       {{"out.fpk", State::kAbsent, ""}}},
      {"a wrong layout",
       "{fpk} pack out.fpk --layout flat a.txt",
       2,
       {"--layout takes old, new or hashed, not 'flat'"},
       {{"out.fpk", State::kAbsent, ""}}},
      {"a mask without the hashed layout",
       "{fpk} pack out.fpk --mask 1234 a.txt",
       0,
       {"--mask applies only to --layout hashed"},
       {{"out.fpk", State::kMembers, "a.txt "}}},
      {"a full mask",
       "{fpk} pack out.fpk --layout hashed --mask 0xDEADBEEF a.txt",
       0,
       {},
       {{"out.fpk", State::kMembers, "a.txt "}}},
      {"extracting onto the archive itself",
       "{fpk} extract arch.fpk a.txt ./arch.fpk",
       1,
       {"./arch.fpk is the archive itself"},
       {{"arch.fpk", State::kMembers, "a.txt "}}},
      {"a damaged member over an existing file",
       "{fpk} extract damaged.fpk text.txt notes.txt",
       1,
       {"damaged.fpk: member 'text.txt' is damaged", "notes.txt left as it was"},
       {{"notes.txt", State::kSame, ""}}},
      {"a member the reader refuses to open",
       "{fpk} extract refused.fpk text.txt notes.txt",
       1,
       {"refused.fpk: member 'text.txt' is damaged and cannot be opened"},
       {{"notes.txt", State::kSame, ""}}},
      {"a member that is not there",
       "{fpk} extract arch.fpk b.txt out.txt",
       1,
       {"arch.fpk: no member 'b.txt'"},
       {{"out.txt", State::kAbsent, ""}}},
      {"listing a missing archive", "{fpk} list none.fpk", 1, {"none.fpk: no such file"}, {}},
      {"listing a file that is no archive",
       "{fpk} list notes.txt",
       1,
       {"notes.txt: not an FPK archive"},
       {}},
      {"kg: a file that is no PNG",
       "{kg} encode notes.txt out.kg",
       1,
       {"notes.txt: not a PNG file"},
       {{"out.kg", State::kAbsent, ""}}},
      {"kg: a header claiming a huge picture",
       "{kg} encode huge.png out.kg",
       1,
       {"huge.png: picture too large"},
       {{"out.kg", State::kAbsent, ""}}},
      {"kg: a missing input",
       "{kg} encode none.png out.kg",
       1,
       {"none.png: no such file"},
       {{"out.kg", State::kAbsent, ""}}},
      {"kg: a failed encode keeps the old output",
       "{kg} encode huge.png notes.txt",
       1,
       {"picture too large"},
       {{"notes.txt", State::kSame, ""}}},
      {"hmp: grey with alpha",
       "{hmp} greyalpha.png out.hmp",
       1,
       {"greyalpha.png: a grey picture with alpha"},
       {{"out.hmp", State::kAbsent, ""}}},
      {"hmp: RGB",
       "{hmp} rgb.png out.hmp",
       1,
       {"rgb.png: an RGB picture"},
       {{"out.hmp", State::kAbsent, ""}}},
      {"profile: --file into a missing folder",
       "{profile} --file nodir/p.profile set K N string x",
       1,
       {"the folder nodir does not exist"},
       {{"nodir", State::kAbsent, ""}}},
      {"profile: a path holding a backslash",
       "{profile} --file p.profile set K N path '/a\\b'",
       1,
       {"the path '/a\\b' holds a '\\'"},
       {{"p.profile", State::kAbsent, ""}}},
      {"profile: a text CP932 cannot hold",
       "{profile} --file p.profile set K N string 'jö'",
       1,
       {"the text 'jö' has characters CP932 cannot hold"},
       {{"p.profile", State::kAbsent, ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder with new inputs for each case, because some commands replace arch.fpk or write
    // out.fpk, and the next case must not see that.
    testenv::TempDir dir;
    make_inputs(dir.path());
    // Read before the command runs, as it is the reference for kSame.
    const std::string notesBefore = testenv::read_file(dir / "notes.txt");
    const Outcome r = run_in(dir.path(), c.command);
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const std::string& m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << r.err;
    for (const Expect& e : c.files) {
      const fs::path p = dir / e.file;
      // exists() is true for folders too, so kAbsent also covers the missing folder nodir, which
      // the profile tool must not create.
      switch (e.state) {
        case State::kAbsent:
          EXPECT_FALSE(fs::exists(p)) << e.file;
          break;
        case State::kSame:
          EXPECT_EQ(testenv::read_file(p), notesBefore) << e.file;
          break;
        case State::kMembers:
          EXPECT_EQ(member_names(p), e.members) << e.file;
          break;
      }
    }
    // rfind with position 0 can match only at the start, so this tests for names beginning with
    // ".tmp-". It runs after successful cases as well as refused ones.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_EQ(entry.path().filename().string().rfind(".tmp-", 0), std::string::npos)
          << "left behind: " << entry.path();
  }
}

TEST(ToolCommands, HelpGoesToStandardOutput) {
  // Help that was asked for is normal output: status 0 and nothing at all on standard error. The
  // unknown command below is the opposite case, with status 2 and its message on standard error.
  for (const char* command :
       {"{fpk} --help", "{fpk} pack --help", "{kg} --help", "{hmp} -h", "{profile} --help"}) {
    testenv::TempDir dir;
    const Outcome r = run_in(dir.path(), command);
    EXPECT_EQ(r.status, 0) << command;
    EXPECT_NE(r.out.find("usage"), std::string::npos) << command;
    EXPECT_EQ(r.err, "") << command;
  }
  testenv::TempDir dir;
  const Outcome r = run_in(dir.path(), "{fpk} frobnicate");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown command 'frobnicate'"), std::string::npos);
}

// A path value comes back as the file-system path that was given, characters CP932 cannot hold
// included; as a text it would show the program's stand-ins for them.
TEST(ToolCommands, ProfilePathValuesComeBackAsGiven) {
  testenv::TempDir dir;
  // CP932 has the Japanese characters but no ü, so this one path covers both kinds.
  const std::string folder = "/home/jürgen/ゲーム/data";
  ASSERT_EQ(
      run_in(dir.path(), "{profile} --file p.profile set 'Soft\\Game' Folder path " + quote(folder))
          .status,
      0);
  const Outcome r = run_in(dir.path(), "{profile} --file p.profile get 'Soft\\Game' Folder path");
  EXPECT_EQ(r.status, 0) << r.err;
  // The output must be the path and one newline, nothing more, so that it can be used directly in
  // a script.
  EXPECT_EQ(r.out, folder + "\n");
}

// The kind column of `fpk list`, member by member.
std::string kinds(const fs::path& dir, const std::string& archive) {
  // Turns the listing into one short text, such as "a.txt=zlc2 b.txt=rle0 ", that a table row can
  // state. The columns are separated by tabs; the first is the name and the fourth the kind.
  const Outcome r = run_in(dir, "{fpk} list " + archive);
  std::string out;
  size_t line = 0;
  while (line < r.out.size()) {
    // Relies on each line of the listing ending in a newline; the step to the next line at the
    // bottom of the loop needs a real position here.
    size_t end = r.out.find('\n', line);
    std::vector<std::string> cols;
    for (size_t at = line; at <= end;) {
      // The tab found may belong to a later line, so it is capped at the end of this one. The last
      // column then ends at end, and at moves past it, which stops the loop.
      size_t tab = std::min(r.out.find('\t', at), end);
      cols.push_back(r.out.substr(at, tab - at));
      at = tab + 1;
    }
    // Only lines with exactly five columns are members; anything else in the listing is passed
    // over.
    if (cols.size() == 5) out += cols[0] + "=" + cols[3] + " ";
    line = end + 1;
  }
  return out;
}

// --pack is the archive's default and a matching --rule overrides it, wherever they stand.
TEST(ToolCommands, PackingOptionsApplyWhereverTheyStand) {
  // In the fourth row a.txt fits both rules and the earlier one wins, while b.txt fits only
  // '*.txt', so --pack decides neither. Ogg data stays stored even when a rule asks for zlc2.
  // zmagic.bin becomes rle0 without any option, since its plain bytes would look like a packed
  // member.
  const struct {
    const char* args;
    const char* kinds;
  } cases[] = {
      {"a.txt b.txt", "a.txt=stored b.txt=stored "},
      {"a.txt b.txt --pack zlc2", "a.txt=zlc2 b.txt=zlc2 "},
      {"a.txt --rule 'b*=rle0' b.txt --pack zlc2", "a.txt=zlc2 b.txt=rle0 "},
      {"--rule 'a*=stored' a.txt b.txt --rule '*.txt=rle0' --pack zlc2",
       "a.txt=stored b.txt=rle0 "},
      {"--rule '*.dat=zlc2' song.dat", "song.dat=stored "},
      {"zmagic.bin", "zmagic.bin=rle0 "},
  };
  for (const auto& c : cases) {
    // Each row packs in a new folder, so out.fpk never exists beforehand.
    testenv::TempDir dir;
    make_inputs(dir.path());
    ASSERT_EQ(run_in(dir.path(), std::string("{fpk} pack out.fpk ") + c.args).status, 0) << c.args;
    EXPECT_EQ(kinds(dir.path(), "out.fpk"), c.kinds) << c.args;
  }
}

// Members whose bytes look packed, or are Ogg data, come back exactly as they went in.
TEST(ToolCommands, LookalikeMembersReadBackExactly) {
  testenv::TempDir dir;
  make_inputs(dir.path());
  ASSERT_EQ(run_in(dir.path(), "{fpk} pack out.fpk --pack zlc2 zmagic.bin song.dat").status, 0);
  for (const char* name : {"zmagic.bin", "song.dat"}) {
    // Both rounds extract to x.bin, so the second also replaces the first one's file.
    ASSERT_EQ(run_in(dir.path(), std::string("{fpk} extract out.fpk ") + name + " x.bin").status,
              0);
    EXPECT_EQ(testenv::read_file(dir / "x.bin"), testenv::read_file(dir / name)) << name;
  }
}

// Offsets are 32-bit: inputs that cannot fit are refused before anything is read or written.
// Sparse files make the large inputs without using the disk.
TEST(ToolCommands, ArchivesPastFourGigabytesAreRefusedBeforeWriting) {
  testenv::TempDir dir;
  for (const char* name : {"big1.bin", "big2.bin"}) {
    const fs::path p = dir / name;
    testenv::write_file(p, "");
    // 2^31 - 1 = 2147483647 bytes. Extending an empty file this way leaves a hole that reads as
    // zeros, which takes next to no disk space on file systems with sparse files.
    fs::resize_file(p, (uint64_t(1) << 31) - 1);  // the largest member the reader takes
  }
  // The comma runs write_file first and then yields the path, as resize_file needs a file that
  // exists. At 2^31 bytes it is one byte over the limit for a member.
  fs::resize_file((testenv::write_file(dir / "big3.bin", ""), dir / "big3.bin"), uint64_t(1) << 31);
  testenv::write_file(dir / "out.fpk", "");
  fs::remove(dir / "out.fpk");
  // Two files packed under four names give 4 * 2147483647 = 8589934588 bytes, well past
  // 4294967296, while each member alone is within its limit. The second row breaks the limit for
  // one member instead.
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"big1.bin big2.bin c.bin=big1.bin d.bin=big2.bin", "an archive's offsets end at 4 GiB"},
      {"big3.bin", "big3.bin: 2147483648 bytes; a member holds at most 2147483647"},
  };
  for (const auto& c : cases) {
    const Outcome r = run_in(dir.path(), std::string("{fpk} pack out.fpk ") + c.args);
    EXPECT_EQ(r.status, 1) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out.fpk"));
  }
}

// Bytes without a pattern do not get smaller by packing, so outputs made from them stay too large
// for the small disk. The fixed seed makes each run the same.
std::string noise(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = char(seed >> 16);
  }
  return s;
}

// A full disk: every tool fails, names the cause, and leaves the earlier output as it was. Needs
// a small file system of its own, so it runs only where the test may mount one.
TEST(ToolCommands, AFullDiskLeavesTheEarlierOutput) {
  testenv::TempDir dir;
  const fs::path mnt = dir / "small";
  fs::create_directory(mnt);
  // The mount is tried only as root, since || stops at the first true condition. GTEST_SKIP
  // returns from the test at once, before the unmounting object exists, so nothing is unmounted
  // that was not mounted.
  if (::geteuid() != 0 || ::mount("tools-test", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "needs root to mount a small tmpfs";
  // Declared after dir and therefore destroyed before it: the file system is gone by the time the
  // temporary folder is cleaned up, on an early return through ASSERT too. MNT_DETACH lets the
  // unmount succeed even while something still uses the mount.
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{mnt.string()};
  // Inputs outside the small file system, each larger than it; outputs inside it.
  testenv::write_file(dir / "big.bin", noise(200000, 1));
  // 200 * 200 pixels with four channels are 160000 bytes, and the grey picture below has 90000.
  // Both exceed the 65536 bytes of the small disk.
  pngfixture::Picture rgba;
  rgba.width = rgba.height = 200;
  rgba.colourType = 6;
  rgba.pixels = noise(200 * 200 * 4, 2);
  testenv::write_file(dir / "noisy.png", pngfixture::make(rgba));
  pngfixture::Picture grey;
  grey.width = grey.height = 300;
  grey.pixels = noise(300 * 300, 3);
  testenv::write_file(dir / "grey.png", pngfixture::make(grey));
  // The commands run inside the small file system, so inputs outside it need their full path.
  const std::string in = dir.path().string() + "/";
  // Packed outside the small disk, where there is room, so that the extract case fails on writing
  // its output and not on preparing its input.
  ASSERT_EQ(run_in(dir.path(), "{fpk} pack full.fpk big.bin").status, 0);
  testenv::write_file(mnt / "old.txt", "old contents\n");
  // A small archive that does fit, giving the pack cases something to lose.
  ASSERT_EQ(run_in(mnt, "{fpk} pack out.fpk old.txt").status, 0);
  const std::string archiveBefore = testenv::read_file(mnt / "out.fpk");

  const struct {
    std::string command, output;
  } cases[] = {
      {"{fpk} pack out.fpk " + in + "big.bin", "out.fpk"},
      {"{fpk} pack out.fpk --pack rle0 " + in + "big.bin", "out.fpk"},
      {"{fpk} pack out.fpk --pack zlc2 " + in + "big.bin", "out.fpk"},
      {"{fpk} extract " + in + "full.fpk big.bin old.txt", "old.txt"},
      {"{kg} encode " + in + "noisy.png old.txt", "old.txt"},
      {"{hmp} " + in + "grey.png old.txt", "old.txt"},
  };
  // The cases share the one disk and its two files. A case that damaged a file or left a temporary
  // one behind would also disturb the cases after it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const Outcome r = run_in(mnt, c.command);
    EXPECT_EQ(r.status, 1);
    // The system's own text for the error, so the tool has to pass the cause on and not merely
    // report that writing failed.
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(testenv::read_file(mnt / c.output),
              c.output == "out.fpk" ? archiveBefore : "old contents\n");
    for (const auto& entry : fs::directory_iterator(mnt))
      EXPECT_EQ(entry.path().filename().string().rfind(".tmp-", 0), std::string::npos);
  }
}

}  // namespace
