// The main window: creation hooks, title, letterbox bars and the window procedure; the
// window-command queue and the thumbnail-button flags.
#include "app/main_wnd.h"

#include "app/draw_idle.h"
#include "app/game_state.h"
#include "foundation/format.h"
#include "foundation/util.h"
#include "media/graphics/d3d9.h"
#include "media/movie/vmr_video.h"
#include "platform/text/text.h"

namespace {

// Alt held with the key: bit 29 of a key message's lParam.
constexpr plat::LParam kAltDown = plat::LParam(1) << 29;
constexpr plat::WParam kEnter = 13;

// The id or state of WM_COMMAND and WM_ACTIVATE is in the low word only; the high word carries
// other data, such as the minimised flag, and would spoil a comparison of the whole value.
uint16_t LowWord(plat::WParam value) {
  return uint16_t(value & 0xFFFF);
}

}  // namespace

// --- pure helpers ------------------------------------------------------------------------------

std::u16string MakeWindowTitle(const char* displayTitle, const char* version,
                               uint32_t productVersion, int32_t patchLevel) {
  // The stored texts stay CP932; the title is formatted as UTF-8.
  const std::string title = plat::cp932_to_utf8(displayTitle ? displayTitle : "");
  const std::string data = plat::cp932_to_utf8(version ? version : "");
  const int major = int(productVersion & 0xFF), minor = int((productVersion >> 8) & 0xFF);
  const int build = int((productVersion >> 16) & 0xFF), revision = int(productVersion >> 24);
  char text[1024];
  size_t n;
  if (patchLevel > 0) {
    // The patch level counts hundredths, and %02d keeps the zero: 105 reads "Patch 1.05".
    n = size_t(FormatString(text, sizeof text, "%s Version: %d.%d.%d.%d [data ver:%s] Patch %d.%02d",
                            title.c_str(), major, minor, build, revision, data.c_str(),
                            patchLevel / 100, patchLevel % 100));
  } else {
    n = size_t(FormatString(text, sizeof text, "%s Version: %d.%d.%d.%d [data ver:%s]",
                            title.c_str(), major, minor, build, revision, data.c_str()));
  }
  // The length passes through Utf8CompleteLength because a long title can fill the buffer, and the
  // conversion should not meet part of a multi-byte character at its end.
  return plat::utf8_to_utf16(std::string_view(text, Utf8CompleteLength(text, n)));
}

// Changes the rectangle in place, which is how the WM_MOVING case steers the drag. The size is
// kept in each branch; only the position moves.
void ClampMovingRect(plat::Rect* rect, int32_t displayMode, bool moveLimit,
                     const plat::Rect& monitor) {
  if (!rect) return;
  if (displayMode != 0) {
    *rect = {0, 0, rect->width(), rect->height()};
    return;
  }
  if (!moveLimit) return;
  // On a monitor from 0 to 1920, a window from 1700 to 2000 gets dx = -80 and ends at 1920. The
  // right and bottom tests come last, so for a window larger than the monitor those edges win and
  // the left or top one may stay outside.
  int dx = 0, dy = 0;
  if (rect->left < monitor.left) dx = monitor.left - rect->left;
  if (rect->right > monitor.right) dx = monitor.right - rect->right;
  if (rect->top < monitor.top) dy = monitor.top - rect->top;
  if (rect->bottom > monitor.bottom) dy = monitor.bottom - rect->bottom;
  *rect = {rect->left + dx, rect->top + dy, rect->right + dx, rect->bottom + dy};
}

// For a client of 1920 x 1080 and a picture from x = 240 to 1680, the bars cover 0 to 240 and 1680
// to 1920 at full height. When the result is 0 the bars are left unwritten, so callers must go by
// the count.
int LetterboxBars(const plat::Rect& client, const plat::Rect& game, plat::Rect bars[2]) {
  if (game.left > 0) {
    bars[0] = {client.left, client.top, game.left, client.bottom};
    bars[1] = {game.right, client.top, client.right, client.bottom};
    return 2;
  }
  if (game.top > 0) {
    bars[0] = {client.left, client.top, client.right, game.top};
    bars[1] = {client.left, game.bottom, client.right, client.bottom};
    return 2;
  }
  return 0;
}

