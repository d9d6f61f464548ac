// CRegProfile over plat::ProfileStore. A key handle remembers which store and path it names
// and whether it may write; every operation reads the store afresh, so keys never go stale.
#include "foundation/max_path.h"
#include "foundation/profile.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/text/ascii.h"

// Opens keys in a profile store and reads, writes, lists and deletes what lies below them. OpenKey
// joins the base path with the caller's sub key, Resolve turns the result into a store and an
// inner path, and the handle made from these is what the value calls reach through m_currentKey.
// CreateSubKey moves m_currentKey one level below m_baseKey and CloseSubKey moves it back, so the
// two are equal while no sub key is open. The Set calls need both the object and the handle to
// allow writing, and SetRoot has to come before a key is opened.
struct KMProfileKey {
  plat::ProfileRoot root;
  // Empty means the root of the store, so code that appends a name must leave out the backslash in
  // that case.
  std::string path;  // inside the root's store
  bool writable;
  // Set on the two static roots below; FreeKey tests it because deleting a static object would be
  // undefined behaviour.
  bool predefined;
};

namespace {

KMProfileKey g_currentUser{plat::ProfileRoot::current_user, "", true, true};
KMProfileKey g_users{plat::ProfileRoot::default_user, "", true, true};

// Where root\path lives: the users' root only holds the default user's branch.
bool Resolve(HKEY root, const std::string& path, plat::ProfileRoot* store, std::string* inner) {
  // The two roots are recognised by address, not by what they hold.
  if (root == &g_currentUser) {
    *store = plat::ProfileRoot::current_user;
    *inner = path;
    return true;
  }
  if (root == &g_users) {
    // The prefix is nine characters with its backslash, so ".DEFAULT\Software" becomes "Software".
    // A bare ".DEFAULT" or another branch does not match and resolves to nothing.
    if (plat::ascii_starts_with_nocase(path, ".DEFAULT\\")) {
      *store = plat::ProfileRoot::default_user;
      *inner = path.substr(9);
      return true;
    }
    return false;
  }
  // An opened key can serve as a root too: with its path "Software\A", the path "B" resolves to
  // "Software\A\B" in the same store.
  if (root && !root->predefined) {
    *store = root->root;
    *inner = root->path.empty() ? path : root->path + "\\" + path;
    return true;
  }
  return false;
}

void FreeKey(HKEY key) {
  if (key && !key->predefined) delete key;
}

}  // namespace

const HKEY HKEY_CURRENT_USER = &g_currentUser;
const HKEY HKEY_USERS = &g_users;

// Until SetRoot changes it, keys open below "Software" of the current user, so Open("A") names
// "Software\A".
CRegProfile::CRegProfile() : m_rootKey(HKEY_CURRENT_USER) {
  std::strcpy(m_basePath, "Software");
}

// Closing changes nothing in the store; freeing the handles here only returns their memory.
CRegProfile::~CRegProfile() {
  Close();
}

// A null subKey opens the base path itself. Any failure returns before the members are touched, so
// the key that was open before stays open and usable.
bool CRegProfile::OpenKey(const char* subKey, bool create, bool writable) {
  // The key path is built in a kMaxPath-byte buffer; a path that does not fit names no key (a cut
  // path would open a different one).
  char path[kMaxPath];
  int n = subKey ? std::snprintf(path, sizeof path, "%s\\%s", m_basePath, subKey)
                 : std::snprintf(path, sizeof path, "%s", m_basePath);
  // snprintf returns the full length without the NUL, so 259 characters still fit and 260 are
  // refused.
  if (n < 0 || size_t(n) >= sizeof path) return false;
  plat::ProfileRoot store;
  std::string inner;
  if (!Resolve(m_rootKey, path, &store, &inner)) return false;
  plat::ProfileStore s(store);
  if (create) {
    if (!s.create_key(inner)) return false;
  } else if (!s.key_exists(inner)) {
    return false;
  }
  auto* key = new KMProfileKey{store, inner, writable, false};
  // The old handles are freed only now that the new key is known to exist, and before the members
  // that point to them are overwritten.
  Close();
  m_baseKey = m_currentKey = key;
  return true;
}

bool CRegProfile::Create(const char* subKey) {
  if (!OpenKey(subKey, true, true)) return false;
  m_readOnly = false;
  return true;
}

bool CRegProfile::Open(const char* subKey) {
  return OpenKey(subKey, false, true);
}

// Writing is barred twice, in the handle and in m_readOnly; the Set calls test both, while
// CreateSubKey and DeleteSubKey look at the handle alone.
bool CRegProfile::OpenReadOnly(const char* subKey) {
  if (!OpenKey(subKey, false, false)) return false;
  m_readOnly = true;
  return true;
}

void CRegProfile::Close() {
  // Without an open sub key both members hold the same handle, which must be freed once, not
  // twice.
  if (m_currentKey && m_currentKey != m_baseKey) FreeKey(m_currentKey);
  FreeKey(m_baseKey);
  m_baseKey = m_currentKey = nullptr;
}

bool CRegProfile::GetString(const char* name, char* buffer, size_t size) {
  if (!buffer || !m_currentKey) return false;
  plat::ProfileValue v;
  if (!plat::ProfileStore(m_currentKey->root).get_value(m_currentKey->path, name ? name : "", &v))
    return false;
  if (v.type != plat::REG_SZ) return false;
  // The text ends at its first NUL, or at the end of the data when it was stored without one.
  size_t len = v.data.find('\0');
  if (len == std::string::npos) len = v.data.size();
  // The terminator needs its own byte, so "abc" takes a size of 4. On refusal the buffer is left
  // as it was.
  if (len + 1 > size) return false;
  std::memcpy(buffer, v.data.data(), len);
  buffer[len] = 0;
  return true;
}

