// The two companion files of a save slot: the thumbnail "thumb%03d.thm" (JPEG) and the extra
// data "ex%03d.exd" with the novel-mode page. Each is written whole in one step.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/save_files.h"

#include "app/config.h"
#include "app/game_state.h"
#include "app/save_data.h"
#include "app/save_folder.h"
#include "foundation/km_string_u.h"
#include "foundation/util.h"
#include "media/graphics/dd9_texture.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace {

// The limit is 16 MiB (16 shifted left by 20 bits is 16,777,216 bytes), handed to CopyWholeFile
// when a thumbnail is copied.
constexpr uint64_t kThumbnailLimit = uint64_t(16) << 20;

// Slots run from 0 to kSaveSlotCount - 1. The slot methods below test this before building a path,
// and the record number of a return point's page is held to the same range.
bool ValidSlot(int32_t slot) {
  return slot >= 0 && slot < kSaveSlotCount;
}

std::string SlotFileName(const char* pattern, int32_t slot) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, int(slot));
  return name;
}

}  // namespace

std::string SaveFiles::ThumbnailPath(int32_t slot) const {
  return SaveFolderPath(m_parts.env.saveFolder.GetString(),
                        SlotFileName("thumb%03d.thm", slot).c_str());
}

std::string SaveFiles::ExtraDataPath(int32_t slot) const {
  return SaveFolderPath(m_parts.env.saveFolder.GetString(),
                        SlotFileName("ex%03d.exd", slot).c_str());
}

// The error text is filled, if at all, by SaveAsJpeg. A bad slot, a null texture or an empty path
// returns false without touching it.
bool SaveFiles::SaveThumbnail(int32_t slot, CDD9Texture* texture, std::string* error) {
  if (!ValidSlot(slot) || !texture) return false;
  const std::string path = ThumbnailPath(slot);
  return !path.empty() && texture->SaveAsJpeg(path.c_str(), error);
}

bool SaveFiles::LoadThumbnail(int32_t slot, CDD9Texture* texture) {
  if (!ValidSlot(slot) || !texture) return false;
  const std::string path = ThumbnailPath(slot);
  // The file is looked for before the texture is released, so a slot without a thumbnail leaves
  // the texture's present picture in place.
  if (path.empty() || !plat::file_exists(path)) return false;
  texture->Release();
  // The device is reached for editing only through the draw gate's Wait, so that no draw runs
  // while the texture is being loaded.
  return texture->LoadFromFile(&m_parts.d3d.Edit(m_parts.drawGate.Wait()), path.c_str(), "", 0,
                               m_parts.env.singleTexture != 0);
}

bool SaveFiles::DeleteThumbnail(int32_t slot) {
  return ValidSlot(slot) && plat::delete_file(ThumbnailPath(slot));
}

bool SaveFiles::CopyThumbnail(int32_t destination, int32_t source) {
  // A slot is never copied onto itself. Note the order of arguments: these copy methods take the
  // destination first, CopyWholeFile the source.
  if (!ValidSlot(destination) || !ValidSlot(source) || destination == source) return false;
  return CopyWholeFile(ThumbnailPath(source), ThumbnailPath(destination), kThumbnailLimit);
}

bool SaveFiles::GetExtraDataFileName(int32_t slot, char* out, size_t size) const {
  if (!ValidSlot(slot) || !out) return false;
  // snprintf returns the length the whole name needs, so a name that does not fit in size, its
  // terminator included, counts as a failure.
  return std::snprintf(out, size, "ex%03d.exd", int(slot)) < int(size);
}

bool SaveFiles::GetExtraDataFileName(const char* recordFile, int32_t record, char* out,
                                     size_t size) const {
  if (!ValidSlot(record) || !recordFile || !out) return false;
  const char* dot = std::strrchr(recordFile, '.');
  const char* folder = std::max(std::strrchr(recordFile, '/'), std::strrchr(recordFile, '\\'));
  // The stem ends at the last dot only if that dot lies after the last folder separator; a dot in
  // a folder name does not cut the path. For record 5, "rs0000002a.dat" has a stem of 10
  // characters and gives "rs0000002a_005.exd", the page name that RemoveReturnPointFiles
  // recognises.
  const size_t stem = dot && dot > folder ? size_t(dot - recordFile) : std::strlen(recordFile);
  return std::snprintf(out, size, "%.*s_%03d.exd", int(stem), recordFile, int(record)) < int(size);
}

bool SaveFiles::WriteExtraData(const char* fileName) {
  EnsureSaveFolder();
  const std::string path = SaveFolderPath(m_parts.env.saveFolder.GetString(), fileName);
  if (path.empty()) return false;
  ExtraPage page;
  page.textMode = m_parts.textMode;
  page.lineContinues = m_parts.lineContinues;
  for (const CKMStringU& line : *m_parts.shownLines)
    page.lines.push_back(plat::utf16_to_utf8(line.GetString() ? line.GetString() : u""));
  // The random byte is held to 64..127: a Random() of 200 gives 200 & 63 = 8, and 8 + 64 = 72.
  const std::vector<uint8_t> bytes = EncodeExtraData(page, uint8_t((Random() & 63) + 64));
  return plat::write_file_atomic(path, bytes.data(), bytes.size());
}

bool SaveFiles::ReadExtraData(const char* fileName) {
  const std::string path = SaveFolderPath(m_parts.env.saveFolder.GetString(), fileName);
  std::vector<uint8_t> bytes;
  ExtraPage page;
  // The file is read and decoded into a local page first, so a missing, oversized or undecodable
  // file leaves the mode, the shown lines and the game state as they were.
  if (path.empty() || ReadWholeFile(path, kMaxExtraDataSize, &bytes) != WholeFileRead::kOk ||
      !DecodeExtraData(bytes.data(), bytes.size(), &page))
    return false;
  m_parts.textMode = page.textMode;
  m_parts.lineContinues = page.lineContinues;
  // The shown lines are draw-guarded, so the list is changed only after waiting on the draw gate.
  std::vector<CKMStringU>& shown = m_parts.shownLines.Edit(m_parts.drawGate.Wait());
  shown.clear();
  for (const std::string& line : page.lines) shown.emplace_back(plat::utf8_to_utf16(line).c_str());
  // An extra-data file exists for a novel-mode page, so restoring one also switches that mode on.
  m_parts.game.novelMode = 1;
  return true;
}

bool SaveFiles::DeleteExtraData(int32_t slot) {
  return ValidSlot(slot) && plat::delete_file(ExtraDataPath(slot));
}

bool SaveFiles::CopyExtraData(int32_t destination, int32_t source) {
  if (!ValidSlot(destination) || !ValidSlot(source) || destination == source) return false;
  return CopyWholeFile(ExtraDataPath(source), ExtraDataPath(destination), kMaxExtraDataSize);
}
