// CImageCache: the standing-character pictures kept loaded as textures, up to 20, keyed by file
// name; the one used longest ago makes room. Names that could not be loaded are remembered for the
// cache's life (the run's, for the application object's) so that a missing file costs one
// error box, not one per frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/km_string.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"

// How a cache slot gets its picture; tests put a counting or failing one in its place.
class ImageCacheLoader {
 public:
  virtual ~ImageCacheLoader() = default;
  virtual bool LoadKG(CDD9Texture& texture, CD3D9* device, const char* name, const char* archive);
  virtual bool Restore(CDD9Texture& texture, CD3D9* device);
};

class CImageCache {
 public:
  static constexpr int kSlotCount = 20;
  // Bytes the loaded pictures may take together: 90 pictures of the demo's largest (2560 x 720,
  // four bytes a pixel), with a fifth more for headroom. Beyond it the pictures used longest ago
  // make room; a picture that alone exceeds it is refused.
  static constexpr uint64_t kDefaultBudget = uint64_t(90) * 2560 * 720 * 4 * 6 / 5;

  CImageCache();
  ~CImageCache();
  CImageCache(const CImageCache&) = delete;
  CImageCache& operator=(const CImageCache&) = delete;

  // The texture of that picture, loaded when needed; never null (the spare stands for no
  // picture). Runs on the game thread (snapshot) and on the draw thread (composition), never on
  // both at once: the cache has no lock.
  CDD9Texture* Load(const char* name);
  void ReleaseAll();
  void ReleaseSlot(int slot);
  // The slot in use with the oldest stamp (the lower slot on a tie), or -1.
  int FindLeastRecentlyUsed() const;

  // Graphics start-up and device re-creation hand the device over; null after clean-up.
  void SetDevice(CD3D9* device) { m_device = device; }
  // Where pictures are read: the base archive (after the patch look-up), then the fallback
  // (empty: plain files). Set by the table load while no draw thread runs.
  void SetArchives(const char* base, const char* fallback);
  // Before the old device goes: every texture is released, names, stamps and marks stay.
  void ReleaseForDeviceChange();
  // After the new device is made: the slots in use are restored in slot order until the first
  // that fails (that one and the rest are freed), and the spare becomes a 1x1 texture.
  void RestoreAfterDeviceChange(CD3D9* device);
  // Clean-up: every slot freed, the spare released, device and base archive cleared, and the
  // failed names forgotten.
  void Cleanup();
  // Gives every name that could not be loaded another try.
  void ClearFailedImageNames();

  // Replaces the archive name when a patch or content archive supplies the file; empty: none.
  std::function<bool(CKMString& archive, const char* name)> findPatchArchive;
  // Shows the one error box of a picture that cannot be loaded.
  std::function<void(const char* name)> reportLoadFailure;
  // Null restores the loader that reads KG members.
  void SetLoader(ImageCacheLoader* loader);
  void SetBudget(uint64_t bytes) { m_budget = bytes; }
  // Bytes of the pictures loaded now.
  uint64_t GetLoadedBytes() const;

  // Read by tests and by the drawing of missing pictures.
  CDD9Texture* GetSpare() { return &m_spare; }
  CDD9Texture* GetSlotTexture(int slot) { return &m_textures[slot]; }
  bool IsSlotUsed(int slot) const { return m_used[slot] != 0; }
  const CKMString& GetSlotName(int slot) const { return m_names[slot]; }
  uint64_t GetStamp(int slot) const { return m_stamps[slot]; }
  uint64_t GetCounter() const { return m_counter; }
  CD3D9* GetDevice() const { return m_device; }
  const CKMString& GetBaseArchive() const { return m_baseArchive; }
  const CKMString& GetFallbackArchive() const { return m_fallbackArchive; }

 private:
  bool IsFailedName(const char* name) const;
  bool LoadIntoSlot(int slot, const char* name);
  int FindSlot(const char* name) const;
  void FreeSlot(int slot);
  // Makes room for the picture just loaded into the slot; false when it alone is too large.
  bool KeepWithinBudget(int slot);

  CDD9Texture m_textures[kSlotCount];
  uint8_t m_used[kSlotCount] = {};
  CKMString m_names[kSlotCount];
  // 64-bit so that a run never wraps the counter below the stamps it handed out.
  uint64_t m_stamps[kSlotCount] = {};
  uint64_t m_counter = 0;
  CD3D9* m_device = nullptr;
  CKMString m_baseArchive;
  CKMString m_fallbackArchive;
  CDD9Texture m_spare;
  std::vector<CKMString> m_failedNames;
  ImageCacheLoader m_ownLoader;  // reads KG members
  ImageCacheLoader* m_loader;
  uint64_t m_budget = kDefaultBudget;
};
