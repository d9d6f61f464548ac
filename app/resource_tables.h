// ResourceTables: the resource tables, the replacement lists of the patch and content archives
// and the voice divisions, which it holds and reads, and the look-ups over them.
#pragma once

#include <cstdint>
#include <vector>

#include "app/decoration.h"
#include "app/draw_idle.h"
#include "app/image_cache.h"
#include "app/resource_table.h"
#include "app/startup_definition.h"
#include "app/system_data.h"
#include "foundation/km_string.h"
#include "foundation/km_string_u.h"

// The tables a ResourceTables holds, as the loaders and the screens read them.
struct ResourceTableSet {
  ResourceEntry (&chara)[kCharaTableSize];
  ResourceEntry (&image)[kImageTableSize];
  ResourceEntry (&se)[kSeTableSize];
  ResourceEntry (&bgm)[kBgmTableSize];
  ResourceEntry (&movie)[kMovieTableSize];
  std::vector<ReplaceEntry>& replaceList;
  std::vector<int32_t> (&voiceDivisions)[kVoiceCharacters];
};

class ResourceTables {
 public:
  // The table variants come from the system data; useIma selects the "ima" sound tables, and
  // narratorCharacter receives the narrator's id from the character table. The image cache's
  // archive names and the decoration definitions are set with the tables, so that they follow
  // the same replacement lists.
  ResourceTables(const uint8_t& useIma, int32_t& narratorCharacter, const SystemData& system,
                 const ContentTables& content, DrawGuarded<CImageCache>& imageCache,
                 std::vector<DecorationDef>& decorations, const DrawGate& drawGate)
      : m_useIma(useIma),
        m_narratorCharacter(narratorCharacter),
        m_system(system),
        m_content(content),
        m_imageCache(imageCache),
        m_decorations(decorations),
        m_drawGate(drawGate) {}

  // Reads the five tables and applies the replacement lists; false when a table file could not
  // be read (that table stays empty, the others are read).
  bool LoadTables();
  bool ApplyPatchReplaceLists();
  bool LoadReplaceList(const char* archive, int32_t code);
  // When a replacement list names the file, archive becomes the archive supplying it.
  bool FindPatchArchive(CKMString& archive, const char* name) const;
  bool LoadVoiceDivision();
  int32_t GetImageType(int32_t id) const;
  CKMString GetImageName(int32_t id) const;

  // The archive an entry's code names: base for code 0, the patch or a content slot's archive,
  // and second for code 1 and any unknown code.
  CKMString ArchiveForCode(int32_t code, const char* base, const char* second) const;

  const ResourceTableSet& Tables() const { return m_tables; }
  ResourceTables(const ResourceTables&) = delete;
  ResourceTables& operator=(const ResourceTables&) = delete;

 private:
  // A table file of "data.fpk" (or of the archive a replacement list names) as UTF-8 text.
  bool ReadTableText(const char* file, CKMStringU8& text) const;

  ResourceEntry m_chara[kCharaTableSize];
  ResourceEntry m_image[kImageTableSize];
  ResourceEntry m_se[kSeTableSize];
  ResourceEntry m_bgm[kBgmTableSize];
  ResourceEntry m_movie[kMovieTableSize];
  std::vector<ReplaceEntry> m_replaceList;
  std::vector<int32_t> m_voiceDivisions[kVoiceCharacters];
  ResourceTableSet m_tables{m_chara,       m_image,         m_se, m_bgm, m_movie,
                            m_replaceList, m_voiceDivisions};
  const uint8_t& m_useIma;
  int32_t& m_narratorCharacter;
  const SystemData& m_system;
  const ContentTables& m_content;
  DrawGuarded<CImageCache>& m_imageCache;
  std::vector<DecorationDef>& m_decorations;
  const DrawGate& m_drawGate;
};
