// Whole-program runs of the demo as a player gets it, by clicks alone: a new game's first pages,
// then every screen the message window and the title open (backlog, save, load, the four pages
// of the configuration, the title question, the extras); and the whole route played, with the
// map and its popup on the way and, after the end cards, every screen the extras menu then
// offers. Each tour is played in English and in Japanese at once; one frame of each screen is
// written to screen-tour/ in the build folder ("title.png", "title-ja.png"...), which the
// README's pictures are copied from (scripts/screen_tour.sh), and each is checked for the words
// its screen must carry, and in Japanese for words other than the English ones there.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <map>
#include <regex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/image/image.h"
#include "screens/music_mode.h"
#include "tests/support/demo_layout.h"
#include "tests/support/demo_pictures.h"
#include "tests/support/demo_route.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/game_run.h"
#include "tests/support/test_env.h"
#include "tools/demoart/gallery_art.h"
#include "tools/demoart/kgview_art.h"

namespace {

namespace layout = testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

struct Shot {
  std::string name;
  int frame;
};

// Whether the rectangle holds pixels of more than one colour: a chip with words, not a blank.
bool HasInk(const testenv::Frame& f, int l, int t, int r, int b) {
  const uint32_t first = f.at(l, t);
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      if (f.at(x, y) != first) return true;
  return false;
}

const std::filesystem::path& TourFolder() {
  static const fs::path out = fs::path(QUILLON_BINARY_DIR) / "screen-tour";
  return out;
}

// Writes each shot's frame to the tour's folder as a PNG, its name followed by the suffix.
void WriteShots(const GameRun& run, const std::vector<Shot>& shots, const std::string& suffix) {
  fs::create_directories(TourFolder());
  for (const Shot& sh : shots) {
    const testenv::Frame f = run.frame(sh.frame);
    ASSERT_EQ(1280, f.width) << sh.name;
    std::string error;
    EXPECT_TRUE(plat::save_png((TourFolder() / (sh.name + suffix + ".png")).string(),
                               {f.pixels.data(), f.width, f.height, f.width}, false, &error,
                               plat::PngCompression::kFast))
        << error;
  }
}

testenv::Frame ShotFrame(const GameRun& run, const std::vector<Shot>& shots,
                         const std::string& name) {
  for (const Shot& sh : shots)
    if (sh.name == name) return run.frame(sh.frame);
  ADD_FAILURE() << "no shot " << name;
  return testenv::Frame{};
}

// A rectangle of a shot where its screen must carry words.
struct WordPlace {
  const char* shot;
  int l, t, r, b;
};

void ExpectWords(const GameRun& run, const std::vector<Shot>& shots,
                 std::span<const WordPlace> words) {
  for (const WordPlace& w : words)
    EXPECT_TRUE(HasInk(ShotFrame(run, shots, w.shot), w.l, w.t, w.r, w.b))
        << w.shot << " has no words at " << w.l << "," << w.t;
}

// One tour played under a locale: its sandbox, its shots and its run.
struct Tour {
  Sandbox box{Sandbox::Install::demo_as_shipped};
  std::vector<Shot> shots;
  std::unique_ptr<GameRun> run;
  int status = -1;
};
struct Tongue {
  const char* locale;
  const char* suffix;  // of the pictures' names
  bool english;
};
constexpr Tongue kEnglish{"en_US.UTF-8", "", true}, kJapanese{"ja_JP.UTF-8", "-ja", false};

// Plays the tour that `play` scripts (filling the shots) under each of the locales at once, and
// writes its pictures.
std::vector<std::unique_ptr<Tour>> PlayTours(
    const std::function<GameScript(std::vector<Shot>&)>& play, std::chrono::seconds watchdog,
    const std::vector<Tongue>& tongues) {
  std::vector<std::unique_ptr<Tour>> tours;
  for (const Tongue& t : tongues) {
    auto tour = std::make_unique<Tour>();
    tour->box.skip_logos();
    const GameScript s = play(tour->shots);
    tour->run = std::make_unique<GameRun>(tour->box);
    std::string list;
    for (const Shot& sh : tour->shots) list += (list.empty() ? "" : ",") + std::to_string(sh.frame);
    tour->run->script(s).frames(list).start_time("2026-10-14 18:30:00").watchdog(watchdog);
    tour->run->env("LANG", t.locale);
    tours.push_back(std::move(tour));
  }
  std::vector<std::future<void>> running;
  for (auto& tour : tours)
    running.push_back(std::async(std::launch::async, [t = tour.get()] { t->status = t->run->run(); }));
  for (auto& r : running) r.get();
  for (size_t i = 0; i < tours.size(); ++i) {
    const Tour& tour = *tours[i];
    EXPECT_EQ(tour.status, 0) << tongues[i].locale << ": " << tour.run->report();
    EXPECT_TRUE(tour.run->boxes().empty()) << tongues[i].locale << ": " << tour.run->report();
    if (tour.status == 0) WriteShots(*tour.run, tour.shots, tongues[i].suffix);
  }
  return tours;
}

// The Japanese screens carry other words than the English ones at each place: an English label
// left on a Japanese sheet shows the same pixels there.
void ExpectJapaneseWords(const Tour& english, const Tour& japanese,
                         std::span<const WordPlace> words) {
  for (const WordPlace& w : words) {
    const testenv::Frame en = ShotFrame(*english.run, english.shots, w.shot),
                         ja = ShotFrame(*japanese.run, japanese.shots, w.shot);
    if (en.width == 0 || ja.width == 0) continue;
    bool differs = false;
    for (int y = w.t; y < w.b && !differs; ++y)
      for (int x = w.l; x < w.r && !differs; ++x) differs = en.at(x, y) != ja.at(x, y);
    EXPECT_TRUE(differs) << w.shot << " shows the English words at " << w.l << "," << w.t
                         << " in Japanese";
  }
}

TEST(ScreenTour, EveryScreenOpenedByClicksShowsItsWordsInBothLanguagesAndIsWrittenAsAPicture) {
  auto play = [](std::vector<Shot>& shots) {
  GameScript s = GameScript().wait(60);
  auto shot = [&](const std::string& name) { shots.push_back({name, s.frame() - 1}); };
  auto click = [&](int x, int y, int after) { s.click(x, y).wait(after); };
  shot("title");
  click(layout::kNewGameX, layout::kTitleMenuY, 240);
  // The pointer on the window shows its buttons.
  s.pointer(layout::kWindowX, layout::kWindowY).wait(30);
  shot("page");
  // Two more pages, so that the backlog has something to show.
  click(layout::kSceneX, layout::kSceneY, 150);
  click(layout::kSceneX, layout::kSceneY, 150);
  s.pointer(layout::kWindowX, layout::kWindowY).wait(20);
  click(924, 706, 40);  // the backlog button
  shot("backlog");
  click(1223, 674, 40);  // its close button
  s.pointer(layout::kWindowX, layout::kWindowY).wait(20);
  click(layout::kWindowSaveX, layout::kWindowButtonY, 60);
  click(layout::kSlotRowX, layout::kSlotRow0Y, GameScript::kQueryFrames);
  shot("save-question");
  click(GameScript::kQueryYesX, GameScript::kQueryButtonY, 90);
  s.pointer(layout::kSlotRowX, layout::kSlotRow0Y).wait(30);
  shot("save");
  click(1229, 680, 40);  // close
  click(layout::kWindowConfigX, layout::kWindowButtonY, 40);
  shot("config-text");
  click(735, 41, 30);
  shot("config-general");
  click(1007, 41, 30);
  shot("config-sound");
  click(1143, 41, 30);
  shot("config-shortcut");
  click(1169, 680, GameScript::kQueryFrames);  // back to the title, with its question
  shot("title-question");
  click(GameScript::kQueryYesX, GameScript::kQueryButtonY, 90);
  click(layout::kLoadX, layout::kTitleMenuY, 60);
  s.pointer(layout::kSlotRowX, layout::kSlotRow0Y).wait(30);
  shot("load");
  click(1229, 680, 40);
  click(layout::kExtrasX, layout::kTitleMenuY, 40);
  shot("extras");
  s.close().answer_query(true);
  return s;
  };
  const auto tours = PlayTours(play, GameRun::kWatchdog, {kEnglish, kJapanese});
  const Tour* english = tours[0].get();
  const Tour* japanese = tours[1].get();
  ASSERT_EQ(english->status, 0);
  ASSERT_EQ(japanese->status, 0);
  // Words where a player looks for them: the message window's quick-save button, the backlog's
  // close button, the save screen's mode label, tabs and close button, the configuration's tabs
  // and first option of each page, the question's Yes.
  const WordPlace words[] = {
      {"page", 566, 700, 617, 714},        {"backlog", 1208, 659, 1239, 690},
      {"save", 30, 26, 155, 58},           {"save", 1209, 659, 1250, 701},
      {"save", 555, 29, 585, 60},          {"config-text", 387, 112, 483, 135},
      {"config-general", 402, 102, 497, 125}, {"config-sound", 184, 259, 235, 277},
      {"config-shortcut", 210, 105, 600, 145}, {"title-question", 518, 281, 593, 307},
      {"load", 30, 26, 155, 58},
  };
  for (const Tour* tour : {english, japanese}) {
    ExpectWords(*tour->run, tour->shots, words);
    for (const char* question : {"save-question", "title-question"})
      EXPECT_TRUE(testenv::demo_query_shown(ShotFrame(*tour->run, tour->shots, question)));
  }
  // Each of them but the page tab's number is in words.
  std::vector<WordPlace> translated;
  for (const WordPlace& w : words)
    if (!(std::string(w.shot) == "save" && w.l == 555)) translated.push_back(w);
  ExpectJapaneseWords(*english, *japanese, translated);
  // A Japanese word too long for its square button at a size a player reads, the save screen's
  // "タイトル", takes two lines there: its ink is taller than one line of its face.
  const testenv::Frame save = ShotFrame(*japanese->run, japanese->shots, "save");
  EXPECT_TRUE(testenv::reads_as_glyph(save, {1151, 661, 37, 38}, save.at(1151, 661), 20));
}

// The frame shows the opaque pixels of a picture drawn with its top left at (x, y), where they
// fall on the screen; sampled every few pixels.
bool ShowsOpaquePixels(const testenv::Frame& frame, int x, int y, const testenv::Frame& picture) {
  int checked = 0;
  for (int j = 0; j < picture.height; j += 7)
    for (int i = 0; i < picture.width; i += 7) {
      const uint32_t p = picture.at(i, j);
      if (p >> 24 != 0xFF || x + i < 0 || y + j < 0 || x + i >= frame.width ||
          y + j >= frame.height)
        continue;
      if (!testenv::probe(frame, x + i, y + j, p, 3)) return false;
      ++checked;
    }
  return checked > 50;
}

// The viewer's buttons as drawn (the character buttons' cells lie 8 pixels inside their hit
// rectangles) and its counters' units digits.
struct Cell {
  int l, t, r, b;
};
std::vector<Cell> ViewerButtons() {
  std::vector<Cell> cells = {{596, 15, 643, 63},    {656, 15, 703, 63},   {716, 15, 763, 63},
                             {9, 352, 166, 385},    {9, 394, 166, 427},   {9, 436, 166, 469},
                             {1112, 672, 1211, 707}, {1229, 679, 1253, 703}};
  // The three named characters' buttons (the two slots past them are empty places).
  for (int y : {131, 212, 291}) cells.push_back({1176, y + 8, 1268, y + 68});
  for (int x : {113, 145, 232, 265})
    for (int y : {97, 139, 181, 223, 265}) cells.push_back({x, y, x + 26, y + 25});
  return cells;
}
// The side stories after a playthrough: quit, back, the second tab, the first tab's three
// stories.
constexpr Cell kStoryButtons[] = {{1146, 656, 1193, 704}, {1206, 656, 1253, 704},
                                  {548, 17, 650, 65},     {0, 91, 312, 125},
                                  {0, 127, 312, 161},     {0, 163, 312, 197}};

// The title's extras menu after a playthrough: each button's place on the menu row.
struct Extra {
  const char* shot;
  int x;
};
constexpr int kGalleryHoverX = 456 + 269 + 128, kGalleryHoverY = 105 + 72;
constexpr Extra kExtras[] = {{"gallery", 247},    {"scenes", 406},  {"music", 575},
                             {"endings", 743},    {"stories", 923}, {"viewer", 1090}};

// What the extras show after one playthrough: the gallery's pictures the route showed and the
// reminiscence's two seen scenes as small pictures (the scenes beside Yuki's portrait), the
// ending list's reels as pictures, and every number of the gallery, the reminiscence and the
// music mode as glyphs a player reads, not blocks.
void ExpectExtrasShowPicturesAndReadableNumbers(bool english, const testenv::Frame& gallery,
                                                const testenv::Frame& scenes,
                                                const testenv::Frame& endings,
                                                const testenv::Frame& music) {
  // Yuki's four slots, each shown on the way: her picture in the shop, the festival at dawn,
  // her face by lantern light and the shop at night; the slot's hover outline may cover its edge.
  const testenv::Frame cgThumbs = testenv::demo_work_picture("CGTM0100.png", english);
  for (int slot = 0; slot < 4; ++slot) {
    constexpr int kHoverEdge = 5;
    const int x = 456 + 269 * (slot % 3) + 3, y = 105 + 179 * (slot / 3) + 3;
    EXPECT_TRUE(testenv::shows_region(
        gallery, x + kHoverEdge, y + kHoverEdge, cgThumbs,
        {255 * (slot % 3) + kHoverEdge, 143 * (slot / 3) + kHoverEdge, 255 - 2 * kHoverEdge,
         143 - 2 * kHoverEdge}))
        << "gallery thumbnail " << slot;
    EXPECT_GT(testenv::colour_count(gallery, {x, y, 255, 143}), 12) << "gallery thumbnail " << slot;
  }

  const testenv::Frame thumbs = testenv::demo_work_picture("RMTM0100.png", english);
  for (int slot : {0, 1}) {
    const int x = 459 + 269 * slot, y = 108;
    EXPECT_TRUE(testenv::shows_region(scenes, x, y, thumbs, {255 * slot, 0, 255, 143}))
        << "scene thumbnail " << slot;
    EXPECT_GT(testenv::colour_count(scenes, {x, y, 255, 143}), 12) << "scene thumbnail " << slot;
  }
  // Yuki's standing picture where the portrait stands, clear of the tabs and the name plate.
  const testenv::Frame portraits = testenv::demo_work_picture("remichip2.png", english);
  EXPECT_TRUE(testenv::shows_region(scenes, 71 + 100, 79, portraits, {100, 0, 280, 560}, 3, 1000));

  for (int reel : {0, 1})
    EXPECT_GT(testenv::colour_count(endings, {156 + 330 * reel, 163, 310, 120}), 12)
        << "reel " << reel << " has a flat picture";

  // The completion: "100%" on the reminiscence (both seen) and on the gallery (the route shows
  // all seven of its pictures).
  constexpr int kPercentHeight = 24;
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(testenv::reads_as_glyph(scenes, {1083 + 44 * i, 20, 34, 43},
                                        demoart::kReminiscenceBaseColour, kPercentHeight));
    EXPECT_TRUE(testenv::reads_as_glyph(gallery, {1083 + 44 * i, 20, 34, 43},
                                        demoart::kGalleryBaseColour, kPercentHeight))
        << "gallery percentage digit " << i;
  }
  EXPECT_TRUE(testenv::reads_as_glyph(scenes, {1209, 20, 53, 43}, demoart::kReminiscenceBaseColour,
                                      kPercentHeight));
  EXPECT_TRUE(testenv::reads_as_glyph(gallery, {1209, 20, 53, 43}, demoart::kGalleryBaseColour,
                                      kPercentHeight));

