// The dialog kit: layout in dialog units, the focus and editing rules and the drawing of a
// template dialog over the frozen frame of its window.
#include "platform/dialog/kit/kit.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/dialog/dialog_testing.h"
#include "platform/font/font.h"
#include "platform/window/window_internal.h"
#include "platform/window/window_testing.h"

namespace plat {

namespace {

// Runs a template dialog as pixels drawn inside an existing window. The constructor keeps the
// window's last frame in frozen_, centres the dialog on it and fixes each control's rectangle in
// that frame's pixels. handle() turns messages into key, text and mouse steps, which change the
// controls' state and text, report to the dialog procedure through WM_COMMAND and set dirty_.
// paint() draws over a copy of frozen_ and presents it; restore() presents the bare frame again.
// The frame may be shown scaled, so mouse positions go through dest_ before they meet an item's
// rectangle.
constexpr uint32_t VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10,
                   VK_CONTROL = 0x11, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_END = 0x23,
                   VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                   VK_DOWN = 0x28, VK_DELETE = 0x2E, VK_V = 0x56, VK_F4 = 0x73,
                   VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2, VK_RCONTROL = 0xA3;

// The usual light dialog look.
constexpr uint32_t kFace = 0xFFF0F0F0, kCaption = 0xFF2B5797, kCaptionText = 0xFFFFFFFF,
                   kText = 0xFF000000, kBorder = 0xFF7A7A7A, kButton = 0xFFE1E1E1,
                   kButtonBorder = 0xFFADADAD, kDefaultBorder = 0xFF0078D7, kWhite = 0xFFFFFFFF,
                   kSelection = 0xFF0078D7, kComposition = 0xFF404040;

bool is_high(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Whole characters: a surrogate pair, and in a multi-line edit CR LF, are one step.
size_t step_back(const std::u16string& t, size_t i) {
  if (i == 0) return 0;
  // In "a\r\n" a step back from 3 lands on 1, so the caret never stops between CR and LF. The test
  // for i >= 2 keeps t[i - 2] in range.
  if (i >= 2 && ((is_low(t[i - 1]) && is_high(t[i - 2])) || (t[i - 1] == u'\n' && t[i - 2] == u'\r')))
    return i - 2;
  return i - 1;
}
size_t step_forward(const std::u16string& t, size_t i) {
  if (i >= t.size()) return t.size();
  // A lone surrogate or a CR without its LF counts as one step.
  if (i + 1 < t.size() && ((is_high(t[i]) && is_low(t[i + 1])) || (t[i] == u'\r' && t[i + 1] == u'\n')))
    return i + 2;
  return i + 1;
}

// Draws into the caller's pixels, which must hold w * h values in rows of w without padding.
// Coordinates may lie outside the frame; they are clipped here.
struct Painter {
  std::vector<uint32_t>& px;
  int w, h;
  void fill(Rect r, uint32_t c) {
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.bottom = std::min(r.bottom, h);
    // A rectangle wholly beside the frame ends up with left past right, which std::fill must not
    // be given. One wholly above or below simply runs no rows.
    if (r.left >= r.right) return;
    for (int y = r.top; y < r.bottom; ++y)
      std::fill(px.begin() + ptrdiff_t(y) * w + r.left, px.begin() + ptrdiff_t(y) * w + r.right, c);
  }
  void frame(const Rect& r, uint32_t c, int t = 1) {
    fill({r.left, r.top, r.right, r.top + t}, c);
    fill({r.left, r.bottom - t, r.right, r.bottom}, c);
    fill({r.left, r.top, r.left + t, r.bottom}, c);
    fill({r.right - t, r.top, r.right, r.bottom}, c);
  }
  // Text clipped to `clip`, the top-left of its first cell at (x, y).
  void text(const Font* f, std::u16string_view s, int x, int y, uint32_t c, Rect clip) {
    if (!f || s.empty()) return;
    clip.left = std::max(clip.left, 0);
    clip.top = std::max(clip.top, 0);
    clip.right = std::min(clip.right, w);
    clip.bottom = std::min(clip.bottom, h);
    if (clip.width() <= 0 || clip.height() <= 0) return;
    // The canvas covers just the clip area but steps by the full frame width, so text cannot leave
    // the clip. Positions become relative to it: with clip.left 100, text at x 103 is drawn at 3.
    Canvas cv{px.data() + ptrdiff_t(clip.top) * w + clip.left, clip.width(), clip.height(), w};
    draw_line(*f, s, x - clip.left, y - clip.top, c, cv);
  }
};

// Without a font each unit counts as 6 pixels, matching the fallback base unit in
// open_dialog_font.
int text_width(const Font* f, std::u16string_view s) { return f ? f->extent(s).cx : int(s.size()) * 6; }

std::vector<std::u16string> split_lines(const std::u16string& t) {
  // Starts with one line, so the result is never empty and callers may index it: "" gives one
  // empty line and "a\r\n" gives "a" and "". A lone CR or LF stays inside its line.
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += t[i];
    }
  }
  return lines;
}

// Line and column of a position in CR LF text.
void line_of(const std::u16string& t, size_t pos, int* line, size_t* col, size_t* line_start) {
  *line = 0;
  *line_start = 0;
  for (size_t i = 0; i + 1 < t.size() && i + 1 < pos + 1 && i < pos; ++i)
    if (t[i] == u'\r' && t[i + 1] == u'\n') {
      ++*line;
      *line_start = i + 2;
      ++i;
    }
  *col = pos - *line_start;
}

// The control made from template entry `index`: labels share one id, so the id alone does not
// tell them apart.
WindowHandle control_of(WindowHandle dialog, int id, size_t index) {
  // The lookup by id is enough unless that control came from another template entry; then the
  // dialog's live windows are searched for the one with this index. If none matches, the first
  // control with the id is used.
  WindowHandle first = get_dlg_item(dialog, id);
  if (ControlState* s = control_state(first); !s || s->template_index == int(index)) return first;
  std::lock_guard<std::recursive_mutex> lock(state_mutex());
  for (WindowHandle w : live_windows_locked())
    if (w->parent == dialog && w->control_id == id)
      if (ControlState* s = control_state(w); s && s->template_index == int(index)) return w;
  return first;
}

// Guards g_rects alone. The constructor fills in a dialog's controls and the destructor takes them
// out, so a control is found only while its kit exists.
std::mutex g_rects_mu;
std::map<WindowHandle, Rect> g_rects;  // controls of open dialogs, surface client pixels

}  // namespace

