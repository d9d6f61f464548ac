// The settings store's file format and its atomic replacement. The file is text:
//   quillon-profile 1
//   K <key path>
//   V <value name> <type> <hex bytes>
//   end <number of K and V lines>
// Names are escaped (%XX for controls, space, '%' and DEL); the end line catches truncation.
#include "platform/profile/profile.h"

#include "platform/fs/fs.h"
#include "platform/text/ascii.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

namespace plat {

namespace {

struct Key {
  std::string name;
  std::vector<ProfileValue> values;
  std::vector<std::unique_ptr<Key>> children;
};

bool same_name(const std::string& a, const std::string& b) {
  return ascii_equal_nocase(a, b);
}

std::vector<std::string> split_path(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

Key* child(Key* k, const std::string& name) {
  for (auto& c : k->children)
    if (same_name(c->name, name)) return c.get();
  return nullptr;
}

Key* find_key(Key* root, const std::string& path, bool create) {
  Key* k = root;
  for (const std::string& part : split_path(path)) {
    Key* next = child(k, part);
    if (!next) {
      if (!create) return nullptr;
      k->children.push_back(std::make_unique<Key>());
      next = k->children.back().get();
      next->name = part;
    }
    k = next;
  }
  return k;
}

std::string escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c <= 0x20 || c == '%' || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += char(c);
    }
  }
  return out.empty() ? "%" : out;  // a lone '%' stands for the empty name
}

bool unescape(const std::string& s, std::string* out) {
  out->clear();
  if (s == "%") return true;
  for (size_t i = 0; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c <= 0x20 || c == 0x7F) return false;  // the writer escapes these
    if (s[i] != '%') {
      *out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return false;
    int h = hex_digit_value(s[i + 1]), l = hex_digit_value(s[i + 2]);
    if (h < 0 || l < 0) return false;
    *out += char(h * 16 + l);
    i += 2;
  }
  return true;
}

bool parse_hex(const std::string& s, std::string* out) {
  out->clear();
  if (s == "-") return true;
  if (s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int h = hex_digit_value(s[i]), l = hex_digit_value(s[i + 1]);
    if (h < 0 || l < 0) return false;
    *out += char(h * 16 + l);
  }
  return true;
}

std::string to_hex(const std::string& data) {
  if (data.empty()) return "-";
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : data) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Each problem of a file is reported once on stderr; kind tells problems apart (the line
// itself when empty).
void report_once(const std::string& file, const std::string& line, const std::string& kind = "") {
  static std::mutex mu;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> lock(mu);
  if (reported.insert(file + "\n" + (kind.empty() ? line : kind)).second)
    std::fprintf(stderr, "profile: %s\n", line.c_str());
}

// Parses the file's text; false (root left empty) when it is not a well-formed store.
bool parse(const std::string& text, Key* root, std::string* why) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != "quillon-profile 1") {
    *why = "bad header";
    return false;
  }
  Key* cur = nullptr;
  size_t count = 0;
  bool ended = false;
  while (std::getline(in, line)) {
    if (ended) {
      if (!line.empty()) {
        *why = "data after the end";
        return false;
      }
      continue;
    }
    std::istringstream ls(line);
    std::string tag;
    ls >> tag;
    if (tag == "K") {
      std::string esc, path;
      if (!(ls >> esc) || !unescape(esc, &path)) {
        *why = "bad key line";
        return false;
      }
      cur = find_key(root, path == "\\" ? "" : path, true);
      ++count;
    } else if (tag == "V") {
      std::string esc, name, hex, data;
      long long type = -1;
      if (!cur || !(ls >> esc >> type >> hex) || !unescape(esc, &name) || type < 0 ||
          type > 0xFFFFFFFFLL || !parse_hex(hex, &data)) {
        *why = "bad value line";
        return false;
      }
      cur->values.push_back({name, uint32_t(type), data});
      ++count;
    } else if (tag == "end") {
      size_t n = 0;
      if (!(ls >> n) || n != count) {
        *why = "line count does not match";
        return false;
      }
      ended = true;
    } else {
      *why = "unknown line";
      return false;
    }
  }
  if (!ended) {
    *why = "no end line";
    return false;
  }
  return true;
}

