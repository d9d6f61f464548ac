// The error box through which the program reports failures, and the message texts it shows.
#include "app/system_error.h"

#include <string>

#include "foundation/km_wnd.h"
#include "foundation/util.h"
#include "platform/dialog/dialog.h"

CKMString MessageText(const CStringTable& messages, const char* key) {
  const char* value = messages.Get(key);
  if (!*value) return CKMString(key ? key : "");
  std::string s(value);
  for (size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 1)) {
    s.replace(at, 2, "\n");
  }
  return CKMString(s.c_str());
}

int SystemErrorBox::Show(const char* text) const {
  const CKMString caption = MessageText(m_messages, "errSystemError");
  // Once the main window exists it owns the box.
  return plat::message_box_utf8(m_owner.GetHwnd(), text ? text : "", caption.GetString(),
                                plat::MB_OK | plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
}

int SystemErrorBox::ShowArgs(const char* key, const FormatArg* args, size_t count) const {
  const CKMString format = MessageText(m_messages, key);
  // Message texts come from data files: they go through the formatter that only reads the
  // arguments really passed.
  char text[256];
  const size_t n = FormatArgList(text, sizeof text, format.GetString(), args, count);
  // Texts are cut to 255 bytes; a cut must not leave half a UTF-8 character behind.
  text[Utf8CompleteLength(text, n)] = 0;
  return Show(text);
}
