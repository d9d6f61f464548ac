// The words of the error boxes: a key the message table lacks is said in the program's own
// words in the locale's language, and a failed write's cause in the table's words by its kind.
#include <gtest/gtest.h>

#include <string>

#include "app/string_table.h"
#include "app/system_error.h"
#include "platform/dialog/dialog.h"
#include "tests/support/test_env.h"

namespace {

using plat::FileFailure;

TEST(SystemErrorTextTest, AKeyTheTableLacksIsSaidInTheLocalesLanguage) {
  const CStringTable empty;
  CStringTable table;
  table.Parse("errSystemError=Table's caption\n");
  const struct {
    const char* locale;
    const CStringTable* messages;
    const char* key;
    std::string text;
  } kCases[] = {
      {"C", &empty, "errSystemError", "System error"},
      {"en_GB.UTF-8", &empty, "errSystemError", "System error"},
      {"ja_JP.UTF-8", &empty, "errSystemError", "システムエラー"},
      {"de_DE.UTF-8", &empty, "fileCauseNoSpace", "the disk is full"},
      {"ja_JP.UTF-8", &table, "errSystemError", "Table's caption"},  // the table comes first
      {"ja_JP.UTF-8", &empty, "someOtherKey", "someOtherKey"},      // no words: the key
      // The save files' failures: the words the game has always shown, in Japanese for Japanese.
      {"C", &empty, "fileSaveDataCorrupted", "savedata is corrupted"},
      {"ja_JP.UTF-8", &empty, "fileSaveDataCorrupted", "セーブデータが壊れています"},
      {"en_US.UTF-8", &empty, "fileSaveDataReadFailure", "Failed to load savedata (gamesave.sav)"},
  };
  for (const auto& c : kCases) {
    testenv::ScopedEnv lcAll("LC_ALL", c.locale);
    EXPECT_EQ(std::string(MessageText(*c.messages, c.key).GetString()), c.text)
        << c.locale << " " << c.key;
  }
}

TEST(SystemErrorTextTest, ACauseOfAKnownKindIsSaidInTheTablesWords) {
  testenv::ScopedEnv lcAll("LC_ALL", "ja_JP.UTF-8");
  CStringTable table;
  table.Parse("fileCauseNotAFolder=no folder but a file\n");
  const struct {
    FileFailure kind;
    const char* system;
    std::string line;
  } kCases[] = {
      {FileFailure::not_a_folder, "/x is a file, not a folder", "\n(no folder but a file)"},
      {FileFailure::no_space, "No space left on device", "\n(ディスクに空きがありません)"},
      {FileFailure::other, "Input/output error", "\n(Input/output error)"},
      {FileFailure::other, "", ""},
      {FileFailure::none, "", ""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(WriteCauseLine(table, c.kind, c.system), c.line) << c.system;
}

// Every box's buttons and the file dialog speak the table's words, the locale's language for
// what it lacks.
TEST(SystemErrorTextTest, TheBoxesButtonsAndTheFileDialogSpeakTheTableOrTheLocale) {
  const CStringTable empty;
  CStringTable table;
  table.Parse("dlgYes=Oui\ndlgNo=Non\n");
  const struct {
    const char* locale;
    const CStringTable* messages;
    std::u16string yes, no, cancel, fileName;
  } kCases[] = {
      {"C", &empty, u"Yes", u"No", u"Cancel", u"File name:"},
      {"en_GB.UTF-8", &empty, u"Yes", u"No", u"Cancel", u"File name:"},
      {"ja_JP.UTF-8", &empty, u"はい", u"いいえ", u"キャンセル", u"ファイル名:"},
      {"ja_JP.UTF-8", &table, u"Oui", u"Non", u"キャンセル", u"ファイル名:"},
  };
  for (const auto& c : kCases) {
    testenv::ScopedEnv lcAll("LC_ALL", c.locale);
    ApplyDialogWords(*c.messages);
    const auto buttons = plat::box_buttons_of(plat::MB_YESNOCANCEL);
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0].second, c.yes) << c.locale;
    EXPECT_EQ(buttons[1].second, c.no) << c.locale;
    EXPECT_EQ(buttons[2].second, c.cancel) << c.locale;
    EXPECT_EQ(plat::dialog_words().file_name, c.fileName) << c.locale;
  }
  plat::set_dialog_words(plat::DialogWords());
}

}  // namespace
