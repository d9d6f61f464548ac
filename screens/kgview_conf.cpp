// The character viewer's definition file: finding it, its lines, and the block state machine
// over them.
#include "screens/kgview_conf.h"

#include <algorithm>

#include "app/quillon.h"
#include "screens/conf_text.h"
#include "screens/kgview_state.h"

// Turns the viewer's definition text into nested lists of pictures and names. LoadKGViewDefinition
// finds and reads the file, ParseKGViewDefinition cuts it into trimmed lines, and a Reader takes
// them one by one, tracking the open block and the brace depth. Inner lists are gathered in
// working members and moved outward as their braces close. ApplyKGViewDefaults then fills the
// gaps, so that the first entry of each level exists.
const KGViewKeyword kKGViewKeywords[7] = {
    {1, "{"}, {2, "}"}, {3, "char"}, {4, "background"}, {5, "face"}, {6, "name"}, {0, ""},
};

namespace {

constexpr char kConfName[] = "kgv.conf";
constexpr char kDataArchive[] = "data.fpk";
constexpr char kDefaultPicture[] = "KG010000.KG";
constexpr char kDefaultBackground[] = "BG010000.BMP";
constexpr char kDefaultFace[] = "FG010000.KG";
constexpr char kDefaultName[] = "名無し太郎";
constexpr size_t kLeastEntries = 4;

enum Token : int32_t { kValue = 0, kOpen = 1, kClose = 2, kChar = 3, kBackground = 4, kFace = 5,
                       kName = 6 };
enum class Block { top, chars, background, face, name };

int32_t TokenOf(std::string_view line) {
  // The entry with token 0 ends the table; a line that matches no keyword is a value.
  for (const KGViewKeyword* k = kKGViewKeywords; k->token != 0; ++k)
    if (IsConfKeyword(line, k->text)) return k->token;
  return kValue;
}

// The working lists of a "char" block and of a "face" block live for the whole read.
struct Reader {
  explicit Reader(KGViewDefinition& d) : def(d) {}
  KGViewDefinition& def;
  Block block = Block::top;
  int depth = 0;
  std::vector<std::vector<KGViewDefinition::Pictures>> character;
  std::vector<KGViewDefinition::Pictures> size;
  KGViewDefinition::Pictures clothes;
  KGViewDefinition::Pictures face;

  // False on a syntax error.
  bool Line(std::string_view line) {
    const int32_t token = TokenOf(line);
    if (block == Block::top) {
      switch (token) {
        case kChar: block = Block::chars; break;
        case kBackground: block = Block::background; break;
        case kFace: block = Block::face; break;
        case kName: block = Block::name; break;
        default: return false;
      }
      // The keyword only chooses the block; the opening brace on a later line raises the depth to
      // 1.
      depth = 0;
      return true;
    }
    if (token == kOpen) {
      ++depth;
      return true;
    }
    if (token == kClose) {
      Close();
      return true;
    }
    if (token != kValue) return false;
    switch (block) {
      case Block::chars:
        // Pictures stand inside four braces: the block, the character, the size and the clothes.
        if (depth != 4) return false;
        clothes.push_back(FirstTabField(line));
        return true;
      case Block::background:
        if (depth != 1) return false;
        def.backgrounds.push_back(FirstTabField(line));
        return true;
      case Block::face:
        if (depth != 2) return false;
        face.push_back(FirstTabField(line));
        return true;
      case Block::name:
        if (depth != 1) return false;
        // A name keeps its whole line, whereas pictures keep only the first tab field.
        def.names.emplace_back(line);
        return true;
      case Block::top:
        break;
    }
    return false;
  }

  void Close() {
    // The depth after the step down tells which list has just ended: in a "char" block 3 means
    // clothes, 2 a size, 1 a character, and 0 the block itself.
    --depth;
    if (depth == 0) {
      block = Block::top;
      return;
    }
    if (block == Block::chars) {
      if (depth == 1) {
        def.characters.push_back(std::move(character));
        // A moved-from vector has no promised content, so it is cleared before the next character
        // is gathered.
        character.clear();
      } else if (depth == 2) {
        character.push_back(std::move(size));
        size.clear();
      } else if (depth == 3) {
        size.push_back(std::move(clothes));
        clothes.clear();
      }
    } else if (block == Block::face && depth == 1) {
      def.faces.push_back(std::move(face));
      face.clear();
    }
  }
};

}  // namespace

std::vector<std::string> SplitString(std::string_view text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    // Empty fields are dropped: a,,b split at the comma gives a and b.
    if (end > start) out.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::string FirstTabField(std::string_view line) {
  std::vector<std::string> fields = SplitString(line, '\t');
  return fields.empty() ? std::string() : std::move(fields.front());
}

bool ParseKGViewDefinition(std::string_view text, KGViewDefinition& def) {
  def = KGViewDefinition{};
  Reader reader(def);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // Worked out before end is adjusted, so a last line without a line feed still ends the loop.
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = next;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimConfBlanks(line);
    if (line.empty() || line.substr(0, 2) == "//") continue;
    // On a syntax error def keeps what was read so far, without the defaults.
    if (!reader.Line(line)) return false;
  }
  ApplyKGViewDefaults(def);
  return true;
}

void ApplyKGViewDefaults(KGViewDefinition& def) {
  // Lists the file left empty get the same defaults as missing entries: the viewer always
  // works on the first entry of each level.
  for (auto& character : def.characters) {
    // Works from the outside in, so an entry added at one level is filled at the next: an empty
    // character ends with one size, one set of clothes and the default picture.
    if (character.empty()) character.emplace_back();
    for (auto& size : character) {
      if (size.empty()) size.emplace_back();
      for (auto& clothes : size)
        if (clothes.empty()) clothes.emplace_back(kDefaultPicture);
    }
  }
  while (def.characters.size() < kLeastEntries)
    def.characters.push_back({{{kDefaultPicture}}});
  // Names are padded before faces, because the face loop runs to the larger of four and the name
  // count: six names need six face lists.
  if (def.backgrounds.empty()) def.backgrounds.emplace_back(kDefaultBackground);
  while (def.names.size() < kLeastEntries) def.names.emplace_back(kDefaultName);
  // Every speaker the text dialog offers needs a face list.
  while (def.faces.size() < std::max(kLeastEntries, def.names.size()))
    def.faces.push_back({kDefaultFace});
  for (auto& list : def.faces)
    if (list.empty()) list.emplace_back(kDefaultFace);
}

bool LoadKGViewDefinition(CQuillon& app, KGViewDefinition& def) {
  def = KGViewDefinition{};
  char localized[kMaxPath];
  const char* first = app.LocalizeFileName(kConfName, localized, sizeof localized);
  CKMString firstArchive = kDataArchive;
  app.tables().FindPatchArchive(firstArchive, first);
  CKMString secondArchive = kDataArchive;
  app.tables().FindPatchArchive(secondArchive, kConfName);
  CKMString text;
  // The neutral file is tried only when the localized one cannot be read, not when it has a syntax
  // error.
  if (!text.LoadFromArchive(first, firstArchive.GetString()) &&
      !text.LoadFromArchive(kConfName, secondArchive.GetString()))
    return false;
  // A null text is parsed as an empty one, which succeeds and gives the defaults alone.
  const char* bytes = text.GetString();
  return ParseKGViewDefinition(
      bytes ? std::string_view(bytes, size_t(text.GetLength())) : std::string_view(), def);
}
