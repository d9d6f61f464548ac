// Profile store files from anywhere: reading never crashes, and a store written back after
// reading reads again with the same keys and values.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/profile/profile.h"

namespace {

void walk(const plat::ProfileStore& s, const std::string& path, int depth, std::string* out) {
  for (const plat::ProfileValue& v : s.values(path))
    *out += "V" + v.name + "|" + std::to_string(v.type) + "|" + v.data + "\n";
  if (depth > 16) return;
  for (const std::string& k : s.sub_keys(path)) {
    *out += "K" + k + "\n";
    walk(s, path.empty() ? k : path + "\\" + k, depth + 1, out);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  struct Scratch {
    std::string file = "/tmp/quillon-profile-fuzz-" + std::to_string(getpid());
    ~Scratch() {
      std::remove(file.c_str());
      std::remove((file + ".lock").c_str());
    }
  };
  static const Scratch scratch;
  const std::string& file = scratch.file;
  FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  plat::ProfileStore s(file);
  std::string before;
  walk(s, "", 0, &before);
  if (!s.create_key("fuzz\\check")) std::abort();
  // A corrupt input is kept beside the store by the first write; the copy is not needed here.
  if (!s.kept_corrupt().empty()) std::remove(s.kept_corrupt().c_str());
  s.delete_key("fuzz\\check");
  std::string after;
  walk(s, "", 0, &after);
  // The rewrite keeps everything and may only add the (now empty) "fuzz" key at the end.
  if (after != before && after != before + "Kfuzz\n") std::abort();
  return 0;
}
