// The full-screen movie of the script (game stage 24), the bridge movie that plays as the
// background under the scene, and the script commands that start them.
#include "scenario/movie_stage.h"

#include <cstdint>
#include <memory>

#include "app/quillon.h"
#include "platform/time/time.h"
#include "scenario/script_commands.h"

namespace {

constexpr int32_t kMovieSetUp = 0;
constexpr int32_t kMoviePlaying = 100;
constexpr int32_t kMovieClose = 900;
constexpr uint32_t kMovieCount = 40;
constexpr int32_t kLastImageId = 7999;
constexpr int32_t kGrabSurface = 4;
// Silence, as an attenuation in hundredths of a decibel.
constexpr int32_t kSilent = -10000;
// How long the bridge movie may take to start, in 1 ms sleeps.
constexpr int kBridgeStartWaitMs = 3000;

// The movie background movieImageId under the scene, then stage 29 shows nextImageId once the
// reader no longer plays; a reader that has not started after 3000 ms counts as ended.
void PlayBridgeMovie(CQuillon& app, int32_t movieImageId, int32_t nextImageId) {
  app.queuedCgId = nextImageId;
  app.game.backgroundId = movieImageId;
  if (app.loaders().LoadCG(movieImageId, 1)) {
    // A reader that never starts must not hold the game: after the bound it counts as ended.
    for (int waited = 0; waited < kBridgeStartWaitMs && !app.wmReader->IsRunning(); ++waited)
      plat::sleep_ms(1);
  }
  app.PushGameStage(kStageDeferredPicture);
}

}  // namespace

MovieRenderMode ChooseMovieRenderMode(bool windowed, bool vmr9, bool fullscreenWindow) {
  if (!windowed || !vmr9) return kMovieRenderGrab;
  return fullscreenWindow ? kMovieRenderRenderless : kMovieRenderWindowless;
}

void MovieStage::RunFrame() {
  CQuillon& app = m_app;
  int32_t& sub = app.game.subState[kStageMovie];
  switch (sub) {
    case kMovieSetUp: {
      const DrawIdle idle = app.WaitForDrawThread();
      app.moviePlaying = true;
      app.movieStageShown = true;
      app.ClearMessageText();
      app.imageCache.Edit(idle).ReleaseAll();
      if (uint32_t(app.game.movieId) >= kMovieCount) {
        sub = kMovieClose;
        return;
      }
      CD3D9& device = app.d3d.Edit(idle);
      device.SetDialogBoxMode(true);
      const MovieRenderMode mode = ChooseMovieRenderMode(device.IsWindowed(), app.env.vmr9 != 0,
                                                         device.IsFullscreenWindow());
      app.video.Edit(idle).m_renderMode = mode;
      if (!app.loaders().LoadVideo(app.game.movieId)) {
        app.errors().ShowByKey("mvLoadFailure");
        sub = kMovieClose;
        return;
      }
      if (mode == kMovieRenderGrab)
        app.surfaces.At(idle, kGrabSurface)
            .CreateOffscreen(&device, app.video->m_videoWidth, app.video->m_videoHeight,
                             device.GetDisplayFormat(), false);
      if (!app.system.movieSoundOff && !app.system.masterOff) {
        app.sound().SetMovieVolume(uint32_t(app.system.movieVolume));
      } else {
        app.video.SetVolume(kSilent);
      }
      app.video.Play();
      app.SetDrawPaused(false);
      sub = kMoviePlaying;
      return;
    }
    case kMoviePlaying:
      if (app.game.movieSkippable &&
          (app.input().Released(kInputLeft) || app.input().Released(kInputRight) ||
           app.input().Released(kInputTouch) || app.input().Pressed(kInputPageKey)))
        app.video.Stop();
      // The end or an abort of the player, also when no window message carried it here.
      app.video.ProcessGraphEvents();
      if (!app.video->m_playing) sub = kMovieClose;
      return;
    default: {
      const DrawIdle idle = app.WaitForDrawThread();
      app.video.Edit(idle).Close();
      app.moviePlaying = false;
      app.movieStageShown = false;
      app.surfaces.At(idle, kGrabSurface).Release();
      app.d3d.Edit(idle).SetDialogBoxMode(false);
      sub = kMovieSetUp;
      app.PopGameStage();
      return;
    }
  }
}

CommandFlow PlayMovieCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  app.game.movieId = c.argument;
  app.game.movieSkippable = c.kindB == 0 ? 1 : 0;
  app.PushGameStage(kStageMovie);
  app.ClearMessageText();
  app.SetDrawPaused(true);
  return CommandFlow::kEndBatch;
}

CommandFlow PlayBridgeMovieCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  const int32_t id = c.argument;
  if (id > kLastImageId) {
    app.errors().Show("SCRIPT: 範囲外のCG番号です");
  } else if (app.tables().GetImageType(id) != kResourceMovieBackground) {
    app.errors().Show("SCRIPT: ブリッジムービーにはムービーしか指定できません");
  } else {
    PlayBridgeMovie(app, id, c.valueA);
  }
  return CommandFlow::kEndBatch;
}

MovieStage& AttachMovieStage(CQuillon& app) {
  return *app.stages().Register(kStageMovie, std::make_unique<MovieStage>(app));
}
