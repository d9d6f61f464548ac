// CP932 through iconv ("CP932": 0x5C and 0x7E stay backslash and tilde), UTF-8 by hand.
#include "platform/text/text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace plat {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv handles keep shift state and may not be shared between threads: one pair per thread.
class Converters {
 public:
  ~Converters() {
    if (to_utf16_ != kNoConverter) iconv_close(to_utf16_);
    if (from_utf16_ != kNoConverter) iconv_close(from_utf16_);
  }
  iconv_t to_utf16() { return get(to_utf16_, "UTF-16LE", "CP932"); }
  iconv_t from_utf16() { return get(from_utf16_, "CP932", "UTF-16LE"); }

 private:
  static iconv_t get(iconv_t& cd, const char* to, const char* from) {
    if (cd == kNoConverter) cd = iconv_open(to, from);
    if (cd != kNoConverter) iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
  }
  iconv_t to_utf16_ = kNoConverter;
  iconv_t from_utf16_ = kNoConverter;
};

Converters& converters() {
  thread_local Converters c;
  return c;
}

bool is_cp932_trail_byte(unsigned char c) {
  return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Runs cd over in, appending to out; on a sequence it cannot convert, bad(in, left) returns how
// many input bytes to skip (the replacement is appended by the callback through out).
template <typename Bad>
void run_iconv(iconv_t cd, const char* in, size_t left, std::vector<char>& out, Bad bad) {
  char chunk[1024];
  while (left > 0) {
    char* in_p = const_cast<char*>(in);
    char* out_p = chunk;
    size_t out_left = sizeof(chunk);
    size_t r = iconv(cd, &in_p, &left, &out_p, &out_left);
    int err = errno;
    out.insert(out.end(), chunk, out_p);
    in = in_p;
    if (r != size_t(-1)) break;
    if (err == E2BIG) continue;
    // EILSEQ or EINVAL (cut at the end): replace and step over the bad part.
    size_t skip = bad(in, left, out);
    in += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
}

void append_unit_le(std::vector<char>& out, char16_t u) {
  out.push_back(static_cast<char>(u & 0xFF));
  out.push_back(static_cast<char>(u >> 8));
}

bool is_high(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

namespace {

// The conversions below with a count of the characters that became the default character.
bool cp932_to_utf16_counted(std::string_view text, std::u16string& out, size_t& replaced) {
  out.clear();
  iconv_t cd = converters().to_utf16();
  if (cd == kNoConverter) return false;
  std::vector<char> bytes;
  bytes.reserve(text.size() * 2);
  run_iconv(cd, text.data(), text.size(), bytes,
            [&replaced](const char* in, size_t left, std::vector<char>& o) -> size_t {
              ++replaced;
              append_unit_le(o, kCp932DefaultUnit);
              auto lead = static_cast<unsigned char>(in[0]);
              // An unassigned double-byte character goes as one; a lead byte before something
              // that cannot follow it (a line feed, the terminator) goes alone.
              if (is_cp932_lead_byte(lead) && left >= 2 &&
                  is_cp932_trail_byte(static_cast<unsigned char>(in[1])))
                return 2;
              return 1;
            });
  out.resize(bytes.size() / 2);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return true;
}

bool utf16_to_cp932_counted(std::u16string_view text, std::string& out, size_t& replaced) {
  out.clear();
  iconv_t cd = converters().from_utf16();
  if (cd == kNoConverter) return false;
  std::vector<char> in;
  in.reserve(text.size() * 2);
  for (char16_t u : text) append_unit_le(in, u);
  std::vector<char> bytes;
  bytes.reserve(text.size() * 2);
  run_iconv(cd, in.data(), in.size(), bytes,
            [&replaced](const char* p, size_t left, std::vector<char>& o) -> size_t {
              ++replaced;
              o.push_back(kCp932DefaultChar);
              if (left < 2) return left;
              auto unit = [&](size_t i) {
                return static_cast<char16_t>(static_cast<unsigned char>(p[i]) |
                                             (static_cast<unsigned char>(p[i + 1]) << 8));
              };
              // A pair the code page lacks is one character; a lone surrogate one unit.
              if (left >= 4 && is_high(unit(0)) && is_low(unit(2))) return 4;
              return 2;
            });
  out.assign(bytes.begin(), bytes.end());
  return true;
}

bool has_replacement(std::u16string_view text) {
  return text.find(kReplacementUnit) != std::u16string_view::npos;
}

}  // namespace

bool cp932_to_utf16(std::string_view text, std::u16string& out) {
  size_t replaced = 0;
  return cp932_to_utf16_counted(text, out, replaced);
}

bool utf16_to_cp932(std::u16string_view text, std::string& out) {
  size_t replaced = 0;
  return utf16_to_cp932_counted(text, out, replaced);
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    unsigned char c = byte(i);
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    int len = 0;
    uint32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      cp = c & 0x0F;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      cp = c & 0x07;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    }
    if (len == 0) {
      out.push_back(kReplacementUnit);
      ++i;
      continue;
    }
    // One replacement for the longest well-formed start of a sequence that breaks off.
    size_t k = 1;
    bool ok = true;
    for (; k < size_t(len); ++k) {
      if (i + k >= n) {
        ok = false;
        break;
      }
      unsigned char t = byte(i + k);
      unsigned char tlo = k == 1 ? lo : 0x80, thi = k == 1 ? hi : 0xBF;
      if (t < tlo || t > thi) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (t & 0x3F);
    }
    i += k;
    if (!ok) {
      out.push_back(kReplacementUnit);
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = text[i];
    if (is_high(text[i]) && i + 1 < text.size() && is_low(text[i + 1])) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (is_high(text[i]) || is_low(text[i])) {
      cp = kReplacementUnit;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::string cp932_to_utf8(std::string_view text) {
  std::u16string wide;
  if (!cp932_to_utf16(text, wide)) return {};
  return utf16_to_utf8(wide);
}

std::string utf8_to_cp932(std::string_view text) {
  std::string out;
  if (!utf16_to_cp932(utf8_to_utf16(text), out)) return {};
  return out;
}

bool cp932_to_utf8_exact(std::string_view text, std::string& out) {
  std::u16string wide;
  size_t replaced = 0;
  if (!cp932_to_utf16_counted(text, wide, replaced) || replaced) return false;
  out = utf16_to_utf8(wide);
  return true;
}

bool utf8_to_cp932_exact(std::string_view text, std::string& out) {
  const std::u16string wide = utf8_to_utf16(text);
  // Broken UTF-8 was already replaced on the way to UTF-16; U+FFFD itself has no CP932 form.
  std::string bytes;
  size_t replaced = 0;
  if (has_replacement(wide) || !utf16_to_cp932_counted(wide, bytes, replaced) || replaced)
    return false;
  out = std::move(bytes);
  return true;
}

}  // namespace plat
