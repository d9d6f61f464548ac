// The scenario tool: the fields each mnemonic writes, build -> dis -> build giving the same bytes,
// disassembly of hand-written files, and one minimal source per error and warning.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/scenario/scenario_bytes.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;
using namespace scenfix;

// Wraps s as one shell word. Inside single quotes a shell takes everything literally, so the quote
// itself is the one character that needs work: it closes the word, adds an escaped quote and opens
// the word again. The text it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// gtest constructs a new fixture object for each test, so neither the folder nor err_ carries over
// from one test to the next. Within a test both are shared by its runs, and later files of the
// same name replace earlier ones.
class ScenarioTool : public ::testing::Test {
 protected:
  // Runs the tool with the arguments; standard error goes to err_.
  int Run(const std::string& args) {
    const fs::path err = tmp_ / "stderr.txt";
    // args goes into the command line as it stands, so callers quote each path themselves and can
    // add a redirection of standard output, as the dis runs do with ">". The tool's own path is
    // quoted here.
    const int status = testenv::run(Quote(testenv::tool_path("scenario").string()) + " " + args +
                                    " 2>" + Quote(err.string()));
    // Replaces the text of the previous run. A test has to look at err_ before it calls Run again.
    err_ = testenv::read_file(err);
    return status;
  }
  // Returns the path so that a call can sit inside Quote(...) within a command line. Calling it
  // again with the same name overwrites the file, which the loops over error and warning cases
  // rely on.
  fs::path Source(const std::string& name, const std::string& text) {
    const fs::path p = tmp_ / name;
    testenv::write_file(p, text);
    return p;
  }
  // Every file of a folder by name.
  static std::map<std::string, std::string> Folder(const fs::path& dir) {
    // A map, because directory_iterator gives no fixed order. Comparing two of these maps checks
    // the set of names and the bytes together: a missing, extra or altered file makes them
    // unequal.
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
      files[e.path().filename().string()] = testenv::read_file(e.path());
    return files;
  }

  testenv::TempDir tmp_;
  std::string err_;
};

constexpr char kHead[] = "languages EN ja\nact A\npart 0 0 plain -> end\n";

