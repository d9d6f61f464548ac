// The special-scene table: defaults, the value lines, the list values, the append items, and
// the start-up layering of the base file and the DLC files.
#include "app/special_scene.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "tests/app/app_fixture.h"

namespace {

// Checks the SST table by feeding lines of text to Parse and reading the results back through
// GetValue, the mask getters and the public lists. Init supplies the defaults and Parse writes
// over them, so the plain tests call Init first and then look for what changed. The first GetValue
// on an untouched table also initialises it. The last two tests work through CQuillon instead:
// LoadFiles reads specialscene.txt from the base archive and then from the DLC archives marked
// present, all into one table.
TEST(SpecialSceneTest, DefaultsAndOutOfRangeIndexes) {
  SST sst;
  // This check has to come before any GetValue, because the first read sets the defaults and would
  // make it fail.
  EXPECT_FALSE(sst.IsInitialised());
  EXPECT_EQ(sst.GetValue(0), 65);  // the first use initialises
  EXPECT_TRUE(sst.IsInitialised());
  const struct {
    int32_t index, value;
  } kCases[] = {{1, 0},   {5, 8},    {6, 87}, {7, 1000}, {29, 1},  {35, 300},
                {41, 20}, {45, 500}, {49, 1}, {50, -1},  {-1, -1}, {INT32_MIN, -1}};
  for (const auto& c : kCases) EXPECT_EQ(sst.GetValue(c.index), c.value) << c.index;
  EXPECT_EQ(sst.GetCGMask(-1), -1);
  // No count line has been read, so the mask lists are empty and index 0 is already outside them.
  EXPECT_EQ(sst.GetCGMask(0), -1);
  EXPECT_EQ(sst.GetRemiMask(0), -1);
  EXPECT_EQ(sst.FindVariable("RemiSceneBase"), 7);
  // An unknown name yields 50, the first index past the table, so passing that result on to
  // GetValue gives -1.
  EXPECT_EQ(sst.FindVariable("nothing"), 50);
}

TEST(SpecialSceneTest, ParseNumberAsTheCLibraryReadsIt) {
  // -1 doubles as the answer for text that is no number, so a real -1 cannot be told from a
  // failure. A zero counts only when written as the single digit "0"; "00" is refused. Trailing
  // text is dropped, and numbers too large are held at the int32_t limits.
  const struct {
    const char* text;
    int32_t value;
  } kCases[] = {
      {"", -1},
      {"0", 0},
      {"00", -1},
      {"12x", 12},
      {" 7", 7},
      {"-5", -5},
      {"abc", -1},
      {"+3", 3},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
  };
  for (const auto& c : kCases) EXPECT_EQ(SST::ParseNumber(c.text), c.value) << c.text;
}

TEST(SpecialSceneTest, ValueLines) {
  // Init gives index 7 the value 1000, so a row expecting 1000 shows that the line changed
  // nothing. Negative numbers are refused here, although ParseNumber itself returns -5 for "-5".
  // Letters are stored as their upper-case code: w becomes 87.
  const struct {
    const char* line;
    int32_t index, value;
  } kCases[] = {
      {"RemiAct = w", 6, 87},  // name and letter in any case
      {"endingact = \"b\"", 23, 66},
      {"remiscenebase = -5", 7, 1000},
      {"remiscenebase = abc", 7, 1000},
      {"remiscenebase = 0", 7, 0},
      {"remiscenebase = 00", 7, 1000},
      {"remiscenebase = 12x", 7, 12},
      {"remiscenebase = \"15\"", 7, 15},
      {"remiscenebase = 3 = 9", 7, 3},
      {"remiscenebase==4", 7, 4},
      {"  \tremiscenebase = 6\t ", 7, 6},
      {"remiscenebase =", 7, 1000},
      {"remiscenebase = \"\"", 7, 1000},
      {"# remiscenebase = 3", 7, 1000},
      {"= remiscenebase = 8", 7, 8},  // a leading '=' is skipped
      {"remiscenebase 9", 7, 1000},   // no '=': the name is unknown
  };
  for (const auto& c : kCases) {
    // A new table for each row keeps a value set by one line from passing as the result of the
    // next.
    SST sst;
    sst.Init();
    sst.Parse(c.line);
    EXPECT_EQ(sst.GetValue(c.index), c.value) << c.line;
  }
}

TEST(SpecialSceneTest, LineEndsAndTheLastLineWithoutABreak) {
  SST sst;
  sst.Init();
  // The text mixes both kinds of line break with an empty line and a comment. The 9 is found only
  // if the text left after the last break is parsed too.
  sst.Parse("remiact = a\r\nmoviecount = 4\r\n\r\n# c\nendingcount = 2\ntutcount = 9");
  EXPECT_EQ(sst.GetValue(6), 65);
  EXPECT_EQ(sst.GetValue(15), 4);
  EXPECT_EQ(sst.GetValue(22), 2);
  EXPECT_EQ(sst.GetValue(39), 9);
}

TEST(SpecialSceneTest, CountListsStopAtTheFirstNonNumber) {
  SST sst;
  sst.Init();
  // The stored value is the length of the list, not a number from the line: reading stops at x,
  // the 4 is lost, and index 5 becomes 2. The mask list is sized to match and filled with -1.
  sst.Parse("remicharcount = 1,2,x,4\n");
  EXPECT_EQ(sst.remiCharacters, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(sst.GetValue(5), 2);
  EXPECT_EQ(sst.remiMasks, (std::vector<int32_t>{-1, -1}));
  // Two characters give two mask places, so the third number, 9, is dropped.
  sst.Parse("remiflagmask = 30, 7, 9\n");
  EXPECT_EQ(sst.GetRemiMask(0), 30);
  EXPECT_EQ(sst.GetRemiMask(1), 7);
  EXPECT_EQ(sst.GetRemiMask(2), -1);

  // An empty entry ends a count list just as a word does. The refused -4 leaves its place at -1,
  // and the 12 does not move up into it.
  sst.Parse("sscount = 3,,5\nssflagmask = -4,12\n");
  EXPECT_EQ(sst.ssCharacters, (std::vector<int32_t>{3}));
  EXPECT_EQ(sst.GetValue(29), 1);
  EXPECT_EQ(sst.ssMasks, (std::vector<int32_t>{-1}));
}

TEST(SpecialSceneTest, CGMasksFollowTheCount) {
  SST sst;
  sst.Init();
  sst.Parse("cgflagmask = 5,,7\n");  // no count yet: nothing
  EXPECT_TRUE(sst.cgMasks.empty());
  // Unlike remicharcount, cgcharcount is a plain number. In the mask line an empty entry keeps its
  // place: 5 goes to index 0, 7 to index 2, and indexes 1 and 3 stay at -1.
  sst.Parse("cgcharcount = 4\ncgflagmask = 5,,7\n");
  EXPECT_EQ(sst.cgMasks, (std::vector<int32_t>{5, -1, 7, -1}));
  EXPECT_EQ(sst.GetCGMask(2), 7);
  EXPECT_EQ(sst.GetCGMask(4), -1);
  // Init keeps the mask lists; the count lines resize them.
  sst.Init();
  EXPECT_EQ(sst.cgMasks.size(), 4u);
}

TEST(SpecialSceneTest, AHugeCGCountKeepsItsValueButNotItsMemory) {
  SST sst;
  sst.Init();
  sst.Parse("cgcharcount = 2147483647\ncgflagmask = 1,2\n");
  // Only the list is capped. The value can therefore be far larger than cgMasks.size(), and
  // GetCGMask covers the difference by answering -1.
  EXPECT_EQ(sst.GetValue(3), 2147483647);
  EXPECT_EQ(sst.cgMasks.size(), SST::kMaxCGMasks);
  EXPECT_EQ(sst.GetCGMask(0), 1);
  EXPECT_EQ(sst.GetCGMask(1), 2);
  EXPECT_EQ(sst.GetCGMask(2), -1);
  EXPECT_EQ(sst.GetCGMask(5000), -1);
}

TEST(SpecialSceneTest, AppendItems) {
  // An item is added only when all six fields are there and valid; one bad field drops the whole
  // line. '[' is the character right after 'Z', so it tests the upper end of the letter range.
  const struct {
    const char* value;
    bool added;
  } kCases[] = {
      {"2,3,1,b,510,20", true},        {"2,3,1,b,510", false},  // a field missing
      {"2,3,,b,510,20", false},        {"2,3,1,,510,20", false},
      {"2,3,1,[,510,20", false},  // no act letter A..Z
      {"2,x,1,b,510,20", false},       {"-2,3,1,b,510,20", false},
      {"2 , 3 , 1 , z , 0 , 0", true},
  };
  for (const auto& c : kCases) {
    SST sst;
    sst.Init();
    sst.Parse((std::string("appenditem = ") + c.value).c_str());
    EXPECT_EQ(sst.appendItems.size(), c.added ? 1u : 0u) << c.value;
  }
  SST sst;
  sst.Init();
  sst.Parse(
      "appenditem = 2,3,1,b,510,20\nappenditem = 1,4,0,a,500,0\nappenditem = 2,5,2,c,511,30\n");
  std::vector<AppendItem> out;
  // The first field counts from 1 in the text and from 0 in the table, so the two lines starting
  // with 2 belong to item 1. The act letter is turned into a number the same way: b becomes 1.
  EXPECT_EQ(sst.GetAppendItems(1, out), 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].item, 1);
  EXPECT_EQ(out[0].cell, 1);  // the cell before the picture
  EXPECT_EQ(out[0].picture, 3);
  EXPECT_EQ(out[0].act, 1);
  EXPECT_EQ(out[0].scene, 510);
  EXPECT_EQ(out[0].part, 20);
  EXPECT_EQ(out[1].scene, 511);
  // The return value counts what this call added, 1, and not the length of the list, 3.
  EXPECT_EQ(sst.GetAppendItems(0, out), 1);
  EXPECT_EQ(out.size(), 3u);  // appended to the caller's list
}

class SpecialSceneFileTest : public apptest::AppTest {};

TEST_F(SpecialSceneFileTest, DlcFilesParseOverTheBaseFileAndThePatchCopyIsNotRead) {
  Pack("data.fpk",
       {{"specialscene.txt", "remiact = b\nremiscenebase = 2000\nappenditem = 1,1,1,a,1,1\n"}});
  Pack("dlc1.fpk", {{"specialscene.txt", "remiact = c\nappenditem = 1,2,2,a,2,2\n"}});
  Pack("dlc2.fpk", {{"specialscene.txt", "remiscenebase = 5\n"}});
  Pack("patch01.fpk", {{"specialscene.txt", "remiscenebase = 77\n"}});
  CQuillon app;
  app.content.dlcArchives[1] = "dlc1.fpk";
  app.content.dlcArchives[2] = "dlc2.fpk";  // present on disk but not marked present
  app.content.patchArchive = "patch01.fpk";
  // The flag decides whether an archive is read, not its name: dlc2.fpk has a name but no flag, so
  // its 5 never reaches index 7.
  app.env.dlcPresent[1] = 1;
  app.specialScenes.LoadFiles(app.content, app.env.dlcPresent);
  // The DLC file's c (67) replaces the base file's b (66), while 2000 survives because dlc1 does
  // not mention it. The table is not reset between files, so the append items of both add up to 2.
  EXPECT_EQ(app.specialScenes.GetValue(6), 67);
  EXPECT_EQ(app.specialScenes.GetValue(7), 2000);
  EXPECT_EQ(app.specialScenes.appendItems.size(), 2u);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SpecialSceneFileTest, WithoutTheBaseFileADlcFileStillInitialises) {
  Pack("dlc0.fpk", {{"specialscene.txt", "remiact = d\n"}});
  CQuillon app;
  app.content.dlcArchives[0] = "dlc0.fpk";
  app.env.dlcPresent[0] = 1;
  app.env.dlcPresent[3] = 1;  // marked present without an archive: skipped
  app.specialScenes.LoadFiles(app.content, app.env.dlcPresent);
  EXPECT_TRUE(app.specialScenes.IsInitialised());
  EXPECT_EQ(app.specialScenes.GetValue(6), 68);
  // There is no data.fpk here, so 1000 can only come from the defaults having been set before the
  // DLC lines were parsed.
  EXPECT_EQ(app.specialScenes.GetValue(7), 1000);
}

}  // namespace
