// Whole-program runs of the extras over the demo: the music mode playing, pausing, resuming and
// stopping a song (heard in the sound capture and read on the time digits), its volume knob
// dragged to silence and put back on leaving or on quitting the game from it, and the character
// status screen opened from a message page with its portrait's zoom, a tab taken through the hit
// map and the scene back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/save_data.h"
#include "tests/support/demo_layout.h"
#include "tests/support/demo_pictures.h"
#include "tests/support/game_run.h"
#include "screens/music_mode.h"
#include "tools/demoart/extras_art.h"

namespace {

using namespace testenv::demo_layout;
namespace fs = std::filesystem;
using testenv::frame_ms;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

class ExtrasRun : public ::testing::Test {
 protected:
  ExtrasRun() : box(Sandbox::Install::demo) { box.skip_logos(); }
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
  // A first run leaves "system.dat"; the route then counts as completed, which shows the
  // music mode among the extras.
  void CompleteTheRoute() {
    GameRun run(box);
    run.script(GameScript().wait(60).close().answer_query(true));
    ASSERT_EQ(run.run(), 0) << run.report();
    PersistentValues v;
    SystemData s = ReadSystem(&v);
    v.globalFlags[5] = 1;
    const std::vector<uint8_t> bytes = EncodeSystemData(s, v, s.playTime, 0x2468ACE1u);
    testenv::write_file(box.save_folder() / "system.dat", std::string(bytes.begin(), bytes.end()));
  }
  // From the title through the extras menu into the music mode, song 1 chosen.
  static GameScript AtMusicMode() {
    GameScript s;
    s.wait(60).click(kExtrasX, kTitleMenuY).wait(20).click(575, 637).wait(60);
    return s.click(kSong1X, kSongY).wait(10);
  }