TEST_F(ScenarioTool, MnemonicsWriteTheirFields) {
  // One source line and the eight values of the record it must become: the command code comes
  // first, the main argument last. Values left out at the end of an initializer are zero.
  struct Case {
    const char* line;
    Cmd fields;
  };
  // Rows depend on their order where text ids are given out: "A,b" becomes 1, "N,b" 2 and the
  // option's caption 3, so a new text put between them shifts the later ids. Messages without a
  // speaker expect 90, the narrator set in the source below. In the SCFUNC and SCCOMP rows acc is
  // written as -1, and the third and fourth values say whether the left and right operand is a #
  // number: "div acc #-7 #2" gives 1, 1, -7, 2, whereas "sub acc f100 #1" gives 0, 1, 100, 1.
  std::vector<Case> cases = {
      {"ShowMessage 5 voice 12 \"A,b\"", {1, 5, 12, 0, 0, 0, 0, 1}},
      {"ShowMessage \"N,b\"", {1, 90, 0, 0, 0, 0, 0, 2}},
      {"ShowMessage voice 3 id 1", {1, 90, 3, 0, 0, 0, 0, 1}},
      {"ShowImage 120", {2, 0, 0, 0, 0, 0, 0, 120}},
      {"ShowImage 2001 pos 11", {2, 0, 0, 11, 0, 0, 0, 2001}},
      {"HideImage 0x80000000 pos 2", {3, 0, 0, 2, 0, 0, 0, INT32_MIN}},
      {"ChangeKG 3 5 -1", {4, 0, 0, 3, 5, 0, 0, -1}},
      {"PlayBridgeMovie 700 701", {5, 0, 0, 0, 701, 0, 0, 700}},
      {"ChangeBGM 4", {6, 0, 0, 0, 0, 0, 0, 4}},
      {"PlayBGM 5", {7, 0, 0, 0, 0, 0, 0, 5}},
      {"FadeOutBGM", {8}},
      {"StopBGM", {9}},
      {"PlaySE 6", {10, 0, 0, 0, 0, 0, 0, 6}},
      {"PlaySELoop 7", {11, 0, 0, 0, 0, 0, 0, 7}},
      {"PlaySE2 8", {12, 0, 0, 0, 0, 0, 0, 8}},
      {"StopSELoop", {13}},
      {"StopSELoop2", {14}},
      {"PlayMovie 3", {15, 0, 0, 0, 0, 0, 0, 3}},
      {"PlayMovie 3 unskippable", {15, 0, 0, 1, 0, 0, 0, 3}},
      {"Undefined16", {16}},
      {"Undefined17", {17}},
      {"StartScreenEffect 20", {18, 0, 0, 0, 0, 0, 0, 20}},
      {"ChangeBackground 21 300", {19, 0, 0, 0, 0, 300, 0, 21}},
      {"Extended StartStars 1", {20, 0, 0, 0, 0, 1, 0, 21}},
      {"Extended CutInAnimation 4 -1", {20, 0, 0, 0, -1, 4, 0, 55}},
      {"Extended CharacterVoice 5 77", {20, 0, 0, 0, 77, 5, 0, 500}},
      {"Extended 14 2 3", {20, 0, 0, 0, 3, 2, 0, 14}},
      {"CutToWhite", {21}},
      {"CutToBlack", {22}},
      {"CrossFadeImage 9", {23, 0, 0, 0, 0, 0, 0, 9}},
      {"CrossFadeToWhite", {24}},
      {"CrossFadeImage2 10", {25, 0, 0, 0, 0, 0, 0, 10}},
      {"CrossFadeToBlack", {26}},
      {"ShowKGCutIn 11 2 3", {27, 0, 0, 0, 2, 3, 0, 11}},
      {"EnterName", {28}},
      {"Wait -500", {29, 0, 0, 0, 0, 0, 0, -500}},
      {"ShowPictureSequence", {30}},
      {"Undefined31", {31}},
      {"Undefined32", {32}},
      {"AssignFlag 100 3", {33, 0, 0, 0, 3, 0, 0, 100}},
      {"JumpPartIf f7 2 -", {34, 0, 1, 1, 2, -1, 0, 7}},
      {"JumpPartIf acc f3 #4", {34, 0, 0, 1, 3, 4, 0, -1}},
      {"GotoIf acc 0 -", {35, 0, 0, 0, 0, -1, 0, -1}},
      {"GotoIf f12 - end", {35, 0, 0, 0, -1, 0, 0, 12}},  // end: the label after the last
      {"EndScene", {36}},
      {"WaitKGFade", {37}},
      {"Nop", {38}},
      {"SCFUNC mov f5 #3", {39, 0, 0, 1, 5, 3, 0, 0}},
      {"SCFUNC mov acc f9", {39, 0, 0, 0, -1, 9, 0, 0}},
      {"SCFUNC sub acc f100 #1", {39, 0, 0, 1, 100, 1, 0, 2}},
      {"SCFUNC div acc #-7 #2", {39, 0, 1, 1, -7, 2, 0, 4}},
      {"SCCOMP le acc acc #10", {40, 0, 0, 1, -1, 10, 0, 3}},
      {"SCCOMP ne acc f1 f2", {40, 0, 0, 0, 1, 2, 0, 5}},
      {"PlayBGCV 12", {41, 0, 0, 0, 0, 0, 0, 12}},
      {"SetFCG -1", {42, 0, 0, 0, 0, 0, 0, -1}},
      {"PlayVoice 5 12", {43, 5, 12, 0, 0, 0, 0, 0}},
      {"option \"Left\"", {38, 0, 0, 0, 0, 0, 0, 3}},
      {"raw 16 1 2 3 4 5 6", {16, 1, 2, 3, 4, 5, 0, 6}},
      {"raw 99 0 0 0 0 0 0 7", {99, 0, 0, 0, 0, 0, 7, 0}},
  };
  // Each row yields one command, so the label end, which follows the last of them, has the index
  // cases.size(). Filling it in here lets rows be added without adjusting a number, but the string
  // compared must stay identical to the row's text.
  for (Case& c : cases)
    if (std::string(c.line) == "GotoIf f12 - end") c.fields.valueB = int32_t(cases.size());
  // All rows go into a single part, so command i of the one list file belongs to row i.
  std::string source = "languages EN ja\nnarrator 90\nact A\npart 0 0 plain -> end\n";
  for (const Case& c : cases) source += std::string("  ") + c.line + "\n";
  source += "end:\n";
  ASSERT_EQ(Run("build -d " + Quote((tmp_ / "out").string()) + " " +
                Quote(Source("m.scn", source).string())),
            0)
      << err_;
  // The name is made of the act letter, the scene in four digits and the part in two.
  const std::string list = testenv::read_file(tmp_ / "out" / "A0000_00.spt");
  // Four bytes of head, then 32 for each command. This has to be an ASSERT: on a shorter file the
  // substr calls below would start past the end and throw.
  ASSERT_EQ(list.size(), 4 + 32 * cases.size());
  // commands() builds a whole list file, so its first four bytes are cut off to leave the single
  // record. EXPECT lets the loop go on, and a failure prints the source line it came from.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(list.substr(4 + 32 * i, 32), commands({cases[i].fields}).substr(4))
        << cases[i].line;
  // The texts in id order: the option's caption after its comma.
  EXPECT_EQ(testenv::read_file(tmp_ / "out" / "ACT_A_EN.TXD"), "A,bN,b,Left");
  // Each entry is id, offset and length in the text file: "A,b" takes 3 bytes at 0, "N,b" 3 bytes
  // at 3 and ",Left" 5 bytes at 6, 11 bytes in all. No separator stands between texts, so a wrong
  // length would run into the next one.
  EXPECT_EQ(testenv::read_file(tmp_ / "out" / "ACT_A_EN.PTR"),
            text_index({{1, 0, 3}, {2, 3, 3}, {3, 6, 5}}, -1, 0));
}