bool dialog_control_rect(WindowHandle control, Rect* client) {
  std::lock_guard<std::mutex> lock(g_rects_mu);
  auto it = g_rects.find(control);
  if (it == g_rects.end() || !client) return false;
  *client = it->second;
  return true;
}

ControlState* control_state(WindowHandle control) {
  // The control's window keeps the pointer in its slot 0. The kit borrows it and never frees it,
  // and must be ready for null.
  return reinterpret_cast<ControlState*>(get_window_long(control, 0));
}

// The dialog's font and its base units: the mean width of the Latin letters, and the cell height
// (6 and 13 without a font).
std::unique_ptr<Font> open_dialog_font(const DialogTemplate& tmpl, int* base_x, int* base_y) {
  // Adding 36 rounds to the nearest pixel: 8 points give (768 + 36) / 72 = 11, so the height asked
  // for is -11.
  FontRequest req;
  req.face = tmpl.font_face;
  // Points at 96 pixels an inch, as an em height.
  req.height = -((std::max(tmpl.point_size, 1) * 96 + 36) / 72);
  req.charset = kShiftJisCharset;
  std::unique_ptr<Font> font = Font::open(req);
  *base_x = 6;
  *base_y = 13;
  if (font) {
    // The width of 52 letters divided by 26 is twice the mean, and (n + 1) / 2 halves it with
    // rounding: 338 pixels give 13, then 7. The lower bound of 1 keeps a dialog from collapsing to
    // nothing.
    static const std::u16string kLetters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    *base_x = std::max(1, (font->extent(kLetters).cx / 26 + 1) / 2);
    *base_y = std::max(1, font->metrics().height);
  }
  return font;
}

// Opens the font just to measure. With base units 6 and 13, a template of 200 by 100 units gives
// 300 + 2 by 163 + 19 + 2 pixels, so 302 by 184.
Point DialogKit::box_size(const DialogTemplate& tmpl) {
  int bx, by;
  open_dialog_font(tmpl, &bx, &by);
  // As the constructor lays the box out: the client area, the caption and a one-pixel border.
  return {(tmpl.width * bx + 2) / 4 + 2, (tmpl.height * by + 4) / 8 + by + 6 + 2};
}

