// Whole-program runs of a map scene: a scenario of its own whose first part ends in a map of
// type 1, its place buttons in their normal and hover looks, a destination asked for and
// reached once the leave frames have passed, the automatic save with its thumbnail; and the
// system popup over the map sliding in, saving through the save screen back to the map, and
// leaving for the title, its buttons cut from the window's sheet or from a sheet of its own;
// a cut-in and a glowing character's aura drawn again on the page after the map.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "platform/image/image.h"
#include "tests/support/demo_layout.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/game_run.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::FixturePicture;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// A scene that sets out and ends in a map of type 1 with two destinations in scene 1: part 15
// (the place of button 5) shows the hill, part 23 (button 6) the lantern shop.
constexpr char kScenario[] =
    "languages EN ja ja_alt\n"
    "narrator 0\n"
    "act A fallback\n"
    "part 0 0 plain \"Setting out\" -> A 0 1\n"
    "  ShowImage 1\n"
    "part 0 1 map 1 \"At the crossroads\" -> A 1 [15 23]\n"
    "  Nop\n"
    "part 1 15 plain \"The hill\" -> end\n"
    "  ShowImage 2\n"
    "  ShowMessage \",Up the hill.\"\n"
    "part 1 23 plain \"The shop\" -> end\n"
    "  ShowImage 0\n"
    "  ShowMessage \",Back at the shop.\"\n";

// The map's own colours: the picture, and the cells of the sheets its type-1 buttons use.
constexpr uint32_t kMapColour = 0xFF2E6B3Au;
constexpr uint32_t kPlace0Normal = 0xFFC03020u, kPlace0Hover = 0xFFF08070u;
constexpr uint32_t kPlace1Normal = 0xFF2040C0u, kPlace1Hover = 0xFF80A0F0u;
constexpr uint32_t kMenuNormal = 0xFFD0D020u;
// Type 1's buttons 5 and 6 and the menu: a point inside each hit rectangle.
constexpr int kPlace0X = 544, kPlace0Y = 496;
constexpr int kPlace1X = 203, kPlace1Y = 165;
constexpr int kMenuX = 1229, kMenuY = 674;
// Where the map shows only its picture: no button, and the place of unused destination 2.
constexpr int kBareX = 20, kBareY = 700;
constexpr int kPlace2X = 1118, kPlace2Y = 385;

// The popup's cells of the window sheet, and a point on each button's column.
constexpr uint32_t kSaveCell = 0xFFE07010u, kTitleCell = 0xFF10B0E0u;
constexpr int kPopupX = 1200, kSaveY = 210, kTitleY = 364;

// The top band of the shop's picture.
constexpr uint32_t kShopBand = 0xFF5A321Eu;

class MapRunTest : public ::testing::Test {
 protected:
  MapRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
    // Every question comes as its yes/no box, whatever pictures the demo has for the panel.
    box.use_query_boxes();
    InstallScenario();
    InstallPictures();
  }
  void InstallScenario() { ASSERT_TRUE(box.install_scenario(kScenario)); }
  void InstallPictures() {
    box.set_sheet("chip.fpk", "map.bmp", FixturePicture(1280, 720, kMapColour).png());
    FixturePicture map(1024, 1024, 0x00000000u);
    map.fill({0, 0, 64, 64}, kMenuNormal).fill({0, 64, 64, 64}, 0xFFFFFF80u);
    box.set_sheet("chip.fpk", "map.kg", map.kg());
    // Type 1: destination 0 at 281,0 (hover 281,305), destination 1 at 698,0 (hover 698,317).
    FixturePicture map2(1024, 1024, 0x00000000u);
    map2.fill({281, 0, 417, 305}, kPlace0Normal).fill({281, 305, 417, 305}, kPlace0Hover);
    map2.fill({698, 0, 273, 317}, kPlace1Normal).fill({698, 317, 273, 317}, kPlace1Hover);
    box.set_sheet("chip.fpk", "map2.kg", map2.kg());
    box.set_sheet("chip.fpk", "map3.kg", FixturePicture(1024, 1024, 0x00000000u).kg());
    // The popup's normal cells of save (71,276) and title (71,546) on the window sheet.
    FixturePicture chips(1024, 1024, 0xFF404040u);
    chips.fill({71, 276, 162, 45}, kSaveCell).fill({71, 546, 162, 45}, kTitleCell);
    box.set_sheet("chip.fpk", "MesChip.kg", chips.kg());
    // Without a sheet of its own the popup cuts its buttons from the window's sheet.
    box.remove_sheet("chip.fpk", "popupchip.kg");
  }
  bool Record(int slot, GameSaveRecord* r) {
    const std::string bytes = testenv::read_file(box.save_folder() / "gamesave.sav");
    SaveFileImage im;
    if (im.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())) != SaveFileStatus::kOk) return false;
    const int e = im.Find(slot);
    uint8_t entry[kSaveEntrySize];
    return e >= 0 && im.ReadEntry(uint32_t(e), entry) && OpenSaveEntry(entry, r);
  }
  // From a new game to the map, the pointer resting where no button is.
  static GameScript ToMap() {
    GameScript s;
    s.wait(60).click(kNewGameX, kTitleMenuY).wait(120);
    s.pointer(kBareX, kBareY).wait(40);
    return s;
  }
  // A frame drawn a little before the script's cursor, so that the event at the cursor has
  // not reached it.
  static int Seen(const GameScript& s) { return s.frame() - 4; }
  Sandbox box;
};

