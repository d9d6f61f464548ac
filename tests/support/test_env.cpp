/*
 * Gives tests their paths, scratch folders, environment changes, shell commands and whole-file
 * reads and writes. TempDir and ScopedEnv tie their clean-up to scope, so it also happens when a
 * failed assertion leaves the test early. Commands go through the shell by way of run(), with
 * shell_quote() for words that may hold spaces or quotes.
 */
#include "tests/support/test_env.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testenv {

std::filesystem::path source_dir() { return QUILLON_SOURCE_DIR; }
std::filesystem::path binary_dir() { return QUILLON_BINARY_DIR; }

std::filesystem::path tool_path(const std::string& name) {
  return binary_dir() / "tools" / name / name;
}

std::string demo_scenario_sources() {
  const std::string listed = read_file(binary_dir() / "demo" / "scenario_sources.txt");
  std::string quoted;
  // Blank lines are skipped and a name counts once its newline is found: "a\nb\n" becomes 'a' 'b'.
  for (size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
    if (end > at) quoted += (quoted.empty() ? "'" : " '") + listed.substr(at, end - at) + "'";
  return quoted;
}

TempDir::TempDir() {
  std::random_device rd;
  for (int i = 0; i < 100; ++i) {
    auto p = std::filesystem::temp_directory_path() /
             ("quillon-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    // A folder that already exists yields false, so it is never adopted; the next round draws
    // another number.
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied before setenv can invalidate the pointer; had_ tells an empty value
  // from an unset one.
  if (const char* old = std::getenv(name)) old_ = old, had_ = true;
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

ScopedEnv::~ScopedEnv() {
  if (had_) {
    setenv(name_.c_str(), old_.c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

std::string shell_quote(const std::string& s) {
  std::string out = "'";
  // A quote cannot be escaped inside single quotes, so the word is closed, given \' and reopened:
  // it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

int run(const std::string& command) {
  int status = std::system(command.c_str());
  if (status == -1) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return -1;
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  // A file that cannot be opened gives an empty string, not an exception.
  s << in.rdbuf();
  return s.str();
}

}  // namespace testenv
