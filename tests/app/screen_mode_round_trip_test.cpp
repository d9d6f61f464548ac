// The screen-mode change over a typical scene: every picture, cached character, picture
// character and font comes back the same through framed, scaled, exclusive and framed again, in
// the restore order the cache relies on; a cache restore that fails frees the rest for reloading.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "tests/app/graphics_fixture.h"
#include "tests/support/cursor_file.h"

namespace apptest {
namespace {

using plat::gpu::FailPoint;

// A 24-bit BMP of w x h whose pixel (x, y) is rgb(x, y).
std::string Bmp(int w, int h, uint32_t (*rgb)(int x, int y)) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 has 15 bytes of colour and a pitch
  // of 16.
  const int pitch = (w * 3 + 3) & ~3;
  std::string s = "BM";
  // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40.
  testenv::Put32(s, uint32_t(54 + pitch * h)), testenv::Put32(s, 0), testenv::Put32(s, 54);
  testenv::Put32(s, 40), testenv::Put32(s, uint32_t(w)), testenv::Put32(s, uint32_t(h));
  testenv::Put16(s, 1), testenv::Put16(s, 24);
  // Six zero words fill the info header up to its 40 bytes; the first of them is the compression
  // field, where 0 means plain pixels.
  for (int i = 0; i < 6; ++i) testenv::Put32(s, 0);
  // A positive height in the header means that the bottom row is stored first, so y runs downwards
  // to 0.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb(x, y);
      // A 24-bit pixel is stored as blue, green, red.
      s += char(c & 0xFF), s += char(c >> 8 & 0xFF), s += char(c >> 16 & 0xFF);
    }
    s.append(size_t(pitch - w * 3), '\0');
  }
  return s;
}

// Restores through the textures themselves, noting what was already back at each call; the
// restore numbered failAt (from 1) fails its texture creation.
class RecordingLoader : public ImageCacheLoader {
 public:
  explicit RecordingLoader(CQuillon* app) : m_app(app) {}
  bool Restore(CDD9Texture& texture, CD3D9* device) override {
    ++restores;
    // The flags are and-ed over the calls, so one restore in the wrong order leaves them false to
    // the end.
    slotsBack = slotsBack && !m_app->images[kMessageChipSlot].tiles.empty();
    fontsBack = fontsBack && m_app->fonts[1].m_fontObject != nullptr;
    picturesStillOut = picturesStillOut && m_app->spChara->GetDefault()->tiles.empty();
    // The failure is armed right before the restore, so that it hits this texture's creation and
    // not one made earlier in the mode change.
    if (restores == failAt) plat::gpu::inject_failure(FailPoint::kCreateTexture, -1, 1);
    return texture.Restore(device);
  }
  int restores = 0;
  int failAt = 0;
  // They start out true and would stay so if the loader weren't called, which is why the test also
  // checks the number of restores.
  bool slotsBack = true, fontsBack = true, picturesStillOut = true;

 private:
  CQuillon* m_app;
};

