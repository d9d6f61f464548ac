// The character viewer's text dialog over its template, driven headless: the names and the text
// it opens with, the check and its boxes over the dialog, the speaker and text it gives back;
// and in the viewer the message window the result builds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/dialog_resources.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "tests/screens/kgview/kgview_fixture.h"

namespace kgviewtest {
namespace {

using plat::DialogAction;

DialogAction EscapeKey() { return DialogAction{DialogAction::escape, 0, u""}; }
DialogAction EnterKey() { return DialogAction{DialogAction::enter, 0, u""}; }
DialogAction Type(std::u16string text) {
  return DialogAction{DialogAction::set_text, kKGViewTextEditId, std::move(text)};
}

// What the dialog showed when it opened, and the choice a test makes in the name list.
struct Opened {
  std::vector<std::u16string> items;
  std::vector<intptr_t> data;
  intptr_t selected = -1;
  std::u16string text;
};
Opened g_opened;
intptr_t g_choose = -1;

intptr_t RecordingProc(plat::WindowHandle dlg, uint32_t message, plat::WParam wp, plat::LParam lp) {
  const intptr_t r = KGViewTextDlgProc(dlg, message, wp, lp);
  if (message == plat::WM_INITDIALOG) {
    const plat::WindowHandle combo = plat::get_dlg_item(dlg, kKGViewTextNameId);
    g_opened = Opened{};
    const intptr_t n = plat::send_message(combo, plat::CB_GETCOUNT, 0, 0);
    for (intptr_t i = 0; i < n; ++i) {
      std::u16string item;
      plat::send_message(combo, plat::CB_GETLBTEXT, plat::WParam(i), plat::LParam(&item));
      g_opened.items.push_back(item);
      g_opened.data.push_back(plat::send_message(combo, plat::CB_GETITEMDATA, plat::WParam(i), 0));
    }
    g_opened.selected = plat::send_message(combo, plat::CB_GETCURSEL, 0, 0);
    g_opened.text = plat::get_window_text(plat::get_dlg_item(dlg, kKGViewTextEditId));
    if (g_choose >= 0) plat::send_message(combo, plat::CB_SETCURSEL, plat::WParam(g_choose), 0);
  }
  return r;
}

class KGViewDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // Run alone, the process would otherwise show real boxes on a desktop that has one.
    old_backend = plat::backend();
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    plat::headless_clear_message_boxes();
    g_choose = -1;
  }
  void TearDown() override { plat::set_backend(old_backend); }
  plat::Backend old_backend = plat::Backend::headless;
  intptr_t Run(const std::vector<DialogAction>& actions) {
    plat::headless_queue_dialog_actions(actions);
    return plat::dialog_box(nullptr, FindDialogResource(kKGViewTextDialogId), nullptr,
                            &RecordingProc, plat::LParam(&data));
  }
  std::vector<std::string> names = {"ユキ", "ソラ", "%s%n", "表"};
  KGViewTextDialogData data{&names, 2, "100%d\r\nline"};
};

TEST_F(KGViewDialog, OpensWithEveryNameItsIndexTheSpeakerAndTheTextAsTheyAre) {
  EXPECT_EQ(Run({EscapeKey()}), plat::IDCANCEL);
  ASSERT_EQ(g_opened.items.size(), 4u);
  EXPECT_EQ(g_opened.items[1], u"ソラ");
  EXPECT_EQ(g_opened.items[2], u"%s%n") << "a name is no format";
  EXPECT_EQ(g_opened.data, (std::vector<intptr_t>{0, 1, 2, 3}));
  EXPECT_EQ(g_opened.selected, 2);
  EXPECT_EQ(g_opened.text, u"100%d\r\nline");
  EXPECT_EQ(data.text, "100%d\r\nline") << "cancel changes nothing";
  EXPECT_EQ(data.speaker, 2);
}

TEST_F(KGViewDialog, AFailedCheckShowsItsBoxOverTheDialogWhichStaysOpen) {
  struct Case {
    std::u16string text;
    const char16_t* message;
  };
  const std::vector<Case> cases = {
      {u"a&b", u"不正な文字が使用されました"},
      {u"1\r\n2\r\n3\r\n4", u"行数がオーバーしています"},
      {std::u16string(29, u'x'), u"1行当たりの文字数がオーバーしています"},
  };
  for (const Case& c : cases) {
    plat::headless_clear_message_boxes();
    // The check box first, then Escape: the dialog was still open after the box.
    EXPECT_EQ(Run({Type(c.text), EnterKey(),
                   EscapeKey()}),
              plat::IDCANCEL);
    const auto boxes = plat::headless_message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, u"入力エラー");
    EXPECT_EQ(boxes[0].type & plat::MB_ICONHAND, plat::MB_ICONHAND);
    EXPECT_NE(boxes[0].owner, nullptr) << "owned by the dialog";
    EXPECT_EQ(data.text, "100%d\r\nline");
  }
}

TEST_F(KGViewDialog, APassingTextIsStoredAsUtf8WithTheChosenSpeaker) {
  g_choose = 1;
  EXPECT_EQ(Run({Type(u"ソ表\r\n二行目"),
                 EnterKey()}),
            plat::IDOK);
  EXPECT_TRUE(plat::headless_message_boxes().empty());
  EXPECT_EQ(data.text, "ソ表\r\n二行目");
  EXPECT_EQ(data.speaker, 1);
}

TEST_F(KGViewTest, TheDialogsResultBuildsTheMessageWindowAndEscapeKeepsTheText) {
  Enter();
  Click(1241, 691);  // the window switch
  ASSERT_EQ(V().messageWindowShown, 1);
  V().selection[KGViewState::kFace] = 1;
  plat::headless_queue_dialog_actions(
      {Type(u"First line\r\n\r\nthird"),
       EnterKey()});
  Click(1160, 690);  // the text button
  EXPECT_EQ(V().text, "First line\r\n\r\nthird");
  EXPECT_EQ(V().lines[0], "First line\r");
  EXPECT_EQ(V().lines[1], "\r");
  EXPECT_EQ(V().lines[2], "third");
  EXPECT_EQ(V().selection[KGViewState::kFace], 1) << "the same speaker keeps its face";
  std::vector<std::string> texts;
  int nameX = 0;
  for (const testenv::SpriteView& s : game->sprites())
    if (s.layer == 1 && s.kind == kSpriteText) {
      texts.push_back(s.text);
      if (s.text == "ユキ") nameX = s.x;
    }
  EXPECT_EQ(nameX, 325 - 28 * 2 / 2);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "third"), texts.end());
  // The frame halves: tinted by the message window's amount, alpha by the window opacity.
  const Sprite* frame = app->GetSprite(1, V().sprites[KGViewState::kWindowSprite].index);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->tintAmount, app->messageWindow.tintAmount);
  EXPECT_EQ(frame->alpha, app->system.windowOpacity * 256 / 100);
  EXPECT_EQ(frame->red, 243);
  // Escape keeps the text.
  plat::headless_queue_dialog_actions({EscapeKey()});
  Click(1160, 690);
  EXPECT_EQ(V().text, "First line\r\n\r\nthird");
}

}  // namespace
}  // namespace kgviewtest
