// Language files, the language choice, the message table and localised file names.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app/language.h"
#include "app/quillon.h"
#include "app/string_table.h"
#include "tests/app/app_fixture.h"

namespace {

using apptest::AppTest;
using apptest::ScopedEnv;

// Each text is parsed on its own, and the two results must agree: a returned code means one
// findable record, and a null return means that nothing was added to the table.
TEST(LanguageFileTest, RecordsNeedANameAndAShortCode) {
  const struct {
    const char* text;
    const char* code;  // null: no record
  } kCases[] = {
      {"NAME=English\ncode=en\n", "en"},
      {"Name=English\r\nCode=en\r\n", "en"},
      {"name=English\ncode=\n", nullptr},
      {"code=en\n", nullptr},
      {"name=X\ncode=abcdefg\n", "abcdefg"},  // seven bytes fit the system data
      {"name=X\ncode=abcdefgh\n", nullptr},   // eight do not
      {"name=X\ncode=en\nname=\n", nullptr},  // a later line replaces an earlier one
      {"name=X\ncode=en", "en"},              // the last line needs no line end
      {"name X\ncode=en\n", nullptr},         // lines without '=' are skipped
  };
  for (const auto& c : kCases) {
    // A new table for each case, so the count of 1 or 0 below can come from this text alone.
    LanguageTable table;
    const char* code = ParseLanguageFile(table, c.text);
    if (c.code) {
      ASSERT_NE(code, nullptr) << c.text;
      EXPECT_STREQ(code, c.code) << c.text;
      EXPECT_EQ(table.GetCount(), 1) << c.text;
      EXPECT_NE(table.FindByCode(c.code), nullptr) << c.text;
    } else {
      EXPECT_EQ(code, nullptr) << c.text;
      EXPECT_EQ(table.GetCount(), 0) << c.text;
    }
  }
  LanguageTable table;
  // A null text is accepted and gives no record, like a text without a usable code.
  EXPECT_EQ(ParseLanguageFile(table, nullptr), nullptr);
}

// The first record sets its fields away from the defaults, and the second leaves them out so that
// the defaults show. Both go into one table, as two language files would.
TEST(LanguageFileTest, FieldsDefaultsAndOtherKeys) {
  LanguageTable table;
  // Number reading stops at the first non-digit, so 24pt gives 24. The two spellings of
  // defaultName fall on one upper-case key, and the later Alex replaces Sam=Samuel.
  ASSERT_NE(ParseLanguageFile(table,
                              "name=English\ncode=en\nautowrap=OFF\nmonospaced=YES\nfontsize=24pt\n"
                              "linespace=4\nfontface=Arial,Sans\ndefaultName=Sam=Samuel\n"
                              "defaultname=Alex\n"),
            nullptr);
  const LanguageRecord* r = table.FindByCode("en");
  ASSERT_NE(r, nullptr);
  // The defaults are autowrap 1 and monospaced 0, as the second record shows, so the opposite
  // values here prove that OFF and YES were read.
  EXPECT_EQ(r->autowrap, 0);
  EXPECT_EQ(r->monospaced, 1);
  EXPECT_EQ(r->fontsize, 24);
  EXPECT_EQ(r->linespace, 4);
  EXPECT_STREQ(r->fontface.GetString(), "Arial,Sans");
  // A key without a field of its own is kept in the map under its upper-case name. The count is
  // asserted first because at() throws on a missing key.
  ASSERT_EQ(r->keys.count("DEFAULTNAME"), 1u);
  EXPECT_STREQ(r->keys.at("DEFAULTNAME").GetString(), "Alex");

  ASSERT_NE(ParseLanguageFile(table, "name=Deutsch\ncode=de\ntitle=a=b\n"), nullptr);
  const LanguageRecord* d = table.FindByCode("de");
  EXPECT_STREQ(d->fontface.GetString(), "Consolas");
  EXPECT_EQ(d->fontsize, 28);
  EXPECT_EQ(d->autowrap, 1);
  EXPECT_EQ(d->monospaced, 0);
  EXPECT_STREQ(d->keys.at("TITLE").GetString(), "a=b");  // everything after the first '='
  EXPECT_EQ(table.FindByCode("EN"), nullptr);            // codes match exactly
}

// Key names match whole and without regard to case, and 0 means an unknown key: "names" gets 0
// although it begins with a known name.
TEST(LanguageFileTest, KeyIdsAndTrueWords) {
  EXPECT_EQ(GetLanguageKeyId("NAME"), 1);
  EXPECT_EQ(GetLanguageKeyId("Code"), 2);
  EXPECT_EQ(GetLanguageKeyId("autowrap"), 3);
  EXPECT_EQ(GetLanguageKeyId("monospaced"), 4);
  EXPECT_EQ(GetLanguageKeyId("fontface"), 5);
  EXPECT_EQ(GetLanguageKeyId("fontsize"), 6);
  EXPECT_EQ(GetLanguageKeyId("LineSpace"), 7);
  EXPECT_EQ(GetLanguageKeyId("names"), 0);
  for (const char* w : {"yes", "YES", "on", "Enable", "1", "TRUE"})
    EXPECT_TRUE(ParseBoolWord(w)) << w;
  // A word outside the accepted set counts as false, not as an error. Nothing is trimmed, so "yes
  // " fails, and a number is not tested for being non-zero, so 2 is false as well.
  for (const char* w : {"off", "OFF", "no", "0", "", "yes ", "2"})
    EXPECT_FALSE(ParseBoolWord(w)) << w;
}

// Unlike ParseLanguageFile, which accepts a last line without a line end, this parser drops it.
// The text also has a lone CR between c and d, and the empty lines it contains do no harm.
TEST(StringTableTest, LinesEndAtCrOrLfAndTheLastUnendedLineIsLost) {
  CStringTable t;
  t.Parse("a=1\r\nb=x=y\n\nnoequals\nc=3\rd=4\na=5\nlast=lost");
  EXPECT_STREQ(t.Get("a"), "5");
  EXPECT_STREQ(t.Get("b"), "x=y");
  EXPECT_STREQ(t.Get("c"), "3");
  EXPECT_STREQ(t.Get("d"), "4");
  // A missing key gives an empty string, not null, so this check alone could not tell a lost line
  // from an empty value. The count below settles that.
  EXPECT_STREQ(t.Get("last"), "");
  EXPECT_STREQ(t.Get("A"), "");  // keys are case-sensitive
  EXPECT_STREQ(t.Get("noequals"), "");
  // The entries are a, b, c and d: the second line for a replaced the first instead of adding a
  // fifth.
  EXPECT_EQ(t.GetCount(), 4u);
}

// Gives each test an install folder with an empty languages directory and an application object
// that points to it. Nothing is enumerated yet, so a test writes its files first and then calls
// EnumerateLanguages.
class LanguageTest : public AppTest {
 protected:
  CQuillon app;
  void SetUp() override {
    AppTest::SetUp();
    std::filesystem::create_directories(install() / "languages");
    app.env.installFolder = P(install()).c_str();
  }
  // File name and code are separate arguments because the name decides the place in the
  // enumeration, while the code is what a lookup uses.
  void Lang(const std::string& file, const std::string& code) {
    testenv::write_file(install() / "languages" / file,
                        "name=" + code + " language\ncode=" + code + "\n");
  }
};

TEST_F(LanguageTest, EnumerationReadsOnlyLangFilesInNameOrder) {
  Lang("b.lang", "en");
  Lang("a.LANG", "ja");
  Lang("c.lang", "en");  // same code: the index finds the later one
  Lang("notes.txt", "fr");
  // A directory with the right extension must be passed over, and so must broken.lang, which has
  // no code. That leaves a.LANG, b.lang and c.lang, hence 3.
  std::filesystem::create_directories(install() / "languages" / "dir.lang");
  testenv::write_file(install() / "languages" / "broken.lang", "name=only a name\n");
  ASSERT_EQ(app.EnumerateLanguages(), 3);
  // a.LANG was written second but sorts first. Its upper-case extension is accepted too.
  EXPECT_STREQ(app.languages.GetAt(0)->code.GetString(), "ja");
  EXPECT_EQ(app.languages.FindByCode("en"), app.languages.GetAt(2));
  EXPECT_EQ(app.languages.FindByCode("fr"), nullptr);
  // Enumerating fills the list but selects nothing; that is left to ChooseDefaultLanguage or
  // SetLanguage.
  EXPECT_EQ(app.currentLanguage, nullptr);
}

// SetUp made the folder, so it is removed again here. A missing folder counts as zero languages.
TEST_F(LanguageTest, NoLanguageFolderGivesNoLanguages) {
  std::filesystem::remove_all(install() / "languages");
  EXPECT_EQ(app.EnumerateLanguages(), 0);
}

// The cases fix an order of preference: the user's locale language if a file has that code, then
// ja, then the first language enumerated. The text then comes from messages_<code>.txt, else from
// messages.txt, else the key itself is shown.
TEST_F(LanguageTest, DefaultChoice) {
  const struct {
    const char* what;
    std::vector<const char*> codes;
    const char* lcAll;
    const char* lang;
    std::map<std::string, std::string> tables;  // member -> text of data.fpk
    const char* current;
    const char* greeting;  // GetMessageText("hello")
  } kCases[] = {
      {"one language ja",
       {"ja"},
       nullptr,
       "en_US.UTF-8",
       {{"messages_ja.txt", "hello=konnichiwa\n"}, {"messages.txt", "hello=neutral\n"}},
       "ja",
       "konnichiwa"},
      {"two languages, the user's is chosen",
       {"ja", "en"},
       nullptr,
       "en_GB.UTF-8",
       {{"messages_ja.txt", "hello=konnichiwa\n"}, {"messages_en.txt", "hello=hi\n"}},
       "en",
       "hi"},
      {"the user's language without its own table",
       {"ja", "en"},
       nullptr,
       "en_US",
       {{"messages_ja.txt", "hello=konnichiwa\n"}, {"messages.txt", "hello=neutral\n"}},
       "en",
       "neutral"},
      {"LC_ALL comes before LANG",
       {"ja", "en", "de"},
       "de_DE.UTF-8",
       "en_US.UTF-8",
       {{"messages_de.txt", "hello=hallo\n"}},
       "de",
       "hallo"},
      {"an unknown user language keeps ja",
       {"ja", "en"},
       nullptr,
       "fr_FR.UTF-8",
       {{"messages_ja.txt", "hello=konnichiwa\n"}},
       "ja",
       "konnichiwa"},
      {"the C locale keeps ja", {"en", "ja"}, nullptr, "C", {}, "ja", "hello"},
      {"one language is used even when the user's matches nothing else",
       {"en"},
       nullptr,
       "ja_JP",
       {{"messages_en.txt", "hello=hi\n"}},
       "en",
       "hi"},
      {"no ja: the first language stands in",
       {"fr", "en"},
       nullptr,
       "de_DE",
       {{"messages_fr.txt", "hello=salut\n"}},
       "fr",
       "salut"},
      {"no table at all: keys are shown", {"ja"}, nullptr, nullptr, {}, "ja", "hello"},
  };
  for (const auto& c : kCases) {
    // The cases share one install folder. Without this clearing, the third file of the de case
    // would still be there for the next case, which expects two languages, and an old data.fpk
    // would supply texts to cases that have none.
    std::filesystem::remove_all(install() / "languages");
    std::filesystem::create_directories(install() / "languages");
    std::filesystem::remove(install() / "data.fpk");
    int i = 0;
    // Numbered names make the enumeration follow the order of the codes, so "the first language"
    // is the first code in the case.
    for (const char* code : c.codes) Lang(std::to_string(i++) + ".lang", code);
    if (!c.tables.empty()) Pack("data.fpk", c.tables);
    // All three locale variables are controlled here, so the locale of the machine running the
    // test cannot decide the choice.
    ScopedEnv all("LC_ALL", c.lcAll);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", c.lang);
    // A new object instead of the fixture's app, so that no language or message table is carried
    // over from the case before.
    CQuillon a;
    a.env.installFolder = P(install()).c_str();
    ASSERT_EQ(a.EnumerateLanguages(), int(c.codes.size())) << c.what;
    a.ChooseDefaultLanguage();
    ASSERT_NE(a.currentLanguage, nullptr) << c.what;
    // The choice has to show in the current record, in the code kept in the system data and in the
    // loaded messages, so all three are checked.
    EXPECT_STREQ(a.currentLanguage->code.GetString(), c.current) << c.what;
    EXPECT_STREQ(a.system.languageCode, c.current) << c.what;
    EXPECT_STREQ(a.GetMessageText("hello").GetString(), c.greeting) << c.what;
  }
}

TEST_F(LanguageTest, SetLanguageSwitchesOrFallsBackToTheDefaultChoice) {
  Lang("en.lang", "en");
  Lang("ja.lang", "ja");
  Pack("data.fpk", {{"messages_en.txt", "hello=hi\n"}, {"messages_ja.txt", "hello=konnichiwa\n"}});
  // The C locale names no language, so the fallback below must end at ja. An English locale would
  // give en, which could not be told from simply keeping the old language.
  ScopedEnv lang("LANG", "C");
  ScopedEnv all("LC_ALL", nullptr);
  ASSERT_EQ(app.EnumerateLanguages(), 2);
  app.SetLanguage("en");
  EXPECT_STREQ(app.system.languageCode, "en");
  EXPECT_STREQ(app.GetMessageText("hello").GetString(), "hi");
  app.SetLanguage("xx");
  EXPECT_STREQ(app.system.languageCode, "ja");
  EXPECT_STREQ(app.currentLanguage->code.GetString(), "ja");
  EXPECT_STREQ(app.GetMessageText("hello").GetString(), "konnichiwa");
}

TEST_F(LanguageTest, SwitchingWaitsForTheDrawThread) {
  Lang("en.lang", "en");
  ASSERT_EQ(app.EnumerateLanguages(), 1);
  // The gate is closed before the thread starts, so SetLanguage meets a closed gate unless 30 ms
  // pass first. If it did not wait, it would return with the gate still busy and the check after
  // it would fail.
  app.drawGate.Close();
  std::thread draw([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    app.drawGate.Open();
  });
  app.SetLanguage("en");
  EXPECT_FALSE(app.drawGate.Busy());
  // The thread must be joined before it goes out of scope, because destroying a joinable
  // std::thread ends the program.
  draw.join();
}

TEST_F(LanguageTest, MessageLookup) {
  // The doubled backslash puts a backslash and an n into the file, and the lookup turns the pair
  // into a real line break. The CR LF after it ends the entry.
  Pack("data.fpk", {{"messages.txt",
                     "two=first line\\nsecond line\r\nempty=\nplain=text\nfmt=%d files\n"
                     "last=not read"}});
  // Null asks for the table without a language suffix, messages.txt.
  ASSERT_TRUE(app.LoadMessages(nullptr));
  const struct {
    const char* key;
    const char* text;
  } kCases[] = {{"two", "first line\nsecond line"},
                {"empty", "empty"},
                {"missing", "missing"},
                {"plain", "text"},
                {"PLAIN", "PLAIN"},
                {"last", "last"}};
  for (const auto& c : kCases) EXPECT_STREQ(app.GetMessageText(c.key).GetString(), c.text) << c.key;
  // The archive does hold messages.txt, yet the call fails: LoadMessages does not fall back to it.
  // The fallback seen in DefaultChoice is made by the language choice.
  EXPECT_FALSE(app.LoadMessages("xx"));  // a missing table leaves it empty
  EXPECT_STREQ(app.GetMessageText("plain").GetString(), "plain");
}

TEST_F(LanguageTest, ErrorBoxesFormatTheMessageTextWithTheArguments) {
  app.messages.Parse("errSystemError=System error\nfmt=%d files in %s\nbad=%s %s %n\n");
  app.errors().ShowByKey("fmt", 3, "save");
  // The first %s takes "one", while the second %s and the %n give nothing, so only the two spaces
  // between them follow: "one  ".
  app.errors().ShowByKey("bad", "one");  // fewer arguments than the text asks for
  // The table has no "long" yet, so the key itself is the format. It has no placeholder, and the
  // argument is left out.
  app.errors().ShowByKey("long", std::string(300, 'x').c_str());
  app.messages.Parse("long=%s\n");
  // With the format now in the table, the 300 characters are cut to 255.
  app.errors().ShowByKey("long", std::string(300, 'x').c_str());
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(Utf8(boxes[0].text), "3 files in save");
  EXPECT_EQ(Utf8(boxes[0].caption), "System error");
  EXPECT_EQ(Utf8(boxes[1].text), "one  ");
  EXPECT_EQ(Utf8(boxes[2].text), "long");
  EXPECT_EQ(Utf8(boxes[3].text), std::string(255, 'x'));
}

TEST_F(LanguageTest, LocalizeFileName) {
  // The starting text shows whether the buffer was written to: without a language, the path comes
  // back as given and the buffer stays as it was.
  char out[260] = "untouched";
  EXPECT_STREQ(app.LocalizeFileName("cg\\bg01.kg", out), "cg\\bg01.kg");  // no language yet
  EXPECT_STREQ(out, "untouched");
  Lang("en.lang", "en");
  ASSERT_EQ(app.EnumerateLanguages(), 1);
  app.SetLanguage("en");
  const struct {
    const char* path;
    const char* localized;
  } kCases[] = {{"cg\\bg01.kg", "bg01_en.kg"}, {"bg01.kg", "bg01_en.kg"},
                {"movie/op.mpg", "op_en.mpg"}, {"dir.v2\\readme", "readme_en"},
                {"a.b.ogg", "a.b_en.ogg"},     {"\x83\x5c\\x.kg", "x_en.kg"}};
  for (const auto& c : kCases)
    EXPECT_STREQ(app.LocalizeFileName(c.path, out), c.localized) << c.path;
  // Without a buffer for the result, the name comes back unchanged even though a language is set.
  EXPECT_EQ(app.LocalizeFileName("bg01.kg", nullptr), std::string("bg01.kg"));
}

}  // namespace
