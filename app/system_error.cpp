// The error box through which the program reports failures.
#include <string>

#include "app/quillon.h"
#include "platform/dialog/dialog.h"

namespace {

// Error-box texts are cut to 255 bytes; a cut must not leave half a UTF-8 character behind.
void DropBrokenTail(char* text, size_t length) {
  size_t start = length;
  while (start > 0 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) --start;
  if (start == 0) return;
  const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
  const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length - (start - 1) < need) text[start - 1] = 0;
}

}  // namespace

int CQuillon::ShowSystemError(const char* text) {
  const CKMString caption = GetMessageText("errSystemError");
  // Boxes have no owner until the main window is part of the object.
  return plat::message_box_utf8(nullptr, text ? text : "", caption.GetString(),
                                plat::MB_OK | plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
}

int CQuillon::ShowSystemErrorArgs(const char* key, const FormatArg* args, size_t count) {
  const CKMString format = GetMessageText(key);
  // Message texts come from data files: they go through the formatter that only reads the
  // arguments really passed.
  char text[256];
  const size_t n = FormatArgList(text, sizeof text, format.GetString(), args, count);
  DropBrokenTail(text, n);
  return ShowSystemError(text);
}
