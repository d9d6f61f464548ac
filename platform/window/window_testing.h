// Test controls of the window layer: the headless desktop's displays and focus, and the frames a
// window was given to show.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/window.h"

namespace plat {

// The headless clipboard's text.
void headless_set_clipboard_text(const std::u16string& text);

// Replaces the headless displays (the first is primary).
void headless_set_displays(std::vector<DisplayInfo> list);

// The next `count` top-level windows cannot be made (create_window returns null); 0 undoes it.
void headless_fail_window_creation(int count);

// What the desktop does when the user gives a window the focus (null: none of ours).
void headless_set_focus(WindowHandle w);

// The last frame as presented (before scaling); presented_frame_count (window.h) says how many.
bool last_presented_frame(WindowHandle w, std::vector<uint32_t>& pixels, int& width, int& height);
// The destination rectangle of the last present.
bool last_presented_rect(WindowHandle w, Rect* dest);
// The rectangles painted black since the last present.
std::vector<Rect> black_fills(WindowHandle w);

}  // namespace plat
