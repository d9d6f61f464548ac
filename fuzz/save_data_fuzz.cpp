// The save-file decoders: the first byte picks "system.dat", "gamesave.sav" or an extra data
// file, the rest is the file. Every value a decoder accepts is then checked against its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/save_data.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 3) {
    case 0: {
      SystemData system;
      PersistentValues values;
      if (DecodeSystemData(file, length, "DUVARURIDAZO", "Normal", &system, &values) ==
          SystemDataStatus::kLoaded) {
        Check(system.displayMode >= 0 && system.displayMode <= 2);
        Check(system.lastSavedSlot >= -1 && system.lastSavedSlot < kSaveSlotCount);
        Check(system.title[63] == 0 && system.playerName[63] == 0);
      }
      break;
    }
    case 1: {
      SaveFileImage image;
      if (image.Parse(std::vector<uint8_t>(file, file + length)) != SaveFileStatus::kOk) break;
      for (uint32_t e = 0; e < image.count(); ++e) {
        uint8_t entry[kSaveEntrySize];
        GameSaveRecord record;
        Check(image.slotAt(e) < kSaveSlotCount);
        if (image.ReadEntry(e, entry) && OpenSaveEntry(entry, &record))
          Check(record.caption[kSaveCaptionSize - 1] == 0);
      }
      if (image.count() > 0) image.RemoveEntry(0);
      break;
    }
    default: {
      ExtraPage page;
      if (DecodeExtraData(file, length, &page)) Check(page.lineContinues <= 1);
      break;
    }
  }
  return 0;
}
