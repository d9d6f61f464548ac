// The dialog core over its backends: message boxes, template dialogs with their modal loop, and
// the file dialog. The backend follows the window layer's (real boxes with SDL, scripts without).
#include "platform/dialog/dialog.h"

#include <sys/stat.h>

#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dialog/dialog_internal.h"
#include "platform/dialog/kit/kit.h"
#include "platform/dialog/program/file_chooser.h"
#include "platform/input/input.h"
#include "platform/time/time.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_testing.h"

namespace plat {

namespace {

DialogBackend& current_dialog_backend() {
  return backend() == Backend::sdl ? sdl_dialog_backend() : headless_dialog_backend();
}

}  // namespace

namespace {
intptr_t on_screen_message_box(WindowHandle owner, const std::u16string& text,
                               const std::u16string& caption, uint32_t type);
int drawn_message_box(WindowHandle owner, const std::u16string& text,
                      const std::u16string& caption, uint32_t type);
bool shown_on_screen(WindowHandle w);
}  // namespace

namespace {

std::mutex& words_mutex() {
  static std::mutex m;
  return m;
}
DialogWords& words_locked() {
  static DialogWords words;
  return words;
}

// The text with its first "%s" replaced by the value.
std::u16string with_value(std::u16string text, const std::u16string& value) {
  const size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

void set_dialog_words(const DialogWords& words) {
  std::lock_guard<std::mutex> lock(words_mutex());
  words_locked() = words;
}

DialogWords dialog_words() {
  std::lock_guard<std::mutex> lock(words_mutex());
  return words_locked();
}

std::vector<std::pair<int, std::u16string>> box_buttons_of(uint32_t type) {
  const DialogWords w = dialog_words();
  switch (type & 0xF) {
    case MB_OKCANCEL:
      return {{IDOK, w.ok}, {IDCANCEL, w.cancel}};
    case MB_ABORTRETRYIGNORE:
      return {{IDABORT, w.abort}, {IDRETRY, w.retry}, {IDIGNORE, w.ignore}};
    case MB_YESNOCANCEL:
      return {{IDYES, w.yes}, {IDNO, w.no}, {IDCANCEL, w.cancel}};
    case MB_YESNO:
      return {{IDYES, w.yes}, {IDNO, w.no}};
    case MB_RETRYCANCEL:
      return {{IDRETRY, w.retry}, {IDCANCEL, w.cancel}};
    default:
      return {{IDOK, w.ok}};
  }
}

int message_box(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                uint32_t type) {
  // A box a dialog on screen asks is drawn over it by the kit; headless, answers a test has
  // queued still come first.
  if (shown_on_screen(owner) &&
      !(backend() == Backend::headless && headless_box_answer_queued())) {
    const int answer = int(on_screen_message_box(owner, text, caption, type));
    if (backend() == Backend::headless) record_message_box(owner, text, caption, type, answer);
    return answer;
  }
  // With a display, the box is drawn by the kit in the program's own fonts: over the owner's
  // frame, or in a window of its own when there is no such frame (before the game window exists).
  if (backend() == Backend::sdl) {
    if (int r = drawn_message_box(owner, text, caption, type); r > 0) return r;
  }
  if (int r = current_dialog_backend().message_box(owner, text, caption, type); r > 0) return r;
  // A box the display could not show is answered as without one, so the caller never waits.
  return headless_dialog_backend().message_box(owner, text, caption, type);
}

int message_box_utf8(WindowHandle owner, const std::string& text, const std::string& caption,
                     uint32_t type) {
  return message_box(owner, utf8_to_utf16(text), utf8_to_utf16(caption), type);
}

// --- template dialogs --------------------------------------------------------------------------

namespace {

constexpr const char* kDialogClass = "plat.dialog";
constexpr const char* kControlClass = "plat.control";

struct DialogData {
  DialogProc proc;
  LParam init_param;
  std::vector<ControlTemplate> controls;
};

// Edits and combo lists answer their messages from the state kept with the control.
LResult control_proc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
  ControlState* s = control_state(w);
  if (m == WM_NCCREATE) {
    auto* cs = reinterpret_cast<const CreateStruct*>(lp);
    set_window_long(w, 0, intptr_t(cs->create_params));
    return 1;
  }
  if (m == WM_NCDESTROY) {
    set_window_long(w, 0, 0);
    delete s;
    return 0;
  }
  if (!s) return def_window_proc(w, m, wp, lp);
  const int n = int(s->items.size());
  switch (m) {
    case EM_LIMITTEXT:
      s->limit = int(wp);
      return 0;
    case CB_ADDSTRING:
      if (!lp) return CB_ERR;
      s->items.emplace_back(reinterpret_cast<const char16_t*>(lp));
      s->item_data.push_back(0);
      return LResult(s->items.size() - 1);
    case CB_GETCOUNT:
      return n;
    case CB_GETCURSEL:
      return s->selection;
    case CB_SETCURSEL:
      if (intptr_t(wp) < -1 || intptr_t(wp) >= n) {
        s->selection = -1;
        return CB_ERR;
      }
      s->selection = int(intptr_t(wp));
      return s->selection;
    case CB_GETLBTEXT:
      if (intptr_t(wp) < 0 || intptr_t(wp) >= n || !lp) return CB_ERR;
      *reinterpret_cast<std::u16string*>(lp) = s->items[wp];
      return LResult(s->items[wp].size());
    case CB_GETITEMDATA:
      return intptr_t(wp) >= 0 && intptr_t(wp) < n ? s->item_data[wp] : CB_ERR;
    case CB_SETITEMDATA:
      if (intptr_t(wp) < 0 || intptr_t(wp) >= n) return CB_ERR;
      s->item_data[wp] = lp;
      return 0;
    case CB_RESETCONTENT:
      s->items.clear();
      s->item_data.clear();
      s->selection = -1;
      return 0;
    default:
      return def_window_proc(w, m, wp, lp);
  }
}

// The dialog window's procedure: messages go to the dialog procedure, the rest is handled as
// a plain window would (without closing it: closing a dialog is the procedure's decision).
LResult dialog_window_proc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
  auto* data = reinterpret_cast<DialogData*>(get_window_long(w, 0));
  if (m == WM_NCCREATE) {
    auto* cs = reinterpret_cast<const CreateStruct*>(lp);
    set_window_long(w, 0, intptr_t(cs->create_params));
    return 1;
  }
  if (m == WM_NCDESTROY) {
    set_window_long(w, 0, 0);
    delete data;
    return 0;
  }
  if (data && data->proc && m != WM_CREATE) {
    intptr_t handled = data->proc(w, m, wp, lp);
    if (handled) return handled;
  }
  if (m == WM_CLOSE) {
    // Closing a dialog that does not handle it means Cancel.
    send_message(w, WM_COMMAND, IDCANCEL, 0);
    return 0;
  }
  return def_window_proc(w, m, wp, lp);
}

void ensure_classes() {
  WindowClass dc;
  dc.name = kDialogClass;
  dc.proc = dialog_window_proc;
  dc.extra_words = 1;
  register_class(dc);
  WindowClass cc;
  cc.name = kControlClass;
  cc.proc = control_proc;
  cc.extra_words = 1;
  register_class(cc);
}

WindowHandle make_dialog(void* instance, const DialogTemplate* tmpl, WindowHandle parent,
                         DialogProc proc, LParam init_param, DialogData** data_out) {
  if (!tmpl || !proc) return nullptr;
  ensure_classes();
  auto* data = new DialogData{proc, init_param, tmpl->controls};
  CreateStruct cs;
  cs.create_params = data;
  cs.instance = instance;
  cs.parent = parent;
  cs.x = tmpl->x;
  cs.y = tmpl->y;
  cs.cx = tmpl->width;
  cs.cy = tmpl->height;
  cs.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
  cs.name = tmpl->title;
  cs.class_name = kDialogClass;
  WindowHandle dlg = create_window_internal(cs, nullptr, false, true);
  if (!dlg) {
    delete data;
    return nullptr;
  }
  WindowHandle first_focus = nullptr;
  int index = 0;
  for (const ControlTemplate& c : tmpl->controls) {
    auto* state = new ControlState;
    state->template_index = index++;
    state->kind = c.kind;
    state->style = c.style;
    state->limit = c.text_limit;
    state->caret = c.text.size();
    state->seen_text = c.text;
    CreateStruct ccs;
    ccs.create_params = state;
    ccs.instance = instance;
    ccs.parent = dlg;
    ccs.x = c.x;
    ccs.y = c.y;
    ccs.cx = c.width;
    ccs.cy = c.height;
    ccs.style = WS_CHILD | WS_VISIBLE;
    ccs.name = c.text;
    ccs.class_name = kControlClass;
    WindowHandle ctl = create_window_internal(ccs, nullptr, false, false);
    if (!ctl) continue;  // its state went with WM_NCDESTROY
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex());
      ctl->control_id = c.id;
    }
    if (!first_focus && c.kind != ControlKind::label) first_focus = ctl;
  }
  *data_out = data;
  if (proc(dlg, WM_INITDIALOG, WParam(first_focus), init_param) && first_focus)
    set_focus(first_focus);
  return dlg;
}