TEST_F(ScenarioTool, RecordsAndTextsOfEveryStatement) {
  // Scene 5 has one part of each kind: choice, passover and map by word, and the last with its
  // kind given as the bare number 7. TEN checks that a defined name works as a part's parameter,
  // and the final target act, 30, lies beyond the letters.
  const std::string source =
      "languages EN ja\n"
      "define TEN 10\n"
      "act C fallback\n"
      "part 5 0 choice TEN \"Pick\" ja \"選ぶ\" -> C 5 [1 2]\n"
      "  question 4 \"A,which?\" ja \"A,どれ？\" id 7\n"
      "  option \"L\" ja \"左\"\n"
      "  option \"T\" ja \"時\"\n"
      "part 5 1 passover -> C 5 2\n"
      "part 5 2 map 3 -> D 4 [0 - 2]\n"
      "part 5 3 7 -9 \"x\" -> 30 1 [1 2 3 4 5 6 7 8 9 10]\n"
      "text 3 \"three\" ja \"三\"\n";
  ASSERT_EQ(Run("build -d " + Quote((tmp_ / "out").string()) + " " +
                Quote(Source("r.scn", source).string())),
            0)
      << err_;
  const auto files = Folder(tmp_ / "out");
  // The map is sorted by byte value, and the expected list must follow that order: '.' comes
  // before '_', and capitals before small letters, so EN precedes ja. The fallback act adds one
  // file without a language, the record table; texts have no such copy.
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"ACT_C.DAT", "ACT_C_EN.DAT", "ACT_C_EN.PTR",
                                             "ACT_C_EN.TXD", "ACT_C_ja.DAT", "ACT_C_ja.PTR",
                                             "ACT_C_ja.TXD", "C0005_00.spt", "C0005_01.spt",
                                             "C0005_02.spt", "C0005_03.spt"}));
  // Acts count from A as 0, so C is 2 and D is 3. The words choice, passover and map become types
  // 1, 2 and 3. A "-" in a target list is stored as -1 and keeps its place, so [0 - 2] becomes 0,
  // -1, 2.
  const std::vector<Rec> en = {
      {.act = 2, .scene = 5, .part = 0, .type = 1, .parameter = 10, .nextAct = 2, .nextScene = 5,
       .next = {1, 2}, .caption = "Pick"},
      {.act = 2, .scene = 5, .part = 1, .type = 2, .nextAct = 2, .nextScene = 5, .next = {2}},
      {.act = 2, .scene = 5, .part = 2, .type = 3, .parameter = 3, .nextAct = 3, .nextScene = 4,
       .next = {0, -1, 2}},
      {.act = 2, .scene = 5, .part = 3, .type = 7, .parameter = -9, .nextAct = 30, .nextScene = 1,
       .next = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, .caption = "x"},
  };
  // Only the first part has a ja caption. The last one gives "x" without a language, and the ja
  // table is expected to hold that same "x".
  std::vector<Rec> ja = en;
  ja[0].caption = "選ぶ";
  EXPECT_EQ(files.at("ACT_C_EN.DAT"), table(en));
  EXPECT_EQ(files.at("ACT_C.DAT"), table(en));
  EXPECT_EQ(files.at("ACT_C_ja.DAT"), table(ja));
  // Explicit ids first, then one more than the highest so far; the index in id order.
  EXPECT_EQ(files.at("ACT_C_EN.TXD"), "threeA,which?,L,T");
  // The question's id 7 is the highest explicit one, so the options get 8 and 9, although text 3
  // stands later in the source than they do. Lengths count bytes: 5 for "three", 8 for "A,which?",
  // 2 each for ",L" and ",T", which puts the offsets at 0, 5, 13 and 15.
  EXPECT_EQ(files.at("ACT_C_EN.PTR"),
            text_index({{3, 0, 5}, {7, 5, 8}, {8, 13, 2}, {9, 15, 2}}, -1, 0));
  EXPECT_EQ(files.at("ACT_C_ja.TXD"), "三A,どれ？,左,時");
  // A question is an ordinary message command, here with speaker 4 and text id 7. An option shares
  // code 38 with Nop and differs by the caption's text id in the last value.
  EXPECT_EQ(files.at("C0005_00.spt"),
            commands({{1, 4, 0, 0, 0, 0, 0, 7}, {38, 0, 0, 0, 0, 0, 0, 8},
                      {38, 0, 0, 0, 0, 0, 0, 9}}));
  // A part without statements still gets its list file, holding no commands.
  EXPECT_EQ(files.at("C0005_02.spt"), commands({}));
}

