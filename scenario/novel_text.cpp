// The novel page: the recent-text history fed and reset on the game thread, and the history with
// the current page drawn over the novel background on the draw thread.
#include "scenario/novel_text.h"

#include "app/quillon.h"

namespace {

// The history and the current page together stay below this many lines.
constexpr size_t kNovelScreenLines = 16;
// Fifteen blank lines fill rows y = 26 to 586, so the page drawn after a reset starts at y = 626.
constexpr int kResetLines = 15;
constexpr int32_t kNovelX = 249;
// One step above the first row, because the step is added before each history line is drawn: -14 +
// 40 puts the first at 26.
constexpr int32_t kNovelStartY = -14;
constexpr int32_t kNovelLineStep = 40;
constexpr int32_t kNovelFont = 2;
constexpr int32_t kUnlimited = 9999;

}  // namespace

// Moves the newest backlog page into the history if it still fits with the coming page's lines; a
// negative count is taken as 0. With 10 lines shown and 3 in the previous page, 2 new lines make
// 15 and fit, while 3 make 16 and clear the history, the previous page included.
void CQuillon::AppendNovelPage(int32_t lines) {
  const DrawIdle idle = WaitForDrawThread();
  const BacklogEntry* previous = backlog.entries.empty() ? nullptr : &backlog.entries.back();
  size_t k = 0;
  // Counts the previous page's lines up to its first empty one; anything after a gap is not
  // carried over.
  if (previous)
    while (k < size_t(kMessageLines) && !previous->lines[k].IsEmpty()) ++k;
  backlog.cursor = backlog.entries.empty() ? -1 : 0;
  if (shownLines->size() + k + size_t(lines < 0 ? 0 : lines) < kNovelScreenLines) {
    for (size_t i = 0; i < k; ++i) shownLines.Edit(idle).push_back(previous->lines[i]);
  } else {
    ClearNovelText();
  }
}

void CQuillon::ClearNovelText() {
  shownLines.Edit(WaitForDrawThread()).clear();
}

void CQuillon::ResetNovelText() {
  shownLines.Edit(WaitForDrawThread()).assign(kResetLines, CKMStringU());
  lineContinues = 0;
  for (CKMStringU& line : messageWindow.lines) line.Empty();
}

void DrawNovelText(CQuillon& app, const DrawIdle& idle, int32_t limit) {
  MessageWindowState& m = app.drawCopy.Edit(idle).messageWindow;
  const int32_t level = FrameComposer::EdgeLevel(app.drawCopy->settings.textEdge);
  FontHolder* font = app.composer().GameFont(idle, kNovelFont);
  // The colour, alpha and edge set below would otherwise stay on the shared fonts, so every return
  // path must reach the matching restore at the end.
  for (FontHolder& f : app.fonts.All(idle))
    if (f.m_fontObject) f.SaveState();
  if (font) {
    font->SetColor(m.textColour);
    font->SetAlpha(255);
    font->SetEdge(true, level);
    font->SetEdgeColor(m.outlineColour);
  }
  m.charIndex = m.lineIndex = m.penX = m.penY = 0;
  m.sizeClass = m.vAlign = 1;

  const int32_t size = m.sizeHeight[2];
  int32_t x = kNovelX, y = kNovelStartY;
  for (const CKMStringU& line : *app.shownLines) {
    y += kNovelLineStep;
    x = kNovelX;
    DrawInlineText(app, line, -1, &x, y, size, m.textColour, m.outlineColour, font);
  }
  // A page can only continue a line that is there: without history it starts at the top.
  if (!app.drawCopy->settings.lineContinues || app.shownLines->empty()) {
    // A continuing page skips this step and keeps x and y where the last history line ended, so
    // its first glyph follows on the same row.
    y += kNovelLineStep;
    x = kNovelX;
  }

  const int32_t budget = limit == -1 ? kUnlimited : limit;
  int32_t drawn = 0;
  while (m.lineIndex < kMessageLines && drawn < budget) {
    const CKMStringU& line = m.lines[m.lineIndex];
    if (!line.IsEmpty()) {
      // Each line gets what is left of the budget: with a limit of 10 and 7 glyphs in the first
      // line, the second may draw 3. The loop condition keeps this at 1 or more, so it never turns
      // into the -1 that means no limit.
      drawn += DrawInlineText(app, line, budget - drawn, &x, y, size, m.textColour, m.outlineColour,
                              font);
      x = kNovelX;
      y += kNovelLineStep;
    }
    // Empty lines advance the index but take no row on the screen.
    ++m.lineIndex;
  }
  if (m.lineIndex == kMessageLines) {
    m.pageComplete = 1;
    m.charIndex = m.lineIndex = m.penX = m.penY = 0;
    m.sizeClass = m.vAlign = 1;
  }

  for (FontHolder& f : app.fonts.All(idle))
    if (f.m_fontObject) f.RestoreState();
}

int32_t DrawInlineText(CQuillon& app, const CKMStringU& text, int32_t limit, int32_t* x, int32_t y,
                       int32_t size, uint32_t colour, uint32_t edgeColour, FontHolder* font) {
  const int32_t level = FrameComposer::EdgeLevel(app.drawCopy->settings.textEdge);
  const int32_t budget = limit == -1 ? kUnlimited : limit;
  const int length = text.GetLength();
  const char16_t* s = text.GetString();
  int32_t drawn = 0;
  int p = 0;
  while (drawn < budget && p < length) {
    if (s[p] == u'&') {
      // A doubled '&' drops the first; the second still opens a picture character.
      if (p + 1 < length && s[p + 1] == u'&') ++p;
      const int end = text.Find(u';', p + 1);
      // Without a closing semicolon the rest of the line is not drawn.
      if (end < 0) break;
      if (CDD9Texture* picture = app.composer().FindPictureCharacter(s + p + 1, end - p - 1)) {
        const plat::Rect cell{*x, y, *x + size, y + size};
        app.composer().DrawPictureInCell(picture, cell, 255, edgeColour, colour,
                                         EdgeCopyCount(level));
      }
      *x += size;
      // A picture character counts as one glyph and takes a full cell even when no picture is
      // found, so the reveal and the layout stay the same.
      ++drawn;
      p = end + 1;
      continue;
    }
    // A surrogate pair is drawn and counted as one glyph; the length check keeps a lone half at
    // the end from reading past the text.
    const int units = CKMStringU::GetCharUnits(s[p]) == 2 && p + 1 < length ? 2 : 1;
    if (font)
      *x += app.composer().DrawOutlinedCharacter(font, s + p, units, *x, y, colour, edgeColour,
                                                 level);
    ++drawn;
    p += units;
  }
  return drawn;
}
