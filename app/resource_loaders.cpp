// Loading pictures, sounds and movies by table id or file name into the surfaces, image slots,
// sound channels and movie players of the application object.
#include "app/resource_loaders.h"

#include <cstring>
#include <string>

#include "foundation/format.h"
#include "foundation/util.h"
#include "platform/text/ascii.h"

namespace {

// Turns a table id or file name into a member name and an archive, and passes both to
// m_context.media, which fills the surface, slot, channel or player. Loads that write to something
// the draw thread uses first take a DrawIdle from the draw gate; that token opens the guarded
// targets through Edit and At. Sound loads go straight to their channel. The prefetch methods
// resolve names the same way as the matching loads, so the picture decoded ahead is the one asked
// for later. Results are plain bools, and only some of the failures also show an error box.
constexpr char kChipArchive[] = "chip.fpk";
constexpr char kMovieArchive[] = "movie.fpk";

bool IsPictureExtension(const char* ext) {
  return plat::ascii_equal_nocase(ext, ".bmp") || plat::ascii_equal_nocase(ext, ".jpg") ||
         plat::ascii_equal_nocase(ext, ".png");
}

}  // namespace

bool ResourceLoaders::PicturePath(const CKMString& archive, char* path, size_t size) const {
  PathJoin(path, size, m_context.installFolder.GetString(), archive.GetString());
  // An empty path would read loose files: a path that does not fit loads nothing instead.
  return path[0] != 0;
}

// LoadCG and LoadChipPicture call this before they check their arguments, so even a rejected
// request ends the movie background and resets the viewport.
void ResourceLoaders::ResetBackground(const DrawIdle& idle) {
  CFPKWMDX9Reader& reader = m_targets.wmReader.Edit(idle);
  reader.Close();
  // The qualified name runs the base reader's own Close, which a plain call on the derived reader
  // would not select.
  reader.CFPKWMReader::Close();
  m_context.resetViewport();
  m_targets.movieBackground = 0;
}

bool ResourceLoaders::LoadPictureOrKG(const DrawIdle& idle, CDD9Texture& texture, bool kg,
                                      const char* member, const char* path) {
  CD3D9* device = &m_targets.d3d.Edit(idle);
  return kg ? m_context.media->LoadKG(texture, device, member, path)
            : m_context.media->LoadPicture(texture, device, member, path);
}

