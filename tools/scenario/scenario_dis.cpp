// The disassembler: scene tables, texts and command lists back into source statements.
#include "tools/scenario/scenario_dis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "tools/scenario/scenario_ops.h"

namespace scenariotool {

namespace {

using Bytes = std::vector<uint8_t>;

// Turns the members of a scenario archive back into source text. Members are first sorted by name
// into acts, then the languages are put in order, and then each act is printed record by record
// with its commands. A command that no named statement can express exactly is printed as a raw
// line, and files that differ from what a rebuild would write bring a warning. The tables here
// point into the caller's members, which must stay alive and unchanged during the run.
struct ActFiles {
  int32_t act = 0;
  std::map<std::string, const Bytes*> tables, texts, indexes;
  const Bytes* fallback = nullptr;
};

// The ids are those of the first language's index. Each entry of byId runs parallel to languages_,
// with an empty string where a language lacks the text.
struct ActTexts {
  std::vector<uint32_t> ids;                                  // in index order
  std::map<uint32_t, std::vector<std::string>> byId;          // one per language
};

std::string Num(int64_t v) {
  return std::to_string(v);
}

// The two special images print as eight hexadecimal digits, other values as signed decimal
// numbers.
std::string ImageNum(int32_t v) {
  if (uint32_t(v) == kBlackImage || uint32_t(v) == kWhiteImage) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", uint32_t(v));
    return hex;
  }
  return Num(v);
}

// Holds the state of one disassembly. Run is meant to be called once per object, since the acts,
// lists and output gathered are not cleared at its start.
class Dis {
 public:
  Dis(const std::string& where, int* warnings) : where_(where), warnings_(warnings) {}

  std::string Run(const std::vector<Member>& members);

 private:
  // The count belongs to the caller, so the pointer must not be null.
  void Warn(const std::string& m) {
    std::fprintf(stderr, "scenario: %s: warning: %s\n", where_.c_str(), m.c_str());
    ++*warnings_;
  }

  void Classify(const std::vector<Member>& members);
  void ChooseLanguages();
  std::optional<std::vector<SceneRecord>> Table(const Bytes* b, const std::string& name);
  ActTexts ReadTexts(const ActFiles& a);
  void PrintAct(const ActFiles& a);
  void PrintPart(const ActFiles& a, const SceneRecord& r, const std::vector<std::string>& captions,
                 ActTexts& texts);
  std::string Translations(const std::vector<std::string>& byLanguage, bool dropComma) const;
  // A text argument: its strings where it is used first, "id N" otherwise.
  std::string TextRef(uint32_t id, ActTexts& texts, bool option);
  std::optional<std::string> Command(const ScriptCommand& c, size_t index, bool choice,
                                     ActTexts& texts, const std::map<int32_t, std::string>& labels);
  std::optional<std::string> Generic(const OpSpec& op, const ScriptCommand& c, ActTexts& texts,
                                     const std::map<int32_t, std::string>& labels);

