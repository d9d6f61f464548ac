// CKMDlg over scripted dialogs and COpenFileName over the scripted file dialog.
#include "foundation/km_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"

namespace {

// Drives dialogs without a screen: a template is built in code, user actions are queued, and the
// dialog consumes them while it runs. NameDlg fills the edit field when the dialog starts and
// copies it out on OK, so a test can compare what went in with what came back. Text crosses
// between CP932 on the class side and UTF-16 on the window side. Actions and file dialog answers
// must be queued before the modal call, which returns only when the dialog has ended.
plat::DialogTemplate NameTemplate() {
  plat::DialogTemplate t;
  t.title = u"name";
  t.width = 300;
  t.height = 100;
  t.controls = {{plat::ControlKind::edit, 1000, u"", 10, 10, 200, 20, 0},
                {plat::ControlKind::button, plat::IDOK, u"OK", 10, 40, 80, 20, 0},
                {plat::ControlKind::button, plat::IDCANCEL, u"Cancel", 100, 40, 80, 20, 0}};
  return t;
}

class NameDlg : public CKMDlg {
 public:
  int OnInitDialog() override {
    initialised = true;
    // The text travels as an argument to a "%s" format, so the percent signs in it are kept and
    // not read as conversions.
    SetWindowText("%s", "50% off %s");
    // The title is saved now, while the window surely exists, for a test to look at after the
    // modal call.
    title = plat::get_window_text(m_hWnd);
    SetDlgItemText(1000, plat::utf8_to_cp932("既定").c_str());
    return 1;
  }
  void OnOK() override {
    // The edit text is read before the base OnOK, which ends the dialog.
    GetDlgItemText(1000, name, sizeof name);
    CKMDlg::OnOK();
  }
  bool initialised = false;
  std::u16string title;
  char name[32] = {};
};

class KMDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(plat::set_backend(plat::Backend::headless)); }
};

TEST_F(KMDlgTest, OkEndsWithOneAndCancelOrEscapeWithTwo) {
  struct Case {
    std::vector<plat::DialogAction> script;
    intptr_t result;
  };
  // A click on control 1000 must leave the dialog open, so the last script needs a following
  // escape to end with 2.
  const std::vector<Case> cases = {
      {{{plat::DialogAction::click, plat::IDOK, {}}}, 1},
      {{{plat::DialogAction::enter, 0, {}}}, 1},
      {{{plat::DialogAction::click, plat::IDCANCEL, {}}}, 2},
      {{{plat::DialogAction::escape, 0, {}}}, 2},
      {{{plat::DialogAction::click, 1000, {}}, {plat::DialogAction::escape, 0, {}}}, 2},
  };
  plat::DialogTemplate t = NameTemplate();
  for (const Case& c : cases) {
    NameDlg dlg;
    plat::headless_queue_dialog_actions(c.script);
    EXPECT_EQ(dlg.DialogBox(nullptr, &t, nullptr), c.result);
    EXPECT_TRUE(dlg.initialised);
  }
}

TEST_F(KMDlgTest, EditTextIsReadAsCp932AndDialogTextMayHoldPercent) {
  plat::DialogTemplate t = NameTemplate();
  NameDlg dlg;
  plat::headless_queue_dialog_actions({{plat::DialogAction::set_text, 1000, u"山田 100%"},
                                       {plat::DialogAction::click, plat::IDOK, {}}});
  ASSERT_EQ(dlg.DialogBox(nullptr, &t, nullptr), 1);
  EXPECT_EQ(std::string(dlg.name), plat::utf8_to_cp932("山田 100%"));
  EXPECT_EQ(dlg.title, u"50% off %s");
}

