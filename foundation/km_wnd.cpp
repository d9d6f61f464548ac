// CKMWnd and CKMWndU over the window layer. Narrow texts are CP932 and are converted at this
// boundary; the window layer itself keeps UTF-16 titles.
#include "foundation/km_wnd.h"

#include <cstring>
#include <string>

#include "platform/dialog/dialog.h"
#include "platform/text/text.h"

namespace {

// A null text gives an empty string, so callers may pass a missing title or caption straight
// through.
std::u16string FromAnsi(const char* text) {
  std::u16string out;
  if (text) plat::cp932_to_utf16(text, out);
  return out;
}

std::string ToAnsi(const std::u16string& text) {
  std::string out;
  plat::utf16_to_cp932(text, out);
  return out;
}

size_t Length16(const char16_t* s) {
  size_t n = 0;
  if (s)
    while (s[n]) ++n;
  return n;
}

// Copies at most size - 1 units and then terminates. The size must be at least 1, because size - 1
// is unsigned and would wrap at 0. A null src leaves an empty string.
void Copy16(char16_t* dst, size_t size, const char16_t* src) {
  size_t n = std::min(Length16(src), size - 1);
  std::memcpy(dst, src, n * sizeof(char16_t));
  dst[n] = 0;
}

// Copies CP932 text into a buffer of size bytes without splitting a double-byte character.
int CopyAnsi(char* buffer, int size, const std::string& text) {
  if (!buffer || size <= 0) return 0;
  // One byte is kept back for the terminator. With size 4 and two double-byte characters, limit is
  // 3: the first step brings n to 2, the second would need 4, so the loop stops and 2 bytes are
  // copied and returned.
  size_t limit = size_t(size) - 1, n = 0;
  while (n < text.size()) {
    // A lead byte that is the last byte of the text has no partner, so it counts as a single byte
    // and the step cannot run past the end.
    size_t step =
        plat::is_cp932_lead_byte(static_cast<unsigned char>(text[n])) && n + 1 < text.size() ? 2
                                                                                             : 1;
    if (n + step > limit) break;
    n += step;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return int(n);
}

// Neither a sizing border nor a maximize box is included, so the client size given to Create is
// what the user keeps unless PreCreateWindow changes the style.
constexpr uint32_t kWindowStyle =
    plat::WS_OVERLAPPED | plat::WS_CAPTION | plat::WS_SYSMENU | plat::WS_MINIMIZEBOX;  // 0xCA0000
constexpr uint32_t kClassStyle =
    plat::CS_VREDRAW | plat::CS_HREDRAW | plat::CS_OWNDC | plat::CS_BYTEALIGNCLIENT;

// Rounds bytes up to whole pointer-sized words. With 8-byte pointers, 1 and 8 both give 1 and 9
// gives 2; zero or negative gives 0.
int ExtraWords(int bytes) {
  if (bytes <= 0) return 0;
  return int((size_t(bytes) + sizeof(void*) - 1) / sizeof(void*));
}

// Names as the window layer takes them: narrow class names pass as they are (they are ASCII),
// wide ones become UTF-8; titles are UTF-16.
std::string LayerClassName(const char* name) {
  return name ? name : "";
}
std::string LayerClassName(const char16_t* name) {
  return plat::utf16_to_utf8(name ? name : u"");
}
std::u16string LayerTitle(const char* text) {
  return FromAnsi(text);
}
std::u16string LayerTitle(const char16_t* text) {
  return text ? std::u16string(text) : std::u16string();
}

// The class record both kinds of window register unless a hook changes it.
template <typename Char>
KMWndClass<Char> DefaultClass(plat::WindowProc proc, void* instance, const Char* className) {
  KMWndClass<Char> wc;
  wc.style = kClassStyle;
  wc.proc = proc;
  // Room for one pointer: RouteMessage keeps the address of the window's object at index 0. A
  // registration hook may ask for more but must not go below this.
  wc.windowExtra = int(sizeof(void*));
  wc.instance = instance;
  wc.cursor = plat::Cursor::arrow;
  wc.background = kColorWindowBrush;
  // Only the pointer is stored, so the name has to stay valid until the class has been registered.
  wc.className = className;
  return wc;
}

// Translates the record field by field for the window layer. The size, classExtra and menuName
// fields are not passed on, so setting them in a hook has no effect here.
template <typename Char>
plat::RegisterResult RegisterClassRecord(const KMWndClass<Char>& wc) {
  plat::WindowClass pc;
  pc.style = wc.style;
  pc.proc = wc.proc;
  pc.extra_words = ExtraWords(wc.windowExtra);
  pc.instance = wc.instance;
  pc.icon = wc.icon;
  pc.small_icon = wc.smallIcon;
  pc.cursor = wc.cursor;
  pc.background = wc.background;
  pc.name = LayerClassName(wc.className);
  return plat::register_class(pc);
}

// Makes the window; the layer hands the record itself to WM_NCCREATE.
template <typename Char>
plat::WindowHandle CreateFromRecord(const KMCreateStruct<Char>& cs) {
  plat::CreateStruct pc;
  pc.create_params = cs.createParams;
  pc.instance = cs.instance;
  pc.menu = cs.menu;
  pc.parent = cs.parent;
  pc.cy = cs.cy;
  pc.cx = cs.cx;
  pc.y = cs.y;
  pc.x = cs.x;
  pc.style = cs.style;
  pc.name = LayerTitle(cs.name);
  pc.class_name = LayerClassName(cs.className);
  pc.ex_style = cs.exStyle;
  // The address of the caller's record goes along with the layer's own one, and RouteMessage reads
  // it back with the same Char type. The record is a local of the creating method, so handlers
  // must not keep the pointer once creation has returned.
  return plat::create_window(pc, &cs);
}

}  // namespace

// --- CKMWnd ------------------------------------------------------------------------------------

CKMWnd::CKMWnd() {
  // Every object starts with this same class name. A derived window that needs its own class
  // record has to put another name here before creating the window.
  std::strcpy(m_className, "KMWndClass");
  m_title[0] = 0;
}

CKMWnd::~CKMWnd() = default;

bool CKMWnd::RegisterFromRecord(const KMWndClassA& wc, bool acceptExisting) {
  const plat::RegisterResult r = RegisterClassRecord(wc);
  if (r == plat::RegisterResult::registered) return true;
  return acceptExisting && r == plat::RegisterResult::already_exists;
}

void CKMWnd::PlaceCentred(int clientWidth, int clientHeight, uint32_t style, int* x, int* y,
                          int* cx, int* cy) {
  // Only the width is tested: with CW_USEDEFAULT the height argument is ignored and the layer is
  // left to choose position and size.
  if (clientWidth == plat::CW_USEDEFAULT) {
    *x = *cx = *cy = plat::CW_USEDEFAULT;
    *y = 0;
    return;
  }
  plat::Rect r{0, 0, clientWidth, clientHeight};
  // Grows the client area by the frame and caption the style calls for. If they add 6 and 28, a
  // 640 by 480 client becomes 646 by 508, and on a 1920 by 1080 screen at the origin the window
  // lands at x 637, y 286.
  plat::adjust_window_rect(&r, style, false, 0);
  *cx = r.width();
  *cy = r.height();
  std::vector<plat::DisplayInfo> screens = plat::displays();
  int sw = 0, sh = 0, sx = 0, sy = 0;
  if (!screens.empty()) {
    sx = screens[0].x;
    sy = screens[0].y;
    sw = screens[0].width;
    sh = screens[0].height;
  }
  *x = sx + (sw - *cx) / 2;
  *y = sy + (sh - *cy) / 2;
}

plat::WindowHandle CKMWnd::CreateFromStruct(const KMCreateStructA& cs) {
  return CreateFromRecord(cs);
}

// Registers the class, works out the rectangle and makes the window, calling PreRegisterClass and
// PreCreateWindow just before the step each one can influence. Returns null if registration fails.
plat::WindowHandle CKMWnd::Create(void* instance, int clientWidth, int clientHeight) {
  m_hInstance = instance;
  // An object makes one window at most: while a handle is held, a further call returns it and only
  // the instance is updated.
  if (m_hWnd) return m_hWnd;
  KMWndClassA wc = DefaultClass(&CKMWnd::StaticWindowProc, instance, m_className);
  PreRegisterClass(&wc);
  // An existing class is accepted because objects share the default class name; otherwise the
  // second window created this way would fail.
  if (!RegisterFromRecord(wc, true)) return nullptr;

  KMCreateStructA cs;
  PlaceCentred(clientWidth, clientHeight, kWindowStyle, &cs.x, &cs.y, &cs.cx, &cs.cy);
  cs.createParams = this;
  cs.instance = instance;
  cs.style = kWindowStyle;
  cs.name = m_title;
  cs.className = m_className;
  // Runs last so the hook sees the finished record and can change any of it. It must leave
  // createParams alone, since RouteMessage takes the object's address from there.
  PreCreateWindow(&cs);
  // RouteMessage has already set m_hWnd during WM_NCCREATE, so handlers that run inside this call
  // can use it. The assignment then makes the member agree with what creation returned.
  m_hWnd = CreateFromStruct(cs);
  return m_hWnd;
}

// Creates from a caller's record, filling in the object's own class name and title where the
// record has none. The class registered is the one named by m_className, even when the record
// names another class for the window.
plat::WindowHandle CKMWnd::CreateEx(const KMCreateStructA* in) {
  if (!in) return nullptr;
  m_hInstance = in->instance;
  if (m_hWnd) return m_hWnd;
  KMWndClassA wc = DefaultClass(&CKMWnd::StaticWindowProc, in->instance, m_className);
  PreRegisterClass(&wc);
  // Unlike Create, this fails when the class name is already registered, so m_className must be
  // new.
  if (!RegisterFromRecord(wc, false)) return nullptr;
  // Works on a copy, so the caller's record stays as it was. Its createParams value is not
  // delivered, because the object's address replaces it.
  KMCreateStructA cs = *in;
  cs.createParams = this;
  if (!cs.className) cs.className = m_className;
  if (!cs.name) cs.name = m_title;
  PreCreateWindow(&cs);
  m_hWnd = CreateFromStruct(cs);
  return m_hWnd;
}

template <class Wnd>
plat::LResult CKMWnd::RouteMessage(plat::WindowHandle wnd, uint32_t message, plat::WParam wParam,
                                   plat::LParam lParam) {
  if (message == plat::WM_NCCREATE) {
    // The record's character type comes from Wnd, so the procedure registered for a class must
    // match the kind of record its windows are created from.
    auto* cs = reinterpret_cast<const KMCreateStruct<typename Wnd::CreateChar>*>(lParam);
    auto* self = static_cast<Wnd*>(cs->createParams);
    self->m_hWnd = wnd;
    // From here on the window finds its object through this slot. It is a plain pointer, so the
    // object has to outlive the window.
    plat::set_window_long(wnd, 0, reinterpret_cast<intptr_t>(self));
    return self->WindowProc(message, wParam, lParam);
  }
  auto* self = reinterpret_cast<Wnd*>(plat::get_window_long(wnd, 0));
  // Messages that arrive before WM_NCCREATE find an empty slot and get default handling; Win32
  // sends WM_GETMINMAXINFO that early, for example.
  if (!self) return plat::def_window_proc(wnd, message, wParam, lParam);
  // Kept for OnSetCursor, which is given only lParam but must pass both values on. Any nested
  // message to the same window overwrites them, so they describe the latest message, not
  // necessarily the one still being handled.
  self->m_savedWParam = wParam;
  self->m_savedLParam = lParam;
  return self->WindowProc(message, wParam, lParam);
}

plat::LResult CKMWnd::StaticWindowProc(plat::WindowHandle wnd, uint32_t message,
                                       plat::WParam wParam, plat::LParam lParam) {
  return RouteMessage<CKMWnd>(wnd, message, wParam, lParam);
}

// Only stores the handle. The window's slot and procedure are untouched, so attaching does not
// route its messages to this object. A null handle is refused and the current one kept.
int CKMWnd::Attach(plat::WindowHandle wnd) {
  if (!wnd) return 0;
  m_hWnd = wnd;
  return 1;
}

int CKMWnd::DestroyWindow() {
  return m_hWnd && plat::destroy_window(m_hWnd) ? 1 : 0;
}

plat::WindowHandle CKMWnd::GetHwnd() {
  return m_hWnd;
}

void* CKMWnd::GetIcon(int big) {
  if (!m_hWnd) return nullptr;
  return reinterpret_cast<void*>(SendMessage(plat::WM_GETICON, plat::WParam(big), 0));
}

void* CKMWnd::SetIcon(void* icon, int big) {
  if (!m_hWnd) return nullptr;
  return reinterpret_cast<void*>(
      SendMessage(plat::WM_SETICON, plat::WParam(big), reinterpret_cast<plat::LParam>(icon)));
}

// The window layer has no menus: windows never carry one.
void* CKMWnd::GetMenu() {
  return nullptr;
}
void* CKMWnd::GetSystemMenu(int) {
  return nullptr;
}
// Succeeds only for removing a menu, that is a null menu on an existing window; any real menu is
// refused.
int CKMWnd::SetMenu(void* menu) {
  return m_hWnd && !menu ? 1 : 0;
}

void* CKMWnd::GetFont() {
  if (!m_hWnd) return nullptr;
  return reinterpret_cast<void*>(SendMessage(plat::WM_GETFONT, 0, 0));
}

// The message is posted, not sent, so the font takes effect only when the queue is processed and
// must stay valid until then. The result is 1 even without a window.
int CKMWnd::SetFont(void* font, int redraw) {
  if (m_hWnd)
    plat::post_message(m_hWnd, plat::WM_SETFONT, reinterpret_cast<plat::WParam>(font),
                       plat::LParam(redraw));
  return 1;
}

int CKMWnd::SetWindowPos(plat::WindowHandle insertAfter, int x, int y, int cx, int cy,
                         uint32_t flags) {
  return m_hWnd && plat::set_window_pos(m_hWnd, insertAfter, x, y, cx, cy, flags) ? 1 : 0;
}

int CKMWnd::MoveWindow(int x, int y, int width, int height, int repaint) {
  return m_hWnd && plat::move_window(m_hWnd, x, y, width, height, repaint != 0) ? 1 : 0;
}

int CKMWnd::ShowWindow(int showCommand) {
  return m_hWnd && plat::show_window(m_hWnd, showCommand) ? 1 : 0;
}

int CKMWnd::UpdateWindow() {
  return m_hWnd && plat::update_window(m_hWnd) ? 1 : 0;
}

int CKMWnd::InvalidateRect(const plat::Rect* rect, int erase) {
  return m_hWnd && plat::invalidate_rect(m_hWnd, rect, erase != 0) ? 1 : 0;
}

// Without a window nothing changes and the currently active window is returned; SetFocus and
// SetCapture follow the same pattern.
plat::WindowHandle CKMWnd::SetActiveWindow() {
  if (!m_hWnd) return plat::get_active_window();
  return plat::set_active_window(m_hWnd);
}

int CKMWnd::SetForegroundWindow() {
  return m_hWnd && plat::set_foreground_window(m_hWnd) ? 1 : 0;
}

plat::WindowHandle CKMWnd::SetFocus() {
  if (!m_hWnd) return plat::get_focus();
  return plat::set_focus(m_hWnd);
}

int CKMWnd::CenterWindow() {
  if (!m_hWnd) return 0;
  plat::Rect area = plat::work_area();
  int areaWidth = area.width();
  // Taking the caption height off the area places the window half a caption higher. With a 1040
  // high area, a caption of 20 and a window 508 high, y is (1020 - 508) / 2 = 256.
  int areaHeight = area.height() - plat::caption_height();
  plat::Rect r;
  if (!plat::get_window_rect(m_hWnd, &r)) return 0;
  int x = (areaWidth - r.width()) / 2;
  int y = (areaHeight - r.height()) / 2;
  return MoveWindow(x, y, r.width(), r.height(), 1);
}

int CKMWnd::GetWindowRect(plat::Rect* rect) {
  return m_hWnd && plat::get_window_rect(m_hWnd, rect) ? 1 : 0;
}

int CKMWnd::GetClientRect(plat::Rect* rect) {
  return m_hWnd && plat::get_client_rect(m_hWnd, rect) ? 1 : 0;
}

int CKMWnd::ClientToScreen(plat::Point* point) {
  return m_hWnd && plat::client_to_screen(m_hWnd, point) ? 1 : 0;
}

int CKMWnd::ClientToScreenRect(plat::Rect* rect) {
  if (!m_hWnd || !rect) return 0;
  // Both corners are converted in local points and written back only when both succeed, so a
  // failure leaves the caller's rectangle unchanged.
  plat::Point a{rect->left, rect->top}, b{rect->right, rect->bottom};
  if (!plat::client_to_screen(m_hWnd, &a) || !plat::client_to_screen(m_hWnd, &b)) return 0;
  *rect = {a.x, a.y, b.x, b.y};
  return 1;
}

int CKMWnd::ScreenToClient(plat::Point* point) {
  return m_hWnd && plat::screen_to_client(m_hWnd, point) ? 1 : 0;
}

int CKMWnd::ScreenToClientRect(plat::Rect* rect) {
  if (!m_hWnd || !rect) return 0;
  plat::Point a{rect->left, rect->top}, b{rect->right, rect->bottom};
  if (!plat::screen_to_client(m_hWnd, &a) || !plat::screen_to_client(m_hWnd, &b)) return 0;
  *rect = {a.x, a.y, b.x, b.y};
  return 1;
}

void* CKMWnd::GetDC() {
  return m_hWnd;
}
void* CKMWnd::GetWindowDC() {
  return m_hWnd;
}
// Nothing is released, as the token is just the window handle; any non-null dc is accepted while
// there is a window.
int CKMWnd::ReleaseDC(void* dc) {
  return m_hWnd && dc ? 1 : 0;
}

int CKMWnd::PostMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  return m_hWnd && plat::post_message(m_hWnd, message, wParam, lParam) ? 1 : 0;
}