TEST_F(ScenarioTool, BuildDisBuildGivesTheSameBytes) {
  // Puts in one source the forms that are hard to write back: a text shared through "id 2", a jump
  // to a label beside one to the bare index 77, a sub-operation known just by its number 300, raw
  // records with arbitrary values, escapes within a text, a third language given for one text
  // alone, and text 40, which no command uses.
  const std::string every =
      "languages EN ja ja_alt\nautowrap EN\nnarrator 90\ndefine ALICE 5\n"
      "act A fallback\n"
      "part 0 0 plain \"Arrival\" ja \"到着\" -> A 0 1\n"
      "  ShowImage 120\n  ShowImage 2001 pos 11\n"
      "  ShowMessage ALICE voice 12 \"Alice,Hello\\nthere \\\"you\\\" \\\\x\" ja \"アリス,こんにちは\"\n"
      "  ShowMessage \"Alice,again\" ja \"アリス,また\" ja_alt \"アリス,また@playername@\"\n"
      "  ShowMessage id 2\n"
      "  AssignFlag 100 3\n  SCFUNC sub acc f100 #1\n  SCCOMP gt acc acc #0\n"
      "  GotoIf acc loop -\n  GotoIf f3 77 0\n  JumpPartIf f2 3 acc\n"
      "  Extended StartStars 1\n  Extended 300 0 9\n  PlayMovie 2 unskippable\n"
      "  CutToBlack\n  Wait 1000\n  raw 16 0 0 0 0 0 0\n  raw 2 1 2 3 4 5 6 7\n"
      "loop:\n  EndScene\n"
      "part 0 1 choice 10 \"Crossroads\" -> A 0 [2 3 4]\n"
      "  question ALICE voice 3 \"Alice,Which way?\"\n"
      "  option \"Left\"\n  option \"Right\"\n  option \"(too late)\"\n"
      "part 0 2 plain -> end\n  PlayVoice 5 1\n"
      "part 0 3 map 1 -> B 0 [0 - 1]\n"
      "part 0 4 passover -> end\n"
      "text 40 \"unused\"\n"
      "act B\npart 0 0 plain \"B\" -> end\n  ShowMessage \"x,y\"\n"
      "part 0 1 plain -> end\n";
  // Each source list as a command line: the hand-written one, and the demo's own sources.
  const std::vector<std::string> sources = {Quote(Source("every.scn", every).string()),
                                            testenv::demo_scenario_sources()};
  // The demo entry may name several files and is already in command-line form, so src goes into
  // the command unquoted; the hand-written path was quoted when the list was made.
  for (const std::string& src : sources) {
    SCOPED_TRACE(src);
    // Comparing whole archives also requires the packing to be repeatable: the same members must
    // give the same ZLC2 bytes in both builds.
    for (const char* pack : {"stored", "zlc2"}) {
      const std::string a = (tmp_ / "a.fpk").string(), b = (tmp_ / "b.fpk").string();
      const std::string dis = (tmp_ / "dis.scn").string();
      // Only the status is checked here. The source leaves out ja texts, for instance for "x,y" in
      // act B, and that draws warnings; dis and the second build must print nothing.
      ASSERT_EQ(Run(std::string("build --pack ") + pack + " -o " + Quote(a) + " " + src), 0)
          << err_;
      ASSERT_EQ(Run("dis " + Quote(a) + " >" + Quote(dis)), 0) << err_;
      EXPECT_EQ(err_, "");
      ASSERT_EQ(Run(std::string("build --pack ") + pack + " -o " + Quote(b) + " " + Quote(dis)),
                0)
          << err_ << testenv::read_file(dis);
      EXPECT_EQ(err_, "") << testenv::read_file(dis);
      // Compared inside EXPECT_TRUE so that a failure prints the disassembly and not two binary
      // archives.
      EXPECT_TRUE(testenv::read_file(a) == testenv::read_file(b)) << testenv::read_file(dis);
    }
  }
}