const ControlTemplate* control_template(WindowHandle dlg, int id) {
  auto* data = reinterpret_cast<DialogData*>(get_window_long(dlg, 0));
  if (!data) return nullptr;
  for (const ControlTemplate& c : data->controls)
    if (c.id == id) return &c;
  return nullptr;
}

bool dialog_ended(WindowHandle dlg, intptr_t* result) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  if (!is_live_locked(dlg)) return true;
  if (result) *result = dlg->dialog_result;
  return dlg->dialog_ended;
}

void apply_action(WindowHandle dlg, const DialogAction& a) {
  switch (a.kind) {
    case DialogAction::set_text: {
      WindowHandle ctl = get_dlg_item(dlg, a.id);
      if (!ctl) break;
      std::u16string t = a.text;
      const ControlTemplate* c = control_template(dlg, a.id);
      if (c && c->text_limit > 0 && t.size() > size_t(c->text_limit)) t.resize(c->text_limit);
      set_window_text(ctl, t);
      send_message(dlg, WM_COMMAND, WParam(a.id & 0xFFFF) | (WParam(EN_CHANGE) << 16), LParam(ctl));
      break;
    }
    case DialogAction::click: {
      WindowHandle ctl = get_dlg_item(dlg, a.id);
      send_message(dlg, WM_COMMAND, WParam(a.id & 0xFFFF) | (WParam(BN_CLICKED) << 16),
                   LParam(ctl));
      break;
    }
    case DialogAction::escape:
      send_message(dlg, WM_COMMAND, IDCANCEL, LParam(get_dlg_item(dlg, IDCANCEL)));
      break;
    case DialogAction::enter:
      send_message(dlg, WM_COMMAND, IDOK, LParam(get_dlg_item(dlg, IDOK)));
      break;
  }
}

}  // namespace

