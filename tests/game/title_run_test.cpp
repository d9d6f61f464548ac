// Whole-program runs of the demo at its title: the menu cells under the pointer and the focus
// keys, the notice under its veil, a new game showing the first scene (and a missing scene
// table keeping the title), a route's end coming back to the title, initialising all data over
// a save folder with other files in it, and the quit question declined and then accepted.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "platform/dialog/dialog.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"

namespace {

namespace layout = testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The menu band, as the demo draws it.
constexpr uint32_t kBand = 0xFF100E24u;
// A menu cell's plate over the band, in its normal and its hover look.
constexpr uint32_t kCellNormal = 0xFF161734u;
constexpr uint32_t kCellHover = 0xFF423871u;
constexpr int kTolerance = 4;
// A point of each cell's plate (the cell's corner + 6): new game, load, data, quit, and the
// extras' back button; where the locked CG gallery would be.
constexpr int kCellY = 617;
constexpr int kNewGameX = 82, kLoadX = 291, kDataX = 887, kQuitX = 1035, kBackX = 1179,
              kGalleryX = 192, kEndingsX = 664;
// The top band of the demo's first background.
constexpr uint32_t kShopBand = 0xFF5A321Eu;

// The demo install with no logos, so that the title comes at once.
class TitleRunTest : public ::testing::Test {
 protected:
  TitleRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }
  // The script of a run up to the title's main menu.
  static GameScript AtTitle() { return GameScript().wait(60); }

  SystemData ReadSystem(PersistentValues* values = nullptr) {
    const std::string bytes = testenv::read_file(box.save_folder() / "system.dat");
    SystemData s;
    PersistentValues v;
    EXPECT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               box.identity().title.c_str(), box.identity().mode.c_str(), &s, &v),
              SystemDataStatus::kLoaded);
    if (values) *values = v;
    return s;
  }
  void WriteSystem(const SystemData& s, const PersistentValues& v) {
    const std::vector<uint8_t> bytes = EncodeSystemData(s, v, s.playTime, 0x2468ACE1u);
    testenv::write_file(box.save_folder() / "system.dat",
                        std::string(bytes.begin(), bytes.end()));
  }
  // A first run that starts and quits, leaving "system.dat" and its backup.
  void FirstRun() {
    GameRun run(box);
    run.script(AtTitle().close().answer_query(true));
    ASSERT_EQ(run.run(), 0) << run.report();
  }

  Sandbox box;
};

TEST_F(TitleRunTest, MenuCellsLightUnderThePointerAndTheFocusKeys) {
  // Each look is taken in the last frame before the next event.
  GameScript s = AtTitle();
  const int still = s.frame() - 1;
  s.pointer(layout::kNewGameX, layout::kTitleMenuY).wait(40);
  const int pointed = s.frame() - 1;
  s.pointer(640, 400).wait(40);  // a left cell fades back to normal within 30 frames
  const int left = s.frame() - 1;
  s.key("down").wait(40);  // the focus on new game
  const int first = s.frame() - 1;
  s.key("down").wait(40);  // and on load
  const int second = s.frame() - 1;
  s.click(layout::kExtrasX, layout::kTitleMenuY).wait(40);  // the extras, nothing unlocked
  const int extras = s.frame() - 1;
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(still) + "," + std::to_string(pointed) +
                                       "," + std::to_string(left) + "," + std::to_string(first) +
                                       "," + std::to_string(second) + "," +
                                       std::to_string(extras));
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_TRUE(run.boxes().empty()) << run.report();  // the quit question is on its panel

  const testenv::Frame title = run.frame(still);
  EXPECT_TRUE(testenv::probe(title, layout::kTitleSkyX, layout::kTitleSkyY, layout::kTitleSky, 1));
  for (int x : {kNewGameX, kLoadX, kDataX, kQuitX})
    EXPECT_TRUE(testenv::probe(title, x, kCellY, kCellNormal, kTolerance)) << x;

  struct Look {
    int frame;
    int x;
    uint32_t colour;
  };
  const Look looks[] = {
      {pointed, kNewGameX, kCellHover}, {pointed, kLoadX, kCellNormal},
      {left, kNewGameX, kCellNormal},   {first, kNewGameX, kCellHover},
      {first, kLoadX, kCellNormal},     {second, kLoadX, kCellHover},
      {second, kNewGameX, kCellNormal}, {extras, kBackX, kCellNormal},
      {extras, kGalleryX, kBand},       {extras, kEndingsX, kBand},
  };
  for (const Look& l : looks) {
    SCOPED_TRACE(testing::Message() << "frame " << l.frame << " x " << l.x);
    EXPECT_TRUE(testenv::probe(run.frame(l.frame), l.x, kCellY, l.colour, kTolerance));
  }
}

