// tables: writes a resource table, a replacement list or the voice divisions from lines of text,
// with the line ends the game reads and the checks that catch what the game would drop silently.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/common/tool_io.h"

namespace {

constexpr const char* kUsage =
    "usage: tables KIND OUT [IN]\n"
    "  Writes OUT from the lines of IN (standard input without IN), whatever their line ends\n"
    "  (LF, CR LF or CR). In a table the id of an entry is its line number from 0; an empty\n"
    "  line keeps its id free. KIND:\n"
    "    image    bmp.tbl, bmp2.tbl: up to 8000 lines, written with CR LF\n"
    "    se       se.tbl, se2.tbl, seima.tbl, seima2.tbl: up to 700 lines\n"
    "    bgm      bgm.tbl, bgm2.tbl, bgmima.tbl, bgmima2.tbl: up to 60 lines\n"
    "    movie    movie.tbl: up to 40 lines\n"
    "    chara    charaid.tbl: up to 300 lines\n"
    "    replace  replace.txt: section lines !CHAR !BMP !BGM !SE !MOVIE !DATA !FACE !CHIP,\n"
    "             file names under them, # comments\n"
    "    cvdiv    cvdiv.txt: CHARACTER:VOICE,VOICE,... (character 0..119, voices not 0)\n"
    "  All but image are written with LF. A table line is read up to its first blank: text\n"
    "  after the name draws a warning (lines beginning with / are comments, except in chara).\n";

struct Kind {
  const char* name;
  size_t lines;  // 0: a list without ids
  bool crlf;
  bool slashComments;
};

constexpr Kind kKinds[] = {
    {"image", 8000, true, true}, {"se", 700, false, true},     {"bgm", 60, false, true},
    {"movie", 40, false, true},  {"chara", 300, false, false}, {"replace", 0, false, false},
    {"cvdiv", 0, false, false},
};

int fail(const std::string& why) {
  std::fprintf(stderr, "tables: %s\n", why.c_str());
  return 1;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 32);
    if (y >= 'a' && y <= 'z') y = char(y - 32);
    if (x != y) return false;
  }
  return true;
}

// A whole decimal number with an optional sign, within 32 bits.
bool ParseNumber(std::string_view s, long long* out) {
  s = Trim(s);
  size_t i = s.empty() || (s[0] != '-' && s[0] != '+') ? 0 : 1;
  if (i == s.size() || s.size() - i > 10) return false;
  long long v = 0;
  for (size_t j = i; j < s.size(); ++j) {
    if (s[j] < '0' || s[j] > '9') return false;
    v = v * 10 + (s[j] - '0');
  }
  v = s[0] == '-' ? -v : v;
  if (v < -2147483648LL || v > 2147483647LL) return false;
  *out = v;
  return true;
}

std::string Where(size_t index, const std::string& in) {
  return (in.empty() ? std::string("line ") : in + ": line ") + std::to_string(index + 1);
}

// The table checks: how many lines, and names followed by more text.
std::string CheckTable(const Kind& kind, const std::vector<std::string>& lines,
                       const std::string& in) {
  if (lines.size() > kind.lines) {
    return Where(kind.lines, in) + ": the table has ids 0.." + std::to_string(kind.lines - 1) +
           "; the game ignores the " + std::to_string(lines.size() - kind.lines) +
           " lines from here on";
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    if (kind.slashComments && !line.empty() && line[0] == '/') continue;
    line = Trim(line);
    size_t end = 0;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    if (end < line.size()) {
      std::fprintf(stderr, "tables: warning: %s: only \"%s\" is read, the rest is ignored\n",
                   Where(i, in).c_str(), std::string(line.substr(0, end)).c_str());
    }
  }
  return {};
}

std::string CheckReplace(const std::vector<std::string>& lines, const std::string& in) {
  static constexpr std::string_view kSections[] = {"!CHAR",  "!BMP",  "!BGM",  "!SE",
                                                   "!MOVIE", "!DATA", "!FACE", "!CHIP"};
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (line.empty() || line[0] != '!') continue;
    bool known = false;
    for (std::string_view s : kSections) known = known || EqualNoCase(line, s);
    if (!known) {
      return Where(i, in) + ": unknown section \"" + std::string(line) +
             "\" (the game would keep filing names under the section before it)";
    }
  }
  return {};
}

std::string CheckVoiceDivision(const std::vector<std::string>& lines, const std::string& in) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (line.empty()) continue;
    const size_t colon = line.find(':');
    long long chara = 0;
    if (colon == std::string_view::npos || !ParseNumber(line.substr(0, colon), &chara) ||
        chara < 0 || chara > 119) {
      return Where(i, in) + ": expected CHARACTER:VOICE,... with a character of 0..119";
    }
    std::string_view rest = line.substr(colon + 1);
    for (;;) {
      const size_t comma = rest.find(',');
      long long voice = 0;
      if (!ParseNumber(rest.substr(0, comma), &voice) || voice == 0) {
        return Where(i, in) + ": \"" + std::string(Trim(rest.substr(0, comma))) +
               "\" is no voice number (a whole number other than 0)";
      }
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const Kind* kind = nullptr;
  for (const Kind& k : kKinds) {
    if (std::string_view(argv[1]) == k.name) kind = &k;
  }
  if (!kind) {
    std::fprintf(stderr, "tables: unknown kind \"%s\"\n", argv[1]);
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string outPath = argv[2];
  const std::string in = argc == 4 ? argv[3] : std::string();
  std::string text;
  std::string error;
  if (!in.empty()) {
    std::vector<uint8_t> bytes;
    if (!tools::read_file(in, &bytes, &error)) return fail(error);
    text.assign(bytes.begin(), bytes.end());
  } else {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) text.append(buffer, n);
    if (std::ferror(stdin)) return fail("standard input: cannot be read");
  }
  const std::vector<std::string> lines = SplitLines(text);
  if (kind->lines) {
    error = CheckTable(*kind, lines, in);
  } else if (std::string_view(kind->name) == "replace") {
    error = CheckReplace(lines, in);
  } else {
    error = CheckVoiceDivision(lines, in);
  }
  if (!error.empty()) return fail(error);

  std::string out;
  for (const std::string& line : lines) out += line + (kind->crlf ? "\r\n" : "\n");
  if (!tools::write_file(outPath, out.data(), out.size(), &error)) return fail(error);
  return 0;
}