TEST_F(ScenarioTool, DisOfHandWrittenFilesBuildsThemBack) {
  // Files as the engine reads them, in the layout the tool writes: records, commands of every
  // kind of operand, a choice part with its captions, texts in id order.
  const std::map<std::string, std::string> files = {
      {"ACT_B_EN.DAT", table({{.act = 1, .nextAct = 1, .nextScene = 0, .next = {1},
                               .caption = "One"},
                              {.act = 1, .part = 1, .type = 1, .parameter = 5, .nextAct = 1,
                               .nextScene = 0, .next = {0, 2}, .caption = "Two"},
                              {.act = 1, .part = 2, .type = 3, .nextAct = 4, .nextScene = 1,
                               .next = {-1, 3}}})},
      {"ACT_B_fr.DAT", table({{.act = 1, .nextAct = 1, .nextScene = 0, .next = {1},
                               .caption = "Un"},
                              {.act = 1, .part = 1, .type = 1, .parameter = 5, .nextAct = 1,
                               .nextScene = 0, .next = {0, 2}, .caption = "Deux"},
                              {.act = 1, .part = 2, .type = 3, .nextAct = 4, .nextScene = 1,
                               .next = {-1, 3}}})},
      {"ACT_B_EN.TXD", "S,hi,A,B"},
      {"ACT_B_EN.PTR", text_index({{1, 0, 4}, {5, 4, 2}, {6, 6, 2}}, -1, 0)},
      {"ACT_B_fr.TXD", "S,salut,A,B"},
      {"ACT_B_fr.PTR", text_index({{1, 0, 7}, {5, 7, 2}, {6, 9, 2}}, -1, 0)},
      {"B0000_00.spt", commands({{1, 3, 4, 0, 0, 0, 0, 1},
                                 {39, 0, 0, 1, -1, 5, 0, 1},
                                 {35, 0, 0, 0, 3, -1, 0, -1},
                                 {35, 0, 0, 0, 9, 0, 0, 999},
                                 {34, 0, 7, 1, 1, 2, 0, 4},
                                 {2, 0, 0, 0, 1, 0, 0, 5},
                                 {36}})},
      {"B0000_01.spt", commands({{1, 3, 0, 0, 0, 0, 0, 1}, {38, 0, 0, 0, 0, 0, 0, 5},
                                 {38, 0, 0, 0, 0, 0, 0, 6}})},
      {"B0000_02.spt", commands({})},
  };
  // Only the input folder is created here; the build makes the output folder itself.
  const fs::path in = tmp_ / "in", out = tmp_ / "out";
  fs::create_directories(in);
  for (const auto& [name, bytes] : files) testenv::write_file(in / name, bytes);
  const std::string dis = (tmp_ / "dis.scn").string();
  // The argument is a folder of loose files here, where the round trip above passes an archive.
  ASSERT_EQ(Run("dis " + Quote(in.string()) + " >" + Quote(dis)), 0) << err_;
  EXPECT_EQ(err_, "");
  ASSERT_EQ(Run("build -d " + Quote(out.string()) + " " + Quote(dis)), 0)
      << err_ << testenv::read_file(dis);
  // The comparison is exact, so the input must already have the order and offsets the build
  // writes. A differently arranged file would fail here even if it meant the same.
  EXPECT_EQ(Folder(out), files) << testenv::read_file(dis);
}

