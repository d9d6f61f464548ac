// Helpers every test may use: where the source tree and the built tools are, and fresh
// temporary folders that are removed when the test ends.
#pragma once

#include <filesystem>
#include <string>

namespace testenv {

std::filesystem::path source_dir();
std::filesystem::path binary_dir();
// The path of a tool built with the project (tools/<name>), e.g. tool_path("fpk").
std::filesystem::path tool_path(const std::string& name);
// The demo's scenario sources in the order the demo's build compiles them, each in single
// quotes for a shell command line.
std::string demo_scenario_sources();

// A new, empty folder below the system temporary folder; deleted with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for the lifetime of the object (null: unset), then restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Quotes a word for the shell.
std::string shell_quote(const std::string& s);
// Runs a shell command; returns its exit status (or -1 when it could not run).
int run(const std::string& command);
// Writes bytes to a file, creating it or replacing it.
void write_file(const std::filesystem::path& path, const std::string& bytes);
std::string read_file(const std::filesystem::path& path);

}  // namespace testenv
