// The scenario reader: a scene table, a command list, a text block and its index (the input
// split by three leading 32-bit lengths) in an archive, loaded, then followed from part to part
// with every text and command taken.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "fuzz/fuzz_files.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/fs/fs.h"
#include "platform/window/window.h"
#include "scenario/script.h"
#include "tools/fpk/fpk_writer.h"

namespace {

CQuillon* g_app = nullptr;
std::filesystem::path g_folder;

uint32_t Take32(const uint8_t*& data, size_t& size) {
  uint32_t v = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) v |= uint32_t(*data) << (8 * i);
  return v;
}

fpktool::Bytes Take(const uint8_t*& data, size_t& size, uint32_t length) {
  const size_t n = length < size ? length : size;
  fpktool::Bytes out(data, data + n);
  data += n;
  size -= n;
  return out;
}

// The first record's scene and part name the command list, so that the load gets that far.
std::string CommandListFor(const fpktool::Bytes& table) {
  int32_t scene = 0, part = 0;
  if (table.size() >= 4 + kSceneRecordBytes) {
    const SceneRecord first = DecodeSceneRecord(table.data() + 4);
    scene = first.scene;
    part = first.part;
  }
  char name[kMemberNameSize];
  CommandListName(name, 0, scene, part);
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::set_backend(plat::Backend::headless);
  g_folder = fuzzfiles::PrivateFolder();
  g_app = new CQuillon();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint32_t tableLength = Take32(data, size);
  const uint32_t listLength = Take32(data, size);
  const uint32_t textLength = Take32(data, size);
  fpktool::Bytes table = Take(data, size, tableLength);
  fpktool::Bytes list = Take(data, size, listLength);
  fpktool::Bytes text = Take(data, size, textLength);
  fpktool::Bytes index(data, data + size);
  const std::string listName = CommandListFor(table);
  const fpktool::Bytes archive = fpktool::build_archive(
      {{"ACT_A_EN.DAT", std::move(table)},
       {listName, std::move(list)},
       {"ACT_A_EN.TXD", std::move(text)},
       {"ACT_A_EN.PTR", std::move(index)}},
      fpktool::Layout::kOld, 0);
  const std::filesystem::path file = g_folder / "data.fpk";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(archive.data(), 1, archive.size(), f);
  std::fclose(f);

  CScript& script = AttachScript(*g_app);
  // The scenario archive is named as the game names it, as a program path.
  script.archiveName = plat::from_os_path(file.string()).c_str();
  if (script.LoadScene("ACT_A_EN.DAT") && script.sceneCount > 0 &&
      script.Load(0, script.sceneTable[0].scene, script.sceneTable[0].part)) {
    for (int step = 0; step < 16; ++step) {
      for (const TextIndexRecord& r : script.textIndex) script.GetText(r.id);
      int handedOut = 0;
      while (const ScriptCommand* c = script.NextCommand()) {
        // A jump as the interpreter would make it, to anywhere the command says.
        if (c->opcode == 35 && ++handedOut < 4096) script.SetCursor(c->valueA);
        script.GetCurrentCommand();
      }
      script.GetGlobalSceneNo();
      if (script.GotoNextScene() <= 0) break;
    }
  }
  script.SetLanguage("ja");
  plat::headless_clear_message_boxes();
  return 0;
}