// The order is wait, reset the background, check the ranges, then fill a plain colour or load by
// the type of the table entry. A movie entry leaves the surface alone and starts the background
// reader instead.
bool ResourceLoaders::LoadCG(int32_t id, int32_t index) {
  const DrawIdle idle = m_context.drawGate.Wait();
  ResetBackground(idle);

  // Compared unsigned, so that a negative index or id from a script or a save never reaches
  // before a table.
  const bool plain = id == kBlackImageId || id == kWhiteImageId;
  // As unsigned, -1 becomes 4294967295 and fails the same test as an index that is too large. The
  // two plain ids skip the table test because they return before the table is read.
  if (uint32_t(index) >= kSurfaceCount || (!plain && uint32_t(id) >= kImageTableSize)) {
    m_context.errors.ShowByKey("fileCGIDOutofBounds", id, index);
    return false;
  }
  CDD9Surface& surface = m_targets.surfaces.At(idle, size_t(index));
  if (plain) {
    surface.Release();
    // A surface outside system memory is tried first; system memory is the fallback when that
    // cannot be created.
    if (!m_context.media->CreateSurface(surface, &m_targets.d3d.Edit(idle), m_context.screenWidth,
                                        m_context.screenHeight, false))
      m_context.media->CreateSurface(surface, &m_targets.d3d.Edit(idle), m_context.screenWidth,
                                     m_context.screenHeight, true);
    surface.Fill(id == kBlackImageId ? 0x000000 : 0xFFFFFF, 0);
    return true;
  }
  // Marked before the load, so the result of the load has no influence on the flag. The plain
  // colours have already returned and are not recorded.
  if (!m_context.replayMode) m_context.persistent.cgSeen[size_t(id)] = 1;

  const ResourceEntry& entry = m_tables.Tables().image[id];
  const char* name = "";
  char path[kMaxPath] = "";
  // Fails only when an archive is named and its path does not fit. This comes before the type
  // switch, so no error box appears.
  if (!CGSource(entry, &name, path, sizeof path)) return false;
  switch (entry.type) {
    case kResourceNone:
      m_context.errors.ShowByKey("fileInvalidCGID", id);
      return false;
    case kResourceKG:
      m_context.errors.ShowByKey("fileNotCGButKG", id);
      return false;
    case kResourcePicture:
      if (m_context.media->LoadSurface(surface, &m_targets.d3d.Edit(idle), name, path, false))
        return true;
      // Only a lack of video memory is worth another try; a missing or unreadable file would fail
      // again. The result must be read before another device call can replace it.
      if (m_targets.d3d->m_lastResult.load() != plat::gpu::kOutOfVideoMemory) return false;
      // Gives up the cached pictures to make room, then repeats the same load. Only if that fails
      // too does the picture go to system memory.
      m_context.imageCache.Edit(idle).ReleaseAll();
      if (m_context.media->LoadSurface(surface, &m_targets.d3d.Edit(idle), name, path, false))
        return true;
      return m_context.media->LoadSurface(surface, &m_targets.d3d.Edit(idle), name, path, true);
    case kResourceMovieBackground: {
      CFPKWMDX9Reader& reader = m_targets.wmReader.Edit(idle);
      reader.CFPKWMReader::Close();
      reader.m_device = &m_targets.d3d.Edit(idle);
      // The movie is opened by its name alone; the archive path built above is not used here.
      if (plat::gpu::failed(m_context.media->OpenMovieBackground(reader, name))) {
        m_context.errors.ShowByKey("fileLoadBGMVFailure", id, name);
        return false;
      }
      // Only a movie loaded for index 0 loops; for other surfaces it is started without looping.
      m_context.media->StartMovieBackground(reader, index == 0);
      // Set only once the reader has opened. After a failed open it keeps the 0 that
      // ResetBackground wrote.
      m_targets.movieBackground = 1;
      return true;
    }
    default:
      m_context.errors.ShowByKey("fileInvalidCGType", id);
      return false;
  }
}

// An entry without an archive succeeds with an empty path, which means a loose file. That differs
// from a path that does not fit, which fails so that it is not mistaken for a loose file.
bool ResourceLoaders::CGSource(const ResourceEntry& entry, const char** name, char* path,
                               size_t size) const {
  *name = entry.name.GetString() ? entry.name.GetString() : "";
  const CKMString archive = m_tables.ArchiveForCode(entry.archiveCode, "cg.fpk", "cg2.fpk");
  path[0] = 0;
  return archive.IsEmpty() || PicturePath(archive, path, size);
}

// Goes through CGSource like LoadCG, so both name the same member and path. It neither marks the
// picture as seen nor touches the background.
void ResourceLoaders::PrefetchCG(int32_t id) {
  if (uint32_t(id) >= kImageTableSize) return;
  const ResourceEntry& entry = m_tables.Tables().image[id];
  if (entry.type != kResourcePicture) return;
  const char* name = "";
  char path[kMaxPath];
  if (CGSource(entry, &name, path, sizeof path)) CPictureLoader::Request(name, path);
}

