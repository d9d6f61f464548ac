// The frame composition's fixture (the application object with its software device on a
// headless 1280x720 window) run frame by frame through the real dispatcher and draw thread, with
// the input word and pointer set by the test, pictures read by member name from the test's
// folder, and the system voices recorded.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/input/input.h"
#include "platform/text/text.h"
#include "tests/app/compose_fixture.h"
#include "tests/media/graphics/texture_test_util.h"
#include "tests/support/test_env.h"

namespace screentest {

// Pictures come from files of the folder named as the member; a member without a file fails.
class FolderMedia : public ResourceMedia {
 public:
  explicit FolderMedia(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  bool LoadKG(CDD9Texture& texture, CD3D9* device, const char* member, const char*) override {
    loads.emplace_back(member);
    const std::filesystem::path file = m_folder / member;
    if (!std::filesystem::exists(file)) return false;
    return texture.LoadKG(device, file.string().c_str(), nullptr, false);
  }
  std::vector<std::string> loads;

 private:
  std::filesystem::path m_folder;
};

class ScreenTest : public composetest::ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    media = std::make_unique<FolderMedia>(dir.path());
    app->mainWindow = window;
    app->media = media.get();
    // The screen-size targets the object set-up makes for captures.
    for (int slot : {45, 46})
      ASSERT_TRUE(app->images.At(app->WaitForDrawThread(), slot)
                      .Create(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720, false, true));
    GameServices& s = app->services;
    s.pollInput = [this] {
      app->input().SetPreviousBits(app->input().Bits());
      app->input().SetBits(input);
      app->input().SetPointer(pointerX, pointerY);
    };
    s.playSystemVoice = [this](int event) { voices.push_back(event); };
  }
  void TearDown() override {
    app->drawGate.AwaitFrameEnd();
    ComposeTest::TearDown();
    plat::headless_clear_message_boxes();
  }

  // A picture of one colour for a member name.
  void Picture(const std::string& member, int w, int h, uint32_t argb) {
    testenv::write_file(dir.path() / member,
                        texturetest::KGFromPixels(w, h, std::vector<uint32_t>(size_t(w) * h, argb)));
  }
  // The full-screen background picture of one colour, replacing the one before.
  void Background(uint32_t argb) {
    app->drawGate.AwaitFrameEnd();
    app->surfaces.At(app->WaitForDrawThread(), 0).Release();
    FlatBackground(argb);
  }
  // A pixel of an image slot's picture, drawn whole over a cleared target.
  uint32_t SlotPixel(int32_t slot, int x, int y) {
    app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->clear(0, nullptr, plat::gpu::kClearTarget, 0xFF00FF00u, 0, 0);
    if (!app->images.At(app->WaitForDrawThread(), slot).Draw(nullptr, nullptr, false)) return 0;
    return At(x, y);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      app->UpdateGameStage();
      app->drawGate.AwaitFrameEnd();
    }
  }
  // Holds the bits for two frames, then lets them go for two more.
  void Press(uint32_t bits) {
    input |= bits;
    Step(2);
    input &= ~bits;
    Step(2);
  }
  void Click(int x, int y) {
    pointerX = x;
    pointerY = y;
    Step(2);
    Press(kInputLeft);
  }
  // The used sprites of a layer by index.
  std::vector<int> UsedSprites(int layer) {
    std::vector<int> out;
    for (int i = 0; i < kSpriteCount; ++i)
      if (app->GetSprite(layer, i)->used) out.push_back(i);
    return out;
  }
  std::vector<std::string> BoxTexts() {
    std::vector<std::string> out;
    for (const plat::MessageBoxRecord& b : plat::headless_message_boxes())
      out.push_back(plat::utf16_to_utf8(b.text));
    return out;
  }
  // The ids of the top context's buttons in their order.
  std::vector<int32_t> ButtonIds() {
    std::vector<int32_t> ids;
    app->buttons.ForEachTopButton([&](const ButtonRecord& b) { ids.push_back(b.id); });
    return ids;
  }
  // A click in the middle of the button's hit area; the button must exist.
  void ClickButton(int32_t id) {
    const ButtonRecord* b = app->buttons.Find(id);
    ASSERT_EQ(id, b->id);
    Click((b->hit.left + b->hit.right) / 2, (b->hit.top + b->hit.bottom) / 2);
  }
  // One frame with the bits newly held, then one with them let go.
  void Tap(uint32_t bits) {
    input |= bits;
    Step();
    input &= ~bits;
    Step();
  }
  // Where the pointer is in the window.
  plat::Point Pointer() {
    plat::Point p{-1, -1};
    EXPECT_TRUE(plat::get_cursor_client_pos(window, &p));
    return p;
  }

  std::unique_ptr<FolderMedia> media;
  uint32_t input = 0;
  int32_t pointerX = 0, pointerY = 0;
  std::vector<int> voices;
};

// A menu screen entered over the scenario with effects skipped and "DUMMY" holding the
// scenario's buttons; its questions answer at once with answer, and what was asked is recorded.
class MenuScreenTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    app->services.stageHandlers[kStageQuery] = [this] {
      asked.emplace_back(app->query.type, app->query.question);
      app->query.result = answer;
      app->PopGameStage();
    };
    app->system.screenEffects = 1;
    app->buttons.Push("DUMMY");
  }

  int32_t answer = 1;
  std::vector<std::tuple<int32_t, int32_t>> asked;  // type and question of each query
};

}  // namespace screentest
