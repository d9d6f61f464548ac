// Whole-program runs of the opening logos over the demo install: each logo's first and last
// frames as its time, voice or a press decides them, the same frames in two runs; the demo's
// logo voice chosen by the date; and the boxes of a missing or broken logo list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/game_run.h"
#include "tests/support/in_process_game.h"

namespace {

using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// A screen-size BMP of one colour, the kind of picture the logos show.
std::string FlatBmp(uint32_t rgb) {
  const int w = 1280, h = 720;
  std::string out = "BM";
  auto put = [&out](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char(v >> (8 * i)));
  };
  const uint32_t data = uint32_t(w * 3 * h);
  put(54 + data, 4), put(0, 4), put(54, 4), put(40, 4), put(w, 4), put(h, 4);
  put(1, 2), put(24, 2), put(0, 4), put(data, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  for (int i = 0; i < w * h; ++i) put(rgb, 3);  // blue, green, red in the file's order
  return out;
}

std::string Logo(const std::string& picture, int ms, const std::string& voice, bool skippable) {
  return "logo\r\n{\r\nimage\r\n{\r\n" + picture + "\r\n}\r\nvoice\r\n{\r\n" + voice +
         "\r\n}\r\ntime\r\n{\r\n" + std::to_string(ms) + "\r\n}\r\n" +
         (skippable ? "skippable\r\n" : "") + "}\r\n";
}

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kOne = 0xFFC02020u, kTwo = 0xFF20C020u, kThree = 0xFF2020C0u;

uint32_t Centre(const GameRun& run, int frame) { return run.frame(frame).at(640, 360); }

// A message of the language the demo starts in (ja), as its boxes show it.
std::string DemoMessage(const Sandbox& box, const std::string& key) {
  const std::string& table = box.members("data.fpk").at("messages_ja.txt");
  const std::string head = key + "=";
  for (size_t at = 0; at < table.size();) {
    size_t end = table.find('\n', at);
    if (end == std::string::npos) end = table.size();
    std::string line = table.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(head, 0) == 0) return line.substr(head.size());
    at = end + 1;
  }
  ADD_FAILURE() << "no message " << key;
  return key;
}

// The PNG bytes of every frame a run wrote, by number.
std::map<int, std::string> FrameFiles(const GameRun& run) {
  std::map<int, std::string> out;
  for (int f : run.frame_numbers()) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%06d.png", f);
    out[f] = testenv::read_file(run.folder() / "frames" / name);
  }
  return out;
}

bool Shown(const std::vector<int>& frames, int f) {
  return std::find(frames.begin(), frames.end(), f) != frames.end();
}

// Three logos of flat pictures with the demo's voices of known lengths (9100: 1.5 s, 9102: 1 s,
// 9101: 3 s): the first may not be skipped and outlasts its 1 s by its voice, the second runs
// its 2 s, the third is cut short by a press during its voice.
void ThreeLogos(Sandbox& box) {
  box.set_member("chip.fpk", "one.bmp", FlatBmp(0xC02020));
  box.set_member("chip.fpk", "two.bmp", FlatBmp(0x20C020));
  box.set_member("chip.fpk", "three.bmp", FlatBmp(0x2020C0));
  box.set_member("data.fpk", "logo.conf",
                 Logo("one.bmp", 1000, "1,9100", false) + Logo("two.bmp", 2000, "1,9102", true) +
                     Logo("three.bmp", 5000, "1,9101", true));
}

constexpr const char* kLogoFrames =
    "0,1,21,22,59,60,155,156,157,194,195,276,277,278,315,316,398,399,400,401,402,403,404";

}  // namespace