  std::string where_;
  int* warnings_;
  std::vector<ActFiles> acts_;
  // Command lists that no record has claimed yet; PrintPart removes those it uses, and Run warns
  // about the rest.
  std::map<std::string, const Bytes*> lists_;
  // The first one is the default language, whose records and text order the output follows.
  std::vector<std::string> languages_;
  // Ids whose strings have been written in the current act, so that later uses print just the id.
  std::set<uint32_t> printed_;
  // The highest id written with its strings in this act; a text that follows it directly needs no
  // id of its own.
  uint32_t highest_ = 0;
  std::string out_;
};

// Writes the fields as plain numbers, so any command can be expressed this way. The reserved word
// comes last and only when it is not zero.
std::string Raw(const ScriptCommand& c) {
  std::string s = "raw " + Num(c.opcode) + " " + Num(c.character) + " " + Num(c.kindA) + " " +
                  Num(c.kindB) + " " + Num(c.valueA) + " " + Num(c.valueB) + " " +
                  Num(c.argument);
  if (c.reserved) s += " " + Num(c.reserved);
  return s;
}

// An immediate 5 prints as "#5", flag 12 as "f12" and the accumulator as "acc". Anything else
// gives no text, which makes the caller fall back to a raw line.
std::optional<std::string> Operand(int32_t kind, int32_t value) {
  if (kind == kOperandImmediate) return "#" + Num(value);
  if (kind == kOperandFlag && value == kAccumulatorOperand) return std::string("acc");
  if (kind == kOperandFlag && value >= 0 && value <= 999) return "f" + Num(value);
  return std::nullopt;
}

void Dis::Classify(const std::vector<Member>& members) {
  // Finds the act of a letter or adds it. The reference points into acts_ and can go stale when a
  // later call adds another act, so it is used before the next lookup.
  auto actOf = [&](char letter) -> ActFiles& {
    for (ActFiles& a : acts_)
      if (a.act == letter - 'A') return a;
    acts_.push_back(ActFiles{});
    acts_.back().act = letter - 'A';
    return acts_.back();
  };
  for (const Member& m : members) {
    const std::string& n = m.name;
    const size_t dot = n.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : n.substr(dot);
    const std::string stem = n.substr(0, dot == std::string::npos ? n.size() : dot);
    // Accepts names such as "A0012_03.spt", whose stem has eight characters with '_' as the sixth.
    // If a name occurs twice, the later member replaces the earlier one.
    if (ext == ".spt" && stem.size() == 8 && stem[0] >= 'A' && stem[0] <= 'Z' && stem[5] == '_') {
      lists_[n] = &m.bytes;
      // Called for its effect alone: an act known only by its command lists is printed as well.
      actOf(stem[0]);
      continue;
    }
    if (stem.size() >= 5 && stem.compare(0, 4, "ACT_") == 0 && stem[4] >= 'A' && stem[4] <= 'Z') {
      ActFiles& a = actOf(stem[4]);
      if (stem.size() == 5 && ext == ".DAT") {
        a.fallback = &m.bytes;
        continue;
      }
      // The language is what follows "ACT_A_"; asking for more than six characters keeps it from
      // being empty.
      if (stem.size() > 6 && stem[5] == '_') {
        const std::string lang = stem.substr(6);
        if (ext == ".DAT") {
          a.tables[lang] = &m.bytes;
          continue;
        }
        if (ext == ".TXD") {
          a.texts[lang] = &m.bytes;
          continue;
        }
        if (ext == ".PTR") {
          a.indexes[lang] = &m.bytes;
          continue;
        }
      }
    }
    Warn("member " + n + " is no scenario file; left out");
  }
}

void Dis::ChooseLanguages() {
  std::set<std::string> all;
  for (const ActFiles& a : acts_)
    for (const auto* files : {&a.tables, &a.texts, &a.indexes})
      for (const auto& [lang, bytes] : *files) all.insert(lang);
  // The set gives alphabetical order, which stays if no fallback table matches a language's table.
  languages_.assign(all.begin(), all.end());
  // The fallback table holds the default language's captions.
  for (const ActFiles& a : acts_) {
    if (!a.fallback) continue;
    for (size_t i = 0; i < languages_.size(); ++i) {
      auto t = a.tables.find(languages_[i]);
      if (t != a.tables.end() && *t->second == *a.fallback) {
        // Moves the matching language to the front and keeps the order of the others: DE EN JP
        // with a fallback equal to JP becomes JP DE EN. The first match decides for all acts.
        std::rotate(languages_.begin(), languages_.begin() + long(i),
                    languages_.begin() + long(i) + 1);
        return;
      }
    }
  }
}

// Gives no records when the table is absent or too short for its count. Surplus bytes at the end
// only bring a warning.
std::optional<std::vector<SceneRecord>> Dis::Table(const Bytes* b, const std::string& name) {
  if (!b || b->size() < 4) {
    Warn(name + " is missing or short");
    return std::nullopt;
  }
  const uint32_t count = LoadU32(b->data());
  // Multiplied in 64 bits, so a huge count cannot wrap round and seem to fit.
  if (uint64_t(count) * kSceneRecordBytes != b->size() - 4) {
    Warn(name + " does not hold the " + Num(count) + " records it announces exactly");
    if (uint64_t(count) * kSceneRecordBytes > b->size() - 4) return std::nullopt;
  }
  std::vector<SceneRecord> records;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* p = b->data() + 4 + size_t(i) * kSceneRecordBytes;
    records.push_back(DecodeSceneRecord(p));
    bool zero = true;
    for (int k = 80; k < 88; ++k) zero = zero && p[k] == 0;
    // What follows a caption's terminator and the unread bytes are not in the source.
    const size_t len = strnlen(reinterpret_cast<const char*>(p), kCaptionBytes);
    for (size_t k = len; k < size_t(kCaptionBytes); ++k) zero = zero && p[k] == 0;
    if (!zero) Warn(name + ": bytes after a caption or unread bytes are not zero");
  }
  return records;
}

