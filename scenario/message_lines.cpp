// The message window's page on the game thread: storing a line with its ruby tags and size
// class, the speaker name, clearing the page, and the short notice.
#include <string>
#include <string_view>

#include "app/quillon.h"

namespace {

constexpr size_t kMaxTagContent = 255;
// Width per UTF-16 unit of a name on the plate where no font measures it yet.
constexpr int32_t kNameUnitWidth = 28;
// The room the plate gives a name: its width less a margin each side for the name's edge.
constexpr int32_t kNamePlateRoom = 280 - 2 * 8;
// The font the plate's name is drawn in.
constexpr int32_t kNameFont = 2;
constexpr uint32_t kNoticeFrames = 60;

enum SizeState { kNoSize, kSmall, kMedium, kLarge };

// The line without its bracketed groups; a '[' without a later ']' cuts the rest.
std::u16string WithoutRubyGroups(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'[') {
      out += text[i];
      continue;
    }
    const size_t close = text.find(u']', i + 1);
    if (close == std::u16string_view::npos) break;
    i = close;
  }
  return out;
}

// The largest size code of the line: "$L" large, "$M" medium, "$S" small (only while nothing
// else was seen); picture characters are passed over. 0 small, 1 medium or none, 2 large.
int32_t LineSizeClass(std::u16string_view text) {
  SizeState state = kNoSize;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'&' && (i + 1 >= text.size() || text[i + 1] != u'&')) {
      const size_t end = text.find(u';', i + 1);
      if (end == std::u16string_view::npos) break;
      i = end;
    } else if (c == u'$' && i + 1 < text.size() && text[i + 1] != u'$') {
      const char16_t code = text[++i];
      if (code == u'L') state = kLarge;
      if (code == u'M' && state != kLarge) state = kMedium;
      if (code == u'S' && state == kNoSize) state = kSmall;
    }
  }
  return state == kSmall ? 0 : state == kLarge ? 2 : 1;
}

}  // namespace

void MessageWindowState::ParseLineTags(const char16_t* text, int32_t line) {
  if (!text) return;
  const std::u16string_view s(text);
  int32_t column = 0, base = 0;
  bool pending = false;
  RubyTag tag;
  // A picture character: up to and including its ';' (or the end). It takes two columns, as
  // the message-text drawing counts it, and one base character.
  auto pictureCharacter = [&](size_t i) {
    const size_t end = s.find(u';', i + 1);
    column += 2;
    base += 1;
    return end == std::u16string_view::npos ? s.size() : end + 1;
  };
  size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    if (c == u'[') {
      const bool closing = i + 1 < s.size() && s[i + 1] == u'/';
      const size_t from = closing ? i + 2 : i + 1;
      const size_t close = s.find(u']', from);
      if (close == std::u16string_view::npos) return;
      const std::u16string_view content = s.substr(from, std::min(close - from, kMaxTagContent));
      i = close + 1;
      if (closing) {
        if (pending) {
          tag.baseLength = base;
          rubyList.push_back(tag);
          pending = false;
        }
        continue;
      }
      const size_t colon = content.find(u':');
      if (colon == std::u16string_view::npos) continue;
      const std::u16string reading(content.substr(colon + 1));
      tag = RubyTag();
      tag.text = CKMStringU(reading.c_str());
      tag.line = line;
      tag.charIndex = column;
      tag.rubyLength = int32_t(reading.size());
      pending = true;
      base = 0;
      continue;
    }
    if (c == u'$') {
      if (i + 1 >= s.size()) return;
      column += 2;
      i += 2;
      // The unit after a code is never a tag or another code.
      if (i >= s.size()) break;
      if (s[i] == u'&') {
        i = pictureCharacter(i);
      } else {
        column += 1;
        base += 1;
        i += 1;
      }
      continue;
    }
    if (c == u'&') {
      i = pictureCharacter(i);
      continue;
    }
    column += 1;
    base += 1;
    i += 1;
  }
}

bool CQuillon::SetMessageLine(int32_t n, const char16_t* text) {
  if (uint32_t(n) > 3) return false;
  const std::u16string_view s = text ? text : u"";
  messageWindow.ParseLineTags(text, n);
  const std::u16string shown = WithoutRubyGroups(s);
  messageWindow.lineSize[n] = LineSizeClass(shown);
  messageWindow.lines[n] = CKMStringU(shown.c_str());
  return true;
}

void CQuillon::SetSpeakerName(const char16_t* name) {
  const std::u16string_view s = name ? name : u"";
  // A lone full-width asterisk marks a line without a name.
  messageWindow.speakerName = s == u"\uFF0A" ? CKMStringU() : CKMStringU(std::u16string(s).c_str());
  // The name is centred on the plate by its width in the plate's font, so a name of narrow
  // characters sits as centred as one of full-width ones; one wider than the plate is cut to
  // fit it, with an ellipsis.
  const FontHolder* font = frameComposer.MeasureFont(kNameFont);
  const std::u16string full(messageWindow.speakerName.GetString());
  // The width of the character at `at`, and how many units it takes (a pair is measured whole).
  auto measure = [&](size_t at, size_t* units) {
    char32_t c = full[at];
    *units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && at + 1 < full.size() && full[at + 1] >= 0xDC00 &&
        full[at + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (full[at + 1] - 0xDC00);
      *units = 2;
    }
    return font ? font->GetCharWidth(int32_t(c)) : kNameUnitWidth * int32_t(*units);
  };
  int32_t total = 0;
  for (size_t at = 0, units = 0; at < full.size(); at += units) total += measure(at, &units);
  std::u16string shown = full;
  if (total > kNamePlateRoom) {
    const std::u16string ellipsis = u"\u2026";
    size_t units = 0;
    total = font ? font->GetCharWidth(ellipsis[0]) : kNameUnitWidth;
    size_t fit = 0;
    for (int32_t w = measure(0, &units); fit < full.size() && total + w <= kNamePlateRoom;) {
      total += w;
      fit += units;
      if (fit < full.size()) w = measure(fit, &units);
    }
    shown = full.substr(0, fit) + ellipsis;
  }
  messageWindow.plateName = CKMStringU(shown.c_str());
  messageWindow.nameOffsetX = -total / 2;
}

void CQuillon::ClearMessageText() {
  for (CKMStringU& line : messageWindow.lines) line.Empty();
  messageWindow.speakerName.Empty();
  messageWindow.plateName.Empty();
  messageWindow.nameOffsetX = 0;
  messageWindow.rubyList.clear();
}

void CQuillon::ShowWindowNotice() {
  if (highlight.on) return;
  highlight.endFrame = tick + kNoticeFrames;
  highlight.value = 1;
  highlight.on = 1;
}

void CQuillon::HideWindowNotice() {
  if (!highlight.on) return;
  highlight.value = 0;
  highlight.on = 0;
}
