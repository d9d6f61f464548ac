// The logo definition file: its lines and blocks as the parser reads them, the voice lines and
// numbers, and where the reader finds the file (localised name, patch archive, none).
#include "screens/logo_conf.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "screens/logo.h"
#include "tests/foundation/fpk_fixture.h"
#include "tests/support/test_env.h"

namespace {

// A list as one line: each block [pictures | voices | time, s(kippable), y(syncvoice)].
std::string Describe(const std::vector<LogoEntry>& list) {
  // The separators are written even when a part is empty, so a block with nothing in it reads "[ |
  // | 0]" and an empty list gives "". Each test can then compare a whole list as one string.
  std::string out;
  for (const LogoEntry& e : list) {
    out += "[";
    for (size_t i = 0; i < e.pictures.size(); ++i) out += (i ? "," : "") + e.pictures[i];
    out += " |";
    for (const LogoVoice& v : e.voices) {
      out += " " + std::to_string(v.character) + ":" + std::to_string(v.voice);
      // Undated lines leave the date out. A dated one shows all three numbers, even a year that
      // was not given: "2,6,12,24" becomes 2:6@12/24/0.
      if (v.Dated())
        out += "@" + std::to_string(v.month) + "/" + std::to_string(v.day) + "/" +
               std::to_string(v.year);
    }
    out += " | " + std::to_string(e.timeMs);
    if (e.skippable) out += " s";
    if (e.syncVoice) out += " y";
    out += "]";
  }
  return out;
}

TEST(LogoConfParse, ReadsEachTextAsItsBlocks) {
  struct Case {
    const char* what;
    std::string text;
    // The expected return value, which is about the braces only. It is independent of the list: a
    // false result can come with finished blocks, and a true one with an empty list.
    bool balanced;
    std::string list;
  };
  // A block enters the list when its own closing brace is read. In "logo { image h.png }", one
  // item per line, the image sub-block takes that brace, so the depth ends at 0 and the result is
  // true, yet no block was finished. Unlike the flags, the time is kept from block to block until
  // another time line replaces it, and "abc" replaces it with 0.
  const Case cases[] = {
      {"a whole block", "logo\n{\nimage\n{\na.png\n}\nvoice\n{\n1,5\n2,6,12,24\n}\ntime\n{\n3000\n}"
                        "\nskippable\nsyncvoice\n}\n",
       true, "[a.png | 1:5 2:6@12/24/0 | 3000 s y]"},
      {"keywords in any case; logo with its brace on the line is a value",
       "LOGO\n{\nImage\n{\nb.png\n}\nSyncVoice\nSKIPPABLE\n}\nlogo {\nimage\n{\nc.png\n}\n}\n",
       true, "[b.png | | 0 s y]"},
      {"comments anywhere change nothing; one slash is a value",
       "// head\nlogo\n{\n//x\nimage\n{\n// y\n/a.png\n}\n}\n", true, "[/a.png | | 0]"},
      {"three pictures in order, inner blanks kept, ends trimmed",
       "logo\n{\nimage\n{\n  one.png\t\ntwo words.png\nthree.png\n}\n}\n", true,
       "[one.png,two words.png,three.png | | 0]"},
      {"CR LF lines and a last line without a line feed",
       "logo\r\n{\r\nimage\r\n{\r\nd.png\r\n}\r\n}", true, "[d.png | | 0]"},
      {"a second CR before the line feed stays: not a keyword",
       "logo\r\r\n{\nimage\n{\ne.png\n}\n}\n", true, ""},
      {"a } outside any block is ignored", "}\n}\nlogo\n{\n}\n", true, "[ | | 0]"},
      {"the time carries over to a block without one",
       "logo\n{\ntime\n{\n3000\n}\n}\nlogo\n{\nskippable\n}\n", true,
       "[ | | 3000][ | | 3000 s]"},
      {"the last time value wins; numbers as the C conversion reads them",
       "logo\n{\ntime\n{\n100\n 250ms\n}\n}\nlogo\n{\ntime\n{\nabc\n}\n}\n", true,
       "[ | | 250][ | | 0]"},
      {"a missing last brace keeps the blocks before it",
       "logo\n{\nimage\n{\nf.png\n}\n}\nlogo\n{\nimage\n{\ng.png\n}\n", false, "[f.png | | 0]"},
      {"an image sub-block without braces never closes its block",
       "logo\n{\nimage\nh.png\n}\n", true, ""},
      {"a closing brace first sends the depth below 0", "logo\n}\n", false, ""},
      {"values outside sub-blocks and keywords in sub-blocks are ignored",
       "stray\nlogo\n{\nvalue\nimage\n{\nlogo\ntime\nskippable\ni.png\n}\n}\n", true,
       "[i.png | | 0]"},
      {"flags do not carry over to the next block",
       "logo\n{\nskippable\nsyncvoice\n}\nlogo\n{\n}\n", true, "[ | | 0 s y][ | | 0]"},
      {"empty text", "", true, ""},
  };
  for (const Case& c : cases) {
    std::vector<LogoEntry> list;
    EXPECT_EQ(ParseLogoConf(c.text, list), c.balanced) << c.what;
    EXPECT_EQ(Describe(list), c.list) << c.what;
  }
}

TEST(LogoConfParse, EveryParseStartsOverWithAnEmptyListAndNoTime) {
  std::vector<LogoEntry> list;
  // Leaves a time of 700 and one block behind. Within one text the 700 would carry over to the
  // next block; across two calls neither it nor the old block may survive.
  ParseLogoConf("logo\n{\ntime\n{\n700\n}\n}\n", list);
  const std::string carried = "logo\n{\n}\n";
  ParseLogoConf(carried, list);
  EXPECT_EQ(Describe(list), "[ | | 0]");
  ParseLogoConf(carried, list);
  EXPECT_EQ(Describe(list), "[ | | 0]");
}

TEST(LogoConfParse, VoiceLinesFillUpToFiveFieldsAndLeaveTheRestZero) {
  struct Case {
    const char* line;
    LogoVoice want;
  };
  // Empty fields are skipped and do not hold their place: "3,,12,,1,1" gives character 3, voice
  // 12, month 1, day 1, and ",,5" gives character 5. A sixth field is ignored. Numbers out of
  // range stop at the limits of 32 bits, and "12x" reads as 12.
  const Case cases[] = {
      {"3, 12", {3, 12, 0, 0, 0}},
      {"3,,12,,1,1", {3, 12, 1, 1, 0}},
      {",,5", {5, 0, 0, 0, 0}},
      {"abc", {0, 0, 0, 0, 0}},
      {"1,2,3,4,5,6", {1, 2, 3, 4, 5}},
      {"99999999999,-7", {INT32_MAX, -7, 0, 0, 0}},
      {"-99999999999, +4 ,\t12x, 25", {INT32_MIN, 4, 12, 25, 0}},
      {"", {0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const LogoVoice v = ParseLogoVoiceLine(c.line);
    EXPECT_EQ(v.character, c.want.character) << c.line;
    EXPECT_EQ(v.voice, c.want.voice) << c.line;
    EXPECT_EQ(v.month, c.want.month) << c.line;
    EXPECT_EQ(v.day, c.want.day) << c.line;
    EXPECT_EQ(v.year, c.want.year) << c.line;
  }
  EXPECT_FALSE(ParseLogoVoiceLine("3, 12").Dated());
  // This line has a month and a day but no year, so a year of 0 does not make a line undated.
  EXPECT_TRUE(ParseLogoVoiceLine("3,,12,,1,1").Dated());
}

// The reader over archives of a temporary install folder.
class LogoConfRead : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the headless backend a message box is recorded instead of waiting for a user, and Boxes
    // can read it afterwards.
    plat::set_backend(plat::Backend::headless);
    // The record is shared by the whole process, so boxes from earlier tests would be counted
    // here.
    plat::headless_clear_message_boxes();
    old_ = std::filesystem::current_path();
    // The reader opens its archives by bare names such as data.fpk, so the temporary folder has to
    // be the current one. The old folder is kept for TearDown.
    std::filesystem::current_path(dir.path());
    english.code = "en";
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the process has left the
    // temporary folder by the time dir goes away.
    std::filesystem::current_path(old_);
    plat::headless_clear_message_boxes();
  }
  // Packing under a name already used replaces that archive; the tests do so to change what the
  // next read finds.
  void Pack(const std::string& archive, const std::vector<fpkfix::Entry>& members) {
    testenv::write_file(dir / archive, fpkfix::old_archive(members));
  }
  // The smallest file that gives one entry. The picture's name tells which archive member the
  // reader took.
  static std::string Block(const std::string& picture) {
    return "logo\n{\nimage\n{\n" + picture + "\n}\n}\n";
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const plat::MessageBoxRecord& b : plat::headless_message_boxes())
      out.push_back(plat::utf16_to_utf8(b.text));
    return out;
  }

