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
// the root's file afresh; writes replace it atomically. Only a missing file reads as an empty
// store. A file that exists but cannot be read fails every call (error() says why) and is never
// written over. A corrupt file is read as empty; the first write keeps it beside the new one
// (kept_corrupt() names the copy). Both are also reported on stderr. One object is used by one
// thread at a time; several objects may share a file.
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

  // Why the last call could not read or write the store, or that it found it corrupt; empty
  // when it did neither.
  const std::string& error() const { return error_; }
  // Where the last call's write kept the corrupt store it replaced; empty when it kept none.
  const std::string& kept_corrupt() const { return kept_; }

 private:
  std::string file_;
  mutable std::string error_;
  mutable std::string kept_;
};

}  // namespace plat
