// The demo's system sounds and system voices in the whole application object: each voice the
// system-voice table names, spoken by each of its speakers, and each system sound loads from
// the demo's archives, so no screen that plays one raises a box about a missing sound.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/sound_policy.h"
#include "platform/text/text.h"
#include "tests/support/in_process_game.h"

namespace {

using testenv::InProcessGame;
using testenv::Sandbox;

class DemoSystemSounds : public ::testing::Test {
 protected:
  DemoSystemSounds() : box(Sandbox::Install::demo) {
    box.skip_logos();
  }
  void SetUp() override {
    game = std::make_unique<InProcessGame>(box);
    ASSERT_TRUE(game->start()) << game->dump();
    ASSERT_TRUE(game->run_until([&] { return game->stage() == kStageTitle; }, 300));
  }
  void TearDown() override { game.reset(); }
  // The texts of the boxes shown since `from`.
  std::string BoxesSince(size_t from) const {
    std::string texts;
    const auto boxes = game->boxes();
    for (size_t i = from; i < boxes.size(); ++i) texts += plat::utf16_to_utf8(boxes[i].text) + "\n";
    return texts;
  }
  Sandbox box;
  std::unique_ptr<InProcessGame> game;
};

TEST_F(DemoSystemSounds, EveryVoiceOfTheTableIsThereForEachOfItsSpeakers) {
  CQuillon& app = game->app();
  // Settings 1..4 name characters 1..4; 0 draws among them.
  for (int32_t speaker = 0; speaker <= 4; ++speaker) {
    app.system.systemVoiceChara = speaker;
    for (int32_t event = 0; event < kSystemVoiceEvents; ++event) {
      const size_t before = game->boxes().size();
      app.sound().PlaySystemVoice(event);
      EXPECT_EQ("", BoxesSince(before)) << "speaker setting " << speaker << ", event " << event;
    }
  }
}

TEST_F(DemoSystemSounds, EverySystemSoundLoads) {
  CQuillon& app = game->app();
  for (int32_t k = 0; k < kSystemSoundCount; ++k) {
    const size_t before = game->boxes().size();
    app.sound().PlaySystemSE(k);
    EXPECT_EQ("", BoxesSince(before)) << "system sound " << k;
  }
}

}  // namespace
