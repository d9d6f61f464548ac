// The sound service on its own, over settings, a game state, a clock and loaders of the test's:
// the music it loads into its own channel and plays, the fade it keeps itself, and loads before
// any loaders are given.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/game_state.h"
#include "app/movie_player.h"
#include "app/sound_service.h"
#include "app/string_table.h"
#include "app/system_data.h"
#include "app/system_error.h"
#include "foundation/km_wnd.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "tests/app/recording_sound.h"

namespace {

using Calls = std::vector<std::string>;

// Everything a sound service reads and writes besides its own channels, none of it an
// application object's, and loaders that put recording sounds into the service's channels.
struct SoundParts {
  // These give an effective music volume of 100 * 50 / 100 = 50, the -602 expected below.
  SoundParts() {
    system.masterVolume = 100;
    system.bgmVolume = 50;
  }
  // The lambda reads the service pointer when a load runs, not when it is made, so service must be
  // set before the first load. It also captures this, so the parts have to outlive the service's
  // use of the loaders.
  SoundLoaders Loaders() {
    return {.loadBgm = [this](int32_t id) {
      CSoundWrap& holder = service->bgm();
      holder.Release();
      log.push_back("load " + std::to_string(id));
      holder.wav = std::make_unique<apptest::RecordingSound>(
          [this](std::string c) { log.push_back(std::move(c)); }, "bgm");
      holder.active = holder.wav.get();
      // A failing load still leaves the new object in the holder; only the result tells the
      // service.
      return !failing.count(id);
    }};
  }
  Calls Take() { return std::exchange(log, {}); }

  MoviePlayer video;
  SystemData system;
  GameState game;
  // The service follows this variable itself: the tests move the clock by assigning to it after
  // the service is built.
  uint32_t tick = 0;
  CStringTable messages;
  CKMWnd owner;
  SystemErrorBox errors{messages, owner};
  SoundService* service = nullptr;
  Calls log;
  std::set<int32_t> failing;
};

class SoundServiceAloneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    parts.service = &sound;
    sound.SetLoaders(parts.Loaders());
    parts.game.bgmId = -1;
  }

  // The parts are declared first because the service is constructed from them, and members are
  // destroyed in reverse order, so the service goes before what it uses.
  SoundParts parts;
  SoundService sound{parts.video, parts.system, parts.game, parts.tick, parts.errors};
};

TEST_F(SoundServiceAloneTest, MusicIsLoadedIntoItsOwnChannelAndPlayed) {
  struct Case {
    const char* what;
    uint8_t bgmOff;
    bool fails;
    bool result;
    int32_t bgmId;  // remembered afterwards
    Calls calls;
  } cases[] = {
      {"loaded", 0, false, true, 4, {"load 4", "bgm.SetVolume -602", "bgm.PlayLoop"}},
      {"switched off: remembered only", 1, false, true, 4, {}},
      {"failing load: nothing remembered", 0, true, false, -1, {"load 4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    parts.system.bgmOff = c.bgmOff;
    parts.failing = c.fails ? std::set<int32_t>{4} : std::set<int32_t>{};
    parts.game.bgmId = -1;
    sound.bgm().Release();
    // Releasing the previous row's object can log a call of its own, so the log is emptied before
    // the call under test.
    parts.Take();
    EXPECT_EQ(c.result, sound.PlayBGM(4));
    EXPECT_EQ(c.bgmId, parts.game.bgmId);
    EXPECT_EQ(c.calls, parts.Take());
  }
}

TEST_F(SoundServiceAloneTest, AChangeFadesOnTheServicesOwnScheduleAndStartsTheNextAtItsEnd) {
  ASSERT_TRUE(sound.PlayBGM(3));
  parts.Take();
  parts.tick = 100;
  sound.ChangeBGM(5);
  // A reference rather than a copy, so the checks after StepBgmFade see the updated schedule.
  const BgmFadeSchedule& fade = sound.bgmFade();
  ASSERT_TRUE(fade.active);
  EXPECT_EQ(fade.fromBgm, 3);
  EXPECT_EQ(fade.nextBgm, 5);
  EXPECT_EQ(fade.startFrame, 100u);
  // The remembered id moves to the new music when the change is asked for, not when the fade ends.
  EXPECT_EQ(parts.game.bgmId, 5);
  EXPECT_TRUE(parts.Take().empty()) << "nothing is loaded before the fade ends";

  parts.tick = fade.endFrame;
  sound.StepBgmFade();
  EXPECT_FALSE(fade.active);
  const Calls calls = parts.Take();
  // The second search starts at the load, so a PlayLoop logged before it would not count.
  const auto load = std::find(calls.begin(), calls.end(), "load 5");
  ASSERT_NE(load, calls.end());
  EXPECT_NE(std::find(load, calls.end(), "bgm.PlayLoop"), calls.end()) << "played after its load";
}

TEST(SoundServiceWithoutLoaders, ALoadFailsUntilTheLoadersAreGiven) {
  plat::set_backend(plat::Backend::headless);
  SoundParts parts;
  // SetLoaders is left out here on purpose of the check: PlayBGM has to report failure and leave
  // -1 as the id, just as after a load that fails.
  SoundService sound{parts.video, parts.system, parts.game, parts.tick, parts.errors};
  parts.system.masterVolume = 100;
  EXPECT_FALSE(sound.PlayBGM(2));
  EXPECT_EQ(parts.game.bgmId, -1);
}

}  // namespace