plat::LResult CKMWnd::SendMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  if (!m_hWnd) return 0;
  // Narrow text messages carry CP932; the window layer's default handling expects UTF-16.
  if (message == plat::WM_SETTEXT) {
    // The converted text lives until send_message returns, which is long enough for a synchronous
    // call. PostMessage does no such conversion and passes lParam on as it is.
    std::u16string text = FromAnsi(reinterpret_cast<const char*>(lParam));
    return plat::send_message(m_hWnd, message, wParam,
                              reinterpret_cast<plat::LParam>(text.c_str()));
  }
  // Answered here from the stored title, so the request never reaches WindowProc and an override
  // there will not see it.
  if (message == plat::WM_GETTEXT)
    return CopyAnsi(reinterpret_cast<char*>(lParam), int(wParam),
                    ToAnsi(plat::get_window_text(m_hWnd)));
  return plat::send_message(m_hWnd, message, wParam, lParam);
}

int CKMWnd::GetWindowTextLength() {
  if (!m_hWnd) return 0;
  // Counts CP932 bytes after conversion, so a double-byte character counts as 2. A buffer for
  // GetWindowText needs one more for the terminator.
  return int(ToAnsi(plat::get_window_text(m_hWnd)).size());
}

int CKMWnd::GetWindowText(char* buffer, int size) {
  if (!m_hWnd) return 0;
  return CopyAnsi(buffer, size, ToAnsi(plat::get_window_text(m_hWnd)));
}

