// What the input core shares with its backends: the one input state that SDL events, test
// injections and the script all feed, and the devices read.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/input.h"
#include "platform/input/input_testing.h"

namespace plat::input_detail {

void set_key(uint8_t code, bool down);
void set_button(int button, bool down);
void release_keys_and_buttons();
void add_motion(int dx, int dy);
void add_wheel(int delta);

// A contact change in hundredths of a client pixel of the touch window, id already assigned.
struct RawContact {
  TouchKind kind;
  uint32_t id;
  int64_t x100, y100;
};
// Builds one batch (primary flags, screen coordinates) and delivers it.
void deliver_touch(const std::vector<RawContact>& contacts);
// The window that touch goes to (the last one registered); null when none.
WindowHandle touch_target();

// Drops every script event.
void clear_script();

// The cursor is about to jump to this screen position: the motion that reports it is not the
// user's.
void note_warp(int x, int y);

// Starts the SDL side once (event watch, hints); does nothing on the headless backend.
void start_sdl_input();

}  // namespace plat::input_detail
