// The test's own X server and the tools that drive it.
#include "tests/support/x_display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/test_env.h"

namespace testenv {

namespace {

// Collects a command's standard output. The exit status is dropped, so a command that fails
// silently and one that prints nothing both give "".
std::string output_of(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "";
  std::string out;
  char buf[512];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

// Starts the server and waits until it reports its display number. pid_ is set last, so ok() stays
// false on every early return and error_ holds the reason.
XDisplay::XDisplay(int width, int height) {
  if (run("command -v Xvfb >/dev/null && command -v xdotool >/dev/null && "
          "command -v ffmpeg >/dev/null") != 0) {
    error_ = "Xvfb, xdotool or ffmpeg is missing";
    return;
  }
  int fds[2];
  // With -displayfd the server picks a free display number itself and writes it to this pipe when
  // it is ready for clients, which spares the test both guessing a number and polling.
  if (pipe(fds) != 0) {
    error_ = "no pipe";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const std::string fd = std::to_string(fds[1]);
    // Quiet: the server's start-up lines are no part of the test's output.
    FILE* null = fopen("/dev/null", "w");
    if (null) {
      dup2(fileno(null), 1);
      dup2(fileno(null), 2);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", static_cast<char*>(nullptr));
    // Reached when exec fails. _exit skips the exit handlers and stdio buffers inherited from the
    // test, which would otherwise run or be flushed twice.
    _exit(127);
  }
  // The parent's copy of the write end must go, or the read below would wait forever if the server
  // died without writing a number.
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    error_ = "no fork";
    return;
  }
  // Blocks until the newline or the end of the pipe; "99\n" gives the name ":99".
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) {
    ::kill(pid, SIGKILL);
    // Collects the child so it does not linger as a zombie.
    waitpid(pid, nullptr, 0);
    error_ = "Xvfb did not start";
    return;
  }
  pid_ = pid;
  name_ = ":" + number;
}

XDisplay::~XDisplay() { kill(); }

bool XDisplay::start_window_manager() {
  if (!ok()) return false;
  if (run("command -v openbox >/dev/null") != 0) {
    error_ = "openbox is missing";
    return false;
  }
  // openbox runs its start-up command once it manages the screen: the mark says it is ready.
  TempDir tmp;
  // The mark lives in tmp, which has to outlast the polling loop below.
  const std::string mark = (tmp.path() / "ready").string();
  const std::string startup = "touch '" + mark + "'";
  const pid_t pid = fork();
  if (pid == 0) {
    FILE* null = fopen("/dev/null", "w");
    if (null) {
      dup2(fileno(null), 1);
      dup2(fileno(null), 2);
    }
    // Set in the child alone, so the test's own DISPLAY is untouched.
    setenv("DISPLAY", name_.c_str(), 1);
    execlp("openbox", "openbox", "--startup", startup.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) {
    error_ = "no fork";
    return false;
  }
  // Stored before the wait, so kill() still ends a window manager that runs but never makes its
  // mark.
  wm_pid_ = pid;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (access(mark.c_str(), F_OK) == 0) return true;
    // Notices an early exit, such as a failed exec, without sitting out the 20 seconds. The child
    // is collected by this call, so its id is forgotten; kill() must not signal a number the
    // system may have reused.
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      wm_pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  error_ = "openbox did not come up";
  return false;
}

// Ends the window manager first, then the server, and waits for each. Resetting the ids makes a
// second call do nothing, so the destructor may follow an explicit kill().
void XDisplay::kill() {
  if (wm_pid_ > 0) {
    ::kill(wm_pid_, SIGKILL);
    waitpid(wm_pid_, nullptr, 0);
    wm_pid_ = -1;
  }
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

// args is pasted into a shell line as it stands, so the caller quotes words that need it.
int XDisplay::xdotool(const std::string& args) {
  return run("DISPLAY=" + name_ + " xdotool " + args + " >/dev/null 2>&1");
}

bool XDisplay::wait_window(const std::string& pattern, XWindow* out, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // xdotool's own name search takes no UTF-8: the names are matched here.
    std::istringstream ids(
        output_of("DISPLAY=" + name_ + " xdotool search --onlyvisible --name . 2>/dev/null"));
    std::string id;
    for (std::string candidate; std::getline(ids, candidate);) {
      const std::string title =
          output_of("DISPLAY=" + name_ + " xdotool getwindowname " + candidate + " 2>/dev/null");
      // The pattern may match anywhere in the title, and the first window listed that matches is
      // taken.
      if (std::regex_search(title, std::regex(pattern))) {
        id = candidate;
        break;
      }
    }
    if (!id.empty()) {
      std::istringstream geometry(output_of("DISPLAY=" + name_ + " xdotool getwindowgeometry --shell " +
                                            id + " 2>/dev/null"));
      // Under a window manager that frames the window xdotool counts the frame's border twice;
      // xwininfo says where the client area really is.
      std::istringstream absolute(
          output_of("DISPLAY=" + name_ + " xwininfo -id " + id + " 2>/dev/null"));
      // The sizes start at 0, so a window that vanishes between these commands fails the size
      // check below and the search goes on.
      XWindow w;
      w.id = id.substr(0, id.find('\n'));
      std::string line;
      while (std::getline(geometry, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (key == "X") w.x = value;
        if (key == "Y") w.y = value;
        if (key == "WIDTH") w.width = value;
        if (key == "HEIGHT") w.height = value;
      }
      // These values replace xdotool's position. When xwininfo gives no output, xdotool's stay.
      while (std::getline(absolute, line)) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const int value = std::atoi(line.c_str() + colon + 1);
        if (line.find("Absolute upper-left X") != std::string::npos) w.x = value;
        if (line.find("Absolute upper-left Y") != std::string::npos) w.y = value;
      }
      // A window still 1 pixel wide or high is not accepted; the next round looks again.
      if (w.width > 1 && w.height > 1) {
        *out = w;
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

// Grabs the screen rectangle that w describes, not the window itself: whatever covers it is in the
// picture, and a window that has moved or been resized needs a new wait_window() first.
bool XDisplay::shot(const XWindow& w, Frame* out) {
  TempDir tmp;
  const std::string file = (tmp.path() / "shot.png").string();
  const std::string command =
      "ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size " + std::to_string(w.width) +
      "x" + std::to_string(w.height) + " -i '" + name_ + "+" + std::to_string(w.x) + "," +
      std::to_string(w.y) + "' -frames:v 1 '" + file + "' >/dev/null 2>&1";
  if (run(command) != 0) return false;
  const std::string png = read_file(file);
  return !png.empty() && plat::decode_image(png.data(), png.size(), out, nullptr);
}

bool XDisplay::wait_for(const XWindow& w, const std::function<bool(const Frame&)>& done,
                        Frame* out, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // A failed shot counts as not done yet and is retried. The limit is checked between shots, so
    // the last one may run past it.
    if (shot(w, out) && done(*out)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace testenv
