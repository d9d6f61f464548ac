// File access for the authoring tools. Paths on a tool's command line are OS paths (UTF-8, '/'),
// used exactly as given: a '\' is an ordinary character and no case-insensitive lookup happens.
// Every output goes through plat::ReplacingFile, so a failed run never leaves a partial file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// The cause of an OS error as a message says it ("no such file", "permission denied").
std::string cause_of(int error_number);

// True when the arguments ask for help ("--help" or "-h" anywhere).
bool wants_help(int argc, char** argv);

// Reads a whole regular file; false with "PATH: cause" in *error.
bool read_file(const std::string& os_path, std::vector<uint8_t>* out, std::string* error);

// Replaces (or creates) a file with the bytes; false with "PATH: cause" in *error, leaving any
// earlier file as it was.
bool write_file(const std::string& os_path, const void* data, size_t size, std::string* error);

// An input file opened by its OS path, for the program's readers, which take program paths:
// program_path() names the open descriptor, so the reader opens exactly this file whatever
// characters its name holds.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // False with "PATH: cause" in *error (missing, a folder, unreadable).
  bool open(const std::string& os_path, std::string* error);
  std::string program_path() const;
  int descriptor() const { return fd_; }
  uint64_t size() const { return size_; }
  // True when `os_path` names this same file (through any link or spelling).
  bool is_same_file(const std::string& os_path) const;

 private:
  int fd_ = -1;
  uint64_t size_ = 0, device_ = 0, inode_ = 0;
};

}  // namespace tools
