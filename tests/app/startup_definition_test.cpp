// The start-up definition "id.ddf" and the patch and downloadable-content archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "app/system_error.h"
#include "app/startup_definition.h"
#include "tests/app/app_fixture.h"

namespace {

using apptest::AppTest;

// Covers what the program learns from its archives at start-up: ReadStartupDefinition fills
// app.env from id.ddf and refuses a wrong title or mode, and ScanPatchArchives reads the
// content.def of each patch archive to pick one patch and fill the DLC slots. Both rest on strict
// reading of text, which the first test checks for decimal ids. The fixtures write archives with
// Pack, run the real calls, and compare the stored strings and any message boxes shown.
TEST(ParseDecimalIdTest, DigitsOnlyAndNoMoreThanFitInTheValue) {
  // Unlike SST::ParseNumber, this refuses blanks, signs and trailing text. 1234567890 is refused
  // although it fits an int32_t, and 4294967297 is 2^32 + 1, which would turn into 1 if it were
  // cut to 32 bits.
  const struct {
    const char* text;
    int32_t value;
  } kCases[] = {
      {"0", 0},           {"7", 7},           {"12", 12}, {"0105", 105}, {"999999999", 999999999},
      {"1234567890", -1}, {"4294967297", -1}, {"", -1},   {"3a", -1},    {"-1", -1},
      {" 1", -1},         {"+1", -1}};
  for (const auto& c : kCases) EXPECT_EQ(ParseDecimalId(c.text), c.value) << c.text;
  EXPECT_EQ(ParseDecimalId(nullptr), -1);
}

class StartupDefinitionTest : public AppTest {
 protected:
  CQuillon app;
  // Each call writes data.fpk again, so one test can read several definitions in turn.
  bool Read(const std::string& ddf) {
    Pack("data.fpk", {{"id.ddf", ddf}});
    return app.ReadStartupDefinition();
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const auto& b : Boxes()) out.push_back(Utf8(b.text));
    return out;
  }
};

