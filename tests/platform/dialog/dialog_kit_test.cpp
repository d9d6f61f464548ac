// The on-screen dialog kit driven by the input script, as a headless run drives it: focus,
// editing, buttons, combo lists, close requests and held keys, with probes on the pictures the
// window was given.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/input/input.h"
#include "platform/input/input_testing.h"
#include "platform/text/text.h"
#include "platform/time/time.h"
#include "platform/window/window.h"
#include "platform/window/window_testing.h"
#include "tests/support/pinned_fonts.h"

namespace {

constexpr uint32_t kBackdrop = 0x00336699;
constexpr int kFrameW = 640, kFrameH = 480;

// What the dialog procedure saw: the texts of its edits when a button ended it, and commands.
struct Seen {
  std::map<int, std::u16string> texts;
  std::vector<std::pair<int, int>> commands;  // (id, notification)
  std::vector<std::u16string> combo_items;
  int combo_selection = -2;
  plat::LParam combo_data = 0;
  std::vector<uint32_t> picture;  // the window's picture when the dialog ended
};
Seen* g_seen = nullptr;
const plat::DialogTemplate* g_tmpl = nullptr;

intptr_t kit_proc(plat::WindowHandle dlg, uint32_t m, plat::WParam wp, plat::LParam) {
  if (m == plat::WM_INITDIALOG) {
    if (plat::WindowHandle combo = plat::get_dlg_item(dlg, 30)) {
      for (const char16_t* item : {u"Small", u"中くらい", u"Large"})
        plat::send_message(combo, plat::CB_ADDSTRING, 0, plat::LParam(item));
      for (int i = 0; i < 3; ++i)
        plat::send_message(combo, plat::CB_SETITEMDATA, i, 100 + i);
      plat::send_message(combo, plat::CB_SETCURSEL, 0, 0);
    }
    return 1;
  }
  if (m != plat::WM_COMMAND) return 0;
  const int id = int(wp & 0xFFFF), code = int(wp >> 16);
  g_seen->commands.push_back({id, code});
  if (code != int(plat::BN_CLICKED) || id == 30) return 1;
  if (id != plat::IDOK && id != plat::IDCANCEL && id != 7) return 1;
  for (const plat::ControlTemplate& c : g_tmpl->controls)
    if (c.kind == plat::ControlKind::edit)
      g_seen->texts[c.id] = plat::get_window_text(plat::get_dlg_item(dlg, c.id));
  if (plat::WindowHandle combo = plat::get_dlg_item(dlg, 30)) {
    g_seen->combo_selection = int(plat::send_message(combo, plat::CB_GETCURSEL, 0, 0));
    g_seen->combo_data =
        plat::send_message(combo, plat::CB_GETITEMDATA, plat::WParam(g_seen->combo_selection), 0);
  }
  int w = 0, h = 0;
  plat::last_presented_frame(plat::get_parent(dlg), g_seen->picture, w, h);
  plat::end_dialog(dlg, id);
  return 1;
}

plat::DialogTemplate two_edits(uint32_t default_style_on_7 = 0) {
  plat::DialogTemplate t;
  t.title = u"名前の入力";
  t.width = 200;
  t.height = 80;
  t.controls = {
      {plat::ControlKind::label, 5, u"お名前:", 7, 7, 40, 8},
      {plat::ControlKind::edit, 10, u"", 50, 5, 140, 14},
      {plat::ControlKind::edit, 11, u"", 50, 25, 140, 14},
      {plat::ControlKind::button, plat::IDOK, u"OK", 30, 55, 50, 14},
      {plat::ControlKind::button, 7, u"Seven", 85, 55, 50, 14, 0, default_style_on_7},
      {plat::ControlKind::button, plat::IDCANCEL, u"Cancel", 140, 55, 50, 14},
  };
  return t;
}

class DialogKit : public ::testing::Test {
 protected:
  plat::WindowHandle window = nullptr;
  Seen seen;

  static plat::LResult plain(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::def_window_proc(w, m, wp, lp);
  }