void write_key(const Key& k, const std::string& path, std::string* out, size_t* count) {
  *out += "K " + escape(path.empty() ? "\\" : path) + "\n";
  ++*count;
  for (const ProfileValue& v : k.values) {
    *out += "V " + escape(v.name) + " " + std::to_string(v.type) + " " + to_hex(v.data) + "\n";
    ++*count;
  }
  for (const auto& c : k.children)
    write_key(*c, path.empty() ? c->name : path + "\\" + c->name, out, count);
}

std::string serialise(const Key& root) {
  std::string out = "quillon-profile 1\n";
  size_t count = 0;
  write_key(root, "", &out, &count);
  out += "end " + std::to_string(count) + "\n";
  return out;
}

bool make_dirs(const std::string& dir) {
  if (dir.empty()) return true;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_dirs(dir.substr(0, slash))) return false;
  return mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string dir_of(const std::string& file) {
  size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

enum class Read { missing, loaded, corrupt, failed };

// Only a file that is not there reads as an empty store; any other error is a failure.
Read read_all(const std::string& file, std::string* out, std::string* why) {
  out->clear();
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return Read::missing;
    *why = std::strerror(errno);
    return Read::failed;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      *why = std::strerror(errno);
      close(fd);
      return Read::failed;
    }
    if (n == 0) break;
    out->append(buf, size_t(n));
  }
  close(fd);
  return Read::loaded;
}

Read load(const std::string& file, Key* root, std::string* error) {
  std::string text, why;
  const Read r = read_all(file, &text, &why);
  if (r == Read::failed) {
    *error = file + " cannot be read (" + why + ")";
    report_once(file, *error + "; it is left as it is");
    return r;
  }
  if (r == Read::missing) return r;
  if (!parse(text, root, &why)) {
    *root = Key{};
    *error = file + " is corrupt (" + why + ")";
    report_once(file, *error + "; reading it as empty");
    return Read::corrupt;
  }
  return Read::loaded;
}

