// Reading scenario sources: lines into tokens, statements into acts, parts and commands, then
// the checks that need the whole scenario (successors, choice targets, windows, names).
#include "tools/scenario/scenario_source.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "tools/scenario/scenario_ops.h"

namespace scenariotool {

// The count kept here decides the outcome: ReadScenario compares it before and after a run, so a
// failure that is not reported through this method goes unnoticed.
void Diagnostics::Error(const Where& where, const std::string& message) {
  std::fprintf(stderr, "%s:%d: error: %s\n", where.file.c_str(), where.line, message.c_str());
  ++errors_;
}

// Warnings are counted apart from errors and do not make ReadScenario fail.
void Diagnostics::Warning(const Where& where, const std::string& message) {
  std::fprintf(stderr, "%s:%d: warning: %s\n", where.file.c_str(), where.line, message.c_str());
  ++warnings_;
}

// Writes bytes in the form Tokenize reads back. The two must change together: a quote becomes \",
// a control byte becomes \xNN, and a backslash is doubled only where the reader would take it for
// an escape. So the two characters \n pass through as they are.
std::string QuoteText(const std::string& bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    // Past the last byte the next character is the closing quote added at the end. A text ending
    // in a backslash therefore gets it doubled, as otherwise it would escape that quote.
    const char next = i + 1 < bytes.size() ? bytes[i + 1] : '"';
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\' && (next == '"' || next == '\\' || next == 'x')) {
      // Left alone it would read as an escape.
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      // An escape is four characters and a NUL, so eight bytes are enough. Byte 0x0A, for example,
      // comes out as \x0A and cannot break the source line.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else if (c >= 0x80) {
      // Whole UTF-8 characters stay as they are; stray bytes are written as escapes.
      const int n = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
      // The lead byte gives the length n. The character counts as whole only if n bytes are left
      // and each of the n - 1 after the first has the form 10xxxxxx. A two-byte lead at the very
      // end of the text fails the first test and is escaped.
      bool whole = n > 0 && i + size_t(n) <= bytes.size();
      for (int k = 1; whole && k < n; ++k)
        whole = (static_cast<unsigned char>(bytes[i + size_t(k)]) & 0xC0) == 0x80;
      if (whole) {
        out.append(bytes, i, size_t(n));
        // The loop's own ++i steps over the last byte, so only n - 1 are added here.
        i += size_t(n) - 1;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        out += hex;
      }
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

namespace {

// The text of a kString token is already unescaped and has no quotes, so an empty one is possible.
// A kWord token holds at least one character, which lets callers look at text[0] without a check.
struct Token {
  enum Kind { kWord, kString, kOpen, kClose } kind;
  std::string text;
};

// Lines are split at '\n' only, so the '\r' of a CRLF file is still there and has to count as
// blank.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
// Returns -1 for anything that is no hex digit; callers use that as the validity test.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One line into tokens. A '#' that does not begin an immediate (#5, #-5) starts a comment.
bool Tokenize(const std::string& line, std::vector<Token>* out, std::string* error) {
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    // This is tested only where a token begins. A '#' inside a word stays part of the word, and
    // one inside quotes is text. "#5" and "#-5" go on to the word branch below, while "# 5" or
    // "#-" ends the line.
    if (c == '#') {
      const bool immediate = i + 1 < line.size() &&
                             (IsDigit(line[i + 1]) ||
                              (line[i + 1] == '-' && i + 2 < line.size() && IsDigit(line[i + 2])));
      if (!immediate) return true;
    }
    if (c == '[' || c == ']') {
      out->push_back({c == '[' ? Token::kOpen : Token::kClose, std::string(1, c)});
      ++i;
      continue;
    }
    if (c == '"') {
      std::string s;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        const char d = line[i];
        if (d == '"') {
          closed = true;
          ++i;
          break;
        }
        if (d == '\\' && i + 1 < line.size()) {
          const char e = line[i + 1];
          if (e == '"' || e == '\\') {
            s += e;
            i += 2;
            continue;
          }
          // Both hex digits must be present, otherwise the backslash is kept literally. \x41 gives
          // 4 * 16 + 1 = 65, the byte 'A'.
          if (e == 'x' && i + 3 < line.size() && HexValue(line[i + 2]) >= 0 &&
              HexValue(line[i + 3]) >= 0) {
            s += char(HexValue(line[i + 2]) * 16 + HexValue(line[i + 3]));
            i += 4;
            continue;
          }
        }
        s += d;
        ++i;
      }
      if (!closed) {
        *error = "a text without its closing quote";
        return false;
      }
      out->push_back({Token::kString, s});
      continue;
    }
    // Brackets and quotes end a word without a blank, so "[1 2]" gives four tokens. The character
    // at i is none of the stoppers, so each pass takes at least one character and the outer loop
    // moves on.
    size_t j = i;
    while (j < line.size() && !IsBlank(line[j]) && line[j] != '[' && line[j] != ']' &&
           line[j] != '"')
      ++j;
    out->push_back({Token::kWord, line.substr(i, j - i)});
    i = j;
  }
  return true;
}

// The casts matter: the <cctype> functions are undefined for negative values, which bytes from
// 0x80 up would be where char is signed.
bool IsIdentifier(const std::string& s) {
  if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

// A literal: decimal (optionally negative) or 0x hex; anything that fits 32 bits, signed or not.
bool ParseLiteral(const std::string& s, int64_t* out) {
  if (s.empty()) return false;
  size_t i = 0;
  bool negative = false;
  if (s[0] == '-') {
    negative = true;
    i = 1;
  }
  int base = 10;
  // Asks for at least one character after the prefix. A bare "0x" is therefore read as decimal and
  // refused at the 'x'.
  if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    const int d = base == 16 ? HexValue(s[i]) : (IsDigit(s[i]) ? s[i] - '0' : -1);
    if (d < 0) return false;
    v = v * base + d;
    // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and the
    // 64-bit sum cannot overflow, however long the literal is.
    if (v > 0xFFFFFFFFll) return false;
  }
  if (negative) v = -v;
  // Together with the upper limit this allows -2147483648 to 4294967295. The upper half of that
  // range ends up negative once AsField stores it.
  if (v < INT32_MIN) return false;
  *out = v;
  return true;
}

// Keeps the low 32 bits, so 4294967295 and -1 store the same value, and the colour id 0x80000000
// becomes the most negative int32_t.
int32_t AsField(int64_t v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// Returns a reference into the command, so callers assign through it. The default branch serves
// kArgument; a new Field value without a case of its own would silently write the argument.
int32_t& FieldOf(ScriptCommand& c, Field f) {
  switch (f) {
    case Field::kCharacter:
      return c.character;
    case Field::kKindA:
      return c.kindA;
    case Field::kKindB:
      return c.kindB;
    case Field::kValueA:
      return c.valueA;
    case Field::kValueB:
      return c.valueB;
    default:
      return c.argument;
  }
}

// Image fields are signed but the colour ids have the top bit set, so both sides are compared as
// unsigned.
bool IsColourImage(int32_t id) {
  return uint32_t(id) == kBlackImage || uint32_t(id) == kWhiteImage;
}

// Reads all sources of one scenario with a single object. The languages, the defines and the
// current act carry over from file to file, so the order of the files matters. ReadFile feeds
// lines to Statement, EndPart closes each part by resolving its labels, and Finish runs once at
// the end for checks that need every record.
class Reader {
 public:
  Reader(Scenario& s, Diagnostics& d) : s_(s), d_(d) {}

  void ReadFile(const SourceFile& file) {
    size_t start = 0;
    int line = 0;
    const std::string& t = file.text;
    // Skips a UTF-8 byte order mark, which would otherwise stick to the first word of the file.
    if (t.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    // An empty file still passes through once as one blank line. The break at the end of the text
    // stops the loop when the last line has no newline.
    while (start <= t.size()) {
      size_t end = t.find('\n', start);
      if (end == std::string::npos) end = t.size();
      ++line;
      where_ = {file.name, line};
      ReadLine(t.substr(start, end - start));
      if (end == t.size()) break;
      start = end + 1;
    }
    // A part does not continue into the next file, but act_ is kept, so that file may go on with
    // 'part' statements of the same act.
    EndPart();
  }

  void Finish();

 private:
  // --- token cursor over the current line
  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // The pointer goes into tokens_ and is good only until that vector changes; GenericCommand
  // erases tokens from it.
  const Token* Peek() const { return AtEnd() ? nullptr : &tokens_[pos_]; }
  bool PeekWord(const char* word) const {
    return !AtEnd() && tokens_[pos_].kind == Token::kWord && tokens_[pos_].text == word;
  }
  void Error(const std::string& m) { d_.Error(where_, m); }
  void Warn(const std::string& m) { d_.Warning(where_, m); }

  // A number or a defined name.
  std::optional<int64_t> Number(const char* what) {
    const Token* t = Peek();
    if (!t || t->kind != Token::kWord) {
      Error(std::string("expected ") + what);
      return std::nullopt;
    }
    // The token is taken before it is judged. A bad name is then reported once, and not again by
    // ReadLine as a leftover.
    ++pos_;
    int64_t v = 0;
    // Literals win over names, but the two cannot clash: 'define' accepts only identifiers, which
    // do not begin with a digit or a minus.
    if (ParseLiteral(t->text, &v)) return v;
    if (auto it = s_.defines.find(t->text); it != s_.defines.end()) return it->second;
    Error("unknown name '" + t->text + "' (expected " + what + ")");
    return std::nullopt;
  }
  // Both limits are inclusive. A value outside them gives an error and no result, so callers need
  // no range check of their own.
  std::optional<int64_t> NumberIn(const char* what, int64_t low, int64_t high) {
    auto v = Number(what);
    if (v && (*v < low || *v > high)) {
      Error(std::string(what) + " " + std::to_string(*v) + " is outside " + std::to_string(low) +
            ".." + std::to_string(high));
      return std::nullopt;
    }
    return v;
  }
  // Accepts fN, a plain number or a defined name, and "acc" only when the caller allows it.
  // Without that permission "acc" is looked up like any other name.
  std::optional<int32_t> Flag(bool accumulator) {
    const Token* t = Peek();
    if (t && t->kind == Token::kWord && accumulator && t->text == "acc") {
      ++pos_;
      return kAccumulatorOperand;
    }
    // A digit must follow the 'f', so a defined name such as "found" is not mistaken for a flag
    // and reaches NumberIn below.
    if (t && t->kind == Token::kWord && t->text.size() > 1 && t->text[0] == 'f' &&
        IsDigit(t->text[1])) {
      ++pos_;
      int64_t v = 0;
      if (!ParseLiteral(t->text.substr(1), &v) || v > 999) {
        Error("flag '" + t->text + "' is outside f0..f999");
        return std::nullopt;
      }
      return int32_t(v);
    }
    auto v = NumberIn("a flag", 0, 999);
    if (!v) return std::nullopt;
    return int32_t(*v);
  }
  // fN, acc or #N.
  bool Operand(int32_t* kind, int32_t* value) {
    const Token* t = Peek();
    if (t && t->kind == Token::kWord && t->text.size() > 1 && t->text[0] == '#') {
      ++pos_;
      int64_t v = 0;
      // An immediate has to be a literal; defined names are not looked up after '#'.
      if (!ParseLiteral(t->text.substr(1), &v)) {
        Error("'" + t->text + "' is no immediate");
        return false;
      }
      *kind = kOperandImmediate;
      *value = AsField(v);
      return true;
    }
    if (t && t->kind == Token::kWord &&
        (t->text == "acc" || (t->text.size() > 1 && t->text[0] == 'f' && IsDigit(t->text[1])))) {
      auto f = Flag(true);
      if (!f) return false;
      *kind = kOperandFlag;
      *value = *f;
      return true;
    }
    Error("an operand is a flag (fN), the accumulator (acc) or an immediate (#N), not '" +
          (t ? t->text : std::string("nothing")) + "'");
    // Steps over the bad token so that it is not reported a second time as a leftover.
    if (t) ++pos_;
    return false;
  }
  // A part operand: N or - as an immediate, or an operand.
  bool PartOperand(int32_t* kind, int32_t* value) {
    // A bare number or a defined name is an immediate here, while Operand insists on '#'. So "12"
    // and "#12" give the same kind and value, and "-" gives the immediate -1.
    const Token* t = Peek();
    if (t && t->kind == Token::kWord && t->text == "-") {
      ++pos_;
      *kind = kOperandImmediate;
      *value = -1;
      return true;
    }
    if (t && t->kind == Token::kWord &&
        (t->text[0] == '#' || t->text == "acc" ||
         (t->text.size() > 1 && t->text[0] == 'f' && IsDigit(t->text[1]))))
      return Operand(kind, value);
    auto v = Number("a part");
    if (!v) return false;
    *kind = kOperandImmediate;
    *value = AsField(*v);
    return true;
  }

  // The pointer goes into s_.acts and must not be held across an 'act' statement, which may make
  // that vector grow and move.
  Act* CurrentAct() {
    if (act_ < 0) {
      Error("no act yet: an 'act' statement comes first");
      return nullptr;
    }
    return &s_.acts[size_t(act_)];
  }
  // The current part is always the last one of the current act. inPart_ is set only after a part
  // has been added, so back() has an element to return.
  Part* CurrentPart() {
    Act* a = act_ < 0 ? nullptr : &s_.acts[size_t(act_)];
    if (!a || !inPart_) {
      Error("commands belong to a part: a 'part' statement comes first");
      return nullptr;
    }
    return &a->parts.back();
  }

  // The index found here is also the position of that language's text in each texts and captions
  // vector.
  int LanguageIndex(const std::string& code) const {
    for (size_t i = 0; i < s_.languages.size(); ++i)
      if (s_.languages[i] == code) return int(i);
    return -1;
  }

  // A NUL can enter a text through the escape \x00, so the check runs on the unescaped bytes.
  void CheckTextBytes(const std::string& s, const char* what) {
    if (s.find('\0') != std::string::npos) Error(std::string("a NUL byte in ") + what);
  }

  // STRING (LANG STRING)*: one text per language, the first language's where one is missing.
  bool Translations(std::vector<std::string>* out, const char* what, bool warnMissing) {
    // The first string has no code and belongs to language 0. At least one language must exist by
    // now; callers make sure of it by asking for the current act first, since 'act' is refused
    // before 'languages'.
    const Token* t = Peek();
    if (!t || t->kind != Token::kString) {
      Error(std::string("expected ") + what + " in quotes");
      return false;
    }
    out->assign(s_.languages.size(), std::string());
    std::vector<bool> given(s_.languages.size(), false);
    (*out)[0] = t->text;
    given[0] = true;
    ++pos_;
    // A word continues the list only when a string follows it. That is how the list ends before
    // "id 5" or "-> end" without knowing those words.
    while (!AtEnd() && tokens_[pos_].kind == Token::kWord &&
           pos_ + 1 < tokens_.size() && tokens_[pos_ + 1].kind == Token::kString) {
      const int lang = LanguageIndex(tokens_[pos_].text);
      if (lang < 0) {
        Error("unknown language '" + tokens_[pos_].text + "'");
        return false;
      }
      // Language 0 already has the leading string, so naming its code here is always a second text
      // for it.
      if (lang == 0 || given[size_t(lang)]) {
        Error("the text of language '" + tokens_[pos_].text + "' is given twice");
        return false;
      }
      (*out)[size_t(lang)] = tokens_[pos_ + 1].text;
      given[size_t(lang)] = true;
      pos_ += 2;
    }
    for (size_t i = 1; i < given.size(); ++i) {
      // Every language ends up with a text. With two languages and one string, both entries hold
      // that string.
      if (given[i]) continue;
      (*out)[i] = (*out)[0];
      if (warnMissing)
        Warn(std::string(what) + " has no " + s_.languages[i] + " text; the " +
             s_.languages[0] + " text stands in");
    }
    for (const std::string& s : *out) CheckTextBytes(s, what);
    return true;
  }

  // Gives warnings only; the text is stored unchanged. It runs once for each language, and the
  // language is added to the message to tell them apart.
  void CheckMarkup(const std::string& text, const std::string& language, bool message) {
    const std::string in = " (" + language + ")";
    if (message && text.find(',') == std::string::npos)
      Warn("a message text without a comma: it has no speaker field" + in);
    size_t ats = 0;
    for (char c : text) ats += c == '@';
    if (ats % 2) Warn("an odd number of '@' in a text" + in);
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] != '$') continue;
      if (text[i + 1] == '$') {
        Warn("\"$$\" in a text" + in);
        // Steps over the second '$' too, so that it is not taken as the start of another code.
        ++i;
        continue;
      }
      if (i + 2 < text.size() && text[i + 2] == '[') Warn("'[' right after a \"$\" code" + in);
    }
    // Looks at each stretch from '&' to the next ';' and warns at most once for it. With no ';'
    // left, no later '&' can have one either, so the search stops.
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
      const size_t end = text.find(';', at);
      if (end == std::string::npos) break;
      for (size_t k = at + 1; k < end; ++k) {
        if (static_cast<unsigned char>(text[k]) >= 0x80) {
          Warn("a picture keyword with characters outside ASCII" + in);
          break;
        }
      }
    }
    // Counts the lines of the body after the first comma: one, plus one for each backslash-n pair.
    // Three pairs make four lines and pass; a fourth pair gives the warning.
    if (message && !s_.autowrap.count(language)) {
      const size_t comma = text.find(',');
      const std::string body = comma == std::string::npos ? text : text.substr(comma + 1);
      size_t lines = 1;
      for (size_t at = body.find("\\n"); at != std::string::npos; at = body.find("\\n", at + 2))
        ++lines;
      if (lines > 4) Warn("more than four lines in a text of a language without auto-wrap" + in);
    }
  }

  // A text operand: translations with an optional "id N", or "id N" alone (a text of the act
  // defined elsewhere). message: a message text (speaker, comma, body); option: a choice caption,
  // stored after a comma because the engine drops a caption's first unit.
  std::optional<int32_t> TextOperand(bool message, bool option) {
    Act* a = CurrentAct();
    if (!a) return std::nullopt;
    std::vector<std::string> texts;
    std::optional<int64_t> id;
    // Only a reference is noted here, with its place. The text may be defined further down or in a
    // later file, so Finish does the check once everything is read.
    if (PeekWord("id")) {
      ++pos_;
      id = NumberIn("a text id", 0, 0xFFFFFFFFll);
      if (!id) return std::nullopt;
      a->references.push_back({uint32_t(*id), where_});
      return AsField(*id);
    }
    if (!Translations(&texts, message ? "a message text" : "a text", true)) return std::nullopt;
    // An id after the text fixes the number under which that text is defined, whereas an id alone
    // just refers to one.
    if (PeekWord("id")) {
      ++pos_;
      id = NumberIn("a text id", 0, 0xFFFFFFFFll);
      if (!id) return std::nullopt;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
      CheckMarkup(texts[i], s_.languages[i], message);
      // Added after CheckMarkup, so that the warnings look at the text as the author wrote it.
      if (option) texts[i] = "," + texts[i];
    }
    // Without an id the text gets the number after the highest defined so far in this act. With
    // ids 3 and 10 defined, the next is 11; gaps are not filled. A later explicit 11 would then be
    // reported as defined twice.
    const uint32_t assigned = id ? uint32_t(*id) : a->highestId + 1;
    if (!DefineText(*a, assigned, texts)) return std::nullopt;
    return AsField(assigned);
  }

  bool DefineText(Act& a, uint32_t id, const std::vector<std::string>& texts) {
    // Ids are unique within an act, not across acts. The first definition stays, and highestId
    // follows so that automatic numbers begin above explicit ones.
    if (a.texts.count(id)) {
      Error("text id " + std::to_string(id) + " of act " + ActLetter(a.act) +
            " is defined twice (the first at line " + std::to_string(a.texts[id].where.line) +
            ")");
      return false;
    }
    a.texts[id] = Text{id, texts, where_};
    if (id > a.highestId) a.highestId = id;
    return true;
  }

  void ReadLine(const std::string& line);
  void Statement();
  void PartStatement();
  bool Successor(SceneRecord* r);
  void CommandStatement(const std::string& name);
  void GenericCommand(const OpSpec& op, Command* c);
  void Extended(Command* c);
  void Arithmetic(bool compare, Command* c);
  void Raw(Command* c);
  void EndPart();
  void CheckImage(int32_t id, bool noneAllowed) {
    if (IsColourImage(id) || (noneAllowed && id == -1)) return;
    // As unsigned values negative ids are very large, so -1 is caught here as well where the
    // argument does not allow it.
    if (uint32_t(id) > uint32_t(kLastImage))
      Warn("image id " + std::to_string(id) + " is above 7999 and no colour id");
  }

  Scenario& s_;
  Diagnostics& d_;
  Where where_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  // An index and not a pointer, because s_.acts may move when an act is added. It is -1 until the
  // first 'act' statement is accepted.
  int act_ = -1;
  // True from an accepted 'part' statement until EndPart. While it is true, act_ is valid and that
  // act has at least one part.
  bool inPart_ = false;
};

