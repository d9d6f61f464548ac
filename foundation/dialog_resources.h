// The program's dialog templates, found by resource id as CKMDlg::DialogBox asks for them.
#pragma once

#include "platform/dialog/dialog.h"

// The name entry dialog and its controls.
constexpr int kNameEntryDialogId = 134;
constexpr int kNameEntryEditId = 1002;
constexpr int kNameEntryDefaultId = 1005;

// The character viewer's text dialog and its controls.
constexpr int kKGViewTextDialogId = 128;
constexpr int kKGViewTextNameId = 1002;
constexpr int kKGViewTextEditId = 1003;

// The character viewer's check messages: the caption and its three texts.
constexpr int kKGViewCheckCaptionId = 132;
constexpr int kKGViewLineTooLongId = 133;
constexpr int kKGViewForbiddenCharacterId = 134;
constexpr int kKGViewTooManyLinesId = 135;

// Null for an id the program holds no template of.
const plat::DialogTemplate* FindDialogResource(int id);
// The program's string table; null for an id it holds no text of.
const char16_t* FindStringResource(int id);
