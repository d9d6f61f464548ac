// Dialog templates of the program; positions and sizes in dialog units.
#include "foundation/dialog_resources.h"

namespace {

plat::DialogTemplate MakeNameEntryTemplate() {
  plat::DialogTemplate t;
  t.title = u"Name";
  t.x = 0;
  t.y = 0;
  t.width = 181;
  t.height = 51;
  // The edit sets no limit of its own: the player name is cut when it is stored.
  t.controls = {
      {plat::ControlKind::edit, kNameEntryEditId, u"", 7, 7, 167, 14, 0},
      {plat::ControlKind::button, plat::IDOK, u"OK", 125, 29, 50, 14, 0},
      {plat::ControlKind::button, kNameEntryDefaultId, u"Default", 7, 29, 50, 14, 0},
  };
  return t;
}

plat::DialogTemplate MakeKGViewTextTemplate() {
  plat::DialogTemplate t;
  t.title = u"メッセージウィンドウの内容を編集";
  t.width = 309;
  t.height = 100;
  // Template order is the tab order: OK first, then Cancel, the name list and the text.
  t.controls = {
      {plat::ControlKind::button, plat::IDOK, u"OK", 198, 79, 50, 14, 0, plat::BS_DEFPUSHBUTTON},
      {plat::ControlKind::button, plat::IDCANCEL, u"キャンセル", 252, 79, 50, 14, 0},
      {plat::ControlKind::label, -1, u"名前欄", 7, 7, 25, 8, 0},
      {plat::ControlKind::combo, kKGViewTextNameId, u"", 46, 7, 51, 77, 0,
       plat::CBS_DROPDOWNLIST},
      {plat::ControlKind::label, -1, u"本文", 7, 28, 17, 8, 0},
      {plat::ControlKind::edit, kKGViewTextEditId, u"", 7, 38, 295, 37, 0, plat::ES_MULTILINE},
  };
  return t;
}

}  // namespace

const plat::DialogTemplate* FindDialogResource(int id) {
  static const plat::DialogTemplate nameEntry = MakeNameEntryTemplate();
  static const plat::DialogTemplate kgViewText = MakeKGViewTextTemplate();
  switch (id) {
    case kNameEntryDialogId:
      return &nameEntry;
    case kKGViewTextDialogId:
      return &kgViewText;
    default:
      return nullptr;
  }
}

const char16_t* FindStringResource(int id) {
  switch (id) {
    case kKGViewCheckCaptionId:
      return u"入力エラー";
    case kKGViewLineTooLongId:
      return u"1行当たりの文字数がオーバーしています";
    case kKGViewForbiddenCharacterId:
      return u"不正な文字が使用されました";
    case kKGViewTooManyLinesId:
      return u"行数がオーバーしています";
    default:
      return nullptr;
  }
}