void Reader::ReadLine(const std::string& line) {
  tokens_.clear();
  pos_ = 0;
  std::string error;
  if (!Tokenize(line, &tokens_, &error)) {
    Error(error);
    return;
  }
  if (tokens_.empty()) return;
  Statement();
  // Every statement has to use up all its tokens. This is why error paths set pos_ to the end:
  // without it one mistake would be reported twice.
  if (!AtEnd()) Error("unexpected '" + tokens_[pos_].text + "' at the end of the statement");
}

void Reader::Statement() {
  // Both this reference and the word taken from it stay valid while GenericCommand erases tokens,
  // since it erases only from pos_ on and pos_ is at least 1 by then.
  const Token& first = tokens_[0];
  if (first.kind != Token::kWord) {
    Error("a statement begins with a name, not '" + first.text + "'");
    pos_ = tokens_.size();
    return;
  }
  const std::string& word = first.text;
  ++pos_;
  // A label stands alone on its line. With anything after it, "name:" is treated as a command name
  // and refused.
  if (tokens_.size() == 1 && word.size() > 1 && word.back() == ':' &&
      IsIdentifier(word.substr(0, word.size() - 1))) {
    Part* p = CurrentPart();
    if (!p) return;
    const std::string name = word.substr(0, word.size() - 1);
    // The label's value is the index of the next command: after three commands it is 3. A label at
    // the end of a part equals the number of commands, one past the last.
    if (!p->labels.emplace(name, uint32_t(p->commands.size())).second)
      Error("label '" + name + "' is defined twice in this part");
    return;
  }
  if (word == "languages") {
    // The language list fixes the length and order of every texts vector, so it may not change
    // once an act exists.
    if (!s_.languages.empty() || !s_.acts.empty()) {
      Error("'languages' is given once, before the first act");
      pos_ = tokens_.size();
      return;
    }
    while (!AtEnd()) {
      const std::string& code = tokens_[pos_++].text;
      if (code.empty() || LanguageIndex(code) >= 0) {
        Error("language '" + code + "' is named twice");
        continue;
      }
      s_.languages.push_back(code);
    }
    if (s_.languages.empty()) Error("'languages' names at least one language");
    return;
  }
  if (word == "autowrap") {
    while (!AtEnd()) {
      const std::string& code = tokens_[pos_++].text;
      if (LanguageIndex(code) < 0) Error("unknown language '" + code + "'");
      s_.autowrap.insert(code);
    }
    return;
  }
  if (word == "narrator") {
    // Takes effect from here on. Messages read earlier have already stored the previous narrator.
    if (auto v = Number("the narrator's character number")) s_.narrator = AsField(*v);
    return;
  }
  if (word == "define") {
    const Token* name = Peek();
    if (!name || name->kind != Token::kWord || !IsIdentifier(name->text)) {
      Error("'define' takes a name and a number");
      pos_ = tokens_.size();
      return;
    }
    ++pos_;
    auto v = Number("a number");
    if (!v) return;
    // Names are looked up as soon as they are used, so a define must stand before its first use.
    // On a second definition the first value is kept.
    if (!s_.defines.emplace(name->text, *v).second) Error("'" + name->text + "' is defined twice");
    return;
  }
  if (word == "act") {
    // Has to run before act_ changes, because EndPart finds the open part through it.
    EndPart();
    if (s_.languages.empty()) {
      Error("'languages' comes before the first act");
      pos_ = tokens_.size();
      return;
    }
    const Token* letter = Peek();
    if (!letter || letter->text.size() != 1 || letter->text[0] < 'A' || letter->text[0] > 'Z') {
      Error("'act' takes a letter A..Z");
      pos_ = tokens_.size();
      return;
    }
    ++pos_;
    const int32_t number = letter->text[0] - 'A';
    bool fallback = false;
    if (PeekWord("fallback")) {
      ++pos_;
      fallback = true;
    }
    act_ = -1;
    // An act that was opened before is continued, so its parts may be spread over several 'act'
    // statements or files.
    for (size_t i = 0; i < s_.acts.size(); ++i)
      if (s_.acts[i].act == number) act_ = int(i);
    if (act_ < 0) {
      Act a;
      a.act = number;
      a.where = where_;
      s_.acts.push_back(a);
      act_ = int(s_.acts.size() - 1);
    }
    // Once set, the mark stays, even if the act is opened again without the word.
    s_.acts[size_t(act_)].fallback |= fallback;
    return;
  }
  if (word == "part") {
    PartStatement();
    return;
  }
  if (word == "text") {
    // Defines a text without using it in a command. Here the id comes first and is required,
    // unlike in TextOperand.
    Act* a = CurrentAct();
    if (!a) {
      pos_ = tokens_.size();
      return;
    }
    auto id = NumberIn("a text id", 0, 0xFFFFFFFFll);
    std::vector<std::string> texts;
    if (!id || !Translations(&texts, "a text", true)) {
      pos_ = tokens_.size();
      return;
    }
    DefineText(*a, uint32_t(*id), texts);
    return;
  }
  CommandStatement(word);
}

