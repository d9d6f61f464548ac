// Line breaking of auto-wrapped message text by the message font's advances.
#include "scenario/line_break.h"

#include <string_view>

#include "media/graphics/dd9_font.h"

namespace {

constexpr std::u16string_view kOpeningBrackets = u"(<{[";
constexpr std::u16string_view kWhiteSpace = u" \t\n\u3000";
constexpr std::u16string_view kClosers = u".,>-})]";
constexpr std::u16string_view kSentencePunctuation = u",.!?:;";

bool In(std::u16string_view set, char16_t c) {
  return c != 0 && set.find(c) != std::u16string_view::npos;
}

}  // namespace

bool IsLineBreakPoint(char16_t c, char16_t next) {
  if (In(kOpeningBrackets, c)) return false;
  if (In(kWhiteSpace, c)) return true;
  // A doubled closer (".." or "--") and sentence punctuation never end a line.
  if (In(kClosers, c)) return next != c && !In(kSentencePunctuation, c);
  return false;
}

int32_t FindLineBreak(const char16_t* text, const FontHolder* font, int32_t start) {
  return FindLineBreakWith(text, start,
                           [font](int32_t code) { return font ? font->GetCharWidth(code) : 0; });
}
