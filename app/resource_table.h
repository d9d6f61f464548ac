// The resource tables that turn picture, sound, movie and character ids into archive members, the
// replacement lists of the patch and content archives, and the voice-archive divisions; with the
// readers that turn each text file into entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/km_string.h"
#include "foundation/km_string_u.h"

enum ResourceType : int32_t {
  kResourceNone = 0,
  kResourcePicture = 1,  // full-screen picture (".bmp", ".jpg", ".png"...); image-table comments
  kResourceKG = 2,
  kResourceSound = 3,  // any sound that is not Ogg Vorbis
  kResourceOgg = 4,
  kResourceMovie = 5,
  kResourceMovieBackground = 6,
  kResourceCharacter = 7,
  kResourceSpecial = 8,
  kResourceSpecialKG = 9,
};

// Archive codes: where an entry's file lies.
constexpr int32_t kArchiveBase = 0;       // the base archive of the kind ("cg.fpk", "se.fpk"...)
constexpr int32_t kArchiveSecond = 1;     // the kind's second archive ("cg2.fpk", "bgm2.fpk")
constexpr int32_t kArchiveFirstDlc = 50;  // 50..59: content slot code - 50
constexpr int32_t kArchivePatch = 99;

struct ResourceEntry {
  CKMStringU8 name;
  int32_t type = kResourceNone;
  int32_t archiveCode = kArchiveBase;
};

constexpr size_t kCharaTableSize = 300;
constexpr size_t kImageTableSize = 8000;
constexpr size_t kSeTableSize = 700;
constexpr size_t kBgmTableSize = 60;
constexpr size_t kMovieTableSize = 40;

// The black and the white full-screen picture; no table entry holds them.
constexpr int32_t kBlackImageId = INT32_MIN;
constexpr int32_t kWhiteImageId = INT32_MIN + 1;

// Replacement-list sections.
enum ReplaceKind : int32_t {
  kReplaceNone = 0,
  kReplaceChar = 1,
  kReplaceBmp = 2,
  kReplaceBgm = 3,
  kReplaceSe = 4,
  kReplaceMovie = 5,
  kReplaceData = 6,
  kReplaceFace = 7,
  kReplaceChip = 8,
};

struct ReplaceEntry {
  int32_t kind = kReplaceNone;
  int32_t archiveCode = 0;  // 50..59 or 99: the archive whose list named the file
  CKMString name;
};

// Characters that voice divisions exist for.
constexpr int kVoiceCharacters = 120;

// Upper-cased name -> id of the last line carrying it.
using ResourceNameMap = std::unordered_map<std::string, int32_t>;

// Each reader fills entries 0..count-1 of a table that the caller has reset; lines past count
// are ignored. names (may be null) receives every entry's name.
// The character table: lines at LF; a non-empty line is a character. narrationId is set to the
// id of the last token holding the narrator's name, and left alone without one.
void ReadCharaTable(std::string_view text, ResourceEntry* table, size_t count,
                    int32_t* narrationId);
// The image table: lines end at CR (an LF right after it belongs to the line end).
void ReadImageTable(std::string_view text, ResourceEntry* table, size_t count,
                    ResourceNameMap* names);
// The SE and BGM tables: lines at LF; "/" lines and empty lines hold no entry.
void ReadSoundTable(std::string_view text, ResourceEntry* table, size_t count,
                    ResourceNameMap* names);
void ReadMovieTable(std::string_view text, ResourceEntry* table, size_t count);

// Appends the files of one archive's "replace.txt" (narrow text) with that archive's code.
void ParseReplaceList(std::string_view text, int32_t archiveCode, std::vector<ReplaceEntry>* list);
// Fills the kVoiceCharacters lists of "cvdiv.txt" ("character:first,second,..." a line).
void ParseVoiceDivision(std::string_view text, std::vector<int32_t>* lists);
// The number of values at the front of a division list that are not above voice.
int32_t GetVoicePart(const std::vector<int32_t>& divisions, int32_t voice);

// A number as the C runtime's text-to-integer conversion reads it (leading blanks, a sign,
// digits, the rest ignored), held at the 32-bit range instead of overflowing.
int32_t ParseLeadingInt(std::string_view text);

// The table file names of a variant (values other than 1 count as 0) and the "useima" option.
const char* ImageTableFile(int32_t variant);
const char* SeTableFile(int32_t variant, bool useIma);
const char* BgmTableFile(int32_t variant, bool useIma);