bool Reader::Successor(SceneRecord* r) {
  if (AtEnd() || tokens_[pos_].text != "->") {
    Error("a part names its successor: '-> end' or '-> ACT SCENE PARTS'");
    return false;
  }
  ++pos_;
  // Unused entries must be -1, since Finish counts the targets of a choice up to the first -1.
  for (int32_t& p : r->nextParts) p = -1;
  if (PeekWord("end")) {
    ++pos_;
    r->nextAct = kRouteEndAct;
    r->nextScene = kRouteEndScene;
    return true;
  }
  const Token* act = Peek();
  // A single capital is always an act letter, A being 0, even if a name of that spelling is
  // defined. Anything else is read as a number or name.
  if (act && act->kind == Token::kWord && act->text.size() == 1 && act->text[0] >= 'A' &&
      act->text[0] <= 'Z') {
    ++pos_;
    r->nextAct = act->text[0] - 'A';
  } else {
    auto v = Number("an act letter");
    if (!v) return false;
    r->nextAct = AsField(*v);
  }
  auto scene = Number("a scene");
  if (!scene) return false;
  r->nextScene = AsField(*scene);
  if (!AtEnd() && tokens_[pos_].kind == Token::kOpen) {
    ++pos_;
    int n = 0;
    while (!AtEnd() && tokens_[pos_].kind != Token::kClose) {
      int64_t v = -1;
      if (tokens_[pos_].text == "-") {
        ++pos_;
      } else {
        auto p = Number("a part");
        if (!p) return false;
        v = *p;
      }
      // Tested before the write, so an eleventh entry is refused and nextParts is not overrun. "[1
      // - 3]" stores 1, -1, 3 and leaves the other seven at -1.
      if (n == kNextPartCount) {
        Error("at most ten successor parts");
        return false;
      }
      r->nextParts[n++] = AsField(v);
    }
    if (AtEnd()) {
      Error("the list of parts has no closing ']'");
      return false;
    }
    ++pos_;
    return true;
  }
  // Without brackets there is exactly one successor part and the other entries stay -1.
  auto part = Number("a part");
  if (!part) return false;
  r->nextParts[0] = AsField(*part);
  return true;
}

