// The timed input script of headless runs: parsing and running its events on the clock.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/input/input.h"
#include "platform/input/input_internal.h"
#include "platform/text/text.h"
#include "platform/time/time.h"

namespace plat {
namespace {

enum class Op { key, button, move, wheel, touch, pointer, command, close, text };

struct ScriptEvent {
  // A reading of tick_count_ms(), compared with it directly and not counted from the loading of
  // the script.
  uint32_t at;
  Op op;
  bool down;  // key, button
  TouchKind touch;
  // What these hold depends on op: the scan code or button number in a, the movement or pointer
  // position in a and b, the wheel delta or command id in a, and for a touch the id in a with its
  // position in b and c.
  int64_t a, b, c;
  std::u16string text;
};

// The mutex guards both fields. Events before next have been handed out already, so the list and
// the index must be replaced together.
struct Script {
  std::mutex mu;
  std::vector<ScriptEvent> events;  // in time order
  size_t next = 0;
};

// Governs only the window messages that accompany key and left button events. Text, command and
// close events post their messages whatever it says.
std::atomic<bool> g_window_messages{false};

Script& script() {
  static Script* s = new Script;  // never destroyed, like the input state
  return *s;
}

// The whole word must be a number: an optional sign, then decimal digits or 0x and hex digits, so
// "-0x10" gives -16. A bare "0x" stays decimal, stops at the x and fails. On failure *out is left
// alone.
bool parse_int(std::string_view word, int64_t min, int64_t max, int64_t* out) {
  int base = 10;
  bool negative = false;
  if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
    negative = word[0] == '-';
    word.remove_prefix(1);
  }
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    base = 16;
    word.remove_prefix(2);
  }
  if (word.empty()) return false;
  uint64_t v = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v, base);
  if (ec != std::errc() || end != word.data() + word.size()) return false;
  // Checked before the conversion to signed, so that negating the value cannot overflow.
  if (v > uint64_t(INT64_MAX)) return false;
  int64_t s = negative ? -int64_t(v) : int64_t(v);
  if (s < min || s > max) return false;
  *out = s;
  return true;
}

// The words are views into the given line, not copies. parse_input_script relies on this when it
// works out the offset of a text event from a word's data pointer.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// The virtual key of a keyboard scan code, for the keys a dialog reacts to; 0 for others.
uint32_t virtual_key_of(uint8_t scan) {
  static const char kRow1[] = "QWERTYUIOP", kRow2[] = "ASDFGHJKL", kRow3[] = "ZXCVBNM";
  // Digits and letters have their ASCII codes as virtual keys, letters in upper case. The digit
  // row starts at 1 and ends with 0, so 0x04 gives 0x33 ('3') and 0x0B needs its own line.
  if (scan >= 0x02 && scan <= 0x0A) return 0x31 + (scan - 0x02);
  if (scan == 0x0B) return 0x30;
  if (scan >= 0x10 && scan <= 0x19) return uint32_t(kRow1[scan - 0x10]);
  if (scan >= 0x1E && scan <= 0x26) return uint32_t(kRow2[scan - 0x1E]);
  if (scan >= 0x2C && scan <= 0x32) return uint32_t(kRow3[scan - 0x2C]);
  switch (scan) {
    case 0x01: return 0x1B;  // Escape
    case 0x0E: return 0x08;  // Backspace
    case 0x0F: return 0x09;  // Tab
    case 0x1C: case 0x9C: return 0x0D;  // Return, keypad Enter
    case 0x1D: case 0x9D: return 0x11;  // Ctrl
    case 0x2A: case 0x36: return 0x10;  // Shift
    case 0x38: case 0xB8: return 0x12;  // Alt
    case 0x39: return 0x20;  // Space
    case 0x3E: return 0x73;  // F4
    case 0xC7: return 0x24;  // Home
    case 0xC8: return 0x26;  // Up
    case 0xCB: return 0x25;  // Left
    case 0xCD: return 0x27;  // Right
    case 0xCF: return 0x23;  // End
    case 0xD0: return 0x28;  // Down
    case 0xD3: return 0x2E;  // Delete
    default: return 0;
  }
}

