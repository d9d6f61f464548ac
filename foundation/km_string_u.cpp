// CKMStringU, CKMStringU8 and the code-page conversions between narrow, UTF-8 and UTF-16 text.
#include "foundation/km_string_u.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace {

size_t Measure16(const char16_t* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Simple case folding for the scripts the game's texts use: ASCII, Latin-1, Greek, Cyrillic and
// full-width Latin letters.
char16_t FoldCase(char16_t u) {
  if (u >= u'A' && u <= u'Z') return u + 32;
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;
  if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return u + 32;
  if (u >= 0x410 && u <= 0x42F) return u + 32;
  if (u >= 0x400 && u <= 0x40F) return u + 80;
  if (u >= 0xFF21 && u <= 0xFF3A) return u + 32;
  return u;
}

bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}

unsigned NormaliseCodePage(unsigned cp) {
  return cp == kCodePageAnsi ? kCodePageSjis : cp;
}

}  // namespace

// --- CKMStringU ---------------------------------------------------------------------------------

CKMStringU::CKMStringU() {
  Alloc(0);
}

CKMStringU::CKMStringU(const char16_t* text) {
  Assign(text, static_cast<int>(Measure16(text)));
}

CKMStringU::CKMStringU(const CKMStringU& other) {
  Assign(other.m_data, static_cast<int>(Measure16(other.m_data)));
}

CKMStringU::~CKMStringU() {
  Free();
}

CKMStringU& CKMStringU::operator=(const CKMStringU& other) {
  if (this != &other) Assign(other.m_data, static_cast<int>(Measure16(other.m_data)));
  return *this;
}

CKMStringU& CKMStringU::operator+=(const CKMStringU& other) {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return *this = other;
  const size_t a = Measure16(m_data), b = Measure16(other.m_data);
  auto* data = new char16_t[a + b + 1]();
  std::memcpy(data, m_data, a * sizeof(char16_t));
  std::memcpy(data + a, other.m_data, b * sizeof(char16_t));
  delete[] m_data;
  m_data = data;
  m_length = static_cast<int>(a + b);
  return *this;
}

void CKMStringU::Assign(const char16_t* text, int length) {
  // Built aside first: text may point into the old data.
  auto* data = new char16_t[static_cast<size_t>(length) + 1]();
  if (length > 0) std::memcpy(data, text, static_cast<size_t>(length) * sizeof(char16_t));
  Free();
  m_data = data;
  m_length = length;
}

bool CKMStringU::Alloc(int size) {
  if (size < 0) size = 0;
  Free();
  m_data = new char16_t[static_cast<size_t>(size) + 1]();
  m_length = size;
  return true;
}

void CKMStringU::Free() {
  delete[] m_data;
  m_data = nullptr;
  m_length = 0;
}

int CKMStringU::GetLength() const {
  return static_cast<int>(Measure16(m_data));
}

bool CKMStringU::EqualsNoCase(const CKMStringU& other) const {
  const bool a = IsEmpty(), b = other.IsEmpty();
  if (a || b) return a == b;
  const char16_t *p = m_data, *q = other.m_data;
  for (; *p && *q; ++p, ++q)
    if (FoldCase(*p) != FoldCase(*q)) return false;
  return *p == *q;
}

CKMStringU CKMStringU::Left(int count) const {
  CKMStringU r;
  if (count <= 0) return r;
  if (count >= m_length) return *this;
  r.Assign(m_data, count);
  return r;
}

CKMStringU CKMStringU::Mid(int start) const {
  CKMStringU r;
  const int len = GetLength();
  if (start < 0) start = 0;
  if (start < len) r.Assign(m_data + start, len - start);
  return r;
}

CKMStringU CKMStringU::Mid(int start, int count) const {
  CKMStringU r;
  const int len = GetLength();
  if (start < 0) start = 0;
  if (count < 1 || start >= len) return r;
  r.Assign(m_data + start, count < len - start ? count : len - start);
  return r;
}

int CKMStringU::Find(char16_t c, int start) const {
  if (IsEmpty()) return -1;
  for (const char16_t* p = m_data; *p; p = NextChar(p)) {
    const int i = static_cast<int>(p - m_data);
    if (i >= start && *p == c) return i;
  }
  return -1;
}

