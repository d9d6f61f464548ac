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

}  // namespace

const plat::DialogTemplate* FindDialogResource(int id) {
  static const plat::DialogTemplate nameEntry = MakeNameEntryTemplate();
  switch (id) {
    case kNameEntryDialogId:
      return &nameEntry;
    default:
      return nullptr;
  }
}
