// The formatter behind FormatString and the strings' Format: printf conversions over a list of
// captured arguments, so a format can never make it read something that was not passed.
#include "foundation/format.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace {

// Width and precision beyond this are clamped: output is bounded anyway and a hostile format
// must not make one conversion build a huge temporary.
constexpr int kMaxField = 65535;

// Bounded output shared by all conversions. Whatever does not fit is dropped silently, and finish
// returns the units actually written, not the length the full text would have had.
template <typename CharT>
class Sink {
 public:
  // size is at least 1: the terminator always has room.
  Sink(CharT* buffer, size_t size) : buffer_(buffer), room_(size - 1) {}
  void put(CharT c) {
    if (len_ < room_) buffer_[len_++] = c;
  }
  void pad(int count, CharT c) {
    // Stops once the buffer is full, so a width of 65535 costs no more than the room left; a count
    // of zero or less writes nothing.
    for (int i = 0; i < count && len_ < room_; ++i) buffer_[len_++] = c;
  }
  bool full() const { return len_ >= room_; }
  size_t finish() {
    buffer_[len_] = 0;
    return len_;
  }

 private:
  CharT* buffer_;
  size_t room_;
  size_t len_ = 0;
};

enum class Length { kNone, kHH, kH, kL, kLL, kBig, kW };

// The parsed parts of one conversion, made afresh at each percent sign so that no flag carries
// over to the next.
struct Spec {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none
  Length length = Length::kNone;
  char conv = 0;
};

// Length of s up to its terminator, or up to limit when that is not negative. The limit is tested
// before the unit is read, so text printed with a precision needs no terminator within it.
template <typename CharT>
size_t Measure(const CharT* s, int limit) {
  size_t n = 0;
  while ((limit < 0 || n < size_t(limit)) && s[n]) ++n;
  return n;
}

// Emits units with the field width applied (blanks; '-' puts them after).
template <typename CharT, typename Unit>
void EmitPadded(Sink<CharT>& out, const Spec& spec, const Unit* text, size_t n) {
  // The width counts output units: width 5 with "abc" gives two blanks, and a two-byte CP932
  // character counts as two. The zero flag has no effect here.
  int pad = spec.width > int(n) ? spec.width - int(n) : 0;
  if (!spec.left) out.pad(pad, CharT(' '));
  for (size_t i = 0; i < n; ++i) out.put(static_cast<CharT>(text[i]));
  if (spec.left) out.pad(pad, CharT(' '));
}

// Builds the C conversion for one number, run into a temporary by RunC.
std::string BuildSpec(const Spec& spec, const char* length, char conv) {
  // Rebuilt from parsed values, never copied from the caller's format, so snprintf sees only known
  // flags and clamped numbers. Left, width 8, precision 3 and "ll" with 'd' give "%-8.3lld".
  std::string f = "%";
  if (spec.left) f += '-';
  if (spec.plus) f += '+';
  if (spec.space) f += ' ';
  if (spec.alt) f += '#';
  if (spec.zero) f += '0';
  if (spec.width > 0) f += std::to_string(spec.width);
  if (spec.precision >= 0) f += "." + std::to_string(spec.precision);
  f += length;
  f += conv;
  return f;
}

// Runs snprintf twice, first to measure and then to write; the extra unit for the terminator is
// cut off again. T must match the length modifier in f, as snprintf cannot check it.
template <typename T>
std::string RunC(const std::string& f, T value) {
  int n = std::snprintf(nullptr, 0, f.c_str(), value);
  if (n <= 0) return {};
  std::string s(size_t(n) + 1, '\0');
  std::snprintf(s.data(), s.size(), f.c_str(), value);
  s.resize(size_t(n));
  return s;
}

