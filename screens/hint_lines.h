// The two hint lines at the foot of a screen: a hint text cut at its first '$', drawn as black
// text sprites of the upper layer.
#pragma once

#include <cstdint>
#include <string>

class CQuillon;
class CKMString;

// Reads the screens' hint file of "data.fpk" in the current language ("hint_ja.txt" under
// Japanese), else the language-neutral "hint.txt"; false, the text as it was, when neither reads.
bool LoadHintText(const CQuillon& app, CKMString& text);

struct HintLines {
  std::string first, second;  // UTF-8; without a '$' all of it is on the first line
};
HintLines SplitHint(const std::string& text);

// Sprite index of the layer becomes a black line of UTF-8 text in the hint font.
void SetBlackText(CQuillon& app, int32_t layer, int32_t index, int32_t x, int32_t y,
                  const char* utf8);

// Frees the two sprites (each -1 afterwards, or the new line's sprite); a null text shows none.
void ShowHintLines(CQuillon& app, int32_t sprites[2], const char* text);