TEST(LogoRunTest, EachLogoRunsFromItsFadeToItsTimeVoiceOrPressThenTheTitleAndTwoRunsMatch) {
  std::map<int, std::string> files[2];
  for (auto& out : files) {
    Sandbox box(Sandbox::Install::demo);
    ThreeLogos(box);
    GameRun run(box);
    // The press is the script's frame 400, which the game polls in its frame 399.
    run.script(GameScript().at_frame(400).button(0, true).wait(2).button(0, false).wait(60).close().answer_query(true))
        .frames(kLogoFrames)
        .start_time("2026-05-01 12:00:00");
    ASSERT_EQ(run.run(), 0) << run.report();
    const std::vector<int> shown = run.frame_numbers();
    // Frame 0 leaves the start stage; the logos begin in frame 1 on white, and the first fades
    // in over 39 frames from frame 21.
    for (int f : {1, 21}) EXPECT_EQ(Centre(run, f), kWhite) << f;
    for (int f : {22, 59}) {
      EXPECT_NE(Centre(run, f), kWhite) << f;
      EXPECT_NE(Centre(run, f), kOne) << f;
    }
    EXPECT_EQ(Centre(run, 60), kOne);
    // Its voice starts in frame 61 and has played its 1.5 s (94 frames) by frame 155, after its
    // own second: the second logo starts in 156 over the last frame of the first.
    EXPECT_EQ(Centre(run, 155), kOne);
    EXPECT_EQ(Centre(run, 156), kOne);
    EXPECT_NE(Centre(run, 157), kOne);
    EXPECT_NE(Centre(run, 194), kTwo);
    EXPECT_EQ(Centre(run, 195), kTwo);
    // Its 2 s (120 frames) outlast its 1 s voice: the third starts in 277.
    EXPECT_EQ(Centre(run, 276), kTwo);
    EXPECT_EQ(Centre(run, 277), kTwo);
    EXPECT_NE(Centre(run, 278), kTwo);
    EXPECT_NE(Centre(run, 315), kThree);
    EXPECT_EQ(Centre(run, 316), kThree);
    // The press in 399 ends it during its voice; 400 and 401 leave, 402 holds the last frame
    // and loads the title, which draws from 404 on.
    for (int f : {398, 399, 400, 401}) EXPECT_EQ(Centre(run, f), kThree) << f;
    EXPECT_FALSE(Shown(shown, 402));
    EXPECT_FALSE(Shown(shown, 403));
    EXPECT_TRUE(Shown(shown, 404));
    // The quit question is asked on its panel, answered by the script's click.
    EXPECT_TRUE(run.boxes().empty()) << run.report();
    out = FrameFiles(run);
  }
  ASSERT_EQ(files[0].size(), files[1].size());
  for (const auto& [f, bytes] : files[0]) EXPECT_TRUE(files[1][f] == bytes) << "frame " << f;
}


TEST(LogoRunTest, TheDemoLogoSpeaksItsNewYearLineOnlyOnTheFirstOfJanuary) {
  // The demo's first logo: 3 s; its undated lines (1.5 s) end before its time, its line of
  // 1 January (3 s, from frame 61) ends in frame 249 and so holds it longer.
  constexpr uint32_t kGround = 0xFF101840u;  // the first logo's ground, seen at a corner
  const struct {
    const char* day;
    int lastFrame;  // of the first logo; the second starts in the next over it
  } cases[] = {{"2026-12-31 12:00:00", 181}, {"2027-01-01 12:00:00", 249},
               {"2027-01-02 12:00:00", 181}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    Sandbox box(Sandbox::Install::demo);
    GameRun run(box);
    const int last = c.lastFrame;
    run.script(GameScript().wait(300).close().answer_query(true))
        .frames(std::to_string(last - 1) + "," + std::to_string(last) + "," +
                std::to_string(last + 2))
        .start_time(c.day);
    ASSERT_EQ(run.run(), 0) << run.report();
    EXPECT_EQ(run.frame(last - 1).at(10, 10), kGround);
    EXPECT_EQ(run.frame(last).at(10, 10), kGround);
    EXPECT_NE(run.frame(last + 2).at(10, 10), kGround) << "the second logo fades in";
  }
}

