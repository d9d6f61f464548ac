// Where fuzz targets put the files the code under test reads by name: an in-memory file named
// by its descriptor, or a private folder that is removed when the target ends, so that no run
// leaves anything behind in /tmp.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzzfiles {

// One file in memory; path() opens it like any file, for as long as the process runs.
class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : fd_(memfd_create(name, 0)) {
    if (fd_ < 0) std::abort();
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  void Write(const void* data, size_t size) {
    if (ftruncate(fd_, 0) != 0 || pwrite(fd_, data, size, 0) != ssize_t(size)) std::abort();
  }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

// A new folder below the system's temporary folder, removed with everything in it at exit.
inline const std::filesystem::path& PrivateFolder() {
  // Never destroyed, so that the removal at exit still knows the name.
  static const std::filesystem::path* folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(PrivateFolder(), ignored);
    });
    return new std::filesystem::path(pattern);
  }();
  return *folder;
}

inline void WriteFile(const std::filesystem::path& file, const void* data, size_t size) {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// For a target that changes the current folder as it starts: the folders and files named on the
// command line and the path flags are made absolute first, and crash inputs are written to the
// folder the target was started in unless -artifact_prefix says where.
inline void AnchorPaths(int* argc, char*** argv) {
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  const std::filesystem::path here = std::filesystem::current_path();
  const auto anchored = [&](std::string_view path) {
    return path.empty() || path.front() == '/' ? std::string(path) : (here / path).string();
  };
  constexpr std::string_view kPathFlags[] = {"-artifact_prefix=", "-exact_artifact_path=",
                                             "-dict=", "-features_dir=", "-merge_control_file="};
  bool prefixGiven = false;
  for (int i = 0; i < *argc; ++i) {
    std::string a = (*argv)[i];
    if (i > 0 && !a.empty() && a.front() != '-') {
      a = anchored(a);
    } else if (i > 0) {
      for (std::string_view flag : kPathFlags) {
        if (a.compare(0, flag.size(), flag) != 0) continue;
        a = std::string(flag) + anchored(std::string_view(a).substr(flag.size()));
        if (flag == "-artifact_prefix=") prefixGiven = true;
      }
    }
    args.push_back(a);
  }
  if (!prefixGiven) args.push_back("-artifact_prefix=" + here.string() + "/");
  for (std::string& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argc = int(args.size());
  *argv = pointers.data();
}

}  // namespace fuzzfiles