TEST_F(TitleRunTest, TheNoticeShowsUnderItsVeilOnceAndItsReleaseLiftsTheVeil) {
  FirstRun();
  PersistentValues v;
  SystemData s = ReadSystem(&v);
  v.globalFlags[19] = 1;
  WriteSystem(s, v);

  GameScript script = AtTitle();
  const int shown = script.frame();
  script.click(640, 400).wait(20);
  const int lifted = script.frame();
  script.close().answer_query(true);
  GameRun run(box);
  run.script(script).frames(std::to_string(shown) + "," + std::to_string(lifted));
  ASSERT_EQ(run.run(), 0) << run.report();

  // The veil halves the picture; the notice lies at the top right over it.
  EXPECT_TRUE(testenv::probe(run.frame(shown), layout::kTitleSkyX, layout::kTitleSkyY, 0xFF49263Cu, 3));
  EXPECT_TRUE(testenv::probe(run.frame(shown), 1093, 5, 0xFF1D1432u, kTolerance));
  EXPECT_TRUE(testenv::probe(run.frame(lifted), layout::kTitleSkyX, layout::kTitleSkyY, layout::kTitleSky, 1));
  EXPECT_TRUE(testenv::probe(run.frame(lifted), 1093, 5, 0xFF1E1536u, kTolerance));
  ReadSystem(&v);
  EXPECT_EQ(v.globalFlags[19], 0);

  // Used up: the next run shows no veil.
  GameRun again(box);
  again.script(AtTitle().close().answer_query(true)).frames(std::to_string(shown));
  ASSERT_EQ(again.run(), 0) << again.report();
  EXPECT_TRUE(testenv::probe(again.frame(shown), layout::kTitleSkyX, layout::kTitleSkyY, layout::kTitleSky, 1));
}

TEST_F(TitleRunTest, NewGameShowsTheFirstScene) {
  GameScript s = AtTitle();
  s.click(layout::kNewGameX, layout::kTitleMenuY).wait(60);
  const int scene = s.frame();
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(scene));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(testenv::probe(run.frame(scene), 640, 10, kShopBand, 1));
  ASSERT_TRUE(run.boxes().empty()) << run.report();
}

// The first start takes the language the locale names when the game has it, and Japanese
// otherwise: the choice is kept in "system.dat", and the first page is written in it.
TEST_F(TitleRunTest, TheFirstStartSpeaksTheLanguageTheLocaleNames) {
  struct Case {
    const char* locale;
    const char* code;
  } cases[] = {{"en_US.UTF-8", "en"}, {"de_DE.UTF-8", "ja"}, {"C", "ja"}};
  testenv::TextBox english, japanese;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::error_code ec;
    fs::remove(box.save_folder() / "system.dat", ec);
    GameScript s = AtTitle();
    s.click(layout::kNewGameX, layout::kTitleMenuY).wait(240);
    const int page = s.frame();
    s.close().answer_query(true);
    GameRun run(box);
    run.script(s).frames(std::to_string(page)).env("LANG", c.locale);
    ASSERT_EQ(run.run(), 0) << run.report();
    EXPECT_STREQ(c.code, ReadSystem().languageCode);
    const testenv::TextBox text = testenv::window_text(run.frame(page));
    ASSERT_FALSE(text.empty()) << c.locale;
    (std::string(c.code) == "en" ? english : japanese) = text;
  }
  // The English page is not the Japanese one.
  EXPECT_GT(testenv::edge_distance(english, japanese), 8)
      << testenv::describe(english) << " " << testenv::describe(japanese);
}

