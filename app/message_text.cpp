// The message window's text on the draw thread: four lines with size and alignment codes,
// picture characters and ruby, revealed up to a count.
#include "app/frame_composer.h"

#include <cstdlib>
#include <string>

#include "platform/text/text.h"

namespace {

constexpr int32_t kRubyFont = 4;
constexpr int32_t kUnlimited = 9999;
// Longest picture-character keyword kept (its buffer holds 32 units with the terminator).
constexpr int kMaxKeyword = 31;

}  // namespace

// Gives a font that may be changed, hence the draw token; MeasureFont gives the same font
// read-only without it. Both return null for an index out of range or a font not yet made, and
// callers must check.
FontHolder* FrameComposer::GameFont(const DrawIdle& idle, int32_t index) {
  return index >= 0 && index < kGameFontCount && fonts[size_t(index)].m_fontObject
             ? &fonts.At(idle, size_t(index))
             : nullptr;
}

const FontHolder* FrameComposer::MeasureFont(int32_t index) const {
  return index >= 0 && index < kGameFontCount && fonts[size_t(index)].m_fontObject
             ? &fonts[size_t(index)]
             : nullptr;
}

// A size class outside 0 to 3 has height 0, so it adds nothing to the pen or the line height.
int32_t FrameComposer::CellHeight(int32_t sizeClass) const {
  const MessageWindowState& m = drawCopy->messageWindow;
  return sizeClass >= 0 && sizeClass < 4 ? m.sizeHeight[sizeClass] : 0;
}

// Size classes 0, 1 and 2 use fonts 1, 2 and 3, hence the + 1 here and in DrawMessageCharacter;
// font 4 is kept for ruby.
void FrameComposer::StyleMessageFont(const DrawIdle& idle, int32_t sizeClass, bool withColour) {
  FontHolder* f = GameFont(idle, sizeClass + 1);
  if (!f) return;
  const MessageWindowState& m = drawCopy->messageWindow;
  if (withColour) f->SetColor(m.textColour);
  f->SetAlpha(255);
  f->SetEdge(true, EdgeLevel(drawCopy->settings.textEdge));
  f->SetEdgeColor(m.outlineColour);
}

// Lays the whole page out again from its first character at each call and stops after count drawn
// units; -1 means the full page. The pen, line and style live in the draw copy's message window,
// where the helpers change them: ApplyTextCode the size and alignment, the drawing methods penX.
// Control codes do not use up the count, while a picture character uses one.
void FrameComposer::DrawMessageText(const DrawIdle& idle, int32_t count) {
  MessageWindowState& m = drawCopy.Edit(idle).messageWindow;
  const DrawSettings& ds = drawCopy->settings;
  // Novel text is drawn by its own hook. This return comes before the fonts' state is saved, so
  // nothing has to be restored.
  if (ds.novelText) {
    if (drawNovelText) drawNovelText(idle, count);
    return;
  }
  for (FontHolder& f : fonts.All(idle))
    if (f.m_fontObject) f.SaveState();
  // The copied page still holds the size class the previous layout ended with.
  StyleMessageFont(idle, m.sizeClass, true);

  m.charIndex = m.lineIndex = m.penX = m.penY = 0;
  m.vAlign = 1;
  m.sizeClass = 1;
  auto ruby = m.rubyList.begin();
  const int32_t limit = count == -1 ? kUnlimited : count;
  int32_t drawn = 0;
  int p = 0;  // unit index in the current line
  // Measured once a line: measuring at every character made a long line's cost quadratic.
  int length = m.lines[0].GetLength();

  // Leave this loop with break and not with return, or the fonts saved above are never restored.
  while (drawn < limit) {
    const CKMStringU& line = m.lines[m.lineIndex];
    const int32_t baseX = m.windowX + m.textOffsetX + m.penX;
    const int32_t baseY = m.windowY + m.textOffsetY + m.penY;
    if (p >= length) {
      const int32_t size = m.lineSize[m.lineIndex];
      m.penX = 0;
      // The line's own size class sets the step, also for an empty line: a cell of 28 with a
      // spacing of 6 moves the pen down 34. Size and alignment codes carry over to the next line,
      // as only the page's start and end reset them.
      m.penY += CellHeight(size) + ds.lineSpacing;
      m.charIndex = 0;
      p = 0;
      // Reached only while the count has not run out: on a page of 20 drawn units, a count of 20
      // stops before this point and 21 sets pageComplete.
      if (++m.lineIndex == kMessageLines) {
        m.pageComplete = 1;
        m.charIndex = m.lineIndex = m.penX = m.penY = 0;
        m.vAlign = 1;
        m.sizeClass = 1;
        break;
      }
      length = m.lines[m.lineIndex].GetLength();
      continue;
    }
    const char16_t c = line.GetAt(p);
    if (c == u'$') {
      if (p + 1 >= length) break;
      const char16_t code = line.GetAt(p + 1);
      if (code == u'$') {
        ++p;  // the second one starts the next unit
        continue;
      }
      ApplyTextCode(idle, code);
      p += 2;
      // charIndex is the position that ruby tags refer to and not the unit index p: a code counts
      // 2, a picture character 2 whatever its keyword's length, and any other character 1, even a
      // surrogate pair. The tags must be made with the same counting.
      m.charIndex += 2;
      continue;
    }
    if (c == u'&') {
      if (p + 1 < length && line.GetAt(p + 1) == u'&') {
        ++p;
        continue;
      }
      const char16_t* units = line.GetString();
      int end = p + 1;
      while (end < length && units[end] != u';') ++end;
      // Without a closing ';' the line ends here. Moving p to the end lets the line-break branch
      // above go on with the next line.
      if (end >= length) {
        p = length;  // the rest of the line is the keyword and is not drawn
        continue;
      }
      DrawPictureCharacter(idle, line.GetString() + p + 1, end - p - 1, baseX, baseY);
      p = end + 1;
      m.charIndex += 2;
      ++drawn;
      continue;
    }
    // Ruby of the run that starts here, one tag per position.
    if (ruby != m.rubyList.end() && ruby->line == m.lineIndex && ruby->charIndex <= m.charIndex) {
      // Only the tag at the iterator is tested, so the list must be in order of line and position.
      // A tag whose position was jumped over by a code is drawn at the next character, thanks to
      // the <= in the test.
      DrawRuby(idle, *ruby, baseX, baseY);
      ++ruby;
    }
    // A surrogate pair is drawn as one character; a first half at the very end of the line is
    // passed on alone, so that nothing is read beyond the line.
    const int units = CKMStringU::GetCharUnits(c) == 2 && p + 1 < length ? 2 : 1;
    DrawMessageCharacter(idle, line.GetString() + p, units, baseX, baseY);
    p += units;
    m.charIndex += 1;
    ++drawn;
  }

  for (FontHolder& f : fonts.All(idle))
    if (f.m_fontObject) f.RestoreState();
}

