// The voices of the demo's scenario in the whole application object: every voice a page names
// for its speaker and every voice a PlayVoice plays loads from the demo's voice archives, so no
// voiced page raises the box about a missing voice.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"
#include "tests/support/demo_route.h"
#include "tests/support/in_process_game.h"

namespace {

using testenv::InProcessGame;
using testenv::Sandbox;

TEST(DemoVoices, EveryVoiceTheScenarioNamesLoadsFromTheVoiceArchives) {
  std::string error;
  const std::vector<testenv::ScenarioVoice> voices = testenv::demo_voices(&error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_FALSE(voices.empty()) << "the demo has voiced pages";

  Sandbox box(Sandbox::Install::demo);
  box.skip_logos();
  InProcessGame game(box);
  ASSERT_TRUE(game.start()) << game.dump();
  ASSERT_TRUE(game.run_until([&] { return game.stage() == kStageTitle; }, 300));
  CQuillon& app = game.app();
  ASSERT_EQ(app.system.voiceOff, 0) << "voices switched off would load nothing";
  for (const testenv::ScenarioVoice& v : voices) {
    const size_t before = game.boxes().size();
    EXPECT_TRUE(app.loaders().LoadCV(v.character, v.voice, false))
        << v.part.name() << ": character " << v.character << ", voice " << v.voice;
    const auto boxes = game.boxes();
    for (size_t i = before; i < boxes.size(); ++i)
      ADD_FAILURE() << v.part.name() << ": " << plat::utf16_to_utf8(boxes[i].text);
  }
}

}  // namespace