DialogKit::DialogKit(WindowHandle dialog, WindowHandle surface, const DialogTemplate& tmpl)
    : dialog_(dialog), surface_(surface), title_(tmpl.title) {
  // Must come first: every conversion from dialog units below uses the base units set here.
  font_ = open_dialog_font(tmpl, &base_x_, &base_y_);
  // With no earlier frame to freeze, a zero-filled one of the client size takes its place, shown
  // unscaled. It is at least 1 by 1, so it is never empty.
  if (!last_presented_frame(surface, frozen_, frame_w_, frame_h_) ||
      !last_presented_rect(surface, &dest_)) {
    Rect c;
    get_client_rect(surface, &c);
    frame_w_ = std::max(c.width(), 1);
    frame_h_ = std::max(c.height(), 1);
    frozen_.assign(size_t(frame_w_) * size_t(frame_h_), 0);
    dest_ = {0, 0, frame_w_, frame_h_};
  }
  caption_h_ = base_y_ + 6;
  const int w = to_px_x(tmpl.width) + 2, h = to_px_y(tmpl.height) + caption_h_ + 2;
  // A dialog larger than the frame starts at the top or left edge and is cut off at the other
  // side.
  const int left = std::max(0, (frame_w_ - w) / 2), top = std::max(0, (frame_h_ - h) / 2);
  box_ = {left, top, left + w, top + h};
  const int cx = left + 1, cy = top + 1 + caption_h_;
  for (const ControlTemplate& c : tmpl.controls) {
    Item it;
    it.t = c;
    // items_.size() is this entry's template index, as the item is not yet added. Items must
    // therefore stay in template order, with none skipped.
    it.h = control_of(dialog, c.id, items_.size());
    // The right edge converts x + width as a whole, so neighbours meet exactly. At base 6, x 3 and
    // width 3 run from pixel 5 to 9, and a control at x 6 starts at 9; rounding the width by
    // itself would end this one at 10.
    it.r = {cx + to_px_x(c.x), cy + to_px_y(c.y), cx + to_px_x(c.x + c.width),
            cy + to_px_y(c.y + c.height)};
    items_.push_back(std::move(it));
  }
  std::lock_guard<std::mutex> lock(g_rects_mu);
  // From frame pixels to client pixels, multiplying before dividing to keep precision: with a
  // frame 640 wide shown 1280 wide from 0, x 100 becomes 200.
  auto cx_of = [&](int fx) { return dest_.left + fx * dest_.width() / std::max(frame_w_, 1); };
  auto cy_of = [&](int fy) { return dest_.top + fy * dest_.height() / std::max(frame_h_, 1); };
  for (const Item& it : items_)
    if (it.h) g_rects[it.h] = {cx_of(it.r.left), cy_of(it.r.top), cx_of(it.r.right), cy_of(it.r.bottom)};
}

DialogKit::~DialogKit() {
  // Leaves text input off for the window, even when the dialog ended with an edit focused.
  set_text_input(surface_, false, nullptr);
  std::lock_guard<std::mutex> lock(g_rects_mu);
  for (const Item& it : items_) g_rects.erase(it.h);
}

// Half the divisor is added to round to the nearest pixel: at base 6, 7 units are 10.5 pixels and
// become 11.
int DialogKit::to_px_x(int du) const { return (du * base_x_ + 2) / 4; }
int DialogKit::to_px_y(int du) const { return (du * base_y_ + 4) / 8; }

// An entry without a control window is passed over, just like a label.
bool DialogKit::focusable(const Item& it) const {
  return it.h && it.t.kind != ControlKind::label;
}

// The kit keeps its own focus: the desktop gives the keyboard focus to the game window when it
// is brought to the front, while the dialog's control keeps the focus for the player.
int DialogKit::focus_index() const { return focus_; }

WindowHandle DialogKit::focused() const {
  int i = focus_index();
  return i < 0 ? nullptr : items_[size_t(i)].h;
}

// Null means the first control that can take the focus. A control that is not among the items
// leaves focus_ at -1, which the other methods read as no focus.
void DialogKit::focus(WindowHandle control) {
  if (!control) {
    for (const Item& it : items_)
      if (focusable(it)) {
        control = it.h;
        break;
      }
  }
  focus_ = -1;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].h == control) focus_ = int(i);
  // The window system's focus is moved along with the kit's own, but only when it is elsewhere.
  if (control && get_focus() != control) set_focus(control);
  if (ControlState* s = control_state(control); s && s->kind == ControlKind::edit) {
    // An edit the focus comes to has its text selected and the caret at its end.
    std::u16string t = get_window_text(control);
    s->caret = t.size();
    // seen_text is the text the caret belongs to. When the window text later differs from it,
    // something other than the kit's editing set it, and the caret moves to the end.
    s->seen_text = t;
    s->all_selected = !t.empty();
  }
  text_input_place();
  dirty_ = true;
}

void DialogKit::move_focus(int step) {
  if (items_.empty()) return;
  int n = int(items_.size());
  int i = focus_index();
  // With no focus yet, a forward step must reach item 0 and a backward step the last one, so the
  // start is -1 or 0.
  if (i < 0) i = step > 0 ? -1 : 0;
  for (int k = 0; k < n; ++k) {
    // % may be negative in C++, so n is added and the remainder taken again: from 0 with step -1
    // and n 5 this gives 4. After n tries the search has come round to its start, so it ends even
    // if nothing can take the focus.
    i = ((i + step) % n + n) % n;
    if (focusable(items_[size_t(i)])) {
      focus(items_[size_t(i)].h);
      return;
    }
  }
}

int DialogKit::default_button() const {
  for (const Item& it : items_)
    if (it.t.kind == ControlKind::button && (it.t.style & BS_DEFPUSHBUTTON)) return it.t.id;
  return IDOK;
}

// Enter and Space on a focused button and a completed mouse click all come through here, so the
// procedure gets the same command for each.
void DialogKit::press(const Item& it) {
  send_message(dialog_, WM_COMMAND, WParam(it.t.id & 0xFFFF) | (WParam(BN_CLICKED) << 16),
               LParam(it.h));
  dirty_ = true;
}

void DialogKit::edit_changed(Item& it) {
  // The id goes in the low word and the notification in the high one: id 100 with EN_CHANGE makes
  // 0x03000064.
  send_message(dialog_, WM_COMMAND, WParam(it.t.id & 0xFFFF) | (WParam(EN_CHANGE) << 16),
               LParam(it.h));
  dirty_ = true;
}