// Collects the strings of all languages by id. A language without text or index is skipped with a
// warning, and its strings are filled in at the end.
ActTexts Dis::ReadTexts(const ActFiles& a) {
  ActTexts t;
  const char letter = ActLetter(a.act);
  for (size_t l = 0; l < languages_.size(); ++l) {
    const std::string stem = std::string("ACT_") + letter + "_" + languages_[l];
    auto ti = a.texts.find(languages_[l]);
    auto pi = a.indexes.find(languages_[l]);
    if (ti == a.texts.end() || pi == a.indexes.end()) {
      Warn(stem + " has no text or no index");
      continue;
    }
    const Bytes& block = *ti->second;
    const Bytes& index = *pi->second;
    if (index.size() < kTextIndexHeaderBytes) {
      Warn(stem + ".PTR is shorter than its head");
      continue;
    }
    const TextIndexHeader h = DecodeTextIndexHeader(index.data());
    // Stays true while the files look as BuildMembers writes them: unused words zero, an index of
    // exactly the announced size, ids rising, and texts back to back to the end of the block.
    // Losing it costs a warning, not the texts.
    bool canonical = h.unused0 == 0 && LoadU32(index.data() + 8) == 0 &&
                     LoadU32(index.data() + 12) == 0 &&
                     uint64_t(h.count) * kTextIndexRecordBytes + kTextIndexHeaderBytes ==
                         index.size();
    std::vector<uint32_t> ids;
    uint64_t next = 0;
    // Bounded by the index's real size as well as by its count, so a count that is too high reads
    // nothing beyond the end.
    for (uint32_t i = 0; uint64_t(i) * kTextIndexRecordBytes + kTextIndexHeaderBytes +
                             kTextIndexRecordBytes <= index.size() && i < h.count;
         ++i) {
      const TextIndexRecord r = DecodeTextIndexRecord(index.data() + kTextIndexHeaderBytes +
                                                      size_t(i) * kTextIndexRecordBytes);
      if (!ids.empty() && r.id <= ids.back()) canonical = false;
      // In a regular layout a text starts where the one before it ended: after offset 0 and length
      // 5 comes offset 5.
      if (r.offset != next) canonical = false;
      next = uint64_t(r.offset) + r.length;
      // A text that reaches beyond the block is left out, and the reading goes on with the next
      // record.
      if (next > block.size()) {
        canonical = false;
        continue;
      }
      ids.push_back(r.id);
      auto& texts = t.byId[r.id];
      // Makes room for all languages at once, so an id that one of them lacks still has an empty
      // string there.
      texts.resize(languages_.size());
      texts[l].assign(reinterpret_cast<const char*>(block.data()) + r.offset, r.length);
    }
    if (next != block.size()) canonical = false;
    if (l == 0) {
      t.ids = ids;
    } else if (ids != t.ids) {
      canonical = false;
    }
    if (!canonical) Warn(stem + ": the texts are not laid out as build lays them out");
  }
  // An empty translation takes the first language's text, so the source shows a string for it.
  for (auto& [id, texts] : t.byId)
    for (size_t l = 1; l < texts.size(); ++l)
      if (texts[l].empty() && !texts[0].empty()) texts[l] = texts[0];
  return t;
}

