// The backlog screen, stage 16, by sub-state: entering, rebuilding the four rows, the running
// screen with its scrolling, drag and voice replay, the jump back to a page, and leaving.
#include "scenario/backlog_screen.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/quillon.h"
#include "app/script_flags.h"

namespace {

constexpr int kRows = BacklogScreenState::kRows;

// The thumb's column, its track and the picture shown normally and while dragged.
constexpr int32_t kThumbX = 1155;
constexpr int32_t kThumbBottom = 609;
constexpr int32_t kThumbTravel = 530;
constexpr int32_t kDragLeft = 1155, kDragRight = 1172, kDragTop = 77, kDragBottom = 646;
constexpr int32_t kDragHigh = 97, kDragLow = 627;
constexpr plat::Rect kThumbNormal{482, 588, 500, 623};
constexpr plat::Rect kThumbDragged{482, 623, 500, 658};

// The text sprites' font and outline (red, green, blue).
constexpr int32_t kTextFont = 2;
constexpr int32_t kOutlineRed = 0x38, kOutlineGreen = 0x0B, kOutlineBlue = 0x0B;

constexpr int32_t kBossStage = 19;

// Swipe directions of the pan recogniser.
constexpr int32_t kPanNewer = 1, kPanOlder = 2;

ButtonDesc ChipButton(int32_t id, plat::Rect hit, plat::Rect normal, plat::Rect hover) {
  return ChipButtonDesc(id, hit, kMessageChipSlot, normal, hover);
}

const ButtonDesc kCloseButton = ChipButton(kBacklogClose, {1205, 656, 1242, 693},
                                           {395, 588, 432, 625}, {395, 625, 432, 662});
const ButtonDesc kOlderButton = ChipButton(kBacklogOlder, {1151, 53, 1176, 78},
                                           {432, 588, 457, 613}, {432, 613, 457, 638});
const ButtonDesc kNewerButton = ChipButton(kBacklogNewer, {1151, 645, 1176, 670},
                                           {457, 588, 482, 613}, {457, 613, 482, 638});

ButtonDesc VoiceButton(int row) {
  const int32_t y = BacklogRowTop(row);
  return ChipButton(kBacklogVoiceButton + row, {463, y, 500, y + 37}, {358, 588, 395, 625},
                    {358, 625, 395, 662});
}

ButtonDesc JumpButton(int row) {
  const int32_t y = BacklogRowTop(row);
  return ChipButton(kBacklogJumpButton + row, {508, y, 545, y + 37}, {321, 588, 358, 625},
                    {321, 625, 358, 662});
}

void FreeScreenSprite(CQuillon& app, int32_t* sprite) {
  app.FreeSprite(*sprite, 1);
  *sprite = -1;
}

void FreeRowSprites(CQuillon& app, BacklogScreenState& b) {
  for (int r = 0; r < kRows; ++r) {
    FreeScreenSprite(app, &b.nameSprite[r]);
    for (int32_t& line : b.lineSprite[r]) FreeScreenSprite(app, &line);
  }
}

// A row's text in the backlog's font and outline; -1 when no sprite is free.
int32_t AddText(CQuillon& app, int32_t x, int32_t y, const CKMStringU& text) {
  const int32_t sprite = app.AllocSprite(1, 0);
  if (sprite == -1) return -1;
  app.SetTextSprite(1, sprite, kTextFont, x, y, text.GetString() ? text.GetString() : u"");
  Sprite* s = app.GetSprite(1, sprite);
  s->blend = 1;
  // A text sprite carries its outline colour in the source words: red, blue, green.
  s->source = plat::Rect{kOutlineRed, kOutlineBlue, kOutlineGreen, 0};
  return sprite;
}

void ShowThumb(CQuillon& app, const BacklogScreenState& b, bool dragged) {
  const plat::Rect& look = dragged ? kThumbDragged : kThumbNormal;
  app.SetImageSprite(1, b.thumbSprite, kMessageChipSlot, kThumbX,
                     BacklogThumbY(b.position, b.count), &look);
}

void EnterBacklog(CQuillon& app, BacklogScreenState& b, int32_t& s) {
  b = BacklogScreenState();
  b.count = app.backlog.Size();
  b.heldAtOpen = app.input().Bits();
  if (b.count <= 1) {
    app.PopGameStage();
    return;
  }
  b.savedStatusBar = app.game.flags[kFlagStatusBar] != 0;
  app.game.flags[kFlagStatusBar] = 0;
  if (!app.presetChoices) app.HideStatusBar();
  app.loaders().LoadImageSlot("histback.kg", kBacklogBackSlot, nullptr);
  b.backgroundSprite = app.AllocSprite(1, 0);
  app.SetImageSprite(1, b.backgroundSprite, kBacklogBackSlot, 0, 0, nullptr);
  b.thumbSprite = app.AllocSprite(1, 0);
  ShowThumb(app, b, false);
  app.buttons.Push("BACKLOG");
  app.AddButton(&kCloseButton);
  app.AddButton(&kOlderButton);
  app.AddButton(&kNewerButton);
  app.buttons.SetEnabled(true);
  app.input().gestures().Reset(-1);
  s = kBacklogRebuild;
}

void RebuildRows(CQuillon& app, BacklogScreenState& b, int32_t& s) {
  FreeRowSprites(app, b);
  for (int r = 0; r < kRows; ++r) {
    app.buttons.Remove(kBacklogVoiceButton + r);
    app.buttons.Remove(kBacklogJumpButton + r);
    b.rowVoiceCharacter[r] = -1;
    b.rowVoice[r] = 0;
  }
  for (int r = 0; r < kRows; ++r) {
    const BacklogEntry* entry = app.backlog.GetEntry(b.position + r);
    if (!entry) break;
    const int32_t y = BacklogRowTop(r);
    if (!entry->speakerName.IsEmpty()) b.nameSprite[r] = AddText(app, 172, y + 7, entry->speakerName);
    if (entry->voice != 0 && entry->character != app.env.narratorCharacter) {
      const ButtonDesc voice = VoiceButton(r);
      app.AddButton(&voice);
      b.rowVoiceCharacter[r] = entry->character;
      b.rowVoice[r] = entry->voice;
    }
    // The newest page is where the scenario stands: there is nothing to jump back to.
    if (!(b.position == 0 && r == 0) && entry->pageStart) {
      const ButtonDesc jump = JumpButton(r);
      app.AddButton(&jump);
    }
    for (int i = 0; i < kMessageLines; ++i) {
      if (entry->lines[i].IsEmpty()) continue;
      b.lineSprite[r][i] = AddText(app, 202, y + 46 + 30 * i, StripControlCodes(entry->lines[i]));
    }
  }
  ShowThumb(app, b, b.dragging != 0);
  s = kBacklogRunning;
}

void Scroll(BacklogScreenState& b, int32_t& s, int32_t to) {
  b.position = std::clamp(to, 0, b.count - 1);
  s = kBacklogRebuild;
}

// Clicks by id; false when the id is none of the screen's buttons.
bool HandleButton(CQuillon& app, BacklogScreenState& b, int32_t& s, int32_t id) {
  if (id == kBacklogClose) {
    s = kBacklogLeave;
  } else if (id == kBacklogOlder) {
    if (b.position < b.count) Scroll(b, s, b.position + 4);
  } else if (id == kBacklogNewer) {
    if (b.position > 0) Scroll(b, s, b.position - 4);
  } else if (id >= kBacklogVoiceButton && id < kBacklogVoiceButton + kRows) {
    const int r = id - kBacklogVoiceButton;
    if (b.rowVoice[r] > 0) {
      app.sound().PlayCV(b.rowVoiceCharacter[r], b.rowVoice[r], app.system.voiceLoop != 0);
      b.voiceReplayed = 1;
    }
  } else if (id >= kBacklogJumpButton && id < kBacklogJumpButton + kRows) {
    b.selectedRow = id - kBacklogJumpButton;
    if (app.system.noQuery[kQuestionJumpBack]) {
      s = kBacklogJump;
    } else {
      app.OpenQuery(kQueryConfirm, kQuestionJumpBack);
      s = kBacklogAsked;
    }
  } else {
    return false;
  }
  return true;
}

void RunBacklog(CQuillon& app, BacklogScreenState& b, int32_t& s) {
  app.sound().KeepBackgroundVoice();
  int32_t id = app.UpdateButtons();
  // A key held since the screen opened is released by the same press that opened it: a player's
  // Tab is down for several frames, and its release must not close the backlog again.
  const uint32_t released = app.input().PreviousBits() & ~app.input().Bits() & ~b.heldAtOpen;
  b.heldAtOpen &= app.input().Bits();
  if (released & (kInputRight | kInputCancel | kInputBacklogKey)) id = kBacklogClose;
  const uint32_t pointerDown = kInputLeft | kInputTouch;
  if (!app.input().Held(pointerDown) && b.dragging) {
    b.dragging = 0;
    ShowThumb(app, b, false);
  }
  if (app.input().Pressed(kInputBoss)) {
    app.PushGameStage(kBossStage);
    return;
  }
  if (HandleButton(app, b, s, id)) return;

  if ((released & (kInputWheelUp | kInputUpKey)) || app.input().gestures().IsPan(kPanOlder)) {
    app.input().gestures().Reset(-1);
    if (b.position < b.count) Scroll(b, s, b.position + 1);
    return;
  }
  if ((released & (kInputWheelDown | kInputDownKey)) || app.input().gestures().IsPan(kPanNewer)) {
    app.input().gestures().Reset(-1);
    if (b.position > 0) Scroll(b, s, b.position - 1);
    else s = kBacklogLeave;  // newer than the newest: back to the page
    return;
  }
  if (app.input().Pressed(pointerDown) && app.input().CursorX() >= kDragLeft &&
      app.input().CursorX() <= kDragRight && app.input().CursorY() >= kDragTop &&
      app.input().CursorY() <= kDragBottom) {
    b.dragging = 1;
    ShowThumb(app, b, true);
  }
  if (b.dragging && app.input().Held(pointerDown)) {
    const int32_t to = BacklogDragPosition(app.input().CursorY(), b.count);
    if (to != b.position) {
      b.position = to;
      s = kBacklogRebuild;
    }
  }
}

// The screen's clean-up: its context popped, its sprites freed, a replayed looping voice
// stopped, the status bar as it was; slots 11 and 12 released in economy mode.
void LeaveBacklog(CQuillon& app, BacklogScreenState& b) {
  app.buttons.Pop();
  FreeScreenSprite(app, &b.backgroundSprite);
  FreeScreenSprite(app, &b.thumbSprite);
  FreeRowSprites(app, b);
  if (app.system.voiceLoop && b.voiceReplayed) app.sound().StopCV();
  app.ShowStatusBar(b.savedStatusBar != 0);
  if (app.env.economy) {
    // The frame in hand may still draw the screen's pictures.
    const DrawIdle idle = app.WaitForDrawThread();
    app.images.At(idle, kBacklogEconomySlot).Release();
    app.images.At(idle, kBacklogBackSlot).Release();
  }
}

// The page's own stage snapshot replaces what the page's copied game state says of stages: the
// copy holds the stack and sub-states as they were while that page was laid out.
void JumpBack(CQuillon& app, BacklogScreenState& b, int32_t& s) {
  LeaveBacklog(app, b);
  const int32_t n = b.position + b.selectedRow;
  const BacklogEntry* found = n < 0 ? nullptr : app.backlog.GetEntry(n);
  if (!found) {
    s = kBacklogJumpFailed;
    return;
  }
  const BacklogEntry entry = *found;
  const uint8_t presetChoices = app.presetChoices, noQuickSave = app.noQuickSave,
                replayMode = app.replayMode, restartAtRouteEnd = app.restartAtRouteEnd;

  app.game.subState[kStageBacklog] = 0;
  app.PopGameStage();
  app.game.subState[app.game.stage] = 0;
  app.PopGameStage();
  app.SaveStageStack();
  app.backlog.backlogCopy = app.backlog.entries;
  app.ResetGameState();
  app.InitNewGame();
  app.RestoreStageStack();

  app.game = entry.game;
  app.RestoreStageStack();
  app.shownLines.Edit(app.WaitForDrawThread()) = entry.novelLines;
  app.textMode = entry.textMode;
  app.lineContinues = entry.lineContinues;
  if (app.game.novelMode && app.textMode == 1) app.ResetNovelText();
  for (int k = 0; k < kKGSlotCount; ++k) {
    app.standing().Slots()[k] = entry.kgSlots[k];
    if (app.standing().Slots()[k].decoId != -1)
      app.standing().LoadDecorationImage(k, app.standing().Slots()[k].decoId);
  }
  app.presetChoices = presetChoices;
  app.noQuickSave = noQuickSave;
  app.replayMode = replayMode;
  app.restartAtRouteEnd = restartAtRouteEnd;

  const GameState& g = app.game;
  if (!app.services.loadScript ||
      !app.services.loadScript(g.scriptAct, g.scriptScene, g.scriptPart)) {
    app.game.stage = kStageBacklog;
    app.game.subState[kStageBacklog] = kBacklogJumpFailed;
    return;
  }
  // The page's own text command runs again and lays the page out anew.
  if (g.scriptCommandIndex > 0) CallService(app.services.setCommandIndex, g.scriptCommandIndex - 1);
  app.ResumeScene();

  // The pages from the chosen one on go: the chosen one comes back when its command runs.
  const size_t k = size_t(b.position + b.selectedRow + 1);
  BacklogList& list = app.backlog;
  list.Clear();
  if (list.backlogCopy.size() > k) {
    list.entries = std::move(list.backlogCopy);
    list.entries.resize(list.entries.size() - k);
  }
  list.cursorNode = list.entries.end();
  list.cursor = -1;
  list.backlogCopy.clear();
  if (std::string(app.buttons.GetTopContextName()) == "Message") app.buttons.Pop();
}

void JumpFailed(CQuillon& app) {
  app.errors().Show("ジャンプに失敗しました");
  app.ResetGameState();
  app.game.stage = kStageStart;
}

void LeaveBacklogStage(CQuillon& app, BacklogScreenState& b, int32_t& s) {
  LeaveBacklog(app, b);
  app.SetDrawPaused(true);
  s = kBacklogEnter;
  app.PopGameStage();
}

}  // namespace

