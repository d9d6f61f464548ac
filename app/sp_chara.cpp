// Picture characters: the keyword registry over "spchara.fpk" and its default picture.
#include "app/sp_chara.h"

#include <cstring>
#include <vector>

#include "foundation/fpk.h"
#include "media/graphics/pixel_convert.h"
#include "platform/text/ascii.h"

namespace {

constexpr int32_t kFallbackSize = 16;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

std::string Upper(const char* keyword) {
  std::string key = keyword ? keyword : "";
  for (char& c : key) c = plat::ascii_upper(c);
  return key;
}

// A picture of one colour, for a missing default.
bool MakeFilled(CDD9Texture& texture, CD3D9* device, int32_t size, uint32_t argb) {
  texture.Release();
  if (!texture.Create(device, size, size, true, false)) return false;
  std::vector<uint32_t> pixels(size_t(size) * size_t(size), argb);
  const ArgbImage image{size, size, pixels.data()};
  bool ok = true;
  for (TextureTile& t : texture.tiles) {
    const ImageRegion region{&image, t.left, t.top, t.right - t.left, t.bottom - t.top};
    ok = UploadImageToTile(device, t.colourTexture, t.alphaTexture, &region) && ok;
  }
  return ok;
}

}  // namespace

CSPChara::CSPChara() = default;

CSPChara::~CSPChara() {
  ReleaseAll();
}

bool CSPChara::LoadDefault() {
  if (m_default.LoadKG(m_device, m_defaultName.GetString(), m_archive.GetString(), false))
    return true;
  return MakeFilled(m_default, m_device, kFallbackSize, kOpaqueWhite);
}

bool CSPChara::LoadPicture(CDD9Texture& texture, const std::string& keyword) {
  const std::string member = keyword + ".kg";
  return texture.LoadKG(m_device, member.c_str(), m_archive.GetString(), false);
}

bool CSPChara::Init() {
  if (!m_device) return false;
  return LoadDefault();
}

void CSPChara::Add(const char* keyword) {
  if (!keyword || !m_device) return;
  const std::string key = Upper(keyword);
  {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_keywords.count(key)) return;
  }
  auto texture = std::make_unique<CDD9Texture>();
  if (!LoadPicture(*texture, keyword)) return;
  std::lock_guard<std::mutex> hold(m_lock);
  m_keywords.emplace(key, std::move(texture));
}

bool CSPChara::KeywordOfMember(const char* member, std::string* keyword) const {
  if (!member || plat::ascii_equal_nocase(member, m_defaultName.GetString())) return false;
  const char* dot = std::strchr(member, '.');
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

CDD9Texture* CSPChara::Find(const char* keyword) {
  if (!m_device) return nullptr;
  const std::string key = Upper(keyword);
  std::lock_guard<std::mutex> hold(m_lock);
  const auto it = m_keywords.find(key);
  return it == m_keywords.end() ? &m_default : it->second.get();
}

void CSPChara::ReleaseAll() {
  std::lock_guard<std::mutex> hold(m_lock);
  for (auto& [key, texture] : m_keywords) texture->Release();
  // The default is a device object too: it must not outlive the device it was made on.
  m_default.Release();
}

void CSPChara::Reload(CD3D9* device) {
  m_device = device;
  if (!m_device) return;
  LoadDefault();
  std::lock_guard<std::mutex> hold(m_lock);
  for (auto& [key, texture] : m_keywords) LoadPicture(*texture, key);
}

void CSPChara::Clear() {
  ReleaseAll();
  std::lock_guard<std::mutex> hold(m_lock);
  m_keywords.clear();
  m_device = nullptr;
}

int32_t CSPChara::GetCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return int32_t(m_keywords.size());
}