int CKMStringU::Find(const CKMStringU& text, int start) const {
  const int len = GetLength(), n = text.GetLength();
  if (len == 0 || n == 0) return -1;
  if (start < 0) start = 0;
  for (int i = start; i + n <= len; ++i)
    if (std::memcmp(m_data + i, text.m_data, static_cast<size_t>(n) * sizeof(char16_t)) == 0)
      return i;
  return -1;
}

int CKMStringU::Replace(const CKMStringU& from, const CKMStringU& to) {
  if (IsEmpty() || from.IsEmpty()) return 0;
  const int len = GetLength(), n = from.GetLength(), tn = to.GetLength();
  std::u16string result;
  int pos = 0, count = 0;
  while (pos < len) {
    const int i = Find(from, pos);
    if (i < 0) {
      result.append(m_data + pos, static_cast<size_t>(len - pos));
      break;
    }
    result.append(m_data + pos, static_cast<size_t>(i - pos));
    result.append(to.m_data ? to.m_data : u"", static_cast<size_t>(tn));
    pos = i + n;
    ++count;
  }
  Assign(result.data(), static_cast<int>(result.size()));
  return count;
}

CKMStringU& CKMStringU::FormatArgs(const char16_t* format, const FormatArg* args, size_t count) {
  char16_t out[1024];
  if (!format || !*format || FormatArgList(out, 1024, format, args, count) == 0 || !out[0]) {
    Empty();
  } else {
    Assign(out, static_cast<int>(Measure16(out)));
  }
  return *this;
}

