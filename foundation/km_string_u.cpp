// CKMStringU, CKMStringU8 and the code-page conversions between narrow, UTF-8 and UTF-16 text.
#include "foundation/km_string_u.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace {

// Counts UTF-16 units, so a surrogate pair counts as 2; NULL counts as 0.
size_t Measure16(const char16_t* s) {
  return s ? std::char_traits<char16_t>::length(s) : 0;
}

// Simple case folding for the scripts the game's texts use: ASCII, Latin-1, Greek, Cyrillic and
// full-width Latin letters.
char16_t FoldCase(char16_t u) {
  if (u >= u'A' && u <= u'Z') return u + 32;
  // 0xD7 is the multiplication sign, which sits among the capital letters and has no lower case.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;
  // 0x3A2 is an unassigned gap in the Greek capitals.
  if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return u + 32;
  if (u >= 0x410 && u <= 0x42F) return u + 32;
  // These Cyrillic capitals lie 80 below their small forms, not 32: 0x401 folds to 0x451.
  if (u >= 0x400 && u <= 0x40F) return u + 80;
  if (u >= 0xFF21 && u <= 0xFF3A) return u + 32;
  return u;
}

bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}

// Maps the ANSI page to Shift-JIS, so the switches below need one case for both and Recode sees
// the two as equal.
unsigned NormaliseCodePage(unsigned cp) {
  return cp == kCodePageAnsi ? kCodePageSjis : cp;
}

}  // namespace

// --- CKMStringU ---------------------------------------------------------------------------------

CKMStringU::CKMStringU() {
  Alloc(0);
}

CKMStringU::CKMStringU(const char16_t* text) {
  Assign(text, static_cast<int>(Measure(text)));
}

CKMStringU::CKMStringU(const CKMStringU& other) : CKMStringUnits() {
  Assign(other.m_data, static_cast<int>(Measure(other.m_data)));
}

CKMStringU::~CKMStringU() {
  Free();
}

CKMStringU& CKMStringU::operator=(const CKMStringU& other) {
  // Self-assignment is skipped so that Assign is not given this object's own block as its source.
  if (this != &other) Assign(other.m_data, static_cast<int>(Measure(other.m_data)));
  return *this;
}

bool CKMStringU::EqualsNoCase(const CKMStringU& other) const {
  const bool a = IsEmpty(), b = other.IsEmpty();
  if (a || b) return a == b;
  const char16_t *p = m_data, *q = other.m_data;
  for (; *p && *q; ++p, ++q)
    if (FoldCase(*p) != FoldCase(*q)) return false;
  // The loop stops at the first terminator. The strings match only if both end there, so "ab" and
  // "ABC" differ.
  return *p == *q;
}

// Stepping by character keeps the low half of a surrogate pair from being tested. The result is an
// offset in units, and a negative start acts like 0.
int CKMStringU::Find(char16_t c, int start) const {
  if (IsEmpty()) return -1;
  for (const char16_t* p = m_data; *p; p = NextChar(p)) {
    const int i = static_cast<int>(p - m_data);
    if (i >= start && *p == c) return i;
  }
  return -1;
}

CKMStringU& CKMStringU::FormatArgs(const char16_t* format, const FormatArg* args, size_t count) {
  char16_t out[1024];
  // The size is passed in char16_t units, not bytes. Output without text empties the string.
  if (!format || !*format || FormatArgList(out, 1024, format, args, count) == 0 || !out[0]) {
    Empty();
  } else {
    Assign(out, static_cast<int>(Measure16(out)));
  }
  return *this;
}

CKMString CKMStringU::ToAnsi() const {
  if (!m_data) return CKMString();
  // The converter returns a malloc block. CKMString copies it, so it has to be freed here. A
  // failed conversion gives an empty string.
  char* text = WideToMultiByte(m_data, kCodePageAnsi);
  if (!text) return CKMString();
  CKMString r(text);
  std::free(text);
  return r;
}