  // The music mode's play time "0:00" and volume "10" on their plate: digits as tall as their
  // cells allow (17 and 8 rows); the song number before the title on the title's strip.
  constexpr uint32_t kPlate = 0xFF14141Eu;
  for (int x : {894, 914, 926})
    EXPECT_TRUE(testenv::reads_as_glyph(music, {x, 657, 12, 17}, kPlate, 13)) << "time at " << x;
  for (int x : {kSongVolumeDigitX[1], kSongVolumeDigitX[2]})
    EXPECT_TRUE(testenv::reads_as_glyph(
        music, {x, kSongVolumeDigitY, kSongVolumeDigitWidth, kSongVolumeDigitHeight}, kPlate, 9))
        << "volume at " << x;
  EXPECT_TRUE(testenv::reads_as_glyph(music, {397, 654, 48, 23}, music.at(396, 655), 11));
}

// The checks of one language's played tour.
void ExpectPlayedTour(const Tour& tour, bool english);
// A word no player should meet: a thing's generic name with a number ("Slot 3", "Story 1",
// "Extra 2", "Side story 1-2", "追加シナリオ1") or a builder's note.
bool IsPlaceholder(const std::string& word) {
  static const std::regex numbered(
      "^\\s*(slot|story|side story|extra|tab|reel|song|lantern song|tutorial|ending|append|movie|"
      "chapter|item|scene|page|button|label|character|picture|track|cg|voice)\\s*[0-9]+(-[0-9]+)?\\s*$",
      std::regex::icase);
  static const std::regex note("placeholder|todo|lorem|dummy|xxx", std::regex::icase);
  static const std::regex japanese(
      "^(スロット|サイドストーリー|ストーリー|追加シナリオ|チュートリアル|エンディング|ムービー|"
      "エクストラ|タブ|ボイス)([0-9]|０|１|２|３|４|５|６|７|８|９|-)+$");
  return std::regex_search(word, numbered) || std::regex_search(word, note) ||
         std::regex_search(word, japanese);
}