WindowHandle create_dialog(void* instance, const DialogTemplate* tmpl, WindowHandle parent,
                           DialogProc proc, LParam init_param) {
  DialogData* data = nullptr;
  WindowHandle dlg = make_dialog(instance, tmpl, parent, proc, init_param, &data);
  if (dlg) show_window(dlg, SW_SHOW);
  return dlg;
}

namespace {

// How long one round of the modal loop waits for the player (headless: clock time the input
// script moves on by).
constexpr uint32_t kDialogRoundMs = 16;

// The top-level window whose frames a dialog owned by `w` is drawn over: a dialog's own owner
// chain ends at the game window.
WindowHandle surface_of(WindowHandle w) {
  for (int depth = 0; w && depth < 16; ++depth) {
    {
      std::lock_guard<std::recursive_mutex> lock(state_mutex());
      if (!is_live_locked(w)) return nullptr;
      if (!w->is_dialog && !(w->style & WS_CHILD)) return w;
    }
    w = get_parent(w);
  }
  return nullptr;
}

bool is_input_message(uint32_t m) {
  return (m >= WM_KEYDOWN && m <= WM_SYSCHAR) || m == WM_IME_COMPOSITION ||
         (m >= WM_MOUSEMOVE && m <= WM_XBUTTONUP);
}

// A close request for the game window while a dialog is open.
bool is_close_request(const Message& m) {
  return m.message == WM_CLOSE || (m.message == WM_SYSCOMMAND && (m.wparam & 0xFFF0) == SC_CLOSE);
}

// Mouse positions arrive in the client pixels of the message's window; the kit wants those of
// the surface.
Message in_surface(const Message& m, WindowHandle surface) {
  if (m.window == surface || m.message < WM_MOUSEMOVE || m.message > WM_XBUTTONUP ||
      m.message == WM_MOUSEWHEEL)
    return m;
  Point p{int(int16_t(m.lparam & 0xFFFF)), int(int16_t((m.lparam >> 16) & 0xFFFF))};
  client_to_screen(m.window, &p);
  screen_to_client(surface, &p);
  Message out = m;
  out.lparam = LParam(uint16_t(p.x)) | (LParam(uint16_t(p.y)) << 16);
  return out;
}

constexpr const char* kBoxWindowClass = "plat.box";

bool own_box_window(WindowHandle w) { return get_class_name(w) == kBoxWindowClass; }

// The modal loop of a dialog shown over its surface's frozen frame.
intptr_t run_on_screen(WindowHandle dlg, WindowHandle surface, const DialogTemplate& tmpl) {
  intptr_t result = 0;
  {
    // Drawn inside the game window, the dialog's window covers that window's client area without
    // a frame of its own, so pointer positions read the same in both.
    Point origin{0, 0};
    Rect client;
    client_to_screen(surface, &origin);
    get_client_rect(surface, &client);
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    if (is_live_locked(dlg)) {
      dlg->frame = {0, 0, 0, 0};
      dlg->window = {origin.x, origin.y, origin.x + client.width(), origin.y + client.height()};
    }
  }
  DialogKit kit(dlg, surface, tmpl);
  WindowHandle first = get_focus();
  kit.focus(first && get_parent(first) == dlg ? first : nullptr);
  const bool headless = backend() == Backend::headless;
  const bool outer_messages = set_script_window_messages(true);
  std::vector<Message> kept;  // close requests, acted on once the dialog has ended
  int idle_rounds = 0;
  bool quit = false;
  while (!dialog_ended(dlg, &result)) {
    kit.paint();
    // A box over this dialog switched text input off and drew over it: the focused edit gets
    // its text input back.
    kit.keep_text_input();
    Message m;
    if (peek_message(&m, true)) {
      if (m.message == WM_QUIT) {
        post_quit_message(int(m.wparam));  // leave it for the outer loop
        quit = true;
        break;
      }
      const bool ours = m.window == dlg || m.window == surface || get_parent(m.window) == dlg;
      // The dialog has no frame of its own to close: a close request is the game window's,
      // except for a box's own window, where closing is what Escape does.
      if (ours && is_close_request(m) && own_box_window(surface)) {
        kit.handle({dlg, WM_KEYDOWN, 0x1B, 1, m.time});
      } else if (ours && is_close_request(m)) {
        kept.push_back(m);
      } else if (ours && m.message == WM_CHAR) {
        // The characters already queued behind this one go in with it: one edit of the field
        // and one picture for a run of them, so a long text typed costs its length only once.
        std::u16string run(1, char16_t(m.wparam));
        Message next;
        while (peek_message(&next, false) && next.message == WM_CHAR && next.window == m.window &&
               peek_message(&next, true))
          run += char16_t(next.wparam);
        kit.type(run);
      } else if (ours && is_input_message(m.message)) {
        kit.handle(in_surface(m, surface));
      } else {
        dispatch_message(m);
      }
      idle_rounds = 0;
      continue;
    }
    if (headless) {
      if (std::optional<DialogAction> a = current_dialog_backend().next_dialog_action()) {
        apply_action(dlg, *a);
        idle_rounds = 0;
        continue;
      }
      if (run_input_script() > 0) {
        idle_rounds = 0;
        sleep_ms(kDialogRoundMs);
      } else if (++idle_rounds > 3) {
        // Nothing left that could answer: the run goes on as if the player pressed Escape.
        record_script_cancelled_dialog(tmpl.title);
        send_message(dlg, WM_COMMAND, IDCANCEL, LParam(get_dlg_item(dlg, IDCANCEL)));
        if (!dialog_ended(dlg, &result)) end_dialog(dlg, IDCANCEL);
      }
    } else {
      wait_event_or_message(nullptr, kDialogRoundMs);
    }
  }
  set_script_window_messages(outer_messages);
  dialog_ended(dlg, &result);
  if (is_window(surface)) kit.restore();
  swallow_held_input();
  if (!quit)
    for (const Message& k : kept)
      post_message(k.window == dlg ? surface : k.window, k.message, k.wparam, k.lparam);
  return result;
}

// Without a window to show it in, the dialog follows the action queue alone.
intptr_t run_scripted(WindowHandle dlg) {
  intptr_t result = 0;
  int idle_rounds = 0;
  while (!dialog_ended(dlg, &result)) {
    Message m;
    if (peek_message(&m, true)) {
      if (m.message == WM_QUIT) {
        post_quit_message(int(m.wparam));  // leave it for the outer loop
        break;
      }
      if (!is_dialog_message(dlg, m)) dispatch_message(m);
      continue;
    }
    std::optional<DialogAction> action = current_dialog_backend().next_dialog_action();
    if (action) {
      apply_action(dlg, *action);
    } else if (++idle_rounds > 3) {
      apply_action(dlg, {DialogAction::escape, 0, {}});
      if (!dialog_ended(dlg, &result)) end_dialog(dlg, IDCANCEL);
    }
  }
  return result;
}

bool shown_on_screen(WindowHandle w) {
  {
    std::lock_guard<std::recursive_mutex> lock(state_mutex());
    if (!w || !is_live_locked(w) || !w->is_dialog || w->dialog_ended) return false;
  }
  return surface_of(w) != nullptr;
}

struct BoxButtons {
  std::vector<std::pair<int, std::u16string>> list;
  int escape;  // the answer Escape gives (0: none)
};

BoxButtons box_buttons(uint32_t type) {
  int escape = 0;
  switch (type & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      escape = IDCANCEL;
      break;
    case MB_ABORTRETRYIGNORE:
    case MB_YESNO:
      break;
    default:
      escape = IDOK;
      break;
  }
  return {box_buttons_of(type), escape};
}

struct BoxState {
  BoxButtons buttons;
};

intptr_t box_proc(WindowHandle dlg, uint32_t m, WParam wp, LParam lp) {
  if (m == WM_INITDIALOG) {
    set_window_long(dlg, GWLP_USERDATA, lp);
    return 1;
  }
  auto* state = reinterpret_cast<BoxState*>(get_window_long(dlg, GWLP_USERDATA));
  if (m != WM_COMMAND || !state) return 0;
  int id = int(wp & 0xFFFF);
  // Escape (IDCANCEL from the kit) gives the box's own answer for it, or nothing.
  bool known = false;
  for (auto& [bid, label] : state->buttons.list) known = known || bid == id;
  if (!known && id == IDCANCEL) id = state->buttons.escape;
  if (!known && id != state->buttons.escape) return 1;
  if (id) end_dialog(dlg, id);
  return 1;
}

// Width of a text in dialog units, roughly: wide characters take two narrow ones' room.
int text_units(std::u16string_view line) {
  int units = 0;
  for (char16_t c : line) units += c >= 0x2E80 ? 8 : 4;
  return units;
}

// The box as a template: its lines as labels, its buttons in a row below them.
DialogTemplate box_template(const BoxState& state, const std::u16string& text,
                            const std::u16string& caption) {
  std::vector<std::u16string> lines(1);
  for (char16_t c : text) {
    if (c == u'\n') {
      lines.emplace_back();
    } else if (c != u'\r') {
      lines.back() += c;
    }
  }
  int text_w = 0;
  for (const std::u16string& l : lines) text_w = std::max(text_w, text_units(l));
  const int n = int(state.buttons.list.size());
  const int buttons_w = n * 50 + (n - 1) * 6;
  DialogTemplate t;
  t.title = caption;
  t.width = std::clamp(std::max(text_w, buttons_w) + 20, 120, 320);
  t.height = int(lines.size()) * 10 + 40;
  for (size_t i = 0; i < lines.size(); ++i)
    t.controls.push_back({ControlKind::label, -1, lines[i], 10, 10 + int(i) * 10, t.width - 20, 9});
  int x = (t.width - buttons_w) / 2;
  const int y = t.height - 20;
  for (int i = 0; i < n; ++i, x += 56)
    t.controls.push_back({ControlKind::button, state.buttons.list[size_t(i)].first,
                          state.buttons.list[size_t(i)].second, x, y, 50, 14, 0,
                          i == 0 ? BS_DEFPUSHBUTTON : 0u});
  return t;
}

// The answer of a box whose dialog ended: a box the script left waiting takes the answer that
// changes nothing.
int box_answer(const BoxState& state, intptr_t answer) {
  for (auto& [bid, label] : state.buttons.list)
    if (bid == answer) return int(answer);
  return state.buttons.escape ? state.buttons.escape : state.buttons.list.back().first;
}

intptr_t on_screen_message_box(WindowHandle owner, const std::u16string& text,
                               const std::u16string& caption, uint32_t type) {
  BoxState state{box_buttons(type)};
  const DialogTemplate t = box_template(state, text, caption);
  intptr_t answer = dialog_box(nullptr, &t, owner, box_proc, LParam(&state));
  return box_answer(state, answer);
}

// The top-level window a box of this owner is drawn over: one that shows frames and belongs to
// this thread (its messages come to this thread's modal loop); null when there is none.
WindowHandle box_surface(WindowHandle owner) {
  WindowHandle s = owner ? surface_of(owner) : nullptr;
  if (!s || get_window_thread(s) != std::this_thread::get_id() || !is_window_visible(s) ||
      is_iconic(s) || presented_frame_count(s) == 0)
    return nullptr;
  return s;
}

LResult box_window_proc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
  return def_window_proc(w, m, wp, lp);
}

