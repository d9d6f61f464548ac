// The CG gallery definition reader over texts with a recording message sink: where lines land,
// what stops reading, which faults give which message (as UTF-8), and the name map; then the
// start-up read over an install folder.
#include "screens/gallery_definition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/quillon.h"
#include "app/resource_table.h"
#include "tests/app/app_fixture.h"

namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;

// The result of one reading: the filled definition and the messages in the order they were raised.
struct Read {
  CGDefinition def;
  Messages messages;
};

// The reader turns names into upper case before the lookup. The key "low.bmp" can therefore never
// be found, and "A.BMP " with its trailing blank matches only a line that has the blank too. Every
// id is different, so a slot's id tells which key was hit.
const CGNameMap kNames = {{"A.BMP", 10}, {"B.BMP", 20}, {"KG01", 30}, {"\x83\x63.BMP", 40},
                          {"low.bmp", 50}, {"A.BMP ", 60}};

// The reset comes first: it sets the number of groups and empties the slots, so whatever a slot
// holds afterwards came from this text.
Read ReadText(const std::string& text, int32_t groupCount = 3) {
  Read r;
  ResetCGDefinition(r.def, groupCount);
  ReadCGDefinition(text.data(), text.size(), kNames, r.def,
                   [&](const char* key, const char* arg) {
                     r.messages.emplace_back(key, arg ? arg : "<none>");
                   });
  return r;
}

// The line may itself contain a newline. Eight times "A.BMP,1\n*" gives eight complete groups of
// one picture.
std::string Lines(int n, const char* line) {
  std::string s;
  for (int i = 0; i < n; ++i) s += std::string(line) + "\n";
  return s;
}

CGEntry At(const Read& r, int g, int p, int s) {
  return r.def.entries[g][p][s];
}

// A page has nine slots. One line plus nine more make ten pictures, so the last lands in slot 0 of
// page 1, and the closing star then records two pages for group 0.
TEST(CGDefinitionReader, LinesFillSlotsPageAfterPage) {
  const Read r = ReadText("a.bmp,2\n" + Lines(9, "B.BMP,1") + "*\nKG01,3\n*\n");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(10, At(r, 0, 0, 0).imageId);
  EXPECT_EQ(2, At(r, 0, 0, 0).variantCount);
  EXPECT_EQ(20, At(r, 0, 1, 0).imageId);  // the tenth line opens page 1
  EXPECT_EQ(2, r.def.pageCount[0]);
  EXPECT_EQ(30, At(r, 1, 0, 0).imageId);
  EXPECT_EQ(1, r.def.pageCount[1]);
  EXPECT_EQ(1, r.def.pageCount[2]);  // never closed: one page
}