int CKMWnd::SetWindowTextArgs(const char* format, const FormatArg* args, size_t count) {
  if (!m_hWnd) return 0;
  char buffer[1024];
  // Starts as an empty string so that a null format clears the title.
  buffer[0] = 0;
  if (format) FormatArgList(buffer, sizeof buffer, format, args, count);
  return plat::set_window_text(m_hWnd, FromAnsi(buffer)) ? 1 : 0;
}

int CKMWnd::ReleaseCapture() {
  return m_hWnd && plat::release_capture() ? 1 : 0;
}

plat::WindowHandle CKMWnd::SetCapture() {
  if (!m_hWnd) return plat::get_capture();
  return plat::set_capture(m_hWnd);
}

// Turns the common messages into handler calls and leaves the rest to default handling. An
// override should pass what it does not handle to this method, or the handlers stop being called.
plat::LResult CKMWnd::WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  switch (message) {
    case plat::WM_CREATE:
      return OnCreate(reinterpret_cast<KMCreateStructA*>(lParam));
    case plat::WM_DESTROY:
      OnDestroy();
      return 0;
    case plat::WM_PAINT:
      // Painting is bracketed here, so OnPaint overrides must not begin or end it themselves. They
      // receive the window handle, the same token GetDC returns.
      plat::begin_paint(m_hWnd, nullptr);
      OnPaint(m_hWnd);
      plat::end_paint(m_hWnd);
      return 0;
    case plat::WM_SETCURSOR:
      return OnSetCursor(lParam);
    case plat::WM_NOTIFY:
      OnNotify(wParam, lParam);
      return 0;
    default:
      return plat::def_window_proc(m_hWnd, message, wParam, lParam);
  }
}

