// CKMString: shared CP932 buffers, lead-byte-aware editing, the line reader and the tokenizer.
#include "foundation/km_string.h"

#include <cstring>

#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"

namespace {

// The text of every empty buffer. Writable, so a caller that writes a terminator into the
// buffer of an empty string does no harm; it is never freed.
char g_emptyText[1] = {0};

bool IsLead(char c) {
  return plat::is_cp932_lead_byte(static_cast<unsigned char>(c));
}

// Bytes of the character at p: a lead byte takes the next byte with it, unless that is the
// terminator (then the lead stands alone, so nothing ever steps over the end of a text).
int CharBytes(const char* p) {
  return (IsLead(p[0]) && p[1] != 0) ? 2 : 1;
}

// A double-byte character is not matched, even when its second byte equals a delimiter. The test
// for 0 is needed because strchr also finds the terminator of the set.
bool InSet(const char* p, const char* set) {
  return CharBytes(p) == 1 && *p != 0 && std::strchr(set, *p) != nullptr;
}

// The text may end before the allocated room does, and the bound keeps the scan inside the block
// when no NUL comes earlier.
int MeasureBuffer(const CKMString::_STRING_BUFFER* b) {
  return static_cast<int>(strnlen(b->data, static_cast<size_t>(b->allocLength)));
}

}  // namespace

// --- buffers ------------------------------------------------------------------------------------

CKMString::_STRING_BUFFER::_STRING_BUFFER()
    : data(g_emptyText), allocLength(0), cachedLength(0), refCount(0) {}

// NULL and "" both keep the static empty text set by the delegated constructor, with an
// allocLength of 0.
CKMString::_STRING_BUFFER::_STRING_BUFFER(const char* text) : _STRING_BUFFER() {
  const size_t n = text ? std::strlen(text) : 0;
  if (n == 0) return;
  data = new char[n + 1]();
  std::memcpy(data, text, n);
  allocLength = static_cast<int>(n);
  cachedLength.store(allocLength, std::memory_order_relaxed);
}

CKMString::_STRING_BUFFER::_STRING_BUFFER(int size) : _STRING_BUFFER() {
  if (size <= 0) return;
  // Zero-filled: Save writes the whole block, so no byte of it may be left unset.
  data = new char[static_cast<size_t>(size) + 1]();
  allocLength = size;
}