void DialogKit::edit_insert(Item& it, std::u16string_view text) {
  ControlState* s = control_state(it.h);
  if (!s) return;
  std::u16string t = get_window_text(it.h);
  if (t != s->seen_text) s->caret = t.size();
  // The new text replaces a full selection. Only the local copy is emptied here; the window text
  // changes further down.
  if (s->all_selected) {
    t.clear();
    s->caret = 0;
    s->all_selected = false;
  }
  s->caret = std::min(s->caret, t.size());
  std::u16string add(text);
  if (!(s->style & ES_MULTILINE)) {
    // A single line: line breaks of pasted text end it.
    size_t br = add.find_first_of(u"\r\n");
    if (br != std::u16string::npos) add.resize(br);
  }
  if (s->limit > 0) {
    // With limit 10 and 8 units present, 2 more fit. Comparing first matters because the program
    // may have set a text longer than the limit, and the unsigned subtraction would wrap.
    size_t room = t.size() >= size_t(s->limit) ? 0 : size_t(s->limit) - t.size();
    if (add.size() > room) {
      add.resize(room);
      if (!add.empty() && is_high(add.back())) add.pop_back();  // never half a pair
    }
  }
  // Nothing is left to insert, but a selection may have been removed above. That removal still has
  // to be stored and reported; if the text is unchanged, no EN_CHANGE is sent.
  if (add.empty()) {
    if (t != get_window_text(it.h)) {
      s->seen_text = t;
      set_window_text(it.h, t);
      edit_changed(it);
    }
    return;
  }
  t.insert(s->caret, add);
  s->caret += add.size();
  // Stored before the procedure hears of the change. If it answers EN_CHANGE by setting a text of
  // its own, the difference shows at the next key and the caret goes to the end.
  s->seen_text = t;
  set_window_text(it.h, t);
  edit_changed(it);
}

