// A save folder of its own for the save-file tests, with an application object whose scenario
// position and loads are the test's, and readers of the files it writes.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/save_data.h"
#include "platform/fs/fs_testing.h"
#include "platform/time/time.h"
#include "tests/app/game_fixture.h"
#include "tests/support/test_env.h"

namespace apptest {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// A file that is missing or can't be opened gives an empty vector, the same as a file of no bytes,
// so a caller that must tell them apart has to check that the path exists.
inline Bytes ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Replaces the whole content, since an output stream opened this way truncates the file. The
// stream is a temporary, so the bytes are flushed and the file closed before the function returns.
inline void WriteBytes(const fs::path& p, const Bytes& b) {
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}
// Reads four bytes with the lowest first: 01 02 00 00 gives 1 + 2 * 256 = 513. The index isn't
// checked, so at + 3 must lie inside the buffer.
inline uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
         uint32_t(b[at + 3]) << 24;
}

// Every file of a folder with its bytes.
using FolderState = std::map<std::string, Bytes>;
// Keys are bare file names, and the folder isn't searched recursively. Two snapshots can be
// compared with == to show that an operation changed nothing.
inline FolderState Snapshot(const fs::path& dir) {
  FolderState s;
  for (const auto& e : fs::directory_iterator(dir)) s[e.path().filename().string()] = ReadBytes(e.path());
  return s;
}
// Removing what is there first also gets rid of files created since the snapshot, which writing
// the old ones back would leave behind.
inline void Restore(const fs::path& dir, const FolderState& state) {
  for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
  for (const auto& [name, bytes] : state) WriteBytes(dir / name, bytes);
}

class SaveFilesTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    // The file layer's test state and the virtual clock are shared beyond this object, so both are
    // set here and put back in TearDown for the tests that follow.
    plat::fs_testing::reset();
    plat::use_virtual_clock(true);
    WireAll();
    app->env.saveFolder = plat::from_os_path(folder().string()).c_str();
    app->env.installFolder = plat::from_os_path(install().string()).c_str();
    fs::create_directories(install());
    app->env.title = "DUVARURIDAZO";
    app->env.mode = "Normal";
    app->ResetSystemData();
    app->InitNewGame();
    // The position is read from the member at the time of the call, so a test can change it
    // between two saves.
    app->services.scriptPosition = [this](ScriptPosition* p) {
      *p = position;
      return true;
    };
    // Loading is recorded and not carried out; a test makes it fail by setting loadScriptResult to
    // false before the call.
    app->services.loadScript = [this](int32_t act, int32_t scene, int32_t part) {
      Rec("loadScript(" + N(act) + "," + N(scene) + "," + N(part) + ")");
      return loadScriptResult;
    };
    app->services.setCommandIndex = [this](int32_t i) { Rec("setCommandIndex(" + N(i) + ")"); };
  }
  void TearDown() override {
    plat::fs_testing::reset();
    plat::use_virtual_clock(false);
    GameTest::TearDown();
  }
  fs::path folder() const { return dir_.path() / "save"; }
  fs::path install() const { return dir_.path() / "game"; }
  fs::path at(const char* name) const { return folder() / name; }
  // Hands over the texts and clears the list, so a second call returns just the boxes shown since
  // the first.
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& b : plat::headless_message_boxes()) texts.push_back(plat::utf16_to_utf8(b.text));
    plat::headless_clear_message_boxes();
    return texts;
  }
  // A game file entry count, index and length.
  struct SaveFileShape {
    uint32_t count;
    std::vector<int> index;
    size_t length;
  };
  SaveFileShape Shape() {
    const Bytes b = ReadBytes(at("gamesave.sav"));
    SaveFileShape s{U32(b, 4), {}, b.size()};
    // The index starts at byte 12 with two bytes per entry, low byte first: entry 1 is read from
    // bytes 14 and 15.
    for (uint32_t e = 0; e < s.count; ++e) s.index.push_back(b[12 + 2 * e] | b[13 + 2 * e] << 8);
    return s;
  }
  // The stored record of a slot in the game file.
  bool Record(int slot, GameSaveRecord* r) {
    SaveFileImage image;
    if (image.Parse(ReadBytes(at("gamesave.sav"))) != SaveFileStatus::kOk) return false;
    const int e = image.Find(slot);
    uint8_t entry[kSaveEntrySize];
    // A negative position means that the slot isn't in the file, so it is tested before the cast
    // to unsigned.
    return e >= 0 && image.ReadEntry(uint32_t(e), entry) && OpenSaveEntry(entry, r);
  }

  // Each operation that changes "gamesave.sav", over a file holding slots 1 and 2.
  struct NamedOperation {
    const char* name;
    std::function<bool()> op;
  };
  // The lambdas hold a pointer to the fixture and act on the file as it is when they are called.
  // To try them one by one from the same start, the folder has to be restored in between.
  std::vector<NamedOperation> SlotOperations() {
    return {
        {"append", [this] { return app->saves().SaveGame(3, nullptr, nullptr); }},
        {"in place", [this] { return app->saves().SaveGame(1, nullptr, nullptr); }},
        {"copy", [this] { return app->saves().CopySaveSlot(1, 5); }},
        {"delete", [this] { return app->saves().DeleteSaveSlot(1); }},
        {"protect", [this] { return app->saves().StoreSaveSlotProtect(2); }},
    };
  }

  ScriptPosition position{3, 4, 5, 12, "Scene caption"};
  bool loadScriptResult = true;

 private:
  struct Dirs {
    // The save folder exists as soon as the fixture is constructed, ahead of SetUp, which adds the
    // install folder.
    Dirs() { fs::create_directories(dir.path() / "save"); }
    testenv::TempDir dir;
    const fs::path& path() const { return dir.path(); }
  } dir_;
};

}  // namespace apptest