// Narrows the value itself, then always prints it as long long, so the modifier and the argument
// type agree. With %hhd, 300 prints as 44; a 4-byte -1 with %u prints as 4294967295 because the
// upper half is cut off.
std::string FormatInteger(const Spec& spec, const FormatArg& arg) {
  const bool is_signed = spec.conv == 'd' || spec.conv == 'i';
  // Only hh and h narrow; otherwise the argument's own (promoted) width counts, so a 64-bit
  // value prints whole whatever the modifier says.
  int bytes = arg.bytes();
  if (spec.length == Length::kHH) bytes = 1;
  if (spec.length == Length::kH) bytes = 2;
  if ((spec.length == Length::kLL || spec.length == Length::kBig) && bytes < 8) bytes = 8;
  if (is_signed) {
    int64_t v = arg.as_signed();
    if (bytes == 1) v = int8_t(v);
    if (bytes == 2) v = int16_t(v);
    if (bytes == 4) v = int32_t(v);
    return RunC(BuildSpec(spec, "ll", spec.conv), static_cast<long long>(v));
  }
  uint64_t v = arg.as_unsigned();
  if (bytes == 1) v = uint8_t(v);
  if (bytes == 2) v = uint16_t(v);
  if (bytes == 4) v = uint32_t(v);
  return RunC(BuildSpec(spec, "ll", spec.conv), static_cast<unsigned long long>(v));
}

// Fixed width, upper case, filled from the last digit backwards: with 8-byte pointers 0x1A2B
// becomes 0000000000001A2B, and null is all zeros.
std::string FormatPointer(const void* p) {
  char digits[2 * sizeof(void*) + 1];
  auto v = reinterpret_cast<uintptr_t>(p);
  for (int i = int(2 * sizeof(void*)) - 1; i >= 0; --i) {
    digits[i] = "0123456789ABCDEF"[v & 0xF];
    v >>= 4;
  }
  return std::string(digits, 2 * sizeof(void*));
}

// Whether %s-like conversions take narrow text in this output.
template <typename CharT>
bool WantsNarrow(const Spec& spec) {
  // Plain %s means text of the output's own kind and %S the other kind. In narrow output l or w
  // also selects wide text; in wide output h selects narrow, while hh does not.
  if constexpr (sizeof(CharT) == 1)
    return !(spec.conv == 'S' || spec.length == Length::kL || spec.length == Length::kW);
  else
    return spec.conv == 'S' || spec.length == Length::kH;
}

template <typename CharT>
void EmitText(Sink<CharT>& out, const Spec& spec, const FormatArg& arg) {
  const bool narrow = WantsNarrow<CharT>(spec);
  // Text of the wrong kind prints nothing, not even its padding, since reading it as the other
  // kind would misread memory.
  if (arg.kind() != (narrow ? FormatArg::Kind::kText : FormatArg::Kind::kText16)) return;
  if ((narrow && !arg.text()) || (!narrow && !arg.text16())) {
    static const char kNull[] = "(null)";
    // "(null)" has six letters and obeys the precision like other text: %.3s gives "(nu".
    size_t n = spec.precision >= 0 && spec.precision < 6 ? size_t(spec.precision) : 6;
    EmitPadded(out, spec, kNull, n);
    return;
  }
  if constexpr (sizeof(CharT) == 1) {
    if (narrow) {
      EmitPadded(out, spec, arg.text(), Measure(arg.text(), spec.precision));
    } else {
      // The whole text is converted before the precision applies, so it must be terminated here,
      // unlike in the direct case. The precision then counts converted bytes.
      std::string conv;
      plat::utf16_to_cp932(arg.text16(), conv);
      size_t n = spec.precision >= 0 && size_t(spec.precision) < conv.size() ? spec.precision
                                                                             : conv.size();
      EmitPadded(out, spec, conv.data(), n);
    }
  } else {
    if (!narrow) {
      EmitPadded(out, spec, arg.text16(), Measure(arg.text16(), spec.precision));
    } else {
      std::u16string conv;
      plat::cp932_to_utf16(arg.text(), conv);
      size_t n = spec.precision >= 0 && size_t(spec.precision) < conv.size() ? spec.precision
                                                                             : conv.size();
      EmitPadded(out, spec, conv.data(), n);
    }
  }
}

