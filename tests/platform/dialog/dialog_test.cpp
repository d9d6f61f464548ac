// Headless message boxes, scripted template dialogs and the file dialog.
#include "platform/dialog/dialog.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "tests/support/test_env.h"

namespace {

// Exercises message boxes, template dialogs and the file dialog on the headless backend, where
// each test queues its answers or actions first, makes the call and then reads back what was
// recorded. The fixture selects that backend and clears the box records, so box counts start from
// zero. For template dialogs a test points g_run at a DialogRun on its own stack; test_proc fills
// it while the dialog runs, and the test checks it afterwards. The queue has to be filled before
// the call, because a modal dialog returns only once it has ended.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test goes on to open dialogs on
    // another backend.
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    plat::headless_clear_message_boxes();
  }
};

TEST_F(DialogTest, UnscriptedBoxAnswersWithItsFirstButton) {
  struct Case {
    uint32_t type;
    int answer;
  };
  // The Yes/No case also carries an icon flag, which must not disturb the choice of button: the
  // answer is still IDYES.
  for (Case c : {Case{plat::MB_OK, plat::IDOK}, Case{plat::MB_OKCANCEL, plat::IDOK},
                 Case{plat::MB_YESNO | plat::MB_ICONQUESTION, plat::IDYES},
                 Case{plat::MB_YESNOCANCEL, plat::IDYES}, Case{plat::MB_RETRYCANCEL, plat::IDRETRY},
                 Case{plat::MB_ABORTRETRYIGNORE, plat::IDABORT}}) {
    EXPECT_EQ(plat::message_box(nullptr, u"t", u"c", c.type), c.answer) << c.type;
  }
  // One record for each of the six cases; the exact count holds because SetUp cleared the earlier
  // records.
  EXPECT_EQ(plat::headless_message_boxes().size(), 6u);
}

TEST_F(DialogTest, QueuedAnswersAreUsedInOrderAndOnesThatDoNotFitAreIgnored) {
  // Box "a" takes IDNO and box "b" takes IDCANCEL. The third answer meets a box with just an OK
  // button, so that box falls back to its first button, IDOK.
  plat::headless_queue_message_box_answers({plat::IDNO, plat::IDCANCEL, plat::IDCANCEL});
  EXPECT_EQ(plat::message_box(nullptr, u"a", u"c", plat::MB_YESNO), plat::IDNO);
  EXPECT_EQ(plat::message_box(nullptr, u"b", u"c", plat::MB_OKCANCEL), plat::IDCANCEL);
  EXPECT_EQ(plat::message_box(nullptr, u"c", u"c", plat::MB_OK), plat::IDOK);  // no Cancel there
  auto boxes = plat::headless_message_boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, u"a");
  EXPECT_EQ(boxes[0].answer, plat::IDNO);
  // The record keeps the answer that was returned, IDOK, and not the IDCANCEL that was queued for
  // it.
  EXPECT_EQ(boxes[2].answer, plat::IDOK);
}

TEST_F(DialogTest, BoxesAreRecordedInUtf16AndLoggedInUtf8WhenAsked) {
  testenv::TempDir dir;
  std::string log = (dir / "boxes.log").string();
  std::string answers = (dir / "answers.txt").string();
  testenv::write_file(answers, "no\n");
  // Both variables are set in the middle of the process and must take effect for the very next
  // box.
  setenv("QUILLON_MESSAGEBOX_LOG", log.c_str(), 1);
  setenv("QUILLON_MESSAGEBOX_ANSWERS", answers.c_str(), 1);
  // The percent sign has to come through literally, so the text can't be used as a format string.
  // The line break stays a real one in the record but becomes a backslash and an n in the log,
  // which keeps each box on one log line.
  int r = plat::message_box_utf8(nullptr, "二行\n目 100%", "多重起動エラー",
                                 plat::MB_YESNO | plat::MB_ICONHAND);
  // A box from a thread other than the game thread says so in its record and line.
  std::thread([] { plat::message_box_utf8(nullptr, "w", "c", plat::MB_OK); }).join();
  // Unset as soon as both boxes are done, ahead of the ASSERT below that could leave the test
  // early, so later tests in this process neither log nor read answers from the file.
  unsetenv("QUILLON_MESSAGEBOX_LOG");
  unsetenv("QUILLON_MESSAGEBOX_ANSWERS");
  EXPECT_EQ(r, plat::IDNO);
  auto boxes = plat::headless_message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, u"多重起動エラー");
  EXPECT_EQ(boxes[0].text, u"二行\n目 100%");
  EXPECT_EQ(boxes[0].thread, "main");
  // The log fields are caption, text, type, answer, thread and buttons. For the first box 0x14 is
  // MB_YESNO (4) with MB_ICONHAND (0x10), and 7 is IDNO. The join above guarantees that the second
  // line has been written before the file is read.
  EXPECT_EQ(boxes[1].thread, "other");
  // The buttons' words close the line.
  EXPECT_EQ(testenv::read_file(log),
            "多重起動エラー\t二行\\n目 100%\t0x14\t7\tmain\tYes|No\n"
            "c\tw\t0\t1\tother\tOK\n");
  EXPECT_EQ(boxes[0].buttons, (std::vector<std::u16string>{u"Yes", u"No"}));
}

