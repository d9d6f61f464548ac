// Whole-program runs through the name entry on screen: a scene that asks for the name and then
// shows a page with "@playername@" whose "ja" and "ja_alt" texts differ. The dialog is driven by
// the input script's text and keys, drawn over the frozen scene, and the name and language it
// gives are those the player meets on the next page and in the system data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "app/system_data.h"
#include "tests/support/demo_layout.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;
using testenv::TextBox;

constexpr int kPageFrames = 200;
// The scan codes of the keys the dialog is driven with.
constexpr int kEnter = 0x1C, kEscape = 0x01, kTab = 0x0F;
// The top band of the demo's first background, the scene the dialog is drawn over.
constexpr uint32_t kShopBand = 0xFF5A321Eu;

constexpr const char* kScenario =
    "languages EN ja ja_alt\nnarrator 0\nact A fallback\n"
    "part 0 0 plain \"Name\" ja \"名前\" ja_alt \"名前\" -> end\n"
    "  ShowImage 0\n"
    "  Wait 500\n"
    "  EnterName\n"
    "  ShowMessage \",Hello @playername@.\" ja \",短い頁。\" ja_alt "
    "\",@playername@さん、ようこそ。この頁はずっと長い文です。\"\n"
    "  ShowMessage \",Two.\" ja \",二\" ja_alt \",二\"\n"
    "  EndScene\n";

// The player name the save folder's system data holds.
std::string PlayerName(const Sandbox& box) {
  const auto files = box.save_files();
  if (!files.count("system.dat")) return "(no system.dat)";
  const std::string& bytes = files.at("system.dat");
  SystemData s;
  PersistentValues v;
  if (DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                       box.identity().title.c_str(), box.identity().mode.c_str(), &s,
                       &v) != SystemDataStatus::kLoaded)
    return "(unreadable)";
  return std::string(s.playerName, strnlen(s.playerName, sizeof s.playerName));
}

class NameEntryRunTest : public ::testing::Test {
 protected:
  NameEntryRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }

  void SetUp() override { ASSERT_TRUE(box.install_scenario(kScenario)); }

  // From the title into the scene, to the open dialog.
  static GameScript AtDialog() {
    GameScript s;
    s.wait(60).click(kNewGameX, kTitleMenuY).wait(120);
    return s;
  }

  struct Result {
    std::vector<Frame> dialog;
    Frame last;  // the last frame drawn before the quit question
    std::vector<Frame> frames;
    std::string name;
    std::string output;
  };

  // Reads the page after the dialog for `kPageFrames`, clicks when asked, then quits.
  Result Run(GameScript& s) {
    s.close().answer_query(true);
    GameRun run(box);
    run.script(s).frames("every 5");
    EXPECT_EQ(run.run(), 0) << run.report();
    Result r;
    r.dialog = run.dialog_frames();
    for (int n : run.frame_numbers()) {
      Frame f = run.frame(n);
      if (testenv::demo_query_shown(f)) break;
      r.frames.push_back(std::move(f));
    }
    if (!r.frames.empty()) r.last = r.frames.back();
    r.name = PlayerName(box);
    r.output = run.report();
    return r;
  }

  Sandbox box;
};

