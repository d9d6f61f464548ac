// CNameEntryDlg: the modal dialog that asks for the player name, holding the name and the
// default name in CP932 as its edit field does.
#pragma once

#include <optional>
#include <string>

#include "foundation/km_dlg.h"

class CQuillon;

class CNameEntryDlg : public CKMDlg {
 public:
  CNameEntryDlg();
  ~CNameEntryDlg() override;
  int OnInitDialog() override;
  int OnCommand(int id, int code, plat::LParam control) override;
  // An empty field is refused: the dialog stays open.
  void OnOK() override;

  // UTF-8 in; false (the old value kept) for null or text CP932 cannot hold.
  bool SetDefaultName(const char* utf8);
  bool SetName(const char* utf8);
  // The name in UTF-8; nothing when it cannot be converted.
  std::optional<std::string> GetName() const;
  // The dialog's caption and its buttons' words in UTF-8, shown when it opens; an empty text
  // keeps the template's.
  void SetTexts(std::string caption, std::string ok, std::string defaultButton);

 private:
  std::string m_caption, m_ok, m_defaultButton;
  std::string m_defaultName = "DefaultName";
  std::string m_name = m_defaultName;
};

// Asks for the name in the modal name dialog over the main window, its caption and buttons in
// the words of the message table ("uiNameCaption", "uiNameOK", "uiNameDefault"); any name other
// than the default becomes the player name and selects the current language family's variant
// for a named player ("ja_alt" for "ja"), the default kept selects the family's own language.
void EnterPlayerName(CQuillon& app);
