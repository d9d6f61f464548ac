// The two companion files of a save slot: the thumbnail "thumb%03d.thm" (JPEG) and the extra
// data "ex%03d.exd" with the novel-mode page. Each is written whole in one step.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "app/save_data.h"
#include "app/save_folder.h"
#include "foundation/util.h"
#include "platform/fs/fs.h"
#include "platform/text/text.h"

namespace {

constexpr uint64_t kThumbnailLimit = uint64_t(16) << 20;

bool ValidSlot(int32_t slot) {
  return slot >= 0 && slot < kSaveSlotCount;
}

std::string SlotFileName(const char* pattern, int32_t slot) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, int(slot));
  return name;
}

}  // namespace

std::string CQuillon::ThumbnailPath(int32_t slot) const {
  return SaveFolderPath(env.saveFolder.GetString(), SlotFileName("thumb%03d.thm", slot).c_str());
}

std::string CQuillon::ExtraDataPath(int32_t slot) const {
  return SaveFolderPath(env.saveFolder.GetString(), SlotFileName("ex%03d.exd", slot).c_str());
}

bool CQuillon::SaveThumbnail(int32_t slot, CDD9Texture* texture, std::string* error) {
  if (!ValidSlot(slot) || !texture) return false;
  const std::string path = ThumbnailPath(slot);
  return !path.empty() && texture->SaveAsJpeg(path.c_str(), error);
}

bool CQuillon::LoadThumbnail(int32_t slot, CDD9Texture* texture) {
  if (!ValidSlot(slot) || !texture) return false;
  const std::string path = ThumbnailPath(slot);
  if (path.empty() || !plat::file_exists(path)) return false;
  texture->Release();
  return texture->LoadFromFile(&d3d, path.c_str(), "", 0, env.singleTexture != 0);
}

bool CQuillon::DeleteThumbnail(int32_t slot) {
  return ValidSlot(slot) && plat::delete_file(ThumbnailPath(slot));
}

bool CQuillon::CopyThumbnail(int32_t destination, int32_t source) {
  if (!ValidSlot(destination) || !ValidSlot(source) || destination == source) return false;
  return CopyWholeFile(ThumbnailPath(source), ThumbnailPath(destination), kThumbnailLimit);
}

bool CQuillon::GetExtraDataFileName(int32_t slot, char* out, size_t size) const {
  if (!ValidSlot(slot) || !out) return false;
  return std::snprintf(out, size, "ex%03d.exd", int(slot)) < int(size);
}

bool CQuillon::GetExtraDataFileName(const char* recordFile, int32_t record, char* out,
                                    size_t size) const {
  if (!ValidSlot(record) || !recordFile || !out) return false;
  const char* dot = std::strrchr(recordFile, '.');
  const char* folder = std::max(std::strrchr(recordFile, '/'), std::strrchr(recordFile, '\\'));
  const size_t stem = dot && dot > folder ? size_t(dot - recordFile) : std::strlen(recordFile);
  return std::snprintf(out, size, "%.*s_%03d.exd", int(stem), recordFile, int(record)) < int(size);
}

bool CQuillon::WriteExtraData(const char* fileName) {
  EnsureSaveFolder();
  const std::string path = SaveFolderPath(env.saveFolder.GetString(), fileName);
  if (path.empty()) return false;
  ExtraPage page;
  page.textMode = textMode;
  page.lineContinues = lineContinues;
  for (const CKMStringU& line : *shownLines)
    page.lines.push_back(plat::utf16_to_utf8(line.GetString() ? line.GetString() : u""));
  const std::vector<uint8_t> bytes = EncodeExtraData(page, uint8_t((Random() & 63) + 64));
  return plat::write_file_atomic(path, bytes.data(), bytes.size());
}

bool CQuillon::ReadExtraData(const char* fileName) {
  const std::string path = SaveFolderPath(env.saveFolder.GetString(), fileName);
  std::vector<uint8_t> bytes;
  ExtraPage page;
  if (path.empty() || ReadWholeFile(path, kMaxExtraDataSize, &bytes) != WholeFileRead::kOk ||
      !DecodeExtraData(bytes.data(), bytes.size(), &page))
    return false;
  textMode = page.textMode;
  lineContinues = page.lineContinues;
  std::vector<CKMStringU>& shown = shownLines.Edit(WaitForDrawThread());
  shown.clear();
  for (const std::string& line : page.lines) shown.emplace_back(plat::utf8_to_utf16(line).c_str());
  game.novelMode = 1;
  return true;
}

bool CQuillon::DeleteExtraData(int32_t slot) {
  return ValidSlot(slot) && plat::delete_file(ExtraDataPath(slot));
}

bool CQuillon::CopyExtraData(int32_t destination, int32_t source) {
  if (!ValidSlot(destination) || !ValidSlot(source) || destination == source) return false;
  return CopyWholeFile(ExtraDataPath(source), ExtraDataPath(destination), kMaxExtraDataSize);
}
