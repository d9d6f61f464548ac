// The user's known folders: where applications keep their data, the documents folder and the
// desktop, found the way the desktop environment records them.
#pragma once

#include <string>

namespace plat {

enum class KnownFolder {
  app_data,   // $XDG_DATA_HOME, else ~/.local/share (it need not exist yet)
  documents,  // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents; an existing folder only
  desktop,    // XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop; an existing folder only
  pictures,   // XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures; an existing folder only
};

// The folder as a program path (CP932, '\'), or empty when the system has none.
std::string known_folder(KnownFolder folder);
// The same folder as the OS path (UTF-8, '/'), whole: names the program's code page cannot
// spell stay as they are.
std::string known_folder_os_path(KnownFolder folder);
// The OS path of the folder, made (with the folders above it) when it does not exist yet; empty
// when the system names none or it cannot be made.
std::string made_known_folder_os_path(KnownFolder folder);

// The login name of the user running the program and the machine's host name, in the program's
// code page (CP932); empty when the system cannot tell.
std::string user_name();
std::string host_name();

}  // namespace plat
