// The character viewer's definition file "kgv.conf": the standing pictures of each character by
// size, clothes and emotion, the backgrounds, the face lists and the names, and its reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CQuillon;

struct KGViewDefinition {
  using Pictures = std::vector<std::string>;  // member names, as the file's bytes
  std::vector<std::string> names;             // UTF-8
  // characters[c][size][clothes][emotion]: a picture of "kg.fpk".
  std::vector<std::vector<std::vector<Pictures>>> characters;
  Pictures backgrounds;         // pictures of "cg.fpk"
  std::vector<Pictures> faces;  // faces[c][k]: pictures of "fcg.fpk"
};

struct KGViewKeyword {
  int32_t token;
  const char* text;
};
// "{", "}", "char", "background", "face", "name", then the end entry {0, ""}.
extern const KGViewKeyword kKGViewKeywords[7];

// The fields between occurrences of the separator, empty fields dropped.
std::vector<std::string> SplitString(std::string_view text, char separator);
// The text before the first tab (after any leading tabs); "" when there is none.
std::string FirstTabField(std::string_view line);

// Reads the file's text into def (emptied first). False on a syntax error, with what was read
// before the failing line kept and no defaults applied; true at the end of the text, with the
// defaults applied.
bool ParseKGViewDefinition(std::string_view text, KGViewDefinition& def);
// At least four characters, one background, four face lists and four names; every character
// with a size, every size with a clothes entry, every clothes entry with a picture, every face
// list with a face, and a face list for every name, so the viewer's first entries always exist.
void ApplyKGViewDefaults(KGViewDefinition& def);

// Reads the localised name first, then "kgv.conf", each from "data.fpk" or the archive a
// replacement list names, into the viewer's definition. False when neither loads or the file has
// a syntax error.
bool LoadKGViewDefinition(CQuillon& app, KGViewDefinition& def);