template <typename CharT>
void EmitChar(Sink<CharT>& out, const Spec& spec, const FormatArg& arg) {
  // Nothing is printed for a non-integer, though Run has already consumed the argument.
  if (!arg.is_integer()) return;
  const bool narrow = WantsNarrow<CharT>(spec);
  const uint64_t v = arg.as_unsigned();
  if constexpr (sizeof(CharT) == 1) {
    if (narrow) {
      // Only the low byte counts, so 0x141 prints 'A'. A zero is written as a real unit and
      // counted in the returned length.
      const char c = static_cast<char>(v);
      EmitPadded(out, spec, &c, 1);
    } else {
      std::string conv;
      const char16_t u = static_cast<char16_t>(v);
      plat::utf16_to_cp932(std::u16string_view(&u, 1), conv);
      // One UTF-16 unit may become two CP932 bytes, so the converted size is used for padding.
      EmitPadded(out, spec, conv.data(), conv.size());
    }
  } else {
    if (!narrow) {
      const char16_t u = static_cast<char16_t>(v);
      EmitPadded(out, spec, &u, 1);
    } else {
      std::u16string conv;
      const char c = static_cast<char>(v);
      plat::cp932_to_utf16(std::string_view(&c, 1), conv);
      EmitPadded(out, spec, conv.data(), conv.size());
    }
  }
}

