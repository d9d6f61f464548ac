// Loading pictures, sounds and movies by table id or file name into the surfaces, image slots,
// sound channels and movie players of the application object.
#include <cstring>
#include <string>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "foundation/format.h"
#include "foundation/util.h"
#include "platform/text/ascii.h"

namespace {

constexpr char kChipArchive[] = "chip.fpk";
constexpr char kMovieArchive[] = "movie.fpk";

bool IsPictureExtension(const char* ext) {
  return plat::ascii_equal_nocase(ext, ".bmp") || plat::ascii_equal_nocase(ext, ".jpg") ||
         plat::ascii_equal_nocase(ext, ".png");
}

}  // namespace

void CQuillon::WaitForDrawThreadIdle(int32_t) const {
  WaitForDrawThread();
}

CKMString CQuillon::ArchiveForCode(int32_t code, const char* base, const char* second) const {
  if (code == kArchiveBase) return base;
  if (code == kArchivePatch) return content.patchArchive;
  if (code >= kArchiveFirstDlc && code < kArchiveFirstDlc + kDlcSlots)
    return GetDlcArchivePath(code - kArchiveFirstDlc);
  return second;
}

bool CQuillon::PicturePath(const CKMString& archive, char* path, size_t size) const {
  PathJoin(path, size, env.installFolder.GetString(), archive.GetString());
  // An empty path would read loose files: a path that does not fit loads nothing instead.
  return path[0] != 0;
}

void CQuillon::ResetBackground() {
  wmReader.Close();
  wmReader.CFPKWMReader::Close();
  ResetViewport();
  movieBackground = 0;
}

bool CQuillon::LoadPictureOrKG(CDD9Texture& texture, bool kg, const char* member,
                               const char* path) {
  return kg ? media->LoadKG(texture, &d3d, member, path)
            : media->LoadPicture(texture, &d3d, member, path);
}

bool CQuillon::LoadCG(int32_t id, int32_t index) {
  const DrawIdle idle = WaitForDrawThread();
  ResetBackground();

  // Compared unsigned, so that a negative index or id from a script or a save never reaches
  // before a table.
  const bool plain = id == kBlackImageId || id == kWhiteImageId;
  if (uint32_t(index) >= kSurfaceCount || (!plain && uint32_t(id) >= kImageTableSize)) {
    ShowSystemErrorByKey("fileCGIDOutofBounds", id, index);
    return false;
  }
  CDD9Surface& surface = surfaces.At(idle, size_t(index));
  if (plain) {
    surface.Release();
    if (!media->CreateSurface(surface, &d3d, env.screenWidth, env.screenHeight, false))
      media->CreateSurface(surface, &d3d, env.screenWidth, env.screenHeight, true);
    surface.Fill(id == kBlackImageId ? 0x000000 : 0xFFFFFF, 0);
    return true;
  }
  if (!replayMode) persistent.imageSeen[size_t(id)] = 1;

  const ResourceEntry& entry = imageTable[id];
  const char* name = entry.name.GetString() ? entry.name.GetString() : "";
  const CKMString archive = ArchiveForCode(entry.archiveCode, "cg.fpk", "cg2.fpk");
  char path[kMaxPath] = "";
  if (!archive.IsEmpty() && !PicturePath(archive, path, sizeof path)) return false;
  switch (entry.type) {
    case kResourceNone:
      ShowSystemErrorByKey("fileInvalidCGID", id);
      return false;
    case kResourceKG:
      ShowSystemErrorByKey("fileNotCGButKG", id);
      return false;
    case kResourcePicture:
      if (media->LoadSurface(surface, &d3d, name, path, false)) return true;
      if (d3d.m_lastResult.load() != plat::gpu::kOutOfVideoMemory) return false;
      imageCache.Edit(idle).ReleaseAll();
      if (media->LoadSurface(surface, &d3d, name, path, false)) return true;
      return media->LoadSurface(surface, &d3d, name, path, true);
    case kResourceMovieBackground: {
      wmReader.CFPKWMReader::Close();
      wmReader.m_device = &d3d;
      if (plat::gpu::failed(media->OpenMovieBackground(wmReader, name))) {
        ShowSystemErrorByKey("fileLoadBGMVFailure", id, name);
        return false;
      }
      media->StartMovieBackground(wmReader, index == 0);
      movieBackground = 1;
      return true;
    }
    default:
      ShowSystemErrorByKey("fileInvalidCGType", id);
      return false;
  }
}

