// The sandbox's generated install folder passes the application's own start-up steps, and each
// way of breaking it fails the step that reads it.
#include "tests/support/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "tests/support/in_process_game.h"

namespace {

using testenv::Sandbox;

// The start-up steps that read the install folder, in their order; the first that fails.
std::string FirstFailingStep(CQuillon& app) {
  if (!app.ReadStartupDefinition()) return "definition";
  if (!app.InitFolders()) return "folders";
  // This step reports a count instead of success, so finding no language at all is its failure.
  if (app.EnumerateLanguages() == 0) return "languages";
  if (!app.LoadConfig()) return "config";
  if (!app.LoadMessages("en")) return "messages";
  if (!app.tables().LoadTables()) return "tables";
  return "";
}

TEST(SandboxTest, TheGeneratedInstallPassesStartUpAndSavesInsideTheSandbox) {
  Sandbox box;
  testenv::InProcessGame game(box);
  CQuillon& app = game.app();
  ASSERT_EQ(FirstFailingStep(app), "") << game.dump();
  EXPECT_TRUE(game.boxes().empty()) << game.dump();
  EXPECT_EQ(plat::to_os_path(app.env.installFolder.GetString()), box.install().string());
  EXPECT_EQ(plat::to_os_path(app.env.saveFolder.GetString()), box.save_folder().string());
  EXPECT_TRUE(std::filesystem::is_directory(box.save_folder()));
  EXPECT_EQ(std::string(app.GetMessageText("sysLoadTablesFailure").GetString()),
            box.message("sysLoadTablesFailure"));
  // Read from this process's own environment, because the game runs inside the test: while it
  // lives, HOME has to be the sandbox's home.
  EXPECT_STREQ(std::getenv("HOME"), box.home().c_str());
}

TEST(SandboxTest, ACopyOfTheDemoPassesStartUpWithItsOwnIdentityAndMessages) {
  Sandbox box(Sandbox::Install::demo);
  EXPECT_EQ(box.identity().title, "DUVARURIDAZO");
  EXPECT_FALSE(box.message("qryYesNo").empty());
  EXPECT_FALSE(box.members("data.fpk").empty());
  testenv::InProcessGame game(box);
  ASSERT_EQ(FirstFailingStep(game.app()), "") << game.dump();
  EXPECT_EQ(plat::to_os_path(game.app().env.saveFolder.GetString()), box.save_folder().string());
}

// Each row breaks one thing and names the step that notices it first. The steps before that one
// must still pass: with movie.tbl gone, definition, folders, languages, config and messages
// succeed, and "tables" comes back.
TEST(SandboxTest, EachBrokenInputFailsItsStep) {
  const struct {
    const char* what;
    std::function<void(Sandbox&)> breakIt;
    const char* step;
  } kCases[] = {
      {"no data.fpk", [](Sandbox& b) { b.remove_file("data.fpk"); }, "definition"},
      {"wrong title", [](Sandbox& b) { b.set_member("data.fpk", "id.ddf", "TITLE=OTHER\r\n"); },
       "definition"},
      {"no install record", [](Sandbox& b) { b.forget_install(); }, "folders"},
      {"no language", [](Sandbox& b) { b.remove_file("languages/en.lang"); }, "languages"},
      {"a missing table", [](Sandbox& b) { b.remove_member("data.fpk", "movie.tbl"); }, "tables"},
  };
  for (const auto& c : kCases) {
    // A new sandbox for each row keeps one breakage out of the next. It is broken before the game
    // is built on it, so the start-up steps read the changed install.
    Sandbox box;
    c.breakIt(box);
    testenv::InProcessGame game(box);
    EXPECT_EQ(FirstFailingStep(game.app()), c.step) << c.what;
  }
}

TEST(SandboxTest, SandboxesShareNothingAndKeepTheirFilesAcrossUses) {
  Sandbox a, b;
  EXPECT_NE(a.root(), b.root());
  EXPECT_NE(a.save_folder(), b.save_folder());
  for (const auto& [name, value] : a.environment()) {
    // rfind from position 0 can match only at the very start, so this is a prefix test: the value
    // has to begin with a's root.
    EXPECT_EQ(value.rfind(a.root().string(), 0), 0u) << name << "=" << value;
  }
  a.set_message("qryYesNo", "Really?");
  EXPECT_EQ(a.message("qryYesNo"), "Really?");
  // The archive member is searched as well, so the new text must have reached data.fpk and not
  // just what message() returns.
  EXPECT_NE(a.members("data.fpk").at("messages_en.txt").find("qryYesNo=Really?\n"),
            std::string::npos);
  // Declared outside the block because the path is needed after c has been destroyed.
  std::filesystem::path root;
  {
    Sandbox c;
    root = c.root();
    // With a file in it the folder is not empty, so the destructor has to remove contents too.
    testenv::write_file(c.data_home() / "kept", "x");
    EXPECT_EQ(c.new_run_folder(), root / "runs" / "1");
    EXPECT_EQ(c.new_run_folder(), root / "runs" / "2");
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

}  // namespace