  testenv::TempDir dir;
  CQuillon app;
  std::vector<LogoEntry> entries;
  // The app is given a pointer to this record, so it is a member that lasts for the whole test.
  LanguageRecord english;

 private:
  std::filesystem::path old_;
};

TEST_F(LogoConfRead, TheLocalisedNameComesFirstThenTheFileItself) {
  Pack("data.fpk", {{"logo.conf", Block("plain.png")}, {"logo_en.conf", Block("english.png")}});
  ASSERT_TRUE(ReadLogoConf(app, entries));
  EXPECT_EQ(Describe(entries), "[plain.png | | 0]") << "no language: the file itself";

  // The code "en" is what turns logo.conf into logo_en.conf.
  app.currentLanguage = &english;
  ASSERT_TRUE(ReadLogoConf(app, entries));
  EXPECT_EQ(Describe(entries), "[english.png | | 0]");

  // The language is still English, but the archive no longer has logo_en.conf. The reader must
  // fall back to the plain name without showing a box.
  Pack("data.fpk", {{"logo.conf", Block("plain.png")}});
  ASSERT_TRUE(ReadLogoConf(app, entries));
  EXPECT_EQ(Describe(entries), "[plain.png | | 0]") << "no localised member";
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LogoConfRead, APatchArchiveNamingTheFileSuppliesIt) {
  Pack("data.fpk", {{"logo.conf", Block("base.png")}});
  Pack("patch99.fpk", {{"logo.conf", Block("patched.png")}});
  // The test names the patch archive and also lists the file as replaced by it. The list entry is
  // in capitals while the member is in small letters, so the match must ignore case.
  app.content.patchArchive = "patch99.fpk";
  app.tables().Tables().replaceList.push_back(
      ReplaceEntry{kReplaceNone, kArchivePatch, "LOGO.CONF"});
  ASSERT_TRUE(ReadLogoConf(app, entries));
  EXPECT_EQ(Describe(entries), "[patched.png | | 0]");
}

