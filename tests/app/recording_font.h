// A font that draws nothing but records every text drawn, with the colour and edge it was drawn
// in, and advances every character by a fixed width.
#pragma once

#include <string>
#include <vector>

#include "media/graphics/dd9_font.h"

namespace fonttest {

struct Drawn {
  int font;
  std::u16string text;
  int32_t x, y;
  uint32_t colour;  // 0xRRGGBB
  bool edge;
  int32_t edgeLevel;
};

class RecordingFont : public CDD9Font {
 public:
  // index names the font in the log; saves and restores count the state calls when given.
  RecordingFont(int index, std::vector<Drawn>* log, int32_t advance, int* saves,
                int* restores = nullptr)
      : m_index(index), m_log(log), m_advance(advance), m_saves(saves), m_restores(restores) {}
  int32_t DrawTextW(const char16_t* text, int32_t count, int32_t x, int32_t y) override {
    m_log->push_back({m_index, std::u16string(text, size_t(count)), x, y, m_colour, m_edge != 0,
                      m_edgeLevel});
    return count * m_advance;
  }
  int32_t GetCharWidth(int32_t) const override { return m_advance; }
  void SaveState() override {
    if (m_saves) ++*m_saves;
    CDD9Font::SaveState();
  }
  void RestoreState() override {
    if (m_restores) ++*m_restores;
    CDD9Font::RestoreState();
  }

 private:
  int m_index;
  std::vector<Drawn>* m_log;
  int32_t m_advance;
  int* m_saves;
  int* m_restores;
};

}  // namespace fonttest