void DialogKit::key_down(uint32_t vk) {
  if (vk == VK_SHIFT || vk == VK_LSHIFT || vk == VK_RSHIFT) {
    shift_ = true;
    return;
  }
  if (vk == VK_CONTROL || vk == VK_LCONTROL || vk == VK_RCONTROL) {
    ctrl_ = true;
    return;
  }
  int fi = focus_index();
  Item* f = fi < 0 ? nullptr : &items_[size_t(fi)];
  ControlState* s = f ? control_state(f->h) : nullptr;
  // Handled before any control sees the key, so Tab always moves the focus and never enters text.
  if (vk == VK_TAB) {
    move_focus(shift_ ? -1 : 1);
    return;
  }
  if (vk == VK_ESCAPE) {
    // An open list takes Escape for itself; only the next one cancels the dialog.
    if (s && s->kind == ControlKind::combo && s->dropped) {
      s->dropped = false;
      dirty_ = true;
      return;
    }
    // Sent even if the dialog has no cancel button. The kit does not close anything itself; the
    // procedure decides.
    send_message(dialog_, WM_COMMAND, IDCANCEL, LParam(get_dlg_item(dialog_, IDCANCEL)));
    return;
  }
  if (vk == VK_RETURN) {
    // Enter goes to the first taker in this order: a multi-line edit, an open list, the focused
    // button, then the default button. A single-line edit therefore triggers the default button.
    if (s && s->kind == ControlKind::edit && (s->style & ES_MULTILINE)) {
      edit_insert(*f, u"\r\n");
      return;
    }
    if (s && s->kind == ControlKind::combo && s->dropped) {
      s->dropped = false;
      dirty_ = true;
      return;
    }
    if (f && f->t.kind == ControlKind::button) {
      press(*f);
      return;
    }
    int id = default_button();
    // BN_CLICKED is 0, so the bare id already says that the button was clicked.
    send_message(dialog_, WM_COMMAND, WParam(id & 0xFFFF), LParam(get_dlg_item(dialog_, id)));
    return;
  }
  if (!f || !s) return;
  if (f->t.kind == ControlKind::button) {
    if (vk == VK_SPACE) press(*f);
    return;
  }
  if (s->kind == ControlKind::combo) {
    int n = int(s->items.size());
    int sel = s->selection;
    if (vk == VK_F4) {
      s->dropped = !s->dropped;
    } else if (vk == VK_DOWN || vk == VK_RIGHT) {
      // An empty list has n - 1 = -1, so the selection stays at -1, meaning none. With items but
      // no selection, Down and Up both choose item 0.
      sel = std::min(sel + 1, n - 1);
    } else if (vk == VK_UP || vk == VK_LEFT) {
      sel = std::max(sel - 1, n > 0 ? 0 : -1);
    } else if (vk == VK_HOME) {
      sel = n > 0 ? 0 : -1;
    } else if (vk == VK_END) {
      sel = n - 1;
    }
    // At either end of the list a key changes nothing and sends nothing. The selection is stored
    // before the command goes out, so it is current while the procedure runs.
    if (sel != s->selection) {
      s->selection = sel;
      send_message(dialog_, WM_COMMAND, WParam(f->t.id & 0xFFFF) | (WParam(CBN_SELCHANGE) << 16),
                   LParam(f->h));
    }
    dirty_ = true;
    return;
  }
  if (s->kind != ControlKind::edit) return;
  std::u16string t = get_window_text(f->h);
  if (t != s->seen_text) {
    s->caret = t.size();
    s->seen_text = t;
  }
  s->caret = std::min(s->caret, t.size());
  const bool multi = (s->style & ES_MULTILINE) != 0;
  // One key empties a fully selected edit. This has to come before the switch, which would remove
  // a single character.
  if (s->all_selected && (vk == VK_BACK || vk == VK_DELETE)) {
    s->all_selected = false;
    s->caret = 0;
    s->seen_text.clear();
    set_window_text(f->h, u"");
    edit_changed(*f);
    text_input_place();
    return;
  }
  // Caret keys drop the selection and keep the text. Other keys leave it in place, so that Ctrl+V
  // replaces it.
  if (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_HOME || vk == VK_END || vk == VK_UP ||
      vk == VK_DOWN)
    s->all_selected = false;
  int line;
  size_t col, start;
  switch (vk) {
    case VK_LEFT:
      s->caret = step_back(t, s->caret);
      break;
    case VK_RIGHT:
      s->caret = step_forward(t, s->caret);
      break;
    case VK_HOME:
      line_of(t, s->caret, &line, &col, &start);
      s->caret = multi ? start : 0;
      break;
    case VK_END:
      if (!multi) {
        s->caret = t.size();
      } else {
        // A caret already at the end of its line finds the CR it stands on and stays there.
        size_t e = t.find(u"\r\n", s->caret);
        s->caret = e == std::u16string::npos ? t.size() : e;
      }
      break;
    case VK_UP:
    case VK_DOWN: {
      if (!multi) break;
      line_of(t, s->caret, &line, &col, &start);
      std::vector<std::u16string> lines = split_lines(t);
      int to = line + (vk == VK_UP ? -1 : 1);
      // On the first or last line the caret stays where it is.
      if (to < 0 || to >= int(lines.size())) break;
      size_t pos = 0;
      // Each earlier line adds its length plus 2 for CR LF, and the column is cut to the target
      // line. In "abcd\r\nxy", Down from position 3 gives 6 + min(3, 2) = 8. The old column is not
      // remembered for the next step.
      for (int k = 0; k < to; ++k) pos += lines[size_t(k)].size() + 2;
      s->caret = pos + std::min(col, lines[size_t(to)].size());
      break;
    }
    case VK_BACK:
      if (s->caret > 0) {
        // Removes a whole step, so a surrogate pair or a CR LF goes in one piece.
        size_t from = step_back(t, s->caret);
        t.erase(from, s->caret - from);
        s->caret = from;
        s->seen_text = t;
        set_window_text(f->h, t);
        edit_changed(*f);
      }
      break;
    case VK_DELETE:
      if (s->caret < t.size()) {
        size_t to = step_forward(t, s->caret);
        t.erase(s->caret, to - s->caret);
        s->seen_text = t;
        set_window_text(f->h, t);
        edit_changed(*f);
      }
      break;
    case VK_V:
      // Without Ctrl nothing happens here: the letter itself arrives as WM_CHAR and goes through
      // type().
      if (ctrl_) edit_insert(*f, clipboard_text());
      break;
    default:
      break;
  }
  text_input_place();
  dirty_ = true;
}

void DialogKit::type(std::u16string_view text) {
  // Characters that come with Ctrl held belong to shortcuts, which key_down handles.
  if (ctrl_) return;
  std::u16string shown;
  shown.reserve(text.size());
  for (char16_t c : text)
    if (c >= 0x20 && c != 0x7F) shown += c;  // control keys were handled as keys
  if (shown.empty()) return;
  int fi = focus_index();
  if (fi < 0) return;
  Item& f = items_[size_t(fi)];
  ControlState* s = control_state(f.h);
  if (!s || s->kind != ControlKind::edit) return;
  // The finished text takes the place of the composition still on show.
  s->composition.clear();
  edit_insert(f, shown);
  text_input_place();
}

// Right and bottom edges are outside, so touching controls do not overlap; where they do, the
// earlier entry wins. Labels are found too, which is why click() still asks focusable().
DialogKit::Item* DialogKit::item_at(int x, int y) {
  for (Item& it : items_)
    if (x >= it.r.left && x < it.r.right && y >= it.r.top && y < it.r.bottom) return &it;
  return nullptr;
}

