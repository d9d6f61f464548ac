// The voice messages, stage 7, step by step: the sheets and the name buttons, the portrait that
// follows the pointed character with its slide, the message voice of a click, the focus keys
// and the way back.
#include "screens/voice_messages.h"

#include <memory>

#include "app/image_slots.h"
#include "app/quillon.h"

namespace {

// Shows one character's portrait and name label at a time and changes them when the pointer
// reaches another name button. Entering loads the sheets and pushes the buttons, the show step
// puts up the first character, and the run step then repeats each frame until the user leaves.
// Sprites are owned through the holders in VoiceMessageState, which pair each index with the layer
// needed to free it. The arrow keys only move the pointer, so keyboard and mouse share the same
// hover path.
constexpr int32_t kClickSound = 0;

int32_t& SubState(CQuillon& app) {
  return app.game.subState[kStageVoiceMessages];
}

// The rectangle of the same size directly underneath: {447, 224, 511, 288} gives {447, 288, 511,
// 352}. A button's second picture must therefore sit right below its normal one on the sheet.
plat::Rect Below(plat::Rect r) {
  return plat::Rect{r.left, r.top + r.height(), r.right, r.bottom + r.height()};
}

void AddButton(CQuillon& app, int32_t id, plat::Rect hit, plat::Rect normal) {
  const ButtonDesc d = ChipButtonDesc(id, hit, kScreenChipSlot, normal, Below(normal));
  app.AddButton(&d);
}

void AddButtons(CQuillon& app) {
  AddButton(app, kVoiceMessageLeaveId, {1197, 642, 1261, 706}, {447, 224, 511, 288});
  AddButton(app, kVoiceMessageQuitId, {1149, 663, 1191, 705}, {405, 224, 447, 266});
  static constexpr int32_t kLeftTops[8] = {103, 169, 234, 300, 366, 432, 497, 563};
  static constexpr int32_t kRightTops[3] = {202, 333, 465};
  for (int32_t c = 0; c < kVoiceMessageCharacters; ++c) {
    // Characters 0 to 7 fill the left column and 8 to 10 the right one; character 9 takes
    // kRightTops[1], so its top is 333.
    const plat::Rect hit = c < 8 ? plat::Rect{2, kLeftTops[c], 193, kLeftTops[c] + 56}
                                 : plat::Rect{1087, kRightTops[c - 8], 1278, kRightTops[c - 8] + 56};
    // Five names to a row of the sheet, each row 112 high: 56 for the normal picture and 56 for
    // the one below it. Character 7 is at left 191 * 2 = 382, top 112.
    const int32_t left = 191 * (c % 5), top = 112 * (c / 5);
    AddButton(app, kVoiceMessageFirstCharacterId + c, hit, {left, top, left + 191, top + 56});
  }
}

// The holder's sprite, allocated in its layer when it holds none.
int32_t HolderSprite(CQuillon& app, VoiceMessageState& vm, int holder, int32_t layer) {
  if (vm.sprite[holder] != -1) return vm.sprite[holder];
  const int32_t index = app.AllocSprite(layer, 0);
  // The holder stays empty on failure, so a later call tries again.
  if (index == -1) return -1;
  vm.sprite[holder] = index;
  vm.layer[holder] = layer;
  return index;
}

// An empty holder is left as it is; a used one is marked empty after the free, so its sprite is
// not freed twice.
void FreeHolder(CQuillon& app, VoiceMessageState& vm, int holder) {
  if (vm.sprite[holder] != -1) app.FreeSprite(vm.sprite[holder], vm.layer[holder]);
  vm.sprite[holder] = vm.layer[holder] = -1;
}

void FreeHolders(CQuillon& app, VoiceMessageState& vm) {
  for (int i = 0; i < VoiceMessageState::kHolders; ++i) FreeHolder(app, vm, i);
}

// The character's portrait and label in their holders, at rest; a character without a portrait
// shows its label only. The sprites, null when none was free.
struct Pictures {
  Sprite* portrait = nullptr;
  Sprite* label = nullptr;
};
Pictures ShowAtRest(CQuillon& app, VoiceMessageState& vm, int32_t character, int portraitHolder,
                    int labelHolder) {
  Pictures out;
  const VoiceMessageCharacter& c = kVoiceMessageTable[character];
  // Character 9 has an empty rectangle in the table and takes the other branch.
  if (c.portrait.width() > 0) {
    const int32_t p = HolderSprite(app, vm, portraitHolder, 0);
    if (p != -1) {
      app.SetImageSprite(0, p, c.slot, c.place.x, c.place.y, &c.portrait);
      out.portrait = app.GetSprite(0, p);
    }
  } else {
    // Without this, a portrait already in the holder would stay up beside the label of a character
    // that has none.
    FreeHolder(app, vm, portraitHolder);
  }
  const int32_t l = HolderSprite(app, vm, labelHolder, 1);
  if (l != -1) {
    const plat::Rect source = VoiceMessageLabelSource(character);
    app.SetImageSprite(1, l, kScreenChipSlot, kVoiceMessageLabelPlace.x, kVoiceMessageLabelPlace.y,
                       &source);
    out.label = app.GetSprite(1, l);
  }
  return out;
}

// Sets start and target values and a time span counted from the current tick: at tick 500 the
// motion runs to 530. A null sprite, from a failed allocation or a missing portrait, is skipped.
void Move(CQuillon& app, Sprite* s, int32_t fromX, int32_t toX, int32_t fromAlpha,
          int32_t toAlpha) {
  if (!s) return;
  s->x = fromX;
  s->targetX = toX;
  s->alpha = fromAlpha;
  s->targetAlpha = toAlpha;
  s->motionStart = app.tick;
  s->motionEnd = app.tick + kVoiceMessageSwitchFrames;
  // The horizontal flag is set only when the place changes, so the labels, given equal x values,
  // just fade.
  s->motionFlags = (fromX != toX ? kMotionX : 0u) | kMotionAlpha;
}

// The shown character's portrait and label at rest (full opacity, their places).
void ShowVoiceMessageCharacter(CQuillon& app, VoiceMessageState& vm) {
  ShowAtRest(app, vm, vm.shown, VoiceMessageState::kPortrait, VoiceMessageState::kLabel);
}

// The previous character's pictures slide left and fade out while the shown one's slide in
// from the right and fade in, over 30 frames from now, both from their resting places.
void SwitchVoiceMessageCharacter(CQuillon& app, VoiceMessageState& vm) {
  // Both characters start from their resting places, also when a switch was still under way.
  FreeHolders(app, vm);
  // The previous pictures use holders of their own, so both characters can be on screen during the
  // change.
  if (vm.previous >= 0 && vm.previous < kVoiceMessageCharacters) {
    const Pictures old = ShowAtRest(app, vm, vm.previous, VoiceMessageState::kPreviousPortrait,
                                    VoiceMessageState::kPreviousLabel);
    const int32_t x = kVoiceMessageTable[vm.previous].place.x;
    // From character 1 to character 2, the old portrait goes from x 398 to 198 and the new one
    // from 702 to 502.
    Move(app, old.portrait, x, x - kVoiceMessageSlide, 255, 0);
    Move(app, old.label, kVoiceMessageLabelPlace.x, kVoiceMessageLabelPlace.x, 255, 0);
  }
  const Pictures now =
      ShowAtRest(app, vm, vm.shown, VoiceMessageState::kPortrait, VoiceMessageState::kLabel);
  const int32_t x = kVoiceMessageTable[vm.shown].place.x;
  Move(app, now.portrait, x + kVoiceMessageSlide, x, 0, 255);
  Move(app, now.label, kVoiceMessageLabelPlace.x, kVoiceMessageLabelPlace.x, 0, 255);
}

// Steps through the focus points with wrap-around. From no focus (-1), left or up gives 12, the
// quit button, and right or down gives 0. The pointer is warped only on a key press, so the mouse
// stays free otherwise.
void MoveFocus(CQuillon& app, VoiceMessageState& vm) {
  bool moved = false;
  if (app.input().Pressed(kInputLeftKey | kInputUpKey)) {
    vm.focus = vm.focus - 1 < 0 ? kVoiceMessageFocusCount - 1 : vm.focus - 1;
    moved = true;
  }
  if (app.input().Pressed(kInputRightKey | kInputDownKey)) {
    vm.focus = vm.focus + 1 >= kVoiceMessageFocusCount ? 0 : vm.focus + 1;
    moved = true;
  }
  if (moved)
    app.input().WarpPointer(kVoiceMessageFocus[vm.focus].x, kVoiceMessageFocus[vm.focus].y);
}

void EnterVoiceMessages(CQuillon& app, VoiceMessageState& vm) {
  // The holders are only marked empty here; the leave step has already freed the sprites of an
  // earlier visit.
  for (int i = 0; i < VoiceMessageState::kHolders; ++i) vm.sprite[i] = vm.layer[i] = -1;
  app.loaders().LoadImageSlot("VMChip.kg", kScreenChipSlot, nullptr);
  app.loaders().LoadImageSlot("VMChip2.kg", kVoiceSheet2Slot, nullptr);
  app.loaders().LoadImageSlot("VMChip3.kg", kVoiceSheet3Slot, nullptr);
  app.loaders().LoadImageSlot("VMChip4.kg", kVoiceSheet4Slot, nullptr);
  app.sound().ChangeBGM(-1);
  app.buttons.Push("VoiceMessage");
  AddButtons(app);
  app.buttons.SetEnabled(true);
  vm.shown = 0;
  vm.previous = -1;
  vm.focus = -1;
  // Drawing stays paused until the show step has loaded the base picture and set the first
  // sprites.
  app.SetDrawPaused(true);
  SubState(app) = kVoiceMessageShow;
}

void ShowVoiceMessages(CQuillon& app, VoiceMessageState& vm) {
  app.loaders().LoadChipPicture("VMBase.bmp", nullptr);
  ShowVoiceMessageCharacter(app, vm);
  app.SetDrawPaused(false);
  SubState(app) = kVoiceMessageRun;
}

void RunVoiceMessages(CQuillon& app, VoiceMessageState& vm) {
  int32_t id = app.UpdateButtons();
  // Read after UpdateButtons, which refreshes the hover state.
  const int32_t hover = app.buttons.GetHoverId();
  const int32_t first = kVoiceMessageFirstCharacterId;
  // Hovering over nothing, leave or quit keeps the last character; the comparison with vm.shown
  // stops the slide from restarting on each frame over the same button.
  if (hover >= first && hover < first + kVoiceMessageCharacters && hover - first != vm.shown) {
    vm.previous = vm.shown;
    vm.shown = hover - first;
    SwitchVoiceMessageCharacter(app, vm);
  }
  // Runs after the hover check, so a character reached by key is picked up in a later frame.
  MoveFocus(app, vm);
  // Overrides a button clicked in the same frame.
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel))
    id = kVoiceMessageLeaveId;
  if (id == kVoiceMessageQuitId) {
    app.sound().PlaySystemSE(kClickSound);
    // The sub-state stays at run, so the screen has no step of its own for the answer.
    app.RequestQuit(false);
  } else if (id == kVoiceMessageLeaveId) {
    SubState(app) = kVoiceMessageLeave;
  } else if (id >= first && id < first + kVoiceMessageCharacters) {
    app.sound().PlayCV(VoiceMessageSpeaker(id - first), kVoiceMessageVoice, false);
    ShowVoiceMessageCharacter(app, vm);
  }
}