  void SetUp() override {
    testenv::pin_fontconfig();
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    plat::use_virtual_clock(true);
    plat::headless_reset_input();
    plat::headless_clear_message_boxes();
    plat::WindowClass wc;
    wc.proc = plain;
    wc.name = "KitTestWindow";
    plat::register_class(wc);
    plat::CreateStruct cs;
    cs.class_name = wc.name;
    cs.style = plat::WS_POPUP | plat::WS_VISIBLE;
    cs.x = 100;
    cs.y = 50;
    cs.cx = kFrameW * 2;
    cs.cy = kFrameH * 2;
    window = plat::create_window(cs);
    ASSERT_NE(window, nullptr);
    plat::headless_set_focus(window);
    // The game's last frame, shown at twice its size: the dialog must use the frame's pixels.
    std::vector<uint32_t> frame(size_t(kFrameW) * kFrameH, kBackdrop);
    plat::present_frame(window, frame.data(), kFrameW, kFrameH, kFrameW * 4, 0, 0, kFrameW * 2,
                        kFrameH * 2);
    g_seen = &seen;
  }

  void TearDown() override {
    g_seen = nullptr;
    g_tmpl = nullptr;
    plat::set_dialog_present_observer(nullptr);
    plat::headless_reset_input();
    plat::destroy_window(window);
    plat::Message m;
    while (plat::peek_message(&m, true)) {
    }
    plat::use_virtual_clock(false);
  }

  // Runs the dialog with the script (times from now, in ms).
  intptr_t run(const plat::DialogTemplate& t, const std::string& script) {
    std::string error;
    EXPECT_TRUE(plat::parse_input_script(shifted(script), &error)) << error;
    g_tmpl = &t;
    return plat::dialog_box(nullptr, &t, window, kit_proc, 0);
  }

  // The script's times count from the clock's present reading.
  static std::string shifted(const std::string& script) {
    std::string out;
    const uint32_t now = plat::tick_count_ms();
    size_t i = 0;
    while (i < script.size()) {
      size_t nl = script.find('\n', i);
      std::string line = script.substr(i, nl == std::string::npos ? std::string::npos : nl - i);
      i = nl == std::string::npos ? script.size() : nl + 1;
      if (line.rfind("at ", 0) == 0) {
        size_t sp = line.find(' ', 3);
        line = "at " + std::to_string(now + std::stoul(line.substr(3, sp - 3))) + line.substr(sp);
      }
      out += line + "\n";
    }
    return out;
  }