// The words of the demo's generated pictures, by picture: the list the generator writes beside
// them (a line a word: the picture's name, a tab, the word).
std::map<std::string, std::vector<std::string>> PictureWords(bool english) {
  std::map<std::string, std::vector<std::string>> words;
  const fs::path work = fs::path(QUILLON_BINARY_DIR) / "demo" / "work";
  const std::string list = testenv::read_file((english ? work : work / "ja") / "words.txt");
  size_t at = 0;
  while (at < list.size()) {
    const size_t end = std::min(list.find('\n', at), list.size());
    const std::string line = list.substr(at, end - at);
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) words[line.substr(0, tab)].push_back(line.substr(tab + 1));
    at = end + 1;
  }
  return words;
}

// Every picture an extra, a list, an end card or a logo shows carries words, none a placeholder;
// so do the titles and pages of the extras lists' scenario and the side stories' captions.
void ExpectNoPlaceholderWords(bool english) {
  const auto words = PictureWords(english);
  const char* const pictures[] = {
      "cgchip.png", "cgbase.bmp", "remibase.bmp", "songchip.png", "songchip2.png", "songchip3.png",
      "songchip4.png", "songchip5.png", "EDChip.png", "EDBase.bmp", "SSChip.png", "SSChip01.png",
      "SSChip11.png", "TutChip.png", "ASChip.png", "ASChip2.png", "kgchip.png", "kgbase.png",
      "BG500005.BMP", "BG500002.BMP", "BG500001.BMP", "logo_a.bmp", "logo_b1.bmp",
      "logo_b2.bmp", "CfgChip.png", "CFGSnd.png"};
  for (const char* picture : pictures) {
    const auto it = words.find(picture);
    if (it == words.end()) {
      ADD_FAILURE() << picture << " carries no words";
      continue;
    }
    for (const std::string& w : it->second)
      EXPECT_FALSE(IsPlaceholder(w)) << picture << " shows \"" << w << "\"";
  }
  // The scenario's quoted texts (part titles and pages in every language) and the captions.
  const std::string scenario = testenv::read_file(testenv::source_dir() / "demo" / "scenario" / "lists.scn");
  static const std::regex quoted("\"([^\"]*)\"");
  for (auto m = std::sregex_iterator(scenario.begin(), scenario.end(), quoted);
       m != std::sregex_iterator(); ++m) {
    std::string text = (*m)[1];
    if (const size_t comma = text.find(','); comma != std::string::npos) text.erase(0, comma + 1);
    EXPECT_FALSE(IsPlaceholder(text)) << "lists.scn: \"" << text << "\"";
  }
  const std::string hints = testenv::read_file(testenv::source_dir() / "demo" / "data" / "hint.txt");
  for (size_t at = 0; at < hints.size();) {
    const size_t end = std::min(hints.find('\n', at), hints.size());
    const std::string line = hints.substr(at, end - at);
    if (line.rfind("ss", 0) == 0)
      for (size_t from = line.find('=') + 1; from <= line.size();) {
        const size_t to = std::min(line.find('$', from), line.size());
        EXPECT_FALSE(IsPlaceholder(line.substr(from, to - from))) << "hint.txt: " << line;
        from = to + 1;
      }
    at = end + 1;
  }
}