// A stage not listed allows the change, so a new stage that must hold the screen mode has to be
// added here. The host asks this before it acts on the key or on the maximise command.
bool ScreenModeChangeBlocked(int32_t stage) {
  switch (stage) {
    case kStageConfig:
    case kStagePopup:
    case kStageQuery:
    case kStageBossKey:
    case kStageMovie:
      return true;
    default:
      return false;
  }
}

void CMainWnd::PushWindowCommand(int32_t id) {
  m_commands.push_back(id);
}

// As 0 stands for an empty queue, 0 cannot serve as a command id.
int32_t CMainWnd::PopWindowCommand() {
  if (m_commands.empty()) return 0;
  const int32_t id = m_commands.front();
  m_commands.pop_front();
  return id;
}

// The host calls this whenever it rebuilds the button records, so clicks made on the earlier state
// of the buttons are dropped.
void CMainWnd::ClearWindowCommands() {
  m_commands.clear();
}

void ThumbButtonFlags(int32_t stage, bool autoMode, bool skipMode, bool adding,
                      uint32_t flags[kThumbButtonCount]) {
  // All three start disabled, so the early returns below leave valid flags. The indices 0 Auto, 1
  // Skip and 2 Stop match the host's button table.
  for (int i = 0; i < kThumbButtonCount; ++i) flags[i] = kThumbDisabled;
  const bool playing = autoMode || skipMode;
  if (adding) {
    if (stage != kStageScript && stage != kStageChoice && stage != kStageMap) return;
    // Adding and updating differ while a mode runs: with auto mode on, adding enables Skip and
    // Stop, but an update enables Stop alone.
    if (!autoMode) flags[0] = kThumbDismissOnClick;
    if (!skipMode) flags[1] = kThumbDismissOnClick;
    if (playing) flags[2] = kThumbDismissOnClick;
    return;
  }
  if (stage != kStageScript) return;
  if (!playing) {
    flags[0] = kThumbDismissOnClick;
    flags[1] = kThumbDismissOnClick;
  } else {
    flags[2] = kThumbDismissOnClick;
  }
}

// --- CMainWnd ----------------------------------------------------------------------------------

CMainWnd::CMainWnd(MainWindowHost& host, DrawGuarded<CD3D9>& d3d, const DrawGate& drawGate)
    : m_host(host), m_d3d(d3d), m_drawGate(drawGate) {}

CMainWnd::~CMainWnd() = default;

void CMainWnd::PreRegisterClassW(KMWndClassW* wc) {
  // The game sets the pointer shape itself every frame.
  wc->cursor = plat::Cursor::none;
}

void CMainWnd::PreCreateWindowW(KMCreateStructW* cs) {
  cs->style |= plat::WS_MINIMIZEBOX | plat::WS_MAXIMIZEBOX;
  // The desktop is the parent of a top-level window.
  cs->parent = nullptr;
}

int CMainWnd::OnCreateW(KMCreateStructW*) {
  // The program has no icon resources: the window keeps the desktop's default icon.
  plat::set_window_text(m_hWnd, m_host.WindowTitle());
  return 0;
}

