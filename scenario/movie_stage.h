// The movie stage's choice of how the player's pictures reach the screen.
#pragma once

#include "media/movie/vmr_video.h"

// Exclusive full screen, or the vmr9 option off: the copying renderer (3); else the renderless
// mode (2) in a scaled full-screen window and the windowless one (1) in a framed window.
MovieRenderMode ChooseMovieRenderMode(bool windowed, bool vmr9, bool fullscreenWindow);
