// Code-page conversion at the OS boundary: CP932 (the program's narrow text) to and from UTF-16
// and UTF-8. CP932 goes through the system's converter; UTF-8 <-> UTF-16 is our own code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace plat {

// What a character that the target cannot hold becomes: '?' in CP932 text, U+30FB in UTF-16
// (CP932 bytes that are no character), U+FFFD in UTF-8 and UTF-16 from broken UTF-8 / lone
// surrogates. Conversions never fail on content; they stop at the end of the view (NUL bytes
// inside it are converted like any other character).
constexpr char kCp932DefaultChar = '?';
constexpr char16_t kCp932DefaultUnit = 0x30FB;
constexpr char16_t kReplacementUnit = 0xFFFD;

// True for the first byte of a CP932 double-byte character (0x81..0x9F, 0xE0..0xFC).
inline bool is_cp932_lead_byte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// The length of the longest start of the CP932 text that fits in limit bytes without splitting
// a double-byte character.
inline size_t cp932_prefix_length(std::string_view text, size_t limit) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t n =
        is_cp932_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + n > limit) break;
    i += n;
  }
  return i;
}

// False only when the system converter for CP932 is not available.
bool cp932_to_utf16(std::string_view text, std::u16string& out);
bool utf16_to_cp932(std::u16string_view text, std::string& out);

// UTF-8 <-> UTF-16 (no system converter involved, cannot fail).
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);

// CP932 <-> UTF-8 through UTF-16; an empty result when the converter is missing.
std::string cp932_to_utf8(std::string_view text);
std::string utf8_to_cp932(std::string_view text);

// The same, but false (out unchanged) when any character would become a default character or the
// converter is missing: for texts that must come back as they went in.
bool cp932_to_utf8_exact(std::string_view text, std::string& out);
bool utf8_to_cp932_exact(std::string_view text, std::string& out);

}  // namespace plat
