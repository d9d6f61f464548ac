// Every message key the program can show is in every message table of the built demo: a key that
// a table lacks is shown to the player as the key itself ("uiQuickSave" as a save's caption).
// The keys are read from the program's own sources, so a key added to the code without its text
// fails here; the hint lines' keys are found in "hint.txt" instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/sandbox.h"

namespace {

namespace fs = std::filesystem;

// The keys of a "key=text" table, one entry a line.
std::set<std::string> TableKeys(const std::string& text) {
  std::set<std::string> keys;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos && eq > 0) keys.insert(line.substr(0, eq));
  }
  return keys;
}

// String literals of the program's folders shaped as its keys are: a short lower-case prefix
// naming the subsystem, then capitalised words ("sysInitSoundFailure", "uiQuickSave").
std::set<std::string> KeysInSources() {
  const std::regex literal("\"([a-z]{2,4}[A-Z][A-Za-z0-9]+)\"");
  std::set<std::string> keys;
  for (const char* folder : {"foundation", "media", "app", "scenario", "screens", "game"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(QUILLON_SOURCE_DIR) / folder)) {
      const std::string ext = e.path().extension().string();
      if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(e.path());
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m)
        keys.insert((*m)[1].str());
    }
  }
  return keys;
}

TEST(DemoMessages, EveryTableHoldsEveryKeyTheProgramCanShow) {
  const testenv::Members data =
      testenv::read_built_archive(testenv::demo_install_dir() / "data.fpk");
  ASSERT_TRUE(data.count("hint.txt"));
  const std::set<std::string> hints = TableKeys(data.at("hint.txt"));
  const std::set<std::string> code = KeysInSources();
  // The scan finds the keys named in the overview, so it reads the sources at all.
  ASSERT_TRUE(code.count("sysInitSoundFailure"));
  ASSERT_TRUE(code.count("uiQuickSave"));
  int tables = 0;
  for (const auto& [name, bytes] : data) {
    if (name.rfind("messages", 0) != 0 || fs::path(name).extension() != ".txt") continue;
    ++tables;
    const std::set<std::string> messages = TableKeys(bytes);
    std::string missing;
    for (const std::string& key : code)
      if (!messages.count(key) && !hints.count(key)) missing += " " + key;
    EXPECT_TRUE(missing.empty()) << name << " lacks:" << missing;
  }
  // The default table and those of English, Japanese and its casual variant.
  EXPECT_EQ(4, tables);
}

}  // namespace
