// CSPChara: the picture characters of message text, small pictures registered by keyword from
// "spchara.fpk", with a default picture for keywords it does not hold.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
  // Registers keyword + ".kg" under the upper-cased keyword; a keyword already held or a
  // picture that does not load is skipped.
  void Add(const char* keyword);
  // The keyword an archive member stands for: its name up to the first '.'. False for the
  // default picture (any letter case) and for a name without a '.'.
  bool KeywordOfMember(const char* member, std::string* keyword) const;
  // Adds the keyword of every member of the archive; nothing when the archive does not open.
  void AddArchiveMembers();
  // The picture of the keyword (any letter case), the default one for a keyword not held, null
  // while there is no device. Called on the draw thread.
  CDD9Texture* Find(const char* keyword);
  // Releases every picture before the device goes; the keywords stay.
  void ReleaseAll();
  // After a device change: the default and every registered picture loaded again.
  void Reload(CD3D9* device);
  // Start-up again and clean-up: pictures released, keywords forgotten, device dropped.
  void Clear();

  int32_t GetCount() const;
  CDD9Texture* GetDefault() { return &m_default; }

 private:
  bool LoadDefault();
  bool LoadPicture(CDD9Texture& texture, const std::string& keyword);

  CD3D9* m_device = nullptr;
  // Guards the keyword map: the draw thread looks keywords up while the game thread may add.
  mutable std::mutex m_lock;
  std::map<std::string, std::unique_ptr<CDD9Texture>> m_keywords;
  CDD9Texture m_default;
  CKMString m_archive = "spchara.fpk";
  CKMString m_defaultName = "default.kg";
};
