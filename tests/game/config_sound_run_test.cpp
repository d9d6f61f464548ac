// Whole-program runs of the configuration screen's Sound page, heard through the sound capture:
// the music switched off and on, its volume slider dragged, and the sound-effect test button;
// a page's rain through the sound effects switched off and on again, and the save after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "platform/audio/vorbis_decoder.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"

namespace {

using namespace testenv::demo_layout;
using testenv::frame_ms;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;

// The title music in these runs: a quarter second at kStartHz, then kMusicHz, eight seconds in a
// loop (longer than a run, so no loop's end falls into it); a test hears whether it plays and
// whether it started from its beginning.
constexpr double kStartHz = 300, kMusicHz = 400, kTestEffectHz = 1500;

std::string Ogg(const std::vector<std::pair<double, double>>& parts, uint32_t serial) {
  constexpr int kRate = 22050;
  std::vector<int16_t> pcm;
  double phase = 0;
  for (auto [hz, seconds] : parts) {
    for (size_t i = 0; i < size_t(seconds * kRate); ++i) {
      phase += 2 * M_PI * hz / kRate;
      pcm.push_back(int16_t(16000 * std::sin(phase)));
    }
  }
  std::vector<uint8_t> out;
  EXPECT_TRUE(plat::encode_vorbis(pcm.data(), pcm.size(), 1, kRate, 0.4f, serial, &out));
  return std::string(out.begin(), out.end());
}

// Places of the title's configuration item and of the screen's controls.
constexpr int kSoundTabX = 1007, kSoundTabY = 41;
constexpr int kBgmSwitchX = 209, kBgmSwitchY = 268;
constexpr int kBgmTrackLeft = 307, kBgmTrackY = 269;
constexpr int kTestEffectX = 251, kTestEffectY = 333;

constexpr int32_t kRain = 7;  // the demo's rain in its effect table

// The record of a slot in the run's "gamesave.sav".
bool Record(const Sandbox& box, int slot, GameSaveRecord* r) {
  const std::string bytes = testenv::read_file(box.save_folder() / "gamesave.sav");
  SaveFileImage im;
  if (im.Parse(std::vector<uint8_t>(bytes.begin(), bytes.end())) != SaveFileStatus::kOk)
    return false;
  const int e = im.Find(slot);
  uint8_t entry[kSaveEntrySize];
  return e >= 0 && im.ReadEntry(uint32_t(e), entry) && OpenSaveEntry(entry, r);
}

TEST(ConfigSoundRun, MusicSwitchVolumeSliderAndTestEffectAreHeard) {
  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  box.set_member("bgm.fpk", "bgm02.ogg", Ogg({{kStartHz, 0.25}, {kMusicHz, 7.75}}, 7));
  box.set_member("se.fpk", "sys6.ogg", Ogg({{kTestEffectHz, 0.3}}, 8));
  GameScript s = GameScript().wait(60).click(kConfigX, kTitleMenuY).wait(30);
  s.click(kSoundTabX, kSoundTabY).wait(40);
  s.click(kBgmSwitchX, kBgmSwitchY);
  const int off = s.frame();  // the frame that reads the release
  s.wait(40).click(kBgmSwitchX, kBgmSwitchY);
  const int on = s.frame();
  s.wait(60);
  // The knob of volume 10 sits at the track's left + 27; drag it past the right end.
  s.pointer(kBgmTrackLeft + 27, kBgmTrackY).wait(2).button(0, true).wait(2);
  s.pointer(700, kBgmTrackY).wait(4).button(0, false);
  const int dragged = s.frame();
  s.wait(40).click(kTestEffectX, kTestEffectY);
  const int tested = s.frame();
  s.wait(40).close().answer_query(true);
  GameRun run(box);
  run.script(s).capture_sound();
  ASSERT_EQ(run.run(), 0) << run.report();
  const testenv::CapturedSound sound = run.sound();
  ASSERT_GE(sound.length_ms(), frame_ms(tested + 40));
  auto level = [&](double hz, int from, int to) {
    return sound.tone_level(hz, frame_ms(from), frame_ms(to));
  };
  // Volume 10 is -20 dB: about a tenth of the tone's half scale.
  const double quiet = level(kMusicHz, off - 20, off);
  EXPECT_GT(quiet, 0.02);
  EXPECT_LT(quiet, 0.1);
  // Switched off: silent from that frame on.
  EXPECT_LT(level(kMusicHz, off, off + 30), 0.002);
  EXPECT_LT(level(kStartHz, off, off + 30), 0.002);
  // On again: the music from its beginning.
  EXPECT_GT(level(kStartHz, on, on + 12), 0.02);
  EXPECT_LT(level(kMusicHz, on, on + 12), 0.005);
  EXPECT_NEAR(quiet, level(kMusicHz, on + 20, on + 40), quiet * 0.3);
  // The slider at its far right is volume 100: 0 dB, ten times the level.
  const double loud = level(kMusicHz, dragged + 2, dragged + 30);
  EXPECT_GT(loud, quiet * 6);
  // The test button plays sound-effect entry 6.
  EXPECT_LT(level(kTestEffectHz, tested - 30, tested), 0.002);
  EXPECT_GT(level(kTestEffectHz, tested, tested + 12), 0.02);
}

// The rain of a page goes on after the sound effects were switched off on one visit of the
// Sound page and on again on a later one, and the save after it records the rain.
TEST(ConfigSoundRun, TheRainComesBackWhenTheEffectsAreSwitchedOnAgainAndASaveRecordsIt) {
  constexpr double kRainHz = 700;
  constexpr int kSeSwitchX = 209, kSeSwitchY = 332;
  constexpr int kCloseX = 1229, kCloseY = 680;  // the configuration's Close
  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  box.set_member("se.fpk", "rain.ogg", Ogg({{kRainHz, 2.0}}, 9));
  ASSERT_TRUE(box.install_scenario(
      "languages EN ja ja_alt\n"
      "narrator 0\n"
      "act A fallback\n"
      "part 0 0 plain \"Rain\" -> end\n"
      "  ShowImage 1\n"
      "  PlaySELoop 7\n"
      "  ShowMessage \",It rains.\"\n"));
  GameScript s = GameScript().wait(60).click(kNewGameX, kTitleMenuY).wait(240);
  const int page = s.frame();
  // The effects off on one visit...
  auto visitSoundPage = [&] {
    s.click(kWindowConfigX, kWindowButtonY).wait(40);
    s.click(kSoundTabX, kSoundTabY).wait(40);
    s.click(kSeSwitchX, kSeSwitchY).wait(20);
    s.click(kCloseX, kCloseY).wait(60);
  };
  visitSoundPage();
  const int off = s.frame();
  s.wait(60);
  // ...and on again on the next.
  visitSoundPage();
  const int on = s.frame();
  s.wait(60);
  s.click(kWindowSaveX, kWindowButtonY).wait(40);
  s.click(kSlotRowX, kSlotRow0Y).wait(GameScript::kQueryFrames);
  s.click(GameScript::kQueryYesX, GameScript::kQueryButtonY).wait(GameScript::kQueryFrames);
  s.close().answer_query(true);
  GameRun run(box);
  run.script(s).capture_sound();
  ASSERT_EQ(run.run(), 0) << run.report();
  const testenv::CapturedSound sound = run.sound();
  ASSERT_GE(sound.length_ms(), frame_ms(on + 60));
  auto level = [&](int from, int to) {
    return sound.tone_level(kRainHz, frame_ms(from), frame_ms(to));
  };
  EXPECT_GT(level(page - 30, page), 0.02);
  EXPECT_LT(level(off, off + 60), 0.002);
  EXPECT_GT(level(on, on + 60), 0.02);

  GameSaveRecord r;
  ASSERT_TRUE(Record(box, 0, &r));
  EXPECT_EQ(r.loopSeId, kRain);
}

}  // namespace