void DialogKit::click(int x, int y, bool down) {
  // An open combo list takes the click first: on an item it selects it, anywhere it closes.
  for (Item& it : items_) {
    ControlState* s = control_state(it.h);
    if (!s || s->kind != ControlKind::combo || !s->dropped) continue;
    // The release of the click that opened the list arrives here as well; without this return it
    // would close the list at once.
    if (!down) return;
    const int row = it.r.height();
    Rect list{it.r.left, it.r.bottom, it.r.right, it.r.bottom + row * int(s->items.size())};
    s->dropped = false;
    dirty_ = true;
    if (x >= list.left && x < list.right && y >= list.top && y < list.bottom) {
      // With rows of 20 pixels and the list's top at 100, y 145 gives 45 / 20 = 2, the third item.
      int sel = (y - list.top) / std::max(row, 1);
      if (sel != s->selection) {
        s->selection = sel;
        send_message(dialog_, WM_COMMAND,
                     WParam(it.t.id & 0xFFFF) | (WParam(CBN_SELCHANGE) << 16), LParam(it.h));
      }
      return;
    }
    // A click on the combo's own box only closes its list; going on would open it again below. A
    // click elsewhere closes the list and then acts as usual.
    if (x >= it.r.left && x < it.r.right && y >= it.r.top && y < it.r.bottom) return;
  }
  Item* it = item_at(x, y);
  if (!down) {
    int was = pressed_;
    pressed_ = -1;
    dirty_ = true;
    // A button fires on release, and only if the mouse is still over the one it went down on.
    // Moving away before letting go cancels the click.
    if (was >= 0 && it == &items_[size_t(was)]) press(*it);
    return;
  }
  if (!it || !focusable(*it)) return;
  focus(it->h);
  ControlState* s = control_state(it->h);
  if (it->t.kind == ControlKind::button) {
    pressed_ = int(it - items_.data());
  } else if (s && s->kind == ControlKind::combo) {
    s->dropped = true;
  } else if (s && s->kind == ControlKind::edit) {
    // The caret goes to the character boundary nearest the click: in a multi-line edit on the
    // row clicked (below the last row, the last line), never inside a CR LF.
    std::u16string t = get_window_text(it->h);
    std::u16string line = t;
    size_t line_start = 0;
    // Pixels from the start of the text: the 3-pixel inset matches draw(), and scroll_x adds what
    // is scrolled out on the left. Multi-line edits do not scroll sideways.
    int want = x - (it->r.left + 3) + s->scroll_x;
    if (s->style & ES_MULTILINE) {
      want = x - (it->r.left + 3);
      const int row = std::max(0, (y - (it->r.top + 2)) / std::max(base_y_, 1));
      const std::vector<std::u16string> lines = split_lines(t);
      // first_line turns the visible row into a line of the text, and a click below the text takes
      // the last line.
      const int k = std::min(s->first_line + row, int(lines.size()) - 1);
      for (int i = 0; i < k; ++i) line_start += lines[size_t(i)].size() + 2;
      line = lines[size_t(k)];
    }
    size_t best = 0;
    for (size_t i = 0; i <= line.size(); i = step_forward(line, i)) {
      best = i;
      // Stops at the first boundary at or right of the click: with letters 6 pixels wide, 7 pixels
      // in gives index 2.
      if (text_width(font_.get(), std::u16string_view(line).substr(0, i)) >= want) break;
      // step_forward stays at the end once it is there, so the loop needs this exit.
      if (i == line.size()) break;
    }
    s->caret = line_start + best;
    s->seen_text = t;
    s->all_selected = false;
  }
  dirty_ = true;
}

// True means the message is used up, including mouse messages that have no effect here; false
// leaves it to the caller.
bool DialogKit::handle(const Message& m) {
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      key_down(uint32_t(m.wparam));
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (m.wparam == VK_SHIFT || m.wparam == VK_LSHIFT || m.wparam == VK_RSHIFT) shift_ = false;
      if (m.wparam == VK_CONTROL || m.wparam == VK_LCONTROL || m.wparam == VK_RCONTROL)
        ctrl_ = false;
      break;
    case WM_CHAR: {
      const char16_t c = char16_t(m.wparam);
      type(std::u16string_view(&c, 1));
      break;
    }
    // Swallowed, so Alt with a letter types nothing.
    case WM_SYSCHAR:
      break;
    case WM_IME_COMPOSITION: {
      int fi = focus_index();
      if (fi >= 0)
        if (ControlState* s = control_state(items_[size_t(fi)].h)) s->composition = text_composition();
      dirty_ = true;
      break;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
      // A window shown with no area would make the divisions below divide by zero.
      if (dest_.width() <= 0 || dest_.height() <= 0) break;
      // The halves are signed 16-bit values, so a position left of or above the client area stays
      // negative: 0xFFFF is -1.
      const int cx = int(int16_t(m.lparam & 0xFFFF)), cy = int(int16_t((m.lparam >> 16) & 0xFFFF));
      // The reverse of the mapping in the constructor, from client pixels back to frame pixels:
      // shown at double size from 0, client x 201 is frame x 100.
      const int fx = (cx - dest_.left) * frame_w_ / dest_.width();
      const int fy = (cy - dest_.top) * frame_h_ / dest_.height();
      click(fx, fy, m.message == WM_LBUTTONDOWN);
      break;
    }
    case WM_MOUSEMOVE:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONUP:
    case WM_LBUTTONDBLCLK:
      break;
    default:
      return false;
  }
  return true;
}

