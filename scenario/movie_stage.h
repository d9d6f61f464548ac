// The full-screen movie of the script, game stage 24, and its choice of how the player's
// pictures reach the screen.
#pragma once

#include "app/stage.h"
#include "media/movie/vmr_video.h"

class CQuillon;

// Exclusive full screen, or the vmr9 option off: the copying renderer (3); else the renderless
// mode (2) in a scaled full-screen window and the windowless one (1) in a framed window.
MovieRenderMode ChooseMovieRenderMode(bool windowed, bool vmr9, bool fullscreenWindow);

// Stage 24: one frame of the full-screen movie: set up and play, a skippable movie stopped by a
// click, the close and the pop once the player no longer plays.
class MovieStage : public Stage {
 public:
  explicit MovieStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;

 private:
  CQuillon& m_app;
};

// Registers the movie stage as the handler of stage 24; the object registered. The bridge
// movie's wait for the reader is stage 29, which the application object runs itself.
MovieStage& AttachMovieStage(CQuillon& app);
