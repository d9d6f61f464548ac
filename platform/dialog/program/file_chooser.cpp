// The desktop's file chooser (zenity or kdialog) for the open/save dialog: started with an
// argument vector, never through a shell, since folder and file names come from the user's
// environment; its UTF-8 answer is read from its output.
#include "platform/dialog/program/file_chooser.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/text/text.h"
#include "platform/window/window.h"

extern char** environ;

namespace plat {

namespace {

// The first executable file of that name on the PATH.
std::optional<std::string> find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    const size_t colon = rest.find(':');
    std::string dir(rest.substr(0, colon));
    if (dir.empty()) dir = ".";
    const std::string file = dir + "/" + name;
    struct stat st {};
    if (stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0)
      return file;
    if (colon == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(colon + 1);
  }
}

std::string patterns_blank_separated(const std::u16string& patterns) {
  std::string out = utf16_to_utf8(patterns);
  for (char& c : out)
    if (c == ';') c = ' ';
  return out;
}

}  // namespace

std::vector<std::string> file_chooser_arguments(FileChooser kind, const FileDialogRequest& r) {
  std::vector<std::string> a;
  const std::string title = utf16_to_utf8(r.title);
  const std::string initial = utf16_to_utf8(r.initial_name);
  if (kind == FileChooser::zenity) {
    a = {"zenity", "--file-selection"};
    if (r.save) a.push_back("--save");
    if (r.save && r.overwrite_prompt) a.push_back("--confirm-overwrite");
    if (!title.empty()) a.push_back("--title=" + title);
    if (!initial.empty()) a.push_back("--filename=" + initial);
    for (const auto& [name, patterns] : r.filters)
      a.push_back("--file-filter=" + utf16_to_utf8(name) + " | " + patterns_blank_separated(patterns));
    return a;
  }
  // kdialog asks before replacing a file by itself in its save mode.
  a = {"kdialog"};
  if (!title.empty()) a.insert(a.end(), {"--title", title});
  a.push_back(r.save ? "--getsavefilename" : "--getopenfilename");
  a.push_back(initial.empty() ? "." : initial);
  std::string filter;
  for (const auto& [name, patterns] : r.filters) {
    if (!filter.empty()) filter += "\n";
    filter += utf16_to_utf8(name) + " (" + patterns_blank_separated(patterns) + ")";
  }
  if (!filter.empty()) a.push_back(filter);
  return a;
}

std::optional<FileChooser> find_file_chooser(std::string* program) {
  if (auto p = find_on_path("zenity")) {
    *program = *p;
    return FileChooser::zenity;
  }
  if (auto p = find_on_path("kdialog")) {
    *program = *p;
    return FileChooser::kdialog;
  }
  return std::nullopt;
}

ChooserAnswer run_file_chooser(const FileDialogRequest& request) {
  ChooserAnswer answer;
  std::string program;
  std::optional<FileChooser> kind = find_file_chooser(&program);
  if (!kind) return answer;
  std::vector<std::string> args = file_chooser_arguments(*kind, request);
  std::vector<char*> argv;
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return answer;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The chooser's toolkit talks about itself on stderr (a dialog with no parent, missing
  // themes): none of it is the game's to show.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return answer;
  }
  answer.started = true;
  std::string text;
  char buf[4096];
  // The game window keeps answering its desktop (moves, repaints) while the chooser is open;
  // its messages wait in the queue and no frame runs.
  while (true) {
    pollfd p{out[0], POLLIN, 0};
    const int n = poll(&p, 1, 16);
    if (n > 0) {
      const ssize_t got = read(out[0], buf, sizeof buf);
      if (got > 0) {
        text.append(buf, size_t(got));
        continue;
      }
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break;
    }
    Message m;
    peek_message(&m, false);
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  answer.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (answer.exit_code == 0 && !text.empty()) answer.path = text;
  return answer;
}

}  // namespace plat
