// Hint lines shared by the screens that explain the button under the pointer.
#include "screens/hint_lines.h"

#include <cstdlib>

#include "app/quillon.h"

namespace {

// Turns a hint text into at most two black lines at a fixed place on layer 1. ShowHintLines frees
// the old pair, cuts the new text with SplitHint and draws each part through SetBlackText, while
// LoadHintText fetches the file of hints.
constexpr int32_t kHintFont = 1;
constexpr int32_t kHintLayer = 1;
constexpr int32_t kHintX = 402, kHintY = 663, kHintLineStep = 20;

}  // namespace

bool LoadHintText(const CQuillon& app, CKMString& text) {
  constexpr const char* kHintFile = "hint.txt";
  char localized[kMaxPath];
  const char* first = app.LocalizeFileName(kHintFile, localized, sizeof localized);
  return text.LoadFromArchive(first, "data.fpk") || text.LoadFromArchive(kHintFile, "data.fpk");
}

HintLines SplitHint(const std::string& text) {
  const size_t cut = text.find('$');
  if (cut == std::string::npos) return {text, std::string()};
  return {text.substr(0, cut), text.substr(cut + 1)};
}

void SetBlackText(CQuillon& app, int32_t layer, int32_t index, int32_t x, int32_t y,
                  const char* utf8) {
  // The converted text belongs to this function, which frees it with free; a null conversion is
  // drawn as an empty line.
  char16_t* wide = MultiByteToWide(utf8, kCodePageUtf8);
  app.SetTextSprite(layer, index, kHintFont, x, y, wide ? wide : u"");
  std::free(wide);
  Sprite* s = app.GetSprite(layer, index);
  s->red = s->green = s->blue = 0;
}

void ShowHintLines(CQuillon& app, int32_t sprites[2], const char* text) {
  for (int i = 0; i < 2; ++i) app.ReleaseSprite(&sprites[i], kHintLayer);
  if (!text) return;
  const HintLines lines = SplitHint(text);
  const std::string* parts[2] = {&lines.first, &lines.second};
  for (int i = 0; i < 2; ++i) {
    const int32_t index = app.AllocSprite(kHintLayer, 0);
    if (index == -1) continue;
    sprites[i] = index;
    // The second line sits one step lower: y is 663, then 683.
    SetBlackText(app, kHintLayer, index, kHintX, kHintY + kHintLineStep * i, parts[i]->c_str());
  }
}