// A box in a window of its own, just the box's size, captioned with the box's caption and
// centred on the desktop; 0 when no window can be made here (another thread than the display's).
int own_window_message_box(const std::u16string& text, const std::u16string& caption,
                           uint32_t type) {
  BoxState state{box_buttons(type)};
  const DialogTemplate t = box_template(state, text, caption);
  const Point size = DialogKit::box_size(t);
  WindowClass wc;
  wc.name = kBoxWindowClass;
  wc.proc = box_window_proc;
  register_class(wc);
  const uint32_t style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  Rect r{0, 0, size.x, size.y};
  adjust_window_rect(&r, style, false, 0);
  const Rect area = work_area();
  CreateStruct cs;
  cs.class_name = kBoxWindowClass;
  cs.name = caption;
  cs.style = style;
  cs.cx = r.width();
  cs.cy = r.height();
  cs.x = area.left + std::max(0, (area.width() - cs.cx) / 2);
  cs.y = area.top + std::max(0, (area.height() - cs.cy) / 2);
  WindowHandle w = create_window(cs);
  if (!w) return 0;
  show_window(w, SW_SHOW);
  set_foreground_window(w);
  // The kit draws over the window's last frame: the box's face, which the box covers whole.
  std::vector<uint32_t> face(size_t(size.x) * size_t(size.y), 0x00F0F0F0);
  present_frame(w, face.data(), size.x, size.y, size.x * 4, 0, 0, size.x, size.y);
  intptr_t answer = dialog_box(nullptr, &t, w, box_proc, LParam(&state));
  destroy_window(w);
  return box_answer(state, answer);
}