void LeaveVoiceMessages(CQuillon& app, VoiceMessageState& vm) {
  const DrawIdle idle = app.WaitForDrawThread();
  // The sprites go before the sheets they show are released below.
  FreeHolders(app, vm);
  app.buttons.Pop();
  for (int32_t slot : {kScreenChipSlot, kVoiceSheet2Slot, kVoiceSheet3Slot, kVoiceSheet4Slot,
                       kExtrasSheet5Slot, kExtrasSheet6Slot})
    app.images.At(idle, size_t(slot)).Release();
  // The stage object and its sub-state outlast the visit, so the next one must find the enter step
  // here.
  SubState(app) = kVoiceMessageEnter;
  app.SetDrawPaused(true);
  app.PopGameStage();
}

}  // namespace

void VoiceMessageStage::RunFrame() {
  switch (SubState(m_app)) {
    case kVoiceMessageEnter:
      EnterVoiceMessages(m_app, m_state);
      break;
    case kVoiceMessageShow:
      ShowVoiceMessages(m_app, m_state);
      break;
    case kVoiceMessageRun:
      RunVoiceMessages(m_app, m_state);
      break;
    case kVoiceMessageLeave:
      LeaveVoiceMessages(m_app, m_state);
      break;
    default:
      break;
  }
}

VoiceMessageStage& AttachVoiceMessageScreen(CQuillon& app) {
  return *app.stages().Register(kStageVoiceMessages, std::make_unique<VoiceMessageStage>(app));
}
