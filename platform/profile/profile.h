// The settings store that stands in for the registry: a tree of keys with typed values, one
// file per root, written atomically (a crash leaves the old or the new file, never a broken one).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Value types keep their registry numbers; other types are stored and reported as they are.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;

enum class ProfileRoot { current_user, default_user };

// Where a root's file lives: QUILLON_PROFILE_DIR/<root>.profile when that is set; else the
// current user's under $XDG_CONFIG_HOME (default ~/.config)/quillon/user.profile and the default
// user's under the first folder of $XDG_CONFIG_DIRS (default /etc/xdg)/quillon/default.profile.
std::string profile_file(ProfileRoot root);

struct ProfileValue {
  std::string name;
  uint32_t type = REG_NONE;
  std::string data;  // the raw bytes (REG_SZ: the text with its terminating NUL)
};

// Key paths use '\' between parts and compare without regard to ASCII case. Every call reads
// the root's file afresh; writes replace it atomically. A corrupt file is reported once on
// stderr and read as empty (a write then replaces it).
class ProfileStore {
 public:
  explicit ProfileStore(ProfileRoot root);
  // A store over an explicit file (tests, the tool).
  explicit ProfileStore(std::string file);

  const std::string& file() const { return file_; }

  bool key_exists(const std::string& path) const;
  // Creates the key and its missing parents; true when it exists afterwards.
  bool create_key(const std::string& path);
  // Removes the key and everything below it; false when it does not exist.
  bool delete_key(const std::string& path);
  // Names of the direct sub keys, in the order they were created.
  std::vector<std::string> sub_keys(const std::string& path) const;

  // False when the key or the value does not exist.
  bool get_value(const std::string& path, const std::string& name, ProfileValue* out) const;
  // The key must exist.
  bool set_value(const std::string& path, const ProfileValue& value);
  bool delete_value(const std::string& path, const std::string& name);
  std::vector<ProfileValue> values(const std::string& path) const;

 private:
  std::string file_;
};

}  // namespace plat
