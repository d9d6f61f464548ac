// The scenario files, written word by word in little-endian order.
#include "tools/scenario/scenario_build.h"

#include <cstring>
#include <set>

namespace scenariotool {

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the files of each act in memory as plain byte vectors, with numbers as 32-bit words,
// lowest byte first. BuildMembers walks the acts and names each file after the act's letter,
// adding the language or the scene and part where they matter. The helpers each append to or
// return one buffer, and a table or list starts with the count of its records.
void Put32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutRecord(Bytes& out, const SceneRecord& r, const std::string& caption) {
  const size_t at = out.size();
  out.resize(at + kCaptionBytes + 8, 0);
  // The resize above filled the field with zeros. Copying at most kCaptionBytes - 1 bytes leaves a
  // terminating zero even when the caption is too long and gets cut.
  std::memcpy(out.data() + at, caption.data(), std::min(caption.size(), size_t(kCaptionBytes - 1)));
  for (int32_t v : {r.act, r.scene, r.part, r.type, r.parameter, r.nextAct, r.nextScene})
    Put32(out, uint32_t(v));
  for (int32_t v : r.nextParts) Put32(out, uint32_t(v));
}

// Takes one caption per part by language number, so each part needs a caption for that language.
Bytes SceneTable(const Act& act, size_t language) {
  Bytes out;
  Put32(out, uint32_t(act.parts.size()));
  for (const Part& p : act.parts) PutRecord(out, p.record, p.captions[language]);
  return out;
}

// A command is eight words in this fixed order, 32 bytes; a part without commands gives just a
// zero count.
Bytes CommandList(const Part& part) {
  Bytes out;
  Put32(out, uint32_t(part.commands.size()));
  for (const Command& c : part.commands) {
    const ScriptCommand& f = c.fields;
    Put32(out, f.opcode);
    for (int32_t v : {f.character, f.kindA, f.kindB, f.valueA, f.valueB}) Put32(out, uint32_t(v));
    Put32(out, f.reserved);
    Put32(out, uint32_t(f.argument));
  }
  return out;
}

}  // namespace

std::vector<Member> BuildMembers(const Scenario& s) {
  std::vector<Member> members;
  char name[64];
  for (const Act& a : s.acts) {
    const char letter = ActLetter(a.act);
    for (size_t l = 0; l < s.languages.size(); ++l) {
      std::snprintf(name, sizeof name, "ACT_%c_%s.DAT", letter, s.languages[l].c_str());
      members.push_back({name, SceneTable(a, l)});
    }
    // The fallback is the same table as that of the first language, under a name without a
    // language.
    if (a.fallback) {
      std::snprintf(name, sizeof name, "ACT_%c.DAT", letter);
      members.push_back({name, SceneTable(a, 0)});
    }
    for (size_t l = 0; l < s.languages.size(); ++l) {
      // Texts in id order, one after the other; every language's index has the same ids.
      Bytes block, index;
      Put32(index, 0);
      Put32(index, uint32_t(a.texts.size()));
      Put32(index, 0);
      Put32(index, 0);
      for (const auto& [id, text] : a.texts) {
        const std::string& t = text.byLanguage[l];
        Put32(index, id);
        // The offset is the block's size before this text is added: texts of 5 and 3 bytes get
        // offsets 0 and 5.
        Put32(index, uint32_t(block.size()));
        Put32(index, uint32_t(t.size()));
        block.insert(block.end(), t.begin(), t.end());
      }
      std::snprintf(name, sizeof name, "ACT_%c_%s.TXD", letter, s.languages[l].c_str());
      members.push_back({name, block});
      std::snprintf(name, sizeof name, "ACT_%c_%s.PTR", letter, s.languages[l].c_str());
      members.push_back({name, index});
    }
    std::set<std::string> written;
    for (const Part& p : a.parts) {
      // Scene 12, part 3 of act A gives "A0012_03.spt".
      std::snprintf(name, sizeof name, "%c%04d_%02d.spt", letter, p.record.scene, p.record.part);
      // The engine uses the first record of a part: so are its commands.
      if (!written.insert(name).second) continue;
      members.push_back({name, CommandList(p)});
    }
  }
  return members;
}

}  // namespace scenariotool
