// The composing application object of the frame tests with an install folder whose "chip.fpk"
// holds the effects' pictures, the screen-size capture slots made as start-up makes them, and a
// readable account of a sprite's values and motion.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/compose_fixture.h"
#include "tests/support/test_env.h"

namespace effecttest {

class EffectFixture : public composetest::ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    app->env.installFolder = dir.path().string().c_str();
    for (int slot : {kEffectCaptureSlot, kEffectSecondCaptureSlot})
      ASSERT_TRUE(
          app->images.At(app->WaitForDrawThread(), slot)
              .CreateClamped(&app->d3d.Edit(app->WaitForDrawThread()), 1280, 720, false, true));
    app->tick = 1000;
  }

  // Packs members (name -> bytes) into an archive of the install folder.
  void Pack(const std::string& archive, const std::map<std::string, std::string>& members) {
    const std::filesystem::path src = dir.path() / ("src-" + archive);
    std::filesystem::create_directories(src);
    std::string cmd = testenv::shell_quote(testenv::tool_path("fpk").string()) + " pack " +
                      testenv::shell_quote((dir.path() / archive).string());
    int i = 0;
    for (const auto& [name, bytes] : members) {
      const std::filesystem::path f = src / std::to_string(i++);
      testenv::write_file(f, bytes);
      cmd += " " + testenv::shell_quote(name + "=" + f.string());
    }
    ASSERT_EQ(testenv::run(cmd + " >/dev/null"), 0) << cmd;
  }
  static std::string Flat(int w, int h, uint32_t argb) {
    return texturetest::KGFromPixels(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), argb));
  }

  // Every value a starter sets, with the targets of the pairs its motion flags animate and its
  // frames counted from frame t0.
  static std::string Describe(const Sprite& s, uint32_t t0) {
    std::ostringstream o;
    const uint32_t f = s.motionFlags;
    o << "slot " << s.image << " blend " << s.blend << " flags 0x" << std::hex << f << std::dec;
    o << " at " << s.x << "," << s.y;
    if (f & (kMotionX | kMotionY)) o << "->" << s.targetX << "," << s.targetY;
    o << " size " << s.width << "x" << s.height;
    if (f & (kMotionWidth | kMotionHeight)) o << "->" << s.targetWidth << "x" << s.targetHeight;
    o << " alpha " << s.alpha;
    if (f & kMotionAlpha) o << "->" << s.targetAlpha;
    if (s.tintAmount != 0 || (f & kMotionTint)) {
      o << " tint " << s.tintAmount << " (" << s.red << "," << s.green << "," << s.blue << ")";
      if (f & kMotionTint)
        o << "->" << s.targetTintAmount << " (" << s.targetRed << "," << s.targetGreen << ","
          << s.targetBlue << ")";
    }
    if (s.angle != 0 || (f & kMotionAngle)) {
      o << " angle " << s.angle << " about " << s.centreX << "," << s.centreY;
      if (f & kMotionAngle)
        o << "->" << s.targetAngle << " about " << s.targetCentreX << "," << s.targetCentreY;
    }
    if (f & kMotionMasked) o << " mask " << s.imageSlot2;
    o << " source " << s.source.left << "," << s.source.top << "," << s.source.right << ","
      << s.source.bottom;
    if (f & ~kMotionMasked)
      o << " frames " << int64_t(s.motionStart) - t0 << ".." << int64_t(s.motionEnd) - t0;
    return o.str();
  }

  // The effect's sprites by their place in spriteIds ("k: ..."), each from its layer.
  std::vector<std::string> EffectSprites() {
    std::vector<std::string> out;
    for (int k = 0; k < kEffectSpriteCount; ++k) {
      const int32_t id = app->effect.spriteIds[k];
      if (id == -1) continue;
      const Sprite* s = app->GetSprite(app->effect.spriteLayer, id);
      out.push_back(std::to_string(k) + ": " + (s && s->used ? Describe(*s, 1000) : "free"));
    }
    return out;
  }

  // Free sprites of both layers holding targets no starter means, so that a target a starter
  // leaves as it was shows up.
  void StaleTargets() {
    for (Sprite* table : {app->sprites0, app->sprites1}) {
      for (int i = 0; i < kSpriteCount; ++i) {
        Sprite& s = table[i];
        s = Sprite();
        s.targetX = s.targetY = s.targetWidth = s.targetHeight = s.targetAlpha = 7777;
        s.targetTintAmount = s.targetRed = s.targetGreen = s.targetBlue = 7777;
        s.targetAngle = s.targetCentreX = s.targetCentreY = 7777;
        s.motionStart = s.motionEnd = 7777;
      }
    }
  }
};

}  // namespace effecttest
