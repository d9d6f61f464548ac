// Start-up on a machine that lacks something (no window, no graphics device, no sound, no
// keyboard, a desktop narrower than the window): the application's own start-up in-process,
// where the headless devices can be made to fail, with the boxes in their order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/input/input_testing.h"
#include "platform/text/text.h"
#include "platform/window/window_testing.h"
#include "tests/support/in_process_game.h"

namespace {

using testenv::InProcessGame;
using testenv::Sandbox;

std::vector<std::string> Texts(const InProcessGame& game) {
  std::vector<std::string> out;
  for (const plat::MessageBoxRecord& b : game.boxes()) out.push_back(plat::utf16_to_utf8(b.text));
  return out;
}

TEST(MachineFailuresTest, EachMissingDeviceShowsItsBoxesAndEndsTheStart) {
  const struct {
    const char* what;
    std::function<void()> fault;
    std::vector<std::string> keys;  // the boxes' texts are the sandbox's messages of these
  } kCases[] = {
      {"no window", [] { plat::headless_fail_window_creation(1); }, {"sysCreateWindowFailure"}},
      {"no graphics device",
       [] {
         plat::gpu::inject_failure(plat::gpu::FailPoint::kCreateDevice,
                                   plat::gpu::kNotAvailable, 1000);
       },
       {"sysInitGraphicsFailure"}},
      {"no sound",
       [] {
         plat::AudioConfig c;
         c.backend = plat::AudioBackend::Null;
         c.refused_flags = plat::kBufferPrimary;
         plat::configure_audio(c);
       },
       {"sysInitSoundFailure"}},
      {"no keyboard", [] { plat::headless_set_input_faults({.keyboard = true}); },
       {"sysInitKeyboardFailure", "sysInitInputFailure"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    InProcessGame game(box);
    c.fault();
    EXPECT_FALSE(game.start()) << game.dump();
    std::vector<std::string> expected;
    for (const std::string& key : c.keys) expected.push_back(box.message(key));
    EXPECT_EQ(Texts(game), expected) << game.dump();
  }
}

TEST(MachineFailuresTest, ANarrowDesktopWarnsOnceAndTheNextStartOpensTheScaledWindow) {
  Sandbox box;
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE(start == 0 ? "first start" : "second start");
    InProcessGame game(box);
    plat::headless_set_displays(
        {{"narrow", 0, 0, 1024, 768, {1024, 768, 60}, {{1024, 768, 60}}}});
    ASSERT_TRUE(game.start()) << game.dump();
    const std::vector<std::string> texts = Texts(game);
    if (start == 0) {
      ASSERT_EQ(texts, std::vector<std::string>{box.message("sysSwitchDisplayModeWarning")});
      EXPECT_EQ(plat::utf16_to_utf8(game.boxes()[0].caption), box.message("sysWarningCaption"));
    } else {
      EXPECT_TRUE(texts.empty()) << game.dump();
    }
    EXPECT_EQ(game.app().system.scaledWindow, 1);
    game.app().ExitInstance();  // saves the choice with the system data
  }
}

}  // namespace
