// One frame on the game thread: input, cursor, screen-mode key, BGM fade, the current stage,
// background voice, standing-character transitions, effects, and the start of one draw; the
// layer switches and the screen capture.
#include "app/quillon.h"
#include "foundation/util.h"

namespace {

// Frames without pointer movement or activity before the cursor hides (about 5 s).
constexpr uint32_t kCursorIdleFrames = 300;
constexpr int kCursorHidden = -1;

// The mode key is also ignored while the deferred picture waits for its movie.
bool ModeKeyBlocked(int32_t stage) {
  return ScreenModeChangeBlocked(stage) || stage == kStageDeferredPicture;
}

}  // namespace

void CQuillon::UpdateGameStage() {
  CallService(services.pollInput);
  UpdateCursor();
  HandleModeKey();
  soundService.StepBgmFade();
  RunGameStage();
  soundService.UpdateBackgroundVoice(fastMode != 0);
  EndKGTransitions();
  UpdateEffects();
  frameComposer.ClearFrameReused();
  // A draw still running means this frame draws nothing; the game goes on regardless.
  // A frame starts only from here, and only once the last one has ended.
  if (!drawPaused && !drawGate.Busy()) StartDraw(drawGate.Wait());
  ++tick;
  Random();  // the generator advances once per frame
}

void CQuillon::UpdateCursor() {
  const uint32_t bits = inputControl.Bits();
  const int32_t x = inputControl.CursorX(), y = inputControl.CursorY();
  if (cursorIndex == 0 || cursorIndex == 1) cursorIndex = (bits & kInputLeft) ? 1 : 0;
  bool hide;
  if (x == m_lastPointerX && y == m_lastPointerY) {
    hide = tick - m_lastPointerActivity >= kCursorIdleFrames;
    if (bits & kInputPointerActivity) {
      hide = false;
      m_lastPointerActivity = tick;
    }
  } else {
    m_lastPointerX = x;
    m_lastPointerY = y;
    m_lastPointerActivity = tick;
    hide = false;
  }
  // Outside the logical screen the pointer belongs to the bars or the desktop.
  if (x >= 0 && x < env.screenWidth && y >= 0 && y < env.screenHeight)
    CallService(services.setCursor, hide ? kCursorHidden : cursorIndex);
}

void CQuillon::HandleModeKey() {
  if (!input().Pressed(kInputMode) || ModeKeyBlocked(game.stage)) return;
  ToggleScreenMode();
}

void CQuillon::EndKGTransitions() {
  bool clear[kKGSlotCount] = {};
  for (int i = 0; i < kKGSlotCount; ++i) {
    KGSlot& slot = standingSlots.Slots()[i];
    if (!slot.used || slot.endFrame > tick) continue;
    if (slot.transition == kTransitionFall || slot.transition == kTransitionFadeOut) {
      clear[i] = true;
      continue;
    }
    if (slot.nextImageId != -1) {
      slot.imageId = slot.nextImageId;
      slot.nextImageId = -1;
    }
    if (slot.targetPosition != -1) {
      slot.position = slot.targetPosition;
      slot.targetPosition = -1;
    }
    slot.transition = 0;
  }
  for (int i = 0; i < kKGSlotCount; ++i)
    if (clear[i]) standing().ClearKGSlot(i);
}

void CQuillon::UpdateEffects() {
  // Each entry steps its particles only while they run.
  CallService(services.updateStars);
  CallService(services.updatePetals);
  if (highlight.on && highlight.endFrame < tick) {
    highlight.on = 0;
    highlight.value = 0;
  }
  if (IsEffectActive()) UpdateEffect();
}

void CQuillon::StartDraw(const DrawIdle& idle) {
  // Drawing needs the device, the snapshot and the draw thread.
  if (!services.testDevice || !services.snapshotFrame || !services.startDrawThread) return;
  int result = services.testDevice();
  deviceLost = result != 0;
  if (result != 0) {
    result = services.testDevice();
    if (result != 1) return;  // lost, or no device: no drawing until it can be reset
    CallService(services.changeScreenMode, env.windowed != 0, system.scaledWindow != 0, true);
    deviceLost = false;
  }
  drawTick = tick;
  services.snapshotFrame(idle);
  // A movie that ends or stops while another stage runs is seen as ended too.
  moviePlaying = video->m_playing;
  if (services.buildFonts && !services.buildFonts(idle)) errors().ShowByKey("drwLoadFontFailure");
  drawGate.Close();
  if (!services.startDrawThread(idle)) drawGate.Open();
}

// The layer switches the frame's settings are copied from.
void CQuillon::SetMessageLayerVisible(bool on) {
  layerFlags[kLayerMessage] = on;
}
void CQuillon::SetCharacterLayerVisible(bool on) {
  layerFlags[kLayerCharacter] = on;
}
void CQuillon::SetCutInLayerVisible(bool on) {
  layerFlags[kLayerCutIn] = on;
}
void CQuillon::SetUpperItemLayerVisible(bool on) {
  layerFlags[kLayerUpperItems] = on;
}
void CQuillon::SetLowerItemLayerVisible(bool on) {
  layerFlags[kLayerLowerItems] = on;
}
void CQuillon::ShowBackgroundLayer(bool /*ignored*/) {
  layerFlags[kLayerBackground] = 1;
}
void CQuillon::SetDrawPaused(bool paused) {
  drawPaused = paused;
}

// The capture slot is made again at the screen's size before the last frame is copied into it.
bool CQuillon::SnapshotScreen() {
  const CDD9Texture& shown = images[kCaptureSlot];
  if (shown.GetDisplayWidth() != env.screenWidth && shown.GetDisplayHeight() != env.screenHeight) {
    const DrawIdle idle = WaitForDrawThread();
    CDD9Texture& slot = images.At(idle, kCaptureSlot);
    slot.Release();
    // A render target: the device copies its picture into render targets only.
    slot.CreateClamped(&d3d.Edit(idle), env.screenWidth, env.screenHeight, false, true,
                       plat::gpu::kFormatX8R8G8B8);
  }
  return CaptureScreen(kCaptureSlot);
}
