// The configuration screen's values kept for the whole process (ConfigScreenState), which the
// screen sets again each time it is entered, and the font list its Text page offers
// (ConfigFontList), rebuilt on every entry and emptied when the screen closes.
#pragma once

#include <cstdint>
#include <vector>

#include "app/string_table.h"
#include "app/system_data.h"
#include "foundation/km_string.h"

struct ConfigFontList {
  std::vector<CKMString> names;  // face names in the ANSI code page
  int32_t current = -1;          // the face in use, -1 none
  int32_t defaultIndex = -1;     // the default face, -1 when not in the list
  char defaultFace[128] = {};    // the first installed face of the language's list

  void Empty() {
    names.clear();
    current = -1;
    defaultIndex = -1;
    defaultFace[0] = 0;
  }
};

struct ConfigScreenState {
  static constexpr int kPages = 4;
  static constexpr int kSliders = 16;
  static constexpr int kDigits = 3;

  int32_t page = 1;  // 0 General, 1 Text, 2 Sound, 3 Shortcut
  int32_t focus = -1;  // the page's focus point; below the first usable point: none yet
  int32_t pageFocus[kPages] = {-1, -1, -1, -1};
  int32_t dragSlider = -1;
  int32_t lastHover = -1;
  int32_t leaveTo = 0;  // 0 pops the stage; 17 makes the save and load screen current
  SystemData entryCopy;
  int32_t savedSeLoop = -1;
  int32_t savedBgcv = -1;
  int32_t testVoice = -1;  // voice character of this visit's last test voice, -1 none
  // This visit pushed a button context that leaving must pop; a visit that closes before
  // showing a page has pushed none, and popping then would take the opener's.
  bool contextPushed = false;

  // Sprites of layer 1, -1 none.
  int32_t pageSprite = -1;
  // The option groups' markers, kept across visits: the page build replaces each one it shows.
  static constexpr int kMarks = 15;
  int32_t marks[kMarks] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t hintSprites[2] = {-1, -1};
  int32_t sliderKnob[kSliders] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                  -1, -1, -1, -1, -1, -1, -1, -1};
  int32_t sliderDigits[kSliders][kDigits] = {};

  // The Text page's font name and text preview.
  int32_t fontNameSprite = -1;
  int32_t previewSample = 0;  // 0 unvoiced, 1 voiced
  uint32_t previewStart = 0;  // frame counter when the current sample started
  int32_t previewWindowSprite = -1;
  int32_t previewTextSprite = -1;
  int32_t previewShadowSprite = -1;

  CStringTable hints;  // "hint.txt", filled on entry and emptied on leaving
};