void CMainWnd::OnPaint(void*) {
  // Without an adapter there is nothing to present or measure, so the method leaves before it
  // waits for the draw thread.
  if (m_d3d->GetAdapter() < 0) return;
  // The back buffer is the frame in hand's until it has presented it: a repaint shows the last
  // whole frame, never one half drawn, and never presents beside the draw thread.
  const DrawIdle idle = m_drawGate.Wait();
  // In the framed window the last frame is presented again; otherwise only the black bars are
  // painted and the picture's area is left alone.
  if (!m_d3d->IsFullscreenWindow()) {
    m_d3d.Edit(idle).Present();
    return;
  }
  plat::Rect client{}, monitor = m_d3d->GetMonitorRect();
  // The monitor's corner is converted to client coordinates and its size is kept. For a window
  // that covers a second monitor starting at x = 1920, the origin becomes (0, 0).
  plat::Point origin{monitor.left, monitor.top};
  plat::screen_to_client(m_hWnd, &origin);
  client = {origin.x, origin.y, origin.x + monitor.width(), origin.y + monitor.height()};
  plat::Rect bars[2];
  const int count = LetterboxBars(client, m_d3d->GetLetterboxRect(), bars);
  for (int i = 0; i < count; ++i) plat::fill_client_black(m_hWnd, bars[i]);
}

plat::LResult CMainWnd::WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  // The taskbar's message number is known only at run time, so it cannot be a case label. The test
  // against 0 keeps message 0 from matching where there is no taskbar.
  if (taskbarMessage != 0 && message == taskbarMessage) {
    m_host.OnTaskbarButtonMade();
    return 0;
  }
  switch (message) {
    case plat::WM_DESTROY:
      // The host cleans up first, while m_hWnd still names the window; the handle is cleared only
      // at WM_NCDESTROY.
      m_host.OnWindowDestroying();
      OnDestroy();
      return 0;
    case plat::WM_NCDESTROY:
      m_hWnd = nullptr;
      m_host.OnWindowGone();
      return 0;
    case plat::WM_ACTIVATE:
      switch (LowWord(wParam)) {
        case plat::WA_INACTIVE:
          m_host.OnWindowActivated(false);
          break;
        case plat::WA_ACTIVE:
          m_host.OnWindowActivated(true);
          break;
        default:  // activated by a click: the devices acquire again at their next poll
          break;
      }
      return 0;
    case plat::WM_CLOSE:
      // The message is not passed to the base class, whose usual answer is to destroy the window:
      // the host decides whether the game quits.
      m_host.OnCloseRequested();
      return 0;
    case plat::WM_SYSCHAR:
      if (wParam == kEnter && (lParam & kAltDown)) m_host.OnScreenModeKey();
      return 0;
    case plat::WM_COMMAND:
      PushWindowCommand(LowWord(wParam));
      return 0;
    case plat::WM_SYSCOMMAND:
      // The system uses the low four bits of wParam itself: a double click on the title bar sends
      // 0xF032, which must still match SC_MAXIMIZE, 0xF030.
      switch (wParam & 0xFFF0) {
        case plat::SC_MAXIMIZE:
          m_host.OnMaximiseCommand();
          return 0;
        case plat::SC_RESTORE:
          // The window is shown again before the host is told, because the host may switch
          // straight back to exclusive full screen.
          plat::show_window(m_hWnd, plat::SW_RESTORE);
          m_host.OnRestoreCommand();
          return 0;
        default:
          return CKMWndU::WindowProc(message, wParam, lParam);
      }
    case plat::WM_GESTURE:
      return m_host.OnGestureMessage(m_hWnd, message, wParam, lParam);
    case plat::WM_MOUSEMOVE:
      m_host.OnPointerMoved();
      return 0;
    case plat::WM_MOVING:
      // For WM_MOVING, lParam points to the window's proposed screen rectangle; what is written
      // there is where the window goes.
      ClampMovingRect(reinterpret_cast<plat::Rect*>(lParam), m_host.DisplayMode(), moveLimit != 0,
                      m_d3d->GetMonitorRect());
      return 0;
    case plat::WM_TOUCH:
      return m_host.OnTouchMessage(m_hWnd, message, wParam, lParam);
    case WM_GRAPHNOTIFY:
      m_host.OnMovieEvents();
      return 0;
    default:
      return CKMWndU::WindowProc(message, wParam, lParam);
  }
}
