// CSPChara: the picture characters of message text, small pictures registered by keyword from
// "spchara.fpk", with a default picture for keywords it does not hold.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/km_string.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"

class CSPChara {
 public:
  CSPChara();
  ~CSPChara();
  CSPChara(const CSPChara&) = delete;
  CSPChara& operator=(const CSPChara&) = delete;

  // Graphics start-up gives the device just before Init.
  void SetDevice(CD3D9* device) { m_device = device; }
  CD3D9* GetDevice() const { return m_device; }
  // The default picture from the archive, else a 16x16 opaque white one; false only without a
  // device or when neither can be made.
  bool Init();
  // Registers key + ".kg" under the upper-cased keyword (the key); a key already held or a
  // picture that does not load is skipped.
  void Add(const char* keyword);
  // The keyword an archive member stands for: its name up to the last '.'. False for the
  // default picture (any letter case) and for a name without a '.'.
  bool KeywordOfMember(const char* member, std::string* keyword) const;
  // Adds the keyword of every member of the archive; nothing when the archive does not open.
  void AddArchiveMembers();
  // The picture of the keyword (any letter case), the default one for a keyword not held, null
  // while there is no device; null too for a held keyword between ReleaseAll and Reload.
  // Called on the draw thread.
  CDD9Texture* Find(const char* keyword) const;
  // Frees every picture before the device goes; the keys stay, their pictures become null.
  void ReleaseAll();
  // After a device change: the default and, for every key, a new picture (kept even when its
  // load fails, so such a key draws nothing rather than the default).
  void Reload(CD3D9* device);
  // Start-up again and clean-up: pictures released, keys forgotten, device dropped.
  void Clear();

  int32_t GetCount() const { return int32_t(m_keywords.size()); }
  CDD9Texture* GetDefault() { return &m_default; }
  const CDD9Texture* GetDefault() const { return &m_default; }

  // Upper-cased byte by byte, ASCII letters only, whatever the process locale.
  static std::string MakeKey(const char* keyword);

 private:
  bool LoadPicture(CDD9Texture& texture, const std::string& key) const;

  // Key -> picture. Not locked: Find runs on the draw thread, and every change (Add, ReleaseAll,
  // Reload, Clear, AddArchiveMembers) runs on the game thread only while no draw thread runs.
  std::map<std::string, std::unique_ptr<CDD9Texture>> m_keywords;
  CKMString m_archive = "spchara.fpk";
  CKMString m_defaultName = "default.kg";
  CD3D9* m_device = nullptr;
  CDD9Texture m_default;
};
