// Small cursor files for tests: the one-entry icon container of type 2 around a picture, and a
// 2x2 32-bit picture with its AND mask.
#pragma once

#include <cstdint>
#include <string>

namespace testenv {

inline void Put16(std::string& s, uint32_t v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); }
inline void Put32(std::string& s, uint32_t v) { Put16(s, v & 0xFFFF), Put16(s, v >> 16); }

inline std::string CursorFile(const std::string& picture, int w, int h, int hotX, int hotY) {
  std::string s;
  Put16(s, 0), Put16(s, 2), Put16(s, 1);
  s += char(w), s += char(h), s += char(0), s += char(0);
  Put16(s, uint32_t(hotX)), Put16(s, uint32_t(hotY)), Put32(s, uint32_t(picture.size())),
      Put32(s, 22);
  return s + picture;
}

// Pixels given top row first; a set mask bit makes the pixel transparent when no pixel has alpha.
inline std::string Dib2x2(const uint32_t (&argb)[4], const bool (&maskSet)[4]) {
  std::string s;
  Put32(s, 40), Put32(s, 2), Put32(s, 4), Put16(s, 1), Put16(s, 32);
  for (int i = 0; i < 6; ++i) Put32(s, 0);
  for (int row : {1, 0})  // bottom up
    for (int x = 0; x < 2; ++x) Put32(s, argb[row * 2 + x]);
  for (int row : {1, 0})
    Put32(s, (maskSet[row * 2] ? 0x80u : 0) | (maskSet[row * 2 + 1] ? 0x40u : 0));
  return s;
}

}  // namespace testenv
