// "id.ddf" and "content.def" as start-up reads them: the input split by a leading 32-bit length
// into the two files, packed into one archive that is both the install's "data.fpk" and its
// only patch archive; start-up's definition read and the patch archives scanned.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/quillon.h"
#include "foundation/util.h"
#include "fuzz/fuzz_files.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/window/window.h"
#include "tools/fpk/fpk_writer.h"

namespace {

CQuillon* g_app = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzfiles::AnchorPaths(argc, argv);
  plat::set_backend(plat::Backend::headless);
  const std::filesystem::path& folder = fuzzfiles::PrivateFolder();
  if (chdir(folder.c_str()) != 0) std::abort();
  std::error_code ignored;
  std::filesystem::create_symlink(folder / "data.fpk", folder / "patch01.fpk", ignored);
  g_app = new CQuillon();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t ddfLength = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) ddfLength |= uint32_t(*data) << (8 * i);
  const size_t split = ddfLength < size ? ddfLength : size;
  const fpktool::Bytes archive = fpktool::build_archive(
      {{"id.ddf", fpktool::Bytes(data, data + split)},
       {"content.def", fpktool::Bytes(data + split, data + size)}},
      fpktool::Layout::kOld, 0);
  fuzzfiles::WriteFile(fuzzfiles::PrivateFolder() / "data.fpk", archive.data(), archive.size());

  if (g_app->ReadStartupDefinition()) {
    // What start-up does with the names next: the save folder is only named, never made here.
    if (!IsNameInsideFolder(g_app->env.saveDirName.GetString() ? g_app->env.saveDirName.GetString() : ""))
      std::abort();
  }
  uint32_t present[kDlcSlots] = {};
  g_app->ScanPatchArchives(present);
  for (int i = 0; i < kDlcSlots; ++i) {
    if (present[i] && g_app->content.dlcArchives[i].IsEmpty()) std::abort();
    g_app->GetDlcArchivePath(i);
  }
  g_app->content.patchVersion = 0;
  g_app->content.patchArchive.Empty();
  plat::headless_clear_message_boxes();
  return 0;
}