// Compares the input state with what the focused control needs and acts only when they differ, so
// it can be called again and again at little cost.
void DialogKit::keep_text_input() {
  int fi = focus_index();
  ControlState* s = fi < 0 ? nullptr : control_state(items_[size_t(fi)].h);
  const bool want = s && s->kind == ControlKind::edit;
  if (want != text_input_enabled()) text_input_place();
}

void DialogKit::text_input_place() {
  int fi = focus_index();
  ControlState* s = fi < 0 ? nullptr : control_state(items_[size_t(fi)].h);
  if (!s || s->kind != ControlKind::edit) {
    set_text_input(surface_, false, nullptr);
    return;
  }
  // The candidate window goes under the caret, in the window's client pixels.
  const Item& it = items_[size_t(fi)];
  std::u16string t = get_window_text(it.h);
  int line;
  size_t col, start;
  // The caret is limited to the text's length because the program may have set a shorter text
  // since the last key.
  line_of(t, std::min(s->caret, t.size()), &line, &col, &start);
  int x = it.r.left + 3 + text_width(font_.get(), std::u16string_view(t).substr(start, col)) -
          ((s->style & ES_MULTILINE) ? 0 : s->scroll_x);
  int y = it.r.top + 2 + ((s->style & ES_MULTILINE) ? (line - s->first_line) * base_y_ : 0);
  auto cx = [&](int fx) { return dest_.left + fx * dest_.width() / std::max(frame_w_, 1); };
  auto cy = [&](int fy) { return dest_.top + fy * dest_.height() / std::max(frame_h_, 1); };
  Rect r{cx(x), cy(y), cx(x + 1), cy(y + base_y_)};
  set_text_input(surface_, true, &r);
}

