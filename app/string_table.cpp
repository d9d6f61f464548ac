// CStringTable: key=value lines into an ordered map.
#include "app/string_table.h"

#include <cstring>
#include <string>

CStringTable::~CStringTable() {
  m_map.clear();
}

void CStringTable::Parse(const char* text) {
  if (!text) return;
  const char* p = text;
  for (;;) {
    const size_t len = std::strcspn(p, "\r\n");
    if (p[len] == 0) break;  // the text after the last line end is not read
    const std::string line(p, len);
    const size_t eq = line.find('=');
    if (eq != std::string::npos) {
      m_map[CKMString(line.substr(0, eq).c_str())] = CKMString(line.substr(eq + 1).c_str());
    }
    p += len + 1;
  }
}

const char* CStringTable::Get(const char* key) const {
  if (!key) return "";
  auto it = m_map.find(CKMString(key));
  return it == m_map.end() ? "" : it->second.GetString();
}