TEST(CGDefinitionReader, EdgeCasesOfTheFile) {
  struct Case {
    const char* name;
    std::string text;
    // The count asked for. The expected count is the length of pageCounts, which may be smaller:
    // twelve groups asked for are stored as nine.
    int32_t groups;
    // A closing star writes the page count; a group never closed keeps 1 even when it ran on to a
    // second page. Full pages are not rounded up, so 72 lines give 8 pages, and a star with no
    // line before it gives 0.
    std::vector<int32_t> pageCounts;
    // Compared as a whole, so a case also fails on an additional message or a different order. One
    // line can raise two, such as an unknown name with a zero count.
    Messages messages;
    // (group, page, slot) -> image id expected
    std::vector<std::vector<int32_t>> slots;
  } cases[] = {
      {"no closing line keeps one page", Lines(12, "A.BMP,1"), 3, {1, 1, 1}, {},
       {{0, 1, 2, 10}}},
      {"more groups than the count", "A.BMP,1\n*\n*\n*\nB.BMP,1\n*\n", 2, {1, 0}, {},
       {{0, 0, 0, 10}, {2, 0, 0, -1}}},
      {"72 lines, 8 pages", Lines(72, "A.BMP,1") + "*\n", 3, {8, 1, 1}, {}, {{0, 7, 8, 10}}},
      {"a 73rd line stops reading", Lines(73, "A.BMP,1") + "*\nB.BMP,1\n*\n", 3, {1, 1, 1},
       {{"cgmTooManyPages", "<none>"}}, {{1, 0, 0, -1}}},
      // The blank belongs to the name: only a table name with that blank is found.
      {"a blank before the comma", "A.BMP ,1\nB.BMP ,1\n*\n", 3, {1, 1, 1},
       {{"cgmUnknownCGFile", "B.BMP "}}, {{0, 0, 0, 60}, {0, 0, 1, -1}}},
      {"lower case finds upper", "b.bmp,1\nlow.bmp,1\n*\n", 3, {1, 1, 1},
       {{"cgmUnknownCGFile", "LOW.BMP"}}, {{0, 0, 0, 20}, {0, 0, 1, -1}}},
      {"runs of commas", ",,B.BMP,,,4,ignored\n*\n", 3, {1, 1, 1}, {}, {{0, 0, 0, 20}}},
      {"no groups: group 0 storage", "A.BMP,1\n*\nB.BMP,1\n", 0, {}, {},
       {{0, 0, 0, 10}, {0, 0, 1, -1}}},
      {"a group closed at once", "*\nA.BMP,1\n*\n", 3, {0, 1, 1}, {}, {{1, 0, 0, 10}}},
      {"comments and empty lines", "/x,1\n#x,1\n;x,1\n\n\r\nA.BMP,1\n", 3, {1, 1, 1}, {},
       {{0, 0, 0, 10}}},
      {"carriage returns and a last line", "A.BMP,1\r\n*\r\nB.BMP,7", 3, {1, 1, 1}, {},
       {{0, 0, 0, 10}, {1, 0, 0, 20}}},
      {"blanks only use a slot", "  \t\nA.BMP,1\n", 3, {1, 1, 1}, {{"cgmInvalidLine", ""}},
       {{0, 0, 0, -1}, {0, 0, 1, 10}}},
      {"a missing count", "A.BMP\nA.BMP,\n", 3, {1, 1, 1},
       {{"cgmInvalidLine", "A.BMP"}, {"cgmInvalidLine", "A.BMP,"}}, {{0, 0, 2, -1}}},
      {"a bad name and a zero count", "nope,0\n", 3, {1, 1, 1},
       {{"cgmUnknownCGFile", "NOPE"}, {"cgmCGCountZero", "nope,0"}}, {{0, 0, 0, -1}}},
      {"a count that is no number", "A.BMP,x\n", 3, {1, 1, 1},
       {{"cgmCGCountZero", "A.BMP,x"}}, {{0, 0, 0, -1}}},
      {"twelve groups read as nine",
       Lines(8, "A.BMP,1\n*") + "B.BMP,1\n*\nKG01,1\n*\n", 12, {1, 1, 1, 1, 1, 1, 1, 1, 1},
       {}, {{8, 0, 0, 20}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadText(c.text, c.groups);
    EXPECT_EQ(c.messages, r.messages);
    EXPECT_EQ(int32_t(c.pageCounts.size()), r.def.groupCount);
    for (size_t g = 0; g < c.pageCounts.size(); ++g)
      EXPECT_EQ(c.pageCounts[g], r.def.pageCount[g]) << "group " << g;
    // An expected id of -1 means the slot stayed empty. A faulty line still uses up its slot, so
    // the checks can look for the next picture one slot further on.
    for (const auto& s : c.slots)
      EXPECT_EQ(s[3], At(r, s[0], s[1], s[2]).imageId) << s[0] << "/" << s[1] << "/" << s[2];
  }
}

// Leading blanks and a plus sign are accepted, and reading stops at the first character that is no
// digit, so "+5x" gives 5. Only a result of 0 raises a message, which is why -3 passes without
// one.
TEST(CGDefinitionReader, CountsAreStoredAsRead) {
  const Read r = ReadText("A.BMP, -3\nB.BMP,+5x\nKG01,  12\n");
  EXPECT_TRUE(r.messages.empty());
  EXPECT_EQ(-3, At(r, 0, 0, 0).variantCount);  // stored; the gallery counts it empty
  EXPECT_FALSE(At(r, 0, 0, 0).Filled());
  EXPECT_EQ(5, At(r, 0, 0, 1).variantCount);
  EXPECT_EQ(12, At(r, 0, 0, 2).variantCount);
}

// Upper-casing byte by byte would turn 0x83 0x63 into 0x83 0x43, a different character. The second
// line uses exactly that name, which is not in the map, so the two lines together show that the
// pair is kept whole while ".bmp" is still raised.
TEST(CGDefinitionReader, DoubleByteNamesKeepTheirSecondByte) {
  // U+30C4 is 0x83 0x63: its second byte is a lower-case 'c' that must stay as it is.
  const Read r = ReadText("\x83\x63.bmp,1\n\x83\x43.BMP,1\n");
  EXPECT_EQ(40, At(r, 0, 0, 0).imageId);
  ASSERT_EQ(1u, r.messages.size());
  EXPECT_EQ("cgmUnknownCGFile", r.messages[0].first);
  // The box shows the name as written, in UTF-8 (0x83 0x43 is U+30A4).
  EXPECT_EQ("\xE3\x82\xA4.BMP", r.messages[0].second);
}

// Ids 1 and 4 share a name and the later one wins. Sound and movie background entries are left
// out, as are the unnamed entries of the table.
TEST(CGDefinitionReader, NameMapTakesPicturesAndTheLastId) {
  std::vector<ResourceEntry> table(8);
  auto set = [&](size_t id, const char* name, int32_t type) {
    table[id].name = CKMStringU8(name);
    table[id].type = type;
  };
  set(1, "A.BMP", kResourcePicture);
  set(2, "K.KG", kResourceKG);
  set(3, "S.OGG", kResourceOgg);
  set(4, "A.BMP", kResourcePicture);
  set(5, "M.EMT", kResourceMovieBackground);
  const CGNameMap map = BuildCGNameMap(table.data(), table.size());
  EXPECT_EQ((CGNameMap{{"A.BMP", 4}, {"K.KG", 2}}), map);
}

}  // namespace

namespace {

using apptest::AppTest;
using apptest::Quote;

// LoadCGDefinition over an install folder: which file of which archive, and the base table set.
class CGDefinitionLoad : public AppTest {
 protected:
  // The base SetUp runs first, then the app is created with two gallery groups. Tables are not
  // loaded here, because each test must first pack its own archive.
  void SetUp() override {
    AppTest::SetUp();
    app = std::make_unique<CQuillon>();
    app->specialScenes.Init();
    app->specialScenes.Parse("cgcharcount=2\n");
  }
  // Writes the lines to a file, runs the table tool on it and returns the bytes produced. Both
  // file names are reused by the next call, so the result is read back at once.
  std::string Table(const char* kind, const std::string& lines) {
    const std::filesystem::path in = tmp_ / "in.txt", out = tmp_ / "out.txt";
    testenv::write_file(in, lines);
    const std::string cmd = Quote(testenv::tool_path("tables").string()) + " " + kind + " " +
                            Quote(out.string()) + " " + Quote(in.string());
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns a string.
    EXPECT_EQ(0, testenv::run(cmd)) << cmd;
    return testenv::read_file(out);
  }
  void PackData(std::map<std::string, std::string> files) {
    const std::map<std::string, std::string> defaults = {
        {"charaid.tbl", Table("chara", "hero\n")},
        // The base set names its pictures BASE*, the second set SECOND*.
        {"bmp.tbl", Table("image", "base0.bmp\nbase1.bmp\nbase2.kg\n")},
        {"bmp2.tbl", Table("image", "second0.bmp\nsecond1.bmp\n")},
        {"se.tbl", Table("se", "click.ogg\n")},
        {"bgm.tbl", Table("bgm", "theme.ogg\n")},
        {"movie.tbl", Table("movie", "op.mpg\n")}};
    // emplace leaves an existing key alone, so a table passed in by a test wins over the default
    // of the same name.
    for (const auto& [name, bytes] : defaults) files.emplace(name, bytes);
    Pack("data.fpk", files);
  }
  std::unique_ptr<CQuillon> app;
  CGDefinition def;
};

// Ids are positions in the base set: base1.bmp is 1 and base2.kg is 2. second0.bmp exists only in
// the other set, so its slot stays at -1 and one message appears.
TEST_F(CGDefinitionLoad, NamesComeFromTheBaseSetWhicheverSetIsChosen) {
  PackData({{"CG.DEF", "base1.bmp,1\nsecond0.bmp,1\nbase2.kg,2\n*\n"}});
  app->persistent.globalFlags[10] = 1;
  // Chosen before LoadTables, so the second set is the one in memory when the definition is read.
  // Names must still be looked up in the base set.
  app->system.imageTableVariant = 1;
  ASSERT_TRUE(app->tables().LoadTables());
  LoadCGDefinition(*app, def);
  const CGDefinition& d = def;
  EXPECT_EQ(1, d.entries[0][0][0].imageId);
  EXPECT_EQ(-1, d.entries[0][0][1].imageId);
  EXPECT_EQ(2, d.entries[0][0][2].imageId);
  EXPECT_EQ(2, d.entries[0][0][2].variantCount);
  // The chosen set is back, read again.
  EXPECT_EQ(1, app->system.imageTableVariant);
  EXPECT_STREQ("SECOND0.BMP", app->tables().Tables().image[0].name.GetString());
  const std::vector<plat::MessageBoxRecord> boxes = Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("cgmUnknownCGFile", Utf8(boxes[0].text));  // no message table: the key
}

// The same definition object is loaded four times. Each expected id differs from the one before
// it, so a load that changed nothing would be noticed.
TEST_F(CGDefinitionLoad, FlagTenChoosesTheFileAndAPatchReplacesBoth) {
  PackData({{"CG.DEF", "base0.bmp,1\n"}, {"CGR.DEF", "base1.bmp,1\n"}});
  ASSERT_TRUE(app->tables().LoadTables());
  LoadCGDefinition(*app, def);
  EXPECT_EQ(1, def.entries[0][0][0].imageId);  // flag 10 at 0: "CGR.DEF"
  app->persistent.globalFlags[10] = 1;
  LoadCGDefinition(*app, def);
  EXPECT_EQ(0, def.entries[0][0][0].imageId);

  // A patch that replaces "CG.DEF" supplies "CGR.DEF" as well.
  Pack("patch99.fpk", {{"replace.txt", Table("replace", "!DATA\nCG.DEF\n")},
                       {"CG.DEF", "base2.kg,1\n"}, {"CGR.DEF", "base1.bmp,3\n"}});
  // The patch's replace list names only "CG.DEF", yet its archive holds both files. This separates
  // following the list entry by entry from letting that one entry decide for both.
  app->content.patchArchive = "patch99.fpk";
  ASSERT_TRUE(app->tables().ApplyPatchReplaceLists());
  LoadCGDefinition(*app, def);
  EXPECT_EQ(2, def.entries[0][0][0].imageId);
  app->persistent.globalFlags[10] = 0;
  LoadCGDefinition(*app, def);
  EXPECT_EQ(1, def.entries[0][0][0].imageId);
  // Both archives have a "CGR.DEF" that names base1.bmp, so the id alone cannot tell them apart.
  // The count can: 3 in the patch, 1 in the data archive.
  EXPECT_EQ(3, def.entries[0][0][0].variantCount);
  EXPECT_TRUE(Boxes().empty());
}

// With only the tables packed, the group count still comes from cgcharcount=2. Each group keeps
// its one empty page, and the absent file raises no message box.
TEST_F(CGDefinitionLoad, MissingFileLeavesOneEmptyPagePerGroup) {
  PackData({});
  ASSERT_TRUE(app->tables().LoadTables());
  LoadCGDefinition(*app, def);
  EXPECT_EQ(2, def.groupCount);
  EXPECT_EQ(1, def.pageCount[0]);
  EXPECT_EQ(1, def.pageCount[1]);
  EXPECT_FALSE(def.entries[0][0][0].Filled());
  EXPECT_TRUE(Boxes().empty());
}

}  // namespace
