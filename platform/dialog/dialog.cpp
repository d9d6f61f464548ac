// The dialog core over its backends: message boxes, template dialogs with their modal loop, and
// the file dialog. The backend follows the window layer's (real boxes with SDL, scripts without).
#include "platform/dialog/dialog.h"

#include <mutex>

#include "platform/dialog/dialog_internal.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

DialogBackend& current_dialog_backend() {
  return backend() == Backend::sdl ? sdl_dialog_backend() : headless_dialog_backend();
}

}  // namespace

int message_box(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                uint32_t type) {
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

LResult control_proc(WindowHandle w, uint32_t m, WParam wp, LParam lp) {
  return def_window_proc(w, m, wp, lp);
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
  for (const ControlTemplate& c : tmpl->controls) {
    CreateStruct ccs;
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
    if (!ctl) continue;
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

intptr_t dialog_box(void* instance, const DialogTemplate* tmpl, WindowHandle parent,
                    DialogProc proc, LParam init_param) {
  DialogData* data = nullptr;
  WindowHandle dlg = make_dialog(instance, tmpl, parent, proc, init_param, &data);
  if (!dlg) return -1;
  intptr_t result = 0;
  if (!dialog_ended(dlg, &result)) show_window(dlg, SW_SHOW);
  // The modal loop: handle what is queued, then let the script act; with no script left the
  // user "presses Escape" so the dialog always ends.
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

std::optional<std::string> file_dialog(const FileDialogRequest& request) {
  std::optional<std::string> answer = current_dialog_backend().choose_file(request);
  if (answer && !request.default_ext.empty()) {
    size_t slash = answer->find_last_of('/');
    size_t dot = answer->find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
      *answer += "." + utf16_to_utf8(request.default_ext);
  }
  return answer;
}

}  // namespace plat