TEST_F(ScenarioTool, ErrorsNameFileAndLineAndWriteNothing) {
  struct Case {
    std::string body;  // after the head (line 4 is the first of it)
    std::string message;
  };
  const std::vector<Case> cases = {
      {"  Shout 3\n", "e.scn:4: error: unknown statement 'Shout'"},
      {"  PlayBGM LOUD\n", "e.scn:4: error: unknown name 'LOUD'"},
      {"  Extended Dance 1\n", "e.scn:4: error: unknown sub-operation 'Dance'"},
      {"  SCFUNC pow acc #1 #2\n", "e.scn:4: error: unknown operation 'pow'"},
      {"  SCFUNC add acc 5 #2\n", "e.scn:4: error: an operand is a flag"},
      {"  SCCOMP eq acc k2 #2\n", "e.scn:4: error: an operand is a flag"},
      {"  SCFUNC add acc f1000 #2\n", "e.scn:4: error: flag 'f1000' is outside f0..f999"},
      {"  AssignFlag 1000 1\n", "e.scn:4: error: a flag 1000 is outside 0..999"},
      {"part 0 1 plain \"" + std::string(80, 'c') + "\" -> end\n",
       "e.scn:4: error: a caption of 80 bytes; at most 79 fit"},
      {"  ShowMessage \"a,b\\x00c\"\n", "e.scn:4: error: a NUL byte in a message text"},
      {"  GotoIf acc nowhere -\n", "e.scn:4: error: no label 'nowhere' in this part"},
      {"  ShowMessage \"a,b\" fr \"c\"\n", "e.scn:4: error: unknown language 'fr'"},
      {"part 0 1 plain -> A\n", "e.scn:4: error: expected a scene"},
      {"part 10000 0 plain -> end\n", "e.scn:4: error: a scene 10000 is outside 0..9999"},
      {"part 0 1 plain\n", "e.scn:4: error: a part names its successor"},
      {"  ShowMessage \"open\n", "e.scn:4: error: a text without its closing quote"},
      {"text 1 \"a\"\ntext 1 \"b\"\n", "e.scn:5: error: text id 1 of act A is defined twice"},
      {"x:\nx:\n", "e.scn:5: error: label 'x' is defined twice"},
      {"act ZZ\n", "e.scn:4: error: 'act' takes a letter A..Z"},
  };
  for (const Case& c : cases) {
    const std::string src = Source("e.scn", kHead + c.body).string();
    // Every round uses this same name and nothing deletes it, so if one case did write the
    // archive, the cases after it would fail as well.
    const fs::path out = tmp_ / "never.fpk";
    EXPECT_EQ(Run("build -o " + Quote(out.string()) + " " + Quote(src)), 1) << c.body;
    // Looks for the message anywhere in the output, so further messages do not matter. It has to
    // come before the check run below, which replaces err_.
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.body << "\n" << err_;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(Run("check " + Quote(src)), 1) << c.body;
  }
  // A language code that makes a member name longer than 23 characters.
  EXPECT_EQ(Run("check " + Quote(Source("e.scn", "languages EN abcdefghijklmnop\nact A\n")
                                      .string())),
            1);
  EXPECT_NE(err_.find("e.scn:2: error: member name ACT_A_abcdefghijklmnop.DAT is longer"),
            std::string::npos)
      << err_;
  EXPECT_EQ(Run("check " + Quote(Source("e.scn", "act A\n").string())), 1);
  EXPECT_NE(err_.find("e.scn:1: error: 'languages' comes before the first act"),
            std::string::npos)
      << err_;
}

