// profile: the command-line face of the profile store.
//   profile [--root user|default | --file PATH] set KEY NAME string|path|dword|binary VALUE
//   profile [...] get KEY NAME [path]
//   profile [...] delete KEY [NAME]
// Texts on the command line are UTF-8 and are stored as the program's CP932 text (a text CP932
// cannot hold is refused); binary values are hexadecimal digits; KEY uses '\' between its parts.
// A path value is a file-system path, stored so that the program finds that same file.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/profile/profile.h"
#include "platform/text/ascii.h"
#include "platform/text/text.h"
#include "tools/common/tool_io.h"

namespace {

constexpr const char* kUsage =
    "usage: profile [--root user|default | --file PATH] set KEY NAME "
    "string|path|dword|binary VALUE\n"
    "       profile [...] get KEY NAME [path]\n"
    "       profile [...] delete KEY [NAME]\n"
    "  Texts are UTF-8 and must fit CP932; a path value is a file-system path (get ... path\n"
    "  prints it back as one). --file names the store file; its folder must exist.\n";

int usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// The program's CP932 text of a UTF-8 argument; false (after saying so) when CP932 cannot hold
// it, which would otherwise store a '?' in its place.
bool to_cp932(const std::string& what, const std::string& utf8, std::string* out) {
  *out = plat::utf8_to_cp932(utf8);
  if (plat::cp932_to_utf8(*out) == utf8) return true;
  std::fprintf(stderr, "profile: the %s '%s' has characters CP932 cannot hold\n", what.c_str(),
               utf8.c_str());
  return false;
}

// A store file named on the command line is written only into a folder that exists.
bool folder_exists_for(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : file.substr(0, slash);
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  std::fprintf(stderr, "profile: %s: the folder %s does not exist\n", file.c_str(), dir.c_str());
  return false;
}

bool parse_hex(const std::string& s, std::string* out) {
  if (s.size() % 2) return false;
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    int h = plat::hex_digit_value(s[i]), l = plat::hex_digit_value(s[i + 1]);
    if (h < 0 || l < 0) return false;
    out->push_back(char(h * 16 + l));
  }
  return true;
}

std::string hex(const std::string& data) {
  std::string out;
  char buf[3];
  for (unsigned char c : data) {
    std::snprintf(buf, sizeof buf, "%02x", c);
    out += buf;
  }
  return out;
}

// Says why a store call failed: the store's own reason (unreadable, corrupt, unwritable) when it
// gave one, else what the command found.
int failed(const plat::ProfileStore& store, const std::string& otherwise) {
  std::fprintf(stderr, "profile: %s\n",
               store.error().empty() ? otherwise.c_str() : store.error().c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string file;
  plat::ProfileRoot root = plat::ProfileRoot::current_user;
  while (!args.empty() && args[0].rfind("--", 0) == 0) {
    if (args.size() < 2) return usage();
    if (args[0] == "--root" && args[1] == "user") {
      root = plat::ProfileRoot::current_user;
    } else if (args[0] == "--root" && args[1] == "default") {
      root = plat::ProfileRoot::default_user;
    } else if (args[0] == "--file") {
      file = args[1];
    } else {
      return usage();
    }
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return usage();
  const bool writes = args[0] == "set" || args[0] == "delete";
  if (writes && !file.empty() && !folder_exists_for(file)) return 1;
  plat::ProfileStore store = file.empty() ? plat::ProfileStore(root) : plat::ProfileStore(file);
  const std::string& cmd = args[0];

  if (cmd == "set" && args.size() == 5) {
    plat::ProfileValue v;
    std::string key;
    if (!to_cp932("key", args[1], &key) || !to_cp932("name", args[2], &v.name)) return 1;
    const std::string& type = args[3];
    const std::string& value = args[4];
    if (type == "string") {
      v.type = plat::REG_SZ;
      if (!to_cp932("text", value, &v.data)) return 1;
      v.data.push_back('\0');
    } else if (type == "path") {
      // A folder of this machine, stored as the program will read it back: names CP932 cannot
      // hold (a home folder with an umlaut) survive instead of turning into a question mark.
      if (value.find('\\') != std::string::npos) {
        // The program reads '\\' as its folder separator: the path would name another file.
        std::fprintf(stderr,
                     "profile: the path '%s' holds a '\\', which the program reads as a folder "
                     "separator\n",
                     value.c_str());
        return 1;
      }
      v.type = plat::REG_SZ;
      v.data = plat::from_os_path(value);
      v.data.push_back('\0');
    } else if (type == "dword") {
      char* end = nullptr;
      unsigned long long n = std::strtoull(value.c_str(), &end, 0);
      if (value.empty() || *end || n > 0xFFFFFFFFull || value[0] == '-') {
        std::fprintf(stderr, "profile: '%s' is not a 32-bit number\n", value.c_str());
        return 2;
      }
      v.type = plat::REG_DWORD;
      for (int i = 0; i < 4; ++i) v.data.push_back(char((n >> (8 * i)) & 0xFF));
    } else if (type == "binary") {
      v.type = plat::REG_BINARY;
      if (!parse_hex(value, &v.data)) {
        std::fprintf(stderr, "profile: '%s' is not hexadecimal bytes\n", value.c_str());
        return 2;
      }
    } else {
      return usage();
    }
    if (!store.create_key(key) || !store.set_value(key, v))
      return failed(store, "cannot write " + store.file());
    return 0;
  }

  const bool asPath = args.size() == 4 && args[3] == "path";
  if (cmd == "get" && (args.size() == 3 || asPath)) {
    plat::ProfileValue v;
    std::string key, name;
    if (!to_cp932("key", args[1], &key) || !to_cp932("name", args[2], &name)) return 1;
    if (!store.get_value(key, name, &v))
      return failed(store, "no value '" + args[2] + "' under '" + args[1] + "'");
    if (v.type == plat::REG_SZ) {
      std::string text = v.data.substr(0, v.data.find('\0'));
      std::printf("%s\n",
                  asPath ? plat::to_os_path(text).c_str() : plat::cp932_to_utf8(text).c_str());
    } else if (v.type == plat::REG_DWORD && v.data.size() == 4) {
      uint32_t n = 0;
      for (int i = 0; i < 4; ++i)
        n |= uint32_t(static_cast<unsigned char>(v.data[size_t(i)])) << (8 * i);
      std::printf("%u\n", n);
    } else if (v.type == plat::REG_BINARY) {
      std::printf("%s\n", hex(v.data).c_str());
    } else {
      std::printf("type %u %s\n", v.type, hex(v.data).c_str());
    }
    return 0;
  }

  if (cmd == "delete" && (args.size() == 2 || args.size() == 3)) {
    std::string key, name;
    if (!to_cp932("key", args[1], &key) || (args.size() == 3 && !to_cp932("name", args[2], &name)))
      return 1;
    bool ok = args.size() == 2 ? store.delete_key(key) : store.delete_value(key, name);
    if (!ok) return failed(store, "nothing to delete");
    return 0;
  }
  return usage();
}
