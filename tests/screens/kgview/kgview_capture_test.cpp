// The character viewer's photo when the screen cannot be taken as it should: a click frame whose
// draw was skipped is never captured, and a capture that fails is reported and offers no dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/dialog/dialog_testing.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/text/text.h"
#include "tests/screens/kgview/kgview_fixture.h"

namespace kgviewtest {
namespace {

namespace fs = std::filesystem;

class KGViewCapture : public KGViewTest {
 protected:
  void SetUp() override {
    fs::create_directories(box.home() / "Documents");
    KGViewTest::SetUp();
  }
  void TearDown() override {
    plat::gpu::clear_injected_failures();
    KGViewTest::TearDown();
  }
};

TEST_F(KGViewCapture, AClickFrameThatWasNotDrawnIsNotCaptured) {
  Enter();
  const size_t asked = plat::headless_file_dialog_requests().size();
  // The click frame's draw is skipped, as when the previous draw is still running.
  app->drawPaused = true;
  StartKGViewPhoto(*app, V());
  game->step(3);
  EXPECT_EQ(Sub(), kKGViewPhoto);
  EXPECT_EQ(plat::headless_file_dialog_requests().size(), asked) << "nothing taken yet";
  app->drawPaused = false;
  plat::headless_queue_file_dialog_answers({std::nullopt});
  ASSERT_TRUE(game->run_until([&] { return Sub() == kKGViewRunning; }, 3));
  EXPECT_EQ(plat::headless_file_dialog_requests().size(), asked + 1);
}

TEST_F(KGViewCapture, AFailedCaptureShowsItsBoxAndAsksForNoFile) {
  Enter();
  const size_t asked = plat::headless_file_dialog_requests().size();
  StartKGViewPhoto(*app, V());
  game->step(1);  // the click frame's draw
  ASSERT_EQ(Sub(), kKGViewPhoto);
  // The capture's target cannot be made.
  plat::gpu::inject_failure(plat::gpu::FailPoint::kCreateTexture, plat::gpu::kOutOfVideoMemory);
  game->step(1);
  EXPECT_EQ(Sub(), kKGViewRunning);
  EXPECT_EQ(plat::headless_file_dialog_requests().size(), asked);
  const auto boxes = game->boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(plat::utf16_to_utf8(boxes[0].text),
            std::string(app->GetMessageText("popScreenCaptureFailure").GetString()));
  EXPECT_EQ(V().uiShown, 1);
  EXPECT_TRUE(app->buttons.IsEnabled());
}

}  // namespace
}  // namespace kgviewtest
