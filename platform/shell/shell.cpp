// Known folders from the XDG variables and the user-dirs.dirs file of the user's configuration.
#include "platform/shell/shell.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/fs/fs.h"
#include "platform/shell/shell_testing.h"
#include "platform/text/text.h"

namespace plat {
namespace {

// An unset variable and an empty one both come back as an empty string, so callers need only test
// empty().
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// stat follows symbolic links, so a link to a folder counts as one and a dangling link does not.
bool is_os_directory(const std::string& p) {
  struct stat st;
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The XDG base folder: the variable when it holds an absolute path, else $HOME + fallback.
std::string base_folder(const char* variable, const char* fallback) {
  std::string v = env(variable);
  // A relative value is ignored as if the variable were unset.
  if (!v.empty() && v[0] == '/') return v;
  std::string home = env("HOME");
  if (home.empty()) return std::string();
  return home + "/" + fallback;
}

// The value of one entry of user-dirs.dirs: NAME="$HOME/Folder" or NAME="/absolute"; empty when
// absent or unusable. The folder may also be the home folder itself, which means "not set up".
std::string user_dir(const char* name) {
  std::string config = base_folder("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return std::string();
  std::ifstream in(config + "/user-dirs.dirs");
  const std::string home = env("HOME");
  std::string line, found;
  // The prefix takes in the opening quote and must match from the first column, so indented and
  // commented-out entries are passed over.
  const std::string prefix = std::string(name) + "=\"";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    size_t end = line.rfind('"');
    // With no closing quote, rfind lands on the opening one: for XDG_DESKTOP_DIR the prefix is 17
    // characters and that quote sits at 16, so the line is skipped. Without this check the length
    // below would wrap around.
    if (end == std::string::npos || end < prefix.size()) continue;
    std::string v = line.substr(prefix.size(), end - prefix.size());
    // Only a leading $HOME is expanded: with HOME=/home/u, "$HOME/Desktop" becomes
    // /home/u/Desktop. A value starting with another variable fails the '/' test below.
    if (v.compare(0, 5, "$HOME") == 0) {
      if (home.empty()) continue;
      v = home + v.substr(5);
    }
    if (v.empty() || v[0] != '/') continue;
    while (v.size() > 1 && v.back() == '/') v.pop_back();
    // Trailing slashes have to be gone by now, so that "$HOME/" is also recognised as the home
    // folder.
    if (v == home) continue;
    found = v;  // the last entry wins, as the shell's own reading does
  }
  return found;
}

// Both candidates must exist: an entry naming a missing folder falls through to the one under
// $HOME, and if that is missing too the result is empty.
std::string existing_user_dir(const char* name, const char* fallback) {
  std::string v = user_dir(name);
  if (is_os_directory(v)) return v;
  std::string home = env("HOME");
  if (home.empty()) return std::string();
  v = home + "/" + fallback;
  return is_os_directory(v) ? v : std::string();
}

// The folder the user-dirs entry names, else $HOME + fallback, whether it exists or not.
std::string named_user_dir(const char* name, const char* fallback) {
  std::string v = user_dir(name);
  if (!v.empty()) return v;
  std::string home = env("HOME");
  return home.empty() ? std::string() : home + "/" + fallback;
}

bool make_os_directories(const std::string& path) {
  if (is_os_directory(path)) return true;
  // Starts at 1 to step over the root slash; /home/u/Docs tries /home, then /home/u, and the whole
  // path after the loop. The mkdir results are ignored because existing parents fail with EEXIST;
  // the final check decides.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0755);
  ::mkdir(path.c_str(), 0755);
  return is_os_directory(path);
}

}  // namespace

std::string made_known_folder_os_path(KnownFolder folder) {
  std::string path;
  switch (folder) {
    case KnownFolder::app_data:
      path = base_folder("XDG_DATA_HOME", ".local/share");
      break;
    case KnownFolder::documents:
      path = named_user_dir("XDG_DOCUMENTS_DIR", "Documents");
      break;
    case KnownFolder::desktop:
      path = named_user_dir("XDG_DESKTOP_DIR", "Desktop");
      break;
    case KnownFolder::pictures:
      path = named_user_dir("XDG_PICTURES_DIR", "Pictures");
      break;
  }
  return !path.empty() && make_os_directories(path) ? path : std::string();
}

std::string known_folder_os_path(KnownFolder folder) {
  switch (folder) {
    case KnownFolder::app_data:
      // Returned without an existence check, unlike the folders below.
      return base_folder("XDG_DATA_HOME", ".local/share");
    case KnownFolder::documents:
      return existing_user_dir("XDG_DOCUMENTS_DIR", "Documents");
    case KnownFolder::desktop:
      return existing_user_dir("XDG_DESKTOP_DIR", "Desktop");
    case KnownFolder::pictures:
      return existing_user_dir("XDG_PICTURES_DIR", "Pictures");
  }
  return std::string();
}

std::string known_folder(KnownFolder folder) {
  const std::string os = known_folder_os_path(folder);
  return os.empty() ? std::string() : from_os_path(os);
}

namespace {

std::mutex g_names_mu;
// An engaged but empty string still overrides; only nullopt falls back to the system.
std::optional<std::string> g_user_override, g_host_override;

}  // namespace

std::string user_name() {
  {
    std::lock_guard<std::mutex> lock(g_names_mu);
    if (g_user_override) return *g_user_override;
  }
  std::string name;
  char buf[4096];
  struct passwd pw;
  struct passwd* found = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, leaving found null. pw_name points into
  // buf, so it is copied out.
  if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  if (name.empty()) name = env("USER");
  return utf8_to_cp932(name);
}

std::string host_name() {
  {
    std::lock_guard<std::mutex> lock(g_names_mu);
    if (g_host_override) return *g_host_override;
  }
  char buf[256] = {};
  // The last byte of the zeroed buffer is withheld, so a truncated name is still terminated.
  if (::gethostname(buf, sizeof buf - 1) != 0) return std::string();
  return utf8_to_cp932(buf);
}

void set_user_name_for_testing(std::optional<std::string> name) {
  std::lock_guard<std::mutex> lock(g_names_mu);
  g_user_override = std::move(name);
}

void set_host_name_for_testing(std::optional<std::string> name) {
  std::lock_guard<std::mutex> lock(g_names_mu);
  g_host_override = std::move(name);
}

}  // namespace plat
