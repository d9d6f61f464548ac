// The desktop's file chooser program for the open/save dialog.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

namespace plat {

enum class FileChooser { zenity, kdialog };

// The argument vector the chooser is started with (the program's name first).
std::vector<std::string> file_chooser_arguments(FileChooser kind, const FileDialogRequest& r);
// zenity, else kdialog, from the PATH; the program's file in *program.
std::optional<FileChooser> find_file_chooser(std::string* program);

struct ChooserAnswer {
  bool started = false;  // false: no chooser, or it could not be started
  int exit_code = -1;    // 0 chosen, 1 cancelled, else it failed
  std::optional<std::string> path;
};
// Runs the chooser and waits for it.
ChooserAnswer run_file_chooser(const FileDialogRequest& request);

}  // namespace plat
