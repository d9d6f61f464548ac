// The screen-mode change: when it refuses, when it makes the device again and with which style,
// what a failed re-creation leaves, and the device test of the frame that leads to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quillon.h"
#include "tests/app/graphics_fixture.h"

namespace apptest {
namespace {

using plat::gpu::FailPoint;

// Records the movie-background loads of the picture loader.
class MovieMedia : public ResourceMedia {
 public:
  HRESULT OpenMovieBackground(CFPKWMDX9Reader&, const char* member) override {
    calls.push_back(std::string("open ") + member);
    return plat::gpu::kOk;
  }
  // The loop flag goes into the text, so comparing one list checks the order of both calls and
  // whether the movie repeats.
  HRESULT StartMovieBackground(CFPKWMDX9Reader&, bool loop) override {
    calls.push_back(loop ? "start looped" : "start once");
    return plat::gpu::kOk;
  }
  std::vector<std::string> calls;
};

// A viewport no change would set: still there means the old device was kept.
constexpr plat::gpu::Viewport kMarker{1, 2, 30, 40, 0.0f, 1.0f};

// Tells a kept device from a new one by its viewport: Mark() puts the marker on the present
// device, and a device created afterwards does not carry it.
class ScreenModeTest : public GraphicsTest {
 protected:
  void Mark() { app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->set_viewport(kMarker); }
  // Needs a Mark() beforehand and an existing device, since GetDevice() is dereferenced here. Only
  // x and width are compared, so a new device whose viewport starts at 0 counts as made again
  // whatever its size.
  bool MadeAgain() {
    plat::gpu::Viewport vp;
    app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->get_viewport(&vp);
    return vp.x != kMarker.x || vp.width != kMarker.width;
  }
};

TEST_F(ScreenModeTest, RefusalsAndTheStyleOfTheNewDevice) {
  struct Case {
    const char* name;
    int start;  // 0 framed, 1 exclusive, 2 scaled
    bool fullscreenOffered;
    // scaled matters only together with windowed: "framed to exclusive" asks for scaled = true and
    // still ends with scaling 0.
    bool windowed, scaled, force;
    // The two agree in every row: a request that leaves the old device in place returns false, as
    // "scaled to scaled" does, while forcing the same request makes a new device and returns true.
    bool result, madeAgain;
    uint32_t scaling;
    uint8_t windowedAfter;
  } cases[] = {
      {"framed to framed", 0, true, true, false, false, true, true, 0, 1},
      {"framed to scaled", 0, true, true, true, false, true, true, 1, 1},
      {"scaled to scaled", 2, true, true, true, false, false, false, 1, 1},
      {"scaled to scaled, forced", 2, true, true, true, true, true, true, 1, 1},
      {"scaled to framed", 2, true, true, false, false, true, true, 0, 1},
      {"framed to exclusive", 0, true, false, true, false, true, true, 0, 0},
      {"exclusive to framed", 1, true, true, false, false, true, true, 0, 1},
      {"exclusive not offered", 0, false, false, false, false, false, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewApp();
    StartIn(c.start);
    // Cleared only after StartIn(), so the starting device already exists and the switch bears on
    // the change alone.
    if (!c.fullscreenOffered) app->env.fullscreenModeAvailable = 0;
    Mark();
    // The address is checked only where the device must be kept. A new object may be given the
    // address of a freed one, so an equal address would not prove that nothing was made again; the
    // marker decides that.
    const plat::gpu::Device* before = app->d3d.Edit(app->WaitForDrawThread()).GetDevice();
    EXPECT_EQ(app->services.changeScreenMode(c.windowed, c.scaled, c.force), c.result);
    // Stops the test here if no device is left, because MadeAgain() dereferences it.
    ASSERT_TRUE(app->d3d->IsCreated());
    EXPECT_EQ(MadeAgain(), c.madeAgain);
    if (!c.madeAgain) {
      EXPECT_EQ(app->d3d.Edit(app->WaitForDrawThread()).GetDevice(), before);
    }
    EXPECT_EQ(app->d3d->m_scaling, c.scaling);
    EXPECT_EQ(app->d3d->IsWindowed(), c.windowedAfter != 0);
    EXPECT_EQ(app->env.windowed, c.windowedAfter);
  }
}

TEST_F(ScreenModeTest, WindowModeNotOfferedIsRefusedWithNothingTouched) {
  // The profile and the cleared windowed value have to be in place before InitGraphics(), which
  // makes the starting device from them.
  plat::gpu::set_adapter_profiles({Offer(false, true)});
  app->env.windowed = 0;
  ASSERT_TRUE(app->InitGraphics());
  Mark();
  EXPECT_FALSE(app->ChangeScreenMode(true, false, 0, true));
  EXPECT_FALSE(MadeAgain());
  EXPECT_FALSE(app->d3d->IsWindowed());
}

TEST_F(ScreenModeTest, AFailedCreationLeavesEverythingReleasedUntilALaterChange) {
  StartIn(0);
  // Makes sure the slot was filled at the start; otherwise the empty check after the failure would
  // also pass for a picture that was never loaded.
  ASSERT_FALSE(app->images[kMessageChipSlot].tiles.empty());
  // Set after StartIn(), so the starting device is made normally and the failure meets the change
  // below.
  plat::gpu::inject_failure(FailPoint::kCreateDevice, -1, 2);
  EXPECT_FALSE(app->ChangeScreenMode(true, true, 0, false));
  EXPECT_FALSE(app->d3d->IsCreated());
  EXPECT_TRUE(app->images[kMessageChipSlot].tiles.empty());
  EXPECT_EQ(app->spChara->GetDefault()->tiles.size(), 0u);
  // The frame finds no device and draws nothing.
  int snapshots = 0;
  app->services.snapshotFrame = [&](const DrawIdle&) { ++snapshots; };
  app->SetGameStage(3);
  app->UpdateGameStage();
  EXPECT_EQ(snapshots, 0);
  EXPECT_FALSE(app->d3d->IsCreated());

  // The next change makes the device on the adapter used before and brings everything back.
  EXPECT_TRUE(app->ChangeScreenMode(true, false, 0, false));
  ASSERT_TRUE(app->d3d->IsCreated());
  EXPECT_EQ(app->d3d->GetAdapter(), 0);
  EXPECT_EQ(DeviceAppTest::Texels(&app->images.At(app->WaitForDrawThread(), kMessageChipSlot)),
            std::vector<uint32_t>(16, 0xFF204060u));
  EXPECT_FALSE(app->spChara->GetDefault()->tiles.empty());
}

TEST_F(ScreenModeTest, ADeviceNeedingResetIsMadeAgainInTheSameModeByTheFrame) {
  StartIn(2);
  app->SetGameStage(3);
  bool sawDraw = false;
  app->services.snapshotFrame = [&](const DrawIdle&) { sawDraw = true; };
  // Starts no thread: the hook opens the draw gate itself and reports success.
  app->services.startDrawThread = [&](const DrawIdle&) {
    app->drawGate.Open();
    return true;
  };
  app->services.buildFonts = [](const DrawIdle&) { return true; };
  Mark();
  // Follows Mark(), so the marker sits on the device that is reported as needing a reset, and one
  // UpdateGameStage() has to replace that device and still reach the snapshot.
  plat::gpu::inject_state(app->d3d.Edit(app->WaitForDrawThread()).GetDevice(), plat::gpu::kDeviceNotReset);
  app->UpdateGameStage();
  EXPECT_TRUE(sawDraw);
  ASSERT_TRUE(app->d3d->IsCreated());
  EXPECT_TRUE(MadeAgain());
  EXPECT_EQ(app->services.testDevice(), 0);
  EXPECT_TRUE(app->d3d->IsWindowed());
  EXPECT_EQ(app->d3d->m_scaling, 1u);
}

TEST_F(ScreenModeTest, MovieBackgroundAndViewportFollowTheMoviePlayersRestore) {
  struct Case {
    const char* name;
    int32_t cgId, stage;
    bool playerRestores;
    std::vector<std::string> calls;
    // A width of 1280 shows that the viewport was set again after the movie player came back; 1920
    // is what the new device is left with when it does not.
    uint32_t viewportWidth;  // the scaled window's back buffer is the monitor's 1920 wide
  } cases[] = {
      {"movie background", 7, 3, true, {"open bgmovie", "start looped"}, 1280},
      {"in the deferred-picture stage", 7, 29, true, {"open bgmovie", "start once"}, 1280},
      {"no picture", -1, 3, true, {}, 1280},
      {"player not restored", 7, 3, false, {}, 1920},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewApp();
    StartIn(0);
    MovieMedia media;
    // Put in place after StartIn(), so the list holds only the loads that the screen-mode change
    // causes.
    app->media = &media;
    app->tables().Tables().image[7].name = "bgmovie";
    app->tables().Tables().image[7].type = kResourceMovieBackground;
    app->game.backgroundId = c.cgId;
    app->game.stage = c.stage;
    app->movieBackground = 1;
    // A presenter mode without its presenter cannot come back.
    if (!c.playerRestores)
      app->video.Edit(app->WaitForDrawThread()).m_renderMode = kMovieRenderRenderless;
    ASSERT_TRUE(app->ChangeScreenMode(true, true, 0, false));
    EXPECT_EQ(media.calls, c.calls);
    plat::gpu::Viewport vp;
    app->d3d.Edit(app->WaitForDrawThread()).GetDevice()->get_viewport(&vp);
    EXPECT_EQ(vp.width, c.viewportWidth);
    // media is local to this pass while app lives on, so the pointer must be set back before media
    // is destroyed.
    app->media = &ResourceMedia::Direct();
  }
}

}  // namespace
}  // namespace apptest