// The first language's text stands alone and the others follow their language name: "a" EN "b".
// With dropComma the first byte of each text is removed, so the caller must have made sure that it
// is a comma.
std::string Dis::Translations(const std::vector<std::string>& byLanguage, bool dropComma) const {
  std::string s;
  for (size_t l = 0; l < byLanguage.size(); ++l) {
    std::string text = byLanguage[l];
    if (dropComma) text.erase(0, 1);
    if (l > 0) s += " " + languages_[l] + " ";
    s += QuoteText(text);
  }
  return s;
}

// Has a lasting effect: writing the strings marks the id as printed. An id that is not in the
// index gives "id N" as well.
std::string Dis::TextRef(uint32_t id, ActTexts& texts, bool option) {
  auto it = texts.byId.find(id);
  if (it == texts.byId.end() || printed_.count(id)) return "id " + Num(id);
  printed_.insert(id);
  std::string s = Translations(it->second, option);
  // After id 4, text 5 needs no number, while text 9 gets " id 9". A later text 6 then gets " id
  // 6", and the highest stays 9.
  if (id != highest_ + 1) s += " id " + Num(id);
  highest_ = std::max(highest_, id);
  return s;
}

// Prints a command by following its operation's argument list. It gives no text when a value has
// no source form or a field would be lost.
std::optional<std::string> Dis::Generic(const OpSpec& op, const ScriptCommand& c,
                                        ActTexts& texts,
                                        const std::map<int32_t, std::string>& labels) {
  // A working copy whose fields are set to zero as they are printed; what is left at the end was
  // not expressed.
  ScriptCommand rest = c;
  auto take = [&](Field f) -> int32_t {
    int32_t* p = f == Field::kCharacter ? &rest.character
                 : f == Field::kKindA   ? &rest.kindA
                 : f == Field::kKindB   ? &rest.kindB
                 : f == Field::kValueA  ? &rest.valueA
                 : f == Field::kValueB  ? &rest.valueB
                                        : &rest.argument;
    const int32_t v = *p;
    *p = 0;
    return v;
  };
  std::string s = op.name;
  // Collected apart, because keywords come after the text in the finished line.
  std::string keywords;
  std::optional<std::string> text;
  for (const ArgSpec& a : op.args) {
    switch (a.arg) {
      case Arg::kKeyword: {
        const int32_t v = take(a.field);
        // A zero value is not written, so leaving the keyword out stands for zero.
        if (v) keywords += std::string(" ") + a.keyword + " " + Num(v);
        break;
      }
      case Arg::kSwitch: {
        const int32_t v = take(a.field);
        // A switch is either there or not, so other values cannot be written with it.
        if (v != 0 && v != 1) return std::nullopt;
        if (v) keywords += std::string(" ") + a.keyword;
        break;
      }
      case Arg::kSpeaker:
      case Arg::kNumber:
        s += " " + Num(take(a.field));
        break;
      case Arg::kImage:
      case Arg::kImageOrNone:
        s += " " + ImageNum(take(a.field));
        break;
      case Arg::kMilliseconds:
        s += " " + Num(take(a.field));
        break;
      case Arg::kText:
        // Taken last: a text id becomes a printed text only when the whole command prints.
        text = Num(uint32_t(take(a.field)));
        break;
      case Arg::kFlag:
      case Arg::kCondition: {
        const int32_t v = take(a.field);
        if (a.arg == Arg::kCondition && v == kAccumulatorOperand) {
          s += " acc";
        } else if (v >= 0 && v <= 999) {
          s += a.arg == Arg::kCondition ? " f" + Num(v) : " " + Num(v);
        } else {
          return std::nullopt;
        }
        break;
      }
      case Arg::kPartA:
      case Arg::kPartB: {
        const bool first = a.arg == Arg::kPartA;
        const int32_t kind = take(first ? Field::kKindA : Field::kKindB);
        const int32_t value = take(first ? Field::kValueA : Field::kValueB);
        if (kind == kOperandImmediate) {
          // Part numbers print bare, 7 and not "#7" as in Operand, and -1 prints as "-".
          s += value == -1 ? " -" : " " + Num(value);
        } else if (auto o = Operand(kind, value)) {
          s += " " + *o;
        } else {
          return std::nullopt;
        }
        break;
      }
      case Arg::kLabel: {
        const int32_t v = take(a.field);
        auto l = labels.find(v);
        // Prints -1 as "-", a known target by its label and any other target as its number.
        s += v == -1 ? " -" : l != labels.end() ? " " + l->second : " " + Num(v);
        break;
      }
    }
  }
  // A field still set has no place in this statement, so printing it would drop the value.
  if (rest.character || rest.kindA || rest.kindB || rest.valueA || rest.valueB || rest.argument ||
      rest.reserved)
    return std::nullopt;
  // Waits until nothing can fail any more: a text marked as printed for a rejected command would
  // appear nowhere in the output.
  if (text) s += " " + TextRef(uint32_t(c.argument), texts, false);
  return s + keywords;
}

