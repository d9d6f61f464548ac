// The table readers, bytes to entries; the replacement lists and the voice divisions.
#include "app/resource_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One expected entry. The id is an index into the table, and ids that a case leaves out are not
// checked at all.
struct Want {
  int id;
  const char* name;
  int32_t type;
  int32_t code;
};

// Takes the table by reference so that its size N is deduced from the array. The ids in want index
// it directly, without a range check, so each must be below N.
template <size_t N>
void ExpectEntries(const ResourceEntry (&table)[N], const std::vector<Want>& want,
                   const std::string& what) {
  for (const Want& w : want) {
    const ResourceEntry& e = table[w.id];
    // A null name pointer is compared as "", so an expected "" matches both an unset name and an
    // empty one.
    EXPECT_STREQ(w.name, e.name.GetString() ? e.name.GetString() : "") << what << " id " << w.id;
    EXPECT_EQ(w.type, e.type) << what << " id " << w.id;
    EXPECT_EQ(w.code, e.archiveCode) << what << " id " << w.id;
  }
}

TEST(ImageTable, LinesAndTypes) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Want> want;
  };
  const std::vector<Case> cases = {
      {"CR LF",
       "a.bmp\r\n/comment\r\n\r\n   \r\nev01.kg\r\nkfa01.emt\r\ntfa01.emt\r\nm.wmv\r\nm.MPG",
       {{0, "A.BMP", 1, 0},
        {1, "", 1, 0},
        {2, "", 0, 0},
        {3, "", 1, 0},
        {4, "EV01.KG", 2, 0},
        {5, "KFA01.EMT", 9, 0},
        {6, "TFA01.EMT", 8, 0},
        {7, "M.WMV", 6, 0},
        {8, "M.MPG", 5, 0}}},
      {"CR only", "a.png\rb.kg\r", {{0, "A.PNG", 1, 0}, {1, "B.KG", 2, 0}, {2, "", 0, 0}}},
      // A file saved with LF line ends is one line: its first token is the only entry.
      {"LF only", "x.kg\ny.kg\nz.kg\n", {{0, "X.KG", 2, 0}, {1, "", 0, 0}}},
      {"token after blanks", " \t\nname.jpg rest\r", {{0, "NAME.JPG", 1, 0}}},
      {"dot in folder only", "dir.kg\\pic\r", {{0, "DIR.KG\\PIC", 1, 0}}},
      {"no final break", "a.bmp\r\nb.bmp", {{1, "B.BMP", 1, 0}}},
  };
  for (const Case& c : cases) {
    static ResourceEntry table[kImageTableSize];
    // The static array outlives each case, so it is reset here. Otherwise an entry from an earlier
    // case could satisfy a later one.
    for (ResourceEntry& e : table) e = ResourceEntry();
    ReadImageTable(c.text, table, kImageTableSize, nullptr);
    ExpectEntries(table, c.want, c.what);
  }
}

TEST(ImageTable, IdIsTheLineNumberAndTheMapKeepsTheLastId) {
  std::string text;
  // These lines take ids 0 to 11, which puts ev01.kg at 12 and X3.BMP at 13. Since x3.bmp at id 3
  // has the same upper-case name, the map key X3.BMP ends up holding 13.
  for (int i = 0; i < 12; ++i) text += "x" + std::to_string(i) + ".bmp\r\n";
  text += "ev01.kg\r\n";
  text += "X3.BMP\r\n";
  static ResourceEntry table[kImageTableSize];
  ResourceNameMap names;
  ReadImageTable(text, table, kImageTableSize, &names);
  ExpectEntries(table, {{12, "EV01.KG", 2, 0}}, "line 12");
  EXPECT_EQ(13, names.at("X3.BMP"));
  EXPECT_EQ(12, names.at("EV01.KG"));
}

TEST(ImageTable, LinesBeyondTheTableAreIgnored) {
  std::string text;
  // The <= makes one line more than the table holds, P0 to P8000. The array has a spare entry
  // behind the limit, so a write past the limit would show there as a type other than 0.
  for (size_t i = 0; i <= kImageTableSize; ++i) text += "p" + std::to_string(i) + ".kg\r\n";
  static ResourceEntry table[kImageTableSize + 1];
  ResourceNameMap names;
  ReadImageTable(text, table, kImageTableSize, &names);
  EXPECT_STREQ("P7999.KG", table[kImageTableSize - 1].name.GetString());
  EXPECT_EQ(0, table[kImageTableSize].type);
  EXPECT_EQ(0u, names.count("P8000.KG"));
}