TEST_F(KMDlgTest, UntouchedEditKeepsTheTextSetAtStart) {
  plat::DialogTemplate t = NameTemplate();
  NameDlg dlg;
  plat::headless_queue_dialog_actions({{plat::DialogAction::enter, 0, {}}});
  ASSERT_EQ(dlg.DialogBox(nullptr, &t, nullptr), 1);
  // The default text was set as CP932 in OnInitDialog and comes back byte for byte, although
  // nobody typed.
  EXPECT_EQ(std::string(dlg.name), plat::utf8_to_cp932("既定"));
}

TEST_F(KMDlgTest, ModelessDialogNeedsATemplateAndNoWindowYet) {
  plat::DialogTemplate t = NameTemplate();
  NameDlg dlg;
  // This failed call must leave no window behind, or the valid call after it would be refused too.
  EXPECT_EQ(dlg.CreateDialog(nullptr, nullptr, nullptr), nullptr);
  plat::WindowHandle w = dlg.CreateDialog(nullptr, &t, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(dlg.initialised);
  EXPECT_EQ(dlg.GetHwnd(), w);
  EXPECT_NE(dlg.GetDlgItem(1000), nullptr);
  // The object holds one window at a time, so a second creation is refused while the first exists.
  EXPECT_EQ(dlg.CreateDialog(nullptr, &t, nullptr), nullptr);
  // Commands other than OK and Cancel are not handled.
  EXPECT_EQ(dlg.OnCommand(1000, 0, 0), 0);
  EXPECT_EQ(dlg.OnCommand(plat::IDOK, 0, 0), 1);
  plat::destroy_window(w);
}

TEST_F(KMDlgTest, FileDialogDefaultsForSaveAndOpen) {
  COpenFileName save;
  EXPECT_EQ(save.GetOFN()->structSize, 76u);
  EXPECT_EQ(save.GetOFN()->flags, 0x280006u);
  EXPECT_EQ(std::string(save.GetOFN()->title), plat::utf8_to_cp932("名前を付けて保存"));
  EXPECT_EQ(save.GetOFN()->maxFile, 260u);
  COpenFileName open(false);
  // Compared with the save defaults, 0x280006, the open defaults lack bit 0x2 and add bit 0x1000.
  EXPECT_EQ(open.GetOFN()->flags, 0x281004u);
  EXPECT_EQ(std::string(open.GetOFN()->title), plat::utf8_to_cp932("開く"));
  save.SetFilter();
  const char* f = save.GetOFN()->filter;
  EXPECT_EQ(std::string(f), plat::utf8_to_cp932("画像ファイル"));
  // The filter is a label and a pattern, each ended by a zero byte, so the pattern begins one byte
  // after the label's terminator.
  EXPECT_STREQ(f + std::strlen(f) + 1, "*.png");
  EXPECT_EQ(save.GetOFN()->filterIndex, 1u);
}

TEST_F(KMDlgTest, ChosenNameGetsTheDefaultExtensionAndTheFolderStays) {
  const auto cwd = std::filesystem::current_path();
  COpenFileName dlg;
  dlg.SetDefExt();
  dlg.SetFilter();
  // Two answers are queued for two DoModal calls: a name without extension, then nullopt, which
  // acts as a cancel and returns 0.
  plat::headless_queue_file_dialog_answers({std::string("/tmp/shot"), std::nullopt});
  ASSERT_EQ(dlg.DoModal(), 1);
  std::string chosen = dlg.GetOFN()->file;
  EXPECT_NE(chosen.find("shot.png"), std::string::npos) << chosen;
  // Choosing a file in /tmp must not move the working folder, on which relative paths depend.
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  EXPECT_EQ(dlg.GetOFN()->flags & (OFN_EXPLORER | OFN_LONGNAMES), OFN_EXPLORER | OFN_LONGNAMES);
  EXPECT_EQ(dlg.DoModal(), 0);
  auto requests = plat::headless_file_dialog_requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(requests.back().save);
  ASSERT_EQ(requests.back().filters.size(), 1u);
  EXPECT_EQ(requests.back().filters[0].second, u"*.png");
}

}  // namespace
