// The full-screen movie of the script (game stage 24), the bridge movie that plays as the
// background under the scene, and the script commands that start them.
#include "scenario/movie_stage.h"

#include <cstdint>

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

}  // namespace

MovieRenderMode ChooseMovieRenderMode(bool windowed, bool vmr9, bool fullscreenWindow) {
  if (!windowed || !vmr9) return kMovieRenderGrab;
  return fullscreenWindow ? kMovieRenderRenderless : kMovieRenderWindowless;
}

void CQuillon::RunMovieStage() {
  int32_t& sub = game.subState[kStageMovie];
  switch (sub) {
    case kMovieSetUp: {
      const DrawIdle idle = WaitForDrawThread();
      moviePlaying = true;
      movieStageShown = true;
      ClearMessageText();
      imageCache.Edit(idle).ReleaseAll();
      if (uint32_t(game.movieId) >= kMovieCount) {
        sub = kMovieClose;
        return;
      }
      CD3D9& device = d3d.Edit(idle);
      device.SetDialogBoxMode(true);
      const MovieRenderMode mode =
          ChooseMovieRenderMode(device.IsWindowed(), env.vmr9 != 0, device.IsFullscreenWindow());
      video.Edit(idle).m_renderMode = mode;
      if (!loaders().LoadVideo(game.movieId)) {
        errors().ShowByKey("mvLoadFailure");
        sub = kMovieClose;
        return;
      }
      if (mode == kMovieRenderGrab)
        surfaces.At(idle, kGrabSurface)
            .CreateOffscreen(&device, video->m_videoWidth, video->m_videoHeight,
                             device.GetDisplayFormat(), false);
      if (!system.movieSoundOff && !system.masterOff) {
        sound().SetMovieVolume(uint32_t(system.movieVolume));
      } else {
        video.SetVolume(kSilent);
      }
      video.Play();
      SetDrawPaused(false);
      sub = kMoviePlaying;
      return;
    }
    case kMoviePlaying:
      if (game.movieSkippable && (input().Released(kInputLeft) || input().Released(kInputRight) ||
                                  input().Released(kInputTouch) || input().Pressed(kInputPageKey)))
        video.Stop();
      // The end or an abort of the player, also when no window message carried it here.
      video.ProcessGraphEvents();
      if (!video->m_playing) sub = kMovieClose;
      return;
    default: {
      const DrawIdle idle = WaitForDrawThread();
      video.Edit(idle).Close();
      moviePlaying = false;
      movieStageShown = false;
      surfaces.At(idle, kGrabSurface).Release();
      d3d.Edit(idle).SetDialogBoxMode(false);
      sub = kMovieSetUp;
      PopGameStage();
      return;
    }
  }
}

void CQuillon::PlayBridgeMovie(int32_t movieImageId, int32_t nextImageId) {
  bridgeMovieId = movieImageId;
  queuedCgId = nextImageId;
  game.backgroundId = movieImageId;
  if (loaders().LoadCG(movieImageId, 1)) {
    // A reader that never starts must not hold the game: after the bound it counts as ended.
    for (int waited = 0; waited < kBridgeStartWaitMs && !wmReader->IsRunning(); ++waited)
      plat::sleep_ms(1);
  }
  PushGameStage(kStageDeferredPicture);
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
    app.PlayBridgeMovie(id, c.valueA);
  }
  return CommandFlow::kEndBatch;
}

void AttachMovieStage(CQuillon& app) {
  app.services.stageHandlers[kStageMovie] = [&app] { app.RunMovieStage(); };
}
