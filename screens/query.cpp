// The yes/no query screen, game stage 12, step by step: pictures, the frozen frame and the
// panel, the Yes/No/do-not-ask buttons, the box form, and leaving back to the caller.
#include "screens/query.h"

#include "app/quillon.h"
#include "app/sound_policy.h"
#include "platform/dialog/dialog.h"

namespace {

constexpr int32_t kButtonYes = 1;
constexpr int32_t kButtonNo = 2;
constexpr int32_t kButtonNoAsk = 3;

// Picture k of the sheet lies in row k; types choose their row through this table.
constexpr int32_t kPictureOfType[kQueryTypeCount] = {3, 4, 0, 1, 5, 2, 6, 7};

// The hit rectangle is in screen pixels, the two looks in pixels of the sheet in kQueryChipSlot.
// For Yes both are 81 by 32, so the picture just fills the place that reacts.
ButtonDesc QueryButton(int32_t id, plat::Rect hit, plat::Rect normal, plat::Rect hover) {
  return ChipButtonDesc(id, hit, kQueryChipSlot, normal, hover);
}

const ButtonDesc kYes = QueryButton(kButtonYes, {515, 278, 596, 310}, {267, 144, 348, 176},
                                    {267, 176, 348, 208});
const ButtonDesc kNo = QueryButton(kButtonNo, {675, 278, 765, 310}, {348, 144, 438, 176},
                                   {348, 176, 438, 208});
// Clear and ticked share one id and one screen place, so RunQuery can put either in for the other
// and still gets kButtonNoAsk from a click.
const ButtonDesc kNoAskClear = QueryButton(kButtonNoAsk, {554, 319, 726, 348}, {0, 352, 172, 381},
                                           {0, 381, 172, 410});
const ButtonDesc kNoAskTicked = QueryButton(kButtonNoAsk, {554, 319, 726, 348},
                                            {172, 352, 344, 381}, {172, 381, 344, 410});

// The do-not-ask switch of the open question; null for a question without one.
uint8_t* NoAskSwitch(CQuillon& app) {
  // The bounds check keeps noQuery from being indexed with kQuestionNone or a number past the
  // table. Callers must test for null.
  const int32_t q = app.query.question;
  if (q <= kQuestionNone || q >= kQuestionCount) return nullptr;
  return &app.system.noQuery[q];
}

// Picks the form of the question: the panel needs both its chip and base sheet, and if either
// fails to load the message box asks instead.
void EnterQuery(CQuillon& app, int32_t& s) {
  QueryState& q = app.query;
  q.savedButtonsEnabled = app.buttons.IsEnabled() ? 1 : 0;
  q.result = -1;
  // The box form can reach LeaveQuery without passing BuildQuery, so handles and the context flag
  // are reset here. Otherwise those of an earlier question would be freed or popped again.
  q.captureSprite = q.panelSprite = q.questionSprite = -1;
  q.pushedContext = 0;
  q.savedCursor = app.cursorIndex;
  app.cursorIndex = 0;
  app.SetDrawPaused(true);
  const bool chip = app.loaders().LoadImageSlot("querychip.kg", kQueryChipSlot, nullptr);
  const bool base = app.loaders().LoadImageSlot("querybase.kg", kQueryBaseSlot, nullptr);
  // The result is not looked at: a failure here does not turn the question into a box.
  if (chip && base) app.loaders().LoadImageSlot("beta.kg", kPlainSheetSlot, nullptr);
  app.StopEffect();
  s = chip && base ? kQueryBuild : kQueryBox;
}

void BuildQuery(CQuillon& app, int32_t& s) {
  QueryState& q = app.query;
  // Captured before the panel's sprites exist, so the frozen frame cannot contain them. A capture
  // without a free sprite is tolerated, and the panel is then built without it.
  app.CaptureScreen(kQueryCaptureSlot);
  q.captureSprite = app.AllocSprite(1, kQueryFirstSprite);
  if (q.captureSprite != -1)
    app.SetImageSprite(1, q.captureSprite, kQueryCaptureSlot, 0, 0, nullptr);

  app.buttons.Push("Query");
  // Tells LeaveQuery that there is a context to pop. That also holds when the sprites run out
  // below and the question moves on to the box.
  q.pushedContext = 1;
  app.AddButton(&kYes);
  app.AddButton(&kNo);
  const uint8_t* noAsk = NoAskSwitch(app);
  // The box is offered only while its switch is clear. The ticked look appears only through a
  // click in RunQuery.
  if (noAsk && *noAsk == 0) app.AddButton(&kNoAskClear);
  app.buttons.SetEnabled(true);

  q.panelSprite = app.AllocSprite(1, kQueryFirstSprite);
  q.questionSprite = app.AllocSprite(1, kQueryFirstSprite);
  // Without a panel or a question picture there is nothing to answer on, so the box takes over. A
  // sprite that was obtained stays in its field, and LeaveQuery frees it.
  if (q.panelSprite == -1 || q.questionSprite == -1) {
    app.errors().ShowByKey("objNoObjectAvailable");
    s = kQueryBox;
    return;
  }
  const plat::Rect whole{0, 0, 1280, 720};
  app.SetImageSprite(1, q.panelSprite, kQueryBaseSlot, 0, 0, &whole);
  const plat::Rect picture = QueryPictureRect(q.type);
  app.SetImageSprite(1, q.questionSprite, kQueryChipSlot, kQueryPictureX, kQueryPictureY,
                     &picture);
  s = kQueryShow;
}

// Ends the drawing hold begun in EnterQuery now that the panel is complete. Only the save,
// overwrite and load questions have a voice.
void ShowQuery(CQuillon& app, int32_t& s) {
  app.SetDrawPaused(false);
  int voice = -1;
  switch (app.query.type) {
    case kQuerySave:
      voice = kSystemVoiceSaveAsked;
      break;
    case kQueryOverwrite:
      voice = kSystemVoiceOverwriteAsked;
      break;
    case kQueryLoad:
      voice = kSystemVoiceLoadAsked;
      break;
    default:
      break;
  }
  if (voice != -1) CallService(app.services.playSystemVoice, voice);
  s = kQueryRunning;
}

// A button click returns at once and so wins over a key of the same frame. Right click and cancel
// count as No.
void RunQuery(CQuillon& app, int32_t& s) {
  QueryState& q = app.query;
  switch (app.UpdateButtons()) {
    case kButtonYes:
      q.result = 1;
      s = kQueryLeave;
      return;
    case kButtonNo:
      q.result = 0;
      s = kQueryLeave;
      return;
    case kButtonNoAsk:
      if (uint8_t* noAsk = NoAskSwitch(app)) {
        *noAsk = *noAsk ? 0 : 1;
        // The old look goes first because both looks carry the same id. The switch itself was
        // already changed, and answering No afterwards does not undo it.
        app.buttons.Remove(kButtonNoAsk);
        app.AddButton(*noAsk ? &kNoAskTicked : &kNoAskClear);
      }
      return;
    default:
      break;
  }
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) {
    q.result = 0;
    s = kQueryLeave;
  } else if (app.input().Pressed(kInputLeftKey)) {
    // The arrow keys only move the pointer onto a button, and a click must still follow. Point
    // 517, 280 lies inside Yes, 677, 280 inside No.
    app.input().WarpPointer(kQueryYesPointX, kQueryKeyPointY);
  } else if (app.input().Pressed(kInputRightKey)) {
    app.input().WarpPointer(kQueryNoPointX, kQueryKeyPointY);
  }
}