void Reader::PartStatement() {
  // Resolves the labels of the part before. If this statement then fails, no part is open, and the
  // commands after it are refused instead of joining the earlier part.
  EndPart();
  Act* a = CurrentAct();
  if (!a) {
    pos_ = tokens_.size();
    return;
  }
  Part p;
  p.where = where_;
  SceneRecord& r = p.record;
  r.act = a->act;
  auto scene = NumberIn("a scene", 0, 9999);
  // The part number is read only after a valid scene, so one bad scene gives one error.
  auto part = scene ? NumberIn("a part", 0, 99) : std::nullopt;
  if (!part) {
    pos_ = tokens_.size();
    return;
  }
  r.scene = int32_t(*scene);
  r.part = int32_t(*part);
  const Token* type = Peek();
  // The position in this table is the type number stored in the record, so the order must not
  // change: plain is 0 and map is 3.
  static const char* const kTypes[] = {"plain", "choice", "passover", "map"};
  bool named = false;
  for (int i = 0; type && type->kind == Token::kWord && i < 4; ++i) {
    if (type->text == kTypes[i]) {
      r.type = i;
      named = true;
      ++pos_;
    }
  }
  if (!named) {
    // A numeric type has to be a literal; defined names are not looked up here, though they are
    // for the parameter below.
    int64_t v = 0;
    if (!type || type->kind != Token::kWord || !ParseLiteral(type->text, &v)) {
      Error("a part's type is plain, choice, passover, map or a number, not '" +
            (type ? type->text : std::string()) + "'");
      pos_ = tokens_.size();
      return;
    }
    ++pos_;
    r.type = AsField(v);
  }
  const Token* param = Peek();
  // The parameter is optional. Any word other than the arrow counts as one, while a string begins
  // the caption.
  if (param && param->kind == Token::kWord && param->text != "->") {
    auto v = Number("the part's parameter");
    if (!v) {
      pos_ = tokens_.size();
      return;
    }
    r.parameter = AsField(*v);
  }
  // Sized even when no caption follows, so that every language has an entry.
  p.captions.assign(s_.languages.size(), std::string());
  if (Peek() && Peek()->kind == Token::kString) {
    if (!Translations(&p.captions, "a caption", true)) {
      pos_ = tokens_.size();
      return;
    }
    for (const std::string& c : p.captions) {
      // The limit counts bytes, not characters: a two-byte UTF-8 letter takes two of the 79.
      if (c.size() > size_t(kCaptionBytes - 1))
        Error("a caption of " + std::to_string(c.size()) + " bytes; at most 79 fit");
    }
  }
  if (!Successor(&r)) {
    pos_ = tokens_.size();
    return;
  }
  // Added only now that the whole line has parsed, so a faulty statement leaves no half-filled
  // part behind.
  a->parts.push_back(std::move(p));
  inPart_ = true;
}