// Builds a scene with a picture from each source: packed characters, three cached characters, a
// background surface and the message fonts. Read copies it back from the device into a Scene, and
// the tests compare the copies taken before and after ChangeScreenMode.
class RoundTripTest : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Pack("spchara.fpk", {{"default.kg", DeviceAppTest::Kg(2, 2, 0xFF00FF00u)},
                         {"KW1.kg", DeviceAppTest::Kg(3, 3, 0xFFFF0000u)},
                         {"kw2.kg", DeviceAppTest::Kg(5, 5, 0xFF0000FFu)}});
    Pack("kg.fpk", {{"A.kg", DeviceAppTest::Kg(6, 4, 0xFF112233u)},
                    {"B.kg", DeviceAppTest::Kg(4, 6, 0xFF445566u)},
                    {"C.kg", DeviceAppTest::Kg(5, 5, 0xFF778899u)}});
    // Red grows with x and blue with y, up to 240 and 224, so the pixels all differ and a shifted
    // or flipped restore shows.
    Pack("bg.fpk", {{"bg.bmp", Bmp(16, 8, [](int x, int y) { return uint32_t(x * 16 << 16 | y * 32); })}});
    const std::string cursor = testenv::CursorFile(
        testenv::Dib2x2({0, 0, 0, 0}, {false, false, false, false}), 2, 2, 1, 1);
    for (const char* name : {"normal.cur", "push.cur", "cross.cur"})
      testenv::write_file(install() / name, cursor);
    std::strcpy(app->system.messageFontFace, "DejaVu Sans");
    StartIn(0);
    loader = std::make_unique<RecordingLoader>(app.get());
    // The cache gets a plain pointer to an object the fixture owns, so TearDown takes it back
    // before the rest is torn down.
    app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(loader.get());
    app->imageCache.Edit(app->WaitForDrawThread()).SetArchives("kg.fpk", "");
    // Loaded in this order, the characters take slots 0, 1 and 2, which Read and the failure test
    // count on.
    for (const char* name : {"A.kg", "B.kg", "C.kg"})
      app->imageCache.Edit(app->WaitForDrawThread()).Load(name);
    ASSERT_TRUE(app->surfaces.At(app->WaitForDrawThread(), 0)
                    .LoadFromArchive(&app->d3d.Edit(app->WaitForDrawThread()),
                                     plat::gpu::kFormatUnknown, "bg.bmp", "bg.fpk", true));
    ASSERT_TRUE(app->fontMaker().Build(app->WaitForDrawThread()));
  }
  void TearDown() override {
    app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(nullptr);
    GraphicsTest::TearDown();
  }

  // What the scene holds, read back from the device.
  struct Scene {
    std::vector<uint32_t> background, chip, cached[3], keyword1, keyword2, text;
    bool operator==(const Scene&) const = default;
  };
  Scene Read() {
    Scene s;
    CDD9Surface& bg = app->surfaces.At(app->WaitForDrawThread(), 0);
    // A failed lock leaves the background empty; the size check in the first test catches that,
    // since two empty scenes would compare equal.
    if (bg.Lock(nullptr, plat::gpu::kLockReadOnly)) {
      // The pitch is in bytes, so it is added before the cast to pixels. The top byte is masked
      // off and plays no part in the comparison.
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
          s.background.push_back(
              reinterpret_cast<const uint32_t*>(bg.GetBits() + y * bg.GetPitch())[x] & 0xFFFFFF);
      bg.Unlock();
    }
    s.chip = DeviceAppTest::Texels(&app->images.At(app->WaitForDrawThread(), kMessageChipSlot));
    for (int i = 0; i < 3; ++i)
      s.cached[i] =
          DeviceAppTest::Texels(app->imageCache.Edit(app->WaitForDrawThread()).GetSlotTexture(i));
    // The archive has KW1.kg and kw2.kg, so these two lookups also rely on the search ignoring
    // case.
    s.keyword1 = DeviceAppTest::Texels(app->spChara->Find("kw1"));
    s.keyword2 = DeviceAppTest::Texels(app->spChara->Find("KW2"));
    // Text of two of the message fonts on the back buffer of the framed window.
    if (app->d3d->IsWindowed() && !(app->d3d->m_scaling & 1)) {
      // Text is read in the framed mode alone and stays empty in the others, so whole scenes can
      // be compared just between framed states. Clearing first keeps older drawing out of the
      // picture.
      app->d3d.Edit(app->WaitForDrawThread()).BeginScene();
      app->d3d.Edit(app->WaitForDrawThread()).Clear();
      app->fonts.At(app->WaitForDrawThread(), 1).DrawTextW(u"Ab", -1, 10, 10);
      app->fonts.At(app->WaitForDrawThread(), 2).DrawTextW(u"Cd", -1, 10, 40);
      app->d3d.Edit(app->WaitForDrawThread()).EndScene();
      s.text = texturetest::ReadRenderTarget(app->d3d.Edit(app->WaitForDrawThread()));
    }
    return s;
  }

  std::unique_ptr<RecordingLoader> loader;
};

