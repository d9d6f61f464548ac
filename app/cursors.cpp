// The three pointer shapes of the game (normal, push, cross) from the cursor files of the
// current folder, and the shape the frame asks for.
#include "app/cursors.h"

#include <iterator>

namespace {

constexpr const char* kCursorFiles[] = {"normal.cur", "push.cur", "cross.cur"};
static_assert(std::size(kCursorFiles) == kCursorCount);

}  // namespace

void PointerShapes::Load() {
  // Loading again (after a screen-mode change) replaces the shapes; the old ones are freed first.
  Free();
  m_cursorIndex = 0;
  for (int i = 0; i < kCursorCount; ++i) m_cursors[i] = plat::load_cursor_file(kCursorFiles[i]);
}

void PointerShapes::Free() {
  for (plat::CursorHandle& cursor : m_cursors) {
    plat::free_cursor(cursor);
    cursor = nullptr;
  }
}

void PointerShapes::Show(int index) const {
  plat::set_cursor(index >= 0 && index < kCursorCount ? m_cursors[index] : nullptr);
}
