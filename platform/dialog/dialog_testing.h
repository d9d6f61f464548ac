// Test controls of the headless dialog backend: the boxes it recorded, the answers and user
// actions it plays back, and the file-dialog requests it saw.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

namespace plat {

// What the headless backend saw; answers are taken from the queue set by the test, then from the
// file named by QUILLON_MESSAGEBOX_ANSWERS (one answer a line: a number or ok, cancel, yes, no,
// abort, retry, ignore), else the first button. With QUILLON_MESSAGEBOX_LOG set, each box is
// also appended to that file as one UTF-8 line "caption\ttext\ttype\tanswer\tthread\tbuttons"
// (tabs and line breaks in texts written as \t and \n; thread "main" for the process's first
// thread, the game thread, else "other"; buttons the words of the box's buttons joined by "|").
struct MessageBoxRecord {
  WindowHandle owner;
  std::u16string text;
  std::u16string caption;
  uint32_t type;
  int answer;
  std::string thread;  // "main" or "other", as in the log
  std::vector<std::u16string> buttons;  // the words of its buttons, left to right
};
std::vector<MessageBoxRecord> headless_message_boxes();
void headless_clear_message_boxes();
void headless_queue_message_box_answers(const std::vector<int>& answers);

// Headless script of what the user does in the next modal dialogs, in order: type text into an
// edit control, click a button, or press Escape. When the script runs out the dialog is
// cancelled as with Escape, so a test never hangs.
struct DialogAction {
  enum Kind { set_text, click, escape, enter } kind;
  int id = 0;
  std::u16string text;
};
void headless_queue_dialog_actions(const std::vector<DialogAction>& actions);

// Called on the dialog's thread each time an on-screen dialog presents a new picture of itself
// over `window` (headless runs write these pictures out; no game frame runs meanwhile).
void set_dialog_present_observer(std::function<void(WindowHandle window)> observer);
void notify_dialog_presented(WindowHandle window);

// Where an open on-screen dialog shows a control, in the client pixels of the window it is
// drawn in (the centre of that is where a click lands on it); false when not shown.
bool dialog_control_rect(WindowHandle control, Rect* client);

// Dialogs a headless run cancelled because its input script had nothing left, by title.
std::vector<std::u16string> headless_cancelled_dialogs();

// Headless: the answers of the next file dialogs (nothing = cancelled); when none are queued the
// dialog is cancelled. The requests seen are recorded.
void headless_queue_file_dialog_answers(const std::vector<std::optional<std::string>>& answers);
std::vector<FileDialogRequest> headless_file_dialog_requests();
// Headless: use zenity or kdialog from the PATH as a desktop would (for tests with a stand-in
// program); off by default.
void headless_use_file_chooser_programs(bool on);

}  // namespace plat
