// Message boxes, dialogs made from templates and the open/save file dialog. The SDL backend
// shows real message boxes; the headless backend records every box and dialog and answers from
// a script, never blocking (its controls are in dialog_testing.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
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

// The words of the boxes' buttons and of the kit's file dialog, in the player's language: the
// program sets them once it knows the language (English until then). Any thread.
struct DialogWords {
  std::u16string ok = u"OK", cancel = u"Cancel", yes = u"Yes", no = u"No";
  std::u16string abort = u"Abort", retry = u"Retry", ignore = u"Ignore";
  std::u16string save = u"Save", open = u"Open";            // the file dialog's buttons
  std::u16string save_title = u"Save As", open_title = u"Open";  // its titles when none is given
  std::u16string file_name = u"File name:";
  // The questions of the file dialog; "%s" stands for the path.
  std::u16string replace = u"%s already exists.\nDo you want to replace it?";
  std::u16string not_found = u"%s\nThe file was not found.";
};
void set_dialog_words(const DialogWords& words);
DialogWords dialog_words();
// The buttons a box of this type shows, left to right, with their answers and words.
std::vector<std::pair<int, std::u16string>> box_buttons_of(uint32_t type);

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
constexpr uint32_t CBN_SELCHANGE = 1;

// Control styles the dialogs use.
constexpr uint32_t BS_DEFPUSHBUTTON = 0x0001;  // the button Enter presses
constexpr uint32_t ES_MULTILINE = 0x0004;      // Return starts a line (CR LF)
constexpr uint32_t CBS_DROPDOWNLIST = 0x0003;

// Messages of edits and combo lists (sent to the control).
constexpr uint32_t EM_LIMITTEXT = 0x00C5;  // wParam: most UTF-16 units, 0 = none
constexpr uint32_t CB_ADDSTRING = 0x0143;  // lParam: const char16_t*; the new index
constexpr uint32_t CB_GETCOUNT = 0x0146;
constexpr uint32_t CB_GETCURSEL = 0x0147;  // -1 = none
constexpr uint32_t CB_GETLBTEXT = 0x0148;  // wParam index, lParam: std::u16string* to fill
constexpr uint32_t CB_RESETCONTENT = 0x014B;
constexpr uint32_t CB_SETCURSEL = 0x014E;    // wParam index (-1 = none); -1 when out of range
constexpr uint32_t CB_GETITEMDATA = 0x0150;  // wParam index
constexpr uint32_t CB_SETITEMDATA = 0x0151;  // wParam index, lParam the data
constexpr intptr_t CB_ERR = -1;

enum class ControlKind { button, edit, label, combo };
struct ControlTemplate {
  ControlKind kind = ControlKind::label;
  int id = 0;
  std::u16string text;
  int x = 0, y = 0, width = 0, height = 0;
  int text_limit = 0;  // edit: at most this many units (0 = no limit)
  uint32_t style = 0;  // BS_DEFPUSHBUTTON, ES_MULTILINE, CBS_DROPDOWNLIST
};
// Positions and sizes in dialog units of the dialog's font: a horizontal unit is a quarter of
// the font's average character width, a vertical one an eighth of its height.
struct DialogTemplate {
  std::u16string title;
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<ControlTemplate> controls;
  std::string font_face = "MS Shell Dlg";  // UTF-8
  int point_size = 8;
};

// The dialog procedure: WM_INITDIALOG (wParam: the control with the first focus, lParam: the
// caller's parameter), WM_COMMAND (low word id, high word notification, lParam the control) and
// every other message; non-zero = handled.
using DialogProc = intptr_t (*)(WindowHandle, uint32_t message, WParam, LParam);

// Modeless: the dialog's window, after WM_INITDIALOG; null on failure.
WindowHandle create_dialog(void* instance, const DialogTemplate* tmpl, WindowHandle parent,
                           DialogProc proc, LParam init_param);
// Modal: runs until end_dialog; returns its result (-1 on failure). With a parent that shows
// frames, the dialog is drawn centred over the parent's last frame and driven by the player's
// keys, text and mouse; no frame of the caller runs meanwhile, and a close request for the
// parent is kept until the dialog has ended. Keys and buttons still down when it ends count as
// not pressed until they are released. Headless, the input script's events drive it (a queue of
// actions, see dialog_testing.h, comes first); when the script has nothing left the dialog is
// cancelled and recorded, so a run never waits.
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