void FrameComposer::ApplyTextCode(const DrawIdle& idle, char16_t code) {
  MessageWindowState& m = drawCopy.Edit(idle).messageWindow;
  switch (code) {
    case u'S':
      m.sizeClass = 0;
      break;
    case u'M':
      m.sizeClass = 1;
      break;
    case u'L':
      m.sizeClass = 2;
      break;
    case u'U':
      m.vAlign = 0;
      break;
    case u'C':
      m.vAlign = 1;
      break;
    case u'D':
      m.vAlign = 2;
      break;
    default:
      ReportUndefinedCode(code);
      return;
  }
  // A code sets alpha and outline; the colour is set at every draw.
  StyleMessageFont(idle, m.sizeClass, false);
}

// The page is laid out again at each draw, so without this memory the same code would bring its
// box back every time. Each code is reported once for a page; a change in any line starts a new
// page and forgets the codes.
void FrameComposer::ReportUndefinedCode(char16_t code) {
  const MessageWindowState& m = drawCopy->messageWindow;
  bool samePage = true;
  for (int i = 0; i < kMessageLines && samePage; ++i) samePage = m.lines[i] == m_reportedPage[i];
  if (!samePage) {
    for (int i = 0; i < kMessageLines; ++i) m_reportedPage[i] = m.lines[i];
    m_reportedCodes.clear();
  }
  if (m_reportedCodes.find(code) != std::u16string::npos) return;
  // Remembered before the box is shown, so a further draw of this page does not report the code
  // again.
  m_reportedCodes.push_back(code);
  // The box is shown from the draw thread, which waits until it is closed.
  const char16_t found[] = {u'$', code, 0};
  const std::string text = plat::utf16_to_utf8(found);
  systemErrors.ShowByKey("drwUndefinedControl", text.c_str());
}

void FrameComposer::DrawRuby(const DrawIdle& idle, const RubyTag& tag, int32_t baseX,
                             int32_t baseY) {
  const MessageWindowState& m = drawCopy->messageWindow;
  FontHolder* f = GameFont(idle, kRubyFont);
  if (!f) return;
  const int32_t h = CellHeight(m.sizeClass);
  // Centres the ruby over its base text, taking half a cell for each unit of baseLength and 5.5
  // pixels for each of rubyLength. With a cell of 28, baseLength 4 and rubyLength 6, the offset is
  // 112 / 4 - 66 / 4 = 28 - 16 = 12 pixels.
  const int32_t rx = baseX + (tag.baseLength * h) / 4 - (tag.rubyLength * 11) / 4;
  const int length = tag.text.GetLength();
  f->SetEdge(true, EdgeLevel(drawCopy->settings.textEdge));
  f->SetEdgeColor(m.outlineColour);
  if (drawCopy->settings.textShadow) {
    f->SetColor(m.shadowColour);
    f->DrawTextW(tag.text.GetString(), length, rx + 2, baseY - 10);
  }
  f->SetColor(m.textColour);
  f->DrawTextW(tag.text.GetString(), length, rx, baseY - 12);
}