int CKMStringU::GetCharUnits(char16_t unit) {
  return IsHighSurrogate(unit) ? 2 : 1;
}

const char16_t* CKMStringU::NextChar(const char16_t* p) {
  if (!p) return nullptr;
  // A high surrogate cut off by the terminator is one unit: never step over the end.
  if (IsHighSurrogate(p[0]) && p[1] != 0) return p + 2;
  return p + 1;
}

// --- CKMStringU8 --------------------------------------------------------------------------------

CKMStringU8::CKMStringU8() {
  Alloc(0);
}

CKMStringU8::CKMStringU8(const char* text) {
  Assign(text, text ? static_cast<int>(std::strlen(text)) : 0);
}

CKMStringU8::CKMStringU8(const CKMStringU8& other) : CKMStringUnits() {
  Assign(other.m_data, other.GetLength());
}

CKMStringU8::CKMStringU8(const CKMString& bytes) {
  Assign(bytes.GetString(), bytes.GetLength());
}

CKMStringU8::~CKMStringU8() {
  Free();
}

CKMStringU8& CKMStringU8::operator=(const CKMStringU8& other) {
  if (this != &other) Assign(other.m_data, other.GetLength());
  return *this;
}

void CKMStringU8::Free() {
  FreeUnits();
  m_tokenPos = 0;
}

// The lengths are compared first, so memcmp covers equal sizes. Two empty strings return before
// the data pointers are used.
bool CKMStringU::operator==(const CKMStringU& other) const {
  const int n = GetLength();
  if (n != other.GetLength()) return false;
  return n == 0 || std::memcmp(m_data, other.m_data, size_t(n) * sizeof(char16_t)) == 0;
}

bool CKMStringU8::operator==(const CKMStringU8& other) const {
  const bool a = IsEmpty(), b = other.IsEmpty();
  if (a || b) return a == b;
  // strcmp stops at the first NUL, so bytes kept after an embedded NUL do not take part.
  return std::strcmp(m_data, other.m_data) == 0;
}

bool CKMStringU8::EqualsNoCase(const CKMStringU8& other) const {
  // Works on copies, since MakeLower edits a string in place.
  CKMStringU8 a(*this), b(other);
  a.MakeLower();
  b.MakeLower();
  return a == b;
}

// A plain byte search is exact for an ASCII c, because the bytes of a multi-byte UTF-8 character
// are 0x80 or above.
int CKMStringU8::Find(char c, int start) const {
  const int len = GetLength();
  if (len == 0) return -1;
  if (start < 0) start = 0;
  for (int i = start; i < len; ++i)
    if (m_data[i] == c) return i;
  return -1;
}

void CKMStringU8::MakeLower() {
  if (!m_data) return;
  // Visiting single bytes is enough here: no byte of a multi-byte UTF-8 character falls in the
  // ASCII letter range. The loop stops at the first NUL.
  for (char* p = m_data; *p; ++p) *p = plat::ascii_lower(*p);
}

void CKMStringU8::MakeUpper() {
  if (!m_data) return;
  for (char* p = m_data; *p; ++p) *p = plat::ascii_upper(*p);
}

// Returns 0 for a byte that cannot start a character: continuation bytes 0x80 to 0xBF, 0xC0 and
// 0xC1, which would be overlong, and values above 0xF4, which lie past U+10FFFF.
int CKMStringU8::GetCharBytes(unsigned char lead) {
  if (lead <= 0x7F) return 1;
  if (lead <= 0xC1) return 0;
  if (lead <= 0xDF) return 2;
  if (lead <= 0xEF) return 3;
  if (lead <= 0xF4) return 4;
  return 0;
}