// A corrupt store is kept beside the new one under <file>.corrupt-<UTC time>[-n] before the
// first write replaces it. A hard link keeps the store in place until the rename over it; where
// links are not possible the file is moved. Never over an existing file.
bool keep_corrupt(const std::string& file, std::string* kept) {
  char stamp[32];
  const time_t now = time(nullptr);
  struct tm utc;
  gmtime_r(&now, &utc);
  strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  for (int n = 1; n < 1000; ++n) {
    std::string name = file + ".corrupt-" + stamp + (n > 1 ? "-" + std::to_string(n) : "");
    if (link(file.c_str(), name.c_str()) == 0 ||
        (errno != EEXIST &&
         renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0)) {
      *kept = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Through a replacing file (a temporary of its own, created exclusively and never through a
// link, synced, renamed over the store, folder synced): the file is always the old or the new
// one. Callers hold the store's lock. *why receives the cause of a failure.
bool save(const std::string& file, const Key& root, std::string* why) {
  if (!make_dirs(dir_of(file))) {
    *why = std::strerror(errno);
    return false;
  }
  const std::string text = serialise(root);
  ReplacingFile out;
  // The store is the user's own: a new one is readable by its owner only.
  return out.open(file, why, 0600) && out.write(text.data(), text.size()) && out.commit(why);
}

// Serialises read-modify-write cycles of processes sharing a store.
class FileLock {
 public:
  explicit FileLock(const std::string& file) {
    if (!make_dirs(dir_of(file))) return;
    fd_ = open((file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

std::mutex g_mu;  // the same store used by several threads of this process

// A store that could not be read is never written: the change fails and the file stays. *error
// and *kept receive what the call met (an error, where a corrupt store was kept).
template <class F>
bool modify(const std::string& file, std::string* error, std::string* kept, F&& change) {
  std::lock_guard<std::mutex> lock(g_mu);
  error->clear();
  kept->clear();
  FileLock fl(file);
  if (!fl.ok()) {
    *error = file + " cannot be locked (" + std::strerror(errno) + ")";
    return false;
  }
  Key root;
  const Read r = load(file, &root, error);
  if (r == Read::failed) return false;
  if (!change(&root)) return false;
  if (r == Read::corrupt) {
    if (!keep_corrupt(file, kept)) {
      *error += "; it cannot be kept aside, so it is not replaced";
      report_once(file, *error);
      return false;
    }
    // Once a file: a store that keeps coming back corrupt would fill the error stream; the
    // caller learns every copy's name from kept_corrupt().
    report_once(file, "the corrupt " + file + " is kept as " + *kept, "kept aside");
  }
  std::string why;
  if (!save(file, root, &why)) {
    *error = file + " cannot be written (" + why + ")";
    return false;
  }
  return true;
}

template <class F>
auto inspect(const std::string& file, std::string* error, F&& look) {
  std::lock_guard<std::mutex> lock(g_mu);
  error->clear();
  Key root;
  load(file, &root, error);
  return look(&root);
}

std::string env_or(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

std::string profile_file(ProfileRoot root) {
  std::string dir = env_or("QUILLON_PROFILE_DIR", "");
  if (!dir.empty())
    return dir + (root == ProfileRoot::current_user ? "/user.profile" : "/default.profile");
  if (root == ProfileRoot::current_user) {
    std::string home = env_or("HOME", "");
    std::string base = env_or("XDG_CONFIG_HOME", home.empty() ? "." : home + "/.config");
    return base + "/quillon/user.profile";
  }
  std::string dirs = env_or("XDG_CONFIG_DIRS", "/etc/xdg");
  std::string first = dirs.substr(0, dirs.find(':'));
  if (first.empty()) first = "/etc/xdg";
  return first + "/quillon/default.profile";
}

ProfileStore::ProfileStore(ProfileRoot root) : file_(profile_file(root)) {}
ProfileStore::ProfileStore(std::string file) : file_(std::move(file)) {}

bool ProfileStore::key_exists(const std::string& path) const {
  return inspect(file_, &error_, [&](Key* root) { return find_key(root, path, false) != nullptr; });
}

bool ProfileStore::create_key(const std::string& path) {
  if (key_exists(path)) return true;
  return modify(file_, &error_, &kept_,
                [&](Key* root) { return find_key(root, path, true) != nullptr; });
}

bool ProfileStore::delete_key(const std::string& path) {
  std::vector<std::string> parts = split_path(path);
  if (parts.empty()) return false;  // the root itself stays
  return modify(file_, &error_, &kept_, [&](Key* root) {
    std::string parent;
    for (size_t i = 0; i + 1 < parts.size(); ++i) parent += (i ? "\\" : "") + parts[i];
    Key* p = find_key(root, parent, false);
    if (!p) return false;
    for (auto it = p->children.begin(); it != p->children.end(); ++it) {
      if (same_name((*it)->name, parts.back())) {
        p->children.erase(it);
        return true;
      }
    }
    return false;
  });
}

std::vector<std::string> ProfileStore::sub_keys(const std::string& path) const {
  return inspect(file_, &error_, [&](Key* root) {
    std::vector<std::string> names;
    if (Key* k = find_key(root, path, false))
      for (auto& c : k->children) names.push_back(c->name);
    return names;
  });
}

bool ProfileStore::get_value(const std::string& path, const std::string& name,
                             ProfileValue* out) const {
  return inspect(file_, &error_, [&](Key* root) {
    Key* k = find_key(root, path, false);
    if (!k) return false;
    for (const ProfileValue& v : k->values) {
      if (same_name(v.name, name)) {
        if (out) *out = v;
        return true;
      }
    }
    return false;
  });
}

bool ProfileStore::set_value(const std::string& path, const ProfileValue& value) {
  return modify(file_, &error_, &kept_, [&](Key* root) {
    Key* k = find_key(root, path, false);
    if (!k) return false;
    for (ProfileValue& v : k->values) {
      if (same_name(v.name, value.name)) {
        v.type = value.type;
        v.data = value.data;
        return true;
      }
    }
    k->values.push_back(value);
    return true;
  });
}

bool ProfileStore::delete_value(const std::string& path, const std::string& name) {
  return modify(file_, &error_, &kept_, [&](Key* root) {
    Key* k = find_key(root, path, false);
    if (!k) return false;
    for (auto it = k->values.begin(); it != k->values.end(); ++it) {
      if (same_name(it->name, name)) {
        k->values.erase(it);
        return true;
      }
    }
    return false;
  });
}

std::vector<ProfileValue> ProfileStore::values(const std::string& path) const {
  return inspect(file_, &error_, [&](Key* root) {
    Key* k = find_key(root, path, false);
    return k ? k->values : std::vector<ProfileValue>{};
  });
}

}  // namespace plat
