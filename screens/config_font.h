// The Text page's font choice: which installed faces the list keeps, where the face name is
// drawn, and the text preview's timing.
#pragma once

#include <cstdint>

struct ConfigFontList;

// Pitch-and-family bits of a reported face. Note the first: set means variable pitch.
constexpr uint8_t kFontVariablePitch = 1;
constexpr uint8_t kFontVector = 2;
constexpr uint8_t kFontTrueType = 4;

// One face in one character set, as the enumeration of the installed fonts reports it.
struct ConfigFontFace {
  const char* faceName = "";  // ANSI code page
  int32_t charset = 0;
  uint8_t pitchAndFamily = 0;
};

// What the enumeration carries from face to face.
struct ConfigFontEnumParam {
  ConfigFontList* list = nullptr;
  const char* currentFace = "";  // ANSI code page
  bool monospacedLanguage = false;
};

// Keeps a reported face that the message fonts can use (see config_font.cpp); always 1, so that
// the enumeration goes on.
int32_t ConfigFontEnumProc(const ConfigFontFace& font, ConfigFontEnumParam* param);

// The x at which a face name is drawn so that it stands centred on x 466.
int32_t GetFontNameX(const char* face);

// What the preview shows at a moment of its sample.
struct TextPreviewStep {
  int32_t shownChars = 0;  // characters of the sample text shown
  bool switchSample = false;  // the sample is over: the other one starts now
};
// The preview at e frames into a sample of n characters shown at s frames each and held w frames.
TextPreviewStep TextPreviewAt(uint32_t e, int32_t n, int32_t s, int32_t w);