TEST(SoundTable, LinesAndTypes) {
  static ResourceEntry table[kSeTableSize];
  ResourceNameMap names;
  ReadSoundTable("a.ogg\r\n/comment\n\n  \nb.wav\nC.OGG\nd.Ogg x\nfolder.ogg/e\n", table,
                 kSeTableSize, &names);
  // Unlike the image table, a comment line stays type 0 here and names keep their case. Only a
  // token that ends in .ogg, in any case, gets type 4; the rest get type 3 with archive code 1,
  // even the line of blanks at id 3 and folder.ogg/e at id 7.
  ExpectEntries(table,
                {{0, "a.ogg", 4, 0},
                 {1, "", 0, 0},
                 {2, "", 0, 0},
                 {3, "", 3, 1},
                 {4, "b.wav", 3, 1},
                 {5, "C.OGG", 4, 0},
                 {6, "d.Ogg", 4, 0},
                 {7, "folder.ogg/e", 3, 1},
                 {8, "", 0, 0}},
                "se");
  EXPECT_EQ(5, names.at("C.OGG"));
  // The map keys are upper case although the entries are not: a.ogg is found as A.OGG.
  EXPECT_EQ(0, names.at("A.OGG"));
}

TEST(SoundTable, BgmTableStopsAtSixtyAndKeepsCrInsideALine) {
  std::string text;
  // 61 lines, m0 to m60, are one more than the table takes: m59 is the last one stored and index
  // 60 stays type 0.
  for (int i = 0; i < 61; ++i) text += "m" + std::to_string(i) + ".ogg\n";
  static ResourceEntry table[kBgmTableSize + 1];
  ReadSoundTable(text, table, kBgmTableSize, nullptr);
  EXPECT_STREQ("m59.ogg", table[59].name.GetString());
  EXPECT_EQ(0, table[60].type);
  // Only a CR right before the LF ends a line; one elsewhere is part of the token.
  ReadSoundTable("x.ogg\r \n", table, kBgmTableSize, nullptr);
  EXPECT_STREQ("x.ogg\r", table[0].name.GetString());
  // The token ends in CR and not in .ogg, so it gets the type of the other sounds.
  EXPECT_EQ(3, table[0].type);
}

TEST(CharaTable, SlashLinesAreCharactersAndTheLastNarratorCounts) {
  static ResourceEntry table[kCharaTableSize];
  // The ids in the text run from 0 to 5, so a 7 left here can only mean that the reader did not
  // write the narrator id.
  int32_t narration = 7;
  ReadCharaTable("hero\n/slash\n\nナレーション\nナレーション2 x\nother", table, kCharaTableSize,
                 &narration);
  ExpectEntries(table,
                {{0, "hero", 7, 0},
                 {1, "/slash", 7, 0},
                 {2, "", 0, 0},
                 {3, "ナレーション", 7, 0},
                 {4, "ナレーション2", 7, 0},
                 {5, "other", 7, 0}},
                "chara");
  EXPECT_EQ(4, narration);
  narration = 7;
  ReadCharaTable("hero\n", table, kCharaTableSize, &narration);
  EXPECT_EQ(7, narration) << "a table without a narrator keeps the earlier id";
}

TEST(MovieTable, EveryEntryIsAMovie) {
  static ResourceEntry table[kMovieTableSize];
  ReadMovieTable("op.mpg\n/x\n\ned.wmv\n", table, kMovieTableSize);
  // The extension plays no part here: ed.wmv is type 5, where the image table gives a .wmv type 6.
  ExpectEntries(table, {{0, "op.mpg", 5, 0}, {1, "", 0, 0}, {2, "", 0, 0}, {3, "ed.wmv", 5, 0}},
                "movie");
}

TEST(TableFiles, VariantsAndUseIma) {
  // The flag puts "ima" into the name and variant 1 adds a "2" after it, as in seima2.tbl. The
  // image table depends on the variant alone.
  EXPECT_STREQ("bmp.tbl", ImageTableFile(0));
  EXPECT_STREQ("bmp2.tbl", ImageTableFile(1));
  EXPECT_STREQ("se.tbl", SeTableFile(0, false));
  EXPECT_STREQ("se2.tbl", SeTableFile(1, false));
  EXPECT_STREQ("seima.tbl", SeTableFile(0, true));
  EXPECT_STREQ("seima2.tbl", SeTableFile(1, true));
  EXPECT_STREQ("bgmima2.tbl", BgmTableFile(1, true));
  EXPECT_STREQ("bgm.tbl", BgmTableFile(0, false));
  // A stored variant other than 0 and 1 reads the first file.
  for (int32_t v : {2, -1, 1000}) {
    EXPECT_STREQ("bmp.tbl", ImageTableFile(v));
    EXPECT_STREQ("seima.tbl", SeTableFile(v, true));
    EXPECT_STREQ("bgm.tbl", BgmTableFile(v, false));
  }
}