  // Client-pixel centre of a control of the open dialog, as a "pointer" line.
  static std::string centre_of(plat::WindowHandle control) {
    plat::Rect r;
    if (!plat::dialog_control_rect(control, &r)) return "";
    return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
  }
};

std::string key(int at, int scan) {
  char b[64];
  std::snprintf(b, sizeof b, "at %d key down 0x%02X\nat %d key up 0x%02X\n", at, scan, at + 5,
                scan);
  return b;
}

TEST_F(DialogKit, TabMovesTheFocusAndTypedTextGoesToTheFocusedEdit) {
  plat::DialogTemplate t = two_edits();
  std::string script = "at 10 text ab\n" + key(20, 0x0F) + "at 40 text 12 3\n" +
                       // Shift+Tab goes back to the first edit, whose text it selects; End
                       // keeps it.
                       "at 50 key down 0x2A\n" + key(60, 0x0F) + "at 70 key up 0x2A\n" +
                       key(75, 0xCF) + "at 90 text c\n" + key(100, 0x1C);
  EXPECT_EQ(run(t, script), plat::IDOK);
  EXPECT_EQ(seen.texts[10], u"abc");
  EXPECT_EQ(seen.texts[11], u"12 3");
}

TEST_F(DialogKit, ALongTextTypedAtOnceIsOneEditOfTheFieldAndOnePicture) {
  // Each character of a text comes as a message of its own; taken one by one, every one copied
  // the field, measured it and drew the dialog again, so a text cost the square of its length.
  plat::DialogTemplate t = two_edits();
  std::u16string text;
  for (int i = 0; i < 4000; ++i) text += i % 7 == 3 ? u'名' : char16_t(u'a' + i % 26);
  int pictures = 0;
  plat::set_dialog_present_observer([&](plat::WindowHandle) { ++pictures; });
  ASSERT_EQ(run(t, "at 10 text " + plat::utf16_to_utf8(text) + "\n" + key(30, 0x1C)), plat::IDOK);
  EXPECT_EQ(seen.texts[10], text);
  int changes = 0;
  for (const auto& [id, code] : seen.commands) changes += id == 10 && code == int(plat::EN_CHANGE);
  EXPECT_EQ(changes, 1);
  EXPECT_LE(pictures, 6);
}

TEST_F(DialogKit, EnterPressesTheDefaultButtonAndEscapeCancels) {
  struct Case {
    const char* name;
    uint32_t style_on_7;
    int scan;
    intptr_t result;
  } cases[] = {
      {"Enter, OK the default", 0, 0x1C, plat::IDOK},
      {"Enter, Seven the default", plat::BS_DEFPUSHBUTTON, 0x1C, 7},
      {"Escape", plat::BS_DEFPUSHBUTTON, 0x01, plat::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::DialogTemplate t = two_edits(c.style_on_7);
    seen = {};
    EXPECT_EQ(run(t, "at 10 text x\n" + key(30, c.scan)), c.result);
    EXPECT_TRUE(plat::headless_cancelled_dialogs().empty());
  }
}

TEST_F(DialogKit, BackspaceRemovesWholeCharacters) {
  plat::DialogTemplate t = two_edits();
  // A kanji is one unit, U+2000B a surrogate pair: each goes with one Backspace.
  std::string script = "at 10 text a漢𠀋b\n" + key(20, 0x0E) + key(40, 0x0E) + "at 60 text c\n" +
                       key(80, 0x0E) + key(100, 0x0E) + key(120, 0x0E) + key(140, 0x1C);
  ASSERT_EQ(run(t, script), plat::IDOK);
  EXPECT_EQ(seen.texts[10], u"");
  seen = {};
  script = "at 10 text a漢𠀋b\n" + key(20, 0x0E) + key(40, 0x0E) + key(60, 0x1C);
  ASSERT_EQ(run(t, script), plat::IDOK);
  EXPECT_EQ(seen.texts[10], u"a漢");
  seen = {};
  // Left steps over the pair too, so Delete there removes it whole.
  script = "at 10 text a𠀋b\n" + key(20, 0xCB) + key(40, 0xCB) + key(60, 0xD3) + key(80, 0x1C);
  ASSERT_EQ(run(t, script), plat::IDOK);
  EXPECT_EQ(seen.texts[10], u"ab");
}

TEST_F(DialogKit, ReturnInAMultiLineEditStartsALineWithCrLf) {
  plat::DialogTemplate t;
  t.title = u"Memo";
  t.width = 160;
  t.height = 90;
  t.controls = {
      {plat::ControlKind::edit, 10, u"", 5, 5, 150, 50, 0, plat::ES_MULTILINE},
      {plat::ControlKind::button, plat::IDOK, u"OK", 55, 65, 50, 14},
  };
  // Backspace after Return removes CR LF as one character.
  std::string script = "at 10 text a\n" + key(20, 0x1C) + key(40, 0x0E) + key(60, 0x1C) +
                       "at 80 text b\n" + key(100, 0x1C) + "at 120 text c\n" + key(140, 0x0F) +
                       key(160, 0x1C);
  ASSERT_EQ(run(t, script), plat::IDOK);
  EXPECT_EQ(seen.texts[10], u"a\r\nb\r\nc");
}

TEST_F(DialogKit, AClickInAMultiLineEditPutsTheCaretOnTheRowAndColumnClicked) {
  plat::DialogTemplate t;
  t.title = u"Memo";
  t.width = 160;
  t.height = 90;
  t.controls = {
      {plat::ControlKind::edit, 10, u"ab\r\ncd\r\nef", 5, 5, 150, 48, 0, plat::ES_MULTILINE},
      {plat::ControlKind::button, plat::IDOK, u"OK", 55, 65, 50, 14},
  };
  // Rows are one dialog-font line (8 vertical dialog units) apart from the field's top.
  struct Case {
    const char* name;
    int row;     // -1: the field's bottom, below the last line
    bool right;  // at the field's right end, else before the first character
    std::u16string text;
  } cases[] = {
      {"second row, start", 1, false, u"ab\r\nXcd\r\nef"},
      {"first row, past the end", 0, true, u"abX\r\ncd\r\nef"},
      {"below the last row", -1, false, u"ab\r\ncd\r\nXef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    seen = {};
    g_tmpl = &t;
    bool laid = false;
    plat::set_dialog_present_observer([&](plat::WindowHandle) {
      if (laid) return;
      laid = true;
      plat::WindowHandle edit = plat::get_dlg_item(plat::get_active_window(), 10);
      plat::Rect r;
      ASSERT_TRUE(plat::dialog_control_rect(edit, &r));
      const int line = r.height() * 8 / 48;
      const int x = c.right ? r.right - 4 : r.left + 2;
      const int y = c.row < 0 ? r.bottom - 2 : r.top + 2 + line * c.row + line / 2;
      std::string s = "at 10 pointer " + std::to_string(x) + " " + std::to_string(y) +
                      "\nat 20 button down 0\nat 25 button up 0\nat 40 text X\n" +
                      key(60, 0x0F) + key(80, 0x1C);
      std::string error;
      ASSERT_TRUE(plat::parse_input_script(shifted(s), &error)) << error;
    });
    plat::parse_input_script("at 999999 key up 0x1C\n", nullptr);  // keeps the dialog waiting
    ASSERT_EQ(plat::dialog_box(nullptr, &t, window, kit_proc, 0), plat::IDOK);
    plat::set_dialog_present_observer(nullptr);
    EXPECT_EQ(seen.texts[10], c.text);
  }
}

TEST_F(DialogKit, AComboListIsChosenByKeysAndByClicks) {
  plat::DialogTemplate t;
  t.title = u"Size";
  t.width = 160;
  t.height = 100;
  t.controls = {
      {plat::ControlKind::combo, 30, u"", 5, 5, 100, 12, 0, plat::CBS_DROPDOWNLIST},
      {plat::ControlKind::button, plat::IDOK, u"OK", 55, 80, 50, 14},
  };
  // Keys: Down twice from the first item, then Up.
  ASSERT_EQ(run(t, key(10, 0xD0) + key(30, 0xD0) + key(50, 0xC8) + key(70, 0x1C)), plat::IDOK);
  EXPECT_EQ(seen.combo_selection, 1);
  EXPECT_EQ(seen.combo_data, 101);
  int changes = 0;
  for (auto& [id, code] : seen.commands) changes += id == 30 && code == int(plat::CBN_SELCHANGE);
  EXPECT_EQ(changes, 3);

  // Clicks: open the list on its box, then click the third row below it. The positions are
  // read once the dialog shows, so the script is laid in from the first picture.
  seen = {};
  g_tmpl = &t;
  bool laid = false;
  plat::set_dialog_present_observer([&](plat::WindowHandle w) {
    if (laid) return;
    laid = true;
    plat::WindowHandle dlg = plat::get_active_window();
    plat::WindowHandle combo = plat::get_dlg_item(dlg, 30);
    plat::Rect r;
    ASSERT_TRUE(plat::dialog_control_rect(combo, &r));
    const int row = r.height();
    const int x = (r.left + r.right) / 2, item2_y = r.bottom + row * 2 + row / 2;
    std::string s = "at 10 pointer " + centre_of(combo) + "\nat 20 button down 0\nat 25 button up 0\n" +
                    "at 40 pointer " + std::to_string(x) + " " + std::to_string(item2_y) +
                    "\nat 50 button down 0\nat 55 button up 0\n" + key(80, 0x1C);
    std::string error;
    ASSERT_TRUE(plat::parse_input_script(shifted(s), &error)) << error;
    (void)w;
  });
  plat::parse_input_script("at 999999 key up 0x1C\n", nullptr);  // keeps the dialog waiting
  ASSERT_EQ(plat::dialog_box(nullptr, &t, window, kit_proc, 0), plat::IDOK);
  EXPECT_EQ(seen.combo_selection, 2);
  EXPECT_EQ(seen.combo_data, 102);
}

TEST_F(DialogKit, TheDialogIsDrawnOverTheFrozenFrameWhichComesBackAfterwards) {
  plat::DialogTemplate t = two_edits();
  ASSERT_EQ(run(t, "at 10 text Taro\n" + key(30, 0x1C)), plat::IDOK);
  ASSERT_EQ(seen.picture.size(), size_t(kFrameW) * kFrameH);
  // The frame's own pixels around the dialog, the dialog's in the middle.
  EXPECT_EQ(seen.picture[0] & 0xFFFFFF, kBackdrop);
  EXPECT_EQ(seen.picture[size_t(kFrameW) * kFrameH - 1] & 0xFFFFFF, kBackdrop);
  EXPECT_NE(seen.picture[size_t(kFrameH / 2) * kFrameW + kFrameW / 2] & 0xFFFFFF, kBackdrop);
  // Shown at the size the game's frames were shown.
  plat::Rect dest;
  ASSERT_TRUE(plat::last_presented_rect(window, &dest));
  EXPECT_EQ(dest.width(), kFrameW * 2);
  std::vector<uint32_t> after;
  int w = 0, h = 0;
  ASSERT_TRUE(plat::last_presented_frame(window, after, w, h));
  for (uint32_t p : after) ASSERT_EQ(p & 0xFFFFFF, kBackdrop);
}

TEST_F(DialogKit, TypedTextShowsInTheFieldAndTheLabelsDraw) {
  plat::DialogTemplate t = two_edits();
  ASSERT_EQ(run(t, key(30, 0x1C)), plat::IDOK);
  std::vector<uint32_t> empty = seen.picture;
  seen = {};
  ASSERT_EQ(run(t, "at 10 text 太郎\n" + key(30, 0x1C)), plat::IDOK);
  size_t differ = 0;
  for (size_t i = 0; i < empty.size(); ++i) differ += empty[i] != seen.picture[i];
  EXPECT_GT(differ, 20u) << "the typed name should be drawn in the field";
  // The Japanese label draws: dark pixels in the label's place of the empty dialog.
  size_t dark = 0;
  for (uint32_t p : empty) dark += (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40;
  EXPECT_GT(dark, 50u);
}

TEST_F(DialogKit, AnEditsAnsiTextHasAQuestionMarkForWhatCp932CannotHold) {
  plat::DialogTemplate t = two_edits();
  ASSERT_EQ(run(t, "at 10 text 名前é😀!\n" + key(30, 0x1C)), plat::IDOK);
  std::string ansi;
  ASSERT_TRUE(plat::utf16_to_cp932(seen.texts[10], ansi));
  EXPECT_EQ(ansi, plat::utf8_to_cp932("名前") + "?" + "?!");
}

TEST_F(DialogKit, ACloseRequestDuringTheDialogIsActedOnAfterIt) {
  plat::DialogTemplate t = two_edits();
  ASSERT_EQ(run(t, "at 10 close\nat 20 text x\n" + key(40, 0x1C)), plat::IDOK);
  EXPECT_EQ(seen.texts[10], u"x");
  plat::Message m;
  bool close = false;
  while (plat::peek_message(&m, true)) close = close || (m.message == plat::WM_CLOSE && m.window == window);
  EXPECT_TRUE(close);
}

TEST_F(DialogKit, AKeyStillHeldWhenTheDialogEndsIsNoPressForTheGame) {
  auto system = plat::InputSystem::create();
  ASSERT_NE(system, nullptr);
  auto kb = system->create_device(plat::DeviceKind::keyboard);
  ASSERT_NE(kb, nullptr);
  ASSERT_TRUE(kb->set_data_format(plat::DataFormat::keyboard));
  ASSERT_TRUE(kb->set_cooperative_level(window, true));
  plat::DialogTemplate t = two_edits();
  ASSERT_EQ(run(t, "at 10 text x\nat 30 key down 0x1C\n"), plat::IDOK);
  plat::headless_set_focus(window);
  ASSERT_TRUE(kb->acquire());
  uint8_t keys[256];
  ASSERT_EQ(kb->get_state(sizeof keys, keys), plat::InputResult::ok);
  EXPECT_EQ(keys[0x1C], 0) << "the Enter that closed the dialog";
  plat::headless_key(0x1C, false);
  plat::headless_key(0x1C, true);
  ASSERT_EQ(kb->get_state(sizeof keys, keys), plat::InputResult::ok);
  EXPECT_EQ(keys[0x1C], 0x80) << "a new press after the release";
}

TEST_F(DialogKit, ADialogLeftWaitingWhenTheScriptEndsIsCancelledAndRecorded) {
  plat::DialogTemplate t = two_edits();
  EXPECT_EQ(run(t, "at 10 text x\n"), plat::IDCANCEL);
  EXPECT_EQ(plat::headless_cancelled_dialogs(), std::vector<std::u16string>{u"名前の入力"});
}

TEST_F(DialogKit, TextInputIsOnOnlyWhileAnEditHasTheFocus) {
  plat::DialogTemplate t = two_edits();
  std::vector<bool> states;
  plat::set_dialog_present_observer([&](plat::WindowHandle) {
    states.push_back(plat::text_input_enabled());
  });
  EXPECT_FALSE(plat::text_input_enabled());
  // Edit, edit, OK, Seven: the focus leaves the edits with the second Tab.
  ASSERT_EQ(run(t, key(10, 0x0F) + key(30, 0x0F) + key(50, 0x01)), plat::IDCANCEL);
  ASSERT_GE(states.size(), 3u);
  EXPECT_TRUE(states.front());
  EXPECT_FALSE(states.back());
  EXPECT_FALSE(plat::text_input_enabled());
}

TEST_F(DialogKit, PasteInsertsTheClipboardUpToTheEditsLimit) {
  plat::DialogTemplate t = two_edits();
  t.controls[1].text_limit = 5;
  plat::headless_set_clipboard_text(u"ab𠀋cdef");
  std::string script = "at 10 text x\nat 20 key down 0x1D\n" + key(30, 0x2F) +
                       "at 40 key up 0x1D\n" + key(60, 0x1C);
  ASSERT_EQ(run(t, script), plat::IDOK);
  EXPECT_EQ(seen.texts[10], u"xab𠀋");
  plat::headless_set_clipboard_text(u"");
}

}  // namespace

namespace {

TEST_F(DialogKit, AFieldsTextIsSelectedWhenTheFocusComesSoTypingReplacesIt) {
  struct Case {
    const char* name;
    std::string keys;
    std::u16string text;
  } cases[] = {
      {"typed over", "at 10 text N\n", u"N"},
      {"Backspace", key(10, 0x0E), u""},
      {"End first keeps it", key(10, 0xCF) + "at 30 text N\n", u"OldN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::DialogTemplate t = two_edits();
    t.controls[1].text = u"Old";
    seen = {};
    ASSERT_EQ(run(t, c.keys + key(60, 0x1C)), plat::IDOK);
    EXPECT_EQ(seen.texts[10], c.text);
  }
}

}  // namespace

namespace {

intptr_t g_box_answer = 0;

// Button 7 asks a question over the dialog; OK and Cancel end it.
intptr_t asking_proc(plat::WindowHandle dlg, uint32_t m, plat::WParam wp, plat::LParam) {
  if (m == plat::WM_INITDIALOG) return 1;
  if (m != plat::WM_COMMAND) return 0;
  const int id = int(wp & 0xFFFF);
  if (id == 7) g_box_answer = plat::message_box(dlg, u"本当に？\nもう一度", u"確認", plat::MB_YESNO);
  if (id == plat::IDOK || id == plat::IDCANCEL) plat::end_dialog(dlg, id);
  return 1;
}

TEST_F(DialogKit, LabelsSharingOneIdEachShowTheirOwnText) {
  // A box's lines are labels of one id, as unnamed labels are: the middle one is empty, so its
  // band stays blank only when each label shows its own text.
  plat::DialogTemplate t;
  t.title = u"Box";
  t.width = 120;
  t.height = 60;
  t.controls = {
      {plat::ControlKind::label, -1, u"第一行", 10, 10, 100, 9},
      {plat::ControlKind::label, -1, u"", 10, 20, 100, 9},
      {plat::ControlKind::label, -1, u"第三行", 10, 30, 100, 9},
      {plat::ControlKind::button, plat::IDCANCEL, u"", 40, 44, 40, 12},
  };
  ASSERT_EQ(run(t, key(30, 0x01)), plat::IDCANCEL);
  ASSERT_EQ(seen.picture.size(), size_t(kFrameW) * kFrameH);
  // Rows of the frame with dark text pixels, in bands.
  std::vector<int> bands;
  bool in_band = false;
  for (int y = 0; y < kFrameH; ++y) {
    bool ink = false;
    for (int x = 0; x < kFrameW && !ink; ++x) {
      const uint32_t p = seen.picture[size_t(y) * kFrameW + size_t(x)];
      ink = (p & 0xFF) < 0x40 && ((p >> 8) & 0xFF) < 0x40 && ((p >> 16) & 0xFF) < 0x40;
    }
    if (ink && !in_band) bands.push_back(y);
    in_band = ink;
  }
  ASSERT_EQ(bands.size(), 2u) << "one band of text for each label with text";
  EXPECT_GT(bands[1] - bands[0], 20) << "with the empty label's rows between them";
}

TEST_F(DialogKit, AMessageBoxOverADialogIsDrawnOverItAndAnsweredByKeys) {
  plat::DialogTemplate t = two_edits(plat::BS_DEFPUSHBUTTON);
  std::vector<std::vector<uint32_t>> pictures;
  plat::set_dialog_present_observer([&](plat::WindowHandle w) {
    std::vector<uint32_t> px;
    int pw = 0, ph = 0;
    plat::last_presented_frame(w, px, pw, ph);
    pictures.push_back(px);
  });
  struct Case {
    const char* name;
    std::string keys;  // inside the box
    intptr_t answer;
  } cases[] = {
      {"Enter takes the first button", key(40, 0x1C), plat::IDYES},
      {"Tab then Enter the second", key(40, 0x0F) + key(60, 0x1C), plat::IDNO},
      // Escape means nothing to a Yes/No box; Enter then answers it.
      {"Escape is ignored", key(40, 0x01) + key(60, 0x1C), plat::IDYES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::headless_clear_message_boxes();
    pictures.clear();
    g_box_answer = 0;
    std::string error;
    ASSERT_TRUE(plat::parse_input_script(
        shifted("at 10 text x\n" + key(20, 0x1C) + c.keys + key(100, 0x01)), &error));
    ASSERT_EQ(plat::dialog_box(nullptr, &t, window, asking_proc, 0), plat::IDCANCEL);
    EXPECT_EQ(g_box_answer, c.answer);
    const auto boxes = plat::headless_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, u"確認");
    EXPECT_EQ(boxes[0].answer, int(c.answer));
    // A picture of the box keeps the frame's corner and draws over the dialog's middle.
    ASSERT_GE(pictures.size(), 3u);
    const std::vector<uint32_t>& dialog_only = pictures.front();
    bool box_seen = false;
    for (const auto& p : pictures) {
      size_t differ = 0;
      for (size_t i = 0; i < p.size(); ++i) differ += p[i] != dialog_only[i];
      box_seen = box_seen || (p[0] == dialog_only[0] && differ > 500);
    }
    EXPECT_TRUE(box_seen);
  }
}

}  // namespace
