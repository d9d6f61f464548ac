// The dialog backend without a display: message boxes are recorded and answered from scripts,
// template dialogs follow a queue of user actions and file dialogs a queue of answers.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>

#include "platform/dialog/dialog_internal.h"
#include "platform/text/text.h"

namespace plat {

namespace {

// Stands in for a user when there is no display: questions are answered at once from queues that a
// test or an answers file fills, and what was asked is kept for later reading. A message box takes
// the front of g_answers if that fits its buttons, else its first button, and is then recorded and
// optionally logged. Template dialogs pull one action at a time and file dialogs one answer, and
// an empty queue gives them nothing. Nothing waits, so answers must be queued before the dialog
// asks. g_mu guards these queues and records, and read_answer_file_locked expects it to be held
// already.
std::mutex g_mu;
std::vector<MessageBoxRecord> g_boxes;
std::deque<int> g_answers;
std::string g_answer_file;  // the answers file read last
std::deque<DialogAction> g_actions;
std::deque<std::optional<std::string>> g_file_answers;
std::vector<FileDialogRequest> g_file_requests;
std::vector<std::u16string> g_cancelled;
std::function<void(WindowHandle)> g_present_observer;

// The low four bits choose the button set; icons and options lie above them. MB_YESNO |
// MB_ICONQUESTION is 0x24, which masks to 4 and gives IDYES.
int first_button(uint32_t type) {
  switch (type & 0xF) {
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
      return IDYES;
    case MB_RETRYCANCEL:
      return IDRETRY;
    default:
      return IDOK;
  }
}

// An unknown button set refuses every answer, so headless_box then keeps the default from
// first_button.
bool answer_allowed(uint32_t type, int answer) {
  switch (type & 0xF) {
    case MB_OK:
      return answer == IDOK;
    case MB_OKCANCEL:
      return answer == IDOK || answer == IDCANCEL;
    case MB_ABORTRETRYIGNORE:
      return answer == IDABORT || answer == IDRETRY || answer == IDIGNORE;
    case MB_YESNOCANCEL:
      return answer == IDYES || answer == IDNO || answer == IDCANCEL;
    case MB_YESNO:
      return answer == IDYES || answer == IDNO;
    case MB_RETRYCANCEL:
      return answer == IDRETRY || answer == IDCANCEL;
    default:
      return false;
  }
}

// Words must match exactly, in lower case; otherwise the whole word must be a number, so "6" gives
// 6 and "6x" gives 0. Zero means no answer. Whether a number fits a box is checked only when the
// box takes it.
int parse_answer(const std::string& word) {
  static const std::pair<const char*, int> kNames[] = {
      {"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
      {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
  for (auto& [name, id] : kNames)
    if (word == name) return id;
  char* end = nullptr;
  long v = std::strtol(word.c_str(), &end, 10);
  // For an empty word strtol also leaves end on the terminator, hence the separate test for
  // emptiness.
  if (end && *end == 0 && !word.empty()) return int(v);
  return 0;
}

// Caller holds g_mu.
void read_answer_file_locked() {
  const char* path = std::getenv("QUILLON_MESSAGEBOX_ANSWERS");
  // Called for every box, but a path is read once: it is remembered before the file is opened, so
  // a file that cannot be opened is not tried again either. A different path is read and its
  // answers go behind those still queued.
  if (!path || !*path || g_answer_file == path) return;
  g_answer_file = path;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty()) continue;
    int a = parse_answer(line);
    if (a) g_answers.push_back(a);
  }
}

// Keeps a record on one line with its columns intact. The backslash is doubled so that a typed
// "\t" can be told from an escaped tab.
std::string escape_line(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// The game thread is the process's first thread; boxes from any other thread are marked so.
const char* thread_label() {
  // On Linux the first thread's id equals the process id.
  return syscall(SYS_gettid) == getpid() ? "main" : "other";
}

// The words of the box's buttons, left to right, joined by "|".
std::string button_words(const std::vector<std::u16string>& words) {
  std::string out;
  for (const std::u16string& w : words) out += (out.empty() ? "" : "|") + utf16_to_utf8(w);
  return out;
}

std::vector<std::u16string> words_of(uint32_t type) {
  std::vector<std::u16string> out;
  for (const auto& [id, words] : box_buttons_of(type)) out.push_back(words);
  return out;
}

void append_log_line(const std::u16string& caption, const std::u16string& text, uint32_t type,
                     int answer) {
  // Both callers hold g_mu, so lines from different threads of this process do not mix. Opening
  // and closing around each line leaves it in the file even if the run dies later. A log that
  // cannot be opened is skipped silently.
  if (const char* log = std::getenv("QUILLON_MESSAGEBOX_LOG"); log && *log) {
    if (FILE* f = std::fopen(log, "a")) {
      std::fprintf(f, "%s\t%s\t%#x\t%d\t%s\t%s\n", escape_line(utf16_to_utf8(caption)).c_str(),
                   escape_line(utf16_to_utf8(text)).c_str(), type, answer, thread_label(),
                   escape_line(button_words(words_of(type))).c_str());
      std::fclose(f);
    }
  }
}

int headless_box(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                 uint32_t type) {
  std::lock_guard<std::mutex> lock(g_mu);
  read_answer_file_locked();
  int answer = first_button(type);
  if (!g_answers.empty()) {
    int a = g_answers.front();
    // Removed before it is checked, so an answer that does not fit is used up and cannot block
    // later boxes: a queued 6 (IDYES) for an MB_OK box prints a note and the box returns IDOK.
    g_answers.pop_front();
    if (answer_allowed(type, a)) {
      answer = a;
    } else {
      std::fprintf(stderr, "message box: scripted answer %d does not fit type %#x\n", a, type);
    }
  }
  const char* thread = thread_label();
  g_boxes.push_back({owner, text, caption, type, answer, thread, words_of(type)});
  append_log_line(caption, text, type, answer);
  return answer;
}

class HeadlessDialogBackend : public DialogBackend {
 public:
  int message_box(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                  uint32_t type) override {
    return headless_box(owner, text, caption, type);
  }
  std::optional<DialogAction> next_dialog_action() override {
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_actions.empty()) return std::nullopt;
    DialogAction a = g_actions.front();
    g_actions.pop_front();
    return a;
  }
  std::optional<std::string> choose_file(const FileDialogRequest& request) override {
    std::lock_guard<std::mutex> lock(g_mu);
    // Recorded before the queue is looked at, so cancelled requests are listed too.
    g_file_requests.push_back(request);
    if (g_file_answers.empty()) return std::nullopt;
    std::optional<std::string> answer = g_file_answers.front();
    g_file_answers.pop_front();
    return answer;
  }
};

}  // namespace

void record_script_cancelled_dialog(const std::u16string& title) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_cancelled.push_back(title);
  std::fprintf(stderr, "dialog \"%s\": cancelled, the input script has no events left\n",
               utf16_to_utf8(title).c_str());
  // In the box log as a line of its own, type "dialog", so a run's log shows where it stopped.
  const char* log = std::getenv("QUILLON_MESSAGEBOX_LOG");
  if (log && *log)
    if (FILE* f = std::fopen(log, "a")) {
      // Five columns instead of a box's six: there are no buttons to list.
      std::fprintf(f, "%s\t%s\tdialog\t%d\t%s\n", escape_line(utf16_to_utf8(title)).c_str(),
                   "cancelled: the input script has no events left", IDCANCEL, thread_label());
      std::fclose(f);
    }
}

// Reads the answers file first, so answers waiting there count before any box has opened. It only
// looks; the answer stays queued.
bool headless_box_answer_queued() {
  std::lock_guard<std::mutex> lock(g_mu);
  read_answer_file_locked();
  return !g_answers.empty();
}

// The answer was given elsewhere, so g_answers is left alone and the answer is not checked against
// the type.
void record_message_box(WindowHandle owner, const std::u16string& text,
                        const std::u16string& caption, uint32_t type, int answer) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_boxes.push_back({owner, text, caption, type, answer, thread_label(), words_of(type)});
  append_log_line(caption, text, type, answer);
}