TEST_F(NameEntryRunTest, ATypedNameChoosesJaAltAndTheDefaultJaOnThePageAfter) {
  GameScript typed = AtDialog();
  typed.text("Taro").wait(4).scan_key(kEnter).wait(kPageFrames);
  const Result taro = Run(typed);
  EXPECT_EQ(taro.name, "Taro") << taro.output;
  // The dialog was drawn over the scene it froze: the scene's top band around it.
  ASSERT_FALSE(taro.dialog.empty()) << taro.output;
  EXPECT_TRUE(testenv::probe(taro.dialog.front(), 640, 10, kShopBand, 1));
  EXPECT_FALSE(testenv::probe(taro.dialog.front(), 640, 360, kShopBand, 8));

  // Default, then OK (Tab from the field reaches OK first, then Default; Enter on a focused
  // button presses it).
  GameScript def = AtDialog();
  def.scan_key(kTab).wait(2).scan_key(kTab).wait(2).scan_key(kEnter).wait(4);
  def.scan_key(kTab).wait(2).scan_key(kTab).wait(2).scan_key(kEnter).wait(kPageFrames);
  const Result standard = Run(def);
  EXPECT_EQ(standard.name, "ユウ") << standard.output;

  const TextBox a = testenv::window_text(taro.last), b = testenv::window_text(standard.last);
  ASSERT_FALSE(a.empty()) << taro.output;
  ASSERT_FALSE(b.empty()) << standard.output;
  EXPECT_GT(testenv::edge_distance(a, b), 20) << "ja_alt's long page against ja's short one";

  // Escape with the default name in place (the name the last run stored): "ja" again.
  GameScript escape = AtDialog();
  escape.scan_key(kEscape).wait(kPageFrames);
  const Result escaped = Run(escape);
  EXPECT_EQ(escaped.name, "ユウ") << escaped.output;
  EXPECT_LE(testenv::edge_distance(testenv::window_text(escaped.last), b), 2) << escaped.output;
}

TEST_F(NameEntryRunTest, ANameTooLongForTheSystemDataIsCutOnACharacterBoundary) {
  std::string name;
  for (int i = 0; i < 23; ++i) name += "あ";
  name += "a";  // 70 bytes
  GameScript s = AtDialog();
  s.text(name).wait(4).scan_key(kEnter).wait(kPageFrames);
  const Result r = Run(s);
  std::string expected;
  for (int i = 0; i < 21; ++i) expected += "あ";  // 63 bytes
  EXPECT_EQ(r.name, expected) << r.output;
}

TEST_F(NameEntryRunTest, TheEnterThatConfirmsTheNameDoesNotTurnThePage) {
  GameScript s = AtDialog();
  // Enter ("ok", the page key) held a while after it closed the dialog, as a player's press is.
  s.text("Taro").wait(4).key_down("ok").wait(8).key_up("ok").wait(kPageFrames);
  s.click(kSceneX, kSceneY).wait(kPageFrames);
  const Result r = Run(s);
  ASSERT_GE(r.frames.size(), 4u) << r.output;
  // The ja_alt page is shown at length before the click, and the click turns it.
  size_t shown = 0;
  const TextBox last = testenv::window_text(r.last);
  TextBox page;
  for (const Frame& f : r.frames) {
    const TextBox t = testenv::window_text(f);
    if (!t.empty() && t.right - t.left > 300) {
      ++shown;
      page = t;
    }
  }
  EXPECT_GT(shown, 20u) << "the long page was read" << r.output;
  ASSERT_FALSE(last.empty()) << r.output;
  EXPECT_GT(testenv::edge_distance(last, page), 20) << "the click turned to the second page" << r.output;
}

// An English player names the hero: the demo has no English variant for a named player, so
// every page after the name entry, and the next start, stay English.
constexpr const char* kEnglishScenario =
    "languages EN ja ja_alt\nnarrator 0\nact A fallback\n"
    "part 0 0 plain \"Name\" ja \"名前\" ja_alt \"名前\" -> end\n"
    "  ShowImage 0\n"
    "  Wait 500\n"
    "  EnterName\n"
    "  ShowMessage \",Hello @playername@, this English page is a long line.\" ja \",短い頁。\""
    " ja_alt \",短い頁。\"\n"
    "  EndScene\n";