TEST_F(ScenarioTool, WarningsNameFileAndLineAndBuildGoesOn) {
  struct Case {
    std::string body;  // after the head (line 4 is the first of it)
    std::string message;
  };
  const std::vector<Case> cases = {
      {"part 0 0 plain -> end\n", "w.scn:4: warning: a second record of this act, scene and part"},
      {"part 0 1 plain -> A 0 5\n", "w.scn:4: warning: the successor 0 5 has no record"},
      {"part 0 1 choice -> A 0 [0 7]\n", "w.scn:4: warning: choice target A 0 7 has no record"},
      {"  ShowMessage \"no comma\" ja \"a,b\"\n",
       "w.scn:4: warning: a message text without a comma: it has no speaker field (EN)"},
      {"  ShowMessage \"a,@name\" ja \"a,b\"\n", "w.scn:4: warning: an odd number of '@'"},
      {"  ShowMessage \"a,$S[r:x]\" ja \"a,b\"\n", "w.scn:4: warning: '[' right after a \"$\" code"},
      {"  ShowMessage \"a,$$\" ja \"a,b\"\n", "w.scn:4: warning: \"$$\" in a text"},
      {"  ShowMessage \"a,&星;\" ja \"a,b\"\n",
       "w.scn:4: warning: a picture keyword with characters outside ASCII"},
      {"  ShowMessage \"a,1\\n2\\n3\\n4\\n5\" ja \"a,b\"\n",
       "w.scn:4: warning: more than four lines in a text of a language without auto-wrap (EN)"},
      {"  ShowMessage \"a,b\"\n", "w.scn:4: warning: a message text has no ja text"},
      {"part 0 1 choice 10 -> A 0 [0]\n",
       "w.scn:4: warning: a timed choice needs two targets"},
      {"part 0 1 choice -> A 1 [0]\npart 1 0 plain -> end\n",
       "w.scn:4: warning: choice targets in another scene"},
      {"part 0 1 plain -> B 0 0\nact B\npart 0 0 map -> end\n",
       "w.scn:4: warning: a choice or map part reached from another act runs as a plain part"},
      {"  Wait 357913942\n", "w.scn:4: warning: a wait of 357913942 ms"},
      {"  Wait -357913942\n", "w.scn:4: warning: a wait of -357913942 ms"},
      {"  ShowImage 8000\n", "w.scn:4: warning: image id 8000 is above 7999 and no colour id"},
      {"  ShowMessage id 9\n", "w.scn:4: warning: text id 9 has no text in act A"},
      {"act K\npart 0 0 plain -> end\nact X\npart 0 0 plain -> end\n",
       "w.scn:6: warning: act X shares its global scene numbers"},
  };
  for (const Case& c : cases) {
    const std::string src = Source("w.scn", kHead + c.body).string();
    // Warnings leave the status at 0. The folder is the same for all rounds, so each build after
    // the first also has to cope with files already there.
    EXPECT_EQ(Run("build -d " + Quote((tmp_ / "out").string()) + " " + Quote(src)), 0)
        << c.body << err_;
    EXPECT_NE(err_.find(c.message), std::string::npos) << c.body << "\n" << err_;
  }
  // An act with more records than its global scene numbers have room for (B: 100).
  std::string many = "languages EN\nact B\n";
  // Scenes 0 to 100 with one part each: 101 different records, one more than the room. Different
  // scenes keep the warning about second records out of it.
  for (int i = 0; i < 101; ++i) many += "part " + std::to_string(i) + " 0 plain -> end\n";
  EXPECT_EQ(Run("check " + Quote(Source("w.scn", many).string())), 0);
  EXPECT_NE(err_.find("w.scn:2: warning: act B has 101 records, more than the 100"),
            std::string::npos)
      << err_;
  // Nothing to say about a clean source.
  EXPECT_EQ(Run("check " + Quote(Source("w.scn", kHead).string())), 0);
  // The loop above only searches for a given message and would miss a needless extra one. The
  // exact comparison with an empty text catches a warning that fires on a source without flaws.
  EXPECT_EQ(err_, "");
}

