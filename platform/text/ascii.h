// ASCII letter case and hexadecimal digits for the program's byte text, and the case-blind
// comparison of CP932 text. Only A-Z and a-z ever change case.
#pragma once

#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace plat {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c + 32) : c;
}
constexpr char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 32) : c;
}

inline void ascii_lower_in_place(std::string& s) {
  for (char& c : s) c = ascii_lower(c);
}
inline void ascii_upper_in_place(std::string& s) {
  for (char& c : s) c = ascii_upper(c);
}

// Byte by byte, every byte that is an ASCII letter folded (the settings files' comparison).
inline bool ascii_equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}
inline bool ascii_starts_with_nocase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && ascii_equal_nocase(s.substr(0, prefix.size()), prefix);
}

// The value of one hexadecimal digit, or -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// CP932 text with its single-byte letters upper-cased; the second byte of a double-byte
// character stays as it is, even where it has the value of a letter.
inline std::string cp932_upper(std::string_view s) {
  std::string out(s);
  for (size_t i = 0; i < out.size(); ++i) {
    if (is_cp932_lead_byte(static_cast<unsigned char>(out[i])) && i + 1 < out.size())
      ++i;
    else
      out[i] = ascii_upper(out[i]);
  }
  return out;
}

// Equal as cp932_upper makes them.
inline bool cp932_equal_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (is_cp932_lead_byte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (ascii_upper(a[i]) != ascii_upper(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace plat
