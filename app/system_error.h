// The error box through which the program reports failures, and the message texts it shows.
#pragma once

#include <cstddef>

#include "app/string_table.h"
#include "foundation/format.h"
#include "foundation/km_string.h"

class CKMWnd;

// The text of a message key, its "\n" escapes made line breaks; the key itself when the table
// has no text for it.
CKMString MessageText(const CStringTable& messages, const char* key);

// The error box. It needs only the message table (its caption and texts) and the main window,
// which owns the box once it exists.
class SystemErrorBox {
 public:
  SystemErrorBox(const CStringTable& messages, CKMWnd& owner)
      : m_messages(messages), m_owner(owner) {}

  // text is UTF-8. Returns the box's answer.
  int Show(const char* text) const;
  // The box for a message key: its text (the key itself when missing) used as the format of
  // the arguments.
  template <typename... Args>
  int ShowByKey(const char* key, const Args&... args) const {
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    return ShowArgs(key, list, sizeof...(Args));
  }
  int ShowArgs(const char* key, const FormatArg* args, size_t count) const;

 private:
  const CStringTable& m_messages;
  CKMWnd& m_owner;
};
