// The name dialog through scripted user actions, its CP932 members, and the name entry of the
// scenario: which language the name selects and what is stored as the player name.
#include "scenario/name_entry_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "foundation/dialog_resources.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "scenario/text_variables.h"

namespace {

using Action = plat::DialogAction;
const std::string kKanata = "\xE3\x81\x8B\xE3\x81\xAA\xE3\x81\x9F";  // かなた
const std::string kKanji = "\xE6\xBC\xA2\xE5\xAD\x97";               // 漢字
// A character CP932 has no code for, used where storing a name must fail.
const std::string kEmoji = "\xF0\x9F\x98\x80";

// Replaces the whole text of the edit field and does not add to it, so Type("") empties the field.
Action Type(const std::string& utf8) {
  return {Action::set_text, kNameEntryEditId, plat::utf8_to_utf16(utf8)};
}
Action Click(int id) {
  return {Action::click, id, {}};
}

// Records what the edit field shows when the dialog opens.
class ProbedNameDlg : public CNameEntryDlg {
 public:
  // The base class fills the field, so the text is read after its call; before it, the opening
  // name would not be there yet. Its result is passed on unchanged.
  int OnInitDialog() override {
    const int r = CNameEntryDlg::OnInitDialog();
    shown = plat::utf16_to_utf8(plat::get_window_text(GetDlgItem(kNameEntryEditId)));
    return r;
  }
  std::string shown;
};

class NameEntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Scripted actions need the headless backend, and a test must not go on without it. Clearing
    // the boxes lets a test claim at its end that none was shown.
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    plat::headless_clear_message_boxes();
  }
};

// Checks the ids as plain numbers on purpose: the scripts further down click 1005 for Default and
// 1 for OK. The order of the controls is fixed too, since they are read by index.
TEST_F(NameEntryTest, TemplateHoldsTheNameEditOkAndDefault) {
  const plat::DialogTemplate* t = FindDialogResource(kNameEntryDialogId);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->title, u"Name");
  EXPECT_EQ(t->width, 181);
  EXPECT_EQ(t->height, 51);
  ASSERT_EQ(t->controls.size(), 3u);
  const plat::ControlTemplate& edit = t->controls[0];
  EXPECT_EQ(edit.kind, plat::ControlKind::edit);
  EXPECT_EQ(edit.id, 1002);
  EXPECT_EQ(edit.text_limit, 0);
  EXPECT_EQ(t->controls[1].id, plat::IDOK);
  EXPECT_EQ(t->controls[1].text, u"OK");
  EXPECT_EQ(t->controls[2].id, 1005);
  EXPECT_EQ(t->controls[2].text, u"Default");
  // An id with no template is not found, and opening a dialog with it returns -1 at once instead
  // of 1 for OK or 2 for cancel.
  EXPECT_EQ(FindDialogResource(135), nullptr);
  CNameEntryDlg dialog;
  EXPECT_EQ(dialog.DialogBox(nullptr, 135, nullptr), -1);
}

