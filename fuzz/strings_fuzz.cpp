// Feeds arbitrary bytes to the parsing operations of the three string types (line reader,
// tokenizer, search, replace), to the code-page conversions and to the formatter as a format.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/km_string.h"
#include "foundation/km_string_u.h"
#include "foundation/util.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void NarrowText(const std::string& text, const std::string& delims) {
  CKMString s(text.c_str());
  const int len = s.GetLength();
  int lines = 0, total = 0;
  CKMString line = s.GetFirstLine();
  while (!s.IsEndOfLines()) {
    total += line.GetLength();
    // A text of len bytes has at most len + 1 lines: two line feeds alone can make three empty
    // ones. The bound also stops a reader that no longer advances, which would loop forever.
    Check(++lines <= len + 1);
    line = s.GetNextLine();
  }
  Check(total <= len);
  int tokens = 0;
  // An empty token marks the end, so each counted one holds at least one byte and there can be no
  // more than len.
  for (CKMString t = s.TokenizeFirst(delims.c_str()); !t.IsEmpty();
       t = s.TokenizeNext(delims.c_str()))
    Check(++tokens <= len);
  CKMString lower(s);
  lower.MakeLower();
  Check(lower.GetLength() == len);
  CKMString trimmed(s);
  trimmed.TrimAndUnquote();
  Check(trimmed.GetLength() <= len);
  s.Find('\\', len / 2);
  s.Find(CKMString(delims.c_str()), 0);
  std::vector<FieldSpan> fields;
  // The delimiter set may be empty, as when the input starts with a line feed; SplitFields takes a
  // single character, so a comma stands in.
  SplitFields(text.c_str(), delims.empty() ? ',' : delims[0], &fields);
  char out[16];
  for (const FieldSpan& f : fields) CopyField(out, sizeof(out), text.c_str(), f);
  char path[64];
  PathJoin(path, sizeof(path), text.c_str(), delims.c_str());
  char ext[256];
  GetExtension(text.c_str(), ext);
}

void Utf8Text(const std::string& text, const std::string& delims) {
  CKMStringU8 s(text.c_str());
  const int len = s.GetLength();
  int lines = 0;
  CKMStringU8 line = s.GetFirstLine();
  while (!s.IsEndOfLines()) {
    Check(++lines <= len + 1);
    line = s.GetNextLine();
  }
  int tokens = 0;
  for (CKMStringU8 t = s.TokenizeFirst(delims.c_str()); !t.IsEmpty();
       t = s.TokenizeNext(delims.c_str()))
    Check(++tokens <= len);
  CKMStringU8 r(s);
  // The replacement is two bytes, so a one-byte match makes the string grow: with "," the text
  // "a,b" becomes "axyb".
  r.Replace(delims.c_str(), "xy");
  for (const char* p = text.c_str(); *p; p = CKMStringU8::NextChar(p)) {
  }
}

void Conversions(const std::string& text) {
  for (unsigned cp : {kCodePageSjis, kCodePageUtf8}) {
    char16_t* wide = MultiByteToWide(text.c_str(), cp);
    Check(wide != nullptr);
    CKMStringU u(wide);
    for (const char16_t* p = wide; *p; p = CKMStringU::NextChar(p)) {
    }
    u.Find(char16_t(0xDC00), 0);
    u.Replace(u"\\", u"/");
    // Encodes to the other code page than the one decoded from, so characters with no counterpart
    // there can come up too.
    char* back = WideToMultiByte(wide, cp == kCodePageSjis ? kCodePageUtf8 : kCodePageSjis);
    Check(back != nullptr);
    std::free(back);
    std::free(wide);
  }
  std::free(SjisToUtf8(text.c_str()));
  std::free(Utf8ToSjis(text.c_str()));
}

void Formats(const std::string& format, const uint8_t* data, size_t size) {
  // The format is hostile; the arguments are a fixed, small set of every kind.
  char buf[128];
  FormatString(buf, sizeof(buf), format.c_str());
  FormatString(buf, sizeof(buf), format.c_str(), 42, "text", 2.5, u"wide", &buf, 'c', -1LL);
  CKMString s;
  s.Format(format.c_str(), size, "x");
  // UTF-16 formats from pairs of bytes.
  std::u16string wf;
  for (size_t i = 0; i + 1 < size; i += 2) wf.push_back(char16_t(data[i] | (data[i + 1] << 8)));
  // A zero unit would end the format early at c_str(), so it becomes a percent sign, which also
  // starts more conversions.
  for (char16_t& c : wf)
    if (c == 0) c = u'%';
  CKMStringU u;
  u.Format(wf.c_str(), 7, u"w", "n", 1.0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // First line (up to a line feed, at most 8 bytes) is the delimiter set; the rest is the text.
  std::string all(reinterpret_cast<const char*>(data), size);
  const size_t nl = all.find('\n');
  // For ",;" and a line feed before "ab" the set is ",;"; with no line feed in the first nine
  // bytes it is ",". The text below keeps the delimiter line as well.
  std::string delims = nl != std::string::npos && nl <= 8 ? all.substr(0, nl) : ",";
  std::string text = all;
  // The parsers take c_str(), which ends at the first NUL, so NULs are taken out to let the bytes
  // after them through. Formats still gets the raw data as well.
  text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
  delims.erase(std::remove(delims.begin(), delims.end(), '\0'), delims.end());
  NarrowText(text, delims);
  Utf8Text(text, delims);
  Conversions(text);
  Formats(text, data, size);
  return 0;
}