TEST(ScreenTour, APlaceholderWordIsToldFromAName) {
  for (const char* w : {"Slot 3", "Story 1", "Extra 2", "Side story 1-2", "Lantern Song 12",
                        "Reel 1", "tab 4", "Voice 3", "追加シナリオ1", "サイドストーリー1-1",
                        "ボイス4", "TODO"})
    EXPECT_TRUE(IsPlaceholder(w)) << w;
  for (const char* w : {"Yuki", "Lantern", "Dawn over the Town", "1", "Music: Tomo", "The End",
                        "Snow on the Sill", "ランタン"})
    EXPECT_FALSE(IsPlaceholder(w)) << w;
}

TEST(ScreenTour, ThePlayedRouteShowsTheMapWithItsPopupAndThenEveryExtra) {
  const testenv::DemoRoute route = testenv::demo_route({'A', 9, 0});
  ASSERT_TRUE(route.error.empty()) << route.error;
  ASSERT_EQ(1, route.count(testenv::RouteStop::map));

  auto play = [&route](std::vector<Shot>& shots) {
  GameScript s = GameScript().wait(60);
  // No game frame runs while the name dialog is open, so from then on the game's frames are
  // behind the script's by the dialog's time (about 100). Each shot holds its screen for
  // kHold frames and takes the frame kLagRoom before the hold's end: whatever the lag up to
  // kLagRoom, the frame falls inside the hold.
  constexpr int kHold = 200, kLagRoom = 150;
  auto shot = [&](GameScript& g, const std::string& name) {
    g.wait(kHold);
    shots.push_back({name, g.frame() - 1 - kLagRoom});
  };
  auto rightClick = [&](int after) { s.button(1, true).wait(2).button(1, false).wait(after); };
  s.click(layout::kNewGameX, layout::kTitleMenuY);
  int festivalPages = 0;
  testenv::read_demo_route(s, route, [&](GameScript& g, const testenv::RouteStop& stop) {
    // The festival's pages: Yuki's with her cut-in at rest beside it, Sora's answer (the name
    // plate stays where Yuki's stood), and the cut-in animation's two bands, which sweep in
    // after Sora's page is clicked on (a frame whatever the lag is, inside its 270 frames).
    if (stop.part == testenv::PartId{'A', 11, 0}) {
      ++festivalPages;
      if (festivalPages == 2) shot(g, "cut-in");
      if (festivalPages == 3) {
        shot(g, "cut-in-sora");
        shots.push_back({"cut-in-bands", g.frame() + 60});
      }
    }
    if (stop.kind != testenv::RouteStop::map) return;
    g.pointer(stop.x, stop.y);
    shot(g, "map");
    g.click(layout::kMapMenuX, layout::kMapMenuY);
    shot(g, "map-popup");
    g.click(layout::kPopupX, layout::kPopupCloseY).wait(40);
  });
  // The end cards turn with a click each, and the title follows.
  for (int card = 0; card < 3; ++card) s.wait(90).click(layout::kSceneX, layout::kSceneY);
  s.wait(150);
  s.click(layout::kExtrasX, layout::kTitleMenuY);
  shot(s, "extras-unlocked");
  for (const Extra& e : kExtras) {
    s.click(e.x, layout::kTitleMenuY);
    // The viewer shows its first character from the start; the pointer rests on no button.
    if (std::string(e.shot) == "viewer") s.wait(60).pointer(900, 300);
    shot(s, e.shot);
    // The gallery's second picture under the pointer, in its hover frame.
    if (std::string(e.shot) == "gallery") {
      s.pointer(kGalleryHoverX, kGalleryHoverY);
      shot(s, "gallery-hover");
    }
    // A right click hides the viewer's panel; its Back button leaves it.
    if (std::string(e.shot) == "viewer")
      s.click(739, 39).wait(60);
    else
      rightClick(60);
  }
  // The route's ending replayed from the ending list: its first page, then the list again (the
  // pages turned by clicks where the list has no button), at rest and with the pointer back on
  // the ending.
  constexpr int kEnding0X = 100, kEnding0Y = 420, kOffButtonsX = 640, kOffButtonsY = 520;
  s.click(kExtras[3].x, layout::kTitleMenuY).wait(60);
  s.click(kEnding0X, kEnding0Y);
  shot(s, "ending-replay");
  for (int i = 0; i < 8; ++i) s.click(kOffButtonsX, kOffButtonsY).wait(40);
  shot(s, "endings-after-replay");
  s.pointer(kEnding0X, kEnding0Y);
  shot(s, "endings-hover");
  rightClick(60);
  // Yuki's first side story: a page of it; its route's end starts the game over.
  s.click(kExtras[4].x, layout::kTitleMenuY).wait(60);
  s.click(150, 108);
  shot(s, "side-story");
  for (int i = 0; i < 8; ++i) s.click(kOffButtonsX, kOffButtonsY).wait(40);
  s.wait(200);
  s.close().answer_query(true);
  return s;
  };
  const auto tours = PlayTours(play, std::chrono::seconds(400), {kEnglish, kJapanese});
  ASSERT_EQ(tours[0]->status, 0);
  ASSERT_EQ(tours[1]->status, 0);
  ExpectPlayedTour(*tours[0], true);
  ExpectPlayedTour(*tours[1], false);
  // Where the played route's screens and every extra carry words, the Japanese screens show
  // other words than the English ones: the map's places, the extras menu, the gallery's and
  // the reminiscence's tabs, group and scene titles, the music mode's tabs, songs, title strip
  // and credits, the ending list's headings, reels and hover band, the side stories' tab and
  // titles, the viewer's rows, names and words over them, a replayed ending's and a side
  // story's page.
  const WordPlace words[] = {
      {"map", 380, 265, 482, 295},          {"map", 960, 324, 1050, 354},
      {"extras-unlocked", 320, 612, 492, 661}, {"extras-unlocked", 504, 612, 646, 661},
      {"gallery", 349, 20, 445, 62},        {"gallery", 31, 90, 177, 132},
      {"gallery", 180, 650, 452, 710},      {"scenes", 459, 112, 545, 138},
      {"scenes", 349, 20, 445, 62},         {"music", 346, 17, 448, 65},
      {"music", 1151, 17, 1253, 65},        {"music", 186, 105, 318, 153},
      {"music", 806, 105, 938, 153},        {"music", 450, 654, 718, 677},
      {"music", 395, 683, 541, 704},        {"music", 267, 559, 344, 607},
      {"endings", 156, 70, 800, 108},       {"endings", 156, 117, 465, 159},
      {"endings", 31, 480, 300, 516},       {"endings", 31, 516, 800, 546},
      {"endings-hover", 37, 410, 420, 462}, {"stories", 440, 17, 542, 65},
      {"stories", 0, 91, 312, 125},         {"stories", 0, 163, 312, 197},
      {"viewer", 0, 97, 110, 120},          {"viewer", 1164, 88, 1276, 122},
      {"viewer", 1176, 299, 1268, 359},     {"viewer", 1112, 672, 1211, 707},
      {"ending-replay", 240, 565, 900, 605}, {"side-story", 240, 565, 900, 605},
  };
  ExpectJapaneseWords(*tours[0], *tours[1], words);
}

