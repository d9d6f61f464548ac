// The text command: one line of scenario text laid out as a message-window page, coloured by
// its read state, fed to the novel page and remembered in the backlog.
#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/util.h"
#include "scenario/line_break.h"
#include "scenario/script.h"
#include "scenario/text_variables.h"

namespace {

constexpr char16_t kLineMarker[] = u"\\n";
constexpr char16_t kHiddenSpeaker[] = u"\uFF0A\uFF0A\uFF0A\uFF0A\uFF0A";

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kRead = 0xCDC1B4;
constexpr uint32_t kReadStyle1 = 0xF9EDDC;
constexpr uint32_t kDark = 0x0B0B38;
constexpr uint32_t kBlack = 0x000000;

// By message style: the window frame's part of the chip sheet.
constexpr plat::Rect kFrameSources[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 554, 0, 0},
                                         {1024, 166, 0, 451}};

// What the message-text drawing draws of a line, read the way it reads the line: a character
// (a surrogate pair once) or a picture character each count one, a code draws nothing. A '$' at
// the end of a line ends the drawing of the page, which *pageEnds reports.
int32_t DrawnCharacters(const CKMStringU& line, bool* pageEnds) {
  const int length = line.GetLength();
  int32_t drawn = 0;
  int p = 0;
  while (p < length) {
    const char16_t c = line.GetAt(p);
    if (c == u'$') {
      if (p + 1 >= length) {
        *pageEnds = true;
        break;
      }
      p += line.GetAt(p + 1) == u'$' ? 1 : 2;
      continue;
    }
    if (c == u'&') {
      if (p + 1 < length && line.GetAt(p + 1) == u'&') {
        ++p;
        continue;
      }
      const int end = line.Find(u';', p + 1);
      if (end < 0) break;  // the rest of the line is the keyword
      p = end + 1;
      ++drawn;
      continue;
    }
    p += CKMStringU::GetCharUnits(c) == 2 && p + 1 < length ? 2 : 1;
    ++drawn;
  }
  return drawn;
}

// The page's colours by its read state; a page read for the first time raises the read mark.
void ColourPage(CQuillon& app, CScript* script, bool narration, int32_t style) {
  MessageWindowState& m = app.messageWindow;
  const bool plain = !app.system.otherSpeakerColour || narration;
  m.alreadyRead = 0;
  m.textColour = kWhite;
  m.shadowColour = plain ? kDark : kBlack;
  m.outlineColour = kDark;
  const int32_t scene = script ? script->GetGlobalSceneNo() : -1;
  if (scene < 0 || scene >= int32_t(app.persistent.readMarks.size())) return;
  const int32_t index = script->cursor;
  if (app.persistent.readMarks[size_t(scene)] < index) {
    app.persistent.RaiseReadMark(scene, index);
    return;
  }
  m.alreadyRead = 1;
  if (!app.system.readTextColour) return;
  m.textColour = plain || style != 1 ? kRead : kReadStyle1;
  m.shadowColour = plain ? kDark : kBlack;
}

// The page as the backlog's newest entry, with the scene it was shown in.
void AppendBacklogPage(CQuillon& app, CScript* script, const ScriptCommand* command) {
  const MessageWindowState& m = app.messageWindow;
  BacklogEntry entry;
  entry.speakerName = m.speakerName;
  for (int i = 0; i < kMessageLines; ++i) {
    entry.lines[i] = m.lines[i];
    entry.lineSize[i] = m.lineSize[i];
  }
  entry.character = command->character;
  entry.voice = command->kindA;
  entry.game = app.game;
  if (app.pendingBackground != -1) entry.game.backgroundId = app.pendingBackground;
  ScriptPosition position;
  if (script && script->GetPosition(&position)) {
    entry.game.scriptAct = position.act;
    entry.game.scriptScene = position.scene;
    entry.game.scriptPart = position.part;
    entry.game.scriptCommandIndex = position.commandIndex;
  }
  entry.novelLines = *app.shownLines;
  entry.textMode = app.textMode;
  entry.lineContinues = app.lineContinues;
  for (int i = 0; i < kKGSlotCount; ++i) entry.kgSlots[i] = app.standing().Slots()[i];
  entry.pageStart =
      !app.game.novelMode || app.textMode == 0 || (app.textMode == 1 && app.shownLines->empty());

  app.backlog.Append(entry);
}

