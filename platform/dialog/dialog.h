// Message boxes, dialogs made from templates and the open/save file dialog. The SDL backend
// shows real message boxes; the headless backend records every box and dialog and answers from
// a script, never blocking (its controls are in dialog_testing.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/window.h"

namespace plat {

// Message-box buttons, icons and options (the type word) and answers.
constexpr uint32_t MB_OK = 0x0000;
constexpr uint32_t MB_OKCANCEL = 0x0001;
constexpr uint32_t MB_ABORTRETRYIGNORE = 0x0002;
constexpr uint32_t MB_YESNOCANCEL = 0x0003;
constexpr uint32_t MB_YESNO = 0x0004;
constexpr uint32_t MB_RETRYCANCEL = 0x0005;
constexpr uint32_t MB_ICONHAND = 0x0010;
constexpr uint32_t MB_ICONQUESTION = 0x0020;
constexpr uint32_t MB_ICONEXCLAMATION = 0x0030;
constexpr uint32_t MB_ICONASTERISK = 0x0040;
constexpr uint32_t MB_SETFOREGROUND = 0x00010000;
constexpr uint32_t MB_TOPMOST = 0x00040000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a modal box; returns the answer (IDOK...). Any thread. The owner may be null. Without
// a display the box is answered from a script (see dialog_testing.h): QUILLON_MESSAGEBOX_ANSWERS
// names a file of answers and QUILLON_MESSAGEBOX_LOG a file that records every box.
int message_box(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                uint32_t type);
int message_box_utf8(WindowHandle owner, const std::string& text, const std::string& caption,
                     uint32_t type);

// --- dialogs from templates --------------------------------------------------------------------

constexpr uint32_t BN_CLICKED = 0;
constexpr uint32_t EN_CHANGE = 0x0300;

enum class ControlKind { button, edit, label };
struct ControlTemplate {
  ControlKind kind = ControlKind::label;
  int id = 0;
  std::u16string text;
  int x = 0, y = 0, width = 0, height = 0;
  int text_limit = 0;  // edit: at most this many units (0 = no limit)
};
struct DialogTemplate {
  std::u16string title;
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<ControlTemplate> controls;
};

// The dialog procedure: WM_INITDIALOG (wParam: the control with the first focus, lParam: the
// caller's parameter), WM_COMMAND (low word id, high word notification, lParam the control) and
// every other message; non-zero = handled.
using DialogProc = intptr_t (*)(WindowHandle, uint32_t message, WParam, LParam);

// Modeless: the dialog's window, after WM_INITDIALOG; null on failure.
WindowHandle create_dialog(void* instance, const DialogTemplate* tmpl, WindowHandle parent,
                           DialogProc proc, LParam init_param);
// Modal: runs until end_dialog; returns its result (-1 on failure).
intptr_t dialog_box(void* instance, const DialogTemplate* tmpl, WindowHandle parent,
                    DialogProc proc, LParam init_param);
bool end_dialog(WindowHandle dialog, intptr_t result);
WindowHandle get_dlg_item(WindowHandle dialog, int id);
int get_dlg_ctrl_id(WindowHandle control);
// Hands keyboard navigation messages of the dialog to it (Enter = OK, Escape = Cancel).
bool is_dialog_message(WindowHandle dialog, const Message& msg);

// --- open / save file dialog -------------------------------------------------------------------

struct FileDialogRequest {
  WindowHandle owner = nullptr;
  bool save = true;
  std::u16string title;
  // Pairs of (display name, patterns separated by ';').
  std::vector<std::pair<std::u16string, std::u16string>> filters;
  int filter_index = 1;
  std::u16string default_ext;  // without the dot
  std::u16string initial_name;
  bool overwrite_prompt = false;
  bool must_exist = false;
  bool multi_select = false;
};
// The chosen path (UTF-8, with the default extension added when the name has none), or nothing
// when cancelled. Never changes the current directory.
std::optional<std::string> file_dialog(const FileDialogRequest& request);

}  // namespace plat