  static constexpr int kSong1X = 246, kSongY = 129;
  static constexpr int kPlayX = 390, kPauseX = 473, kStopX = 641, kTransportY = 583;
  Sandbox box;
};

// Song 1 (BGM 2): a tune of one pure note a second; song 0 is the street's tune.
double Song1Hz(double seconds) {
  return DemoSongHz(1, seconds);
}

TEST_F(ExtrasRun, MusicPausesResumesWhereItStoppedAndStopRewinds) {
  CompleteTheRoute();
  GameScript s = AtMusicMode();
  s.click(kPlayX, kTransportY);
  const int played = s.frame();
  s.at_frame(played + 313 - 4).click(kPauseX, kTransportY);  // 5 s in
  const int paused = s.frame();
  s.at_frame(paused + 625 - 4).click(kPlayX, kTransportY);  // 10 s later
  const int resumed = s.frame();
  s.at_frame(resumed + 150 - 4).click(kStopX, kTransportY);  // 2.4 s on
  const int stopped = s.frame();
  s.wait(30).click(kPlayX, kTransportY);
  const int again = s.frame();
  s.wait(60).close().answer_query(true);
  GameRun run(box);
  run.script(s).capture_sound().frames(
      std::to_string(paused + 10) + "," + std::to_string(resumed - 1) + "," +
      std::to_string(stopped - 5) + "," + std::to_string(again + 30));
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_TRUE(run.boxes().empty()) << run.report();  // the quit question is on its panel

  // The time digits: minutes tens blank, then minutes, seconds tens and seconds ones.
  const testenv::Frame sheet = testenv::demo_work_picture("songchip.png");
  auto showsTime = [&](int frame, int minutes, int seconds) -> ::testing::AssertionResult {
    const testenv::Frame f = run.frame(frame);
    const int digits[3] = {minutes, seconds / 10, seconds % 10};
    const int xs[3] = {894, 914, 926};
    for (int i = 0; i < 3; ++i) {
      ::testing::AssertionResult r =
          testenv::shows_cell(f, xs[i], 657, sheet, {12 * digits[i], 816, 12, 17});
      if (!r) return r << " digit " << i << " of frame " << frame;
    }
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(showsTime(paused + 10, 0, 5));
  EXPECT_TRUE(showsTime(resumed - 1, 0, 5));
  EXPECT_TRUE(showsTime(stopped - 5, 0, 7));
  EXPECT_TRUE(showsTime(again + 30, 0, 0));

  const testenv::CapturedSound sound = run.sound();
  ASSERT_GE(sound.length_ms(), frame_ms(again + 60));
  auto level = [&](double hz, int from, int to) {
    return sound.tone_level(hz, frame_ms(from), frame_ms(to));
  };
  // Playing: the song's tone at the pitch of its first second.
  EXPECT_GT(level(Song1Hz(1.12), played + 60, played + 80), 0.02);
  // Paused: nothing sounds.
  EXPECT_LT(sound.rms(frame_ms(paused + 20), frame_ms(resumed - 5)), 0.002);
  // Resumed: the pitch it had when it paused, not the start's.
  EXPECT_GT(level(Song1Hz(5.24), resumed + 5, resumed + 25), 0.02);
  EXPECT_LT(level(Song1Hz(0.24), resumed + 5, resumed + 25), 0.005);
  // Stopped and played again: from the start.
  EXPECT_GT(level(Song1Hz(0.24), again + 5, again + 25), 0.02);
  EXPECT_LT(level(Song1Hz(7.24), again + 5, again + 25), 0.005);
}

TEST_F(ExtrasRun, TheKnobDraggedToTheLeftSilencesTheSongAndLeavingPutsTheVolumeBack) {
  CompleteTheRoute();
  const int32_t before = ReadSystem().bgmVolume;
  GameScript s = AtMusicMode();
  s.click(kPlayX, kTransportY).wait(60);
  const int playing = s.frame();
  s.pointer(900, 582).wait(2).button(0, true).wait(3).pointer(700, 582).wait(5);
  s.button(0, false);
  const int dropped = s.frame();
  s.wait(60).click(1229, 680).wait(60).close().answer_query(true);
  GameRun run(box);
  run.script(s).capture_sound().frames(std::to_string(dropped + 30));
  ASSERT_EQ(run.run(), 0) << run.report();

  const testenv::CapturedSound sound = run.sound();
  // 60 frames after play the song is 0.96 s in; the window's middle is 0.8 s.
  EXPECT_GT(sound.tone_level(Song1Hz(0.8), frame_ms(playing - 20), frame_ms(playing)), 0.02);
  EXPECT_LT(sound.rms(frame_ms(dropped + 2), frame_ms(dropped + 50)), 0.001);

  // A single 0: the hundreds and tens blank over the background, the knob at the far left.
  const testenv::Frame f = run.frame(dropped + 30);
  const testenv::Frame sheet = testenv::demo_work_picture("songchip.png");
  const testenv::Frame background = testenv::demo_work_picture("song.png");
  const plat::Rect zero = SongVolumeDigitSource(0);
  EXPECT_TRUE(testenv::shows_cell(f, kSongVolumeDigitX[2], kSongVolumeDigitY, sheet,
                                  {zero.left, zero.top, zero.width(), zero.height()}));
  EXPECT_TRUE(testenv::shows_cell(f, kSongVolumeDigitX[0], kSongVolumeDigitY, background,
                                  {kSongVolumeDigitX[0], kSongVolumeDigitY,
                                   2 * kSongVolumeDigitWidth, kSongVolumeDigitHeight}));
  EXPECT_TRUE(testenv::shows_cell(f, 814, 570, sheet, {0, 841, 18, 25}));

  EXPECT_EQ(before, ReadSystem().bgmVolume);
}

// The slider is the screen's own: a song started after the drag plays at the dragged volume,
// and quitting the game from the screen's quit button keeps the stored volume as it was.
TEST_F(ExtrasRun, TheSliderActsInsideTheScreenOnlyEvenWhenTheGameIsQuitFromIt) {
  CompleteTheRoute();
  const int32_t before = ReadSystem().bgmVolume;
  ASSERT_NE(0, before);
  GameScript s = AtMusicMode();
  s.pointer(900, 582).wait(2).button(0, true).wait(3).pointer(700, 582).wait(5);
  s.button(0, false).wait(10);
  s.click(kPlayX, kTransportY);
  const int played = s.frame();
  s.wait(60).click(1169, 680).answer_query(true);
  GameRun run(box);
  run.script(s).capture_sound();
  ASSERT_EQ(run.run(), 0) << run.report();
  ASSERT_TRUE(run.boxes().empty()) << run.report();

  const testenv::CapturedSound sound = run.sound();
  ASSERT_GE(sound.length_ms(), frame_ms(played + 50));
  EXPECT_LT(sound.rms(frame_ms(played + 2), frame_ms(played + 50)), 0.001);
  EXPECT_EQ(before, ReadSystem().bgmVolume);
}

// The demo's route with the message window's status button (script flag 27, switched on by the
// extended command 76) from its first page, and page 0's second gauge at level 3.
std::string ScenarioWithStatusButton() {
  std::string source = testenv::read_file(fs::path(QUILLON_SOURCE_DIR) / "demo/scenario/demo.scn");
  const std::string anchor = "  PlayBGM BGM_SHOP\n";
  const size_t at = source.find(anchor);
  EXPECT_NE(at, std::string::npos);
  if (at == std::string::npos) return "";
  source.insert(at + anchor.size(), "  Extended 76 1\n  AssignFlag 106 3\n");
  return source;
}

TEST_F(ExtrasRun, TheStatusScreenOpensFromTheMessageWindowAndGoesBackToTheScene) {
  testenv::TempDir work;
  testenv::write_file(work.path() / "status.scn", ScenarioWithStatusButton());
  ASSERT_EQ(0, testenv::run(testenv::shell_quote(testenv::tool_path("scenario").string()) +
                            " build -d " + testenv::shell_quote((work.path() / "out").string()) +
                            " " + testenv::shell_quote((work.path() / "status.scn").string())));
  box.set_member("data.fpk", "A0000_00.spt", testenv::read_file(work.path() / "out/A0000_00.spt"));

  GameScript s;
  s.wait(60).click(kNewGameX, kTitleMenuY).wait(300).click(1122, 705);
  const int opened = s.frame();
  s.wait(60).click(400, 66);  // inside page 2's map region, under page 1's drawn tab
  s.wait(40);
  const int tabbed = s.frame();
  s.click(738, 573).wait(60);
  const int back = s.frame();
  s.close().answer_query(true);
  std::string frames;
  for (int f = opened; f <= opened + 45; ++f) frames += std::to_string(f) + ",";
  frames += std::to_string(tabbed) + "," + std::to_string(back);
  GameRun run(box);
  run.script(s).frames(frames);
  ASSERT_EQ(run.run(), 0) << run.report();

  const testenv::Frame maleBackground = testenv::demo_work_picture("status_m.bmp");
  const testenv::Frame femaleBackground = testenv::demo_work_picture("status_f.bmp");
  const testenv::Frame chips = testenv::demo_work_picture("stchip.png");
  const testenv::Frame portraits = testenv::demo_work_picture("stchip2.png");
  constexpr int kBandX = 1200, kBandY = 20;
  // The page is built in the first frame that shows its background.
  // (No frame is written while drawing is held.)
  int built = -1;
  for (int f : run.frame_numbers())
    if (built == -1 && f >= opened && f <= opened + 15 &&
        testenv::probe(run.frame(f), kBandX, kBandY, maleBackground.at(kBandX, kBandY), 2))
      built = f;
  ASSERT_NE(built, -1) << run.report();

  // Page 0's portrait grows onto its centre while it fades in: its centre pixel is the
  // background at the start, between the two half-way and the picture's own at the end.
  const int cx = 117 + 63, cy = 86 + 257;  // its place plus half of its 126 x 514 cell
  const uint32_t under = maleBackground.at(cx, cy), own = portraits.at(693 + 63, 257);
  EXPECT_TRUE(testenv::probe(run.frame(built), cx, cy, under, 3));
  const uint32_t mid = run.frame(built + 15).at(cx, cy);
  for (int shift : {0, 8, 16}) {
    const int a = int(under >> shift & 0xFF), b = int(own >> shift & 0xFF),
              m = int(mid >> shift & 0xFF);
    EXPECT_TRUE((m > std::min(a, b) + 10 && m < std::max(a, b) - 10) || a == b) << shift;
  }
  const testenv::Frame page0 = run.frame(built + 30);
  EXPECT_TRUE(testenv::probe(page0, cx, cy, own, 3));
  // Its title, and gauge 1 with only its third pip marked.
  EXPECT_TRUE(testenv::shows_cell(page0, 301 + 4, 53 + 2, chips, {4, 83, 40, 20}));
  for (int j = 0; j < 5; ++j)
    EXPECT_TRUE(testenv::shows_cell(page0, 504 + 61 * j, 426, chips,
                                    {638 + 41 * j, j == 2 ? 80 : 54, 41, 26}))
        << j;

  // The tab under the pointer by the map is page 2's: a female page with its own title.
  const testenv::Frame page2 = run.frame(tabbed);
  EXPECT_TRUE(testenv::probe(page2, kBandX, kBandY, femaleBackground.at(kBandX, kBandY), 2));
  EXPECT_TRUE(testenv::shows_cell(page2, 395 + 20, 53 + 2, chips, {116 + 20, 83, 30, 20}));

  // Closed: the scene's background (the shop's top band) again.
  EXPECT_TRUE(testenv::probe(run.frame(back), kBandX, kBandY, 0xFF5A321Eu, 2)) << run.report();
}

}  // namespace
