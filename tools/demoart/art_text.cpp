// Labels through plat::Font: one open face per size and weight, kept for the tool's run.
#include "tools/demoart/art_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "platform/font/font.h"
#include "tools/demoart/art_words_ja.h"

namespace {

// Faces every Debian system with the project's packages has: one with the Latin letters the
// English labels use, one with the kana and kanji of the Japanese ones; the same face for every
// sheet of a language keeps the screens alike.
constexpr const char* kLabelFace = "DejaVu Sans";
constexpr const char* kJapaneseLabelFace = "IPAGothic";

bool g_japanese = false;
std::vector<std::string> g_missing;

// Words of ASCII alone (numbers, signs, names such as "CG") keep the Latin face in Japanese
// too, so that the digits of both languages' sheets look alike.
const plat::Font& FontOf(std::string_view words, int height, bool bold) {
  const bool japanese =
      g_japanese && std::any_of(words.begin(), words.end(), [](char c) { return c & 0x80; });
  static std::map<std::tuple<bool, int, bool>, std::unique_ptr<plat::Font>> fonts;
  auto& slot = fonts[{japanese, height, bold}];
  if (!slot) {
    plat::FontRequest request;
    request.face = japanese ? kJapaneseLabelFace : kLabelFace;
    request.height = height;
    request.weight = bold ? 700 : 400;
    request.charset = japanese ? plat::kShiftJisCharset : plat::kAnsiCharset;
    std::string error;
    slot = plat::Font::open(request, &error);
    if (!slot) {
      std::fprintf(stderr, "demoart: the label face \"%s\" does not open: %s\n",
                   request.face.c_str(), error.c_str());
      std::exit(1);
    }
  }
  return *slot;
}

// Whether a label has a letter of the Latin alphabet: one without (digits, signs) reads the
// same in every language.
bool HasLatinLetter(std::string_view s) {
  for (char c : s)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return false;
}

std::u16string Utf16(std::string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp = c;
    int more = 0;
    if (c >= 0xF0) cp = c & 0x07, more = 3;
    else if (c >= 0xE0) cp = c & 0x0F, more = 2;
    else if (c >= 0xC0) cp = c & 0x1F, more = 1;
    ++i;
    for (; more > 0 && i < s.size(); --more, ++i) cp = cp << 6 | (static_cast<unsigned char>(s[i]) & 0x3F);
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

}  // namespace

void SetArtLanguage(std::string_view code) { g_japanese = code == "ja"; }
bool ArtJapanese() { return g_japanese; }
const std::vector<std::string>& ArtMissingWords() { return g_missing; }

std::string_view ArtWords(std::string_view english) {
  if (!g_japanese) return english;
  if (const char* words = ArtJapaneseWords(english)) return words;
  if (HasLatinLetter(english) &&
      std::find(g_missing.begin(), g_missing.end(), english) == g_missing.end())
    g_missing.emplace_back(english);
  return english;
}

int ArtLabelWidth(std::string_view text, int height, bool bold) {
  const std::string_view words = ArtWords(text);
  return plat::measure_line(FontOf(words, height, bold), Utf16(words)).cx;
}

namespace {

// The largest height up to `height` at which every line fits the width (8 when none does).
int FittingHeight(std::string_view shown, const std::vector<std::u16string>& lines, int height,
                  bool bold, int width) {
  auto fits = [&](int h) {
    for (const std::u16string& line : lines)
      if (plat::measure_line(FontOf(shown, h, bold), line).cx > width) return false;
    return true;
  };
  while (height > 8 && !fits(height)) --height;
  return height;
}

// One line of a label at a height, centred vertically in (t, b) and aligned in (l, r).
void DrawLabelLine(ArtSheet& sheet, int l, int t, int r, int b, std::string_view shown,
                   const std::u16string& words, int height, uint32_t colour,
                   const ArtLabelStyle& style) {
  const plat::Font& font = FontOf(shown, height, style.bold);
  const plat::TextSize size = plat::measure_line(font, words);
  int x = l + (r - l - size.cx) / 2;
  if (style.align == ArtAlign::kLeft) x = l + 2;
  if (style.align == ArtAlign::kRight) x = r - 2 - size.cx;
  // Centred on the capitals (about 0.73 em above the baseline): labels rarely descend.
  const plat::TextMetrics& m = font.metrics();
  const int capital = (m.em * 73 + 50) / 100;
  const int y = (t + b + capital) / 2 - m.ascent;
  plat::Canvas canvas{sheet.pixels.data(), sheet.width, sheet.height, sheet.width};
  plat::draw_line(font, words, x, y, colour, canvas);
}

}  // namespace

void ArtLabel(ArtSheet& sheet, int l, int t, int r, int b, std::string_view text, uint32_t colour,
              const ArtLabelStyle& style) {
  const std::string_view shown = ArtWords(text);
  if (!shown.empty()) sheet.words.emplace_back(shown);
  const std::u16string words = Utf16(shown);
  // Air on each side, so that no word touches its button's edge; a label that still does not
  // fit at 8 pixels is drawn so.
  const int air = std::clamp((r - l) / 9, 2, 6);
  const int width = r - l - 2 * air;
  const int height = FittingHeight(shown, {words}, style.height, style.bold, width);
  // Japanese words too long for a narrow button at a size a player reads ("タイトル" on a square
  // button) take two lines, broken after their middle character, where the button is tall
  // enough for both.
  constexpr int kReadable = 11;
  if (height < kReadable && g_japanese && words.size() >= 2 && words.size() <= 8) {
    const std::vector<std::u16string> halves = {words.substr(0, (words.size() + 1) / 2),
                                                words.substr((words.size() + 1) / 2)};
    const int two = FittingHeight(shown, halves, std::min(style.height, (b - t) / 2), style.bold,
                                  width);
    if (two > height) {
      const int middle = (t + b) / 2;
      DrawLabelLine(sheet, l, middle - two - 1, r, middle, shown, halves[0], two, colour, style);
      DrawLabelLine(sheet, l, middle, r, middle + two + 1, shown, halves[1], two, colour, style);
      return;
    }
  }
  DrawLabelLine(sheet, l, t, r, b, shown, words, height, colour, style);
}
