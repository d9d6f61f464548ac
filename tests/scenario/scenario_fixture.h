// An application object whose current folder is a fresh install folder, with the scenario
// data attached, for the reader's tests over hand-written files.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "scenario/script.h"
#include "tests/scenario/scenario_bytes.h"
#include "tests/support/test_env.h"

namespace scenfix {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(tmp_.path());
    app = std::make_unique<CQuillon>();
    script = &AttachScript(*app);
  }
  void TearDown() override {
    script = nullptr;
    app.reset();
    std::filesystem::current_path(old_cwd_);
  }

  // Writes an archive of the install folder (replacing an earlier one).
  void Archive(const std::string& name, const Members& members) {
    std::vector<fpkfix::Entry> entries;
    for (const auto& [member, bytes] : members) entries.push_back({member, bytes});
    testenv::write_file(tmp_ / name, fpkfix::old_archive(entries));
  }
  void Remove(const std::string& name) { std::filesystem::remove(tmp_ / name); }

  // The texts of the boxes shown since the last call.
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const plat::MessageBoxRecord& r : plat::headless_message_boxes())
      texts.push_back(plat::utf16_to_utf8(r.text));
    plat::headless_clear_message_boxes();
    return texts;
  }
  static std::string Utf8(const CKMStringU& s) {
    return s.GetString() ? plat::utf16_to_utf8(std::u16string(s.GetString())) : "";
  }

  testenv::TempDir tmp_;
  std::unique_ptr<CQuillon> app;
  CScript* script = nullptr;

 private:
  std::filesystem::path old_cwd_;
};

}  // namespace scenfix