int CKMWnd::OnCreate(KMCreateStructA*) {
  return 1;
}
// Destroying the window ends the message loop by default. A secondary window whose closing should
// not quit the program has to override this.
void CKMWnd::OnDestroy() {
  plat::post_quit_message(0);
}
void CKMWnd::OnPaint(void*) {}

plat::LResult CKMWnd::OnSetCursor(plat::LParam) {
  // Rebuilds the original message from the saved parameters and ignores the argument, so it is
  // only meaningful while WM_SETCURSOR is being handled.
  return plat::def_window_proc(m_hWnd, plat::WM_SETCURSOR, m_savedWParam, m_savedLParam);
}

void CKMWnd::OnNotify(plat::WParam, plat::LParam) {}
void CKMWnd::PreCreateWindow(KMCreateStructA*) {}
void CKMWnd::PreRegisterClass(KMWndClassA*) {}

int CKMWnd::MessageBox(const char* text, const char* caption, uint32_t type) {
  if (!m_hWnd) return 0;
  return plat::message_box(m_hWnd, FromAnsi(text), FromAnsi(caption), type);
}

// --- CKMWndU -----------------------------------------------------------------------------------

CKMWndU::CKMWndU() {
  Copy16(m_classNameW, 80, u"KMWndClassU");
  m_titleW[0] = 0;
}

