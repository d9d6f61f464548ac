// Settings-file reading: the whole file is read for each value, as settings are read a handful
// of times per run.
#include "app/ini_file.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/text/ascii.h"
#include "platform/fs/fs.h"

namespace {

using plat::ascii_equal_nocase;

// Strips spaces and tabs only; the result is a view into the caller's text and must not outlive
// it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool ReadWhole(const char* path, std::string* out) {
  plat::File f;
  if (!path || !f.open(path, plat::OpenMode::kRead)) return false;
  const int64_t size = f.size();
  if (size < 0) return false;
  out->resize(size_t(size));
  return f.read(out->data(), size) == size;
}

// The raw value of key in section; false when either is missing.
bool FindValue(const char* path, const char* section, const char* key, std::string* value) {
  std::string text;
  if (!section || !key || !ReadWhole(path, &text)) return false;
  std::string_view rest(text);
  bool inSection = false;
  while (!rest.empty()) {
    size_t end = rest.find_first_of("\r\n");
    std::string_view line = Trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      // Another header ends the section, but the search goes on, so a section that appears twice
      // is read in both places; the first matching key wins.
      inSection = ascii_equal_nocase(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    // Only the first '=' splits the line: "a=b=c" gives key "a" and value "b=c".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || !ascii_equal_nocase(Trim(line.substr(0, eq)), key)) continue;
    std::string_view v = Trim(line.substr(eq + 1));
    // One matching pair of quotes is removed after trimming, so blanks inside it survive; the
    // length test keeps a lone quote from matching itself.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      v = v.substr(1, v.size() - 2);
    }
    value->assign(v);
    return true;
  }
  return false;
}

}  // namespace

size_t GetIniString(const char* path, const char* section, const char* key, const char* defaultText,
                    char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  std::string value;
  // A key present with no value gives an empty string here, not the default; GetIniInt takes the
  // default for it.
  if (!FindValue(path, section, key, &value)) value = defaultText ? defaultText : "";
  // One byte is kept for the terminator: "hello" in a buffer of 4 becomes "hel", and 3 is
  // returned.
  const size_t n = value.size() < size - 1 ? value.size() : size - 1;
  std::memcpy(buffer, value.data(), n);
  buffer[n] = 0;
  return n;
}

// Reads an optional sign, a base prefix and then digits up to the first unfit character: "-0x1F"
// gives -31, "12px" gives 12, "010" gives 10. Text without a leading digit gives 0, not the
// default.
int32_t GetIniInt(const char* path, const char* section, const char* key, int32_t defaultValue) {
  std::string value;
  if (!FindValue(path, section, key, &value) || value.empty()) return defaultValue;
  const char* p = value.c_str();
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'o' || p[1] == 'O')) {
    base = 8;
    p += 2;
  } else if (p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) {
    base = 2;
    p += 2;
  }
  // Unsigned, so a number too large wraps modulo 2^32 instead of overflowing a signed type:
  // 4294967295 comes back as -1.
  uint32_t result = 0;
  for (;; ++p) {
    const int digitValue = plat::hex_digit_value(*p);
    if (digitValue < 0) break;
    const uint32_t digit = uint32_t(digitValue);
    if (digit >= base) break;
    result = result * base + digit;
  }
  return static_cast<int32_t>(negative ? 0u - result : result);
}

bool WriteIniString(const char* path, const char* section, const char* key, const char* value) {
  if (!path || !section || !key || !value) return false;
  std::string text;
  ReadWhole(path, &text);  // a missing file is written anew
  const std::string newline = text.find("\r\n") != std::string::npos || text.empty() ? "\r\n" : "\n";
  const std::string entry = std::string(key) + "=" + value;
  bool inSection = false;
  size_t sectionEnd = std::string::npos;  // where a new key of the section goes
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    // Steps over one line break, whether "\r\n", "\r" or "\n", so end closes this line's text and
    // next starts the following line.
    size_t next = end;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    if (!line.empty() && line.front() == '[') {
      const size_t close = line.find(']');
      if (close != std::string_view::npos) inSection = ascii_equal_nocase(Trim(line.substr(1, close - 1)), section);
      if (inSection) sectionEnd = next;
    } else if (inSection) {
      const size_t eq = line.find('=');
      if (eq != std::string_view::npos && line.front() != ';' &&
          ascii_equal_nocase(Trim(line.substr(0, eq)), key)) {
        // The whole line is replaced, indentation included, but its line break stays. The views
        // into text are stale after this, so the method returns at once.
        text.replace(pos, end - pos, entry);
        return plat::write_file_atomic(path, text.data(), text.size());
      }
      // Blank lines don't move the insertion point, so a new key lands right after the section's
      // last filled line, before the gap to the next header.
      if (!line.empty()) sectionEnd = next;
    }
    pos = next;
  }
  if (sectionEnd == std::string::npos) {
    if (!text.empty() && text.back() != '\n') text += newline;
    text += "[" + std::string(section) + "]" + newline + entry + newline;
  } else {
    std::string insert = entry + newline;
    // When the section's last line ends the file without a break, one goes in first, so the new
    // entry gets a line of its own.
    if (sectionEnd > 0 && text[sectionEnd - 1] != '\n') insert = newline + insert;
    text.insert(sectionEnd, insert);
  }
  return plat::write_file_atomic(path, text.data(), text.size());
}
