// CMainWnd, the game's one top-level window: its title, the letterbox bars, the messages the
// game handles outside its frame, and the queue of window commands; the thumbnail-button records.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "app/draw_idle.h"
#include "foundation/km_wnd.h"
#include "platform/window/window.h"

class CD3D9;
class DrawGate;

// What the main window's messages do to the game it shows. The window knows only this, the
// device it repaints from and the draw gate; the application object answers.
class MainWindowHost {
 public:
  // The title the window takes once it is made.
  virtual std::u16string WindowTitle() const = 0;
  // The taskbar made the window's button: the thumbnail buttons can be added.
  virtual void OnTaskbarButtonMade() = 0;
  // The window is about to be destroyed; then it is gone.
  virtual void OnWindowDestroying() = 0;
  virtual void OnWindowGone() = 0;
  // The window became active (true) or inactive (false).
  virtual void OnWindowActivated(bool active) = 0;
  // The user asked the window to close.
  virtual void OnCloseRequested() = 0;
  // Alt+Enter.
  virtual void OnScreenModeKey() = 0;
  // The maximise and restore commands of the window's menu.
  virtual void OnMaximiseCommand() = 0;
  virtual void OnRestoreCommand() = 0;
  // Gesture and touch messages, handed on whole.
  virtual plat::LResult OnGestureMessage(plat::WindowHandle window, uint32_t message,
                                         plat::WParam wParam, plat::LParam lParam) = 0;
  virtual plat::LResult OnTouchMessage(plat::WindowHandle window, uint32_t message,
                                       plat::WParam wParam, plat::LParam lParam) = 0;
  virtual void OnPointerMoved() = 0;
  // The movie graph has events waiting.
  virtual void OnMovieEvents() = 0;
  // 0 the framed window, 1 exclusive full screen, 2 the scaled borderless window.
  virtual int32_t DisplayMode() const = 0;

 protected:
  ~MainWindowHost() = default;
};

// Commands of the thumbnail buttons, which the interpreter maps to auto mode, skip mode and
// stopping both.
constexpr int32_t kCommandAuto = 200;
constexpr int32_t kCommandSkip = 201;
constexpr int32_t kCommandStop = 202;

class CMainWnd : public CKMWndU {
 public:
  CMainWnd(MainWindowHost& host, DrawGuarded<CD3D9>& d3d, const DrawGate& drawGate);
  ~CMainWnd() override;

  plat::LResult WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) override;
  void OnPaint(void* dc) override;
  int OnCreateW(KMCreateStructW* cs) override;
  void PreCreateWindowW(KMCreateStructW* cs) override;
  void PreRegisterClassW(KMWndClassW* wc) override;

  // The window-command queue: first in, first out; PopWindowCommand gives 0 when it is empty.
  void PushWindowCommand(int32_t id);
  int32_t PopWindowCommand();
  void ClearWindowCommands();

  // Keep the framed window inside the monitor while it is dragged.
  uint8_t moveLimit = 0;
  // The message the taskbar sends when the window's button exists; 0 where there is no
  // taskbar (then thumbnail buttons are never added).
  uint32_t taskbarMessage = 0;

 private:
  MainWindowHost& m_host;
  DrawGuarded<CD3D9>& m_d3d;
  const DrawGate& m_drawGate;
  // Filled by the window procedure from the taskbar's commands, read by the interpreter.
  std::deque<int32_t> m_commands;
};

// The window title: "<display title> Version: a.b.c.d [data ver:<version>]", followed by
// " Patch p/100.p%100" for a patch level above 0. displayTitle and version are CP932 text;
// productVersion holds the four numbers in bytes 0..3.
std::u16string MakeWindowTitle(const char* displayTitle, const char* version,
                               uint32_t productVersion, int32_t patchLevel);

// Where a dragged window may go. Outside the framed window (displayMode != 0) the window
// stays at (0, 0); with the move limit it is kept inside the monitor; else it goes anywhere.
void ClampMovingRect(plat::Rect* rect, int32_t displayMode, bool moveLimit,
                     const plat::Rect& monitor);

// The black bars beside (left and right) or above and below the game picture in the client
// area; the count of bars, 0 when the picture fills the client.
int LetterboxBars(const plat::Rect& client, const plat::Rect& game, plat::Rect bars[2]);

// Stages in which neither Alt+Enter nor maximising changes the screen mode.
bool ScreenModeChangeBlocked(int32_t stage);

// --- thumbnail buttons Auto, Skip and Stop
constexpr int kThumbButtonCount = 3;
constexpr uint32_t kThumbDisabled = 0x1;        // greyed out
constexpr uint32_t kThumbDismissOnClick = 0x2;  // enabled; a click closes the thumbnail
constexpr uint32_t kThumbMaskBitmap = 0x1;
constexpr uint32_t kThumbMaskIcon = 0x2;
constexpr uint32_t kThumbMaskTooltip = 0x4;
constexpr uint32_t kThumbMaskFlags = 0x8;
constexpr int kThumbTooltipUnits = 260;

struct ThumbButton {
  uint32_t mask = 0;
  int32_t id = 0;
  uint32_t bitmap = 0;  // image-list index (updates)
  int32_t icon = 0;     // icon resource number (adding)
  std::u16string tooltip;
  uint32_t flags = kThumbDisabled;
};

// The flags of Auto, Skip and Stop for the stage and play modes: adding enables buttons in the
// interpreter, choice and map stages, an update in the interpreter only.
void ThumbButtonFlags(int32_t stage, bool autoMode, bool skipMode, bool adding,
                      uint32_t flags[kThumbButtonCount]);