void FrameComposer::DrawMessageCharacter(const DrawIdle& idle, const char16_t* ch, int units,
                                         int32_t baseX, int32_t baseY) {
  MessageWindowState& m = drawCopy.Edit(idle).messageWindow;
  const int32_t lineSize = m.lineSize[m.lineIndex];
  int32_t y = baseY;
  // A character smaller than its line's size is shifted within the line. With cells of 20 and 36
  // the difference is 16, so it moves down by 0, 8 or 16 pixels for vAlign 0, 1 or 2.
  if (m.sizeClass < lineSize) {
    const int32_t diff = CellHeight(lineSize) - CellHeight(m.sizeClass);
    y += m.vAlign == 0 ? 0 : m.vAlign == 1 ? diff / 2 : diff;
  }
  FontHolder* f = GameFont(idle, m.sizeClass + 1);
  if (!f) return;
  // The pen moves by the width of the character just drawn; without a font the method has already
  // left and the pen stays.
  m.penX += DrawOutlinedCharacter(f, ch, units, baseX, y, m.textColour, m.outlineColour,
                                  EdgeLevel(drawCopy->settings.textEdge));
}

int32_t FrameComposer::DrawOutlinedCharacter(FontHolder* f, const char16_t* ch, int units,
                                             int32_t x, int32_t y, uint32_t colour,
                                             uint32_t edgeColour, int32_t level) {
  if (drawCopy->settings.textShadow) {
    // The shadow goes first and without an edge, so that the outlined character covers it; the
    // edge must then be switched on again for the main draw.
    f->SetEdge(false, level);
    f->SetColor(drawCopy->messageWindow.shadowColour);
    f->DrawTextW(ch, units, x + 2, y + 2);
  }
  f->SetEdge(true, level);
  f->SetEdgeColor(edgeColour);
  f->SetColor(colour);
  f->DrawTextW(ch, units, x, y);
  int32_t code = ch[0];
  // Joins the pair into one code point for the width lookup: 0xD83D 0xDE00 gives 0x10000 + 0xF400
  // + 0x200 = 0x1F600.
  if (units == 2) code = 0x10000 + ((ch[0] - 0xD800) << 10) + (ch[1] - 0xDC00);
  return f->GetCharWidth(code);
}

void FrameComposer::DrawPictureCharacter(const DrawIdle& idle, const char16_t* keyword, int length,
                                         int32_t baseX, int32_t baseY) {
  MessageWindowState& m = drawCopy.Edit(idle).messageWindow;
  const int32_t h = CellHeight(m.sizeClass);
  // The pen moves a full square cell before the lookup, so an unknown keyword leaves a gap and the
  // text after it keeps its place.
  m.penX += h;
  CDD9Texture* picture = FindPictureCharacter(keyword, length);
  if (!picture) return;
  const plat::Rect cell{baseX, baseY, baseX + h, baseY + h};
  DrawPictureInCell(picture, cell, 255, m.outlineColour, m.textColour,
                    EdgeCopyCount(EdgeLevel(drawCopy->settings.textEdge)));
}

// Draws the outline as shifted copies in the outline colour, then the picture itself on top, so
// the order matters. Colours hold their first component in the low byte: 0x332211 is passed on as
// 0x11, 0x22, 0x33. outlineCopies must not exceed the entries of kEdgeOffsets. The picture keeps
// the last alpha and tint.
void FrameComposer::DrawPictureInCell(CDD9Texture* picture, const plat::Rect& cell, int32_t alpha,
                                      uint32_t outline, uint32_t colour, int outlineCopies) {
  picture->alpha = alpha;
  picture->SetTintAmount(255);
  picture->SetTintColor(outline & 0xFF, outline >> 8 & 0xFF, outline >> 16 & 0xFF);
  for (int i = 0; i < outlineCopies; ++i) {
    const plat::Rect r{cell.left + kEdgeOffsets[i].dx, cell.top + kEdgeOffsets[i].dy,
                       cell.right + kEdgeOffsets[i].dx, cell.bottom + kEdgeOffsets[i].dy};
    picture->Draw(&r, nullptr, true);
  }
  picture->SetTintColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
  picture->Draw(&cell, nullptr, true);
}

CDD9Texture* FrameComposer::FindPictureCharacter(const char16_t* keyword, int length) {
  if (length > kMaxKeyword) {
    length = kMaxKeyword;
    // A cut at 31 units may fall inside a surrogate pair; its first half is then dropped and 30
    // units remain.
    if (CKMStringU::GetCharUnits(keyword[length - 1]) == 2) --length;  // no half pair
  }
  char16_t word[kMaxKeyword + 1];
  for (int i = 0; i < length; ++i) word[i] = keyword[i];
  word[length] = 0;
  if (!findPictureCharacter) return nullptr;
  // The finder takes a narrow string, so the keyword is converted first; without a finder the
  // result is null, as for a picture that does not exist.
  const CKMString narrow = CKMStringU(word).ToAnsi();
  return findPictureCharacter(narrow.GetString());
}