TEST_F(RoundTripTest, EverythingComesBackTheSameThroughEveryMode) {
  const Scene before = Read();
  ASSERT_EQ(before.background.size(), 128u);
  // Pixel (2, 3) is at index 16 * 3 + 2 = 50 and has red 32 and blue 96. Together with the sizes
  // around it, this proves that the reference scene was really read.
  EXPECT_EQ(before.background[16 * 3 + 2], uint32_t(2 * 16 << 16 | 3 * 32));
  ASSERT_EQ(before.chip.size(), 16u);
  ASSERT_EQ(before.keyword2, std::vector<uint32_t>(25, 0xFF0000FFu));
  ASSERT_FALSE(before.cached[2].empty());
  ASSERT_NE(std::count(before.text.begin(), before.text.end(), before.text[0]),
            std::ptrdiff_t(before.text.size()));  // some text was drawn

  struct Step {
    bool windowed, scaled;
  } steps[] = {{true, true}, {false, false}, {true, false}, {true, true}, {true, false}};
  for (const Step& s : steps) {
    // A cursor other than 0 is chosen first, so the check after the change shows that the mode
    // change resets it.
    app->cursorIndex = 2;
    ASSERT_TRUE(app->ChangeScreenMode(s.windowed, s.scaled, 0, false));
    EXPECT_EQ(app->cursorIndex, 0);
    plat::gpu::Viewport vp;
    app->d3d->GetDevice()->get_viewport(&vp);
    EXPECT_EQ(vp.x + vp.y, 0u);
    EXPECT_EQ(vp.width, 1280u);
    EXPECT_EQ(vp.height, 720u);
    // The third and fifth steps are framed. The third therefore also covers what the scaled and
    // the exclusive mode before it might have lost.
    if (s.windowed && !s.scaled) {
      EXPECT_TRUE(Read() == before);
    }
  }
  EXPECT_EQ(loader->restores, 15);  // three cached characters, five times
  EXPECT_TRUE(loader->slotsBack);
  EXPECT_TRUE(loader->fontsBack);
  EXPECT_TRUE(loader->picturesStillOut);
  for (plat::CursorHandle c : app->cursors) EXPECT_NE(c, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(app->imageCache->IsSlotUsed(i)) << i;
}

TEST_F(RoundTripTest, ACacheRestoreThatFailsFreesTheRestForTheNextRequest) {
  const Scene before = Read();
  // Restores are counted from 1, so slot 0 comes back and the restore of slot 1 fails. Slot 2 is
  // freed along with it.
  loader->failAt = 2;
  // The mode change still reports success, because a lost cache picture can be loaded again by
  // name.
  ASSERT_TRUE(app->ChangeScreenMode(true, false, 0, true));
  EXPECT_TRUE(app->imageCache->IsSlotUsed(0));
  EXPECT_EQ(DeviceAppTest::Texels(app->imageCache.Edit(app->WaitForDrawThread()).GetSlotTexture(0)),
            before.cached[0]);
  for (int slot : {1, 2}) {
    EXPECT_FALSE(app->imageCache->IsSlotUsed(slot)) << slot;
    EXPECT_TRUE(app->imageCache->GetSlotName(slot).IsEmpty()) << slot;
  }
  // Asked for again, the pictures load anew.
  EXPECT_EQ(DeviceAppTest::Texels(app->imageCache.Edit(app->WaitForDrawThread()).Load("B.kg")),
            before.cached[1]);
  EXPECT_EQ(DeviceAppTest::Texels(app->imageCache.Edit(app->WaitForDrawThread()).Load("C.kg")),
            before.cached[2]);
  EXPECT_EQ(DeviceAppTest::Texels(app->imageCache.Edit(app->WaitForDrawThread()).GetSpare()).size(),
            1u);
}

}  // namespace
}  // namespace apptest
