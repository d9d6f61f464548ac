// A temporary install tree for the application tests: archives packed with the fpk tool,
// profile entries written with the profile tool, a private profile folder and home, and the
// headless message boxes.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dialog/dialog_testing.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "tests/support/test_env.h"

namespace apptest {

using testenv::ScopedEnv;

inline std::string Quote(const std::string& s) { return testenv::shell_quote(s); }

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::set_backend(plat::Backend::headless);
    plat::headless_clear_message_boxes();
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::create_directories(install());
    std::filesystem::create_directories(home());
    profile_env_ =
        std::make_unique<ScopedEnv>("QUILLON_PROFILE_DIR", (tmp_ / "profile").string().c_str());
    home_env_ = std::make_unique<ScopedEnv>("HOME", home().string().c_str());
    data_env_ = std::make_unique<ScopedEnv>("XDG_DATA_HOME", nullptr);
    config_env_ = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", nullptr);
    std::filesystem::current_path(install());
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  std::filesystem::path install() const { return tmp_ / "game"; }
  std::filesystem::path home() const { return tmp_ / "home"; }
  // The program path of an OS path.
  static std::string P(const std::filesystem::path& p) { return plat::from_os_path(p.string()); }

  // Packs members (name -> bytes) into an archive of the install folder.
  void Pack(const std::string& archive, const std::map<std::string, std::string>& members) {
    std::filesystem::path src = tmp_ / ("src-" + archive);
    std::filesystem::create_directories(src);
    std::string cmd = Quote(testenv::tool_path("fpk").string()) + " pack " +
                      Quote((install() / archive).string());
    int i = 0;
    for (const auto& [name, bytes] : members) {
      std::filesystem::path f = src / std::to_string(i++);
      testenv::write_file(f, bytes);
      cmd += " " + Quote(name + "=" + f.string());
    }
    ASSERT_EQ(testenv::run(cmd + " >/dev/null"), 0) << cmd;
  }

  // profile --root user|default set KEY NAME TYPE VALUE
  void SetProfile(const char* root, const std::string& key, const std::string& name,
                  const char* type, const std::string& value) {
    std::string cmd = Quote(testenv::tool_path("profile").string()) + " --root " + root + " set " +
                      Quote(key) + " " + Quote(name) + " " + type + " " + Quote(value);
    ASSERT_EQ(testenv::run(cmd), 0) << cmd;
  }

  static std::vector<plat::MessageBoxRecord> Boxes() { return plat::headless_message_boxes(); }
  static std::string Utf8(const std::u16string& s) { return plat::utf16_to_utf8(s); }

  testenv::TempDir tmp_;

 private:
  std::filesystem::path old_cwd_;
  std::unique_ptr<ScopedEnv> profile_env_, home_env_, data_env_, config_env_;
};

}  // namespace apptest