// Chooses the reader by name; the words with forms of their own come before the table lookup.
void Reader::CommandStatement(const std::string& name) {
  Part* p = CurrentPart();
  if (!p) {
    pos_ = tokens_.size();
    return;
  }
  Command c;
  c.where = where_;
  if (name == "raw") {
    Raw(&c);
  } else if (name == "question") {
    GenericCommand(*FindOp(kOpShowMessage), &c);
  } else if (name == "option") {
    // An option is a no-operation command whose argument holds the id of its caption.
    c.fields.opcode = kOpNop;
    if (auto id = TextOperand(false, true)) c.fields.argument = *id;
  } else if (name == "Extended") {
    Extended(&c);
  } else if (name == "SCFUNC" || name == "SCCOMP") {
    Arithmetic(name == "SCCOMP", &c);
  } else if (const OpSpec* op = FindOp(name)) {
    GenericCommand(*op, &c);
  } else {
    Error("unknown statement '" + name + "'");
    pos_ = tokens_.size();
    return;
  }
  // A known command is added even when its operands had errors, so the label positions after it
  // still count it. An unknown name adds nothing.
  p->commands.push_back(std::move(c));
}

void Reader::Raw(Command* c) {
  // Index 0 is null because the opcode is unsigned and is assigned separately in the loop.
  int32_t* fields[] = {nullptr,         &c->fields.character, &c->fields.kindA,
                       &c->fields.kindB, &c->fields.valueA,    &c->fields.valueB,
                       &c->fields.argument};
  for (int i = 0; i < 7; ++i) {
    auto v = Number("a number (raw takes opcode, character, kindA, kindB, valueA, valueB, "
                    "argument and an optional reserved word)");
    // All seven numbers are required. The eighth, read after the loop, may be left out.
    if (!v) return;
    if (i == 0) {
      c->fields.opcode = uint32_t(*v);
    } else {
      *fields[i] = AsField(*v);
    }
  }
  if (!AtEnd()) {
    if (auto v = Number("the reserved word")) c->fields.reserved = uint32_t(*v);
  }
}

