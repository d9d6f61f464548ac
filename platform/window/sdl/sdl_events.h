// For the SDL-backed input code: a watch that sees every SDL event the window layer pumps.
#pragma once

#include <functional>

#include <SDL.h>

#include "platform/window/window.h"

namespace plat {

// Called on the pumping thread (the one that owns the windows) for every SDL event, before the
// window layer turns it into messages. Watches stay for the life of the process.
void add_sdl_event_watch(std::function<void(const SDL_Event&)> watch);

// The SDL window behind a window of the SDL backend; null for others. Use it only on the thread
// that owns the window.
SDL_Window* sdl_window(WindowHandle w);

}  // namespace plat
