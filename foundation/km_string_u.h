// CKMStringU (UTF-16, char16_t units) and CKMStringU8 (UTF-8): strings that own their buffer
// and never share it; and the code-page conversions between narrow, UTF-8 and UTF-16 text.
#pragma once

#include <cstddef>

#include "foundation/format.h"
#include "foundation/km_string.h"

// Code pages the conversions know. 0 is the ANSI code page, which is 932 here.
constexpr unsigned kCodePageAnsi = 0;
constexpr unsigned kCodePageSjis = 932;
constexpr unsigned kCodePageUtf8 = 65001;

class CKMStringU {
 public:
  CKMStringU();
  CKMStringU(const char16_t* text);  // NOLINT: implicit, built from literals everywhere
  CKMStringU(const CKMStringU& other);
  virtual ~CKMStringU();
  CKMStringU& operator=(const CKMStringU& other);
  CKMStringU& operator+=(const CKMStringU& other);

  // n + 1 zero units, length n; the old data is freed.
  bool Alloc(int size);
  void Free();
  void Empty() { Free(); }
  // The data (NULL after Empty); GetBuffer is the same pointer, writable, for filling after
  // Alloc (at most the allocated length of units and a terminator).
  const char16_t* GetString() const { return m_data; }
  char16_t* GetBuffer() { return m_data; }

  int GetLength() const;
  bool IsEmpty() const { return m_data == nullptr || m_data[0] == 0; }
  char16_t GetAt(int index) const { return m_data[index]; }
  bool EqualsNoCase(const CKMStringU& other) const;

  CKMStringU Left(int count) const;
  CKMStringU Mid(int start) const;
  CKMStringU Mid(int start, int count) const;
  int Find(char16_t c, int start = 0) const;
  int Find(const CKMStringU& text, int start = 0) const;
  int Replace(const CKMStringU& from, const CKMStringU& to);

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
  void Assign(const char16_t* text, int length);

  char16_t* m_data = nullptr;
  int m_length = 0;
};

class CKMStringU8 {
 public:
  CKMStringU8();
  CKMStringU8(const char* text);  // NOLINT: implicit, built from literals everywhere
  CKMStringU8(const CKMStringU8& other);
  explicit CKMStringU8(const CKMString& bytes);  // the bytes as they are, no conversion
  virtual ~CKMStringU8();
  CKMStringU8& operator=(const CKMStringU8& other);
  CKMStringU8& operator+=(const CKMStringU8& other);

  bool Alloc(int size);
  void Free();
  void Empty() { Free(); }
  const char* GetString() const { return m_data; }
  char* GetBuffer() { return m_data; }

  int GetLength() const;
  bool IsEmpty() const { return m_data == nullptr || m_data[0] == 0; }
  // The first byte of the text (0 when empty).
  char GetAt() const { return m_data ? m_data[0] : 0; }
  bool operator==(const CKMStringU8& other) const;
  bool operator!=(const CKMStringU8& other) const { return !(*this == other); }
  bool EqualsNoCase(const CKMStringU8& other) const;

  CKMStringU8 Left(int count) const;
  CKMStringU8 Mid(int start) const;
  CKMStringU8 Mid(int start, int count) const;
  int Find(char c, int start = 0) const;
  int Find(const CKMStringU8& text, int start = 0) const;
  int Replace(const CKMStringU8& from, const CKMStringU8& to);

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
  void Assign(const char* text, int length);

  int m_tokenPos = 0;
  char* m_data = nullptr;
  int m_length = 0;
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