void Reader::GenericCommand(const OpSpec& op, Command* c) {
  c->fields.opcode = op.opcode;
  // Keywords may stand anywhere; they are taken out first.
  for (const ArgSpec& a : op.args) {
    // First pass: keywords and switches are taken out of tokens_, so the second pass sees only
    // positional arguments in the order of the table.
    if (a.arg != Arg::kKeyword && a.arg != Arg::kSwitch) continue;
    for (size_t i = pos_; i < tokens_.size(); ++i) {
      if (tokens_[i].kind != Token::kWord || tokens_[i].text != a.keyword) continue;
      if (a.arg == Arg::kSwitch) {
        FieldOf(c->fields, a.field) = 1;
        tokens_.erase(tokens_.begin() + long(i));
        break;
      }
      // Number reads at pos_, so pos_ is moved behind the keyword for a moment. With the keyword
      // at index 2, Number leaves pos_ at 4 and tokens 2 and 3 are erased. If the number is
      // missing, pos_ stays at 3 and only the keyword goes.
      const size_t keep = pos_;
      pos_ = i + 1;
      auto v = Number(a.keyword);
      if (v) FieldOf(c->fields, a.field) = AsField(*v);
      tokens_.erase(tokens_.begin() + long(i), tokens_.begin() + long(pos_));
      pos_ = keep;
      break;
    }
  }
  for (const ArgSpec& a : op.args) {
    int32_t& field = FieldOf(c->fields, a.field);
    switch (a.arg) {
      case Arg::kKeyword:
      case Arg::kSwitch:
        break;
      // Any word but "id" is the speaker. A string or "id N" means the speaker was left out.
      case Arg::kSpeaker: {
        const Token* t = Peek();
        if (t && t->kind == Token::kWord && t->text != "id") {
          if (auto v = Number("a character number")) field = AsField(*v);
        } else {
          field = s_.narrator;
        }
        break;
      }
      case Arg::kText:
        if (auto id = TextOperand(op.opcode == kOpShowMessage, false)) field = *id;
        break;
      case Arg::kFlag:
      case Arg::kCondition:
        if (auto f = Flag(a.arg == Arg::kCondition)) field = *f;
        break;
      case Arg::kPartA:
        // Writes kindA and valueA together, so the field named in the table is not used here;
        // kPartB does the same with kindB and valueB.
        PartOperand(&c->fields.kindA, &c->fields.valueA);
        break;
      case Arg::kPartB:
        PartOperand(&c->fields.kindB, &c->fields.valueB);
        break;
      case Arg::kLabel: {
        const Token* t = Peek();
        if (!t || t->kind != Token::kWord) {
          Error("expected a jump target: a label, a position or -");
          break;
        }
        // A number or "-" is stored at once. A name is only remembered, because the label may
        // stand further down in the part; EndPart fills in its position.
        ++pos_;
        int64_t v = 0;
        if (t->text == "-") {
          field = -1;
        } else if (ParseLiteral(t->text, &v)) {
          field = AsField(v);
        } else {
          (a.field == Field::kValueA ? c->labelA : c->labelB) = t->text;
        }
        break;
      }
      case Arg::kMilliseconds:
        if (auto v = Number("milliseconds")) {
          field = AsField(*v);
          // Compares the stored 32-bit value, and the limit holds in both directions. The wait is
          // kept as written even when the warning is given.
          if (field > kLongestWait || field < -kLongestWait)
            Warn("a wait of " + std::to_string(field) + " ms; beyond 357913941 ms the frame " +
                 "count overflows");
        }
        break;
      case Arg::kImage:
      case Arg::kImageOrNone:
        if (auto v = Number("an image id")) {
          field = AsField(*v);
          CheckImage(field, a.arg == Arg::kImageOrNone);
        }
        break;
      case Arg::kNumber:
        if (auto v = Number("a number")) field = AsField(*v);
        break;
    }
  }
}

