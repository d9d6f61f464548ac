// CProfile, a settings store with typed values under keys, and CRegProfile, its implementation
// over the program's profile store (the registry's replacement).
#pragma once

#include <cstdint>
#include <string>

#include "foundation/max_path.h"

// A key: one of the two roots, or a key opened below one.
using HKEY = struct KMProfileKey*;
// The roots: the current user's store, and the users' root whose ".DEFAULT" branch is the
// default user's store.
extern const HKEY HKEY_CURRENT_USER;
extern const HKEY HKEY_USERS;

class CProfile {
 public:
  virtual ~CProfile() = default;
  virtual bool Create(const char* subKey) = 0;
  virtual bool Open(const char* subKey) = 0;
  virtual void Close() = 0;
  virtual bool GetString(const char* name, char* buffer, size_t size = kMaxPath) = 0;
  virtual bool GetDWORD(const char* name, uint32_t* out) = 0;
  virtual bool GetBinary(const char* name, void* buffer, uint32_t* size) = 0;
  virtual bool SetString(const char* name, const char* text) = 0;
  virtual bool SetDWORD(const char* name, uint32_t value) = 0;
  virtual bool SetBinary(const char* name, const void* data, uint32_t size) = 0;
  virtual bool CreateSubKey(const char* name) = 0;
  virtual bool CloseSubKey() = 0;
};

class CRegProfile : public CProfile {
 public:
  CRegProfile();
  ~CRegProfile() override;

  bool Create(const char* subKey) override;
  bool Open(const char* subKey) override;
  void Close() override;
  // The text is always terminated within the size bytes of buffer; a longer one is refused.
  bool GetString(const char* name, char* buffer, size_t size = kMaxPath) override;
  bool GetDWORD(const char* name, uint32_t* out) override;
  bool GetBinary(const char* name, void* buffer, uint32_t* size) override;
  bool SetString(const char* name, const char* text) override;
  bool SetDWORD(const char* name, uint32_t value) override;
  bool SetBinary(const char* name, const void* data, uint32_t size) override;
  bool CreateSubKey(const char* name) override;
  bool CloseSubKey() override;
  virtual bool OpenReadOnly(const char* subKey);
  virtual void SetRoot(HKEY root, const char* basePath);
  virtual uint32_t GetSubKeyCount();
  virtual bool EnumSubKey(uint32_t index, char* name, uint32_t size);
  virtual bool DeleteSubKey(const char* name);

  CRegProfile(const CRegProfile&) = delete;
  CRegProfile& operator=(const CRegProfile&) = delete;

 private:
  bool OpenKey(const char* subKey, bool create, bool writable);

  HKEY m_baseKey = nullptr;
  HKEY m_currentKey = nullptr;
  HKEY m_rootKey;
  char m_basePath[256];
  bool m_readOnly = false;
};
