// The operations of the save and load screen on its slots: which rows answer a click, the click
// rules of saving, loading, copying, moving, deleting and protecting with their questions and
// system voices, and the answers' effects. A load that fails leaves the screen for the title.
#include "screens/save_slots.h"

#include "app/quillon.h"
#include "app/sound_policy.h"
#include "screens/save_load.h"

namespace {

constexpr int32_t kSpecialImageTypeOfCg = 8;

void Voice(CQuillon& app, int event) { CallService(app.services.playSystemVoice, event); }

// Returned by reference, so assigning to it moves the screen to another sub-state.
int32_t& SubState(CQuillon& app) { return app.game.subState[kStageSaveLoad]; }

// Without its do-not-ask switch the question opens and the answer comes to `asked`; with it
// the operation goes on at `direct`.
void AskOrGo(CQuillon& app, int32_t type, int32_t question, int32_t asked, int32_t direct) {
  // The do-not-ask switch belongs to the question, not to its type: copy, move and delete all open
  // kQueryConfirm, yet each can be silenced alone. RunSaveLoadAnswer carries out both ways, and in
  // the direct states it ignores the query result.
  if (app.system.noQuery[question]) {
    SubState(app) = direct;
    return;
  }
  app.OpenQuery(type, question);
  SubState(app) = asked;
}

// Combines the shown page with the clicked row, so the page must stay the same from the click
// until the operation has run.
int32_t ChosenSlot(const SaveLoadScreenState& sl) { return SaveSlotOf(sl.page, sl.chosenRow); }

// The source fields keep their old values; they count only while step is 1, and TakeSource fills
// them again before that.
void EndOperation(CQuillon& app, SaveLoadScreenState& sl) {
  sl.operation = kSaveLoadPlain;
  sl.step = 0;
  SubState(app) = kSaveLoadBuild;
}

// Reached only from the plain operation, so there is no operation or step to reset here.
void Save(CQuillon& app, SaveLoadScreenState& sl) {
  app.saves().SaveGame(ChosenSlot(sl), nullptr, nullptr);
  Voice(app, kSystemVoiceSaved);
  SubState(app) = kSaveLoadBuild;
}

void Copy(CQuillon& app, SaveLoadScreenState& sl) {
  app.saves().CopySaveSlot(sl.sourceSlot, ChosenSlot(sl));
  EndOperation(app, sl);
}

// The source goes only once its copy is in place: a copy that could not be written keeps it.
void Move(CQuillon& app, SaveLoadScreenState& sl) {
  const int32_t from = sl.sourceSlot, to = ChosenSlot(sl);
  // With from equal to to, the delete would remove the only copy. ClickSaveRow already refuses the
  // source row as a target; this test keeps the rule here too.
  if (from != to && app.saves().CopySaveSlot(from, to)) app.saves().DeleteSaveSlot(from);
  EndOperation(app, sl);
}

void Delete(CQuillon& app, SaveLoadScreenState& sl) {
  app.saves().DeleteSaveSlot(ChosenSlot(sl));
  Voice(app, kSystemVoiceDeleted);
  EndOperation(app, sl);
}

// A background id of -1 means there is none to load. The image type picks the loader.
void ReloadBackground(CQuillon& app) {
  const int32_t cg = app.game.backgroundId;
  if (cg == -1) return;
  if (app.tables().GetImageType(cg) == kSpecialImageTypeOfCg)
    app.loaders().LoadSpecialCG(cg, 6);
  else
    app.loaders().LoadCG(cg, 0);
}

void Load(CQuillon& app, SaveLoadScreenState& sl) {
  const int32_t slot = ChosenSlot(sl);
  app.ResetGameState();
  app.InitNewGame();
  if (!app.saves().LoadGame(slot, nullptr)) {
    // The game was already reset for a new one: the screen cannot go back to its page, so it
    // lets go of everything and the title starts afresh. Nothing is written.
    app.errors().Show(app.GetMessageText("slLoadSaveDataFailure").GetString());
    LeaveSaveLoadForTitle(app, sl);
    return;
  }
  app.ResumeScene();
  // The draw thread has to be idle before sprites and pictures are let go; ReleaseSaveLoadPictures
  // takes the result as its proof of that.
  const DrawIdle idle = app.WaitForDrawThread();
  FreeSaveLoadSprites(app, sl);
  app.system.lastSaveLoadPage = sl.page;
  ReloadBackground(app);
  ReleaseSaveLoadPictures(app, idle);
  // The screen's pictures shared their slots with the loaded game's cut-in and aura.
  app.standing().ReloadRestingPictures();
  Voice(app, kSystemVoiceLoaded);
  PopSaveLoadContext(app);
  // Puts this screen back at its set-up for the next visit and the script stage at its first
  // sub-state.
  SubState(app) = kSaveLoadEnter;
  app.game.subState[kStageScript] = 0;
}

// The slot is what gets copied or moved; page and row are kept beside it so the source row can be
// recognised after the page is turned. Page 2, row 3 gives slot 2 * 8 + 3 = 19.
void TakeSource(CQuillon& app, SaveLoadScreenState& sl, int32_t row, int voice) {
  Voice(app, voice);
  sl.sourceSlot = SaveSlotOf(sl.page, row);
  sl.sourcePage = sl.page;
  sl.sourceRow = row;
  sl.step = 1;
  SubState(app) = kSaveLoadBuild;
}

}  // namespace