// No result means that the caller prints a raw line. The special forms come first, then the
// general table of operations.
std::optional<std::string> Dis::Command(const ScriptCommand& c, size_t index, bool choice,
                                        ActTexts& texts,
                                        const std::map<int32_t, std::string>& labels) {
  if (c.reserved) return std::nullopt;
  // Within a choice part, a nop after the first command that carries nothing but a text may be one
  // of the options.
  if (choice && index > 0 && c.opcode == kOpNop && !c.character && !c.kindA && !c.kindB &&
      !c.valueA && !c.valueB) {
    auto it = texts.byId.find(uint32_t(c.argument));
    bool comma = it != texts.byId.end() && !printed_.count(uint32_t(c.argument));
    // The comma must be there in every language, since it is cut from each text when printed.
    // Otherwise the command goes on to the general forms.
    for (size_t l = 0; comma && l < it->second.size(); ++l)
      comma = !it->second[l].empty() && it->second[l][0] == ',';
    if (comma) return "option " + TextRef(uint32_t(c.argument), texts, true);
  }
  if (c.opcode == kOpExtended) {
    if (c.character || c.kindA || c.kindB) return std::nullopt;
    const char* name = ExtendedName(c.argument);
    std::string s = std::string("Extended ") + (name ? name : Num(c.argument).c_str());
    // valueB comes before valueA and is written even as 0 when valueA is set, so that the position
    // tells them apart: valueA 3 and valueB 0 print as "0 3".
    if (c.valueB || c.valueA) s += " " + Num(c.valueB);
    if (c.valueA) s += " " + Num(c.valueA);
    return s;
  }
  if (c.opcode == kOpScfunc || c.opcode == kOpSccomp) {
    const bool compare = c.opcode == kOpSccomp;
    const char* name = compare ? SccompName(c.argument) : ScfuncName(c.argument);
    auto a = Operand(c.kindA, c.valueA), b = Operand(c.kindB, c.valueB);
    if (!name || !a || !b || c.character) return std::nullopt;
    // Function 0 prints its two operands alone; the other functions and the comparisons have "acc"
    // before them.
    const bool move = !compare && c.argument == 0;
    return std::string(compare ? "SCCOMP " : "SCFUNC ") + name + (move ? " " : " acc ") + *a +
           " " + *b;
  }
  const OpSpec* op = FindOp(c.opcode);
  if (!op) return std::nullopt;
  auto s = Generic(*op, c, texts, labels);
  // Generic starts its text with the operation's name, so replacing that many characters renames
  // the statement and leaves its arguments alone.
  if (s && choice && index == 0 && c.opcode == kOpShowMessage)
    s->replace(0, std::strlen(op->name), "question");
  return s;
}

