// What the screens' definition files (the logo list, the character viewer's list) share: lines
// trimmed of blanks and keywords matched whatever the case of their ASCII letters.
#pragma once

#include <string_view>

// The line without the spaces, tabs and line feeds at either end. Bytes are looked at one by
// one: no byte of a multi-byte character is ever one of these, so no name is cut.
std::string_view TrimConfBlanks(std::string_view line);
// The line is the keyword (written in small letters), its ASCII capitals read as small letters.
bool IsConfKeyword(std::string_view line, std::string_view keyword);
