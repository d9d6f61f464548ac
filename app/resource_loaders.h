// ResourceLoaders: loading pictures, sounds and movies by table id or file name into the
// surfaces, image slots, sound channels and movie players of the application object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "app/draw_idle.h"
#include "app/draw_tables.h"
#include "app/image_cache.h"
#include "app/image_slots.h"
#include "app/language.h"
#include "app/movie_player.h"
#include "app/resource_media.h"
#include "app/resource_tables.h"
#include "app/sound_channels.h"
#include "app/system_data.h"
#include "app/system_error.h"
#include "foundation/km_string.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"
#include "media/graphics/picture_loader.h"
#include "media/movie/wm_reader.h"
#include "platform/window/window.h"

// What the loaders fill, held by the application object.
struct ResourceTargets {
  DrawGuarded<CD3D9>& d3d;
  WorkSurfaces& surfaces;
  ImageSlots& images;
  DrawGuarded<CFPKWMDX9Reader>& wmReader;  // the movie played as the background
  MoviePlayer& video;
  SoundChannels sound;
  uint8_t& movieBackground;  // set while the background is a movie of wmReader
  const plat::WindowHandle& mainWindow;
};

// What decides where and whether a load happens, and what it reports to.
struct ResourceLoadContext {
  // Read at every load, so that a recorder put in its place sees each one.
  ResourceMedia* const& media;
  const CKMString& installFolder;
  const int32_t& screenWidth;
  const int32_t& screenHeight;
  const uint8_t& useIma;     // the "ima" effects archive
  const SystemData& system;  // the channel switches
  PersistentValues& persistent;
  const uint8_t& replayMode;  // shown pictures are not marked as seen
  LanguageRecord* const& language;
  const SystemErrorBox& errors;
  DrawGuarded<CImageCache>& imageCache;
  const DrawGate& drawGate;
  // Resets the script viewport, which a new background picture or chip picture starts whole.
  std::function<void()> resetViewport;
};

class ResourceLoaders {
 public:
  ResourceLoaders(const ResourceTables& tables, const ResourceTargets& targets,
                  const ResourceLoadContext& context)
      : m_tables(tables), m_targets(targets), m_context(context) {}

  // Picture loaders wait for the draw thread first (the movie loader after its id check);
  // sound loaders never wait. A switched-off channel loads nothing and succeeds.
  bool LoadCG(int32_t id, int32_t index);
  // Has the picture file LoadCG would read for that id decoded ahead on the picture loader's
  // thread; nothing for any other kind of id. Never waits and never reports.
  void PrefetchCG(int32_t id);
  // The same for the KG sheet LoadImageSlot and the picture LoadChipPicture would read for that
  // name (the localized member first, as they read it); nothing for other kinds of file.
  void PrefetchImageSlot(const char* name, const char* archive);
  void PrefetchChipPicture(const char* name, const char* archive);
  bool LoadKG(int32_t id, int32_t slot);
  // archive null: "chip.fpk".
  bool LoadImageSlot(const char* name, int32_t slot, const char* archive);
  bool LoadFCG(int32_t id);
  bool LoadChipPicture(const char* name, const char* archive);
  bool LoadBGM(int32_t id);
  bool LoadSE(int32_t id);
  bool LoadSystemSE(int32_t id);
  bool LoadCV(int32_t character, int32_t voice, bool systemChannel);
  bool LoadBGCV(int32_t number);
  bool LoadVideo(int32_t id);
  bool LoadSpecialCG(int32_t id, int32_t index);

 private:
  // A sound channel filled from a table: its table, switch, archives and debug line.
  struct TableSoundLoad {
    CSoundWrap& channel;
    const ResourceEntry* table;
    size_t count;
    bool off;
    const char* base;    // the archive of code 0
    const char* second;  // the archive of code 1 and of unknown codes
    const char* logFormat;
  };
  bool LoadTableSound(const TableSoundLoad& load, int32_t id);
  const char* SeBaseArchive() const;
  // The install folder joined with the archive name; false when that does not fit.
  bool PicturePath(const CKMString& archive, char* path, size_t size) const;
  // The member and archive path of a table picture; false when it has none.
  bool CGSource(const ResourceEntry& entry, const char** name, char* path, size_t size) const;
  // Closes the movie background, resets the viewport and clears movieBackground.
  void ResetBackground(const DrawIdle& idle);
  bool LoadPictureOrKG(const DrawIdle& idle, CDD9Texture& texture, bool kg, const char* member,
                       const char* path);
  const char* Localize(const char* name, char* out, size_t size) const;

  const ResourceTables& m_tables;
  ResourceTargets m_targets;
  ResourceLoadContext m_context;
};