TEST_F(TitleRunTest, AMissingSceneTableIsReportedAndTheTitleStays) {
  for (const char* table : {"ACT_A.DAT", "ACT_A_EN.DAT", "ACT_A_ja.DAT", "ACT_A_ja_alt.DAT"})
    box.remove_member("data.fpk", table);
  GameScript s = AtTitle();
  s.click(layout::kNewGameX, layout::kTitleMenuY).wait(40);
  const int after = s.frame();
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).answers({"ok"}).frames(std::to_string(after));
  ASSERT_EQ(run.run(), 0) << run.report();
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 1u) << run.report();  // the quit question is on its panel
  EXPECT_NE(boxes[0].text.find("ACT_A.DAT"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].buttons(), "OK");
  EXPECT_TRUE(testenv::probe(run.frame(after), layout::kTitleSkyX, layout::kTitleSkyY, layout::kTitleSky, 1));
  EXPECT_TRUE(testenv::probe(run.frame(after), kNewGameX, kCellY, kCellHover, kTolerance));
}

TEST_F(TitleRunTest, TheRoutesEndComesBackThroughTheLogosToTheTitle) {
  // A route of one part: the shop's picture for half a second, then the end.
  ASSERT_TRUE(box.install_scenario("languages EN ja ja_alt\nnarrator 0\nact A fallback\n"
                                   "part 0 0 plain \"A short way\" ja \"A\" ja_alt \"A\" -> end\n"
                                   "  ShowImage 0\n  Wait 500\n  EndScene\n"));

  GameScript s = AtTitle();
  s.click(layout::kNewGameX, layout::kTitleMenuY).wait(50);
  const int scene = s.frame();
  s.wait(120);
  const int back = s.frame();
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(scene) + "," + std::to_string(back));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(testenv::probe(run.frame(scene), 640, 10, kShopBand, 1));
  EXPECT_TRUE(testenv::probe(run.frame(back), layout::kTitleSkyX, layout::kTitleSkyY, layout::kTitleSky, 1));
  EXPECT_TRUE(testenv::probe(run.frame(back), kLoadX, kCellY, kCellNormal, kTolerance));
  ASSERT_TRUE(run.boxes().empty()) << run.report();
}

// A save folder with the game's files, other files beside them, a folder and a link under a
// thumbnail's name, and a latest-save mark, quick index and page in its system data.
class InitialiseRunTest : public TitleRunTest {
 protected:
  void SetUp() override {
    FirstRun();
    PersistentValues v;
    SystemData s = ReadSystem(&v);
    s.lastSavedSlot = 1;
    s.quickSaveIndex = 2;
    s.lastSaveLoadPage = 3;
    WriteSystem(s, v);
    const fs::path save = box.save_folder();
    for (const char* name : {"gamesave.sav", "thumb001.thm", "thumb_old.thm", "ex005.exd",
                             "rs00001a2b.dat", "notes.txt"})
      testenv::write_file(save / name, std::string("bytes of ") + name);
    fs::create_directory(save / "thumb002.thm");
    testenv::write_file(box.root() / "outside.thm", "not the game's");
    fs::create_symlink(box.root() / "outside.thm", save / "thumb003.thm");
  }
  // Everything but the system data, which the quit writes anew.
  std::map<std::string, std::string> OtherFiles() {
    std::map<std::string, std::string> files = box.save_files();
    for (auto it = files.begin(); it != files.end();)
      it = it->first.rfind("system.da", 0) == 0 ? files.erase(it) : std::next(it);
    return files;
  }
  // Opens the data menu, asks to initialise and gives the answer on the question's panel,
  // then quits.
  int Run(bool yes) {
    GameScript s = AtTitle();
    s.click(930, 630).wait(10).click(920, 630).answer_query(yes);
    s.close().answer_query(true);
    GameRun run(box);
    run.script(s);
    const int status = run.run();
    EXPECT_TRUE(run.boxes().empty()) << run.report();
    return status;
  }
};