// Moves at least one byte, even for an invalid lead, so loops over bad text still end. For 0xE3
// 0x81 0x00 the lead asks for 3 bytes, but k stops at 2. Callers must test for the terminator
// first, because a call on it steps past it.
const char* CKMStringU8::NextChar(const char* p) {
  if (!p) return nullptr;
  const int n = GetCharBytes(static_cast<unsigned char>(*p));
  // A sequence cut off by the terminator ends there: never step over the end.
  int k = 1;
  while (k < n && p[k] != 0) ++k;
  return p + k;
}

// With an invalid lead n is 0, so the first byte alone decides.
bool CKMStringU8::CharEquals(const char* a, const char* b) {
  if (!a || !b || a[0] != b[0]) return false;
  const int n = GetCharBytes(static_cast<unsigned char>(a[0]));
  for (int k = 1; k < n; ++k) {
    if (a[k] != b[k]) return false;
    if (a[k] == 0) break;  // both cut off at the same place
  }
  return true;
}

namespace {

// The set is read as whole UTF-8 characters, so delimiters may be multi-byte. Callers check that p
// is not at the terminator.
bool InSet8(const char* p, const char* set) {
  for (const char* s = set; *s; s = CKMStringU8::NextChar(s))
    if (CKMStringU8::CharEquals(p, s)) return true;
  return false;
}

}  // namespace

// Returns the first character outside the set, or the terminator when the rest of the text belongs
// to it. NULL comes back just for a NULL argument.
const char* CKMStringU8::SpanInSet(const char* text, const char* set) {
  if (!text || !set) return nullptr;
  const char* p = text;
  while (*p && InSet8(p, set)) p = NextChar(p);
  return p;
}

// The counterpart of SpanInSet: it stops on a delimiter or on the terminator, so the caller tests
// *q to tell which.
const char* CKMStringU8::FindFirstInSet(const char* text, const char* set) {
  if (!text || !set) return nullptr;
  const char* p = text;
  while (*p && !InSet8(p, set)) p = NextChar(p);
  return p;
}

CKMStringU8 CKMStringU8::TokenizeFirst(const char* delimiters) {
  m_tokenPos = 0;
  // Both pointers are checked first because SpanInSet returns NULL for a NULL argument, and the
  // subtraction needs a pointer into m_data.
  if (m_data && delimiters) m_tokenPos = static_cast<int>(SpanInSet(m_data, delimiters) - m_data);
  return TokenizeNext(delimiters);
}

// The token runs from the saved byte offset to the next delimiter, and the run of delimiters after
// it is skipped at once. For "a,b" the position goes from 0 to 2, then to len (3). A further call
// starts on the terminator and returns an empty token, leaving the position at len.
CKMStringU8 CKMStringU8::TokenizeNext(const char* delimiters) {
  CKMStringU8 token;
  const int len = GetLength();
  if (len == 0 || !delimiters || !*delimiters || m_tokenPos > len) return token;
  const char* from = m_data + m_tokenPos;
  const char* q = FindFirstInSet(from, delimiters);
  token.Assign(from, static_cast<int>(q - from));
  m_tokenPos = *q ? static_cast<int>(SpanInSet(q, delimiters) - m_data) : len;
  return token;
}

namespace {

int FindLineFeed8(const char* s, int len, int from) {
  const void* p = std::memchr(s + from, '\n', static_cast<size_t>(len - from));
  return p ? static_cast<int>(static_cast<const char*>(p) - s) : -1;
}

}  // namespace

// Sets m_linePos to the start of the next line, or to len if there is no line feed. An empty text
// returns early and leaves the position unchanged.
CKMStringU8 CKMStringU8::GetFirstLine() {
  CKMStringU8 line;
  const int len = GetLength();
  if (len == 0) return line;
  const int i = FindLineFeed8(m_data, len, 0);
  if (i < 0) {
    m_linePos = len;
    return *this;
  }
  m_linePos = i + 1;
  int n = i;
  if (n > 0 && m_data[n - 1] == '\r') --n;
  line.Assign(m_data, n);
  return line;
}