TEST_F(StartupDefinitionTest, KeysMatchInAnyCaseAndValuesStayAsWritten) {
  // Values are not trimmed, as the blanks kept around DISPLAY show. The title is compared without
  // regard to case but stored as written.
  ASSERT_TRUE(
      Read("title=duvaruridazo\r\nMode=Retain\r\nVER=1.02\r\nREGISTRY=Maker\\Game\r\n"
           "SAVEDIR=Maker\\Game Save\r\nDISPLAY= The Game \r\nOTHER=x\r\nVER=1.03\r\n"));
  EXPECT_STREQ(app.env.title.GetString(), "duvaruridazo");
  EXPECT_STREQ(app.env.mode.GetString(), "Retain");
  EXPECT_STREQ(app.env.version.GetString(), "1.03");  // a later line replaces an earlier one
  EXPECT_STREQ(app.env.registryKey.GetString(), "Maker\\Game");
  EXPECT_STREQ(app.env.saveDirName.GetString(), "Maker\\Game Save");
  EXPECT_STREQ(app.env.displayTitle.GetString(), " The Game ");
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(StartupDefinitionTest, EveryFailure) {
  // Loading known texts lets the rows below compare whole messages. The %s marks where the faulty
  // line is put in.
  app.messages.Parse(
      "ddfSyntaxError=Syntax error: [%s]\nddfInvalidTitle=Wrong title\nddfInvalidMode=Wrong "
      "mode\n");
  // The boxes are the full list in order. A bad title ends the check before the mode is looked at,
  // so the empty file, which lacks both, gives one box. A syntax error only shows a box, and
  // reading goes on.
  const struct {
    const char* what;
    std::string ddf;
    bool ok;
    std::vector<std::string> boxes;
  } kCases[] = {
      {"blanks around the '=' of the title",
       "TITLE = DUVARURIDAZO\nMODE=RETAIN\n",
       false,
       {"Wrong title"}},
      {"another title", "TITLE=OTHERGAME\nMODE=RETAIN\n", false, {"Wrong title"}},
      {"no title", "MODE=RETAIN\n", false, {"Wrong title"}},
      {"another mode", "TITLE=DUVARURIDAZO\nMODE=TRIAL\n", false, {"Wrong mode"}},
      {"no mode", "TITLE=DUVARURIDAZO\n", false, {"Wrong mode"}},
      {"a line without '=' is shown and skipped",
       "TITLE=DUVARURIDAZO\nnonsense\nMODE=RETAIN",
       true,
       {"Syntax error: [nonsense]"}},
      {"an empty line between lines",
       "TITLE=DUVARURIDAZO\n\nMODE=RETAIN\n",
       true,
       {"Syntax error: []"}},
      {"a Japanese line is shown in UTF-8",
       "TITLE=DUVARURIDAZO\n\x83\x5c\nMODE=RETAIN\n",
       true,
       {"Syntax error: [\xe3\x82\xbd]"}},
      {"a format in the data is not run",
       "TITLE=DUVARURIDAZO\n%s%n%s\nMODE=RETAIN\n",
       true,
       {"Syntax error: [%s%n%s]"}},
      {"an empty file", "", false, {"Wrong title"}},
  };
  for (const auto& c : kCases) {
    // Boxes pile up across calls, so without this each row would also see those of the rows before
    // it.
    plat::headless_clear_message_boxes();
    // All rows use the same app. The rows without a title or mode still fail after others have set
    // one, so each read must start from empty values.
    EXPECT_EQ(Read(c.ddf), c.ok) << c.what;
    EXPECT_EQ(BoxTexts(), c.boxes) << c.what;
  }
}

TEST_F(StartupDefinitionTest, MissingFileOrArchiveFailsWithoutABox) {
  // A missing file is silent, while an empty id.ddf shows the title box. A caller cannot take a
  // false result to mean that the user has seen a message.
  EXPECT_FALSE(app.ReadStartupDefinition());  // no data.fpk
  Pack("data.fpk", {{"other.txt", "x"}});
  EXPECT_FALSE(app.ReadStartupDefinition());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(StartupDefinitionTest, BoxesSpeakTheProgramsOwnWordsWhileNoMessageTableIsLoaded) {
  EXPECT_FALSE(Read("TITLE=DUVARURIDAZO\nMODE=X\n"));
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(Utf8(boxes[0].text), BuiltInMessage("ddfInvalidMode"));
  EXPECT_EQ(Utf8(boxes[0].caption), BuiltInMessage("errSystemError"));
  // This guards the line above it, which would also hold if both sides were merely the key of the
  // message.
  EXPECT_NE(Utf8(boxes[0].caption), "errSystemError");
}

// --- patch and content archives ------------------------------------------------------------

class PatchScanTest : public AppTest {
 protected:
  CQuillon app;
  // One flag for each DLC number from 0 to 9, written by the scan.
  uint32_t present[10] = {};
  void Archive(const std::string& name, const std::string& contentDef) {
    Pack(name, {{"content.def", contentDef}, {"replace.txt", "!DATA\n"}});
  }
  static std::string Patch(int version) {
    return "GAMETITLE=DUVARURIDAZO\nTYPE=PATCH\nPATCHVER=" + std::to_string(version) + "\n";
  }
  // The id is a string so that tests can also write bad ones, such as "3a" or an empty id.
  static std::string Dlc(const std::string& id, const std::string& name = "EXTRA") {
    return "GAMETITLE=DUVARURIDAZO\nTYPE=DLC\nDLCID=" + id + "\nDLCNAME=" + name + "\n";
  }
};

TEST_F(PatchScanTest, TheHighestVersionWinsAndEqualVersionsResolveByName) {
  // patchVersion is 0 both for a patch of version 0 and when none was found, so only patchArchive
  // tells the two apart. In the row with equal versions patch_b is written first and still wins,
  // which shows that the name decides and not the order of writing.
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> archives;
    const char* expected;
    int32_t version;
  } kCases[] = {
      {"higher later",
       {{"patch01.fpk", Patch(105)}, {"patch02.fpk", Patch(120)}},
       "patch02.fpk",
       120},
      {"higher earlier",
       {{"patch01.fpk", Patch(120)}, {"patch02.fpk", Patch(105)}},
       "patch01.fpk",
       120},
      {"equal versions: the later name",
       {{"patch_b.fpk", Patch(100)}, {"patch_a.fpk", Patch(100)}},
       "patch_b.fpk",
       100},
      {"version 0 counts", {{"patch.fpk", Patch(0)}}, "patch.fpk", 0},
      {"names match in any case", {{"PATCH9.FPK", Patch(3)}}, "PATCH9.FPK", 3},
      {"a missing version never counts",
       {{"patch1.fpk", "GAMETITLE=DUVARURIDAZO\nTYPE=PATCH\n"}},
       "",
       0},
      {"another game", {{"patch1.fpk", "GAMETITLE=OTHER\nTYPE=PATCH\nPATCHVER=5\n"}}, "", 0},
      {"lower-case values, CR LF lines",
       {{"patch1.fpk", "gametitle=duvaruridazo\r\ntype=patch\r\npatchver=7\r\n"}},
       "patch1.fpk",
       7},
      {"not a patch name", {{"update.fpk", Patch(9)}}, "", 0},
  };
  for (const auto& c : kCases) {
    // A patch left over from an earlier row would compete with this one, so the folder is emptied
    // first.
    for (const auto& e : std::filesystem::directory_iterator(install())) {
      std::filesystem::remove_all(e.path());
    }
    CQuillon a;
    for (const auto& [name, def] : c.archives) Archive(name, def);
    // The scan returns 0 even when it finds no patch, so the result says nothing about whether
    // there is one.
    EXPECT_EQ(a.ScanPatchArchives(present), 0) << c.what;
    EXPECT_STREQ(a.content.patchArchive.GetString(), c.expected) << c.what;
    EXPECT_EQ(a.content.patchVersion, c.version) << c.what;
  }
}

TEST_F(PatchScanTest, DownloadableContentSlots) {
  Archive("patch_dlc3.fpk", Dlc("3", "My DLC"));
  Archive("patch_dlc5.fpk", Dlc("5", std::string(70, 'n')));
  // This name sorts after patch_dlc3.fpk, so if "3a" were read as 3 it would take over slot 3 and
  // the path check below would fail.
  Archive("patch_hex.fpk", Dlc("3a"));
  Archive("patch_empty.fpk", Dlc(""));
  Archive("patch_big.fpk", Dlc("12"));
  Archive("patch_type.fpk", "GAMETITLE=DUVARURIDAZO\nTYPE=THEME\nDLCID=4\n");
  // The value starts after the tab and stops at the next blank, which leaves "6" as the id.
  Archive("patch_noid.fpk", "GAMETITLE=DUVARURIDAZO\n==TYPE==DLC\nDLCID=\t6 seven\n");
  Pack("patch_nodef.fpk", {{"replace.txt", "x"}});
  // A folder with a matching name must not stop the scan or fill a slot.
  std::filesystem::create_directories(install() / "patch_dir.fpk");
  ASSERT_EQ(app.ScanPatchArchives(present), 0);

  // Only ids 3, 5 and 6 count: the others are malformed, empty, too large, of another type, or
  // have no content.def.
  const uint32_t expected[10] = {0, 0, 0, 1, 0, 1, 1, 0, 0, 0};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(present[i], expected[i]) << i;
  EXPECT_STREQ(app.GetDlcArchivePath(3), "patch_dlc3.fpk");
  EXPECT_STREQ(app.content.dlcNames[3].GetString(), "MY");  // upper-cased, cut at the blank
  // The name of 70 letters is cut to 62.
  EXPECT_STREQ(app.content.dlcNames[5].GetString(), std::string(62, 'N').c_str());
  EXPECT_STREQ(app.GetDlcArchivePath(6), "patch_noid.fpk");  // leading '=' runs are skipped
  // An unused slot gives an empty string, but a number outside 0 to 9 gives a null pointer, so a
  // caller has to allow for both.
  EXPECT_STREQ(app.GetDlcArchivePath(0), "");
  EXPECT_EQ(app.GetDlcArchivePath(-1), nullptr);
  EXPECT_EQ(app.GetDlcArchivePath(10), nullptr);
  // The id comes back without a range check against the ten slots, so it must be checked before it
  // is used as an index. -1 stands for no usable id.
  EXPECT_EQ(app.ReadContentDef("patch_big.fpk"), 12);  // returned, but no slot
  EXPECT_EQ(app.ReadContentDef("patch_nodef.fpk"), -1);
  EXPECT_EQ(app.ReadContentDef("missing.fpk"), -1);
  EXPECT_STREQ(app.content.patchArchive.GetString(), "");

  // A second scan starts the slots afresh.
  std::filesystem::remove(install() / "patch_dlc3.fpk");
  // The same array is passed again with present[3] still at 1 from the first scan, so the scan
  // itself has to clear it, along with the path and the name.
  ASSERT_EQ(app.ScanPatchArchives(present), 0);
  EXPECT_EQ(present[3], 0u);
  EXPECT_STREQ(app.GetDlcArchivePath(3), "");
  EXPECT_STREQ(app.content.dlcNames[3].GetString(), "");
}

TEST_F(PatchScanTest, ALaterArchiveOfTheSameDlcNumberReplacesTheEarlier) {
  Archive("patch_a.fpk", Dlc("2", "FIRST"));
  Archive("patch_b.fpk", Dlc("2", "SECOND"));
  // Archives are taken in name order, so patch_b.fpk comes last and replaces both the path and the
  // name in slot 2, leaving no mix of the two.
  ASSERT_EQ(app.ScanPatchArchives(present), 0);
  EXPECT_STREQ(app.GetDlcArchivePath(2), "patch_b.fpk");
  EXPECT_STREQ(app.content.dlcNames[2].GetString(), "SECOND");
}

}  // namespace
