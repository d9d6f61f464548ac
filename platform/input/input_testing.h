// Controls of the headless input backend for tests: keys, buttons, movement and touches as the
// user would give them, and the machine's settings and faults.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/input/input.h"

namespace plat {

void headless_key(uint8_t scan_code, bool down);
void headless_mouse_button(int button, bool down);  // 0 left, 1 right, 2 middle, 3..7
// Relative movement; the cursor moves with it.
void headless_mouse_move(int dx, int dy);
void headless_mouse_wheel(int delta);

struct TouchContact {
  TouchKind kind;
  uint32_t id;
  int x, y;  // client pixels of the registered touch window
};
// One batch of changes, delivered like the system's own.
void headless_touch(const std::vector<TouchContact>& contacts);
inline void headless_touch(TouchKind kind, uint32_t id, int x, int y) {
  headless_touch({TouchContact{kind, id, x, y}});
}

void headless_set_mouse_buttons_swapped(bool swapped);
void headless_set_touch_available(bool available);
// Makes creating the input system or one kind of device fail.
struct HeadlessInputFaults {
  bool system = false;
  bool mouse = false;
  bool keyboard = false;
};
void headless_set_input_faults(const HeadlessInputFaults& faults);
// Releases every key, button and contact, drops pending touch batches and the script, and
// undoes the settings above.
void headless_reset_input();

}  // namespace plat