void ResourceLoaders::PrefetchImageSlot(const char* name, const char* archiveName) {
  if (!name) return;
  char ext[kMaxPath];
  GetExtension(name, ext, sizeof ext);
  // LoadImageSlot also takes .bmp, .jpg and .png, but those are not requested ahead here.
  if (!plat::ascii_equal_nocase(ext, ".kg")) return;
  CKMString archive = archiveName ? archiveName : kChipArchive;
  m_tables.FindPatchArchive(archive, name);
  char path[kMaxPath], localized[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return;
  // The localized name is the first choice, and the name as written goes along as the last
  // argument, matching the two attempts of LoadImageSlot.
  CPictureLoader::Request(Localize(name, localized, sizeof localized), path, PictureKind::kKG,
                          name);
}

// Has no extension test, just as LoadChipPicture has none.
void ResourceLoaders::PrefetchChipPicture(const char* name, const char* archiveName) {
  if (!name) return;
  CKMString archive = archiveName ? archiveName : kChipArchive;
  m_tables.FindPatchArchive(archive, name);
  char path[kMaxPath], localized[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return;
  CPictureLoader::Request(Localize(name, localized, sizeof localized), path, PictureKind::kImage,
                          name);
}

// Takes ordinary pictures as well as KG entries; the entry's type picks the reader. Unlike LoadCG
// it leaves the movie background and the seen flags alone.
bool ResourceLoaders::LoadKG(int32_t id, int32_t slot) {
  const DrawIdle idle = m_context.drawGate.Wait();
  if (uint32_t(id) >= kImageTableSize || uint32_t(slot) >= kImageSlotCount) {
    m_context.errors.ShowByKey("fileKGIDOutofBounds", id, slot);
    return false;
  }
  const ResourceEntry& entry = m_tables.Tables().image[id];
  const CKMString archive = m_tables.ArchiveForCode(entry.archiveCode, "cg.fpk", "cg2.fpk");
  char path[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return false;
  switch (entry.type) {
    case kResourceNone:
      m_context.errors.ShowByKey("fileInvalidKGID", id);
      return false;
    case kResourcePicture:
    case kResourceKG:
      return LoadPictureOrKG(idle, m_targets.images.At(idle, size_t(slot)),
                             entry.type == kResourceKG, entry.name.GetString(), path);
    default:
      m_context.errors.ShowByKey("fileInvalidKGType", id);
      return false;
  }
}

// Here the file extension, not a table type, decides between the KG and the picture reader. An
// extension that is neither fails without an error box.
bool ResourceLoaders::LoadImageSlot(const char* name, int32_t slot, const char* archiveName) {
  const DrawIdle idle = m_context.drawGate.Wait();
  if (!name || uint32_t(slot) >= kImageSlotCount) {
    m_context.errors.ShowByKey("fileTexNoOutofBounds", slot, int32_t(kImageSlotCount));
    return false;
  }
  char ext[kMaxPath];
  GetExtension(name, ext, sizeof ext);
  const bool kg = plat::ascii_equal_nocase(ext, ".kg");
  if (!kg && !IsPictureExtension(ext)) return false;
  CKMString archive = archiveName ? archiveName : kChipArchive;
  // The patch lookup uses the name as written, before localizing, so both attempts below read from
  // the same archive.
  m_tables.FindPatchArchive(archive, name);
  char path[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return false;
  char localized[kMaxPath];
  CDD9Texture& texture = m_targets.images.At(idle, size_t(slot));
  // The plain name is tried only when the localized one fails.
  return LoadPictureOrKG(idle, texture, kg, Localize(name, localized, sizeof localized), path) ||
         LoadPictureOrKG(idle, texture, kg, name, path);
}

// The target is fixed to the face slot. The entry's archive code is not consulted: the search
// starts from fcg.fpk, and the name is not localized.
bool ResourceLoaders::LoadFCG(int32_t id) {
  const DrawIdle idle = m_context.drawGate.Wait();
  if (uint32_t(id) >= kImageTableSize) {
    m_context.errors.ShowByKey("fileFCGIDOutofBounds", id);
    return false;
  }
  const ResourceEntry& entry = m_tables.Tables().image[id];
  const char* name = entry.name.GetString() ? entry.name.GetString() : "";
  CKMString archive = "fcg.fpk";
  m_tables.FindPatchArchive(archive, name);
  char path[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return false;
  switch (entry.type) {
    case kResourceNone:
      m_context.errors.ShowByKey("fileInvalidCGID", id);
      return false;
    case kResourcePicture:
    case kResourceKG:
      return LoadPictureOrKG(idle, m_targets.images.At(idle, kFaceSlot), entry.type == kResourceKG,
                             name, path);
    default:
      m_context.errors.ShowByKey("fileInvalidFCGType", "");
      return false;
  }
}

// Fills work surface 0, the one LoadCG uses for index 0, so it has to end a movie background
// first. It has no retry in system memory.
bool ResourceLoaders::LoadChipPicture(const char* name, const char* archiveName) {
  const DrawIdle idle = m_context.drawGate.Wait();
  ResetBackground(idle);
  if (!name) return false;
  CKMString archive = archiveName ? archiveName : kChipArchive;
  m_tables.FindPatchArchive(archive, name);
  char path[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return false;
  char localized[kMaxPath];
  CDD9Surface& picture = m_targets.surfaces.At(idle, 0);
  return m_context.media->LoadSurface(picture, &m_targets.d3d.Edit(idle),
                                      Localize(name, localized, sizeof localized), path, false) ||
         m_context.media->LoadSurface(picture, &m_targets.d3d.Edit(idle), name, path, false);
}

// The old sound is released first, so it is gone whatever the outcome. The id is checked before
// the switch: a bad id fails even on a switched-off channel, while a valid one then counts as
// loaded.
bool ResourceLoaders::LoadTableSound(const TableSoundLoad& load, int32_t id) {
  load.channel.Release();
  if (uint32_t(id) >= load.count) return false;
  if (load.off) return true;
  const ResourceEntry& entry = load.table[id];
  if (entry.name.IsEmpty()) return false;
  const CKMString archive = m_tables.ArchiveForCode(entry.archiveCode, load.base, load.second);
  DebugLog(load.logFormat, id, entry.name.GetString());
  // The archive goes on by its bare name, without the install folder that PicturePath puts before
  // picture archives.
  return m_context.media->LoadSound(load.channel, &m_targets.sound.soundDevice,
                                    entry.name.GetString(), archive.GetString());
}

bool ResourceLoaders::LoadBGM(int32_t id) {
  // The braces fill TableSoundLoad in the order of its fields. The base and second archives are
  // both plain strings, so swapping them would still compile.
  return LoadTableSound(
      {m_targets.sound.bgm, m_tables.Tables().bgm, kBgmTableSize, m_context.system.bgmOff != 0,
       "bgm.fpk", "bgm2.fpk", "INFO: LoadBGM %2d %s\n"},
      id);
}

bool ResourceLoaders::LoadSE(int32_t id) {
  return LoadTableSound(
      {m_targets.sound.se, m_tables.Tables().se, kSeTableSize, m_context.system.seOff != 0,
       SeBaseArchive(), "se.fpk", "INFO: LoadSE %2d %s\n"},
      id);
}

// Shares the table and archives of LoadSE but has its own channel and switch, so loading a system
// sound does not replace the effect held in se.
bool ResourceLoaders::LoadSystemSE(int32_t id) {
  return LoadTableSound(
      {m_targets.sound.systemSe, m_tables.Tables().se, kSeTableSize,
       m_context.system.systemSeOff != 0, SeBaseArchive(), "se.fpk", "INFO: LoadSE %2d %s\n"},
      id);
}

// With useIma set, an Ogg entry of code 0 comes from se2.fpk and a code 1 entry from se.fpk;
// without it both come from se.fpk.
const char* ResourceLoaders::SeBaseArchive() const {
  return m_context.useIma ? "se2.fpk" : "se.fpk";
}

// The switch is tested before the character, so a switched-off channel succeeds for any character.
// The system channel is the one LoadSystemSE fills, so each replaces the other's sound.
bool ResourceLoaders::LoadCV(int32_t character, int32_t voice, bool systemChannel) {
  if (systemChannel ? m_context.system.systemSeOff : m_context.system.voiceOff) return true;
  // A character outside the voice tables, negative ones included, has no voice.
  if (uint32_t(character) >= uint32_t(kVoiceCharacters)) return false;
  // With divisions 100 and 200, character 3 and voice 150, one division is passed: part 1, archive
  // CV03_1.FPK, member 0150.ogg. Voice 50 lies before the first division and is read from
  // CV03.FPK.
  const int32_t part = GetVoicePart(m_tables.Tables().voiceDivisions[character], voice);
  char archive[32], member[32], localized[kMaxPath];
  if (part == 0) {
    FormatString(archive, sizeof archive, "CV%02d.FPK", character);
  } else {
    FormatString(archive, sizeof archive, "CV%02d_%d.FPK", character, part);
  }
  FormatString(member, sizeof member, "%04d.ogg", voice);
  const char* first = Localize(member, localized, sizeof localized);
  // The cast gives both list elements the same type; without it the type of the list could not be
  // deduced.
  for (const char* m : {first, static_cast<const char*>(member)}) {
    const bool ok = systemChannel
                        ? m_context.media->LoadSound(m_targets.sound.systemSe,
                                                     &m_targets.sound.soundDevice, m, archive)
                        : m_context.media->LoadVoice(m_targets.sound.cv,
                                                     &m_targets.sound.soundDevice, m, archive);
    if (ok) return true;
  }
  m_context.errors.ShowByKey("fileLoadCVFailure", character, voice, part);
  return false;
}

// There is no table behind these numbers: 7 simply reads 0007.ogg, and a number without a file
// shows up as a failed load.
bool ResourceLoaders::LoadBGCV(int32_t number) {
  if (m_context.system.bgcvOff) return true;
  char member[32], localized[kMaxPath];
  FormatString(member, sizeof member, "%04d.ogg", number);
  CKMString archive = "bgcv.fpk";
  m_tables.FindPatchArchive(archive, member);
  const char* first = Localize(member, localized, sizeof localized);
  if (m_context.media->LoadSound(m_targets.sound.bgcv, &m_targets.sound.soundDevice, first,
                                 archive.GetString()) ||
      m_context.media->LoadSound(m_targets.sound.bgcv, &m_targets.sound.soundDevice, member,
                                 archive.GetString()))
    return true;
  m_context.errors.ShowByKey("fileLoadBGCVFailure", number);
  return false;
}

bool ResourceLoaders::LoadVideo(int32_t id) {
  // Checked before the wait, so a bad id neither holds up the caller nor closes the current movie.
  if (uint32_t(id) >= kMovieTableSize) return false;
  const DrawIdle idle = m_context.drawGate.Wait();
  CVMRVideo& player = m_targets.video.Edit(idle);
  player.Close();
  player.m_device = &m_targets.d3d.Edit(idle);
  player.m_window = m_targets.mainWindow;
  const ResourceEntry& entry = m_tables.Tables().movie[id];
  // By now the player is closed, so an entry without a name still ends the previous movie.
  if (entry.name.IsEmpty()) return false;
  const char* name = entry.name.GetString();
  DebugLog("INFO: LoadVideo %02d %s\n", id, name);
  char localName[kMaxPath], localArchive[kMaxPath];
  const char* member = Localize(name, localName, sizeof localName);
  // Only the archive falls back to its plain name; both attempts use the localized member.
  return m_context.media->OpenVideo(player, member,
                                    Localize(kMovieArchive, localArchive, sizeof localArchive)) ||
         m_context.media->OpenVideo(player, member, kMovieArchive);
}

// Loads nothing for an id of 0 or more: it only marks the picture as seen and succeeds, even when
// the id lies beyond the table.
bool ResourceLoaders::LoadSpecialCG(int32_t id, int32_t index) {
  if (id < 0) {
    // Index 6 sends a negative id to surface 0, where LoadCG accepts it only if it is one of the
    // plain colour ids.
    if (index == 6) return LoadCG(id, 0);
    char text[256];
    FormatString(text, sizeof text, "立ちキャラに特殊CGが指定された\nIndex:%d\nNo:%08x", index, id);
    m_context.errors.Show(text);
    return false;
  }
  if (!m_context.replayMode && uint32_t(id) < kImageTableSize)
    m_context.persistent.cgSeen[size_t(id)] = 1;
  return true;
}

// The language is held by reference, so a change applies from the next load. The result may lie in
// out, which must live as long as the result is used.
const char* ResourceLoaders::Localize(const char* name, char* out, size_t size) const {
  return LocalizeFileName(m_context.language, name, out, size);
}
