// For the SDL-backed input code: a watch that sees every SDL event the window layer pumps.
#pragma once

#include <functional>
#include <string_view>

#include <SDL.h>

#include "platform/window/window.h"

namespace plat {

// Called on the pumping thread (the one that owns the windows) for every SDL event, before the
// window layer turns it into messages. Watches stay for the life of the process.
void add_sdl_event_watch(std::function<void(const SDL_Event&)> watch);

// The SDL window behind a window of the SDL backend; null for others. Use it only on the thread
// that owns the window.
SDL_Window* sdl_window(WindowHandle w);

// On the X display, a lost connection ends the process through the display-lost handler
// (window.h) rather than through Xlib's exit. Called once SDL's video runs.
void watch_x11_display_loss();

// True when the window is on an X display that offers OpenGL no graphics device (a virtual or
// remote display): an OpenGL renderer there would rasterise on the processor, and only making
// one would tell otherwise, at the cost of a software OpenGL driver loaded for good.
bool x11_lacks_direct_rendering(SDL_Window* window);

}  // namespace plat