TEST_F(MapRunTest, ADestinationIsAskedForAndReachedOnceTheLeaveFramesHavePassed) {
  GameScript s = ToMap();
  const int shown = Seen(s);
  s.pointer(kPlace1X, kPlace1Y).wait(40);
  const int hovered = Seen(s);
  // Answered on the click's release: the map stays for 60 frames more.
  s.click(kPlace1X, kPlace1Y).wait(50);
  const int leaving = s.frame();
  s.wait(40);
  const int arrived = s.frame();
  s.close();
  GameRun run(box);
  run.script(s).answers({"ok", "ok"}).frames(std::to_string(shown) + "," +
                                             std::to_string(hovered) + "," +
                                             std::to_string(leaving) + "," +
                                             std::to_string(arrived));
  ASSERT_EQ(run.run(), 0) << run.report();

  const Frame map = run.frame(shown);
  EXPECT_TRUE(testenv::probe(map, kBareX, kBareY, kMapColour));
  EXPECT_TRUE(testenv::probe(map, kPlace0X, kPlace0Y, kPlace0Normal));
  EXPECT_TRUE(testenv::probe(map, kPlace1X, kPlace1Y, kPlace1Normal));
  EXPECT_TRUE(testenv::probe(map, kMenuX, kMenuY, kMenuNormal));
  EXPECT_TRUE(testenv::probe(map, kPlace2X, kPlace2Y, kMapColour));  // destination 2 is unused
  const Frame hover = run.frame(hovered);
  EXPECT_TRUE(testenv::probe(hover, kPlace1X, kPlace1Y, kPlace1Hover));
  EXPECT_TRUE(testenv::probe(hover, kPlace0X, kPlace0Y, kPlace0Normal));
  // Answered, the map stays for its leave frames; then part 23's picture.
  EXPECT_TRUE(testenv::probe(run.frame(leaving), kBareX, kBareY, kMapColour));
  EXPECT_TRUE(testenv::probe(run.frame(arrived), 640, 10, kShopBand, 1));

  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 2u) << testenv::describe(boxes);  // the destination, then quitting
  EXPECT_EQ(boxes[0].buttons(), "OK Cancel");

  // The automatic save of the map: the ring's first slot, with the map as its thumbnail.
  GameSaveRecord r;
  ASSERT_TRUE(Record(136, &r));
  const std::string thumb = testenv::read_file(box.save_folder() / "thumb136.thm");
  Frame picture;
  ASSERT_TRUE(plat::decode_image(thumb.data(), thumb.size(), &picture));
  EXPECT_EQ(1280, picture.width);
  EXPECT_EQ(720, picture.height);
  EXPECT_TRUE(testenv::probe(picture, kBareX, kBareY, kMapColour, 8));
}