void Reader::Extended(Command* c) {
  c->fields.opcode = kOpExtended;
  const Token* t = Peek();
  if (!t || t->kind != Token::kWord) {
    Error("'Extended' takes a sub-operation");
    return;
  }
  int64_t v = 0;
  // Names are tried before literals. ExtendedByName gives -1 for an unknown name, so 0 and up is a
  // match.
  const int32_t named = ExtendedByName(t->text);
  if (named >= 0) {
    ++pos_;
    c->fields.argument = named;
  } else if (ParseLiteral(t->text, &v)) {
    ++pos_;
    c->fields.argument = AsField(v);
  } else {
    Error("unknown sub-operation '" + t->text + "'");
    pos_ = tokens_.size();
    return;
  }
  if (!AtEnd()) {
    // The parameters are stored in reverse order: with 10 and 20 written after the sub-operation,
    // valueB is 10 and valueA is 20.
    if (auto b = Number("the first parameter")) c->fields.valueB = AsField(*b);
  }
  if (!AtEnd()) {
    if (auto a = Number("the second parameter")) c->fields.valueA = AsField(*a);
  }
}

void Reader::Arithmetic(bool compare, Command* c) {
  c->fields.opcode = compare ? kOpSccomp : kOpScfunc;
  const Token* t = Peek();
  const int32_t op = !t ? -1 : compare ? SccompByName(t->text) : ScfuncByName(t->text);
  if (op < 0) {
    Error(std::string("unknown ") + (compare ? "comparison" : "operation") + " '" +
          (t ? t->text : std::string()) + "'" +
          (compare ? " (eq lt gt le ge ne)" : " (mov add sub mul div)"));
    pos_ = tokens_.size();
    return;
  }
  ++pos_;
  c->fields.argument = op;
  // Only operation 0 of SCFUNC is written without "acc". All other operations and every comparison
  // must name it, though the word itself is not stored in the command.
  if (compare || op != 0) {
    if (!PeekWord("acc")) {
      Error("the result goes to the accumulator: write acc before the operands");
      pos_ = tokens_.size();
      return;
    }
    ++pos_;
  }
  // The second operand is read only if the first one was valid.
  if (Operand(&c->fields.kindA, &c->fields.valueA))
    Operand(&c->fields.kindB, &c->fields.valueB);
}

void Reader::EndPart() {
  // Makes a repeated call harmless: ReadFile and Finish both call this at the end, and by then the
  // part may be closed.
  if (!inPart_) return;
  inPart_ = false;
  Part& p = s_.acts[size_t(act_)].parts.back();
  for (Command& c : p.commands) {
    // Pass 0 handles labelA into valueA, pass 1 labelB into valueB. An empty name means that the
    // target was a number or absent, and the value already stored is left alone.
    for (int k = 0; k < 2; ++k) {
      const std::string& label = k == 0 ? c.labelA : c.labelB;
      if (label.empty()) continue;
      auto it = p.labels.find(label);
      if (it == p.labels.end()) {
        // Reported at the command's own line, since where_ has moved on by the time the part is
        // closed.
        d_.Error(c.where, "no label '" + label + "' in this part");
        continue;
      }
      (k == 0 ? c.fields.valueA : c.fields.valueB) = int32_t(it->second);
    }
  }
}

