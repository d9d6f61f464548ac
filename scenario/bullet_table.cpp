// The bullet table's reader and its load at start-up.
#include "scenario/bullet_table.h"

#include <string>

#include "app/quillon.h"
#include "app/resource_table.h"
#include "app/text_lines.h"
#include "scenario/screen_effects.h"

namespace {

// Fills the bullet vector held by SceneEffects from a text in the data archive. LoadBulletTable
// fetches the bytes and supplies the callback that reports a bad line. ReadBulletTable parses and
// touches only the table and that callback, so it can read text from any source.
constexpr char kDataArchive[] = "data.fpk";
constexpr size_t kBulletTableSize = 30;
constexpr size_t kBulletFields = 7;
// A line naming an index past the end grows the table this far beyond it.
constexpr int32_t kBulletGrowth = 10;

bool IsBulletBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

std::string_view TrimBulletLine(std::string_view s) {
  while (!s.empty() && IsBulletBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBulletBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

void ReadBulletTable(std::string_view text, std::vector<BulletDef>& table,
                     const std::function<void(std::string_view line)>& invalidLine) {
  table.assign(kBulletTableSize, BulletDef());
  ForEachLine(text, [&](std::string_view raw) {
    const std::string_view line = TrimBulletLine(raw);
    if (line.empty() || line.front() == '#') return;
    int32_t v[kBulletFields] = {};
    size_t fields = 0;
    std::string_view rest = line;
    for (;;) {
      const size_t comma = rest.find(',');
      // Fields past the seventh are counted but not stored, so a longer line is still accepted.
      if (fields < kBulletFields) v[fields] = ParseLeadingInt(rest.substr(0, comma));
      ++fields;
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    const int32_t index = v[0];
    if (fields < kBulletFields || index >= kBulletIndexLimit) {
      if (invalidLine) invalidLine(line);
      return;
    }
    // A negative index is dropped without a report, and before the conversion to size_t, which
    // would turn it into a huge one.
    if (index < 0) return;
    // Index 45 grows the 30 entries to 55. The reference below is taken after this because
    // resizing can move the entries.
    if (size_t(index) >= table.size()) table.resize(size_t(index) + kBulletGrowth);
    BulletDef& b = table[size_t(index)];
    b.x0 = v[1];
    b.y0 = v[2];
    b.x1 = v[3];
    b.y1 = v[4];
    b.size0 = v[5];
    b.size1 = v[6];
  });
}

bool SceneEffects::LoadBulletTable() {
  CQuillon& app = m_app;
  CKMString text;
  if (!text.LoadFromArchive("bfx.txt", kDataArchive)) {
    app.errors().ShowByKey("fxLoadBulletFailure");
    m_bullets.clear();
    return false;
  }
  const char* bytes = text.GetString();
  ReadBulletTable(bytes ? std::string_view(bytes, size_t(text.GetLength())) : std::string_view(),
                  m_bullets, [&app](std::string_view line) {
                    // The view is not null-terminated, so c_str() needs a string copy.
                    app.errors().ShowByKey("fxBulletInvalidLine", std::string(line).c_str());
                  });
  return true;
}