// Reading a slot is allowed on all pages, deleting up to page 18, and whatever writes, protects or
// moves up to page 16. So slot 136 on page 17 can be loaded, copied from or deleted, but not saved
// over or moved, and page 19 can only be loaded or copied from.
bool SlotActionAllowed(SlotAction action, int32_t page) {
  if (page < 0 || page >= kSavePages) return false;
  switch (action) {
    case SlotAction::kCopySource:
    case SlotAction::kLoad:
      return true;
    case SlotAction::kDelete:
      return page <= kLastAutoPage;
    default:
      return page <= kLastNormalPage;
  }
}

// Here the page limits only the protect switch; the page limits for row clicks are applied by
// ClickSaveRow.
SaveRowButtons SaveRowButtonsFor(int32_t operation, int32_t step, bool saveMode, int32_t page,
                                 bool used, bool isProtected, bool sourceRowShown) {
  SaveRowButtons b;
  b.protect = used && page >= 0 && page <= kLastNormalPage;
  // Protection counts only on a used row, so an empty row is a target whatever its flag says.
  const bool target = (!used || !isProtected) && !sourceRowShown;
  switch (operation) {
    case kSaveLoadPlain:
      b.row = saveMode ? !used || !isProtected : used;
      break;
    case kSaveLoadCopy:
      b.row = step == 0 ? used : target;
      break;
    case kSaveLoadMove:
      // A move deletes its source, so a protected row cannot be one, while a copy may read it.
      b.row = step == 0 ? used && !isProtected : target;
      break;
    case kSaveLoadDelete:
      b.row = used && !isProtected;
      break;
    default:
      break;
  }
  return b;
}

