// Whole-program runs of a start-up that cannot go on: one broken input each, the boxes the
// player sees in their order, and the exit status of a failed start.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/instance/instance.h"
#include "tests/support/game_script.h"
#include "tests/support/game_run.h"

namespace {

using testenv::GameRun;
using testenv::Sandbox;

constexpr int kFailedStart = 255;  // the program's -1

struct Shown {
  std::string caption, text;
};

std::vector<Shown> Boxes(const GameRun& run) {
  std::vector<Shown> out;
  for (const testenv::BoxEntry& b : run.boxes()) out.push_back({b.caption, b.text});
  return out;
}

bool operator==(const Shown& a, const Shown& b) { return a.caption == b.caption && a.text == b.text; }
std::ostream& operator<<(std::ostream& o, const Shown& s) {
  return o << "{" << s.caption << " | " << s.text << "}";
}

TEST(StartFailuresTest, EachBrokenInputShowsItsBoxesInOrderAndEndsTheStart) {
  // Before any table is loaded the boxes speak in the program's own words (English without a
  // locale); a key the program has no words for stays bare.
  const struct {
    const char* what;
    std::function<void(Sandbox&)> breakIt;
    std::vector<Shown> boxes;  // text "" + key: the sandbox's message for the key
    std::vector<std::string> keys;
  } kCases[] = {
      {"no data.fpk", [](Sandbox& b) { b.remove_file("data.fpk"); },
       {{"System error", "Failed to load DDF file"}}, {}},
      {"wrong TITLE",
       [](Sandbox& b) {
         testenv::InstallIdentity id = b.identity();
         id.title = "SOMEOTHERGAME";
         b.set_member("data.fpk", "id.ddf", testenv::ddf_text(id));
       },
       {{"System error", "The start-up definition belongs to another game."},
        {"System error", "Failed to load DDF file"}},
       {}},
      {"no install record", [](Sandbox& b) { b.forget_install(); },
       {{"System error",
         "Sandbox Game is not installed:\nno install folder is recorded for it, or it has "
         "gone.\nRecord the install folder again (for the demo: run scripts/run.sh)."},
        {"System error", "Failed to init app"}},
       {}},
      {"no language", [](Sandbox& b) { b.remove_file("languages/en.lang"); },
       {{"System error", "No language file was found."}}, {}},
      {"a missing table", [](Sandbox& b) { b.remove_member("data.fpk", "se.tbl"); }, {},
       {"sysLoadTablesFailure"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    c.breakIt(box);
    std::vector<Shown> expected = c.boxes;
    for (const std::string& key : c.keys)
      expected.push_back({box.message("errSystemError"), box.message(key)});
    GameRun run(box);
    EXPECT_EQ(run.run(), kFailedStart) << run.report();
    EXPECT_EQ(Boxes(run), expected) << run.report();
    for (const testenv::BoxEntry& b : run.boxes()) EXPECT_EQ(b.thread, "main");
  }
}

TEST(StartFailuresTest, ARecordedInstallFolderThatHasGoneIsNotInstalledInWords) {
  // The demo's start-up folder has a default message table: its words stand for the keys.
  Sandbox box{Sandbox::Install::demo};
  box.record_install(box.root() / "moved away");
  GameRun run(box);
  EXPECT_EQ(run.run(), kFailedStart) << run.report();
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_FALSE(boxes.empty()) << run.report();
  EXPECT_EQ(boxes[0].caption, box.message("errSystemError"));
  EXPECT_NE(boxes[0].text.find("is not installed"), std::string::npos) << run.report();
  EXPECT_NE(run.output().find("moved away"), std::string::npos) << "stderr names the folder";
}

TEST(StartFailuresTest, ASecondInstanceIsRefusedWithTheLockBoxNamingTheGame) {
  Sandbox box;
  // The first instance holds the lock of the game's name in the sandbox's runtime folder.
  testenv::ScopedEnv runtime("XDG_RUNTIME_DIR", box.runtime_dir().c_str());
  plat::InstanceLock first;
  ASSERT_EQ(first.acquire("DUVARURIDAZO"), plat::InstanceLockResult::acquired);
  GameRun run(box);
  EXPECT_EQ(run.run(), kFailedStart) << run.report();
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 1u) << run.report();
  EXPECT_NE(boxes[0].text.find("DUVARURIDAZO"), std::string::npos) << run.report();
  // Nothing of the game's own start ran: no save folder was made.
  EXPECT_FALSE(std::filesystem::exists(box.save_folder()));
}


TEST(StartFailuresTest, TheNotInstalledBoxSpeaksTheLocalesLanguageWithANextStepThatExists) {
  const struct {
    const char* what;
    Sandbox::Install install;
    const char* locale;
    std::string caption;
    std::vector<std::string> words;  // the text holds each
  } kCases[] = {
      // No table of the start-up folder: the program's own words.
      {"no table, no locale", Sandbox::Install::generated, nullptr, "System error",
       {"Sandbox Game is not installed", "scripts/run.sh"}},
      {"no table, Japanese", Sandbox::Install::generated, "ja_JP.UTF-8", "システムエラー",
       {"Sandbox Game はインストールされていません", "scripts/run.sh"}},
      // The sandbox's English table stands before the program's words.
      {"the English table", Sandbox::Install::generated, "en_US.UTF-8", "", {"is not installed."}},
      // The demo's tables: the locale's one, with the step the demo has (it has no installer).
      {"the demo, English", Sandbox::Install::demo, "en_US.UTF-8", "System error",
       {"is not installed", "Run scripts/run.sh"}},
      {"the demo, Japanese", Sandbox::Install::demo, "ja_JP.UTF-8", "システムエラー",
       {"インストールされていません", "scripts/run.sh を実行してください"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Sandbox box{c.install};
    box.forget_install();
    GameRun run(box);
    if (c.locale) run.env("LANG", c.locale);
    EXPECT_EQ(run.run(), kFailedStart) << run.report();
    const std::vector<testenv::BoxEntry> boxes = run.boxes();
    ASSERT_FALSE(boxes.empty()) << run.report();
    EXPECT_EQ(boxes[0].caption, c.caption.empty() ? box.message("errSystemError") : c.caption);
    for (const std::string& w : c.words)
      EXPECT_NE(boxes[0].text.find(w), std::string::npos) << w << " in " << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("installer"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("インストーラー"), std::string::npos) << boxes[0].text;
    // The box after it speaks the same language.
    if (boxes.size() > 1 && c.locale && std::string(c.locale) == "ja_JP.UTF-8") {
      EXPECT_EQ(boxes[1].caption, "システムエラー");
      EXPECT_EQ(boxes[1].text, "ゲームを開始できませんでした。");
    }
  }
}

TEST(StartFailuresTest, AFileInTheSaveFoldersPlaceIsNamedAsSuchInTheBoxsLanguage) {
  const struct {
    const char* locale;
    const char* cause;
  } kCases[] = {
      {"ja_JP.UTF-8", "(フォルダーの場所にファイルがあります)"},
      {"en_US.UTF-8", "(a file stands where the folder should be)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    Sandbox box{Sandbox::Install::demo};
    box.skip_logos();
    std::filesystem::create_directories(box.save_folder().parent_path());
    testenv::write_file(box.save_folder(), "not a folder");
    GameRun run(box);
    run.env("LANG", c.locale).script(testenv::GameScript().wait(60).close().answer_query(true));
    run.run();
    const std::vector<testenv::BoxEntry> boxes = run.boxes();
    ASSERT_FALSE(boxes.empty()) << run.report();
    EXPECT_TRUE(box.is_message_text("fileWriteSysSaveFileFailure",
                                    boxes[0].text.substr(0, boxes[0].text.find('\n'))))
        << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(c.cause), std::string::npos) << boxes[0].text;
    EXPECT_EQ(boxes[0].text.find("does not exist"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(testenv::read_file(box.save_folder()), "not a folder") << "the file is left alone";
  }
}

}  // namespace