TEST_F(LogoConfRead, NoFileIsFalseWithoutABoxAndEmptiesTheList) {
  Pack("data.fpk", {{"logo.conf", Block("a.png")}});
  ASSERT_TRUE(ReadLogoConf(app, entries));
  // Makes sure there is an entry to lose, or the empty list below would prove nothing.
  ASSERT_EQ(entries.size(), 1u);
  Pack("data.fpk", {{"other.txt", "x"}});
  EXPECT_FALSE(ReadLogoConf(app, entries));
  EXPECT_TRUE(entries.empty());
  // The first failure had an archive without the file; now there is no archive at all, and the
  // result must be just as silent.
  std::filesystem::remove(dir / "data.fpk");
  EXPECT_FALSE(ReadLogoConf(app, entries));
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(LogoConfRead, UnbalancedBracesShowTheLiteralBoxAndKeepTheFinishedBlocks) {
  Pack("data.fpk", {{"logo.conf", Block("done.png") + "logo\n{\n"}});
  // The second block is still open when the text ends. The result is false, as for a file that is
  // not there; the box is what tells the two apart.
  EXPECT_FALSE(ReadLogoConf(app, entries));
  EXPECT_EQ(Describe(entries), "[done.png | | 0]");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"{}の対応が正しくない"});
}

TEST_F(LogoConfRead, ASecondReadGivesTheSameList) {
  Pack("data.fpk", {{"logo.conf", "logo\n{\ntime\n{\n900\n}\n}\nlogo\n{\n}\n"}});
  ASSERT_TRUE(ReadLogoConf(app, entries));
  const std::string first = Describe(entries);
  // The second block has no time of its own and takes the 900 of the first. If the next read added
  // to the list instead of starting over, there would be four blocks.
  EXPECT_EQ(first, "[ | | 900][ | | 900]");
  ASSERT_TRUE(ReadLogoConf(app, entries));
  EXPECT_EQ(Describe(entries), first);
}

}  // namespace
