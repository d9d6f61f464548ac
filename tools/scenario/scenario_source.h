// The scenario source: what a source says (languages, acts, parts with their commands, texts),
// read from its lines with the errors and warnings that name file and line.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "scenario/scenario_records.h"

namespace scenariotool {

struct Where {
  std::string file;
  int line = 0;
};

// Errors and warnings as "FILE:LINE: error: ..." on standard error.
class Diagnostics {
 public:
  void Error(const Where& where, const std::string& message);
  void Warning(const Where& where, const std::string& message);
  int errors() const { return errors_; }
  int warnings() const { return warnings_; }

 private:
  int errors_ = 0, warnings_ = 0;
};

struct Text {
  uint32_t id = 0;
  std::vector<std::string> byLanguage;  // one text per language, in the order of `languages`
  Where where;
};

struct Command {
  ScriptCommand fields{};
  Where where;
  std::string labelA, labelB;  // GotoIf targets still to resolve (empty: a number)
};

struct Part {
  SceneRecord record{};  // caption unused: the captions are per language
  std::vector<std::string> captions;
  std::vector<Command> commands;
  std::map<std::string, uint32_t> labels;
  Where where;
};

struct Act {
  int32_t act = 0;
  bool fallback = false;
  std::vector<Part> parts;
  std::map<uint32_t, Text> texts;
  uint32_t highestId = 0;  // the highest text id defined so far; the next automatic id is one more
  std::vector<std::pair<uint32_t, Where>> references;
  Where where;
};

struct Scenario {
  std::vector<std::string> languages;  // the first is the default language
  std::set<std::string> autowrap;
  int32_t narrator = 0;
  std::map<std::string, int64_t> defines;
  std::vector<Act> acts;
};

struct SourceFile {
  std::string name;  // as it is named in messages
  std::string text;
};

// Reads the sources in order into *out; false when an error was reported.
bool ReadScenario(const std::vector<SourceFile>& sources, Scenario* out, Diagnostics* diag);

// A text as a source string: quotes, the escapes \" \\ \xHH where they are needed.
std::string QuoteText(const std::string& bytes);

}  // namespace scenariotool
