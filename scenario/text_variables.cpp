// Text variables of scenario text: flag values in ASCII or full-width digits and the player's
// name, written between two '@'.
#include "scenario/text_variables.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/quillon.h"
#include "foundation/text_codes.h"
#include "foundation/util.h"

namespace {

// A C integer literal as a 32-bit long reads it with base 0: blanks, a sign, then "0x" and hex
// digits, a leading 0 and octal digits, or decimal digits; it stops at the first unit that does
// not fit and saturates at the 32-bit range. Read here rather than by the C library so that a
// 64-bit long never changes the value.
int32_t ReadLongLiteral(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || (s[i] >= u'\t' && s[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
  };
  int base = 10;
  if (i < s.size() && s[i] == u'0') {
    base = 8;
    if (i + 2 < s.size() && (s[i + 1] == u'x' || s[i + 1] == u'X') && digit(s[i + 2]) < 16) {
      base = 16;
      i += 2;
    }
  }
  constexpr uint64_t kCap = uint64_t(1) << 32;  // past every 32-bit magnitude
  uint64_t magnitude = 0;
  for (; i < s.size() && digit(s[i]) < base; ++i) {
    magnitude = magnitude * uint64_t(base) + uint64_t(digit(s[i]));
    if (magnitude > kCap) magnitude = kCap;
  }
  if (negative) return magnitude >= uint64_t(INT32_MAX) + 1 ? INT32_MIN : -int32_t(magnitude);
  return magnitude > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(magnitude);
}

std::u16string Decimal(int32_t value, bool fullWidth) {
  const std::string ascii = std::to_string(value);
  std::u16string out;
  for (char c : ascii)
    out += fullWidth && c >= '0' && c <= '9' ? char16_t(u'\uFF10' + (c - '0')) : char16_t(c);
  return out;
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

CKMStringU ExpandTextVariables(CQuillon& app, const CKMStringU& text) {
  const std::u16string_view s = text.IsEmpty() ? u"" : text.GetString();
  std::u16string out;
  size_t p = 0;
  while (p < s.size()) {
    const size_t open = s.find(u'@', p);
    if (open == std::u16string_view::npos) break;
    const size_t close = s.find(u'@', open + 1);
    if (close == std::u16string_view::npos) break;
    const std::u16string_view name = s.substr(open + 1, close - open - 1);
    out.append(s.substr(p, open - p));
    p = close + 1;
    // N = -2 passes a name on to the next kind, where it ends as unknown.
    if (StartsWith(name, u"flag")) {
      const int32_t n = ReadLongLiteral(name.substr(4));
      if (n != -2) {
        out += Decimal(app.GetFlag(uint32_t(n)), false);
        continue;
      }
    }
    if (StartsWith(name, u"zenflag")) {
      const int32_t n = ReadLongLiteral(name.substr(7));
      if (n != -2) {
        out += Decimal(app.GetFlag(uint32_t(n)), true);
        continue;
      }
    }
    if (EqualsNoCase(name, u"playername")) {
      const std::string name8(app.system.playerName,
                              strnlen(app.system.playerName, sizeof app.system.playerName));
      char16_t* wide = MultiByteToWide(name8.c_str(), kCodePageUtf8);
      // The name is shown as typed: none of its characters opens a text code.
      for (const char16_t* c = wide; c && *c; ++c) out += LiteralTextUnit(*c);
      std::free(wide);
      continue;
    }
    DebugLog("Unknown Variable: %s", CKMStringU(std::u16string(name).c_str()).ToAnsi().GetString());
  }
  out.append(s.substr(p));
  return CKMStringU(out.c_str());
}
