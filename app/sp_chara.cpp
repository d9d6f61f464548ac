// Picture characters: the keyword registry over "spchara.fpk" and its default picture.
#include "app/sp_chara.h"

#include <cstring>
#include <vector>

#include "foundation/fpk.h"
#include "foundation/util.h"
#include "media/graphics/pixel_convert.h"
#include "platform/text/ascii.h"

namespace {

// Keeps one texture per keyword, loaded from the archive member named after it, and answers
// unknown keywords with a default picture. Keywords come one at a time or from a walk over the
// archive's members, and both ways end in the same duplicate check and load. Without a device
// nothing is registered or found. ReleaseAll drops the textures but keeps the keywords, so that
// Reload can fill them again on a new device; Clear forgets both.
constexpr int32_t kFallbackSize = 16;
// Alpha in the top byte: a missing default draws an opaque white square.
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// A picture of one colour, for a missing default.
bool MakeFilled(CDD9Texture& texture, CD3D9* device, int32_t size, uint32_t argb) {
  texture.Release();
  if (!texture.CreateClamped(device, size, size, true, false)) return false;
  std::vector<uint32_t> pixels(size_t(size) * size_t(size), argb);
  const ArgbImage image{size, size, pixels.data()};
  bool ok = true;
  for (TextureTile& t : texture.tiles) {
    const ImageRegion region{&image, t.left, t.top, t.right - t.left, t.bottom - t.top};
    // The upload stands left of the && so that the remaining tiles are still filled after one has
    // failed.
    ok = UploadImageToTile(device, t.colourTexture, t.alphaTexture, &region) && ok;
  }
  return ok;
}

}  // namespace

CSPChara::CSPChara() = default;

CSPChara::~CSPChara() {
  if (m_device) Clear();
}

// Upper-casing makes "hero" and "Hero" one entry; a null keyword becomes the empty key. Adding and
// finding must both go through here or their keys would not match.
std::string CSPChara::MakeKey(const char* keyword) {
  std::string key = keyword ? keyword : "";
  plat::ascii_upper_in_place(key);
  return key;
}

bool CSPChara::LoadPicture(CDD9Texture& texture, const std::string& key) const {
  const std::string member = key + ".kg";
  return texture.LoadKG(m_device, member.c_str(), m_archive.GetString(), true);
}

bool CSPChara::Init() {
  if (!m_device) return false;
  if (m_default.LoadKG(m_device, m_defaultName.GetString(), m_archive.GetString(), true))
    return true;
  // A missing default picture still counts as success once the white square is made; Init fails
  // only when there is no device or both attempts fail.
  if (MakeFilled(m_default, m_device, kFallbackSize, kOpaqueWhite)) return true;
  DebugLog("failed: CSPChara::Init : %s in %s", m_defaultName.GetString(), m_archive.GetString());
  return false;
}

void CSPChara::Add(const char* keyword) {
  if (!keyword) return;
  const std::string key = MakeKey(keyword);
  // A duplicate keeps the texture already registered, so pointers handed out for it stay valid.
  if (m_keywords.count(key)) {
    DebugLog("failed: CSPChara::Add: 既にキーワードが追加されています: %s", keyword);
    return;
  }
  if (!m_device) {
    DebugLog("failed: CSPChara::Add: 失敗しました: %s", keyword);
    return;
  }
  auto texture = std::make_unique<CDD9Texture>();
  // A keyword whose picture fails to load is not registered, so Find answers it with the default.
  if (!LoadPicture(*texture, key)) {
    DebugLog("failed: CSPChara::Add: テクスチャロード失敗: %s", keyword);
    return;
  }
  m_keywords.emplace(key, std::move(texture));
}

CDD9Texture* CSPChara::Find(const char* keyword) const {
  if (!m_device) return nullptr;
  const auto it = m_keywords.find(MakeKey(keyword));
  // The registry keeps ownership of what it returns: callers must not free it, nor hold it across
  // ReleaseAll, Reload or Clear, which release or replace the textures.
  return it == m_keywords.end() ? const_cast<CDD9Texture*>(&m_default) : it->second.get();
}

void CSPChara::ReleaseAll() {
  for (auto& [key, texture] : m_keywords) {
    if (texture) texture->Release();
    // Only the value is emptied; the key stays as the list of what Reload has to load.
    texture.reset();
  }
  // The default is a device object too: it must not outlive the device it was made on.
  m_default.Release();
}

void CSPChara::Reload(CD3D9* device) {
  m_device = device;
  Init();
  if (!m_device) return;
  for (auto& [key, texture] : m_keywords) {
    auto fresh = std::make_unique<CDD9Texture>();
    LoadPicture(*fresh, key);
    texture = std::move(fresh);
  }
}

void CSPChara::Clear() {
  // Textures are released first, while the device they were made on is still set.
  ReleaseAll();
  m_keywords.clear();
  m_device = nullptr;
}

bool CSPChara::KeywordOfMember(const char* member, std::string* keyword) const {
  // The default picture lies among the members too, and is kept from becoming a keyword of its
  // own.
  if (!member || plat::ascii_equal_nocase(member, m_defaultName.GetString())) return false;
  // "a.b.kg" stands for "a.b".
  const char* dot = std::strrchr(member, '.');
  if (!dot) return false;
  keyword->assign(member, size_t(dot - member));
  return true;
}

void CSPChara::AddArchiveMembers() {
  CFPK archive;
  if (!archive.Create(m_archive.GetString())) return;
  for (int32_t i = 0; i < archive.GetFileCount(); ++i) {
    const FPKEntry* entry = archive.GetEntry(i);
    if (!entry) continue;
    // A name that fills its whole field has no terminator.
    const std::string name(entry->name, strnlen(entry->name, sizeof entry->name));
    std::string keyword;
    if (KeywordOfMember(name.c_str(), &keyword)) Add(keyword.c_str());
  }
}
