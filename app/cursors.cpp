// The three pointer shapes of the game (normal, push, cross) from the cursor files of the
// current folder, and the shape the frame asks for.
#include <iterator>

#include "app/quillon.h"

namespace {

constexpr const char* kCursorFiles[] = {"normal.cur", "push.cur", "cross.cur"};
static_assert(std::size(kCursorFiles) == CQuillon::kCursorCount);

}  // namespace

void CQuillon::LoadCursors() {
  // Loading again (after a screen-mode change) replaces the shapes; the old ones are freed first.
  FreeCursors();
  cursorIndex = 0;
  for (int i = 0; i < kCursorCount; ++i) cursors[i] = plat::load_cursor_file(kCursorFiles[i]);
}

void CQuillon::FreeCursors() {
  for (plat::CursorHandle& cursor : cursors) {
    plat::free_cursor(cursor);
    cursor = nullptr;
  }
}

void CQuillon::ShowCursorShape(int index) {
  plat::set_cursor(index >= 0 && index < kCursorCount ? cursors[index] : nullptr);
}