int drawn_message_box(WindowHandle owner, const std::u16string& text,
                      const std::u16string& caption, uint32_t type) {
  if (WindowHandle s = box_surface(owner))
    return box_answer(BoxState{box_buttons(type)}, on_screen_message_box(s, text, caption, type));
  return own_window_message_box(text, caption, type);
}

}  // namespace

intptr_t dialog_box(void* instance, const DialogTemplate* tmpl, WindowHandle parent,
                    DialogProc proc, LParam init_param) {
  DialogData* data = nullptr;
  WindowHandle dlg = make_dialog(instance, tmpl, parent, proc, init_param, &data);
  if (!dlg) return -1;
  intptr_t result = 0;
  if (!dialog_ended(dlg, &result)) show_window(dlg, SW_SHOW);
  WindowHandle surface = surface_of(parent);
  if (!dialog_ended(dlg, &result))
    result = surface ? run_on_screen(dlg, surface, *tmpl) : run_scripted(dlg);
  dialog_ended(dlg, &result);
  destroy_window(dlg);  // frees the dialog's data
  // The owner is the active window again once its modal dialog is gone: its keyboard and mouse
  // read only while it is in front.
  if (parent && is_window(parent) && !get_active_window()) set_active_window(parent);
  return result;
}

bool end_dialog(WindowHandle dlg, intptr_t result) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  if (!is_live_locked(dlg) || !dlg->is_dialog) return false;
  dlg->dialog_ended = true;
  dlg->dialog_result = result;
  dlg->visible = false;
  return true;
}