CKMString CKMStringU::ToAnsi() const {
  if (!m_data) return CKMString();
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

CKMStringU8::CKMStringU8(const CKMStringU8& other) {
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

CKMStringU8& CKMStringU8::operator+=(const CKMStringU8& other) {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return *this = other;
  const size_t a = std::strlen(m_data), b = std::strlen(other.m_data);
  auto* data = new char[a + b + 1]();
  std::memcpy(data, m_data, a);
  std::memcpy(data + a, other.m_data, b);
  delete[] m_data;
  m_data = data;
  m_length = static_cast<int>(a + b);
  return *this;
}

void CKMStringU8::Assign(const char* text, int length) {
  auto* data = new char[static_cast<size_t>(length) + 1]();
  if (length > 0) std::memcpy(data, text, static_cast<size_t>(length));
  Free();
  m_data = data;
  m_length = length;
}

bool CKMStringU8::Alloc(int size) {
  if (size < 0) size = 0;
  Free();
  m_data = new char[static_cast<size_t>(size) + 1]();
  m_length = size;
  return true;
}

void CKMStringU8::Free() {
  delete[] m_data;
  m_data = nullptr;
  m_length = 0;
  m_tokenPos = 0;
}

int CKMStringU8::GetLength() const {
  return m_data ? static_cast<int>(std::strlen(m_data)) : 0;
}

bool CKMStringU8::operator==(const CKMStringU8& other) const {
  const bool a = IsEmpty(), b = other.IsEmpty();
  if (a || b) return a == b;
  return std::strcmp(m_data, other.m_data) == 0;
}

bool CKMStringU8::EqualsNoCase(const CKMStringU8& other) const {
  CKMStringU8 a(*this), b(other);
  a.MakeLower();
  b.MakeLower();
  return a == b;
}

CKMStringU8 CKMStringU8::Left(int count) const {
  CKMStringU8 r;
  if (count <= 0) return r;
  if (count >= m_length) return *this;
  r.Assign(m_data, count);
  return r;
}

CKMStringU8 CKMStringU8::Mid(int start) const {
  CKMStringU8 r;
  const int len = GetLength();
  if (start < 0) start = 0;
  if (start < len) r.Assign(m_data + start, len - start);
  return r;
}

CKMStringU8 CKMStringU8::Mid(int start, int count) const {
  CKMStringU8 r;
  const int len = GetLength();
  if (start < 0) start = 0;
  if (count < 1 || start >= len) return r;
  r.Assign(m_data + start, count < len - start ? count : len - start);
  return r;
}

int CKMStringU8::Find(char c, int start) const {
  const int len = GetLength();
  if (len == 0) return -1;
  if (start < 0) start = 0;
  for (int i = start; i < len; ++i)
    if (m_data[i] == c) return i;
  return -1;
}

int CKMStringU8::Find(const CKMStringU8& text, int start) const {
  const int len = GetLength(), n = text.GetLength();
  if (len == 0 || n == 0) return -1;
  if (start < 0) start = 0;
  for (int i = start; i + n <= len; ++i)
    if (std::memcmp(m_data + i, text.m_data, static_cast<size_t>(n)) == 0) return i;
  return -1;
}

int CKMStringU8::Replace(const CKMStringU8& from, const CKMStringU8& to) {
  if (IsEmpty() || from.IsEmpty()) return 0;
  const int len = GetLength(), n = from.GetLength();
  std::string result;
  int pos = 0, count = 0;
  while (pos < len) {
    const int i = Find(from, pos);
    if (i < 0) {
      result.append(m_data + pos, static_cast<size_t>(len - pos));
      break;
    }
    result.append(m_data + pos, static_cast<size_t>(i - pos));
    if (to.m_data) result.append(to.m_data);
    pos = i + n;
    ++count;
  }
  Assign(result.data(), static_cast<int>(result.size()));
  return count;
}

void CKMStringU8::MakeLower() {
  if (!m_data) return;
  for (char* p = m_data; *p; ++p) *p = plat::ascii_lower(*p);
}

void CKMStringU8::MakeUpper() {
  if (!m_data) return;
  for (char* p = m_data; *p; ++p) *p = plat::ascii_upper(*p);
}

int CKMStringU8::GetCharBytes(unsigned char lead) {
  if (lead <= 0x7F) return 1;
  if (lead <= 0xC1) return 0;
  if (lead <= 0xDF) return 2;
  if (lead <= 0xEF) return 3;
  if (lead <= 0xF4) return 4;
  return 0;
}

const char* CKMStringU8::NextChar(const char* p) {
  if (!p) return nullptr;
  const int n = GetCharBytes(static_cast<unsigned char>(*p));
  // A sequence cut off by the terminator ends there: never step over the end.
  int k = 1;
  while (k < n && p[k] != 0) ++k;
  return p + k;
}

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

bool InSet8(const char* p, const char* set) {
  for (const char* s = set; *s; s = CKMStringU8::NextChar(s))
    if (CKMStringU8::CharEquals(p, s)) return true;
  return false;
}

}  // namespace

const char* CKMStringU8::SpanInSet(const char* text, const char* set) {
  if (!text || !set) return nullptr;
  const char* p = text;
  while (*p && InSet8(p, set)) p = NextChar(p);
  return p;
}

const char* CKMStringU8::FindFirstInSet(const char* text, const char* set) {
  if (!text || !set) return nullptr;
  const char* p = text;
  while (*p && !InSet8(p, set)) p = NextChar(p);
  return p;
}

CKMStringU8 CKMStringU8::TokenizeFirst(const char* delimiters) {
  m_tokenPos = 0;
  if (m_data && delimiters) m_tokenPos = static_cast<int>(SpanInSet(m_data, delimiters) - m_data);
  return TokenizeNext(delimiters);
}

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
  if (n > 0 && m_data[i - 1] == '\r') --n;
  line.Assign(m_data + from, n);
  return line;
}

bool CKMStringU8::IsEndOfLines() const {
  return m_linePos > GetLength();
}

// --- code-page conversion -----------------------------------------------------------------------

namespace {

template <typename CharT>
CharT* NewBlock(const CharT* text, size_t n) {
  auto* block = static_cast<CharT*>(std::malloc((n + 1) * sizeof(CharT)));
  if (!block) return nullptr;
  if (n) std::memcpy(block, text, n * sizeof(CharT));
  block[n] = 0;
  return block;
}

}  // namespace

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
  if (NormaliseCodePage(fromCodePage) == NormaliseCodePage(toCodePage))
    return NewBlock(text, std::strlen(text));
  char16_t* wide = MultiByteToWide(text, fromCodePage);
  if (!wide) return nullptr;
  char* out = WideToMultiByte(wide, toCodePage);
  std::free(wide);
  return out;
}

char* SjisToUtf8(const char* text) {
  return Recode(text, kCodePageSjis, kCodePageUtf8);
}

char* Utf8ToSjis(const char* text) {
  return Recode(text, kCodePageUtf8, kCodePageSjis);
}