int32_t BacklogRowTop(int32_t row) { return 551 - 171 * row; }

int32_t BacklogThumbY(int32_t position, int32_t count) {
  return count > 1 ? kThumbBottom - position * kThumbTravel / (count - 1) : kThumbBottom;
}

int32_t BacklogDragPosition(int32_t y, int32_t count) {
  if (count <= 1) return 0;
  y = std::clamp(y, kDragHigh, kDragLow);
  return ((kThumbTravel / (count - 1)) / 2 + kDragLow - y) * (count - 1) / kThumbTravel;
}

CKMStringU StripControlCodes(const CKMStringU& text) {
  std::u16string out;
  const char16_t* p = text.GetString();
  const int length = text.GetLength();
  for (int i = 0; i < length; ++i) {
    if (p[i] != u'$') {
      out.push_back(p[i]);
      continue;
    }
    if (i + 1 < length && p[i + 1] == u'$') out.push_back(u'$');
    ++i;  // the code's character goes with it
  }
  return CKMStringU(out.c_str());
}

void BacklogStage::RunFrame() {
  CQuillon& app = m_app;
  BacklogScreenState& b = m_state;
  int32_t& s = app.game.subState[kStageBacklog];
  switch (s) {
    case kBacklogEnter:
      EnterBacklog(app, b, s);
      break;
    case kBacklogRebuild:
      RebuildRows(app, b, s);
      break;
    case kBacklogRunning:
      RunBacklog(app, b, s);
      break;
    case kBacklogAsked:
      s = app.GetQueryResult() != 0 ? kBacklogJump : kBacklogRunning;
      break;
    case kBacklogJump:
      JumpBack(app, b, s);
      break;
    case kBacklogJumpFailed:
      JumpFailed(app);
      break;
    case kBacklogLeave:
      LeaveBacklogStage(app, b, s);
      break;
    default:
      break;
  }
}

BacklogStage& AttachBacklogScreen(CQuillon& app) {
  return *app.stages().Register(kStageBacklog, std::make_unique<BacklogStage>(app));
}