TEST(NameEntryLanguageRun, AnEnglishPlayerStaysEnglishAfterTheNameEntryAndAtTheNextStart) {
  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  ASSERT_TRUE(box.install_scenario(kEnglishScenario));
  // A typed name, then at the next start the default kept (Escape).
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "a typed name" : "the next start, the name kept");
    GameScript s;
    s.wait(60).click(kNewGameX, kTitleMenuY).wait(120);
    if (typed)
      s.text("Taro").wait(4).scan_key(kEnter);
    else
      s.scan_key(kEscape);
    s.wait(kPageFrames).close().answer_query(true);
    GameRun run(box);
    // The locale names English; the second start takes the language "system.dat" keeps.
    run.script(s).frames("every 10").env("LANG", typed ? "en_US.UTF-8" : "C");
    ASSERT_EQ(run.run(), 0) << run.report();
    // The page: the last frame before the quit question.
    Frame page;
    for (int n : run.frame_numbers()) {
      Frame f = run.frame(n);
      if (testenv::demo_query_shown(f)) break;
      page = std::move(f);
    }
    const TextBox text = testenv::window_text(page);
    EXPECT_GT(text.right - text.left, 500) << "the English page: " << testenv::describe(text);
    EXPECT_EQ(PlayerName(box), "Taro");
    const std::string bytes = box.save_files().at("system.dat");
    SystemData system;
    PersistentValues values;
    ASSERT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               box.identity().title.c_str(), box.identity().mode.c_str(), &system,
                               &values),
              SystemDataStatus::kLoaded);
    EXPECT_STREQ(system.languageCode, "en");
  }
}

// A name holding the characters that open text codes ('$' size codes, '&' picture characters,
// '[' ruby groups) and a name of the same length without them: the demo's Japanese font gives
// every one of these characters the same advance, so where a name is shown as typed both take
// the same room.
constexpr const char* kCodeName = "Ta$ro&x;[y:z]";
constexpr const char* kPlainName = "TaSroAxBCyDzE";

constexpr const char* kCodeScenario =
    "languages EN ja ja_alt\nnarrator 0\nact A fallback\n"
    "part 0 0 plain \"Name\" ja \"名前\" ja_alt \"名前\" -> end\n"
    "  ShowImage 0\n"
    "  ShowMessage \",Before.\" ja \",前の頁。\" ja_alt \",前の頁。\"\n"
    "  EnterName\n"
    "  ShowMessage 1 \"@playername@,Hello @playername@.\" ja \"@playername@,@playername@さん。\""
    " ja_alt \"@playername@,@playername@さん、ようこそ。\"\n"
    "  ShowMessage \",Bad $x code $x.\" ja \",悪い$xコード$x。\" ja_alt \",悪い$xコード$x。\"\n"
    "  EndScene\n";

// Where the speaker's plate and the backlog's newest entry show their text.
constexpr int kPlateLeft = 60, kPlateTop = 515, kPlateRight = 600, kPlateBottom = 552;
constexpr int kBacklogLeft = 150, kBacklogTop = 550, kBacklogRight = 1100, kBacklogBottom = 630;

struct Shown {
  testenv::TextBox page, plate, backlog, loaded;
  std::string name;
  std::vector<testenv::BoxEntry> boxes;
  std::string report;
};

class NameCodesRun : public ::testing::Test {
 protected:
  // The name typed; its page looked at, the backlog over it, a quick save, the next page (with
  // an undefined code twice) and a quick load back to the name's page.
  static GameScript Script(const std::string& name) {
    GameScript s;
    s.wait(60).click(kNewGameX, kTitleMenuY).wait(200);
    s.click(kSceneX, kSceneY).wait(100);  // on to the name entry
    s.text(name).wait(4).scan_key(kEnter).wait(kPageFrames);
    s.wheel(120).wait(GameScript::kQueryFrames).wheel(-120).wait(GameScript::kQueryFrames);
    s.key("qsave").answer_query(true).wait(60);
    s.click(kSceneX, kSceneY).wait(kPageFrames);
    s.key("qload").answer_query(true).wait(kPageFrames);
    return s.close().answer_query(true);
  }

