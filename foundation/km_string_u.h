// CKMStringU (UTF-16, char16_t units) and CKMStringU8 (UTF-8): strings that own their buffer
// and never share it; and the code-page conversions between narrow, UTF-8 and UTF-16 text.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

#include "foundation/format.h"
#include "foundation/km_string.h"

// Code pages the conversions know. 0 is the ANSI code page, which is 932 here.
constexpr unsigned kCodePageAnsi = 0;
constexpr unsigned kCodePageSjis = 932;
constexpr unsigned kCodePageUtf8 = 65001;

// What the two owned-buffer strings share, whatever their unit: one terminated buffer that the
// string alone holds, and the editing that does not depend on the encoding. Derived is the string
// class results come back as; its Free runs wherever the buffer is given up.
template <typename Unit, typename Derived>
class CKMStringUnits {
 public:
  // n + 1 zero units, length n; the old data is freed.
  bool Alloc(int size) {
    if (size < 0) size = 0;
    self().Free();
    m_data = new Unit[static_cast<size_t>(size) + 1]();
    m_length = size;
    return true;
  }
  void Empty() { self().Free(); }
  // The data (NULL after Empty); GetBuffer is the same pointer, writable, for filling after
  // Alloc (at most the allocated length of units and a terminator).
  const Unit* GetString() const { return m_data; }
  Unit* GetBuffer() { return m_data; }

  int GetLength() const { return static_cast<int>(Measure(m_data)); }
  bool IsEmpty() const { return m_data == nullptr || m_data[0] == 0; }

  Derived& operator+=(const Derived& other) {
    if (other.IsEmpty()) return self();
    if (IsEmpty()) return self() = other;
    const size_t a = Measure(m_data), b = Measure(other.m_data);
    auto* data = new Unit[a + b + 1]();
    std::memcpy(data, m_data, a * sizeof(Unit));
    std::memcpy(data + a, other.m_data, b * sizeof(Unit));
    delete[] m_data;
    m_data = data;
    m_length = static_cast<int>(a + b);
    return self();
  }

  Derived Left(int count) const {
    Derived r;
    if (count <= 0) return r;
    if (count >= m_length) return self();
    r.Assign(m_data, count);
    return r;
  }
  Derived Mid(int start) const {
    Derived r;
    const int len = GetLength();
    if (start < 0) start = 0;
    if (start < len) r.Assign(m_data + start, len - start);
    return r;
  }
  Derived Mid(int start, int count) const {
    Derived r;
    const int len = GetLength();
    if (start < 0) start = 0;
    if (count < 1 || start >= len) return r;
    r.Assign(m_data + start, count < len - start ? count : len - start);
    return r;
  }
  int Find(const Derived& text, int start = 0) const {
    const int len = GetLength(), n = text.GetLength();
    if (len == 0 || n == 0) return -1;
    if (start < 0) start = 0;
    for (int i = start; i + n <= len; ++i)
      if (std::memcmp(m_data + i, text.m_data, static_cast<size_t>(n) * sizeof(Unit)) == 0)
        return i;
    return -1;
  }
  // Every occurrence of from, left to right and not overlapping; the number replaced.
  int Replace(const Derived& from, const Derived& to) {
    if (IsEmpty() || from.IsEmpty()) return 0;
    const int len = GetLength(), n = from.GetLength(), tn = to.GetLength();
    std::basic_string<Unit> result;
    int pos = 0, count = 0;
    while (pos < len) {
      const int i = Find(from, pos);
      if (i < 0) {
        result.append(m_data + pos, static_cast<size_t>(len - pos));
        break;
      }
      result.append(m_data + pos, static_cast<size_t>(i - pos));
      if (tn) result.append(to.m_data, static_cast<size_t>(tn));
      pos = i + n;
      ++count;
    }
    Assign(result.data(), static_cast<int>(result.size()));
    return count;
  }

 protected:
  CKMStringUnits() = default;
  ~CKMStringUnits() = default;

  static size_t Measure(const Unit* s) {
    size_t n = 0;
    if (s)
      while (s[n]) ++n;
    return n;
  }
  void Assign(const Unit* text, int length) {
    // Built aside first: text may point into the old data.
    auto* data = new Unit[static_cast<size_t>(length) + 1]();
    if (length > 0) std::memcpy(data, text, static_cast<size_t>(length) * sizeof(Unit));
    self().Free();
    m_data = data;
    m_length = length;
  }
  void FreeUnits() {
    delete[] m_data;
    m_data = nullptr;
    m_length = 0;
  }
  Derived& self() { return static_cast<Derived&>(*this); }
  const Derived& self() const { return static_cast<const Derived&>(*this); }