// Writes the part's head line, then claims its command list and prints that. The head line stays
// even when the list is missing or too short.
void Dis::PrintPart(const ActFiles& a, const SceneRecord& r,
                    const std::vector<std::string>& captions, ActTexts& texts) {
  static const char* const kTypes[] = {"plain", "choice", "passover", "map"};
  std::string s = "part " + Num(r.scene) + " " + Num(r.part) + " ";
  s += r.type >= 0 && r.type < 4 ? kTypes[r.type] : Num(r.type);
  if (r.parameter) s += " " + Num(r.parameter);
  bool anyCaption = false;
  for (const std::string& c : captions) anyCaption = anyCaption || !c.empty();
  if (anyCaption) s += " " + Translations(captions, false);
  bool noParts = true;
  for (int32_t p : r.nextParts) noParts = noParts && p == -1;
  // The short form needs all three conditions; otherwise the target is written out so that no
  // value is lost.
  if (r.nextAct == kRouteEndAct && r.nextScene == kRouteEndScene && noParts) {
    s += " -> end";
  } else {
    s += " -> ";
    s += r.nextAct >= 0 && r.nextAct < kActCount ? std::string(1, ActLetter(r.nextAct))
                                                  : Num(r.nextAct);
    s += " " + Num(r.nextScene);
    int last = kNextPartCount - 1;
    while (last >= 0 && r.nextParts[last] == -1) --last;
    // Unused places at the end are dropped: 4, -1, 7 and then only -1 gives "[4 - 7]". A single
    // part in the first place prints without brackets, and none at all gives "[]".
    if (last == 0) {
      s += " " + Num(r.nextParts[0]);
    } else {
      s += " [";
      for (int i = 0; i <= last; ++i)
        s += (i ? " " : "") + (r.nextParts[i] == -1 ? std::string("-") : Num(r.nextParts[i]));
      s += "]";
    }
  }
  out_ += s + "\n";

  char name[kMemberNameSize];
  CommandListName(name, a.act, r.scene, r.part);
  auto it = lists_.find(name);
  if (it == lists_.end()) {
    Warn(std::string(name) + " is missing: rebuilt, the part has an empty command list");
    return;
  }
  const Bytes& b = *it->second;
  // Marks the list as used. The reference b stays valid because it points at the member's bytes
  // and not into the map.
  lists_.erase(it);
  const uint32_t count = b.size() >= 4 ? LoadU32(b.data()) : 0;
  if (b.size() < 4 || uint64_t(count) * kScriptCommandBytes != b.size() - 4) {
    Warn(std::string(name) + " does not hold the commands it announces exactly");
    if (b.size() < 4 || uint64_t(count) * kScriptCommandBytes > b.size() - 4) return;
  }
  std::vector<ScriptCommand> list;
  for (uint32_t i = 0; i < count; ++i)
    list.push_back(DecodeScriptCommand(b.data() + 4 + size_t(i) * kScriptCommandBytes));
  // Collected before printing, because a jump may lead forward and its label must be known by
  // then. A target equal to the count is allowed and means the end of the list.
  std::map<int32_t, std::string> labels;
  for (const ScriptCommand& c : list) {
    if (c.opcode != kOpGotoIf) continue;
    for (int32_t target : {c.valueA, c.valueB})
      if (target >= 0 && uint32_t(target) <= count) labels[target] = "L" + Num(target);
  }
  // Runs one step past the last command so that a label at the end is written too.
  for (uint32_t i = 0; i <= count; ++i) {
    if (auto l = labels.find(int32_t(i)); l != labels.end()) out_ += l->second + ":\n";
    if (i == count) break;
    auto line = Command(list[i], i, r.type == kPartChoice, texts, labels);
    out_ += "  " + (line ? *line : Raw(list[i])) + "\n";
  }
}