bool CQuillon::LoadKG(int32_t id, int32_t slot) {
  const DrawIdle idle = WaitForDrawThread();
  if (uint32_t(id) >= kImageTableSize || uint32_t(slot) >= kImageSlotCount) {
    ShowSystemErrorByKey("fileKGIDOutofBounds", id, slot);
    return false;
  }
  const ResourceEntry& entry = imageTable[id];
  const CKMString archive = ArchiveForCode(entry.archiveCode, "cg.fpk", "cg2.fpk");
  char path[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return false;
  switch (entry.type) {
    case kResourceNone:
      ShowSystemErrorByKey("fileInvalidKGID", id);
      return false;
    case kResourcePicture:
    case kResourceKG:
      return LoadPictureOrKG(images.At(idle, size_t(slot)), entry.type == kResourceKG,
                             entry.name.GetString(), path);
    default:
      ShowSystemErrorByKey("fileInvalidKGType", id);
      return false;
  }
}

bool CQuillon::LoadImageSlot(const char* name, int32_t slot, const char* archiveName) {
  const DrawIdle idle = WaitForDrawThread();
  if (!name || uint32_t(slot) >= kImageSlotCount) {
    ShowSystemErrorByKey("fileTexNoOutofBounds", slot, int32_t(kImageSlotCount));
    return false;
  }
  char ext[kMaxPath];
  GetExtension(name, ext, sizeof ext);
  const bool kg = plat::ascii_equal_nocase(ext, ".kg");
  if (!kg && !IsPictureExtension(ext)) return false;
  CKMString archive = archiveName ? archiveName : kChipArchive;
  FindPatchArchive(archive, name);
  char path[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return false;
  char localized[kMaxPath];
  CDD9Texture& texture = images.At(idle, size_t(slot));
  return LoadPictureOrKG(texture, kg, LocalizeFileName(name, localized, sizeof localized), path) ||
         LoadPictureOrKG(texture, kg, name, path);
}

bool CQuillon::LoadFCG(int32_t id) {
  const DrawIdle idle = WaitForDrawThread();
  if (uint32_t(id) >= kImageTableSize) {
    ShowSystemErrorByKey("fileFCGIDOutofBounds", id);
    return false;
  }
  const ResourceEntry& entry = imageTable[id];
  const char* name = entry.name.GetString() ? entry.name.GetString() : "";
  CKMString archive = "fcg.fpk";
  FindPatchArchive(archive, name);
  char path[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return false;
  switch (entry.type) {
    case kResourceNone:
      ShowSystemErrorByKey("fileInvalidCGID", id);
      return false;
    case kResourcePicture:
    case kResourceKG:
      return LoadPictureOrKG(images.At(idle, kFaceSlot), entry.type == kResourceKG, name, path);
    default:
      ShowSystemErrorByKey("fileInvalidFCGType", "");
      return false;
  }
}

bool CQuillon::LoadChipPicture(const char* name, const char* archiveName) {
  const DrawIdle idle = WaitForDrawThread();
  ResetBackground();
  if (!name) return false;
  CKMString archive = archiveName ? archiveName : kChipArchive;
  FindPatchArchive(archive, name);
  char path[kMaxPath];
  if (!PicturePath(archive, path, sizeof path)) return false;
  char localized[kMaxPath];
  CDD9Surface& picture = surfaces.At(idle, 0);
  return media->LoadSurface(picture, &d3d, LocalizeFileName(name, localized, sizeof localized),
                            path, false) ||
         media->LoadSurface(picture, &d3d, name, path, false);
}

bool CQuillon::LoadTableSound(const TableSoundLoad& load, int32_t id) {
  load.channel.Release();
  if (uint32_t(id) >= load.count) return false;
  if (load.off) return true;
  const ResourceEntry& entry = load.table[id];
  if (entry.name.IsEmpty()) return false;
  const CKMString archive = ArchiveForCode(entry.archiveCode, load.base, load.second);
  DebugLog(load.logFormat, id, entry.name.GetString());
  return media->LoadSound(load.channel, &soundDevice, entry.name.GetString(), archive.GetString());
}

bool CQuillon::LoadBGM(int32_t id) {
  return LoadTableSound({bgm, bgmTable, kBgmTableSize, system.bgmOff != 0, "bgm.fpk", "bgm2.fpk",
                         "INFO: LoadBGM %2d %s\n"},
                        id);
}

bool CQuillon::LoadSE(int32_t id) {
  return LoadTableSound({se, seTable, kSeTableSize, system.seOff != 0, SeBaseArchive(), "se.fpk",
                         "INFO: LoadSE %2d %s\n"},
                        id);
}

bool CQuillon::LoadSystemSE(int32_t id) {
  return LoadTableSound({systemSe, seTable, kSeTableSize, system.systemSeOff != 0, SeBaseArchive(),
                         "se.fpk", "INFO: LoadSE %2d %s\n"},
                        id);
}

const char* CQuillon::SeBaseArchive() const {
  return env.useIma ? "se2.fpk" : "se.fpk";
}

bool CQuillon::LoadCV(int32_t character, int32_t voice, bool systemChannel) {
  if (systemChannel ? system.systemSeOff : system.voiceOff) return true;
  // A character outside the voice tables, negative ones included, has no voice.
  if (uint32_t(character) >= uint32_t(kVoiceCharacters)) return false;
  const int32_t part = GetVoicePart(voiceDivisions[character], voice);
  char archive[32], member[32], localized[kMaxPath];
  if (part == 0) {
    FormatString(archive, sizeof archive, "CV%02d.FPK", character);
  } else {
    FormatString(archive, sizeof archive, "CV%02d_%d.FPK", character, part);
  }
  FormatString(member, sizeof member, "%04d.ogg", voice);
  const char* first = LocalizeFileName(member, localized, sizeof localized);
  for (const char* m : {first, static_cast<const char*>(member)}) {
    const bool ok = systemChannel ? media->LoadSound(systemSe, &soundDevice, m, archive)
                                  : media->LoadVoice(cv, &soundDevice, m, archive);
    if (ok) return true;
  }
  ShowSystemErrorByKey("fileLoadCVFailure", character, voice, part);
  return false;
}

bool CQuillon::LoadBGCV(int32_t number) {
  if (system.bgcvOff) return true;
  char member[32], localized[kMaxPath];
  FormatString(member, sizeof member, "%04d.ogg", number);
  CKMString archive = "bgcv.fpk";
  FindPatchArchive(archive, member);
  const char* first = LocalizeFileName(member, localized, sizeof localized);
  if (media->LoadSound(bgcv, &soundDevice, first, archive.GetString()) ||
      media->LoadSound(bgcv, &soundDevice, member, archive.GetString()))
    return true;
  ShowSystemErrorByKey("fileLoadBGCVFailure", number);
  return false;
}

bool CQuillon::LoadVideo(int32_t id) {
  if (uint32_t(id) >= kMovieTableSize) return false;
  WaitForDrawThread();
  video.Close();
  video.m_device = &d3d;
  video.m_window = mainWindow;
  const ResourceEntry& entry = movieTable[id];
  if (entry.name.IsEmpty()) return false;
  const char* name = entry.name.GetString();
  DebugLog("INFO: LoadVideo %02d %s\n", id, name);
  char localName[kMaxPath], localArchive[kMaxPath];
  const char* member = LocalizeFileName(name, localName, sizeof localName);
  return media->OpenVideo(video, member,
                          LocalizeFileName(kMovieArchive, localArchive, sizeof localArchive)) ||
         media->OpenVideo(video, member, kMovieArchive);
}

bool CQuillon::LoadSpecialCG(int32_t id, int32_t index) {
  WaitForDrawThread();
  if (id < 0) {
    if (index == 6) return LoadCG(id, 0);
    char text[256];
    FormatString(text, sizeof text, "立ちキャラに特殊CGが指定された\nIndex:%d\nNo:%08x", index, id);
    ShowSystemError(text);
    return false;
  }
  if (!replayMode && uint32_t(id) < kImageTableSize) persistent.imageSeen[size_t(id)] = 1;
  return true;
}