CKMWndU::~CKMWndU() = default;

// Only prepares the record; CreateExW registers the class, runs the wide hooks and makes the
// window.
plat::WindowHandle CKMWndU::Create(void* instance, int clientWidth, int clientHeight) {
  m_hInstance = instance;
  if (m_hWnd) return m_hWnd;
  KMCreateStructW cs;
  PlaceCentred(clientWidth, clientHeight, kWindowStyle, &cs.x, &cs.y, &cs.cx, &cs.cy);
  cs.createParams = this;
  cs.instance = instance;
  cs.style = kWindowStyle;
  cs.name = m_titleW;
  cs.className = m_classNameW;
  return CreateExW(&cs);
}

plat::WindowHandle CKMWndU::CreateExW(const KMCreateStructW* in) {
  if (!in) return nullptr;
  m_hInstance = in->instance;
  if (m_hWnd) return m_hWnd;
  // The wide procedure is registered so that RouteMessage reads the creation record as UTF-16 and
  // casts createParams back to CKMWndU.
  KMWndClassW wc = DefaultClass(&CKMWndU::StaticWindowProcW, in->instance, m_classNameW);
  PreRegisterClassW(&wc);
  // An already registered class counts as failure, also for Create, which comes through here. Each
  // window therefore needs a class name not yet in use, set in m_classNameW beforehand.
  if (RegisterClassRecord(wc) != plat::RegisterResult::registered) return nullptr;

  KMCreateStructW cs = *in;
  cs.createParams = this;
  if (!cs.className) cs.className = m_classNameW;
  if (!cs.name) cs.name = m_titleW;
  PreCreateWindowW(&cs);
  m_hWnd = CreateFromRecord(cs);
  return m_hWnd;
}