// A refused click returns without touching the sub-state, so the page simply runs on.
void ClickSaveRow(CQuillon& app, SaveLoadScreenState& sl, int32_t row) {
  if (row < 0 || row >= kSaveRowsPerPage) return;
  const int32_t p = sl.page;
  const bool used = sl.rowUsed[row] != 0, locked = sl.rowProtected[row] != 0;
  const bool targetPage = SlotActionAllowed(SlotAction::kCopyTarget, p);
  // Page and row must both match: the same row on another page is a valid target.
  const bool sourceRow = sl.step == 1 && p == sl.sourcePage && row == sl.sourceRow;
  switch (sl.operation) {
    case kSaveLoadPlain:
      if (!app.saveLoadScreen.saveMode) {
        if (!used) return;
        sl.chosenRow = row;
        AskOrGo(app, kQueryLoad, kQuestionLoad, kSaveLoadLoadAnswer, kSaveLoadLoading);
      } else if (SlotActionAllowed(SlotAction::kSave, p) && (!used || !locked)) {
        // Set before the question, because ChosenSlot reads it when the answer is handled later.
        sl.chosenRow = row;
        if (used)
          AskOrGo(app, kQueryOverwrite, kQuestionOverwrite, kSaveLoadSaveAnswer, kSaveLoadSaving);
        else
          AskOrGo(app, kQuerySave, kQuestionSaveEmpty, kSaveLoadSaveAnswer, kSaveLoadSaving);
      }
      return;
    case kSaveLoadCopy:
    case kSaveLoadMove: {
      const bool copy = sl.operation == kSaveLoadCopy;
      if (sl.step == 0) {
        if (copy && used) TakeSource(app, sl, row, kSystemVoiceCopySource);
        if (!copy && used && !locked && SlotActionAllowed(SlotAction::kMoveSource, p))
          TakeSource(app, sl, row, kSystemVoiceMoveSource);
        return;
      }
      if (!targetPage || (used && locked) || sourceRow) return;
      Voice(app, copy ? kSystemVoiceCopyTarget : kSystemVoiceMoveTarget);
      sl.chosenRow = row;
      const int32_t asked = copy ? kSaveLoadCopyAnswer : kSaveLoadMoveAnswer;
      const int32_t direct = copy ? kSaveLoadCopying : kSaveLoadMoving;
      // Saving, copying and moving share the overwrite question, so its one do-not-ask switch
      // silences all three.
      if (used)
        AskOrGo(app, kQueryOverwrite, kQuestionOverwrite, asked, direct);
      else
        AskOrGo(app, kQueryConfirm, copy ? kQuestionCopy : kQuestionMove, asked, direct);
      return;
    }
    case kSaveLoadDelete:
      if (!SlotActionAllowed(SlotAction::kDelete, p) || !used || locked) return;
      sl.chosenRow = row;
      // Written out instead of using AskOrGo because the voice belongs to the question and stays
      // silent when none opens.
      if (app.system.noQuery[kQuestionDelete]) {
        SubState(app) = kSaveLoadDeleting;
        return;
      }
      Voice(app, kSystemVoiceDeleteAsked);
      app.OpenQuery(kQueryConfirm, kQuestionDelete);
      SubState(app) = kSaveLoadDeleteAnswer;
      return;
    default:
      return;
  }
}

void ClickSaveProtect(CQuillon& app, SaveLoadScreenState& sl, int32_t row) {
  if (row < 0 || row >= kSaveRowsPerPage || sl.operation != kSaveLoadPlain) return;
  if (!SlotActionAllowed(SlotAction::kProtect, sl.page) || !sl.rowUsed[row]) return;
  const int32_t slot = SaveSlotOf(sl.page, row);
  const uint8_t now = sl.rowProtected[row] ? 0 : 1;
  // The flag goes into the slot table first, since StoreSaveSlotProtect is given only the slot
  // number.
  app.saves().Slots()[size_t(slot)].protect = now;
  if (now) Voice(app, kSystemVoiceProtected);
  app.saves().StoreSaveSlotProtect(slot);
  SubState(app) = kSaveLoadBuild;
}

// s refers to the same sub-state that Save, Copy, Move, Delete and Load set themselves, so nothing
// may write s after calling them.
void RunSaveLoadAnswer(CQuillon& app, SaveLoadScreenState& sl) {
  int32_t& s = SubState(app);
  const int32_t result = app.GetQueryResult();
  switch (s) {
    case kSaveLoadSaveAnswer:
      // For saving, deleting and loading only 0 refuses; copying and moving go ahead only on 1.
      if (result == 0) s = kSaveLoadBuild;
      else Save(app, sl);
      break;
    case kSaveLoadSaving:
      Save(app, sl);
      break;
    case kSaveLoadCopyAnswer:
      // A refusal keeps the operation, step 1 and the source, so another target can be clicked.
      // Copying slot 2 to page 1, row 0 runs 310, then on result 1 copies 2 to 8 and goes to 200.
      if (result == 1) Copy(app, sl);
      else s = kSaveLoadRunning;
      break;
    case kSaveLoadCopying:
      Copy(app, sl);
      break;
    case kSaveLoadMoveAnswer:
      if (result == 1) Move(app, sl);
      else s = kSaveLoadRunning;
      break;
    case kSaveLoadMoving:
      Move(app, sl);
      break;
    case kSaveLoadDeleteAnswer:
      if (result == 0) s = kSaveLoadRunning;
      else Delete(app, sl);
      break;
    case kSaveLoadDeleting:
      Delete(app, sl);
      break;
    case kSaveLoadLoadAnswer:
      if (result == 0) s = kSaveLoadRunning;
      else Load(app, sl);
      break;
    case kSaveLoadLoading:
      Load(app, sl);
      break;
    default:
      break;
  }
}
