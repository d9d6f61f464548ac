// The three pointer shapes of the game (normal, push, cross) from the cursor files of the
// current folder, and the shape the frame asks for.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

constexpr int kCursorCount = 3;

// Owns the loaded shapes in the table it is given; the frame's cursor index starts at normal.
class PointerShapes {
 public:
  PointerShapes(plat::CursorHandle (&cursors)[kCursorCount], int32_t& cursorIndex)
      : m_cursors(cursors), m_cursorIndex(cursorIndex) {}

  // Frees the three shapes and loads them again from the current folder ("normal.cur",
  // "push.cur", "cross.cur"); a file that does not load leaves no shape. Cursor index := 0.
  void Load();
  void Free();
  // Shape 0 normal, 1 push, 2 cross; any other index shows none.
  void Show(int index) const;

 private:
  plat::CursorHandle (&m_cursors)[kCursorCount];
  int32_t& m_cursorIndex;
};