void ExpectPlayedTour(const Tour& tour, bool english) {
  const GameRun& run = *tour.run;
  const std::vector<Shot>& shots = tour.shots;
  auto frame = [&](const std::string& name) { return ShotFrame(run, shots, name); };

  // The map: its four places' name plates and the menu button carry words, and the town's
  // picture shows where no place lies (no character stands over it).
  const testenv::Frame map = frame("map");
  const testenv::Frame town = testenv::demo_work_picture("map.bmp", english);
  for (const auto& p :
       {std::pair{900, 420}, std::pair{640, 330}, std::pair{300, 560}, std::pair{753, 173}})
    EXPECT_TRUE(testenv::probe(map, p.first, p.second, town.at(p.first, p.second), 3))
        << p.first << "," << p.second;
  const WordPlace words[] = {
      {"map", 380, 265, 482, 295},        {"map", 960, 324, 1050, 354},
      {"map", 110, 388, 260, 418},        {"map", 500, 573, 620, 603},
      {"map", 1204, 676, 1254, 694},
  };
  ExpectWords(run, shots, words);
  // The popup's buttons at rest, each in its normal look from the popup's own sheet (the pointer
  // is on the map's menu button).
  const testenv::Frame popupSheet = testenv::demo_work_picture("popupchip.png", english);
  const int tops[] = {187, 239, 291, 342, 394, 446};
  for (int b = 0; b < 6; ++b)
    EXPECT_TRUE(testenv::shows_cell(frame("map-popup"), 1119, tops[b], popupSheet,
                                    {71, 276 + 90 * b, 161, 45}))
        << "popup button " << b;
  // The frozen map stays behind the popup.
  EXPECT_TRUE(testenv::probe(frame("map-popup"), 900, 420, town.at(900, 420), 3));

  const testenv::Frame yuki = testenv::demo_work_picture("yuki_a.png");
  EXPECT_TRUE(ShowsOpaquePixels(frame("cut-in"), 640 - yuki.width / 2, 260 - yuki.height / 2, yuki))
      << "Yuki's cut-in is not at its resting place while she speaks";

  // The cut-in animation's lower band sweeps over the message window's place with the window
  // put away, so no page's text lies under it: below the band the festival shows, as it does
  // between the bands.
  const testenv::Frame bands = frame("cut-in-bands");
  const uint32_t festival = bands.at(100, 360);
  EXPECT_TRUE(testenv::probe(bands, 100, 700, festival, 3)) << "the window is under the band";
  EXPECT_FALSE(testenv::probe(bands, 640, 450, festival, 3)) << "no band";

  // The viewer and the side stories: every button carries its words on a cell of its own.
  const testenv::Frame viewer = frame("viewer");
  for (const Cell& c : ViewerButtons())
    EXPECT_TRUE(testenv::labelled_cell(viewer, c.l, c.t, c.r, c.b)) << "viewer " << c.l << "," << c.t;
  for (int row = 0; row < 5; ++row)
    EXPECT_TRUE(HasInk(viewer, 210, 96 + 42 * row, 228, 120 + 42 * row)) << "counter " << row;
  EXPECT_TRUE(testenv::probe(viewer, 640, 600, kgview_art::Character(0, 0, 0, 0)))
      << "the chosen character stands in the preview";
  const testenv::Frame stories = frame("stories");
  for (const Cell& c : kStoryButtons)
    EXPECT_TRUE(testenv::labelled_cell(stories, c.l, c.t, c.r, c.b))
        << "stories " << c.l << "," << c.t;

  // Every extra opened from the menu: none shows the title's sky any more.
  for (const Extra& e : kExtras)
    EXPECT_FALSE(testenv::probe(frame(e.shot), layout::kTitleSkyX, layout::kTitleSkyY,
                                layout::kTitleSky, 4))
        << e.shot << " did not open";
  ExpectExtrasShowPicturesAndReadableNumbers(english, frame("gallery"), frame("scenes"), frame("endings"),
                                             frame("music"));
  ExpectNoPlaceholderWords(english);
}

}  // namespace
