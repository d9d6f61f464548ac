// Loading the resource tables, the replacement lists of the patch and content archives and the
// voice divisions, and the look-ups over them.
#include "app/resource_tables.h"

#include <string>

#include "platform/text/ascii.h"

namespace {

constexpr char kDataArchive[] = "data.fpk";

template <size_t N>
void ResetTable(ResourceEntry (&table)[N]) {
  for (ResourceEntry& e : table) {
    e.name.Empty();
    e.type = kResourceNone;
    e.archiveCode = kArchiveBase;
  }
}

// The id a replacement names in a table of count entries, or -1.
int32_t FindReplaced(const ResourceNameMap& names, const CKMString& name, size_t count) {
  std::string key(name.GetString());
  plat::ascii_upper_in_place(key);
  auto it = names.find(key);
  if (it == names.end() || it->second < 0 || size_t(it->second) >= count) return -1;
  return it->second;
}

}  // namespace

bool ResourceTables::ReadTableText(const char* file, CKMStringU8& text) const {
  CKMString archive = kDataArchive;
  FindPatchArchive(archive, file);
  return text.LoadFromArchive(file, archive.GetString());
}

bool ResourceTables::LoadTables() {
  ResetTable(m_tables.chara);
  ResetTable(m_tables.image);
  ResetTable(m_tables.se);
  ResetTable(m_tables.bgm);
  ResetTable(m_tables.movie);
  ResourceNameMap imageNames, seNames, bgmNames;

  bool ok = true;
  CKMStringU8 text;
  if (ReadTableText("charaid.tbl", text)) {
    ReadCharaTable(text.GetString() ? text.GetString() : "", m_tables.chara, kCharaTableSize,
                   &m_narratorCharacter);
  } else {
    ok = false;
  }
  const char* const files[] = {ImageTableFile(m_system.imageTableVariant),
                               SeTableFile(m_system.seTableVariant, m_useIma != 0),
                               BgmTableFile(m_system.bgmTableVariant, m_useIma != 0), "movie.tbl"};
  for (int i = 0; i < 4; ++i) {
    text.Empty();
    if (!ReadTableText(files[i], text)) {
      ok = false;
      continue;
    }
    const std::string_view bytes = text.GetString() ? text.GetString() : "";
    switch (i) {
      case 0:
        ReadImageTable(bytes, m_tables.image, kImageTableSize, &imageNames);
        break;
      case 1:
        ReadSoundTable(bytes, m_tables.se, kSeTableSize, &seNames);
        break;
      case 2:
        ReadSoundTable(bytes, m_tables.bgm, kBgmTableSize, &bgmNames);
        break;
      default:
        ReadMovieTable(bytes, m_tables.movie, kMovieTableSize);
        break;
    }
  }

  // A miss of the image cache on the draw thread reads these names: no draw may run meanwhile.
  m_imageCache.Edit(m_drawGate.Wait()).SetArchives("kg.fpk", "");

  // A missing or unreadable definition file leaves no decorations; it is no table failure.
  m_decorations.clear();
  CKMString decorationArchive = "kgdeco.fpk";
  FindPatchArchive(decorationArchive, "def.json");
  LoadDecorationDefs(m_decorations, "def.json", decorationArchive.GetString());

  // Later entries overwrite earlier ones: the patch archive wins over the content slots, and a
  // higher slot over a lower one.
  for (const ReplaceEntry& r : m_tables.replaceList) {
    ResourceEntry* table = nullptr;
    int32_t id = -1;
    switch (r.kind) {
      case kReplaceChar:
      case kReplaceBmp:
      case kReplaceFace:
        table = m_tables.image;
        id = FindReplaced(imageNames, r.name, kImageTableSize);
        break;
      case kReplaceBgm:
        table = m_tables.bgm;
        id = FindReplaced(bgmNames, r.name, kBgmTableSize);
        break;
      case kReplaceSe:
        table = m_tables.se;
        id = FindReplaced(seNames, r.name, kSeTableSize);
        break;
      default:
        break;
    }
    if (table && id >= 0) table[id].archiveCode = r.archiveCode;
  }
  return ok;
}

bool ResourceTables::ApplyPatchReplaceLists() {
  // Absent slots have an empty archive name, which reads loose files: a "replace.txt" in the
  // install folder then counts for each of them.
  for (int code = kArchiveFirstDlc; code < kArchiveFirstDlc + kDlcSlots; ++code) {
    LoadReplaceList(DlcArchivePath(m_content, code - kArchiveFirstDlc), code);
  }
  LoadReplaceList(m_content.patchArchive.GetString(), kArchivePatch);
  return true;
}

bool ResourceTables::LoadReplaceList(const char* archive, int32_t code) {
  CKMString text;
  if (!text.LoadFromArchive("replace.txt", archive ? archive : "")) return false;
  ParseReplaceList(text.GetString(), code, &m_tables.replaceList);
  return true;
}

bool ResourceTables::FindPatchArchive(CKMString& archive, const char* name) const {
  if (!name) return false;
  // The first match wins: a lower content slot over a higher one and over the patch archive.
  for (const ReplaceEntry& r : m_tables.replaceList) {
    if (!plat::cp932_equal_nocase(r.name.GetString(), name)) continue;
    if (r.archiveCode == kArchivePatch) {
      archive = m_content.patchArchive;
    } else if (r.archiveCode >= kArchiveFirstDlc && r.archiveCode < kArchiveFirstDlc + kDlcSlots) {
      archive = DlcArchivePath(m_content, r.archiveCode - kArchiveFirstDlc);
    } else {
      archive = "";
    }
    return true;
  }
  return false;
}

bool ResourceTables::LoadVoiceDivision() {
  for (std::vector<int32_t>& list : m_tables.voiceDivisions) list.clear();
  CKMString text;
  if (!text.LoadFromArchive("cvdiv.txt", kDataArchive)) return false;
  ParseVoiceDivision(text.GetString(), m_tables.voiceDivisions);
  return true;
}

int32_t ResourceTables::GetImageType(int32_t id) const {
  if (id == kBlackImageId || id == kWhiteImageId) return kResourcePicture;
  // Compared unsigned, so that a negative id from a script or a save never indexes the table.
  if (uint32_t(id) >= kImageTableSize) return -1;
  return m_tables.image[id].type;
}

CKMString ResourceTables::GetImageName(int32_t id) const {
  if (id == kBlackImageId) return "<BLACK>";
  if (id == kWhiteImageId) return "<WHITE>";
  if (uint32_t(id) >= kImageTableSize) return "<<Error>>";
  const char* name = m_tables.image[id].name.GetString();
  return name ? name : "";
}

CKMString ResourceTables::ArchiveForCode(int32_t code, const char* base, const char* second) const {
  if (code == kArchiveBase) return base;
  if (code == kArchivePatch) return m_content.patchArchive;
  if (code >= kArchiveFirstDlc && code < kArchiveFirstDlc + kDlcSlots)
    return DlcArchivePath(m_content, code - kArchiveFirstDlc);
  return second;
}