TEST(ReplaceList, SectionsCommentsAndTrimming) {
  std::vector<ReplaceEntry> list;
  ParseReplaceList(
      "early.kg\n  !bmp  \r\n a.kg \n#\n!BMP\n# b.kg\n!unknown\nc.kg\n!Se\nd.ogg\n\n!FACE\n"
      "f.kg\n!chip\ng.png",
      99, &list);
  struct W {
    int32_t kind;
    const char* name;
  };
  // early.kg stands before any section and gets kind 0. Section names are matched in any case
  // after trimming, and an unknown one changes nothing, so c.kg still belongs to !BMP.
  const std::vector<W> want = {{0, "early.kg"}, {2, "a.kg"}, {2, "c.kg"},
                               {4, "d.ogg"},    {7, "f.kg"}, {8, "g.png"}};
  ASSERT_EQ(want.size(), list.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(want[i].kind, list[i].kind) << i;
    EXPECT_STREQ(want[i].name, list[i].name.GetString()) << i;
    EXPECT_EQ(99, list[i].archiveCode) << i;
  }
}

TEST(VoiceDivision, LinesAndFields) {
  std::vector<int32_t> lists[kVoiceCharacters];
  ParseVoiceDivision(
      "3:120,0,x,250\n0:5\nabc:7\nno colon\n00:9\n120:1\n-1:2\n99999999999:5\n119: -4,+8\r\n"
      "3:300\n 2:99999999999,-99999999999\n",
      lists);
  // A second line for the same character appends: 120 and 250 come from the first, 300 from the
  // later one. The 0 and the x are dropped.
  EXPECT_EQ((std::vector<int32_t>{120, 250, 300}), lists[3]);
  EXPECT_EQ((std::vector<int32_t>{5}), lists[0]) << "00 is not exactly 0";
  EXPECT_EQ((std::vector<int32_t>{-4, 8}), lists[119]);
  EXPECT_EQ((std::vector<int32_t>{INT32_MAX, INT32_MIN}), lists[2]);
  // The keys abc, 120, -1 and 99999999999 name no character, and their lines are skipped without
  // disturbing the lines after them.
  for (int c : {1, 4, 118}) EXPECT_TRUE(lists[c].empty()) << c;
}

TEST(VoiceDivision, PartCountsUntilTheFirstGreaterValue) {
  struct Case {
    std::vector<int32_t> divisions;
    int32_t voice, part;
  };
  // For voice 120 the division 120 is not greater and counts, then 250 stops the count at part 1.
  // The list is not sorted first: with {250, 120}, voice 130 stops at 250 and gets part 0.
  const Case cases[] = {{{120, 250}, 119, 0}, {{120, 250}, 120, 1}, {{120, 250}, 130, 1},
                        {{120, 250}, 250, 2}, {{250, 120}, 130, 0}, {{}, 5, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.part, GetVoicePart(c.divisions, c.voice)) << c.voice;
  }
}

TEST(LeadingInt, ReadsLikeTheCRuntimeAndSaturates) {
  struct Case {
    const char* text;
    int32_t value;
  };
  // A sign must be followed directly by a digit, so "- 3" gives 0. Overflow is judged by value and
  // not by length: 24 digits that are mostly leading zeros still give 12.
  const Case cases[] = {{"", 0},
                        {"x", 0},
                        {"  \t42abc", 42},
                        {"-17", -17},
                        {"+9", 9},
                        {"- 3", 0},
                        {"2147483647", INT32_MAX},
                        {"2147483648", INT32_MAX},
                        {"-2147483648", INT32_MIN},
                        {"-2147483649", INT32_MIN},
                        {"000000000000000000000012", 12},
                        {"99999999999999999999999999", INT32_MAX}};
  for (const Case& c : cases) EXPECT_EQ(c.value, ParseLeadingInt(c.text)) << c.text;
}

}  // namespace