// The lines of the page: how many were filled.
int32_t LayOutPageLines(CQuillon& app, const CKMStringU& text, int32_t textId, int32_t valueA) {
  CKMStringU body = text;
  int32_t n = 0;
  const bool autowrap = app.currentLanguage && app.currentLanguage->autowrap;
  if (autowrap) body.Replace(kLineMarker, u" ");
  const int32_t length = body.GetLength();
  if (length == 0) {
    app.SetMessageLine(n++, u"");
  } else if (autowrap) {
    const FontHolder* font = app.composer().MeasureFont(2);
    int32_t p = 0;
    for (;;) {
      const int32_t b = FindLineBreak(body.GetString(), font, p);
      if (b >= length) {
        app.SetMessageLine(n++, body.Mid(p).GetString());
        break;
      }
      app.SetMessageLine(n++, body.Mid(p, b - p).GetString());
      p = b;
      if (p >= length || n == kMessageLines) break;
    }
    if (n == kMessageLines && p < length)
      DebugLog("Page over error: \"%s\" : ID: %d S: %d", body.ToAnsi().GetString(), textId,
               valueA);
  } else {
    int32_t p = 0;
    for (;;) {
      const int32_t marker = body.Find(kLineMarker, p);
      if (marker < 0) {
        app.SetMessageLine(n++, body.Mid(p).GetString());
        break;
      }
      app.SetMessageLine(n++, body.Mid(p, marker - p).GetString());
      p = marker + 2;
      if (p >= length || n == kMessageLines) break;
    }
  }
  // The reveal counts what is drawn: ruby groups, codes and keywords take no frames.
  int32_t drawn = 0;
  bool pageEnds = false;
  for (int32_t i = 0; i < n && !pageEnds; ++i)
    drawn += DrawnCharacters(app.messageWindow.lines[i], &pageEnds);
  app.messageWindow.charCount = drawn;
  return n;
}

}  // namespace

void CQuillon::ExecTextCommand(const ScriptCommand* command) {
  if (!command) return;
  CScript* script = GetScript(*this);
  MessageWindowState& m = messageWindow;
  const bool narration = command->character == env.narratorCharacter;

  m.rubyList.clear();
  m.voiceLine = 0;

  const CKMStringU text = script ? script->GetText(uint32_t(command->argument)) : CKMStringU();
  CKMStringU speaker, body;
  const int comma = text.Find(u',');
  if (comma >= 0) {
    speaker = text.Left(comma);
    body = ExpandTextVariables(*this, text.Mid(comma + 1));
  }

  if (narration) {
    SetSpeakerName(u"");
  } else {
    CKMStringU name = ExpandTextVariables(*this, speaker);
    if (name.EqualsNoCase(kHiddenSpeaker)) name.Empty();
    SetSpeakerName(name.GetString());
  }

  const int32_t n = LayOutPageLines(*this, body, command->argument, command->valueA);
  if (!narration && command->kindA != 0) m.voiceLine = 1;

  const int32_t style = game.flags[kFlagMessageStyle];
  const int32_t s = style >= 0 && style <= 3 ? style : 0;
  m.elementSource = kFrameSources[s];
  ApplyMessageStyle();

  for (int32_t i = n; i < kMessageLines; ++i) SetMessageLine(i, u"");

  ColourPage(*this, script, narration, style);

  m.pageComplete = 0;
  m.revealed = 0;
  m.pageStartTick = m.animTick = tick;
  m.waitIconStep = 0;
  m.charIndex = m.lineIndex = m.penX = m.penY = 0;
  m.sizeClass = 1;
  m.vAlign = 1;

  if (game.novelMode) {
    if (textMode == 1 || (textMode == 0 && lineContinues))
      AppendNovelPage(n);
    else if (textMode == 0)
      ClearNovelText();
  }

  AppendBacklogPage(*this, script, command);
}
