// The program's dialog templates, found by resource id as CKMDlg::DialogBox asks for them.
#pragma once

#include "platform/dialog/dialog.h"

// The name entry dialog and its controls.
constexpr int kNameEntryDialogId = 134;
constexpr int kNameEntryEditId = 1002;
constexpr int kNameEntryDefaultId = 1005;

// Null for an id the program holds no template of.
const plat::DialogTemplate* FindDialogResource(int id);