// Copies the whole room, including bytes after the first NUL. The count is not copied: the new
// buffer starts at 0 and waits for its first owner.
CKMString::_STRING_BUFFER::_STRING_BUFFER(const _STRING_BUFFER& other) : _STRING_BUFFER() {
  if (other.allocLength < 1) return;
  allocLength = other.allocLength;
  data = new char[static_cast<size_t>(allocLength) + 1];
  std::memcpy(data, other.data, static_cast<size_t>(allocLength) + 1);
  cachedLength.store(other.cachedLength.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

CKMString::_STRING_BUFFER::~_STRING_BUFFER() {
  if (data != g_emptyText) delete[] data;
}

// fetch_sub returns the count before the drop, hence the extra - 1. The acquire-release order
// makes writes by other former holders visible before the delete.
int CKMString::_STRING_BUFFER::Release() {
  const int left = refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

// --- construction and sharing -------------------------------------------------------------------

CKMString::CKMString(_STRING_BUFFER* buffer) : m_buffer(buffer) {
  // A new buffer comes with count 0, so this reference makes it 1.
  m_buffer->AddRef();
}

CKMString::CKMString() : CKMString(new _STRING_BUFFER()) {}

CKMString::CKMString(const char* text)
    : CKMString(text ? new _STRING_BUFFER(text) : new _STRING_BUFFER()) {}

// Shares the text but not the reading state: the token and line positions of the copy start at 0.
CKMString::CKMString(const CKMString& other) : m_buffer(other.m_buffer) {
  m_buffer->AddRef();
}

CKMString::~CKMString() {
  m_buffer->Release();
}

// The new buffer is referenced before the old one is released. In a self-assignment both are the
// same block, and the reverse order could delete it at count 0. The positions restart because they
// are offsets into the old text.
void CKMString::Attach(_STRING_BUFFER* buffer) {
  buffer->AddRef();
  m_buffer->Release();
  m_buffer = buffer;
  m_tokenPos = 0;
  m_linePos = 0;
}

CKMString& CKMString::operator=(const CKMString& other) {
  Attach(other.m_buffer);
  return *this;
}

void CKMString::Copy(const CKMString& other) {
  Attach(new _STRING_BUFFER(*other.m_buffer));
}

// Takes a fresh buffer instead of clearing the current one, so other strings that share it keep
// their text.
void CKMString::Empty() {
  Attach(new _STRING_BUFFER());
}

bool CKMString::Alloc(int size) {
  Attach(new _STRING_BUFFER(size));
  return true;
}

// Copies even when this string is the sole holder. Pointers obtained earlier from GetString may
// therefore dangle afterwards, and the token and line positions go back to 0.
bool CKMString::MakeUnique() {
  Attach(new _STRING_BUFFER(*m_buffer));
  return true;
}

// Copies only a shared buffer, so a sole holder keeps its block and its positions. The pointer is
// good until this string attaches another buffer.
char* CKMString::GetBuffer() {
  if (m_buffer->refCount.load(std::memory_order_acquire) > 1) MakeUnique();
  return m_buffer->data;
}

// --- inspection ---------------------------------------------------------------------------------

int CKMString::GetLength() const {
  // Measured afresh on each call, because a caller may have changed the text through GetBuffer.
  const int n = MeasureBuffer(m_buffer);
  m_buffer->cachedLength.store(n, std::memory_order_relaxed);
  return n;
}

bool CKMString::operator==(const CKMString& other) const {
  const bool a = IsEmpty(), b = other.IsEmpty();
  if (a || b) return a == b;
  if (m_buffer == other.m_buffer) return true;
  return std::strcmp(GetString(), other.GetString()) == 0;
}

// An empty string sorts below a non-empty one, and two empty strings satisfy >=. operator< is the
// negation of this result.
bool CKMString::operator>=(const CKMString& other) const {
  if (other.IsEmpty()) return true;
  if (IsEmpty()) return false;
  return std::strcmp(GetString(), other.GetString()) >= 0;  // compares unsigned bytes
}

bool CKMString::EqualsNoCase(const CKMString& other) const {
  // The lowering is done on copies; MakeLower takes a private buffer first, so neither operand
  // changes.
  CKMString a(*this), b(other);
  a.MakeLower();
  b.MakeLower();
  return a == b;
}

// Offsets are in bytes, and a negative start acts like 0. A second byte equal to c is passed over:
// in 0x83 0x5C the 0x5C is not reported as a backslash.
int CKMString::Find(char c, int start) const {
  const int len = GetLength();
  if (len == 0 || start >= len) return -1;
  const char* s = GetString();
  // Walk from the start of the text so character boundaries are the real ones.
  for (int i = 0; i < len; i += CharBytes(s + i)) {
    if (i >= start && CharBytes(s + i) == 1 && s[i] == c) return i;
  }
  return -1;
}

int CKMString::Find(const CKMString& text, int start) const {
  const int len = GetLength(), n = text.GetLength();
  if (len == 0 || n == 0 || start >= len) return -1;
  const char* s = GetString();
  // The bound keeps memcmp inside the text: with len 5 and n 2 the last offset tried is 3. Matches
  // are tested at character boundaries, so none can begin on a second byte.
  for (int i = 0; i + n <= len; i += CharBytes(s + i)) {
    if (i >= start && std::memcmp(s + i, text.GetString(), static_cast<size_t>(n)) == 0) return i;
  }
  return -1;
}

// --- new strings from parts ---------------------------------------------------------------------

namespace {

// The result has count 0 and must be handed to a CKMString, which takes the first reference. The
// cached length is measured, not set to na + nb, because a NUL within the parts ends the text
// sooner.
CKMString::_STRING_BUFFER* NewBuffer(const char* a, int na, const char* b = nullptr, int nb = 0) {
  auto* buf = new CKMString::_STRING_BUFFER(na + nb);
  if (na > 0) std::memcpy(buf->data, a, static_cast<size_t>(na));
  if (nb > 0) std::memcpy(buf->data + na, b, static_cast<size_t>(nb));
  if (buf->allocLength > 0) buf->cachedLength.store(MeasureBuffer(buf), std::memory_order_relaxed);
  return buf;
}

}  // namespace

// count is in bytes, so a cut may split a double-byte character. A count that covers the cached
// length returns a string sharing this buffer.
CKMString CKMString::Left(int count) const {
  if (count <= 0) return CKMString();
  if (count >= CachedLength()) return *this;
  return CKMString(NewBuffer(GetString(), count));
}

CKMString CKMString::Mid(int start) const {
  const int len = GetLength();
  if (start < 0) start = 0;
  if (start >= len) return CKMString();
  return CKMString(NewBuffer(GetString() + start, len - start));
}

CKMString CKMString::Mid(int start, int count) const {
  const int len = GetLength();
  if (count < 1) return CKMString();
  // Moving a negative start to 0 does not shorten count: Mid(-2, 3) yields the first three bytes.
  if (start < 0) start = 0;
  if (start >= len) return CKMString();
  // Comparing with len - start avoids the sum start + count, which could overflow for a huge
  // count.
  const int n = count < len - start ? count : len - start;
  return CKMString(NewBuffer(GetString() + start, n));
}

CKMString CKMString::operator+(const CKMString& other) const {
  if (other.IsEmpty()) return *this;
  if (IsEmpty()) return other;
  return CKMString(NewBuffer(GetString(), GetLength(), other.GetString(), other.GetLength()));
}

CKMString& CKMString::operator+=(const CKMString& other) {
  if (other.IsEmpty()) return *this;
  // Attach resets both positions. Appending leaves the earlier bytes where they were, so the saved
  // offsets still fit and a reader can carry on.
  const int tokenPos = m_tokenPos, linePos = m_linePos;
  if (IsEmpty()) {
    Attach(other.m_buffer);
  } else {
    // Room for both allocated lengths; the block is zero-filled past the two texts.
    auto* buf = new _STRING_BUFFER(m_buffer->allocLength + other.m_buffer->allocLength);
    // The texts may be shorter than their allocations, so the second is placed at the measured end
    // of the first, not at its allocLength.
    const int a = GetLength(), b = other.GetLength();
    std::memcpy(buf->data, GetString(), static_cast<size_t>(a));
    std::memcpy(buf->data + a, other.GetString(), static_cast<size_t>(b));
    buf->cachedLength.store(a + b, std::memory_order_relaxed);
    Attach(buf);
  }
  m_tokenPos = tokenPos;
  m_linePos = linePos;
  return *this;
}

// --- editing in place ---------------------------------------------------------------------------

void CKMString::MakeLower() {
  // Other holders of the buffer must not see the change. Stepping by character leaves second bytes
  // alone, since they can have the same values as ASCII letters.
  MakeUnique();
  for (char* p = m_buffer->data; *p; p += CharBytes(p)) {
    *p = plat::ascii_lower(*p);
  }
}

void CKMString::MakeUpper() {
  MakeUnique();
  for (char* p = m_buffer->data; *p; p += CharBytes(p)) {
    *p = plat::ascii_upper(*p);
  }
}

// Scans forward only, because going backwards could not tell a second byte from a character of its
// own. For "  ab " and a set of one space, first becomes 2 and end 4, so two bytes are kept. The
// private copy comes before the check of set, so even an empty set resets the reading positions.
void CKMString::Trim(const char* set) {
  MakeUnique();
  if (!set || !*set || m_buffer->allocLength == 0) return;
  char* s = m_buffer->data;
  int first = -1, end = 0;
  for (int i = 0; s[i]; i += CharBytes(s + i)) {
    if (InSet(s + i, set)) continue;
    if (first < 0) first = i;
    end = i + CharBytes(s + i);
  }
  if (first < 0) {
    Empty();
    return;
  }
  const int n = end - first;
  std::memmove(s, s + first, static_cast<size_t>(n));
  // Clears what the move left behind. allocLength stays as it was, and Save writes that whole
  // length. The terminator at index allocLength is already 0.
  std::memset(s + n, 0, static_cast<size_t>(m_buffer->allocLength - n));
  m_buffer->cachedLength.store(n, std::memory_order_relaxed);
}

// Trim leaves a private buffer, which makes the in-place edit below allowed. One pair of quotes is
// removed, and blanks inside it stay.
void CKMString::TrimAndUnquote() {
  Trim(" \t\n");
  const int len = GetLength();
  char* s = m_buffer->data;
  // The length test keeps a single quote character from counting as both ends. A quote cannot be
  // the second byte of a CP932 character, so testing the last byte is exact.
  if (len >= 2 && s[0] == '"' && s[len - 1] == '"') {
    std::memmove(s, s + 1, static_cast<size_t>(len - 2));
    s[len - 2] = 0;
    s[len - 1] = 0;
    m_buffer->cachedLength.store(len - 2, std::memory_order_relaxed);
  }
}

// --- formatting, lines and tokens ---------------------------------------------------------------

CKMString& CKMString::FormatArgs(const char* format, const FormatArg* args, size_t count) {
  // The result is built on the stack before the old buffer is released, so an argument may point
  // into this string's own text.
  char out[1024];
  if (!format || !*format || FormatArgList(out, sizeof(out), format, args, count) == 0 || !out[0]) {
    Empty();
  } else {
    Attach(new _STRING_BUFFER(out));
  }
  return *this;
}

namespace {

// Index of the next line feed at or after from, or -1. A line feed is never the second byte of
// a double-byte character, so a plain byte search is exact.
int FindLineFeed(const char* s, int len, int from) {
  const void* p = std::memchr(s + from, '\n', static_cast<size_t>(len - from));
  return p ? static_cast<int>(static_cast<const char*>(p) - s) : -1;
}

}  // namespace

// Starts line reading, and m_linePos then holds the offset of the next line. The value len means
// the text is used up, and len + 1 means that GetNextLine has also reported the end. A carriage
// return before the line feed is dropped.
CKMString CKMString::GetFirstLine() {
  const int len = GetLength();
  if (len == 0) return CKMString();
  const int i = FindLineFeed(GetString(), len, 0);
  if (i < 0) {
    m_linePos = len;
    return *this;
  }
  m_linePos = i + 1;
  int n = i;
  if (n > 0 && GetString()[n - 1] == '\r') --n;
  return n > 0 ? CKMString(NewBuffer(GetString(), n)) : CKMString();
}

// For "a\nb" (len 3) GetFirstLine returns "a" and sets position 2; the calls here return "b" with
// position 3, then an empty string with position 4. Just then does IsEndOfLines become true, so a
// loop that tests it after each call can tell an empty line from the end.
CKMString CKMString::GetNextLine() {
  const int len = GetLength();
  if (m_linePos == len) {
    m_linePos = len + 1;
    return CKMString();
  }
  if (m_linePos > len) return CKMString();
  const int from = m_linePos;
  const int i = FindLineFeed(GetString(), len, from);
  if (i < 0) {
    m_linePos = len;
    return CKMString(NewBuffer(GetString() + from, len - from));
  }
  m_linePos = i + 1;
  int n = i - from;
  // The test of n keeps the look back within this line.
  if (n > 0 && GetString()[i - 1] == '\r') --n;
  return n > 0 ? CKMString(NewBuffer(GetString() + from, n)) : CKMString();
}

bool CKMString::IsEndOfLines() const {
  return m_linePos > GetLength();
}

// Skips leading delimiters, so the first token of ",a" is "a" and not an empty one. One-byte steps
// are enough because InSet accepts single-byte characters only.
CKMString CKMString::TokenizeFirst(const char* delimiters) {
  m_tokenPos = 0;
  if (delimiters && *delimiters) {
    const char* s = GetString();
    while (InSet(s + m_tokenPos, delimiters)) ++m_tokenPos;
  }
  return TokenizeNext(delimiters);
}

// Runs of delimiters count as one. For "a,,b" with "," the first token ends at 1 and the position
// moves to 3; the next token "b" reaches the terminator and sets len + 1. Later calls return empty
// strings. The delimiters may differ from call to call.
CKMString CKMString::TokenizeNext(const char* delimiters) {
  const int len = GetLength();
  if (len == 0 || !delimiters || !*delimiters || m_tokenPos > len) return CKMString();
  const char* s = GetString();
  const int from = m_tokenPos;
  int i = from;
  while (s[i] && !InSet(s + i, delimiters)) i += CharBytes(s + i);
  if (!s[i]) {
    m_tokenPos = len + 1;
    return CKMString(NewBuffer(s + from, len - from));
  }
  m_tokenPos = i;
  while (InSet(s + m_tokenPos, delimiters)) ++m_tokenPos;
  return CKMString(NewBuffer(s + from, i - from));
}

// --- files --------------------------------------------------------------------------------------

bool CKMString::Save(const char* path) const {
  // Refused before the file is opened, so an empty text does not touch the file at path.
  if (GetString()[0] == 0) return false;
  plat::File file;
  if (!path || !file.open(path, plat::OpenMode::kWrite)) {
    DebugLog("失敗：CKMString::Save ファイルが作成できない(%s)\n", path);
    return false;
  }
  // The allocated room is written, not the measured text, so zero bytes after a shortened text go
  // into the file too.
  const int64_t size = m_buffer->allocLength;
  if (file.write(m_buffer->data, size) != size) {
    DebugLog("失敗：CKMString::Save ファイルに書き込めない(%s)\n", path);
    file.close();
    return false;
  }
  return true;
}
