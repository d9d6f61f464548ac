// The units that open a code in message text and their literal forms. Text that is shown as
// typed (the player's name) enters message text with these units in literal form, which no
// reader of message text takes for a code; the fonts draw and measure a literal unit as the
// character it stands for.
#pragma once

#include <cstddef>

// '$' size and placement codes, '&' picture characters, '[' and ']' ruby groups and the '\'
// of the "\n" line marker. Their literal forms lie in the private use area past the end of
// what the CP932 user-defined characters map to (U+E000..U+E757), so no typed name holds one.
constexpr char16_t kTextCodeUnits[] = {u'$', u'&', u'[', u']', u'\\'};
constexpr char16_t kFirstLiteralUnit = u'\uF8E0';
constexpr size_t kTextCodeUnitCount = sizeof kTextCodeUnits / sizeof kTextCodeUnits[0];

// The literal form of a unit that opens a code; any other unit itself.
constexpr char16_t LiteralTextUnit(char16_t c) {
  for (size_t i = 0; i < kTextCodeUnitCount; ++i)
    if (kTextCodeUnits[i] == c) return char16_t(kFirstLiteralUnit + i);
  return c;
}

// The character a literal unit stands for; any other unit itself.
constexpr char16_t ShownTextUnit(char16_t c) {
  return c >= kFirstLiteralUnit && c < kFirstLiteralUnit + kTextCodeUnitCount
             ? kTextCodeUnits[c - kFirstLiteralUnit]
             : c;
}

constexpr bool IsLiteralTextUnit(char16_t c) {
  return ShownTextUnit(c) != c;
}
