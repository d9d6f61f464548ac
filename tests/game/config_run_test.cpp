// Whole-program runs of the demo's configuration screen: settings changed from the title (text
// options, a General option, a question switch, the text-speed slider dragged to its end) kept
// in "system.dat" with the previous file in its backup and shown again by a second run, and
// Default answered Yes putting the settings' defaults back and keeping the play's name, scenario
// variant and finish flag, and the screen
// closing at once over a message page when no face of its character set is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/save_data.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"

namespace {

namespace layout = testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The demo sheet's marker, the knob at rest and dragged, the value digits, the Text page's ground.
constexpr uint32_t kMarker = 0xFF3CAA5Au;
constexpr uint32_t kKnob = 0xFFF0F0FAu, kKnobDragged = 0xFFFFA028u;
constexpr uint32_t kDigit = 0xFFF8F0D0u, kTextGround = 0xFF322850u;

struct Point {
  int x, y;
};
// Points of the Text page's option pairs (left and right option of each row), and of the
// General page's screen-effect pair, near each option's left edge, clear of its words.
constexpr Point kTextLeft[5] = {{392, 116}, {392, 180}, {392, 260}, {392, 324}, {392, 388}};
constexpr Point kTextRight[5] = {{510, 116}, {510, 180}, {510, 260}, {510, 324}, {510, 388}};
constexpr Point kEffectsShown{407, 176}, kEffectsSkipped{525, 176};
constexpr Point kGeneralTab{735, 41}, kTextTab{871, 41}, kClose{1229, 680}, kDefault{78, 680};
constexpr Point kAskLoad{747, 179};  // the question switch of loading
constexpr Point kYes{GameScript::kQueryYesX, GameScript::kQueryButtonY};
constexpr Point kWindowConfig{layout::kWindowConfigX, layout::kWindowButtonY};
// The text-speed track's row, the knob at the track's right end and the units digit's ink.
constexpr int kSpeedY = 122, kKnobAtRightX = 1211;
constexpr Point kUnitsZeroInk{1230, 103};

class ConfigRunTest : public ::testing::Test {
 protected:
  ConfigRunTest() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }
  static GameScript ToConfiguration() {
    GameScript s = GameScript().wait(60);
    s.click(layout::kConfigX, layout::kTitleMenuY).wait(30);
    return s;
  }
  static void Click(GameScript& s, Point p, int after = 12) { s.click(p.x, p.y).wait(after); }
  SystemData ReadSystem(const char* name = "system.dat", PersistentValues* values = nullptr) {
    const std::string bytes = testenv::read_file(box.save_folder() / name);
    SystemData s;
    PersistentValues v;
    EXPECT_EQ(DecodeSystemData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                               box.identity().title.c_str(), box.identity().mode.c_str(), &s, &v),
              SystemDataStatus::kLoaded)
        << name;
    if (values) *values = v;
    return s;
  }
  Sandbox box;
};

TEST_F(ConfigRunTest, ChangedSettingsPersistAndShowInTheNextRun) {
  GameScript s = ToConfiguration();
  const int opened = s.frame() - 1;
  Click(s, kTextRight[0]);  // skip passes all text
  Click(s, kGeneralTab, 20);
  Click(s, kEffectsSkipped);
  Click(s, kAskLoad);
  Click(s, kTextTab, 20);
  const int beforeDrag = s.frame() - 1;
  s.pointer(1000, kSpeedY).wait(3).button(0, true).wait(3);
  s.pointer(1100, kSpeedY).wait(3).pointer(1275, kSpeedY).wait(2);
  const int dragged = s.frame();  // the button still held
  s.wait(4).button(0, false).wait(6);
  const int released = s.frame() - 1;
  Click(s, kClose, 30);
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(opened) + "," + std::to_string(beforeDrag) +
                                        "," + std::to_string(dragged) + "," +
                                        std::to_string(released));
  ASSERT_EQ(run.run(), 0) << run.report();

  // The Text page, every pair's marker at its stored value.
  const testenv::Frame page = run.frame(opened);
  EXPECT_TRUE(testenv::probe(page, 20, 600, kTextGround, 2));
  const bool rightMarked[5] = {false, false, false, false, true};
  for (int i = 0; i < 5; ++i) {
    const Point on = rightMarked[i] ? kTextRight[i] : kTextLeft[i];
    const Point off = rightMarked[i] ? kTextLeft[i] : kTextRight[i];
    EXPECT_TRUE(testenv::probe(page, on.x, on.y, kMarker, 2)) << "row " << i;
    EXPECT_FALSE(testenv::probe(page, off.x, off.y, kMarker, 2)) << "row " << i;
  }
  // The knob follows the drag to the right end, in its dragged look, and the digits to 0.
  EXPECT_FALSE(testenv::probe(run.frame(beforeDrag), kUnitsZeroInk.x, kUnitsZeroInk.y, kDigit, 2));
  const testenv::Frame drag = run.frame(dragged);
  EXPECT_TRUE(testenv::probe(drag, kKnobAtRightX, kSpeedY, kKnobDragged, 2));
  EXPECT_TRUE(testenv::probe(drag, kUnitsZeroInk.x, kUnitsZeroInk.y, kDigit, 2));
  EXPECT_TRUE(testenv::probe(run.frame(released), kKnobAtRightX, kSpeedY, kKnob, 2));

  const SystemData after = ReadSystem();
  EXPECT_EQ(1, after.skipOption);
  EXPECT_EQ(1, after.screenEffects);
  EXPECT_EQ(1, after.noQuery[2]);
  EXPECT_EQ(0, after.textSpeed);
  // The file before the last write is the backup.
  ASSERT_TRUE(fs::exists(box.save_folder() / "system.da0"));
  ReadSystem("system.da0");

  GameScript again = ToConfiguration();
  const int text = again.frame() - 1;
  Click(again, kGeneralTab, 20);
  const int general = again.frame() - 1;
  again.close().answer_query(true);
  GameRun second(box);
  second.script(again).frames(std::to_string(text) + "," + std::to_string(general));
  ASSERT_EQ(second.run(), 0) << second.report();
  EXPECT_TRUE(testenv::probe(second.frame(text), kTextRight[0].x, kTextRight[0].y, kMarker, 2));
  EXPECT_FALSE(testenv::probe(second.frame(text), kTextLeft[0].x, kTextLeft[0].y, kMarker, 2));
  EXPECT_TRUE(testenv::probe(second.frame(general), kEffectsSkipped.x, kEffectsSkipped.y, kMarker, 2));
  EXPECT_FALSE(testenv::probe(second.frame(general), kEffectsShown.x, kEffectsShown.y, kMarker, 2));
}