// Although const, this updates scroll_x and first_line in the controls' state, and click() and
// text_input_place() rely on those values. px must have the size of the frame.
void DialogKit::draw(std::vector<uint32_t>& px) const {
  Painter p{px, frame_w_, frame_h_};
  const Font* f = font_.get();
  p.fill(box_, kFace);
  p.frame(box_, kBorder);
  Rect cap{box_.left + 1, box_.top + 1, box_.right - 1, box_.top + 1 + caption_h_};
  p.fill(cap, kCaption);
  p.text(f, title_, cap.left + 5, cap.top + 3, kCaptionText, cap);
  const WindowHandle focus = focused();
  for (const Item& it : items_) {
    const std::u16string text = it.h ? get_window_text(it.h) : it.t.text;
    ControlState* s = it.h ? control_state(it.h) : nullptr;
    // Centres one line of text; in a control lower than the line the text starts at the top edge,
    // so it is the bottom that gets cut.
    const int ty = it.r.top + std::max(0, (it.r.height() - base_y_) / 2);
    switch (it.t.kind) {
      case ControlKind::label:
        p.text(f, text, it.r.left, it.r.top, kText, it.r);
        break;
      case ControlKind::button: {
        const bool is_default = it.t.id == default_button();
        const bool down = pressed_ >= 0 && &items_[size_t(pressed_)] == &it;
        p.fill(it.r, down ? kButtonBorder : kButton);
        // The highlight colour marks a button that is the default or has the focus; one that is
        // both gets a border of 2 pixels.
        p.frame(it.r, is_default || it.h == focus ? kDefaultBorder : kButtonBorder,
                is_default && it.h == focus ? 2 : 1);
        const int tw = text_width(f, text);
        p.text(f, text, it.r.left + (it.r.width() - tw) / 2, ty, kText, it.r);
        break;
      }
      case ControlKind::edit: {
        p.fill(it.r, kWhite);
        p.frame(it.r, it.h == focus ? kDefaultBorder : kBorder);
        Rect in{it.r.left + 2, it.r.top + 1, it.r.right - 2, it.r.bottom - 1};
        if (!s) break;
        const size_t caret = std::min(s->caret, text.size());
        if (s->style & ES_MULTILINE) {
          std::vector<std::u16string> lines = split_lines(text);
          int line;
          size_t col, start;
          line_of(text, caret, &line, &col, &start);
          const int rows = std::max(1, (in.height() - 2) / base_y_);
          if (line < s->first_line) s->first_line = line;
          if (line >= s->first_line + rows) s->first_line = line - rows + 1;
          for (int k = s->first_line; k < int(lines.size()); ++k)
            p.text(f, lines[size_t(k)], in.left + 1, in.top + 1 + (k - s->first_line) * base_y_,
                   kText, in);
          if (it.h == focus) {
            int x = in.left + 1 + text_width(f, std::u16string_view(lines[size_t(line)]).substr(0, col));
            int y = in.top + 1 + (line - s->first_line) * base_y_;
            if (!s->composition.empty()) {
              p.text(f, s->composition, x, y, kComposition, in);
              int cw = text_width(f, s->composition);
              p.fill({x, y + base_y_ - 1, x + cw, y + base_y_}, kComposition);
              x += cw;
            }
            p.fill({x, y, x + 1, y + base_y_}, kText);
          }
        } else {
          // Scroll so that the caret stays inside the field.
          const int caret_x = text_width(f, std::u16string_view(text).substr(0, caret)) +
                              text_width(f, s->composition);
          const int room = std::max(1, in.width() - 3);
          // With room for 100 pixels and the caret at 130, the text scrolls by 30; moving left of
          // the visible part scrolls back to the caret.
          if (caret_x - s->scroll_x > room) s->scroll_x = caret_x - room;
          if (caret_x < s->scroll_x) s->scroll_x = caret_x;
          const int x0 = in.left + 1 - s->scroll_x;
          // The highlight is limited to the field by hand, because Painter::fill clips only to the
          // frame and a scrolled text reaches past both sides.
          if (s->all_selected && it.h == focus)
            p.fill({std::max(x0, in.left), ty, std::min(x0 + text_width(f, text), in.right),
                    ty + base_y_},
                   kSelection);
          const uint32_t ink = s->all_selected && it.h == focus ? kWhite : kText;
          // The text is split at the caret so that a composition can stand between the halves and
          // push the rest along. In a multi-line edit it is drawn over what follows instead.
          std::u16string before = text.substr(0, caret), after = text.substr(caret);
          int x = x0;
          p.text(f, before, x, ty, ink, in);
          x += text_width(f, before);
          if (!s->composition.empty()) {
            p.text(f, s->composition, x, ty, kComposition, in);
            int cw = text_width(f, s->composition);
            p.fill({std::max(x, in.left), ty + base_y_ - 1, std::min(x + cw, in.right), ty + base_y_},
                   kComposition);
            x += cw;
          }
          const int caret_at = x;
          p.text(f, after, x, ty, ink, in);
          if (it.h == focus) p.fill({caret_at, ty, caret_at + 1, ty + base_y_}, kText);
        }
        break;
      }
      case ControlKind::combo: {
        // A drop-down list's closed box is one row high whatever the template gives for the list.
        Rect box{it.r.left, it.r.top, it.r.right, it.r.top + base_y_ + 6};
        p.fill(box, kWhite);
        p.frame(box, it.h == focus ? kDefaultBorder : kBorder);
        Rect arrow{box.right - base_y_, box.top + 1, box.right - 1, box.bottom - 1};
        p.fill(arrow, kButton);
        // A small triangle pointing down: its four rows are 7, 5, 3 and 1 pixels wide.
        for (int k = 0; k < 4; ++k)
          p.fill({arrow.left + arrow.width() / 2 - 3 + k, arrow.top + arrow.height() / 2 - 2 + k,
                  arrow.left + arrow.width() / 2 + 4 - k, arrow.top + arrow.height() / 2 - 1 + k},
                 kText);
        if (!s) break;
        // With no selection, or an index past the items, the closed box stays blank.
        if (s->selection >= 0 && s->selection < int(s->items.size()))
          p.text(f, s->items[size_t(s->selection)], box.left + 3, box.top + 3, kText,
                 {box.left + 1, box.top + 1, arrow.left, box.bottom - 1});
        if (s->dropped) {
          const int row = it.r.height();
          // Must be the same rectangle as in click(), or the mouse would choose another row than
          // the one shown.
          Rect list{it.r.left, it.r.bottom, it.r.right, it.r.bottom + row * int(s->items.size())};
          p.fill(list, kWhite);
          p.frame(list, kBorder);
          for (size_t k = 0; k < s->items.size(); ++k) {
            Rect r{list.left + 1, list.top + int(k) * row, list.right - 1, list.top + int(k + 1) * row};
            const bool sel = int(k) == s->selection;
            if (sel) p.fill(r, kSelection);
            p.text(f, s->items[k], r.left + 2, r.top + std::max(0, (row - base_y_) / 2),
                   sel ? kWhite : kText, r);
          }
        }
        break;
      }
    }
  }
}

void DialogKit::paint(bool force) {
  // A frame the window's draw thread still presented after the dialog opened covers it: the
  // dialog is drawn again over its frozen frame.
  if (!dirty_ && !force && presented_frame_count(surface_) == painted_count_) return;
  dirty_ = false;
  // Drawing on a copy keeps frozen_ free of the dialog, for the next paint and for restore().
  std::vector<uint32_t> px = frozen_;
  draw(px);
  present_frame(surface_, px.data(), frame_w_, frame_h_, frame_w_ * 4, dest_.left, dest_.top,
                dest_.width(), dest_.height());
  // Read after presenting, so the dialog's own picture is not taken for a foreign frame and
  // painted over endlessly.
  painted_count_ = presented_frame_count(surface_);
  notify_dialog_presented(surface_);
}

// Takes the dialog off the screen by showing the frame kept since the constructor, with text input
// off.
void DialogKit::restore() {
  set_text_input(surface_, false, nullptr);
  present_frame(surface_, frozen_.data(), frame_w_, frame_h_, frame_w_ * 4, dest_.left, dest_.top,
                dest_.width(), dest_.height());
}

}  // namespace plat
