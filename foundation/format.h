// printf-style formatting that only ever reads the arguments that were really passed. Formats
// may come from data files (message tables), so a conversion whose argument is missing or of
// an unsuitable type writes nothing, %n writes nothing, and output is always bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// One argument with its kind, captured by the variadic front ends below.
class FormatArg {
 public:
  enum class Kind : uint8_t { kNone, kSigned, kUnsigned, kFloat, kText, kText16, kPointer };

  FormatArg() = default;

  template <typename T>
  FormatArg(const T& value) {  // NOLINT: implicit by design, built from each argument
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, char*> || std::is_same_v<D, const char*>) {
      kind_ = Kind::kText;
      text_ = value;
    } else if constexpr (std::is_same_v<D, char16_t*> || std::is_same_v<D, const char16_t*>) {
      kind_ = Kind::kText16;
      text16_ = value;
    } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
      kind_ = Kind::kPointer;
      pointer_ = nullptr;
    } else if constexpr (std::is_pointer_v<D>) {
      kind_ = Kind::kPointer;
      pointer_ = reinterpret_cast<const void*>(value);
    } else if constexpr (std::is_enum_v<D>) {
      *this = FormatArg(static_cast<std::underlying_type_t<D>>(value));
    } else if constexpr (std::is_same_v<D, bool>) {
      kind_ = Kind::kSigned;
      signed_ = value ? 1 : 0;
      bytes_ = sizeof(int);
    } else if constexpr (std::is_integral_v<D>) {
      // Default argument promotion: anything narrower than int is formatted as an int.
      bytes_ = sizeof(D) < sizeof(int) ? sizeof(int) : sizeof(D);
      if constexpr (std::is_signed_v<D> || sizeof(D) < sizeof(int)) {
        kind_ = Kind::kSigned;
        signed_ = static_cast<int64_t>(value);
      } else {
        kind_ = Kind::kUnsigned;
        unsigned_ = static_cast<uint64_t>(value);
      }
    } else if constexpr (std::is_floating_point_v<D>) {
      kind_ = Kind::kFloat;
      float_ = static_cast<double>(value);
    } else {
      static_assert(sizeof(D) == 0, "type cannot be formatted");
    }
  }

  Kind kind() const { return kind_; }
  bool is_integer() const { return kind_ == Kind::kSigned || kind_ == Kind::kUnsigned; }
  int bytes() const { return bytes_; }
  int64_t as_signed() const { return kind_ == Kind::kSigned ? signed_ : int64_t(unsigned_); }
  uint64_t as_unsigned() const { return kind_ == Kind::kSigned ? uint64_t(signed_) : unsigned_; }
  double as_float() const { return float_; }
  const char* text() const { return text_; }
  const char16_t* text16() const { return text16_; }
  const void* pointer() const { return pointer_; }

 private:
  Kind kind_ = Kind::kNone;
  int bytes_ = 0;  // width of an integer argument after promotion
  union {
    int64_t signed_;
    uint64_t unsigned_ = 0;
    double float_;
    const char* text_;
    const char16_t* text16_;
    const void* pointer_;
  };
};

// Formats into buffer (size units including the terminator): at most size - 1 units are
// written, the result is always terminated (unless size is 0), output that does not fit is cut.
// Returns the number of units written. Narrow text is CP932; in narrow output %s takes a narrow
// text and %S / %ls / %ws a UTF-16 one (converted); in UTF-16 output %s / %ls / %ws take UTF-16
// text and %S / %hs narrow text, as wide formatting does on the system the data was made for.
size_t FormatArgList(char* buffer, size_t size, const char* format, const FormatArg* args,
                     size_t count);
size_t FormatArgList(char16_t* buffer, size_t size, const char16_t* format, const FormatArg* args,
                     size_t count);

// FormatString(buffer, size, format, args...): bounded, always terminated; returns the length.
template <typename... Args>
int FormatString(char* buffer, size_t size, const char* format, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg()};
  return static_cast<int>(FormatArgList(buffer, size, format, list, sizeof...(Args)));
}