TEST_F(ConfigRunTest, DefaultAnsweredYesPutsTheDefaultsBack) {
  // A first run that opens and closes the screen leaves the file this one changes, with the
  // face the font list made current.
  {
    GameScript s = ToConfiguration();
    Click(s, kClose, 30);
    s.close().answer_query(true);
    GameRun first(box);
    first.script(s);
    ASSERT_EQ(first.run(), 0) << first.report();
  }
  SystemData changed = ReadSystem();
  const std::string face(changed.messageFontFace);
  // What the play chose: a name, the scenario's variant of the name entry, the finish option.
  std::snprintf(changed.playerName, sizeof changed.playerName, "%s", "Someone");
  std::snprintf(changed.languageCode, sizeof changed.languageCode, "%s", "ja_alt");
  changed.finishOption = 1;
  changed.textSpeed = 9;
  changed.windowOpacity = 40;
  changed.noQuery[5] = 1;
  PersistentValues values;
  values.globalFlags[9] = 1;
  const std::vector<uint8_t> bytes = EncodeSystemData(changed, values, changed.playTime, 0x2468ACE1u);
  testenv::write_file(box.save_folder() / "system.dat", std::string(bytes.begin(), bytes.end()));

  GameScript s = ToConfiguration();
  Click(s, kDefault, 40);
  Click(s, kYes, 40);
  const int reset = s.frame() - 1;
  Click(s, kClose, 30);
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).frames(std::to_string(reset));
  ASSERT_EQ(run.run(), 0) << run.report();
  EXPECT_TRUE(testenv::probe(run.frame(reset), kTextLeft[0].x, kTextLeft[0].y, kMarker, 2));

  PersistentValues afterValues;
  const SystemData after = ReadSystem("system.dat", &afterValues);
  EXPECT_EQ(2, after.textSpeed);
  EXPECT_EQ(85, after.windowOpacity);
  EXPECT_EQ(0, after.noQuery[5]);
  EXPECT_EQ(changed.displayMode, after.displayMode);
  EXPECT_EQ(face, std::string(after.messageFontFace));
  // Only the settings: the play's name, variant and finish flag are kept.
  EXPECT_STREQ("Someone", after.playerName);
  EXPECT_STREQ("ja_alt", after.languageCode);
  EXPECT_EQ(1, after.finishOption);
  EXPECT_EQ(1, afterValues.globalFlags[9]);
}

// Without a face of the character set the screen closes before it shows a page; the message
// window below keeps its buttons, so its configuration button answers again.
TEST_F(ConfigRunTest, WithoutAFaceTheMessageWindowKeepsItsButtons) {
  // The game's own faces, none of which has the GB2312 character set.
  const fs::path conf = box.root() / "no-gb2312.conf";
  testenv::write_file(conf,
                      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                      "<fontconfig>\n"
                      "  <dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                      "  <dir>/usr/share/fonts/opentype/ipafont-gothic</dir>\n"
                      "  <cachedir>" + (box.root() / "fc-cache").string() +
                          "</cachedir>\n</fontconfig>\n");
  GameScript s = GameScript().wait(60);
  s.click(layout::kNewGameX, layout::kTitleMenuY).wait(240);  // a new game up to its first page
  s.key("config").wait(40);
  s.click(kWindowConfig.x, kWindowConfig.y).wait(40);
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).answers({"ok", "ok", "ok"}).env("FONTCONFIG_FILE", conf.string());
  ASSERT_EQ(run.run(), 0) << run.report();
  int noFont = 0;
  for (const testenv::BoxEntry& b : run.boxes())
    noFont += box.is_message_text("cfgNoFontAvailable", b.text);
  EXPECT_EQ(2, noFont) << testenv::describe(run.boxes());
}

}  // namespace
