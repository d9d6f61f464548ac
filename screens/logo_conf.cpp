// The logo definition file: finding it, its one-token lines and the block parser over them.
#include "screens/logo_conf.h"

#include <climits>
#include <iterator>

#include "app/quillon.h"
#include "screens/conf_text.h"
#include "screens/logo.h"

namespace {

constexpr char kLogoConf[] = "logo.conf";
constexpr char kDataArchive[] = "data.fpk";
// Broken braces are the author's mistake in the file; the box says so in the authors' words.
constexpr char kUnbalancedBraces[] = "{}の対応が正しくない";

// Token numbers: the keyword table in its order; 0 is a value line.
enum Token : int {
  kValue = 0,
  kOpen = 1,
  kClose = 2,
  kLogo = 3,
  kImage = 4,
  kVoice = 5,
  kSkippable = 6,
  kSyncVoice = 7,
  kTime = 8,
};
constexpr const char* kKeywords[] = {"{", "}", "logo", "image", "voice",
                                     "skippable", "syncvoice", "time"};

int TokenOf(std::string_view line) {
  for (int k = 0; k < int(std::size(kKeywords)); ++k)
    if (IsConfKeyword(line, kKeywords[k])) return k + 1;
  return kValue;
}

// The parser's state: outside, in a logo block, or in its image, voice or time sub-block.
enum State { kOutside = 0, kInLogo = 1, kInImage = 2, kInVoice = 3, kInTime = 4 };

}  // namespace

int32_t LogoNumber(std::string_view text) {
  size_t i = 0;
  auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Counted in 64 bits and held at the limit, so no run of digits can wrap.
  int64_t value = 0;
  const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) value = limit;
  }
  return int32_t(negative ? -value : value);
}

LogoVoice ParseLogoVoiceLine(std::string_view line) {
  LogoVoice v;
  int32_t* const fields[] = {&v.character, &v.voice, &v.month, &v.day, &v.year};
  size_t at = 0;
  for (int32_t* field : fields) {
    // A run of commas is one separator, and leading commas start nothing.
    while (at < line.size() && line[at] == ',') ++at;
    if (at >= line.size()) break;
    size_t end = line.find(',', at);
    if (end == std::string_view::npos) end = line.size();
    *field = LogoNumber(TrimConfBlanks(line.substr(at, end - at)));
    at = end;
  }
  return v;
}

bool ParseLogoConf(std::string_view text, std::vector<LogoEntry>& out) {
  out.clear();
  State state = kOutside;
  int64_t depth = 0;
  LogoEntry block;  // its time carries over from one block to the next
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    const size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (end < text.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    at = next;
    line = TrimConfBlanks(line);
    if (line.empty() || line.substr(0, 2) == "//") continue;
    const int token = TokenOf(line);
    switch (state) {
      case kOutside:
        if (token == kLogo) {
          block.pictures.clear();
          block.voices.clear();
          block.syncVoice = false;
          block.skippable = false;
          depth = 0;
          state = kInLogo;
        }
        break;
      case kInLogo:
        switch (token) {
          case kOpen:
            ++depth;
            break;
          case kClose:
            if (--depth == 0) {
              out.push_back(block);
              state = kOutside;
            }
            break;
          case kImage:
            state = kInImage;
            break;
          case kVoice:
            state = kInVoice;
            break;
          case kTime:
            state = kInTime;
            break;
          case kSkippable:
            block.skippable = true;
            break;
          case kSyncVoice:
            block.syncVoice = true;
            break;
          default:
            break;
        }
        break;
      case kInImage:
      case kInVoice:
      case kInTime:
        if (token == kOpen) {
          ++depth;
        } else if (token == kClose) {
          if (--depth == 1) state = kInLogo;
        } else if (token == kValue) {
          if (state == kInImage) {
            block.pictures.emplace_back(line);
          } else if (state == kInVoice) {
            block.voices.push_back(ParseLogoVoiceLine(line));
          } else {
            block.timeMs = LogoNumber(line);
          }
        }
        break;
    }
  }
  return depth == 0;
}

bool ReadLogoConf(CQuillon& app, std::vector<LogoEntry>& entries) {
  entries.clear();
  CKMString archive = kDataArchive;
  app.tables().FindPatchArchive(archive, kLogoConf);
  char localized[kMaxPath];
  const char* first = app.LocalizeFileName(kLogoConf, localized, sizeof localized);
  CKMString firstArchive = kDataArchive;
  app.tables().FindPatchArchive(firstArchive, first);
  CKMString text;
  if (!text.LoadFromArchive(first, firstArchive.GetString()) &&
      !text.LoadFromArchive(kLogoConf, archive.GetString()))
    return false;
  const char* bytes = text.GetString() ? text.GetString() : "";
  if (ParseLogoConf(bytes, entries)) return true;
  app.errors().Show(kUnbalancedBraces);
  return false;
}