plat::LResult CKMWndU::StaticWindowProcW(plat::WindowHandle wnd, uint32_t message,
                                         plat::WParam wParam, plat::LParam lParam) {
  return RouteMessage<CKMWndU>(wnd, message, wParam, lParam);
}

int CKMWndU::PostMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  return m_hWnd && plat::post_message(m_hWnd, message, wParam, lParam) ? 1 : 0;
}

// Sends everything unchanged: text messages already carry UTF-16 here, so the CP932 conversion of
// the base class must not run.
plat::LResult CKMWndU::SendMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  return m_hWnd ? plat::send_message(m_hWnd, message, wParam, lParam) : 0;
}

int CKMWndU::GetWindowTextLength() {
  // Counts UTF-16 units, so a character outside the basic plane counts as 2.
  return m_hWnd ? int(plat::get_window_text(m_hWnd).size()) : 0;
}

plat::LResult CKMWndU::WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) {
  // Caught before the base class, which would read the record as a narrow one and call OnCreate.
  // All other messages share the base dispatch and its virtual handlers.
  if (message == plat::WM_CREATE) return OnCreateW(reinterpret_cast<KMCreateStructW*>(lParam));
  return CKMWnd::WindowProc(message, wParam, lParam);
}

plat::LResult CKMWndU::OnSetCursor(plat::LParam) {
  return plat::def_window_proc(m_hWnd, plat::WM_SETCURSOR, m_savedWParam, m_savedLParam);
}