  // A frame of the scene (not the backlog, not a question) shows the shop's band.
  static bool Scene(const Frame& f) {
    return f.at(640, 10) == kShopBand && !testenv::demo_query_shown(f);
  }

  static Shown Run(Sandbox& box, const std::string& name) {
    box.skip_logos();
    EXPECT_TRUE(box.install_scenario(kCodeScenario));
    GameRun run(box);
    run.script(Script(name)).frames("every 10");
    Shown out;
    EXPECT_EQ(run.run(), 0) << run.report();
    out.report = run.report();
    out.boxes = run.boxes();
    out.name = PlayerName(box);
    std::vector<Frame> frames;
    for (int n : run.frame_numbers()) frames.push_back(run.frame(n));
    auto scene = [&](size_t i) { return Scene(frames[i]); };
    auto query = [&](size_t i) { return testenv::demo_query_shown(frames[i]); };
    size_t first = 0;
    while (first < frames.size() && !scene(first)) ++first;
    // The backlog covers the scene: its frames run from the first non-scene frame on.
    size_t b = first;
    while (b < frames.size() && (scene(b) || query(b))) ++b;
    size_t e = b;
    while (e < frames.size() && !scene(e) && !query(e)) ++e;
    size_t last = frames.size();
    while (last > 0 && !scene(last - 1)) --last;
    if (first == frames.size() || b == frames.size() || e - b < 3 || last == 0) {
      ADD_FAILURE() << "the page, the backlog or the loaded page was not found\n" << out.report;
      return out;
    }
    const Frame& page = frames[b - 1];
    out.page = testenv::window_text(page);
    out.plate = testenv::bright_box(page, kPlateLeft, kPlateTop, kPlateRight, kPlateBottom);
    out.backlog = testenv::bright_box(frames[(b + e) / 2], kBacklogLeft, kBacklogTop, kBacklogRight,
                                      kBacklogBottom);
    out.loaded = testenv::window_text(frames[last - 1]);
    // The next page was shown between the save and the load.
    bool next = false;
    for (size_t i = e; i < last; ++i)
      next = next ||
             (scene(i) && testenv::edge_distance(testenv::window_text(frames[i]), out.page) > 20);
    EXPECT_TRUE(next) << "the page after the name's was not shown\n" << out.report;
    return out;
  }
};

TEST_F(NameCodesRun, ATypedNameIsShownAsTypedAndAnUndefinedCodeIsBoxedOncePerPage) {
  Sandbox typedBox(Sandbox::Install::demo), plainBox(Sandbox::Install::demo);
  const Shown typed = Run(typedBox, kCodeName);
  const Shown plain = Run(plainBox, kPlainName);
  EXPECT_EQ(typed.name, kCodeName);
  EXPECT_EQ(plain.name, kPlainName);
  struct Place {
    const char* what;
    testenv::TextBox Shown::*box;
  };
  for (const Place& p : {Place{"page", &Shown::page}, Place{"plate", &Shown::plate},
                         Place{"backlog", &Shown::backlog}, Place{"loaded page", &Shown::loaded}}) {
    const testenv::TextBox& a = typed.*p.box;
    const testenv::TextBox& b = plain.*p.box;
    ASSERT_FALSE(a.empty() || b.empty()) << p.what << "\n" << typed.report << plain.report;
    // The same room across; '$' may reach a row higher than 'S'.
    EXPECT_TRUE(std::abs(a.left - b.left) <= 1 && std::abs(a.right - b.right) <= 1)
        << p.what << ": " << testenv::describe(a) << " against " << testenv::describe(b);
  }
  // The page with an undefined code twice, drawn frame after frame: one box, naming the code.
  for (const Shown* run : {&typed, &plain}) {
    ASSERT_EQ(run->boxes.size(), 1u) << testenv::describe(run->boxes);
    EXPECT_EQ(run->boxes[0].text, "未定義の制御コードです：$x");
  }
}

}  // namespace
