// Where a line of auto-wrapped message text ends: the next break point after the line has grown
// past 900 units of the message font.
#pragma once

#include <cstdint>

class FontHolder;

constexpr int32_t kLineWidthLimit = 900;

// True for a UTF-16 unit after which a line may end (white space, a single closing mark);
// next is the unit that follows it.
bool IsLineBreakPoint(char16_t c, char16_t next);

// The index at which the line that starts at start is followed by the next one; from the
// text's length upward the whole rest fits. width(code) gives a character's advance; a
// surrogate pair is measured once, as its code point at the high unit.
template <typename Width>
int32_t FindLineBreakWith(const char16_t* text, int32_t start, Width&& width) {
  if (text[start] == 0) return start + 1;
  int32_t p = start, measured = 0, candidate = start;
  bool overflow = false;
  for (;;) {
    const char16_t c = text[p];
    if (IsLineBreakPoint(c, text[p + 1])) {
      if (overflow) return p + 1;
      candidate = p;
    }
    if (measured > kLineWidthLimit) {
      if (candidate != start) return candidate + 1;
      overflow = true;
    }
    if (c >= 0xD800 && c < 0xDC00 && text[p + 1] >= 0xDC00 && text[p + 1] < 0xE000) {
      measured += width(0x10000 + ((int32_t(c) - 0xD800) << 10) + (int32_t(text[p + 1]) - 0xDC00));
    } else if (!(c >= 0xDC00 && c < 0xE000 && p > start && text[p - 1] >= 0xD800 &&
                 text[p - 1] < 0xDC00)) {
      measured += width(int32_t(c));
    }
    ++p;
    if (text[p] == 0) return p + 1;
  }
}

// The same with the advances of the message font (game font 2).
int32_t FindLineBreak(const char16_t* text, const FontHolder* font, int32_t start);