// The leftmost column of a row, right of x 1100, that shows the colour; 1280 when none does.
int LeftEdge(const Frame& f, int y, uint32_t colour) {
  for (int x = 1100; x < 1280; ++x)
    if ((f.at(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) return x;
  return 1280;
}

TEST_F(MapRunTest, ThePopupSlidesInSavesThroughTheSaveScreenAndLeavesForTheTitle) {
  GameScript s = ToMap();
  const int beforePopup = Seen(s);
  s.button(1, true).wait(3).button(1, false);
  const int released = s.frame();
  s.wait(12);
  s.click(kPopupX, kSaveY).wait(40);
  s.click(kSlotRowX, kSlotRow0Y).wait(40);
  s.button(1, true).wait(3).button(1, false).wait(40);
  const int backOnMap = s.frame();
  s.button(1, true).wait(3).button(1, false).wait(20);
  s.click(kPopupX, kTitleY).wait(90);
  const int title = s.frame();
  s.close();

  // The slide's frames, up to the one before the pointer goes to the save button.
  constexpr int kSlideFrames = 12;
  std::string frames = std::to_string(beforePopup);
  for (int f = released; f < released + kSlideFrames; ++f) frames += "," + std::to_string(f);
  frames += "," + std::to_string(backOnMap) + "," + std::to_string(title);
  GameRun run(box);
  run.script(s).answers({"ok", "ok"}).frames(frames);
  ASSERT_EQ(run.run(), 0) << run.report();

  EXPECT_EQ(1280, LeftEdge(run.frame(beforePopup), kSaveY, kSaveCell));
  // The save button's left edge frame by frame: in from the right edge, always moving left,
  // passing through the way, at rest on x 1119.
  std::vector<int> edges;
  for (int f = released; f < released + kSlideFrames; ++f)
    edges.push_back(LeftEdge(run.frame(f), kSaveY, kSaveCell));
  EXPECT_EQ(1280, edges.front()) << testing::PrintToString(edges);
  EXPECT_EQ(1119, edges.back()) << testing::PrintToString(edges);
  int between = 0;
  for (size_t k = 1; k < edges.size(); ++k) {
    EXPECT_LE(edges[k], edges[k - 1]) << testing::PrintToString(edges);
    between += edges[k] > 1119 && edges[k] < 1280 && edges[k] != edges[k - 1];
  }
  EXPECT_GE(between, 4) << testing::PrintToString(edges);
  // The frozen map stays behind the menu.
  EXPECT_TRUE(testenv::probe(run.frame(released + kSlideFrames - 1), kBareX, kBareY, kMapColour));

  // Saved into row 0, the save screen closed: the map again, its buttons in place.
  const Frame map = run.frame(backOnMap);
  EXPECT_TRUE(testenv::probe(map, kBareX, kBareY, kMapColour));
  EXPECT_TRUE(testenv::probe(map, kPlace0X, kPlace0Y, kPlace0Normal));
  EXPECT_EQ(1280, LeftEdge(map, kSaveY, kSaveCell));
  GameSaveRecord r;
  EXPECT_TRUE(Record(0, &r));
  EXPECT_TRUE(fs::exists(box.save_folder() / "thumb000.thm"));

  EXPECT_TRUE(testenv::probe(run.frame(title), kTitleSkyX, kTitleSkyY, kTitleSky, 1));
  // An empty row is saved without a question; the first box is the title's question, then the
  // title's own quitting.
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_GE(boxes.size(), 2u) << testenv::describe(boxes);
  EXPECT_EQ(boxes[0].buttons(), "OK Cancel") << testenv::describe(boxes);
}

// A game with a sheet of the popup's own: the buttons are cut from it, at the same cells, and
// not from the message window's sheet.
TEST_F(MapRunTest, ThePopupCutsItsButtonsFromItsOwnSheetWhenTheGameHasOne) {
  constexpr uint32_t kOwnSave = 0xFF30C060u, kOwnTitle = 0xFFC030A0u;
  FixturePicture own(256, 832, 0xFF202020u);
  own.fill({71, 276, 162, 45}, kOwnSave).fill({71, 546, 162, 45}, kOwnTitle);
  box.set_sheet("chip.fpk", "popupchip.kg", own.kg());
  GameScript s = ToMap();
  s.button(1, true).wait(3).button(1, false).wait(40);
  const int open = Seen(s);
  s.close();
  GameRun run(box);
  run.script(s).answers({"ok"}).frames(std::to_string(open));
  ASSERT_EQ(run.run(), 0) << run.report();
  const Frame popup = run.frame(open);
  EXPECT_EQ(1119, LeftEdge(popup, kSaveY, kOwnSave));
  EXPECT_EQ(1119, LeftEdge(popup, kTitleY, kOwnTitle));
  EXPECT_EQ(1280, LeftEdge(popup, kSaveY, kSaveCell));
  EXPECT_EQ(1280, LeftEdge(popup, kTitleY, kTitleCell));
}

// The configuration opened from the popup over the map and closed again: the map runs on
// without the popup, its place buttons answering the pointer.
TEST_F(MapRunTest, TheConfigurationFromThePopupClosesBackToTheMap) {
  constexpr int kConfigY = 313;  // the popup's configuration button
  constexpr int kCloseX = 1229, kCloseY = 680;  // the configuration's Close
  constexpr uint32_t kTextPage = 0xFF322850u;   // the demo's Text page ground
  GameScript s = ToMap();
  s.button(1, true).wait(3).button(1, false).wait(20);
  s.click(kPopupX, kConfigY).wait(40);
  const int config = Seen(s);
  s.click(kCloseX, kCloseY).wait(40);
  s.pointer(kBareX, kBareY).wait(40);
  const int map = Seen(s);
  s.pointer(kPlace0X, kPlace0Y).wait(40);
  const int hovered = Seen(s);
  s.close();
  GameRun run(box);
  run.script(s).answers({"ok", "ok"}).frames(std::to_string(config) + "," + std::to_string(map) +
                                              "," + std::to_string(hovered));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(testenv::probe(run.frame(config), 20, 600, kTextPage, 2));
  const Frame back = run.frame(map);
  EXPECT_TRUE(testenv::probe(back, kBareX, kBareY, kMapColour));
  EXPECT_TRUE(testenv::probe(back, kPlace0X, kPlace0Y, kPlace0Normal));
  EXPECT_EQ(1280, LeftEdge(back, kSaveY, kSaveCell));  // no popup
  EXPECT_TRUE(testenv::probe(run.frame(hovered), kPlace0X, kPlace0Y, kPlace0Hover));
  // The way into the configuration speaks its system voice, which every speaker of the demo
  // has: the one box is the quit question.
  const std::vector<testenv::BoxEntry> boxes = run.boxes();
  ASSERT_EQ(boxes.size(), 1u) << testenv::describe(boxes);
  EXPECT_EQ(boxes[0].buttons(), "OK Cancel") << testenv::describe(boxes);
}

// A cut-in and a glowing character rest on the scene through a map: the map's sheets take the
// image slots of the cut-in's picture and of the aura's mask, so the map shows no piece of its
// sheet where the cut-in rests, and the page after the map shows both again.
TEST_F(MapRunTest, TheCutInAndTheAuraDrawAgainOnThePageAfterTheMap) {
  constexpr uint32_t kCutInColour = 0xFF20C0A0u, kAuraColour = 0xFFE0C020u;
  box.set_member("cg.fpk", "yuki_a.kg", FixturePicture(300, 400, kCutInColour).kg());
  box.set_member("chip.fpk", "kiaiyuge.kg", FixturePicture(200, 300, kAuraColour).kg());
  box.set_member("chip.fpk", "kiaiyuge_mask.kg", FixturePicture(200, 300, 0xFFFFFFFFu).kg());
  ASSERT_TRUE(box.install_scenario(
      "languages EN ja ja_alt\n"
      "narrator 0\n"
      "act A fallback\n"
      "part 0 0 plain \"Setting out\" -> A 0 1\n"
      "  ShowImage 1\n"
      "  ShowImage 12 pos 0\n"
      "  Extended AuraOn 0\n"
      "  ShowKGCutIn 10 0 0\n"
      "  ShowMessage \",On the road.\"\n"
      "part 0 1 map 1 \"At the crossroads\" -> A 1 [15 23]\n"
      "  Nop\n"
      "part 1 15 plain \"The hill\" -> end\n"
      "  ShowMessage \",Up the hill.\"\n"
      "part 1 23 plain \"The shop\" -> end\n"
      "  ShowImage 0\n"
      "  ShowMessage \",Back at the shop.\"\n"));
  // The aura's mask level goes round in 60 frames; it shows its own colour in the half of them
  // where the level is high. Every third frame of a round is looked at.
  constexpr int kCycle = 60, kEvery = 3, kLooks = kCycle / kEvery;
  GameScript s;
  s.wait(60).click(kNewGameX, kTitleMenuY).wait(120);
  const int road = s.frame();
  s.wait(kCycle).click(kSceneX, kSceneY).wait(120);
  const int onMap = s.frame();
  s.pointer(kBareX, kBareY).wait(40);
  s.click(kPlace1X, kPlace1Y).wait(120);
  const int shop = s.frame();
  s.wait(kCycle).close();
  std::string frames;
  for (int f = 0; f < kCycle; f += kEvery)
    frames += std::to_string(road + f) + "," + std::to_string(shop + f) + ",";
  frames += std::to_string(road + kCycle - 1) + "," + std::to_string(shop + kCycle - 1);
  frames += "," + std::to_string(onMap);
  GameRun run(box);
  run.script(s).answers({"ok", "ok"}).frames(frames);
  ASSERT_EQ(run.run(), 0) << run.report();
  // Where the cut-in rests, the map is its own picture (a strip of the second sheet showed).
  EXPECT_TRUE(testenv::probe(run.frame(onMap), 780, 200, kMapColour, 2));
  // Where the aura hangs from the top edge over the character at x 320, clear of the cut-in.
  auto glowing = [&](int from) {
    int n = 0;
    for (int f = from; f < from + kCycle; f += kEvery)
      n += testenv::probe(run.frame(f), 320, 20, kAuraColour, 2);
    return n;
  };
  ASSERT_TRUE(testenv::probe(run.frame(road + kCycle - 1), 640, 260, kCutInColour, 2));
  ASSERT_GE(glowing(road), kLooks / 3);
  // After the map: the shop's page, with the cut-in and the aura as they were.
  const Frame after = run.frame(shop + kCycle - 1);
  EXPECT_TRUE(testenv::probe(after, 640, 10, kShopBand, 1));
  EXPECT_TRUE(testenv::probe(after, 640, 260, kCutInColour, 2));
  EXPECT_GE(glowing(shop), kLooks / 3);
}

}  // namespace