void Dis::PrintAct(const ActFiles& a) {
  const char letter = ActLetter(a.act);
  out_ += std::string("\nact ") + letter + (a.fallback ? " fallback" : "") + "\n";
  // Text ids count within one act, so both are reset before its first part is printed.
  printed_.clear();
  highest_ = 0;
  ActTexts texts = ReadTexts(a);
  std::vector<std::vector<SceneRecord>> tables;
  for (const std::string& lang : languages_) {
    const std::string name = std::string("ACT_") + letter + "_" + lang + ".DAT";
    auto t = a.tables.find(lang);
    auto records = Table(t == a.tables.end() ? nullptr : t->second, name);
    // An unreadable table becomes an empty one, which keeps tables in step with languages_.
    tables.push_back(records ? *records : std::vector<SceneRecord>());
  }
  if (a.fallback) {
    const std::string name = std::string("ACT_") + letter + ".DAT";
    auto t = a.tables.find(languages_[0]);
    if (t == a.tables.end() || *t->second != *a.fallback)
      Warn(name + " differs from the " + languages_[0] + " table: rebuilt, it is a copy of it");
  }
  const std::vector<SceneRecord>& first = tables[0];
  for (size_t l = 1; l < tables.size(); ++l) {
    bool same = tables[l].size() == first.size();
    // Compares all that follows the caption, since captions are the one thing that languages may
    // differ in here.
    for (size_t i = 0; same && i < first.size(); ++i)
      same = std::memcmp(reinterpret_cast<const char*>(&tables[l][i]) + kCaptionBytes,
                         reinterpret_cast<const char*>(&first[i]) + kCaptionBytes,
                         sizeof(SceneRecord) - kCaptionBytes) == 0;
    if (!same)
      Warn(std::string("the ") + languages_[l] + " table of act " + letter +
           " differs in more than its captions: rebuilt, it takes the " + languages_[0] +
           " records");
  }
  std::set<std::string> seen;
  for (size_t i = 0; i < first.size(); ++i) {
    std::vector<std::string> captions;
    // A table with fewer records gives an empty caption for the rest.
    for (const auto& t : tables) captions.push_back(i < t.size() ? t[i].caption : "");
    PrintPart(a, first[i], captions, texts);
  }
  // Texts that no command has printed get a statement of their own, in index order, so they are
  // not lost.
  for (uint32_t id : texts.ids) {
    if (printed_.count(id)) continue;
    out_ += "text " + Num(id) + " " + Translations(texts.byId[id], false) + "\n";
  }
}

std::string Dis::Run(const std::vector<Member>& members) {
  Classify(members);
  ChooseLanguages();
  out_ = "# scenario source written by scenario dis\n";
  // Must come before the acts are printed, since PrintAct uses the first language without checking
  // that there is one.
  if (languages_.empty()) {
    Warn("no scene table, text or index names a language");
    return out_;
  }
  out_ += "languages";
  for (const std::string& l : languages_) out_ += " " + l;
  out_ += "\n";
  for (const ActFiles& a : acts_) PrintAct(a);
  // Comes after all acts, when the lists still here are those that no part has claimed.
  for (const auto& [name, bytes] : lists_)
    Warn(name + " belongs to no record; left out");
  return out_;
}

}  // namespace

std::string Disassemble(const std::vector<Member>& members, const std::string& where,
                        int* warnings) {
  // Each call gets a fresh object, so nothing carries over between archives.
  Dis dis(where, warnings);
  return dis.Run(members);
}

}  // namespace scenariotool
