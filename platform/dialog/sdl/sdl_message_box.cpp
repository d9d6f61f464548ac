// The dialog backend with a display: real message boxes through SDL, the buttons following the
// type word, Enter and Escape picking the usual defaults. Template dialogs and the file dialog
// are scripted as without a display for now, so they never block on a user.
#include <SDL.h>

#include <string>
#include <vector>

#include "platform/dialog/dialog_internal.h"
#include "platform/window/sdl/sdl_events.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

// -1 when SDL could not show the box.
int sdl_message_box(WindowHandle owner, const std::string& text, const std::string& caption,
                    uint32_t type) {
  struct Button {
    int id;
    std::string label;
  };
  std::vector<Button> buttons;
  for (const auto& [id, words] : box_buttons_of(type)) buttons.push_back({id, utf16_to_utf8(words)});
  std::vector<SDL_MessageBoxButtonData> data;
  bool has_cancel = false;
  for (const Button& b : buttons) has_cancel = has_cancel || b.id == IDCANCEL;
  for (size_t i = 0; i < buttons.size(); ++i) {
    uint32_t flags = 0;
    if (i == 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (buttons[i].id == IDCANCEL || (!has_cancel && i + 1 == buttons.size()))
      flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back({flags, buttons[i].id, buttons[i].label.c_str()});
  }
  uint32_t icon = SDL_MESSAGEBOX_INFORMATION;
  switch (type & 0xF0) {
    case MB_ICONHAND:
      icon = SDL_MESSAGEBOX_ERROR;
      break;
    case MB_ICONEXCLAMATION:
      icon = SDL_MESSAGEBOX_WARNING;
      break;
    default:
      break;
  }
  // A parent is only safe from the thread that owns it.
  SDL_Window* parent = nullptr;
  if (owner && is_window(owner) && get_window_thread(owner) == std::this_thread::get_id())
    parent = sdl_window(owner);
  SDL_MessageBoxData box{icon,        parent, caption.c_str(), text.c_str(), int(data.size()),
                         data.data(), nullptr};
  int pressed = -1;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return -1;
  if (pressed < 0) return has_cancel ? IDCANCEL : buttons.back().id;
  return pressed;
}

class SdlDialogBackend : public DialogBackend {
 public:
  int message_box(WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                  uint32_t type) override {
    int r = sdl_message_box(owner, utf16_to_utf8(text), utf16_to_utf8(caption), type);
    return r > 0 ? r : 0;
  }
  std::optional<DialogAction> next_dialog_action() override {
    return headless_dialog_backend().next_dialog_action();
  }
  std::optional<std::string> choose_file(const FileDialogRequest& request) override {
    return headless_dialog_backend().choose_file(request);
  }
};

}  // namespace

DialogBackend& sdl_dialog_backend() {
  static SdlDialogBackend backend;
  return backend;
}

}  // namespace plat