// One line into an event; false with a reason.
bool parse_line(const std::vector<std::string_view>& w, ScriptEvent* e, std::string* why) {
  // Positions and movements are held to a million either way, which keeps the later conversions to
  // int exact and leaves room for hundredths of a pixel.
  constexpr int64_t kCoord = 1000000;
  int64_t at;
  // The comma operator stores the reason and then yields false as the result. The same form is
  // used for the other errors below.
  if (w.size() < 3 || w[0] != "at") return *why = "expected 'at <ms> <event>'", false;
  if (!parse_int(w[1], 0, UINT32_MAX, &at)) return *why = "bad time", false;
  e->at = uint32_t(at);
  std::string_view what = w[2];
  // The count covers the whole line, with "at" and the time: "at 100 key down 30" has five words.
  auto want = [&](size_t n) {
    if (w.size() == n) return true;
    *why = "wrong number of words for '" + std::string(what) + "'";
    return false;
  };
  // Reads w[3] unchecked, so want() has to come first in each condition that uses it.
  auto up_down = [&](bool* down) {
    if (w[3] == "down") return *down = true, true;
    if (w[3] == "up") return *down = false, true;
    *why = "expected down or up";
    return false;
  };
  if (what == "key") {
    e->op = Op::key;
    if (!want(5) || !up_down(&e->down)) return false;
    if (!parse_int(w[4], 0, 255, &e->a)) return *why = "bad scan code", false;
    return true;
  }
  if (what == "button") {
    e->op = Op::button;
    if (!want(5) || !up_down(&e->down)) return false;
    if (!parse_int(w[4], 0, 7, &e->a)) return *why = "bad button", false;
    return true;
  }
  if (what == "move") {
    e->op = Op::move;
    if (!want(5)) return false;
    if (!parse_int(w[3], -kCoord, kCoord, &e->a) || !parse_int(w[4], -kCoord, kCoord, &e->b))
      return *why = "bad movement", false;
    return true;
  }
  if (what == "wheel") {
    e->op = Op::wheel;
    if (!want(4)) return false;
    if (!parse_int(w[3], -kCoord, kCoord, &e->a)) return *why = "bad wheel delta", false;
    return true;
  }
  if (what == "touch") {
    e->op = Op::touch;
    if (!want(7)) return false;
    if (w[3] == "down")
      e->touch = TouchKind::down;
    else if (w[3] == "move")
      e->touch = TouchKind::move;
    else if (w[3] == "up")
      e->touch = TouchKind::up;
    else
      return *why = "expected down, move or up", false;
    if (!parse_int(w[4], 0, INT32_MAX, &e->a)) return *why = "bad touch id", false;
    if (!parse_int(w[5], -kCoord, kCoord, &e->b) || !parse_int(w[6], -kCoord, kCoord, &e->c))
      return *why = "bad touch position", false;
    return true;
  }
  if (what == "pointer") {
    e->op = Op::pointer;
    if (!want(5)) return false;
    if (!parse_int(w[3], -kCoord, kCoord, &e->a) || !parse_int(w[4], -kCoord, kCoord, &e->b))
      return *why = "bad pointer position", false;
    return true;
  }
  if (what == "command") {
    e->op = Op::command;
    if (!want(4)) return false;
    if (!parse_int(w[3], 1, 0xFFFF, &e->a)) return *why = "bad command id", false;
    return true;
  }
  if (what == "close") {
    e->op = Op::close;
    return want(3);
  }
  // Only the presence of some text is checked here. The words have lost their blanks, so
  // parse_input_script fills in e->text from the line itself.
  if (what == "text") {
    e->op = Op::text;
    if (w.size() < 4) return *why = "'text' needs the text", false;
    return true;
  }
  *why = "unknown event '" + std::string(what) + "'";
  return false;
}

// The window the user would be working in: the foreground one, else the active one.
WindowHandle script_window() {
  WindowHandle w = get_foreground_window();
  return w ? w : get_active_window();
}

// Keyboard messages go where a real window's would: the focus, else the window in front.
WindowHandle key_window() {
  WindowHandle f = get_focus();
  return f ? f : script_window();
}

