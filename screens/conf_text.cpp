// Blanks and keywords of the screens' definition files.
#include "screens/conf_text.h"

namespace {

// A carriage return is not among these, so one at the end of a line stays there.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

}  // namespace

std::string_view TrimConfBlanks(std::string_view line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsBlank(line.back())) line.remove_suffix(1);
  return line;
}

bool IsConfKeyword(std::string_view line, std::string_view keyword) {
  // Equal lengths keep line[i] in range below.
  if (keyword.size() != line.size()) return false;
  // Just the line is folded, so a keyword holding a capital matches nothing.
  for (size_t i = 0; i < keyword.size(); ++i)
    if (AsciiLower(line[i]) != keyword[i]) return false;
  return true;
}