TEST(LogoRunTest, AMissingOrBrokenLogoListShowsItsBoxesAndQuitsWithoutAsking) {
  const struct {
    const char* what;
    bool present;
    std::vector<std::string> texts;  // the literal box, or the key of a message
  } cases[] = {
      {"no logo.conf", false, {"fileLoadLogoConfFailure"}},
      {"unbalanced braces", true, {"{}の対応が正しくない", "fileLoadLogoConfFailure"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox box(Sandbox::Install::demo);
    if (c.present) {
      box.set_member("data.fpk", "logo.conf",
                     Logo("logo_a.bmp", 1000, "1,9100", true) + "logo\r\n{\r\n");
    } else {
      box.remove_member("data.fpk", "logo.conf");
    }
    GameRun run(box);
    run.script(GameScript().wait(200).close()).answers({});
    ASSERT_EQ(run.run(), 0) << run.report();
    const std::vector<testenv::BoxEntry> boxes = run.boxes();
    ASSERT_EQ(boxes.size(), c.texts.size()) << run.report();
    for (size_t i = 0; i < boxes.size(); ++i) {
      const std::string want =
          c.texts[i] == "fileLoadLogoConfFailure" ? DemoMessage(box, c.texts[i]) : c.texts[i];
      EXPECT_EQ(boxes[i].text, want) << i;
      EXPECT_EQ(boxes[i].caption, DemoMessage(box, "errSystemError")) << i;
      EXPECT_EQ(boxes[i].buttons(), "OK") << i;
    }
    EXPECT_EQ(box.save_files().count("system.dat"), 1u);
  }
}

TEST(LogoRunTest, TheSpeakerSettingChoosesTheDemoLogosVoicesAndPairs) {
  // On 1 January: speaker 1 hears the first logo's New Year line (3 s, to frame 249), then the
  // second logo's red pair with a 1 s line, which its 2 s outlast (to 370); speaker 2 hears an
  // undated line (1.5 s), so the first logo ends at its time (181), then the green pair with a
  // 2.5 s line that holds it to 339.
  constexpr uint32_t kFirst = 0xFF101840u, kRed = 0xFF5A141Eu, kGreen = 0xFF144628u;
  const struct {
    int32_t speaker;
    int firstLast;  // the first logo's last frame
    uint32_t ground;
    int lastFrame;  // the second logo's; the title follows
  } cases[] = {{1, 249, kRed, 370}, {2, 181, kGreen, 339}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speaker);
    Sandbox box(Sandbox::Install::demo);
    {
      // The setting as the configuration would have stored it in "system.dat".
      testenv::InProcessGame game(box);
      ASSERT_TRUE(game.start()) << game.dump();
      game.app().system.systemVoiceChara = c.speaker;
      ASSERT_TRUE(game.app().saves().WriteSystemData());
    }
    GameRun run(box);
    const int first = c.firstLast, last = c.lastFrame;
    std::string frames = std::to_string(first) + "," + std::to_string(first + 2);
    for (int f = last - 1; f <= last + 3; ++f) frames += "," + std::to_string(f);
    run.script(GameScript().wait(450).close().answer_query(true))
        .frames(frames)
        .start_time("2027-01-01 12:00:00");
    ASSERT_EQ(run.run(), 0) << run.report();
    EXPECT_EQ(run.frame(first).at(10, 10), kFirst);
    EXPECT_NE(run.frame(first + 2).at(10, 10), kFirst) << "the second logo fades in";
    EXPECT_EQ(run.frame(last - 1).at(10, 10), c.ground);
    EXPECT_EQ(run.frame(last).at(10, 10), c.ground);
    const std::vector<int> shown = run.frame_numbers();
    EXPECT_TRUE(Shown(shown, last + 2)) << "the frame that hands over to the title";
    EXPECT_FALSE(Shown(shown, last + 3)) << "drawing held while the title loads";
  }
}