  Unit* m_data = nullptr;
  int m_length = 0;
};

class CKMStringU : public CKMStringUnits<char16_t, CKMStringU> {
 public:
  CKMStringU();
  CKMStringU(const char16_t* text);  // NOLINT: implicit, built from literals everywhere
  CKMStringU(const CKMStringU& other);
  virtual ~CKMStringU();
  CKMStringU& operator=(const CKMStringU& other);

  void Free() { FreeUnits(); }

  char16_t GetAt(int index) const { return m_data[index]; }
  // Same units; an empty string equals a null one.
  bool operator==(const CKMStringU& other) const;
  bool EqualsNoCase(const CKMStringU& other) const;

  using CKMStringUnits::Find;
  int Find(char16_t c, int start = 0) const;

  // At most 1023 units of output; longer output is cut. %s takes UTF-16 text here.
  template <typename... Args>
  CKMStringU& Format(const char16_t* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return FormatArgs(format, list, sizeof...(Args));
  }
  CKMStringU& FormatArgs(const char16_t* format, const FormatArg* args, size_t count);

  // The text in the ANSI code page; empty when there is no text or conversion fails.
  CKMString ToAnsi() const;

  // 2 for a high surrogate, else 1.
  static int GetCharUnits(char16_t unit);
  // The next character; a high surrogate before the terminator counts as one unit.
  static const char16_t* NextChar(const char16_t* p);

 private:
  friend class CKMStringUnits<char16_t, CKMStringU>;
};

class CKMStringU8 : public CKMStringUnits<char, CKMStringU8> {
 public:
  CKMStringU8();
  CKMStringU8(const char* text);  // NOLINT: implicit, built from literals everywhere
  CKMStringU8(const CKMStringU8& other);
  explicit CKMStringU8(const CKMString& bytes);  // the bytes as they are, no conversion
  virtual ~CKMStringU8();
  CKMStringU8& operator=(const CKMStringU8& other);

  void Free();

  // The first byte of the text (0 when empty).
  char GetAt() const { return m_data ? m_data[0] : 0; }
  bool operator==(const CKMStringU8& other) const;
  bool operator!=(const CKMStringU8& other) const { return !(*this == other); }
  bool EqualsNoCase(const CKMStringU8& other) const;

  using CKMStringUnits::Find;
  int Find(char c, int start = 0) const;

  void MakeLower();
  void MakeUpper();

  CKMStringU8 TokenizeFirst(const char* delimiters);
  CKMStringU8 TokenizeNext(const char* delimiters);
  CKMStringU8 GetFirstLine();
  CKMStringU8 GetNextLine();
  bool IsEndOfLines() const;

  // The member's bytes unchanged (empty archive path: a plain file). Defined beside the
  // archive reader.
  bool LoadFromArchive(const char* member, const char* archivePath);

  // Sequence length by the lead byte: 1..4, 0 for a byte that cannot start a character.
  static int GetCharBytes(unsigned char lead);
  // The next character (at least one byte; never past a terminator).
  static const char* NextChar(const char* p);
  static bool CharEquals(const char* a, const char* b);
  // First character of text not in set (or the terminator); text itself for an empty set.
  static const char* SpanInSet(const char* text, const char* set);
  // First character of text that is in set (or the terminator).
  static const char* FindFirstInSet(const char* text, const char* set);

 private:
  friend class CKMStringUnits<char, CKMStringU8>;

  int m_tokenPos = 0;
  int m_linePos = 0;
};

// Conversions through UTF-16. Each returns a new block the caller frees with std::free, or
// NULL for a NULL text or a code page other than 0, 932 and 65001. Characters the target
// cannot hold become its default character.
char16_t* MultiByteToWide(const char* text, unsigned codePage);
char* WideToMultiByte(const char16_t* text, unsigned codePage);
char* Recode(const char* text, unsigned fromCodePage, unsigned toCodePage);
char* SjisToUtf8(const char* text);
char* Utf8ToSjis(const char* text);