TEST_F(NameEntryTest, DialogActionsGiveTheName) {
  struct Case {
    const char* what;
    std::vector<Action> script;
    intptr_t result;
    std::string name;
  };
  // The name changes only through OK. Default merely fills the field, so it needs an OK after it,
  // and a cancelled dialog keeps "Ren" whatever was typed. The per cent row would come out changed
  // if the text were ever used as a format string.
  const std::vector<Case> cases = {
      {"opened name kept by OK", {Click(plat::IDOK)}, 1, "Ren"},
      {"Default then OK", {Click(kNameEntryDefaultId), Click(plat::IDOK)}, 1, kKanata},
      {"typed", {Type("Mio " + kKanji), Click(plat::IDOK)}, 1, "Mio " + kKanji},
      {"typed with per cent", {Type("%s%n 100%"), Click(plat::IDOK)}, 1, "%s%n 100%"},
      // OK on an empty field does nothing; the script then runs out and the dialog is cancelled.
      {"empty refused", {Type(""), Click(plat::IDOK)}, 2, "Ren"},
      {"empty refused then Default",
       {Type(""), Click(plat::IDOK), Click(1005), Click(1)},
       1,
       kKanata},
      {"typed then cancelled", {Type("Other"), {Action::escape, 0, {}}}, 2, "Ren"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProbedNameDlg dialog;
    ASSERT_TRUE(dialog.SetName("Ren"));
    ASSERT_TRUE(dialog.SetDefaultName(kKanata.c_str()));
    // Queued before the call because DialogBox is modal: it works through the actions and returns
    // only when the dialog has closed.
    plat::headless_queue_dialog_actions(c.script);
    EXPECT_EQ(dialog.DialogBox(nullptr, kNameEntryDialogId, nullptr), c.result);
    EXPECT_EQ(dialog.shown, "Ren");
    // GetName returns an optional; the fallback text matches no case, so a missing name fails the
    // check.
    EXPECT_EQ(dialog.GetName().value_or("(none)"), c.name);
  }
}

// Records the dialog's caption and its buttons' words when it opens.
class WordsNameDlg : public CNameEntryDlg {
 public:
  // Read after the base class has run, because it is there that the given words replace those of
  // the template.
  int OnInitDialog() override {
    const int r = CNameEntryDlg::OnInitDialog();
    caption = plat::utf16_to_utf8(plat::get_window_text(m_hWnd));
    ok = plat::utf16_to_utf8(plat::get_window_text(GetDlgItem(plat::IDOK)));
    defaultButton = plat::utf16_to_utf8(plat::get_window_text(GetDlgItem(kNameEntryDefaultId)));
    return r;
  }
  std::string caption, ok, defaultButton;
};

TEST_F(NameEntryTest, TheDialogShowsTheWordsItIsGivenAndTheTemplatesWhereItHasNone) {
  struct Case {
    const char* what;
    std::string caption, ok, defaultButton;  // given
    std::string shownCaption, shownOk, shownDefault;
  };
  const std::string name = "\xE5\x90\x8D\xE5\x89\x8D";  // 名前
  const std::string fallback = "\xE3\x83\x87\xE3\x83\x95\xE3\x82\xA9\xE3\x83\xAB\xE3\x83\x88";
  // An empty string means "not given". The last row shows that each word is decided by itself: a
  // caption of its own does not stop the buttons from keeping the template's words.
  const std::vector<Case> cases = {
      {"all given", name, "OK", fallback, name, "OK", fallback},
      {"none given", "", "", "", "Name", "OK", "Default"},
      {"only the caption", name, "", "", name, "OK", "Default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WordsNameDlg dialog;
    // The words must be set before the dialog opens, since they are applied while it initialises.
    dialog.SetTexts(c.caption, c.ok, c.defaultButton);
    plat::headless_queue_dialog_actions({Click(plat::IDOK)});
    EXPECT_EQ(dialog.DialogBox(nullptr, kNameEntryDialogId, nullptr), 1);
    EXPECT_EQ(dialog.caption, c.shownCaption);
    EXPECT_EQ(dialog.ok, c.shownOk);
    EXPECT_EQ(dialog.defaultButton, c.shownDefault);
  }
}

TEST_F(NameEntryTest, MembersStartAsDefaultNameAndKeepTheirValueWhenCp932CannotHoldIt) {
  CNameEntryDlg dialog;
  EXPECT_EQ(dialog.GetName().value_or(""), "DefaultName");
  // Default pressed before any default was set.
  plat::headless_queue_dialog_actions({Type("x"), Click(1005), Click(1)});
  dialog.DialogBox(nullptr, kNameEntryDialogId, nullptr);
  EXPECT_EQ(dialog.GetName().value_or(""), "DefaultName");

  ASSERT_TRUE(dialog.SetName(kKanji.c_str()));
  EXPECT_EQ(dialog.GetName().value_or(""), kKanji);  // kanji survive the round trip
  // Three ways to fail: valid UTF-8 with no CP932 code, a byte that is not UTF-8, and a null
  // pointer. Each setter returns false and leaves its member as it was.
  for (const char* bad : {kEmoji.c_str(), "\xFF", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(dialog.SetName(bad));
    EXPECT_EQ(dialog.GetName().value_or(""), kKanji);
    EXPECT_FALSE(dialog.SetDefaultName(bad));
  }
  // Shows that the failed SetDefaultName calls left the default alone: the field is emptied,
  // Default fills it, and the initial text comes back.
  plat::headless_queue_dialog_actions({Type(""), Click(1005), Click(1)});
  dialog.DialogBox(nullptr, kNameEntryDialogId, nullptr);
  EXPECT_EQ(dialog.GetName().value_or(""), "DefaultName");
}

// Adds an app with a plain language and its "_alt" partner, which is the pair the name entry
// chooses between, and one language outside that pair.
class PlayerNameTest : public NameEntryTest {
 protected:
  void SetUp() override {
    NameEntryTest::SetUp();
    app = std::make_unique<CQuillon>();
    for (const char* code : {"EN", "ja", "ja_alt"}) {
      auto r = std::make_unique<LanguageRecord>();
      r->name = code;
      r->code = code;
      // The same default for each language, so switching between them does not change which name
      // counts as the default.
      r->keys["DEFAULTNAME"] = kKanata.c_str();
      app->languages.Append(std::move(r));
    }
    // The languages have to be appended first, as the code is one of theirs.
    app->SetLanguage("ja");
    std::strcpy(app->system.playerName, kKanata.c_str());
  }
  std::string Language() const { return app->system.languageCode; }
  std::string PlayerName() const { return app->system.playerName; }
  // Reads the name back the way a text shows it. The outer brackets are plain text and must
  // survive; only the variable between them is replaced.
  std::string Shown() {
    const CKMStringU out = ExpandTextVariables(*app, CKMStringU(u"[@playername@]"));
    return plat::utf16_to_utf8(out.GetString());
  }
  std::unique_ptr<CQuillon> app;
};

TEST_F(PlayerNameTest, TheDefaultKeptSelectsJaAndAnyOtherNameJaAlt) {
  const std::string a = "\xE3\x81\x82";  // あ, 3 bytes
  std::string cut;
  while (cut.size() + 3 <= 63) cut += a;  // 21 characters, 63 bytes
  struct Case {
    const char* what;
    std::string opening;
    std::vector<Action> script;
    std::string language;
    std::string name;
  };
  // A name equal to the default selects "ja" whether it was typed, filled in by the button or kept
  // on cancel. The stored name holds at most 63 bytes and no partial character: "x" plus 21 kana
  // is 64 bytes, and cutting at 63 would split the last one, so 1 + 60 = 61 bytes remain.
  const std::vector<Case> cases = {
      {"Default then OK", "Mio", {Click(1005), Click(1)}, "ja", kKanata},
      {"default typed exactly", "Mio", {Type(kKanata), Click(1)}, "ja", kKanata},
      {"other name", kKanata, {Type("Mio"), Click(1)}, "ja_alt", "Mio"},
      {"cancel keeps the opening default", kKanata, {{Action::escape, 0, {}}}, "ja", kKanata},
      {"cancel keeps another name", "Mio", {{Action::escape, 0, {}}}, "ja_alt", "Mio"},
      {"empty refused, then cancelled", "Mio", {Type(""), Click(1)}, "ja_alt", "Mio"},
      {"per cent as typed", kKanata, {Type("%s%d"), Click(1)}, "ja_alt", "%s%d"},
      // 70 bytes of UTF-8: cut to 63 at a character boundary.
      {"long name cut",
       kKanata,
       {Type(std::string(70, 'x')), Click(1)},
       "ja_alt",
       std::string(63, 'x')},
      {"long kana name cut", kKanata, {Type(cut + a + a), Click(1)}, "ja_alt", cut},
      {"x then 3-byte characters",
       kKanata,
       {Type("x" + cut), Click(1)},
       "ja_alt",
       "x" + cut.substr(0, 60)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left "ja_alt" selected, so each one starts again from the same
    // language.
    app->SetLanguage("ja");  // a Japanese player: both variants are theirs
    // The copy below brings no terminator. Clearing the whole buffer supplies it and removes the
    // tail of a longer name from the case before.
    std::memset(app->system.playerName, 0, sizeof app->system.playerName);
    std::memcpy(app->system.playerName, c.opening.data(), c.opening.size());
    plat::headless_queue_dialog_actions(c.script);
    EnterPlayerName(*app);
    EXPECT_EQ(Language(), c.language);
    EXPECT_EQ(PlayerName(), c.name);
    EXPECT_EQ(Shown(), "[" + c.name + "]");
  }
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

// A typed name moves to the "_alt" variant of the current language and the default moves back to
// the plain one, but only if the game has that language. With EN, EN_alt, ja and ja_alt, a typed
// name turns EN into EN_alt and never into ja_alt; without EN_alt it stays EN. Likewise xx_alt
// stays when there is no xx.
TEST_F(PlayerNameTest, TheNameEntryKeepsThePlayersLanguageFamily) {
  struct Case {
    const char* what;
    std::vector<const char*> codes;  // the languages the game has
    const char* current;
    bool typed;  // a name of the player's own, else Default
    const char* language;
  };
  const Case cases[] = {
      {"English, a typed name", {"EN", "ja", "ja_alt"}, "EN", true, "EN"},
      {"English, the default kept", {"EN", "ja", "ja_alt"}, "EN", false, "EN"},
      {"English with a variant of its own", {"EN", "EN_alt", "ja", "ja_alt"}, "EN", true, "EN_alt"},
      {"that variant, the default kept", {"EN", "EN_alt", "ja", "ja_alt"}, "EN_alt", false, "EN"},
      {"Japanese, a typed name", {"EN", "ja", "ja_alt"}, "ja", true, "ja_alt"},
      {"Japanese variant, the default kept", {"EN", "ja", "ja_alt"}, "ja_alt", false, "ja"},
      {"Japanese variant, a typed name", {"EN", "ja", "ja_alt"}, "ja_alt", true, "ja_alt"},
      {"Japanese without a variant", {"EN", "ja"}, "ja", true, "ja"},
      {"a variant whose family the game lacks", {"xx_alt", "ja"}, "xx_alt", false, "xx_alt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->languages.Clear();
    for (const char* code : c.codes) {
      auto r = std::make_unique<LanguageRecord>();
      r->name = code;
      r->code = code;
      r->keys["DEFAULTNAME"] = "Kanata";
      app->languages.Append(std::move(r));
    }
    app->SetLanguage(c.current);
    // Fatal, because a case that did not start in its own language would prove nothing about where
    // it ends.
    ASSERT_EQ(Language(), c.current);
    plat::headless_queue_dialog_actions(
        {c.typed ? Type("Mio") : Click(kNameEntryDefaultId), Click(plat::IDOK)});
    EnterPlayerName(*app);
    EXPECT_EQ(Language(), c.language);
    EXPECT_EQ(PlayerName(), c.typed ? "Mio" : "Kanata");
  }
}

TEST_F(PlayerNameTest, DifferentCaseIsAnotherNameAndNoDefaultGivesTheBuiltInOne) {
  app->languages.Clear();
  for (const char* code : {"EN", "ja", "ja_alt"}) {
    auto r = std::make_unique<LanguageRecord>();
    r->name = code;
    r->code = code;
    // Only "ja" gets a default, so the second half of the test can run in a language without one.
    if (std::string(code) == "ja") r->keys["DEFAULTNAME"] = "Kanata";
    app->languages.Append(std::move(r));
  }
  app->SetLanguage("ja");
  // Differs from "Kanata" in its first letter only. The comparison is exact, so this counts as the
  // player's own name and selects "ja_alt".
  plat::headless_queue_dialog_actions({Type("kanata"), Click(1)});
  EnterPlayerName(*app);
  EXPECT_EQ(Language(), "ja_alt");
  EXPECT_EQ(PlayerName(), "kanata");

  // "ja_alt" has no default name of its own: the built-in one is offered and kept.
  plat::headless_queue_dialog_actions({Click(1005), Click(1)});
  // Starts in "ja_alt", where the first half ended. The name offered is taken as the default, so
  // the language returns to "ja", yet the stored name stays the built-in one and is not replaced
  // by the "Kanata" of "ja". It is also not the dialog's own initial "DefaultName".
  EnterPlayerName(*app);
  EXPECT_EQ(Language(), "ja");
  EXPECT_EQ(PlayerName(), "default name");
}

}  // namespace