WindowHandle get_dlg_item(WindowHandle dlg, int id) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  if (!is_live_locked(dlg)) return nullptr;
  for (WindowHandle w : live_windows_locked())
    if (w->parent == dlg && w->control_id == id) return w;
  return nullptr;
}

int get_dlg_ctrl_id(WindowHandle control) {
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  return is_live_locked(control) ? control->control_id : 0;
}

bool is_dialog_message(WindowHandle dlg, const Message& msg) {
  if (!dlg || !is_window(dlg)) return false;
  WindowHandle target = msg.window;
  if (target != dlg && get_parent(target) != dlg) return false;
  if (msg.message == WM_KEYDOWN && (msg.wparam == 0x0D || msg.wparam == 0x1B)) {
    int id = msg.wparam == 0x0D ? IDOK : IDCANCEL;
    send_message(dlg, WM_COMMAND, WParam(id), LParam(get_dlg_item(dlg, id)));
    return true;
  }
  if (msg.message == WM_CHAR && (msg.wparam == 0x0D || msg.wparam == 0x1B)) return true;
  dispatch_message(msg);
  return true;
}

// --- file dialog -------------------------------------------------------------------------------

namespace {

std::atomic<bool> g_headless_choosers{false};

// A chooser program needs a desktop to show on.
bool chooser_programs_usable() {
  if (backend() == Backend::headless) return g_headless_choosers.load();
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

constexpr int kPathEditId = 100;

struct SaveDialogState {
  const FileDialogRequest* request;
  std::optional<std::string> path;
};

bool file_exists_utf8(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

intptr_t save_dialog_proc(WindowHandle dlg, uint32_t m, WParam wp, LParam lp) {
  auto* state = reinterpret_cast<SaveDialogState*>(get_window_long(dlg, GWLP_USERDATA));
  if (m == WM_INITDIALOG) {
    set_window_long(dlg, GWLP_USERDATA, lp);
    return 1;
  }
  if (m != WM_COMMAND || !state) return 0;
  const int id = int(wp & 0xFFFF);
  if (id == IDCANCEL) {
    end_dialog(dlg, IDCANCEL);
    return 1;
  }
  if (id != IDOK) return 0;
  const std::string path = utf16_to_utf8(get_window_text(get_dlg_item(dlg, kPathEditId)));
  if (path.empty()) return 1;
  const FileDialogRequest& r = *state->request;
  std::string with_ext = path;
  if (!r.default_ext.empty()) {
    const size_t slash = with_ext.find_last_of('/'), dot = with_ext.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
      with_ext += "." + utf16_to_utf8(r.default_ext);
  }
  const bool exists = file_exists_utf8(with_ext);
  const DialogWords w = dialog_words();
  if (r.save && r.overwrite_prompt && exists &&
      message_box(dlg, with_value(w.replace, utf8_to_utf16(with_ext)),
                  r.title.empty() ? w.save_title : r.title,
                  MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
    return 1;
  if (!r.save && r.must_exist && !exists) {
    message_box(dlg, with_value(w.not_found, utf8_to_utf16(with_ext)),
                r.title.empty() ? w.open_title : r.title, MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  state->path = path;
  end_dialog(dlg, IDOK);
  return 1;
}

// The kit's own file dialog: a path field with the proposed path, OK and Cancel.
std::optional<std::string> on_screen_file_dialog(const FileDialogRequest& r, WindowHandle owner) {
  const DialogWords w = dialog_words();
  DialogTemplate t;
  t.title = !r.title.empty() ? r.title : r.save ? w.save_title : w.open_title;
  t.width = 260;
  t.height = 52;
  t.controls = {
      {ControlKind::label, -1, w.file_name, 7, 9, 45, 8},
      {ControlKind::edit, kPathEditId, r.initial_name, 55, 7, 198, 14},
      {ControlKind::button, IDOK, r.save ? w.save : w.open, 149, 31, 50, 14, 0, BS_DEFPUSHBUTTON},
      {ControlKind::button, IDCANCEL, w.cancel, 203, 31, 50, 14},
  };
  SaveDialogState state{&r, std::nullopt};
  if (dialog_box(nullptr, &t, owner, save_dialog_proc, LParam(&state)) != IDOK) return std::nullopt;
  return state.path;
}

}  // namespace

void headless_use_file_chooser_programs(bool on) { g_headless_choosers.store(on); }

std::optional<std::string> file_dialog(const FileDialogRequest& request) {
  std::optional<std::string> answer;
  bool answered = false;
  if (backend() == Backend::headless && headless_file_answers_queued()) {
    answer = headless_dialog_backend().choose_file(request);
    answered = true;
  }
  if (!answered && chooser_programs_usable()) {
    ChooserAnswer c = run_file_chooser(request);
    // A chooser that failed (no desktop after all) leaves the choice to the on-screen dialog.
    if (c.started && (c.exit_code == 0 || c.exit_code == 1)) {
      answer = c.path;
      answered = true;
    }
  }
  if (!answered) {
    if (surface_of(request.owner))
      answer = on_screen_file_dialog(request, request.owner);
    else
      answer = current_dialog_backend().choose_file(request);
  }
  if (answer && !request.default_ext.empty()) {
    size_t slash = answer->find_last_of('/');
    size_t dot = answer->find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
      *answer += "." + utf16_to_utf8(request.default_ext);
  }
  return answer;
}

}  // namespace plat
