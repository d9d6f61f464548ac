// The on-screen dialog kit: a template dialog drawn over the frozen last frame of the window it
// belongs to, its controls' state (edits, push buttons, combo lists) and the keyboard and mouse
// rules that drive them. The modal loop in dialog.cpp feeds it messages; both window backends
// share it, so a headless run sees the same dialog a player does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

namespace plat {

class Font;

// Per-control state kept with the control's window (extra word 0), so modeless dialogs and the
// combo and edit messages see it too.
struct ControlState {
  ControlKind kind = ControlKind::label;
  uint32_t style = 0;
  int limit = 0;  // edit: most UTF-16 units, 0 = none
  size_t caret = 0;
  // The whole text is selected, as when the focus comes by the keyboard or the dialog opens: what
  // is typed replaces it, Backspace and Delete remove it, a caret move ends it.
  bool all_selected = false;
  std::u16string seen_text;  // the text the caret was placed in
  int scroll_x = 0;          // single-line edit: pixels scrolled off to the left
  int first_line = 0;        // multi-line edit: first line shown
  std::vector<std::u16string> items;
  std::vector<LParam> item_data;
  int selection = -1;
  bool dropped = false;
  std::u16string composition;  // input method text not yet committed, shown at the caret
  int template_index = -1;     // the entry of the dialog's template the control was made from
};
ControlState* control_state(WindowHandle control);

class DialogKit {
 public:
  // `surface` is the window whose last presented frame the dialog is drawn over.
  DialogKit(WindowHandle dialog, WindowHandle surface, const DialogTemplate& tmpl);
  ~DialogKit();
  DialogKit(const DialogKit&) = delete;
  DialogKit& operator=(const DialogKit&) = delete;

  // The outer size in pixels of the box the kit draws for the template (caption and border
  // included), so a window can be made to hold exactly the box.
  static Point box_size(const DialogTemplate& tmpl);

  // Handles one input message meant for the dialog (keys, characters, mouse); false when it is
  // not an input message.
  bool handle(const Message& m);
  // Characters typed one after another (WM_CHAR), put into the focused edit as one insertion.
  void type(std::u16string_view text);
  // Draws the dialog over the frozen frame and presents it, when anything changed.
  void paint(bool force = false);
  // Shows the frozen frame again, without the dialog.
  void restore();
  // Keeps the focus on a control of the dialog (null: the first that takes it).
  void focus(WindowHandle control);
  WindowHandle focused() const;
  // Text input on exactly while the focused control is an edit.
  void keep_text_input();

 private:
  struct Item {
    ControlTemplate t;
    WindowHandle h = nullptr;
    Rect r;  // frame pixels
  };
  int to_px_x(int du) const;
  int to_px_y(int du) const;
  bool focusable(const Item& it) const;
  int focus_index() const;
  void move_focus(int step);
  void press(const Item& it);
  void key_down(uint32_t vk);
  void click(int x, int y, bool down);
  void edit_insert(Item& it, std::u16string_view text);
  void edit_changed(Item& it);
  Item* item_at(int x, int y);
  int default_button() const;
  void text_input_place();
  void draw(std::vector<uint32_t>& px) const;

  WindowHandle dialog_;
  WindowHandle surface_;
  std::u16string title_;
  std::vector<Item> items_;
  std::unique_ptr<Font> font_;
  int base_x_ = 6, base_y_ = 13;
  std::vector<uint32_t> frozen_;
  int frame_w_ = 0, frame_h_ = 0;
  Rect dest_;
  Rect box_;  // the dialog's outer rectangle in frame pixels
  int caption_h_ = 0;
  int focus_ = -1;
  int pressed_ = -1;  // item whose button went down under the pointer
  bool shift_ = false, ctrl_ = false;
  bool dirty_ = true;
  uint64_t painted_count_ = 0;  // the window's presented frames when the dialog was last drawn
};

}  // namespace plat