TEST_F(InitialiseRunTest, NoKeepsEveryByte) {
  const std::map<std::string, std::string> before = OtherFiles();
  ASSERT_EQ(Run(false), 0);
  EXPECT_EQ(OtherFiles(), before);
  const SystemData s = ReadSystem();
  EXPECT_EQ(s.lastSavedSlot, 1);
  EXPECT_EQ(s.quickSaveIndex, 2);
  EXPECT_EQ(s.lastSaveLoadPage, 3);
}

TEST_F(InitialiseRunTest, YesRemovesOnlyTheGamesOwnFiles) {
  std::map<std::string, std::string> expected = OtherFiles();
  for (const char* gone : {"gamesave.sav", "thumb001.thm", "thumb_old.thm", "ex005.exd"})
    ASSERT_EQ(expected.erase(gone), 1u) << gone;
  ASSERT_EQ(Run(true), 0);
  EXPECT_EQ(OtherFiles(), expected);
  EXPECT_TRUE(fs::is_symlink(box.save_folder() / "thumb003.thm"));
  EXPECT_TRUE(fs::is_directory(box.save_folder() / "thumb002.thm"));
  EXPECT_EQ(testenv::read_file(box.root() / "outside.thm"), "not the game's");
  const SystemData s = ReadSystem();
  EXPECT_EQ(s.lastSavedSlot, -1);
  EXPECT_EQ(s.quickSaveIndex, -1);
  EXPECT_EQ(s.lastSaveLoadPage, 0);
}

TEST_F(TitleRunTest, QuitAsksAndNoKeepsTheFocusWhileYesEndsTheGame) {
  GameScript s = AtTitle();
  for (int i = 0; i < 6; ++i) s.key("down").wait(2);  // the focus on quit
  s.wait(40);
  const int onQuit = s.frame() - 3;  // before the page key's press shows the pressed look
  // Chosen with the page key: asked on the panel and declined by the keys.
  s.key("mespg").wait(GameScript::kQueryFrames);
  const int asked = s.frame() - 1;
  s.key("right").wait(2).key("ok").wait(40);
  const int declined = s.frame() - 1;
  s.key("up").wait(40);  // from quit to the data menu: the focus stayed
  const int moved = s.frame() - 1;
  s.key("down").wait(2).key("mespg").answer_query_by_key(true);  // quit again, and yes
  GameRun run(box);
  run.script(s).frames(std::to_string(onQuit) + "," + std::to_string(asked) + "," +
                       std::to_string(declined) + "," + std::to_string(moved));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(run.boxes().empty()) << run.report();
  EXPECT_TRUE(testenv::demo_query_shown(run.frame(asked)));
  EXPECT_FALSE(testenv::demo_query_shown(run.frame(declined)));
  EXPECT_TRUE(testenv::probe(run.frame(onQuit), kQuitX, kCellY, kCellHover, kTolerance));
  // The Right key put the pointer on the panel's No, away from the menu, so no cell is lit; the
  // Up key then moves on from quit, where the focus stayed.
  EXPECT_TRUE(testenv::probe(run.frame(declined), kQuitX, kCellY, kCellNormal, kTolerance));
  EXPECT_TRUE(testenv::probe(run.frame(moved), kDataX, kCellY, kCellHover, kTolerance));
  EXPECT_TRUE(testenv::probe(run.frame(moved), kQuitX, kCellY, kCellNormal, kTolerance));
  EXPECT_TRUE(fs::exists(box.save_folder() / "system.dat"));
}

}  // namespace
