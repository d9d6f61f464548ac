// The application object on the headless backend over a sandbox, driven frame by frame from the
// test: start-up, frames on the virtual clock with the real draw thread, injected input, and
// readers of what a test checks (stage and stack, buttons, sprites, the last frame, boxes).
//
//   testenv::Sandbox box;
//   testenv::InProcessGame game(box);
//   ASSERT_TRUE(game.start()) << game.dump();
//   game.push_stage(kStageQuery);
//   game.key("cancel");
//   ASSERT_TRUE(game.run_until([&] { return game.stage() == 2; }, 120));
//
// While the object lives the process has the sandbox's variables, the install folder as its
// current folder, the virtual clock and the silent sound output; all are put back when it goes,
// with the headless desktop and every device fault a test set. One frame is the run
// loop's step: the frame's update, the wait for its draw, the message queue drained, then 16 ms
// of clock. The object is the program's application object (GetApp) while it lives, joined with
// the program's later parts as the executable joins its own. Only one
// may exist at a time (the platform's headless state is per process).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "tests/support/fixture_picture.h"
#include "tests/support/sandbox.h"

namespace testenv {

struct SpriteView {
  int layer = 0, index = 0;
  int32_t kind = 0;  // kSpritePicture, kSpriteText, kSpriteSurfaceCopy
  int32_t slot = 0;  // the image slot of a picture
  plat::Rect source{};
  int32_t x = 0, y = 0, alpha = 0;
  std::string text;  // UTF-8
};

class InProcessGame {
 public:
  static constexpr uint32_t kFrameMs = 16;

  explicit InProcessGame(Sandbox& box);
  ~InProcessGame();
  InProcessGame(const InProcessGame&) = delete;
  InProcessGame& operator=(const InProcessGame&) = delete;

  CQuillon& app() { return *app_; }
  Sandbox& sandbox() { return box_; }

  // The application's own start-up; false (the boxes say why) when it failed.
  bool start();
  // Frames of the run loop; stops early once the application quits.
  void step(int frames = 1);
  // On: a frame no longer waits for its draw, which runs on into the next frame's update as a
  // slow draw does on the real clock (a frame starts no draw while the last one runs).
  void set_overlapped_draws(bool on) { overlapped_draws_ = on; }
  bool quitting() const { return app_->IsQuitting(); }
  // Steps until the condition holds (checked before each frame) or max_frames have run; the
  // failure carries dump().
  ::testing::AssertionResult run_until(const std::function<bool()>& condition, int max_frames);
  // Steps until the title's main menu waits for the player, at most max_frames.
  ::testing::AssertionResult run_to_title_menu(int max_frames);

  // --- input; it reaches the game at the next frame's poll
  void pointer(int x, int y);  // logical coordinates
  void button(int button, bool down);
  // Pointer, press two frames later, release two frames after that (frames are stepped).
  void click(int x, int y);
  void key_down(const std::string& name);  // key-map names, as in game_script.h
  void key_up(const std::string& name);
  void key(const std::string& name);  // press, two frames, release, two frames
  void tap(int x, int y);             // primary touch down, two frames, up, two frames
  // Puts a stage on top, as a screen no button reaches yet would be entered.
  void push_stage(int32_t stage);

  // --- readers
  int32_t stage() const { return app_->game.stage; }
  const std::vector<int32_t>& stage_stack() const { return app_->game.stageStack; }
  int32_t sub_state(int32_t stage) const;
  size_t context_depth() const { return app_->buttons.GetDepth(); }
  std::string top_context() const;
  std::vector<ButtonRecord> top_buttons() const;
  std::vector<SpriteView> sprites() const;  // the used sprites of both layers
  // The last frame the main window presented (empty before the first).
  Frame last_frame() const;
  std::vector<plat::MessageBoxRecord> boxes() const { return plat::headless_message_boxes(); }
  std::filesystem::path save_folder() const { return box_.save_folder(); }
  // Stage, stack, sub-states, contexts, buttons, sprites and boxes as text.
  std::string dump() const;

 private:
  Sandbox& box_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  std::filesystem::path old_cwd_;
  std::vector<plat::DisplayInfo> old_displays_;
  std::unique_ptr<CQuillon> app_;
  bool started_ = false;
  bool overlapped_draws_ = false;
};

}  // namespace testenv
