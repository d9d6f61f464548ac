// The seam between the dialog core (template dialogs, the modal loop) and its backends: what a
// backend shows and what the user answers.
#pragma once

#include <optional>
#include <string>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_testing.h"

namespace plat {

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // Shows a modal message box; the answer, or 0 when this backend could not show it.
  virtual int message_box(WindowHandle owner, const std::u16string& text,
                          const std::u16string& caption, uint32_t type) = 0;
  // The user's next step in the modal dialog being run; nothing when there is none now.
  virtual std::optional<DialogAction> next_dialog_action() = 0;
  // The path the user chose in an open/save dialog, as typed; nothing when cancelled.
  virtual std::optional<std::string> choose_file(const FileDialogRequest& request) = 0;
};

// Headless: a dialog ended because the input script had nothing left (recorded and logged).
void record_script_cancelled_dialog(const std::u16string& title);

// Headless: a message-box answer is queued (by a test or the answers file).
bool headless_box_answer_queued();
// Headless: a box answered elsewhere (drawn by the kit) is recorded and logged as the others.
void record_message_box(WindowHandle owner, const std::u16string& text,
                        const std::u16string& caption, uint32_t type, int answer);

// Headless: file-dialog answers are queued.
bool headless_file_answers_queued();

// The scripted backend: it records and answers everything and never blocks.
DialogBackend& headless_dialog_backend();
// Real message boxes; template dialogs and the file dialog stay scripted for now.
DialogBackend& sdl_dialog_backend();

}  // namespace plat