int CKMWndU::GetWindowTextW(char16_t* buffer, int size) {
  if (!m_hWnd || !buffer || size <= 0) return 0;
  std::u16string t = plat::get_window_text(m_hWnd);
  // With size 3 and a title of one plain character plus a surrogate pair, n starts at 2, the unit
  // before the cut is a high surrogate, and n drops to 1. The result is that one character and a
  // terminator.
  size_t n = std::min(t.size(), size_t(size) - 1);
  // Never end on the first half of a surrogate pair.
  if (n > 0 && n < t.size() && t[n - 1] >= 0xD800 && t[n - 1] <= 0xDBFF) --n;
  std::memcpy(buffer, t.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return int(n);
}

int CKMWndU::SetWindowTextWArgs(const char16_t* format, const FormatArg* args, size_t count) {
  if (!m_hWnd) return 0;
  char16_t buffer[1024];
  buffer[0] = 0;
  // The limit is in char16_t units, not bytes, so it must match the length of the array above. A
  // null format leaves the buffer empty and clears the title.
  if (format) FormatArgList(buffer, 1024, format, args, count);
  return plat::set_window_text(m_hWnd, buffer) ? 1 : 0;
}

int CKMWndU::OnCreateW(KMCreateStructW*) {
  return 1;
}
void CKMWndU::PreCreateWindowW(KMCreateStructW*) {}
void CKMWndU::PreRegisterClassW(KMWndClassW*) {}

int CKMWndU::MessageBoxW(const char16_t* text, const char16_t* caption, uint32_t type) {
  if (!m_hWnd) return 0;
  // Null text or caption is replaced by an empty string, since the layer's strings cannot be built
  // from a null pointer.
  return plat::message_box(m_hWnd, text ? text : u"", caption ? caption : u"", type);
}
