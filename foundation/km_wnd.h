// CKMWnd and CKMWndU: objects that own one window, register their window class and receive
// the window's messages through virtual handlers that derived windows override.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/format.h"
#include "platform/window/window.h"

// What a window is created from: title and class name in CP932 (A) or UTF-16 (W).
template <typename Char>
struct KMCreateStruct {
  void* createParams = nullptr;
  void* instance = nullptr;
  void* menu = nullptr;
  plat::WindowHandle parent = nullptr;
  int cy = 0, cx = 0, y = 0, x = 0;
  uint32_t style = 0;
  const Char* name = nullptr;
  const Char* className = nullptr;
  uint32_t exStyle = 0;
};
using KMCreateStructA = KMCreateStruct<char>;
using KMCreateStructW = KMCreateStruct<char16_t>;

// The window-class record handed to the registration hooks.
template <typename Char>
struct KMWndClass {
  uint32_t size = 48;
  uint32_t style = 0;
  plat::WindowProc proc = nullptr;
  int classExtra = 0;
  int windowExtra = 0;  // bytes; rounded up to whole pointer-sized words
  void* instance = nullptr;
  void* icon = nullptr;
  plat::Cursor cursor = plat::Cursor::arrow;
  int background = 0;
  const Char* menuName = nullptr;
  const Char* className = nullptr;
  void* smallIcon = nullptr;
};
using KMWndClassA = KMWndClass<char>;
using KMWndClassW = KMWndClass<char16_t>;

// Background brush of the class: the system window colour.
constexpr int kColorWindowBrush = 5 + 1;

class CKMWnd {
 public:
  using CreateChar = char;  // of the create record its window procedure receives

  CKMWnd();
  virtual ~CKMWnd();

  virtual plat::WindowHandle CreateEx(const KMCreateStructA* cs);
  virtual plat::WindowHandle Create(void* instance, int clientWidth, int clientHeight);
  virtual int Attach(plat::WindowHandle wnd);
  virtual int DestroyWindow();
  virtual plat::WindowHandle GetHwnd();
  virtual void* GetIcon(int big);
  virtual void* SetIcon(void* icon, int big);
  virtual void* GetMenu();
  virtual void* GetSystemMenu(int revert);
  virtual int SetMenu(void* menu);
  virtual void* GetFont();
  virtual int SetFont(void* font, int redraw);
  virtual int SetWindowPos(plat::WindowHandle insertAfter, int x, int y, int cx, int cy,
                           uint32_t flags);
  virtual int MoveWindow(int x, int y, int width, int height, int repaint);
  virtual int ShowWindow(int showCommand);
  virtual int UpdateWindow();
  virtual int InvalidateRect(const plat::Rect* rect, int erase);
  virtual plat::WindowHandle SetActiveWindow();
  virtual int SetForegroundWindow();
  virtual plat::WindowHandle SetFocus();
  virtual int CenterWindow();
  virtual int GetWindowRect(plat::Rect* rect);
  virtual int GetClientRect(plat::Rect* rect);
  virtual int ClientToScreen(plat::Point* point);
  virtual int ClientToScreenRect(plat::Rect* rect);
  virtual int ScreenToClient(plat::Point* point);
  virtual int ScreenToClientRect(plat::Rect* rect);
  // Drawing goes through the graphics device; a "device context" here is only a token that
  // pairs GetDC with ReleaseDC.
  virtual void* GetDC();
  virtual void* GetWindowDC();
  virtual int ReleaseDC(void* dc);
  virtual int PostMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam);
  virtual plat::LResult SendMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam);
  virtual int GetWindowTextLength();
  // The title in CP932 into buffer (size bytes with the terminator); returns the bytes copied.
  virtual int GetWindowText(char* buffer, int size);
  // SetWindowText(format, args...): the title formatted into at most 1023 characters; only the
  // arguments given are read, so a caller with text to show passes "%s" and the text.
  template <typename... Args>
  int SetWindowText(const char* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return SetWindowTextArgs(format, list, sizeof...(Args));
  }
  virtual int SetWindowTextArgs(const char* format, const FormatArg* args, size_t count);
  virtual int ReleaseCapture();
  virtual plat::WindowHandle SetCapture();
  virtual plat::LResult WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam);
  virtual int OnCreate(KMCreateStructA* cs);
  virtual void OnDestroy();
  virtual void OnPaint(void* dc);
  virtual plat::LResult OnSetCursor(plat::LParam lParam);
  virtual void OnNotify(plat::WParam wParam, plat::LParam lParam);
  virtual void PreCreateWindow(KMCreateStructA* cs);
  virtual void PreRegisterClass(KMWndClassA* wc);
  virtual int MessageBox(const char* text, const char* caption, uint32_t type);

  // The class's window procedure: binds the object on WM_NCCREATE, then routes every message
  // to WindowProc.
  static plat::LResult StaticWindowProc(plat::WindowHandle wnd, uint32_t message,
                                        plat::WParam wParam, plat::LParam lParam);

  CKMWnd(const CKMWnd&) = delete;
  CKMWnd& operator=(const CKMWnd&) = delete;

 protected:
  // Registers the class from the record; accept_existing decides whether an already registered
  // class counts as success.
  static bool RegisterFromRecord(const KMWndClassA& wc, bool acceptExisting);
  // The window rectangle for the client size, centred on the primary screen.
  static void PlaceCentred(int clientWidth, int clientHeight, uint32_t style, int* x, int* y,
                           int* cx, int* cy);
  plat::WindowHandle CreateFromStruct(const KMCreateStructA& cs);
  // The window procedures of both kinds: binds the object of Wnd named by the create record on
  // WM_NCCREATE, then routes every message to WindowProc.
  template <class Wnd>
  static plat::LResult RouteMessage(plat::WindowHandle wnd, uint32_t message, plat::WParam wParam,
                                    plat::LParam lParam);

  plat::WindowHandle m_hWnd = nullptr;
  void* m_hInstance = nullptr;
  plat::WParam m_savedWParam = 0;
  plat::LParam m_savedLParam = 0;
  char m_className[80];
  char m_title[80];
};

class CKMWndU : public CKMWnd {
 public:
  using CreateChar = char16_t;

  CKMWndU();
  ~CKMWndU() override;

  plat::WindowHandle Create(void* instance, int clientWidth, int clientHeight) override;
  int PostMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) override;
  plat::LResult SendMessage(uint32_t message, plat::WParam wParam, plat::LParam lParam) override;
  int GetWindowTextLength() override;
  plat::LResult WindowProc(uint32_t message, plat::WParam wParam, plat::LParam lParam) override;
  plat::LResult OnSetCursor(plat::LParam lParam) override;

  virtual plat::WindowHandle CreateExW(const KMCreateStructW* cs);
  virtual int GetWindowTextW(char16_t* buffer, int size);
  template <typename... Args>
  int SetWindowTextW(const char16_t* format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return SetWindowTextWArgs(format, list, sizeof...(Args));
  }
  virtual int SetWindowTextWArgs(const char16_t* format, const FormatArg* args, size_t count);
  virtual int OnCreateW(KMCreateStructW* cs);
  virtual void PreCreateWindowW(KMCreateStructW* cs);
  virtual void PreRegisterClassW(KMWndClassW* wc);
  virtual int MessageBoxW(const char16_t* text, const char16_t* caption, uint32_t type);

  static plat::LResult StaticWindowProcW(plat::WindowHandle wnd, uint32_t message,
                                         plat::WParam wParam, plat::LParam lParam);

 protected:
  char16_t m_classNameW[80];
  char16_t m_titleW[80];
};
