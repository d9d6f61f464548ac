// The character viewer's own state (stage 25), held by the application object: the current
// character and what each one wears, where it stands, the panel and message-window switches, the
// message text, every sprite the viewer holds and the definition it was entered with.
#pragma once

#include <cstdint>
#include <string>

#include "app/string_table.h"
#include "screens/kgview_conf.h"

struct KGViewState {
  static constexpr int kCharacters = 4;
  static constexpr int kSpriteHandles = 50;
  // Handle-table entries by role.
  static constexpr int kCharacterSprite = 0;   // 4 entries, layer 0, in placement order
  static constexpr int kPanelSprite = 4;
  static constexpr int kMarkerSprite = 5;
  static constexpr int kHintSprite = 6;        // 2 entries
  static constexpr int kCounterSprite = 8;     // 5 counters of 3 digits
  static constexpr int kWindowSprite = 23;     // 8 entries: frame halves, face, plate, name, lines
  static constexpr int kWatermarkSprite = 31;

  // Working choices: size, clothes, emotion of the current character, background, face.
  enum Choice { kSize = 0, kClothes = 1, kEmotion = 2, kBackground = 3, kFace = 4 };

  struct Point {
    int32_t x = 0, y = 0;
  };
  struct Handle {
    int32_t index = -1, layer = -1;
  };

  int32_t current = 0;
  uint8_t shown[kCharacters] = {};
  uint8_t uiShown = 1;
  uint8_t messageWindowShown = 0;
  int32_t selection[5] = {};
  int32_t record[kCharacters][3] = {};
  int32_t order[kCharacters] = {0, 1, 2, 3};
  Point position[kCharacters];
  int32_t speaker = 0;
  std::string name, text;  // UTF-8; the text's lines end in CR LF
  std::string lines[3];
  int32_t lastHover = -1;
  int32_t pressX = 0, pressY = 0;
  int32_t startX = 0, startY = 0;
  int32_t placedWidth = 0, placedHeight = 0;
  Handle sprites[kSpriteHandles];
  CStringTable hints;
  // The frame of the photo's click: its picture is captured only after a frame composed then
  // (or later) has been drawn.
  uint32_t photoTick = 0;
  // The program's one definition, read afresh on every entry into the viewer.
  KGViewDefinition definition;
};