void run_event(const ScriptEvent& e) {
  switch (e.op) {
    case Op::key:
      headless_key(uint8_t(e.a), e.down);
      // The message follows the state change and is skipped for keys without a virtual key. Its
      // LParam has a repeat count of 1, the low seven bits of the scan code from bit 16, and bits
      // 30 and 31 set on release: letting go of Escape (0x01) gives 0xC0010001.
      if (g_window_messages.load())
        if (uint32_t vk = virtual_key_of(uint8_t(e.a)))
          if (WindowHandle w = key_window())
            post_message(w, e.down ? WM_KEYDOWN : WM_KEYUP, vk,
                         LParam(1) | (LParam(e.a & 0x7F) << 16) |
                             (e.down ? 0 : (LParam(3) << 30)));
      break;
    case Op::button:
      headless_mouse_button(int(e.a), e.down);
      // Only button 0 has a message here. It carries the cursor position in client coordinates, 16
      // bits each with x in the low word, so an x of -1 travels as 0xFFFF.
      if (g_window_messages.load() && e.a == 0)
        if (WindowHandle w = script_window()) {
          Point p;
          get_cursor_pos(&p);
          screen_to_client(w, &p);
          post_message(w, e.down ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0,
                       LParam(uint16_t(p.x)) | (LParam(uint16_t(p.y)) << 16));
        }
      break;
    case Op::text:
      // One message goes out per UTF-16 unit, so a character outside the basic plane arrives as
      // two, its surrogates in order.
      if (WindowHandle w = key_window())
        for (char16_t u : e.text) post_message(w, WM_CHAR, u, 1);
      break;
    case Op::move:
      headless_mouse_move(int(e.a), int(e.b));
      break;
    case Op::wheel:
      headless_mouse_wheel(int(e.a));
      break;
    case Op::touch:
      headless_touch(e.touch, uint32_t(e.a), int(e.b), int(e.c));
      break;
    case Op::pointer: {
      // Client coordinates of the window in front; the pointer is there at once, without
      // counting as movement.
      Point p{int(e.a), int(e.b)};
      // With no window to relate them to, the coordinates are used as screen coordinates.
      if (WindowHandle w = script_window()) client_to_screen(w, &p);
      warp_cursor(p.x, p.y);
      break;
    }
    case Op::command:
      if (WindowHandle w = script_window()) post_message(w, WM_COMMAND, WParam(e.a), 0);
      break;
    case Op::close:
      if (WindowHandle w = script_window()) post_message(w, WM_CLOSE, 0, 0);
      break;
  }
}

}  // namespace

// Events are gathered in a local list and installed only when every line has parsed, so a bad
// script leaves the current one in place and running.
bool parse_input_script(std::string_view text, std::string* error) {
  std::vector<ScriptEvent> events;
  size_t line_no = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    // Blank and comment lines count too, so the number in an error matches what a text editor
    // shows.
    ++line_no;
    // The comment is cut off before the event is known, so a text event cannot contain '#'.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    ScriptEvent e{};
    std::string why;
    if (!parse_line(words, &e, &why)) {
      if (error) *error = "line " + std::to_string(line_no) + ": " + why;
      return false;
    }
    if (e.op == Op::text) {
      // The text is the rest of the line after the word and one blank, blanks kept.
      size_t at = size_t(words[2].data() - line.data()) + words[2].size() + 1;
      // In "at 5 text  hi" the word starts at 5 and is 4 long, so the text starts at 10 and keeps
      // the second blank: " hi".
      std::string_view rest = line.substr(std::min(at, line.size()));
      while (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);
      e.text = utf8_to_utf16(rest);
    }
    events.push_back(e);
  }
  // The sort must be stable: a press and a release given the same time have to run in the order
  // they were written.
  std::stable_sort(events.begin(), events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.at < b.at; });
  Script& s = script();
  std::lock_guard<std::mutex> lock(s.mu);
  s.events = std::move(events);
  s.next = 0;
  return true;
}

// The file is read as binary, so the line ends of a Windows file reach the parser, which treats
// '\r' as a blank. An empty file is a valid script and replaces the current one with no events.
bool load_input_script(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open the file";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    if (error) *error = "cannot read the file";
    return false;
  }
  return parse_input_script(text.str(), error);
}

// Runs whatever is due and returns how many events are still waiting; 0 means the script is
// finished or there is none. The clock is read once, so events that fall due during the run wait
// for the next call.
size_t run_input_script() {
  Script& s = script();
  uint32_t now = tick_count_ms();
  for (;;) {
    ScriptEvent e;
    {
      std::lock_guard<std::mutex> lock(s.mu);
      if (s.next >= s.events.size()) return 0;
      if (s.events[s.next].at > now) return s.events.size() - s.next;
      // The index moves on before the event runs, so a nested call from a handler continues with
      // the following event instead of repeating this one.
      e = s.events[s.next++];
    }
    // Run without the script lock: touch delivery may call a handler that polls again.
    run_event(e);
  }
}

// Returns the previous setting, so that a caller can put it back afterwards.
bool set_script_window_messages(bool on) { return g_window_messages.exchange(on); }

namespace input_detail {

void clear_script() {
  Script& s = script();
  std::lock_guard<std::mutex> lock(s.mu);
  s.events.clear();
  s.next = 0;
}

}  // namespace input_detail

}  // namespace plat