void AskQueryInBox(CQuillon& app, int32_t& s) {
  // Entering held drawing for the panel, which this form never shows; the caller's frames go
  // on after the answer only if the hold ends here, as it does when the panel is shown.
  app.SetDrawPaused(false);
  const int answer = plat::message_box_utf8(
      app.mainWindow, app.GetMessageText("qryYesNo").GetString(),
      app.GetMessageText("qryYesNoCaption").GetString(),
      plat::MB_OKCANCEL | plat::MB_ICONQUESTION | plat::MB_SETFOREGROUND);
  // Only OK counts as Yes, so a cancelled box or one that could not be shown answers No.
  app.query.result = answer == plat::IDOK ? 1 : 0;
  s = kQueryLeave;
}

// Common end of both forms. It undoes what entering and building did and leaves q.result for the
// caller to read.
void LeaveQuery(CQuillon& app, int32_t& s) {
  QueryState& q = app.query;
  const DrawIdle idle = app.WaitForDrawThread();
  if (q.pushedContext) {
    app.buttons.Pop();
    q.pushedContext = 0;
  }
  app.PopGameStage();
  // Comes after the pop and restores what EnterQuery noted, since BuildQuery had switched the
  // buttons on regardless.
  app.buttons.SetEnabled(q.savedButtonsEnabled != 0);
  s = kQueryEnter;
  for (int32_t* sprite : {&q.captureSprite, &q.panelSprite, &q.questionSprite}) {
    app.FreeSprite(*sprite, 1);
    *sprite = -1;
  }
  app.spriteC.used = 0;
  // Outside economy mode the three sheets stay in their slots. EnterQuery loads them again at each
  // question either way.
  if (app.env.economy) {
    for (int32_t slot : {kQueryChipSlot, kQueryBaseSlot, kPlainSheetSlot})
      app.images.At(idle, size_t(slot)).Release();
  }
  app.cursorIndex = q.savedCursor;
}

}  // namespace

// Type 3 has row 1 in the table, which gives {0, 170, 267, 196}: rows are 26 pixels high and begin
// at 144.
plat::Rect QueryPictureRect(int32_t type) {
  if (type < 0 || type >= kQueryTypeCount) type = kQueryConfirm;
  const int32_t k = kPictureOfType[type];
  return plat::Rect{0, 144 + 26 * k, 267, 170 + 26 * k};
}

// Runs one step per frame. Each step writes its successor through s, and an unknown sub-state does
// nothing.
void CQuillon::RunQueryStage() {
  // The sub-state of stage 12 itself: leaving pops the stage, so the reference stays on it.
  int32_t& s = game.subState[kStageQuery];
  switch (s) {
    case kQueryEnter:
      EnterQuery(*this, s);
      break;
    case kQueryBuild:
      BuildQuery(*this, s);
      break;
    case kQueryShow:
      ShowQuery(*this, s);
      break;
    case kQueryRunning:
      RunQuery(*this, s);
      break;
    case kQueryBox:
      AskQueryInBox(*this, s);
      break;
    case kQueryLeave:
      LeaveQuery(*this, s);
      break;
    default:
      break;
  }
}

// The handler holds app by reference, so app must outlive it.
void AttachQueryScreen(CQuillon& app) {
  app.services.stageHandlers[kStageQuery] = [&app] { app.RunQueryStage(); };
}