bool CRegProfile::GetDWORD(const char* name, uint32_t* out) {
  if (!out || !m_currentKey) return false;
  plat::ProfileValue v;
  if (!plat::ProfileStore(m_currentKey->root).get_value(m_currentKey->path, name ? name : "", &v))
    return false;
  // Both the type and the exact length are required, since the next step reads four bytes.
  if (v.type != plat::REG_DWORD || v.data.size() != 4) return false;
  // The bytes are read as unsigned so that none is sign-extended. They are stored lowest first: 78
  // 56 34 12 gives 0x12345678 on any host.
  const auto* b = reinterpret_cast<const unsigned char*>(v.data.data());
  *out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

// On entry *size is the room in buffer, on return the size of the data. A null buffer asks for the
// size alone, and a buffer that is too small gets false with the size needed. A missing value sets
// *size to 0.
bool CRegProfile::GetBinary(const char* name, void* buffer, uint32_t* size) {
  if (!size) return false;
  plat::ProfileValue v;
  if (!m_currentKey ||
      !plat::ProfileStore(m_currentKey->root).get_value(m_currentKey->path, name ? name : "", &v)) {
    *size = 0;
    return false;
  }
  if (!buffer) {
    *size = uint32_t(v.data.size());
    return true;
  }
  if (*size < v.data.size()) {
    *size = uint32_t(v.data.size());
    return false;
  }
  // Tested after the size checks, so a size query does not depend on the value's type.
  if (v.type != plat::REG_BINARY) {
    *size = 0;
    return false;
  }
  std::memcpy(buffer, v.data.data(), v.data.size());
  *size = uint32_t(v.data.size());
  return true;
}

bool CRegProfile::SetString(const char* name, const char* text) {
  // Empty text is refused just like null, so this call cannot be used to blank a value.
  if (!text || !*text || !m_currentKey || m_readOnly || !m_currentKey->writable) return false;
  std::string data(text);
  // The terminator is stored as part of the data; GetString stops at it when reading back.
  data.push_back('\0');
  return plat::ProfileStore(m_currentKey->root)
      .set_value(m_currentKey->path, {name ? name : "", plat::REG_SZ, data});
}

bool CRegProfile::SetDWORD(const char* name, uint32_t value) {
  if (!m_currentKey || m_readOnly || !m_currentKey->writable) return false;
  std::string data(4, '\0');
  // Lowest byte first, the order GetDWORD puts together again.
  for (int i = 0; i < 4; ++i) data[size_t(i)] = char((value >> (8 * i)) & 0xFF);
  return plat::ProfileStore(m_currentKey->root)
      .set_value(m_currentKey->path, {name ? name : "", plat::REG_DWORD, data});
}

bool CRegProfile::SetBinary(const char* name, const void* data, uint32_t size) {
  if (!data || size == 0 || !m_currentKey || m_readOnly || !m_currentKey->writable) return false;
  return plat::ProfileStore(m_currentKey->root)
      .set_value(m_currentKey->path, {name ? name : "", plat::REG_BINARY,
                                      std::string(static_cast<const char*>(data), size)});
}

bool CRegProfile::CreateSubKey(const char* name) {
  // Sub keys go one level deep: when the two handles differ one is already open, and CloseSubKey
  // must come first.
  if (!name || !m_currentKey || m_currentKey != m_baseKey) return false;
  std::string path = m_baseKey->path.empty() ? name : m_baseKey->path + "\\" + name;
  if (!m_baseKey->writable) return false;
  if (!plat::ProfileStore(m_baseKey->root).create_key(path)) return false;
  // m_baseKey keeps its handle, so CloseSubKey can return to it without opening anything.
  m_currentKey = new KMProfileKey{m_baseKey->root, path, true, false};
  return true;
}

bool CRegProfile::CloseSubKey() {
  if (!m_currentKey || m_currentKey == m_baseKey) return false;
  FreeKey(m_currentKey);
  m_currentKey = m_baseKey;
  return true;
}

void CRegProfile::SetRoot(HKEY root, const char* basePath) {
  // Ignored while a key is open. The root handle is remembered, not copied, so an opened key
  // passed here must outlive the opens that use it.
  if (m_currentKey || !root || !basePath) return;
  m_rootKey = root;
  std::snprintf(m_basePath, sizeof m_basePath, "%s", basePath);
}

uint32_t CRegProfile::GetSubKeyCount() {
  if (!m_currentKey) return 0;
  return uint32_t(plat::ProfileStore(m_currentKey->root).sub_keys(m_currentKey->path).size());
}

bool CRegProfile::EnumSubKey(uint32_t index, char* name, uint32_t size) {
  if (!m_currentKey || !name || size == 0) return false;
  // The list is read anew on each call, so an index is good only as long as the sub keys do not
  // change in between.
  std::vector<std::string> keys =
      plat::ProfileStore(m_currentKey->root).sub_keys(m_currentKey->path);
  // False means either past the end or a name that does not fit with its NUL; GetSubKeyCount tells
  // the two apart.
  if (index >= keys.size() || keys[index].size() + 1 > size) return false;
  std::memcpy(name, keys[index].c_str(), keys[index].size() + 1);
  return true;
}

bool CRegProfile::DeleteSubKey(const char* name) {
  // An empty name would build a path with nothing after the last backslash instead of naming a sub
  // key.
  if (!m_currentKey || !name || !*name) return false;
  // A key opened for reading cannot delete below itself.
  if (!m_currentKey->writable) return false;
  std::string path = m_currentKey->path.empty() ? name : m_currentKey->path + "\\" + name;
  return plat::ProfileStore(m_currentKey->root).delete_key(path);
}