CKMStringU8 CKMStringU8::GetNextLine() {
  CKMStringU8 line;
  const int len = GetLength();
  // At len the text is used up. This call returns one empty line and moves to len + 1, the state
  // IsEndOfLines reports.
  if (m_linePos == len) {
    m_linePos = len + 1;
    return line;
  }
  if (m_linePos > len) return line;
  const int from = m_linePos;
  const int i = FindLineFeed8(m_data, len, from);
  if (i < 0) {
    m_linePos = len;
    line.Assign(m_data + from, len - from);
    return line;
  }
  m_linePos = i + 1;
  int n = i - from;
  // n > 0 keeps the test from reading a byte that belongs to the line before.
  if (n > 0 && m_data[i - 1] == '\r') --n;
  line.Assign(m_data + from, n);
  return line;
}

bool CKMStringU8::IsEndOfLines() const {
  return m_linePos > GetLength();
}

// --- code-page conversion -----------------------------------------------------------------------

namespace {

// n leaves out the terminator, for which one more unit is allocated. The block comes from malloc,
// so its owner must release it with std::free, not delete[]. Returns NULL when memory runs out.
template <typename CharT>
CharT* NewBlock(const CharT* text, size_t n) {
  auto* block = static_cast<CharT*>(std::malloc((n + 1) * sizeof(CharT)));
  if (!block) return nullptr;
  if (n) std::memcpy(block, text, n * sizeof(CharT));
  block[n] = 0;
  return block;
}

}  // namespace

// The caller owns the block and frees it with std::free. NULL means a NULL text, an unsupported
// code page, a failed CP932 conversion or no memory; an empty text that converts gives a block
// holding just the terminator.
char16_t* MultiByteToWide(const char* text, unsigned codePage) {
  if (!text) return nullptr;
  const std::string_view in(text);
  std::u16string out;
  switch (NormaliseCodePage(codePage)) {
    case kCodePageSjis:
      if (!plat::cp932_to_utf16(in, out)) return nullptr;
      break;
    case kCodePageUtf8:
      out = plat::utf8_to_utf16(in);
      break;
    default:
      return nullptr;
  }
  return NewBlock(out.data(), out.size());
}

// The reverse direction, with the same ownership and NULL results as MultiByteToWide.
char* WideToMultiByte(const char16_t* text, unsigned codePage) {
  if (!text) return nullptr;
  const std::u16string_view in(text, Measure16(text));
  std::string out;
  switch (NormaliseCodePage(codePage)) {
    case kCodePageSjis:
      if (!plat::utf16_to_cp932(in, out)) return nullptr;
      break;
    case kCodePageUtf8:
      out = plat::utf16_to_utf8(in);
      break;
    default:
      return nullptr;
  }
  return NewBlock(out.data(), out.size());
}

char* Recode(const char* text, unsigned fromCodePage, unsigned toCodePage) {
  if (!text) return nullptr;
  // With equal pages the bytes are copied unconverted, so text that is invalid in that page passes
  // through unchanged.
  if (NormaliseCodePage(fromCodePage) == NormaliseCodePage(toCodePage))
    return NewBlock(text, std::strlen(text));
  // Different pages go through UTF-16. The middle block is freed whether or not the second step
  // succeeds, and a failure of either step returns NULL.
  char16_t* wide = MultiByteToWide(text, fromCodePage);
  if (!wide) return nullptr;
  char* out = WideToMultiByte(wide, toCodePage);
  std::free(wide);
  return out;
}

// The result is a new block that the caller frees with std::free; it can be NULL, as in Recode.
char* SjisToUtf8(const char* text) {
  return Recode(text, kCodePageSjis, kCodePageUtf8);
}

// Yields NULL when the text cannot be converted to CP932, so the result must be checked before
// use.
char* Utf8ToSjis(const char* text) {
  return Recode(text, kCodePageUtf8, kCodePageSjis);
}
