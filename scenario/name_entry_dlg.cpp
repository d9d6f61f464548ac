// The name entry dialog and the scenario's name entry over it: the entered name, or the
// language's default, decides the language variant of the scenario text.
#include "scenario/name_entry_dlg.h"

#include <cstring>
#include <utility>

#include "app/language.h"
#include "app/quillon.h"
#include "foundation/dialog_resources.h"
#include "platform/text/text.h"
#include "platform/window/window.h"

CNameEntryDlg::CNameEntryDlg() = default;
CNameEntryDlg::~CNameEntryDlg() = default;

int CNameEntryDlg::OnInitDialog() {
  const int base = CKMDlg::OnInitDialog();
  if (!base) return base;
  SetDlgItemText(kNameEntryEditId, m_name.c_str());
  if (!m_caption.empty()) plat::set_window_text(m_hWnd, plat::utf8_to_utf16(m_caption));
  const std::pair<int, const std::string*> buttons[] = {{plat::IDOK, &m_ok},
                                                        {kNameEntryDefaultId, &m_defaultButton}};
  for (const auto& [id, words] : buttons)
    if (!words->empty()) plat::set_window_text(GetDlgItem(id), plat::utf8_to_utf16(*words));
  return 1;
}

void CNameEntryDlg::SetTexts(std::string caption, std::string ok, std::string defaultButton) {
  m_caption = std::move(caption);
  m_ok = std::move(ok);
  m_defaultButton = std::move(defaultButton);
}

int CNameEntryDlg::OnCommand(int id, int code, plat::LParam control) {
  if (id == kNameEntryDefaultId) {
    SetDlgItemText(kNameEntryEditId, m_defaultName.c_str());
    return 1;
  }
  return CKMDlg::OnCommand(id, code, control);
}

void CNameEntryDlg::OnOK() {
  plat::WindowHandle edit = GetDlgItem(kNameEntryEditId);
  if (!edit) return;
  std::string text;
  plat::utf16_to_cp932(plat::get_window_text(edit), text);
  if (text.empty()) return;
  m_name = std::move(text);
  CKMDlg::OnOK();
}

namespace {

bool StoreCp932(std::string& member, const char* utf8) {
  return utf8 && plat::utf8_to_cp932_exact(utf8, member);
}

}  // namespace

bool CNameEntryDlg::SetDefaultName(const char* utf8) {
  return StoreCp932(m_defaultName, utf8);
}

bool CNameEntryDlg::SetName(const char* utf8) {
  return StoreCp932(m_name, utf8);
}

std::optional<std::string> CNameEntryDlg::GetName() const {
  std::string utf8;
  if (!plat::cp932_to_utf8_exact(m_name, utf8)) return std::nullopt;
  return utf8;
}

void EnterPlayerName(CQuillon& app) {
  // Copies: the language switch below replaces the record the default comes from.
  const std::string defaultName = app.GetDefaultPlayerName();
  const std::string opening(app.system.playerName,
                            strnlen(app.system.playerName, sizeof app.system.playerName));
  CNameEntryDlg dialog;
  dialog.SetName(opening.c_str());
  dialog.SetDefaultName(defaultName.c_str());
  // A key the table lacks keeps the template's word.
  auto words = [&](const char* key) { return std::string(app.messages.Get(key)); };
  dialog.SetTexts(words("uiNameCaption"), words("uiNameOK"), words("uiNameDefault"));
  // A cancelled dialog keeps the name it was opened with, which is compared all the same.
  dialog.DialogBox(app.GetInstanceHandle(), kNameEntryDialogId, app.mainWindow);
  const std::string name = dialog.GetName().value_or(opening);
  const bool named = name != defaultName;
  // The player keeps their language: a typed name picks only the family's variant for a named
  // player ("ja" and "ja_alt"), so that a player of a language without one is not moved to
  // another language.
  app.SetLanguage(NameEntryLanguage(app.languages, app.system.languageCode, named).c_str());
  app.StorePlayerName(named ? name.c_str() : defaultName.c_str());
}
