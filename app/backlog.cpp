// The backlog list: appending with its limit, entries counted from the newest, trimming.
#include "app/backlog.h"

#include <iterator>

// Holds the pages oldest first, so dropping from the front loses the oldest; every change to the
// list resets the cursor, because the node it held may just have been erased.
void BacklogList::Append(const BacklogEntry& entry) {
  while (!entries.empty() && Size() >= maxCount) entries.pop_front();
  entries.push_back(entry);
  cursorNode = entries.end();
  cursor = 0;
}

BacklogEntry* BacklogList::GetEntry(int32_t n, Position* position) {
  if (n < 1) n = 0;
  if (entries.empty() || n >= Size()) return nullptr;
  // With three pages, n = 0 gives prev(end, 1), the newest, and n = 2 the oldest.
  Position node = std::prev(entries.end(), n + 1);
  cursorNode = node;
  cursor = n;
  if (position) *position = node;
  return &*node;
}

void BacklogList::Clear() {
  entries.clear();
  cursorNode = entries.end();
  cursor = -1;
}

void BacklogList::Trim(size_t keep) {
  while (entries.size() > keep) entries.pop_front();
  cursorNode = entries.end();
  cursor = -1;
}
