// The error box through which the program reports failures, and the message texts it shows.
#pragma once

#include <cstddef>
#include <string>

#include "app/string_table.h"
#include "foundation/format.h"
#include "foundation/km_string.h"
#include "platform/fs/fs.h"

class CKMWnd;

// The text of a message key, its "\n" escapes made line breaks. A key the table lacks (before any
// table is loaded, or a table of another game) is said in the program's own words for the boxes
// of the start-up and the causes of failed writes, in the locale's language; any other key is
// shown as itself.
CKMString MessageText(const CStringTable& messages, const char* key);
// The program's own words for a key, in the locale's language (Japanese or English); null when
// it has none.
const char* BuiltInMessage(const char* key);
// The words of every box's buttons and of the file dialog from the message table, in the
// locale's language for what it lacks (before any table is loaded, all of them).
void ApplyDialogWords(const CStringTable& messages);
// The line a box adds for why a write failed, in the message table's words: "\n(...)", or empty
// when there is no cause. A cause of no known kind keeps the system's own text.
std::string WriteCauseLine(const CStringTable& messages, plat::FileFailure kind,
                           const std::string& systemText);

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
