// The error box through which the program reports failures.
#include <string>

#include "app/quillon.h"
#include "foundation/util.h"
#include "platform/dialog/dialog.h"

int CQuillon::ShowSystemError(const char* text) {
  const CKMString caption = GetMessageText("errSystemError");
  // Once the main window exists it owns the box.
  return plat::message_box_utf8(mainWnd.GetHwnd(), text ? text : "", caption.GetString(),
                                plat::MB_OK | plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
}

int CQuillon::ShowSystemErrorArgs(const char* key, const FormatArg* args, size_t count) {
  const CKMString format = GetMessageText(key);
  // Message texts come from data files: they go through the formatter that only reads the
  // arguments really passed.
  char text[256];
  const size_t n = FormatArgList(text, sizeof text, format.GetString(), args, count);
  // Texts are cut to 255 bytes; a cut must not leave half a UTF-8 character behind.
  text[Utf8CompleteLength(text, n)] = 0;
  return ShowSystemError(text);
}
