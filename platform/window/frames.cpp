// Frames: present_frame hands a finished frame to the window's thread, which the backend shows;
// the last frame of each window stays readable for tests.
#include <algorithm>
#include <cstring>

#include "platform/window/window.h"
#include "platform/window/window_core_internal.h"
#include "platform/window/window_testing.h"

namespace plat {

// Copies finished frames into a per-window FrameSlot and gets them shown on the thread that owns
// the window. present_frame compares the new picture with the kept one, widens the dirty area,
// then either calls the backend directly on the owner's thread or flags the owner's queue and
// wakes it. Each function looks the window up under the state lock, takes a shared reference to
// the slot, and works under the slot's own mutex after the state lock is released. The kept
// pixels, target rectangle, count and black bars also answer the read-back functions.
PresentResult present_frame(WindowHandle w, const void* xrgb8888, int width, int height,
                            int pitch, int dest_x, int dest_y, int dest_w, int dest_h,
                            const Rect* changed) {
  if (!xrgb8888 || width <= 0 || height <= 0 || pitch < width * 4) return {};
  std::shared_ptr<FrameSlot> slot;
  std::thread::id owner;
  bool native;
  {
    Lock lock(state_mutex());
    if (!is_live_locked(w) || w->destroying) return {};
    // The shared reference keeps the slot alive after the state lock is dropped, even if the
    // window goes away during the copy.
    slot = w->frames;
    owner = w->owner;
    native = w->native;
  }
  PresentResult result;
  {
    std::lock_guard<std::mutex> lock(slot->mu);
    PendingFrame& f = slot->data;
    const Rect dest{dest_x, dest_y, dest_x + dest_w, dest_y + dest_h};
    const bool same_size = f.count != 0 && f.width == width && f.height == height;
    const bool same_dest = same_size && f.dest.left == dest.left && f.dest.top == dest.top &&
                           f.dest.right == dest.right && f.dest.bottom == dest.bottom;
    if (!same_size) f.pixels.resize(size_t(width) * size_t(height));
    const auto* src = static_cast<const uint8_t*>(xrgb8888);
    // The part that may differ: all of it, or what the caller says changed.
    Rect part{0, 0, width, height};
    // The caller's hint counts only when a kept picture of the same size exists; otherwise every
    // pixel has to be copied. Clamping keeps the part inside both buffers.
    if (changed && same_size)
      part = {std::clamp(changed->left, 0, width), std::clamp(changed->top, 0, height),
              std::clamp(changed->right, 0, width), std::clamp(changed->bottom, 0, height)};
    // A part without width gets no rows either, so the loop never uses the row length computed
    // from it.
    if (part.right <= part.left) part.bottom = part.top;
    const size_t row_bytes = size_t(part.right - part.left) * 4;
    // Only rows that differ are copied and marked, so an unchanged picture costs one compare.
    int top = height, bottom = 0;
    for (int y = part.top; y < part.bottom; ++y) {
      const uint8_t* row = src + size_t(y) * size_t(pitch) + size_t(part.left) * 4;
      uint32_t* mine = &f.pixels[size_t(y) * size_t(width) + size_t(part.left)];
      // When rows 10 and 20 alone differ, top becomes 10 and bottom 21: the dirty area is one band
      // that includes the equal rows between them.
      if (same_size && std::memcmp(mine, row, row_bytes) == 0) continue;
      std::memcpy(mine, row, row_bytes);
      top = std::min(top, y);
      bottom = y + 1;
    }
    int left = part.left, right = part.right;
    // At a new size the whole picture is dirty, even where rows happen to match the resized
    // buffer.
    if (!same_size) {
      top = 0;
      bottom = height;
      left = 0;
      right = width;
    }
    if (top < bottom) {
      // A frame not yet shown still has its own dirty area, so the two are joined; rows 5 to 10
      // and 40 to 50 become 5 to 50. Once shown, the area starts afresh.
      if (f.pending && f.dirty_top < f.dirty_bottom) {
        f.dirty_top = std::min(f.dirty_top, top);
        f.dirty_bottom = std::max(f.dirty_bottom, bottom);
        f.dirty_left = std::min(f.dirty_left, left);
        f.dirty_right = std::max(f.dirty_right, right);
      } else {
        f.dirty_top = top;
        f.dirty_bottom = bottom;
        f.dirty_left = left;
        f.dirty_right = right;
      }
    }
    // Only ever raised here: it must survive further frames until the backend has seen the move
    // and cleared it.
    if (!same_dest) f.dest_changed = true;
    f.width = width;
    f.height = height;
    f.dest = dest;
    f.pending = true;
    // Black bars belong to the frame they were painted over, so a new frame drops them.
    f.black.clear();
    result.number = ++f.count;
    result.changed = top < bottom || !same_dest;
  }
  if (!native) return result;
  // The owner can show the frame at once. Other threads only leave a notice, and the owner's next
  // pump does the drawing.
  if (owner == std::this_thread::get_id()) {
    current_backend().show_frame(w);
    return result;
  }
  {
    Lock lock(state_mutex());
    // Set after the frame is stored and before the wake, so the woken thread finds both the notice
    // and the picture.
    queue_of_locked(owner).frames_pending.store(true);
  }
  pulse_wake();
  return result;
}

// Records a black bar over the current frame; empty rectangles are ignored. A repaint follows at
// once only when the caller owns a native window, since drawing belongs to that thread.
void fill_client_black(WindowHandle w, const Rect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  std::shared_ptr<FrameSlot> slot;
  bool here;
  {
    Lock lock(state_mutex());
    if (!is_live_locked(w) || w->destroying) return;
    slot = w->frames;
    here = w->native && w->owner == std::this_thread::get_id();
  }
  {
    std::lock_guard<std::mutex> lock(slot->mu);
    std::vector<Rect>& black = slot->data.black;
    // Each paint repeats the same few bars: keep one copy of each.
    bool known = false;
    for (const Rect& b : black)
      known = known || (b.left == r.left && b.top == r.top && b.right == r.right &&
                        b.bottom == r.bottom);
    if (!known) black.push_back(r);
  }
  if (here) current_backend().repaint(w);
}

std::vector<Rect> black_fills(WindowHandle w) {
  std::shared_ptr<FrameSlot> slot;
  {
    Lock lock(state_mutex());
    if (!is_live_locked(w)) return {};
    slot = w->frames;
  }
  std::lock_guard<std::mutex> lock(slot->mu);
  return slot->data.black;
}

// Copies the kept picture out. Before the first frame it returns false and leaves the outputs
// untouched.
bool last_presented_frame(WindowHandle w, std::vector<uint32_t>& pixels, int& width, int& height) {
  std::shared_ptr<FrameSlot> slot;
  {
    Lock lock(state_mutex());
    if (!is_live_locked(w)) return false;
    slot = w->frames;
  }
  std::lock_guard<std::mutex> lock(slot->mu);
  if (slot->data.count == 0) return false;
  pixels = slot->data.pixels;
  width = slot->data.width;
  height = slot->data.height;
  return true;
}

uint64_t presented_frame_count(WindowHandle w) {
  std::shared_ptr<FrameSlot> slot;
  {
    Lock lock(state_mutex());
    if (!is_live_locked(w)) return 0;
    slot = w->frames;
  }
  std::lock_guard<std::mutex> lock(slot->mu);
  return slot->data.count;
}

bool last_presented_rect(WindowHandle w, Rect* dest) {
  std::shared_ptr<FrameSlot> slot;
  {
    Lock lock(state_mutex());
    if (!dest || !is_live_locked(w)) return false;
    slot = w->frames;
  }
  std::lock_guard<std::mutex> lock(slot->mu);
  if (slot->data.count == 0) return false;
  *dest = slot->data.dest;
  return true;
}

}  // namespace plat