template <typename CharT>
size_t Run(CharT* buffer, size_t size, const CharT* format, const FormatArg* args, size_t count) {
  // Must come before the Sink is made, as it subtracts one from size.
  if (!buffer || size == 0) return 0;
  Sink<CharT> out(buffer, size);
  if (!format) return out.finish();
  size_t next = 0;
  // Every argument is read through here: past the end there is nothing to read.
  const FormatArg none{};
  // Hands out arguments in order. Once they run out it sets missing and returns the empty argument
  // without advancing.
  auto take = [&](bool& missing) -> const FormatArg& {
    if (next >= count) {
      missing = true;
      return none;
    }
    return args[next++];
  };
  const CharT* p = format;
  // Also ends when the buffer is full; the remaining conversions are then not parsed.
  while (*p && !out.full()) {
    if (*p != CharT('%')) {
      out.put(*p++);
      continue;
    }
    ++p;
    // Recognised only directly after the first percent sign; "%5%" falls through to the default
    // case and prints nothing.
    if (*p == CharT('%')) {
      out.put(*p++);
      continue;
    }
    Spec spec;
    bool missing = false;
    for (;; ++p) {
      if (*p == CharT('-'))
        spec.left = true;
      else if (*p == CharT('+'))
        spec.plus = true;
      else if (*p == CharT(' '))
        spec.space = true;
      else if (*p == CharT('#'))
        spec.alt = true;
      else if (*p == CharT('0'))
        spec.zero = true;
      else
        break;
    }
    // A starred width is taken first, then a starred precision, then the value: "%*.*f" with 8, 2
    // and 3.14159 gives four blanks and 3.14.
    if (*p == CharT('*')) {
      ++p;
      const FormatArg& w = take(missing);
      if (w.is_integer()) {
        int64_t v = w.as_signed();
        // Reads a 4-byte argument as signed, so that a negative width is recognised however it was
        // captured.
        if (w.bytes() <= 4) v = int32_t(v);
        if (v < 0) {
          spec.left = true;
          // A negative width means left alignment, so -10 becomes left with width 10. INT64_MIN
          // has no positive counterpart and goes straight to the limit.
          v = v == INT64_MIN ? kMaxField : -v;
        }
        spec.width = v > kMaxField ? kMaxField : int(v);
      } else {
        // Suppresses the conversion's output; its value is still taken below, so later conversions
        // keep their arguments.
        missing = true;
      }
    } else {
      while (*p >= CharT('0') && *p <= CharT('9')) {
        spec.width = spec.width * 10 + int(*p++ - CharT('0'));
        // Clamped after each digit, so the sum never exceeds 655359 and cannot overflow an int.
        if (spec.width > kMaxField) spec.width = kMaxField;
      }
    }
    if (*p == CharT('.')) {
      ++p;
      // A dot without digits means precision 0, which differs from no precision at all.
      spec.precision = 0;
      if (*p == CharT('*')) {
        ++p;
        const FormatArg& a = take(missing);
        if (a.is_integer()) {
          int64_t v = a.as_signed();
          if (a.bytes() <= 4) v = int32_t(v);
          // A negative starred precision counts as none given.
          spec.precision = v < 0 ? -1 : (v > kMaxField ? kMaxField : int(v));
        } else {
          missing = true;
        }
      } else {
        while (*p >= CharT('0') && *p <= CharT('9')) {
          spec.precision = spec.precision * 10 + int(*p++ - CharT('0'));
          if (spec.precision > kMaxField) spec.precision = kMaxField;
        }
      }
    }
    // Length modifiers, including the forms written for the system the data was made for
    // (I, I32, I64, w).
    if (*p == CharT('h')) {
      ++p;
      spec.length = Length::kH;
      if (*p == CharT('h')) ++p, spec.length = Length::kHH;
    } else if (*p == CharT('l')) {
      ++p;
      spec.length = Length::kL;
      if (*p == CharT('l')) ++p, spec.length = Length::kLL;
    } else if (*p == CharT('w')) {
      ++p;
      spec.length = Length::kW;
    } else if (*p == CharT('L') || *p == CharT('q') || *p == CharT('j') || *p == CharT('z') ||
               *p == CharT('t')) {
      ++p;
      spec.length = Length::kBig;
    } else if (*p == CharT('I')) {
      ++p;
      spec.length = Length::kBig;
      if (p[0] == CharT('6') && p[1] == CharT('4'))
        p += 2;
      else if (p[0] == CharT('3') && p[1] == CharT('2'))
        p += 2, spec.length = Length::kNone;
    }
    if (!*p) break;  // the format ends inside a conversion: nothing for it
    const CharT c = *p++;
    // Wide units from 0x80 up become 0, so that cutting them to a char cannot make them look like
    // a conversion letter.
    spec.conv = c < 0x80 ? char(c) : 0;
    switch (spec.conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const FormatArg& a = take(missing);
        // Missing may also come from a starred width or precision. A value of the wrong type is
        // dropped after being taken.
        if (missing || !a.is_integer()) break;
        std::string s = FormatInteger(spec, a);
        // snprintf has already applied width and flags, so the digits go out without further
        // padding.
        for (char ch : s) out.put(CharT(static_cast<unsigned char>(ch)));
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        const FormatArg& a = take(missing);
        if (missing || a.kind() != FormatArg::Kind::kFloat) break;
        // The length modifier is left out, so an L in the format does not change how the value is
        // passed.
        std::string s = RunC(BuildSpec(spec, "", spec.conv), a.as_float());
        for (char ch : s) out.put(CharT(static_cast<unsigned char>(ch)));
        break;
      }
      case 'c':
      case 'C': {
        const FormatArg& a = take(missing);
        if (!missing) EmitChar(out, spec, a);
        break;
      }
      case 's':
      case 'S': {
        const FormatArg& a = take(missing);
        if (!missing) EmitText(out, spec, a);
        break;
      }
      case 'p': {
        const FormatArg& a = take(missing);
        if (missing) break;
        const void* ptr;
        // Text arguments are accepted too and print their address, not their content.
        if (a.kind() == FormatArg::Kind::kPointer)
          ptr = a.pointer();
        else if (a.kind() == FormatArg::Kind::kText)
          ptr = a.text();
        else if (a.kind() == FormatArg::Kind::kText16)
          ptr = a.text16();
        else
          break;
        std::string s = FormatPointer(ptr);
        EmitPadded(out, spec, s.data(), s.size());
        break;
      }
      case 'n':
        // Writes nothing anywhere; takes its argument so the rest stay in step.
        take(missing);
        break;
      default:
        // Not a conversion: nothing is output and no argument is taken.
        break;
    }
  }
  return out.finish();
}

}  // namespace

// Narrow output, with wide text converted to CP932. Returns the units written without the
// terminator; a null buffer or zero size gives 0 and writes nothing.
size_t FormatArgList(char* buffer, size_t size, const char* format, const FormatArg* args,
                     size_t count) {
  return Run(buffer, size, format, args, count);
}

// The same engine for UTF-16 output, where narrow text is converted from CP932 and size counts
// 16-bit units, not bytes.
size_t FormatArgList(char16_t* buffer, size_t size, const char16_t* format, const FormatArg* args,
                     size_t count) {
  return Run(buffer, size, format, args, count);
}