// What test_proc saw during one dialog. commands keeps the whole wParam of each WM_COMMAND, and
// edit_text stays empty until a closing command arrives.
struct DialogRun {
  std::vector<uint32_t> commands;
  plat::LParam init_param = 0;
  std::u16string edit_text;
};
// The dialog procedure has no parameter for test state, so it reaches the current run through this
// pointer. test_proc uses it unchecked from WM_INITDIALOG on, so it must be set before a dialog is
// created and must outlive it.
DialogRun* g_run = nullptr;

// Returns 1 for the two messages it handles and 0 to leave the rest to the dialog's default
// handling.
intptr_t test_proc(plat::WindowHandle dlg, uint32_t m, plat::WParam wp, plat::LParam lp) {
  if (m == plat::WM_INITDIALOG) {
    g_run->init_param = lp;
    return 1;
  }
  if (m == plat::WM_COMMAND) {
    // The low word of wParam is the control id and the high word can carry a notification code, so
    // the id has to be masked out before it is compared.
    int id = int(wp & 0xFFFF);
    g_run->commands.push_back(uint32_t(wp));
    // Id 77 belongs to no control of name_dialog. A script clicks it to end the dialog with 500,
    // which shows that the result is the value given to end_dialog and not the id of the button.
    if (id == plat::IDOK || id == plat::IDCANCEL || id == 77) {
      // The text is read before end_dialog, while the edit control still exists.
      g_run->edit_text = plat::get_window_text(plat::get_dlg_item(dlg, 10));
      plat::end_dialog(dlg, id == 77 ? 500 : id);
    }
    return 1;
  }
  return 0;
}

// Shared by the modal and modeless tests, which rely on the edit having id 10.
plat::DialogTemplate name_dialog() {
  plat::DialogTemplate t;
  t.title = u"name";
  t.width = 300;
  t.height = 120;
  // After the id and text come position and size, then the edit's length limit: with 8, typing
  // "0123456789" leaves "01234567".
  t.controls = {{plat::ControlKind::edit, 10, u"", 10, 10, 200, 20, 8},
                {plat::ControlKind::button, plat::IDOK, u"OK", 10, 40, 80, 20, 0},
                {plat::ControlKind::button, plat::IDCANCEL, u"Cancel", 100, 40, 80, 20, 0}};
  return t;
}

TEST_F(DialogTest, ScriptedModalDialogEndsWithTheResultItsProcedureGives) {
  struct Case {
    std::vector<plat::DialogAction> script;
    intptr_t result;
    std::u16string text;
  };
  // Escape arrives as IDCANCEL and Enter as IDOK. The "Bob" case still reports its text although
  // it is cancelled, because test_proc reads the edit on either command.
  const std::vector<Case> cases = {
      {{{plat::DialogAction::set_text, 10, u"Alice"}, {plat::DialogAction::click, plat::IDOK, {}}},
       plat::IDOK,
       u"Alice"},
      {{{plat::DialogAction::set_text, 10, u"Bob"}, {plat::DialogAction::escape, 0, {}}},
       plat::IDCANCEL,
       u"Bob"},
      {{{plat::DialogAction::enter, 0, {}}}, plat::IDOK, u""},
      {{{plat::DialogAction::click, 77, {}}}, 500, u""},
      {{}, plat::IDCANCEL, u""},  // nothing scripted: cancelled, never hangs
      // The edit control keeps at most its limit.
      {{{plat::DialogAction::set_text, 10, u"0123456789"}, {plat::DialogAction::enter, 0, {}}},
       plat::IDOK,
       u"01234567"},
  };
  plat::DialogTemplate t = name_dialog();
  for (const Case& c : cases) {
    // A fresh run for each case keeps text and commands from leaking into the next. g_run is
    // cleared at the end of the loop body, since this object dies there.
    DialogRun run;
    g_run = &run;
    plat::headless_queue_dialog_actions(c.script);
    // The last argument must reach the procedure as the lParam of WM_INITDIALOG, which is checked
    // on the next line.
    EXPECT_EQ(plat::dialog_box(nullptr, &t, nullptr, test_proc, 1234), c.result);
    EXPECT_EQ(run.init_param, 1234);
    EXPECT_EQ(run.edit_text, c.text);
    g_run = nullptr;
  }
}

