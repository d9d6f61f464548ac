// The character viewer's message window (frame, face, name plate, name and three lines), its
// switch, and the text dialog with its check.
#include <cstdlib>

#include "app/quillon.h"
#include "foundation/dialog_resources.h"
#include "foundation/km_string_u.h"
#include "foundation/km_wnd.h"
#include "platform/dialog/dialog.h"
#include "platform/text/text.h"
#include "screens/kgview.h"
#include "screens/kgview_conf.h"

namespace {

// Draws the message window from the stored name and lines as eight sprites, and lets the player
// edit them in a modal dialog. EditKGViewText fills a local data block and passes its address to
// the dialog, whose procedure keeps it in the window's user data for InitDialog and Confirm.
// Confirm writes the block only after CheckKGViewText accepts the text, and the viewer's state
// changes only when the dialog ends with IDOK.
constexpr int32_t kTextFont = 2;
constexpr int32_t kTextColour[3] = {255, 255, 255};
constexpr int32_t kEdgeRed = 56, kEdgeGreen = 11, kEdgeBlue = 11;
constexpr int32_t kTintRed = 243, kTintGreen = 174, kTintBlue = 54;
constexpr int32_t kNameCentreX = 325, kNameY = 522, kNameCellWidth = 28;
constexpr int32_t kLineX = 247;
constexpr int32_t kLineY[3] = {571, 611, 651};
constexpr size_t kMaxLines = 3, kMaxColumns = 28;
// The most of the edit's text that is read; any text that long fails the check anyway.
constexpr size_t kMaxTextUnits = 259;
constexpr char16_t kForbidden[] = u"&$%[]{}\\";

// Overwrites the handle without freeing the old sprite, so the entry must have been freed before,
// as ShowKGViewMessageWindow does for all eight.
int32_t Allocate(CQuillon& app, KGViewState& v, int32_t entry) {
  KGViewState::Handle& h = v.sprites[entry];
  h.index = app.AllocSprite(1, 0);
  h.layer = h.index == -1 ? -1 : 1;
  return h.index;
}

int32_t Picture(CQuillon& app, KGViewState& v, int32_t entry, int32_t slot, int32_t x, int32_t y,
                const plat::Rect* source) {
  const int32_t index = Allocate(app, v, entry);
  if (index != -1) app.SetImageSprite(1, index, slot, x, y, source);
  return index;
}

void Text(CQuillon& app, KGViewState& v, int32_t entry, int32_t x, int32_t y,
          const std::u16string& text) {
  const int32_t index = Allocate(app, v, entry);
  if (index == -1) return;
  app.SetTextSprite(1, index, kTextFont, x, y, text.c_str());
  Sprite* s = app.GetSprite(1, index);
  s->blend = 1;
  // A text sprite carries its edge colour in the source words: red, blue, green.
  s->source = plat::Rect{kEdgeRed, kEdgeBlue, kEdgeGreen, 0};
  s->red = kTextColour[0];
  s->green = kTextColour[1];
  s->blue = kTextColour[2];
  s->alpha = 255;
}

void Frame(CQuillon& app, KGViewState& v, int32_t entry, int32_t x, const plat::Rect& source) {
  const int32_t index = Picture(app, v, entry, kScreenChipSlot, x, 554, &source);
  if (index == -1) return;
  Sprite* s = app.GetSprite(1, index);
  s->red = kTintRed;
  s->green = kTintGreen;
  s->blue = kTintBlue;
  s->tintAmount = app.messageWindow.tintAmount;
  // The opacity is a percentage scaled to 256: 50 works out at 128 and 100 at 256.
  s->alpha = app.system.windowOpacity * 256 / 100;
}

// A control's text put in through "%s", so a name or text is never read as a format.
void SetControlText(plat::WindowHandle control, const std::u16string& text) {
  CKMWndU w;
  if (w.Attach(control)) w.SetWindowTextW(u"%s", text.c_str());
}

// Null until WM_INITDIALOG has stored the pointer, so callers test it.
KGViewTextDialogData* DataOf(plat::WindowHandle dialog) {
  return reinterpret_cast<KGViewTextDialogData*>(
      plat::get_window_long(dialog, plat::GWLP_USERDATA));
}

void InitDialog(plat::WindowHandle dialog, KGViewTextDialogData& data) {
  const plat::WindowHandle combo = plat::get_dlg_item(dialog, kKGViewTextNameId);
  if (data.names) {
    for (size_t i = 0; i < data.names->size(); ++i) {
      const std::u16string name = plat::utf8_to_utf16((*data.names)[i]);
      const plat::LResult at =
          plat::send_message(combo, plat::CB_ADDSTRING, 0, plat::LParam(name.c_str()));
      if (at < 0) continue;
      // The row the combo box reports need not equal the name's place in the list, so each row
      // carries its list index for Confirm to read back.
      plat::send_message(combo, plat::CB_SETITEMDATA, plat::WParam(at), plat::LParam(i));
      if (int32_t(i) == data.speaker)
        plat::send_message(combo, plat::CB_SETCURSEL, plat::WParam(at), 0);
    }
  }
  SetControlText(plat::get_dlg_item(dialog, kKGViewTextEditId), plat::utf8_to_utf16(data.text));
}

void Confirm(plat::WindowHandle dialog, KGViewTextDialogData& data) {
  std::u16string text = plat::get_window_text(plat::get_dlg_item(dialog, kKGViewTextEditId));
  if (text.size() > kMaxTextUnits) {
    text.resize(kMaxTextUnits);
    // A cut after 259 units may fall inside a surrogate pair; a high half left at the end is
    // dropped before the conversion to UTF-8.
    if (text.back() >= 0xD800 && text.back() < 0xDC00) text.pop_back();  // never half a pair
  }
  // A refused text leaves the dialog open and the data block unchanged, so the player can correct
  // it.
  if (const int32_t message = CheckKGViewText(text)) {
    plat::message_box(dialog, FindStringResource(message),
                      FindStringResource(kKGViewCheckCaptionId),
                      plat::MB_OK | plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
    return;
  }
  data.text = plat::utf16_to_utf8(text);
  const plat::WindowHandle combo = plat::get_dlg_item(dialog, kKGViewTextNameId);
  const plat::LResult selected = plat::send_message(combo, plat::CB_GETCURSEL, 0, 0);
  // With no row selected the speaker stays as it was passed in.
  if (selected != plat::CB_ERR)
    data.speaker = int32_t(plat::send_message(combo, plat::CB_GETITEMDATA,
                                              plat::WParam(selected), 0));
  plat::end_dialog(dialog, plat::IDOK);
}

}  // namespace

// Returns the string resource id of the first problem found, or 0. Forbidden characters are looked
// for first, so they are reported even when a line is also too long.
int32_t CheckKGViewText(std::u16string_view text) {
  if (text.find_first_of(kForbidden) != std::u16string_view::npos)
    return kKGViewForbiddenCharacterId;
  // Counting starts at one line, so "a\nb\nc" passes, while a further '\n' at its end opens a
  // fourth line and fails.
  size_t lines = 1, column = 0;
  for (const char16_t c : text) {
    if (c == u'\n') {
      if (++lines > kMaxLines) return kKGViewTooManyLinesId;
      column = 0;
    } else if (c != u'\r') {
      // Counts UTF-16 units, not characters: 28 pass, the 29th fails, and a surrogate pair uses
      // two. CR takes no column.
      if (++column > kMaxColumns) return kKGViewLineTooLongId;
    }
  }
  return 0;
}

void SplitKGViewText(const std::string& text, std::string lines[3]) {
  // Cuts at '\n' only, so the CR stays on the line: "a\r\n\r\nb" gives "a\r", "\r" and "b". That
  // CR also keeps a blank line from being dropped as an empty field.
  const std::vector<std::string> parts = SplitString(text, '\n');
  for (size_t i = 0; i < 3; ++i) lines[i] = i < parts.size() ? parts[i] : std::string();
}

intptr_t KGViewTextDlgProc(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                           plat::LParam lParam) {
  if (message == plat::WM_INITDIALOG) {
    // Has to come before DataOf, which reads the pointer back from here.
    plat::set_window_long(dialog, plat::GWLP_USERDATA, intptr_t(lParam));
    if (KGViewTextDialogData* data = DataOf(dialog)) InitDialog(dialog, *data);
    return 1;
  }
  if (message != plat::WM_COMMAND) return 0;
  KGViewTextDialogData* data = DataOf(dialog);
  const int id = int(wParam & 0xFFFF);
  if (id == plat::IDOK && data) Confirm(dialog, *data);
  else if (id == plat::IDCANCEL) plat::end_dialog(dialog, plat::IDCANCEL);
  // Every command counts as handled, including notifications from the edit and the combo box that
  // need no action.
  return 1;
}

void ShowKGViewMessageWindow(CQuillon& app, KGViewState& v) {
  // Frees all eight before any allocation. The pieces then take rising sprite indexes in the order
  // of the calls below, from frame to text lines.
  for (int i = 0; i < 8; ++i) FreeKGViewSprite(app, v, KGViewState::kWindowSprite + i);
  // Does not look at uiShown, so the window stays in a photo while the panel is gone.
  if (!v.messageWindowShown) return;
  const int32_t first = KGViewState::kWindowSprite;
  Frame(app, v, first, 0, plat::Rect{0, 0, 1024, 166});
  // The right piece is 256 wide and continues the 1024 of the left one, making 1280 together.
  Frame(app, v, first + 1, 1024, plat::Rect{700, 246, 956, 412});
  Picture(app, v, first + 2, kFaceSlot, 0, 486, nullptr);
  const plat::Rect plate{700, 200, 980, 236};
  Picture(app, v, first + 3, kScreenChipSlot, 185, 518, &plate);
  const std::u16string name = plat::utf8_to_utf16(v.name);
  // Assumes 28 pixels per UTF-16 unit: a name of four starts at 325 - 56 = 269.
  Text(app, v, first + 4, kNameCentreX - int32_t(kNameCellWidth * name.size()) / 2, kNameY, name);
  for (int i = 0; i < 3; ++i)
    Text(app, v, first + 5 + i, kLineX, kLineY[i], plat::utf8_to_utf16(v.lines[i]));
}

void SwitchKGViewMessageWindow(CQuillon& app, KGViewState& v) {
  v.messageWindowShown = v.messageWindowShown ? 0 : 1;
  RefreshKGViewPanel(app, v);
  ButtonRecord* b = app.buttons.Find(kKGViewWindowSwitch);
  // Without the button the window has still been switched; only the look is left alone.
  if (!b || b->id == -1) return;
  const int32_t top = v.messageWindowShown ? 376 : 424;
  b->source[0] = b->source[2] = plat::Rect{0, top, 24, top + 24};
  b->source[1] = plat::Rect{0, top + 24, 24, top + 48};
}

void EditKGViewText(CQuillon& app, KGViewState& v) {
  const KGViewDefinition& def = v.definition;
  KGViewTextDialogData data;
  // Points into the definition instead of copying it, so the definition must not change while the
  // dialog is open.
  data.names = &def.names;
  data.speaker = v.speaker;
  data.text = v.text;
  const intptr_t result =
      plat::dialog_box(nullptr, FindDialogResource(kKGViewTextDialogId), app.mainWindow,
                       &KGViewTextDlgProc, plat::LParam(&data));
  if (result != plat::IDOK) return;
  v.text = data.text;
  SplitKGViewText(v.text, v.lines);
  if (data.speaker != v.speaker && data.speaker >= 0 && size_t(data.speaker) < def.names.size()) {
    v.speaker = data.speaker;
    v.name = def.names[size_t(v.speaker)];
    // Face lists belong to a speaker, so the old choice may not exist in the new list. It goes
    // back to the first entry before the face is loaded and the counter redrawn.
    v.selection[KGViewState::kFace] = 0;
    LoadKGViewFace(app, v);
  }
  ShowKGViewMessageWindow(app, v);
  ShowKGViewCounter(app, v, KGViewState::kFace);
}
