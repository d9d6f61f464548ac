// The application object's side of the main window: what the window's messages do to the game,
// the thumbnail buttons' records, the window's creation and the screen-mode key.
#include "app/main_wnd.h"
#include "app/quillon.h"
#include "platform/text/text.h"

namespace {

struct ThumbButtonDef {
  int32_t id;
  int32_t icon;
  const char* tooltipKey;
};
constexpr ThumbButtonDef kThumbButtons[kThumbButtonCount] = {
    {kCommandAuto, 115, "tbAuto"},
    {kCommandSkip, 116, "tbSkip"},
    {kCommandStop, 117, "tbStop"},
};

}  // namespace

void CQuillon::MakeThumbButtons(bool adding, ThumbButton out[kThumbButtonCount]) const {
  uint32_t flags[kThumbButtonCount];
  ThumbButtonFlags(game.stage, autoMode != 0, skipMode != 0, adding, flags);
  for (int i = 0; i < kThumbButtonCount; ++i) {
    ThumbButton& b = out[i];
    b = ThumbButton{};
    b.id = kThumbButtons[i].id;
    b.mask = (adding ? kThumbMaskIcon : kThumbMaskBitmap) | kThumbMaskTooltip | kThumbMaskFlags;
    if (adding) {
      b.icon = kThumbButtons[i].icon;
    } else {
      b.bitmap = uint32_t(i);
    }
    b.tooltip = plat::utf8_to_utf16(GetMessageText(kThumbButtons[i].tooltipKey).GetString());
    if (b.tooltip.size() > size_t(kThumbTooltipUnits - 1)) {
      size_t n = kThumbTooltipUnits - 1;
      // Never keep the first half of a surrogate pair alone.
      if (b.tooltip[n - 1] >= 0xD800 && b.tooltip[n - 1] <= 0xDBFF) --n;
      b.tooltip.resize(n);
    }
    b.flags = flags[i];
  }
}

void CQuillon::AddThumbButtons() {
  // The desktop has no taskbar that shows thumbnail buttons: the records go nowhere.
  MakeThumbButtons(true, thumbButtons);
  mainWnd.ClearWindowCommands();
}

void CQuillon::UpdateThumbButtons() {
  MakeThumbButtons(false, thumbButtons);
  mainWnd.ClearWindowCommands();
}

bool CQuillon::CreateMainWindow() {
  mainWindow = mainWnd.Create(m_hInstance, env.screenWidth, env.screenHeight);
  return mainWindow != nullptr;
}

void CQuillon::ToggleScreenMode() {
  if (!services.changeScreenMode) return;
  // Between the framed window and the scaled borderless window; from exclusive full screen
  // back to the framed window.
  switch (system.displayMode) {
    case 0:
      services.changeScreenMode(true, true, false);
      system.displayMode = 2;
      break;
    case 1:
    case 2:
      services.changeScreenMode(true, false, false);
      system.displayMode = 0;
      system.scaledWindow = 0;
      break;
    default:
      break;
  }
}

// --- the main window's messages ---------------------------------------------------------------

std::u16string CQuillon::WindowTitle() const {
  return MakeWindowTitle(env.displayTitle.GetString(), env.version.GetString(), productVersion,
                         content.patchVersion);
}

void CQuillon::OnTaskbarButtonMade() {
  AddThumbButtons();
}

void CQuillon::OnWindowDestroying() {
  CallService(services.cleanup);
}

void CQuillon::OnWindowGone() {
  mainWindow = nullptr;
}

void CQuillon::OnWindowActivated(bool active) {
  if (active) {
    inputControl.keyboard().Acquire();
    inputControl.mouse().Acquire();
  } else {
    inputControl.keyboard().Unacquire();
    inputControl.mouse().Unacquire();
  }
}

void CQuillon::OnCloseRequested() {
  RequestQuit(false);
}

void CQuillon::OnScreenModeKey() {
  if (!ScreenModeChangeBlocked(game.stage)) ToggleScreenMode();
}

void CQuillon::OnMaximiseCommand() {
  if (ScreenModeChangeBlocked(game.stage) || !services.changeScreenMode) return;
  services.changeScreenMode(true, true, false);
  env.windowed = 1;
  system.displayMode = 2;
}

void CQuillon::OnRestoreCommand() {
  // Restoring from the taskbar after minimising in exclusive full screen takes the full screen
  // back.
  if (env.windowed == 0 && services.changeScreenMode)
    services.changeScreenMode(false, system.scaledWindow != 0, false);
}

plat::LResult CQuillon::OnGestureMessage(plat::WindowHandle window, uint32_t message,
                                         plat::WParam wParam, plat::LParam lParam) {
  return inputControl.touch().OnGesture(window, message, wParam, lParam);
}

plat::LResult CQuillon::OnTouchMessage(plat::WindowHandle window, uint32_t message,
                                       plat::WParam wParam, plat::LParam lParam) {
  return inputControl.touch().OnTouch(window, message, wParam, lParam);
}

void CQuillon::OnPointerMoved() {
  pointerShapes.Show(cursorIndex);
}

void CQuillon::OnMovieEvents() {
  video.ProcessGraphEvents();
}

int32_t CQuillon::DisplayMode() const {
  return system.displayMode;
}
