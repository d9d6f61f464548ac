// CStringTable: a key=value text table (the message table, the screens' hint files).
#pragma once

#include <map>

#include "foundation/km_string.h"

class CStringTable {
 public:
  CStringTable() = default;
  virtual ~CStringTable();

  // Adds the key=value lines of text (lines end at CR or LF; text after the last line end is
  // not read; a later key replaces an earlier one).
  void Parse(const char* text);
  // The value, or "" when the key is missing. Keys compare byte by byte.
  const char* Get(const char* key) const;
  void Clear() { m_map.clear(); }
  size_t GetCount() const { return m_map.size(); }

 private:
  std::map<CKMString, CKMString> m_map;
};