// A modal dialog takes the front for as long as it runs and gives it back to its owner, whose
// input reads only while it is in front.
TEST_F(DialogTest, TheOwnerIsInFrontAgainAfterItsModalDialog) {
  plat::WindowClass wc;
  wc.name = "test.owner";
  wc.proc = [](plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
    return plat::def_window_proc(w, m, wp, lp);
  };
  plat::register_class(wc);
  plat::CreateStruct cs;
  cs.class_name = "test.owner";
  cs.style = plat::WS_OVERLAPPED | plat::WS_CAPTION;
  cs.cx = 320;
  cs.cy = 200;
  plat::WindowHandle owner = plat::create_window(cs);
  ASSERT_NE(owner, nullptr);
  plat::show_window(owner, plat::SW_SHOW);
  // The owner has to be in front before the dialog opens, or finding it there afterwards would not
  // show that the dialog gave the front back.
  ASSERT_TRUE(plat::set_foreground_window(owner));
  DialogRun run;
  g_run = &run;
  plat::DialogTemplate t = name_dialog();
  plat::headless_queue_dialog_actions(
      {{plat::DialogAction::set_text, 10, u"Mika"}, {plat::DialogAction::enter, 0, {}}});
  EXPECT_EQ(plat::dialog_box(nullptr, &t, owner, test_proc, 0), plat::IDOK);
  g_run = nullptr;
  EXPECT_EQ(plat::get_foreground_window(), owner);
  EXPECT_EQ(plat::get_active_window(), owner);
  plat::destroy_window(owner);
  plat::Message m;
  // Takes out what the destroyed window left in the message queue, so that the next test starts
  // with an empty one.
  while (plat::peek_message(&m, true)) {
  }
  // The class goes last, after its window has been destroyed.
  plat::unregister_class("test.owner");
}

TEST_F(DialogTest, ModelessDialogKeepsItsControlsById) {
  DialogRun run;
  g_run = &run;
  plat::DialogTemplate t = name_dialog();
  // Unlike dialog_box this returns at once with the dialog still open, so run has to stay alive
  // until destroy_window below.
  plat::WindowHandle dlg = plat::create_dialog(nullptr, &t, nullptr, test_proc, 5);
  ASSERT_NE(dlg, nullptr);
  plat::WindowHandle edit = plat::get_dlg_item(dlg, 10);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(plat::get_dlg_ctrl_id(edit), 10);
  EXPECT_EQ(plat::get_dlg_item(dlg, 99), nullptr);
  // Escape typed into the dialog is its Cancel.
  plat::Message esc{edit, plat::WM_KEYDOWN, 0x1B, 0, 0};
  // The key is addressed to the edit, not to the dialog, and still has to become a WM_COMMAND with
  // IDCANCEL. test_proc has recorded that command by the time this call returns.
  EXPECT_TRUE(plat::is_dialog_message(dlg, esc));
  // Fatal because back() on an empty vector is undefined.
  ASSERT_FALSE(run.commands.empty());
  EXPECT_EQ(run.commands.back() & 0xFFFF, uint32_t(plat::IDCANCEL));
  plat::destroy_window(dlg);
  // Destroying the dialog takes its child controls with it, so the edit's handle is no longer a
  // window.
  EXPECT_FALSE(plat::is_window(edit));
  g_run = nullptr;
  // A null template gives a null handle. g_run is null by now, so the procedure must not be
  // started for it either.
  EXPECT_EQ(plat::create_dialog(nullptr, nullptr, nullptr, test_proc, 0), nullptr);
}

TEST_F(DialogTest, FileDialogAnswersAddTheDefaultExtensionAndLeaveTheFolderAlone) {
  const auto cwd = std::filesystem::current_path();
  // The first path has no extension and gains ".png"; the second keeps its ".jpg" although the
  // default is png. The nullopt entry stands for a cancelled dialog.
  plat::headless_queue_file_dialog_answers(
      {std::string("/tmp/shots/first"), std::string("/tmp/shots.d/second.jpg"), std::nullopt});
  plat::FileDialogRequest req;
  req.default_ext = u"png";
  EXPECT_EQ(plat::file_dialog(req), std::optional<std::string>("/tmp/shots/first.png"));
  EXPECT_EQ(plat::file_dialog(req), std::optional<std::string>("/tmp/shots.d/second.jpg"));
  EXPECT_EQ(plat::file_dialog(req), std::nullopt);
  EXPECT_EQ(plat::file_dialog(req), std::nullopt);  // nothing queued
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  // "At least" four, because SetUp clears the records of message boxes but not those of file
  // dialogs, and earlier requests may still be counted.
  EXPECT_GE(plat::headless_file_dialog_requests().size(), 4u);
}

}  // namespace
