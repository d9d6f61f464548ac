// The image cache: look-up by name, least-recently-used eviction, the failed-name list, and the
// release and restore around a device change.
#include "app/image_cache.h"

#include <cstring>

namespace {

// What a loaded picture holds: four bytes a pixel of its texture.
uint64_t TextureBytes(const CDD9Texture& t) {
  return uint64_t(t.width > 0 ? t.width : 0) * uint64_t(t.height > 0 ? t.height : 0) * 4;
}

}  // namespace

bool ImageCacheLoader::LoadKG(CDD9Texture& texture, CD3D9* device, const char* name,
                              const char* archive) {
  return texture.LoadKG(device, name, archive, false);
}

bool ImageCacheLoader::Restore(CDD9Texture& texture, CD3D9* device) {
  return texture.Restore(device);
}

CImageCache::CImageCache() : m_loader(&m_ownLoader) {}

CImageCache::~CImageCache() {
  for (CDD9Texture& t : m_textures) t.Release();
  m_spare.Release();
}

void CImageCache::SetLoader(ImageCacheLoader* loader) {
  m_loader = loader ? loader : &m_ownLoader;
}

bool CImageCache::IsFailedName(const char* name) const {
  for (const CKMString& n : m_failedNames)
    if (std::strcmp(n.GetString(), name) == 0) return true;
  return false;
}

void CImageCache::ClearFailedImageNames() {
  m_failedNames.clear();
}

void CImageCache::SetArchives(const char* base, const char* fallback) {
  m_baseArchive = base ? base : "";
  m_fallbackArchive = fallback ? fallback : "";
}

int CImageCache::FindLeastRecentlyUsed() const {
  int best = -1;
  uint64_t lowest = m_counter;
  for (int i = 0; i < kSlotCount; ++i) {
    if (m_used[i] && m_stamps[i] < lowest) {
      best = i;
      lowest = m_stamps[i];
    }
  }
  return best;
}

int CImageCache::FindSlot(const char* name) const {
  for (int i = 0; i < kSlotCount; ++i)
    if (m_used[i] && std::strcmp(m_names[i].GetString(), name) == 0) return i;
  return -1;
}

void CImageCache::FreeSlot(int slot) {
  m_textures[slot].Release();
  m_names[slot].Empty();
  m_stamps[slot] = 0;
  m_used[slot] = 0;
}

uint64_t CImageCache::GetLoadedBytes() const {
  uint64_t total = 0;
  for (int i = 0; i < kSlotCount; ++i)
    if (m_used[i]) total += TextureBytes(m_textures[i]);
  return total;
}

bool CImageCache::KeepWithinBudget(int slot) {
  if (TextureBytes(m_textures[slot]) > m_budget) return false;
  while (GetLoadedBytes() > m_budget) {
    // The new picture has the newest stamp, so another one always goes first.
    const int oldest = FindLeastRecentlyUsed();
    if (oldest < 0 || oldest == slot) return false;
    FreeSlot(oldest);
  }
  return true;
}

void CImageCache::ReleaseSlot(int slot) {
  if (slot >= 0 && slot < kSlotCount && m_used[slot]) FreeSlot(slot);
}

void CImageCache::ReleaseAll() {
  for (int i = 0; i < kSlotCount; ++i) FreeSlot(i);
}

bool CImageCache::LoadIntoSlot(int slot, const char* name) {
  if (!m_device || m_used[slot]) return false;
  CKMString archive = m_baseArchive;
  if (findPatchArchive) findPatchArchive(archive, name);
  if (m_loader->LoadKG(m_textures[slot], m_device, name, archive.GetString())) return true;
  return m_loader->LoadKG(m_textures[slot], m_device, name, m_fallbackArchive.GetString());
}

CDD9Texture* CImageCache::Load(const char* name) {
  if (!name || IsFailedName(name)) return &m_spare;
  int slot = FindSlot(name);
  if (slot >= 0) {
    m_stamps[slot] = m_counter++;
    return &m_textures[slot];
  }

  slot = -1;
  for (int i = 0; i < kSlotCount && slot < 0; ++i)
    if (!m_used[i]) slot = i;
  if (slot < 0) {
    slot = FindLeastRecentlyUsed();
    if (slot < 0) return &m_spare;
    ReleaseSlot(slot);
  }

  // A picture that cannot be loaded evicts one more picture per attempt, so it ends with an
  // empty cache before the name is given up.
  for (;;) {
    if (LoadIntoSlot(slot, name)) {
      m_names[slot] = name;
      m_used[slot] = 1;
      m_stamps[slot] = m_counter++;
      if (KeepWithinBudget(slot)) return &m_textures[slot];
      FreeSlot(slot);
      break;
    }
    slot = FindLeastRecentlyUsed();
    if (slot < 0) break;
    ReleaseSlot(slot);
  }
  m_failedNames.emplace_back(name);
  if (reportLoadFailure) reportLoadFailure(name);
  return &m_spare;
}

void CImageCache::ReleaseForDeviceChange() {
  for (CDD9Texture& t : m_textures) t.Release();
  m_spare.Release();
}

void CImageCache::RestoreAfterDeviceChange(CD3D9* device) {
  m_device = device;
  // After the first failure nothing more is tried; the slots not restored are freed, so that
  // the next request loads their pictures again instead of drawing a released texture.
  bool failed = false;
  for (int i = 0; i < kSlotCount; ++i) {
    if (!m_used[i]) continue;
    if (!failed && m_loader->Restore(m_textures[i], device)) continue;
    failed = true;
    FreeSlot(i);
  }
  m_spare.CreateClamped(device, 1, 1, false, false);
}

void CImageCache::Cleanup() {
  ReleaseAll();
  m_spare.Release();
  m_device = nullptr;
  m_baseArchive.Empty();
  ClearFailedImageNames();
}