TEST_F(ScenarioTool, DemoBuildListsEveryFileOfTheDemoSource) {
  const fs::path out = tmp_ / "demo";
  ASSERT_EQ(Run("build -d " + Quote(out.string()) + " " + testenv::demo_scenario_sources()), 0);
  EXPECT_EQ(err_, "");
  std::string written;
  for (const auto& [name, bytes] : Folder(out)) written += name + "\n";
  std::vector<std::string> listed;
  // The list of member names comes from the build folder, so the demo has to be built before this
  // test runs.
  std::string text = testenv::read_file(testenv::binary_dir() / "demo" / "scenario_members.txt");
  // Takes the text up to each newline; a last line without one would be left out.
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
    listed.push_back(text.substr(at, end - at));
  // The list may be in any order, while Folder gives names sorted by std::string comparison. The
  // same comparison here makes both sides line up.
  std::sort(listed.begin(), listed.end());
  // A name listed twice stays twice and so fails the comparison. Joining the names into one text
  // lets gtest show the difference line by line.
  std::string expected;
  for (const std::string& name : listed) expected += name + "\n";
  EXPECT_EQ(written, expected);
}

TEST_F(ScenarioTool, CommandLine) {
  EXPECT_EQ(Run("--help >/dev/null"), 0);
  // Status 2 stands for a wrong command line and 1 for input that fails. The build lines lack an
  // output, give two, or name a packing this tool does not take. Nothing here creates x.scn, so
  // getting 2 and not 1 shows that the options are judged before the sources are opened.
  EXPECT_EQ(Run(""), 2);
  EXPECT_EQ(Run("compile x"), 2);
  EXPECT_EQ(Run("build x.scn"), 2);
  EXPECT_EQ(Run("build -o a.fpk -d b x.scn"), 2);
  EXPECT_EQ(Run("build -o a.fpk --pack rle0 x.scn"), 2);
  EXPECT_EQ(Run("check " + Quote((tmp_ / "missing.scn").string())), 1);
  EXPECT_NE(err_.find("missing.scn"), std::string::npos);
  EXPECT_EQ(Run("dis " + Quote(Source("junk.fpk", "not an archive").string())), 1);
}

}  // namespace