bool headless_file_answers_queued() {
  std::lock_guard<std::mutex> lock(g_mu);
  return !g_file_answers.empty();
}

std::vector<std::u16string> headless_cancelled_dialogs() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_cancelled;
}

void set_dialog_present_observer(std::function<void(WindowHandle)> observer) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_present_observer = std::move(observer);
}

void notify_dialog_presented(WindowHandle window) {
  std::function<void(WindowHandle)> observer;
  {
    // The observer is copied under the lock and called outside it: it may call functions such as
    // headless_message_boxes, which lock the non-recursive g_mu again.
    std::lock_guard<std::mutex> lock(g_mu);
    observer = g_present_observer;
  }
  if (observer) observer(window);
}

DialogBackend& headless_dialog_backend() {
  static HeadlessDialogBackend backend;
  return backend;
}

std::vector<MessageBoxRecord> headless_message_boxes() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_boxes;
}

// Also drops cancelled titles and unused box answers. Dialog actions, file answers and file
// requests stay, and so does the remembered answers path, so that file is not read again.
void headless_clear_message_boxes() {
  std::lock_guard<std::mutex> lock(g_mu);
  g_boxes.clear();
  g_cancelled.clear();
  g_answers.clear();
}

void headless_queue_message_box_answers(const std::vector<int>& answers) {
  std::lock_guard<std::mutex> lock(g_mu);
  // Added at the end, so repeated calls build one script.
  g_answers.insert(g_answers.end(), answers.begin(), answers.end());
}

void headless_queue_dialog_actions(const std::vector<DialogAction>& actions) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_actions.insert(g_actions.end(), actions.begin(), actions.end());
}

void headless_queue_file_dialog_answers(const std::vector<std::optional<std::string>>& answers) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_file_answers.insert(g_file_answers.end(), answers.begin(), answers.end());
}

std::vector<FileDialogRequest> headless_file_dialog_requests() {
  std::lock_guard<std::mutex> lock(g_mu);
  return g_file_requests;
}

}  // namespace plat
