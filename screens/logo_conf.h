// The logo list of "logo.conf": the opening logos in show order, each with its pictures, voice
// lines (optionally tied to a date), skip and pairing switches and display time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CQuillon;

struct LogoVoice {
  int32_t character = 0;
  int32_t voice = 0;
  int32_t month = 0;  // 0: any month
  int32_t day = 0;    // 0: any day
  int32_t year = 0;   // 0: any year
  // A line with no date field set plays on any day.
  bool Dated() const { return month != 0 || day != 0 || year != 0; }
};

struct LogoEntry {
  std::vector<std::string> pictures;  // CP932 member names of "chip.fpk"
  std::vector<LogoVoice> voices;
  bool syncVoice = false;  // pictures and voices are chosen as pairs by index
  int32_t timeMs = 0;      // shortest time on screen
  bool skippable = false;  // a click or a tap may end it early
};

// The C decimal conversion (leading white space, a sign, digits up to the first other
// character; none: 0), saturated at the 32-bit limits.
int32_t LogoNumber(std::string_view text);

// The five fields of one voice line; fields it does not give stay 0.
LogoVoice ParseLogoVoiceLine(std::string_view line);

// Parses the file's text into out (emptied first); false when the braces do not balance, with
// the blocks completed before the end kept.
bool ParseLogoConf(std::string_view text, std::vector<LogoEntry>& out);

// Reads the localised file name first, then "logo.conf", from "data.fpk" or the archive a
// replacement list names, into entries. False when neither can be read (nothing shown) or the
// braces do not balance (after the error box).
bool ReadLogoConf(CQuillon& app, std::vector<LogoEntry>& entries);