// Orders records by act, then scene, then part, as std::map needs. Two keys are the same only if
// all three agree.
struct Key {
  int32_t act, scene, part;
  bool operator<(const Key& o) const {
    if (act != o.act) return act < o.act;
    if (scene != o.scene) return scene < o.scene;
    return part < o.part;
  }
};

// How many records an act's global scene numbers have room for before the next act's begin.
int32_t ActWindow(int32_t act) {
  static const int32_t kWindows[] = {200, 100, 200, 100, 200, 100, 100, 100, 100, 100};
  // The table covers acts A to J, and act 22 is W. The remaining acts all get 5000 - 1800 = 3200.
  if (act >= 0 && act < 10) return kWindows[act];
  if (act == 22) return 500;
  return 5000 - 1800;
}

// Runs after all sources are read, so references may point forward or into other files. Apart from
// a missing 'languages' statement and too long member names, its findings are warnings.
void Reader::Finish() {
  EndPart();
  if (s_.languages.empty()) {
    d_.Error(where_, "no 'languages' statement");
    return;
  }
  std::map<Key, const Part*> records;
  for (const Act& a : s_.acts) {
    for (const Part& p : a.parts) {
      const SceneRecord& r = p.record;
      // emplace keeps the first record of a key, and the warning points back to it. The stored
      // pointers stay valid because no part is added during these checks.
      auto [it, fresh] = records.emplace(Key{r.act, r.scene, r.part}, &p);
      if (!fresh)
        d_.Warning(p.where, "a second record of this act, scene and part (the first at line " +
                                std::to_string(it->second->where.line) +
                                " is used; the commands of this one are not written)");
    }
  }
  auto has = [&](int32_t act, int32_t scene, int32_t part) {
    return records.count(Key{act, scene, part}) > 0;
  };
  // Counts the acts of base 1800 that have parts. The warning comes once, at the second of them; a
  // third makes the count 3 and adds no other.
  int sharedBase = 0;
  for (const Act& a : s_.acts) {
    const std::string letter(1, ActLetter(a.act));
    for (const std::string& lang : s_.languages) {
      // "ACT_", the letter, "_" and ".DAT" take ten characters, so a language code of up to 13
      // stays within the 23. A much longer code is cut at 63 characters and still fails the test.
      char name[64];
      std::snprintf(name, sizeof name, "ACT_%s_%s.DAT", letter.c_str(), lang.c_str());
      if (std::string(name).size() > kMemberNameSize - 1)
        d_.Error(a.where, std::string("member name ") + name + " is longer than 23 characters");
    }
    if (ActBase(a.act) == 1800 && !a.parts.empty()) ++sharedBase;
    if (sharedBase == 2 && ActBase(a.act) == 1800 && !a.parts.empty())
      d_.Warning(a.where, "act " + letter + " shares its global scene numbers with another act " +
                              "of base 1800: their read marks overlap");
    if (int32_t(a.parts.size()) > ActWindow(a.act))
      d_.Warning(a.where, "act " + letter + " has " + std::to_string(a.parts.size()) +
                              " records, more than the " + std::to_string(ActWindow(a.act)) +
                              " its global scene numbers have room for");
    for (const auto& [id, where] : a.references)
      if (!a.texts.count(id))
        d_.Warning(where, "text id " + std::to_string(id) + " has no text in act " + letter);
    for (const Part& p : a.parts) {
      const SceneRecord& r = p.record;
      const bool routeEnd = r.nextAct == kRouteEndAct && r.nextScene == kRouteEndScene;
      if (r.type == kPartChoice) {
        int targets = 0;
        // Looks at the first five entries and stops at the first -1, so anything after a gap is
        // neither checked nor counted.
        for (int k = 0; k < 5 && r.nextParts[k] != -1; ++k, ++targets)
          if (!has(r.nextAct, r.nextScene, r.nextParts[k]))
            d_.Warning(p.where, "choice target " + std::string(1, ActLetter(r.nextAct)) + " " +
                                    std::to_string(r.nextScene) + " " +
                                    std::to_string(r.nextParts[k]) + " has no record");
        // A parameter other than 0 is what makes a choice timed here.
        if (r.parameter != 0 && targets < 2)
          d_.Warning(p.where, "a timed choice needs two targets: the last is the timeout's");
        if (r.nextAct != r.act || r.nextScene != r.scene)
          d_.Warning(p.where, "choice targets in another scene: the read colours of the "
                              "choices would be those of the wrong scene");
      } else if (r.type != kPartMap && !routeEnd) {
        const bool found = has(r.nextAct, r.nextScene, r.nextParts[0]);
        // A missing record is reported only when the successor is in the same act; one in another
        // act is passed over.
        if (r.nextAct == r.act && !found)
          d_.Warning(p.where, "the successor " + std::to_string(r.nextScene) + " " +
                                  std::to_string(r.nextParts[0]) + " has no record");
        if (r.nextAct != r.act && found) {
          // The key is known to exist because found is true, so operator[] does not add an empty
          // entry here.
          const Part* next = records[Key{r.nextAct, r.nextScene, r.nextParts[0]}];
          if (next->record.type == kPartChoice || next->record.type == kPartMap)
            d_.Warning(p.where, "a choice or map part reached from another act runs as a "
                                "plain part");
        }
      }
    }
  }
}

}  // namespace

bool ReadScenario(const std::vector<SourceFile>& sources, Scenario* out, Diagnostics* diag) {
  // The caller's Diagnostics may already hold errors, so the result compares counts and speaks for
  // this run only. *out keeps whatever was read, even when the result is false.
  const int before = diag->errors();
  Reader reader(*out, *diag);
  for (const SourceFile& f : sources) reader.ReadFile(f);
  reader.Finish();
  return diag->errors() == before;
}

}  // namespace scenariotool
