// The save formats as bytes, with no file access: the scrambler, "system.dat" (the SystemData
// block and the persistent tables), the entries of "gamesave.sav" and their container, and the
// keyed extra data of a novel-mode page. Every integer is stored little-endian field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "app/system_data.h"

// XORs the buffer with the generator's key stream for seed: after seeding (the seed taken as
// it is, then 100 draws dropped) each 16-bit little-endian word takes the low 16 bits of one
// draw, an odd last byte the low 8 bits of one more. Applying it twice restores the data.
void ScrambleSaveData(uint32_t seed, uint8_t* buffer, size_t length);
// The seed of a new save from the millisecond clock: two draws of a generator seeded from it
// give its high and low halves. Never 0, which the old seeding rule would replace by the clock.
uint32_t MakeSaveSeed(uint32_t clockMs);

// --- "system.dat"

constexpr uint32_t kSystemBodySize = 19256;  // with its own length word
constexpr size_t kSystemFileSize = kSystemDataSize + kSystemBodySize + 4;  // 20,004

enum class SystemDataStatus {
  kLoaded,
  kAbsent,      // no file: a first start
  kTooSmall,    // below the block's size
  kReadFailed,  // the file could not be read whole
  kCorrupted,   // the stated sizes do not add up
  kWrongTitle,  // another game's or another edition's file
  kWrongVersion,  // a header or body shorter than this layout's
};

// The whole file for the block and the tables: playTime replaces the block's own value, the
// tables are cut to their stored widths, and everything but the seed is scrambled with seed.
std::vector<uint8_t> EncodeSystemData(const SystemData& system, const PersistentValues& values,
                                      uint32_t playTime, uint32_t seed);
// Reads a whole file. On kLoaded *system and *values hold the stored block and tables (all
// of values' tables but spareValues; globalFlags as stored, for the caller to apply); fields
// out of their range and every other outcome keep what they held before (the defaults). title
// and mode are compared without regard to ASCII case, at most 64 bytes.
SystemDataStatus DecodeSystemData(const uint8_t* data, size_t size, const char* title,
                                  const char* mode, SystemData* system, PersistentValues* values);

// --- "gamesave.sav"

constexpr int kSaveSlotCount = 160;
constexpr int kFirstAutoSaveSlot = 136;  // 136..151 automatic, 152..159 quick saves
constexpr uint32_t kSaveRecordSize = 4424;
constexpr uint32_t kSaveEntrySize = kSaveRecordSize + 4;
constexpr uint32_t kSaveHeaderSize = 12 + 2 * kSaveSlotCount;  // 332
constexpr uint32_t kSaveMagic = 0x4C434F4D;                      // "MOCL"
constexpr size_t kSaveCaptionSize = 80;

// Local time as the record keeps it (eight u16).
struct SaveTime {
  uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
  uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};

// The decoration of one standing-character slot: its id (-1 none) and placement.
struct SavedDecoration {
  int32_t decoId = -1;
  int32_t offsetX = 0, offsetY = 0;
  float scale = 0;  // binary32
  int32_t angle = 0;
  int32_t anchor = 0;
};

struct GameSaveRecord {
  uint32_t recordSize = kSaveRecordSize;
  SaveTime saveTime;
  int32_t gameDate = 0;
  uint32_t playTime = 0;
  char caption[kSaveCaptionSize] = {};  // UTF-8, NUL within the field
  uint8_t protect = 0;
  // 1 when flag 23 holds the date bar as the script left it; the saves of earlier versions
  // (0 in this padding byte) held it cleared by the save screen.
  uint8_t statusBarKept = 0;
  int32_t cgId = -1;
  int32_t kgImage[kKGSlotCount] = {};
  int32_t kgPosition[kKGSlotCount] = {};
  int32_t kgOrder[kKGSlotCount] = {};
  int32_t kgSpare[kKGSlotCount] = {};
  int32_t kgFlags[kKGSlotCount] = {};
  int32_t bgmId = -1;
  int32_t cutInKgId = -1;
  int32_t loopSeId = -1;
  int32_t bgcvId = -1;
  int32_t faceId = -1;
  int32_t windowValue = -1;
  int32_t act = 0, scene = 0, part = 0;
  int32_t commandIndex = 0;
  int32_t hasExtraData = 0;
  SavedDecoration kgDecoration[kKGSlotCount];
  int32_t flags[kScriptFlagCount] = {};
};

// The summary of one slot that the save and load screens show.
struct SaveSlotInfo {
  uint8_t used = 0;
  uint8_t protect = 0;
  SaveTime saveTime;
  int32_t gameDate = 0;
  uint32_t playTime = 0;
  char caption[kSaveCaptionSize] = {};
  int32_t flag50 = 0;  // script flag 50 of the saved game
};

// The caption field from a UTF-8 text: at most 79 bytes, never half a character.
void SetSaveCaption(GameSaveRecord* record, const char* text);
// The 4428 bytes of an entry: the record scrambled with seed, then the seed.
void SealSaveEntry(const GameSaveRecord& record, uint32_t seed, uint8_t* entry);
// The record of an entry; false when its size field is not 4424. The caption always ends in
// a NUL within its field.
bool OpenSaveEntry(const uint8_t* entry, GameSaveRecord* record);

// Sets the protection byte inside a sealed entry, scrambled again with the entry's own seed;
// every other stored byte stays. False when its size field is not 4424.
bool SetSaveEntryProtect(uint8_t* entry, uint8_t protect);

enum class SaveFileStatus {
  kOk,
  kUnreadable,  // shorter than header and index, or not "MOCL"
  kCorrupted,   // an entry count above 160 or an index entry above slot 159
};

// "gamesave.sav" held whole in memory and changed there with the file's own byte placement:
// header and index at 0, entry e at 332 + e * (the entry size the header states). The length
// never shrinks, so stale bytes after the last entry stay as they were.
class SaveFileImage {
 public:
  // A new file's image: "MOCL", no entries, entry size 4428, a zeroed index.
  SaveFileImage();
  SaveFileStatus Parse(std::vector<uint8_t> bytes);

  uint32_t count() const { return m_count; }
  uint32_t entrySize() const { return m_entrySize; }
  uint16_t slotAt(uint32_t position) const { return m_index[position]; }
  const std::vector<uint8_t>& bytes() const { return m_bytes; }

  // Position of the slot's entry, -1 when absent.
  int Find(int slot) const;
  // Position of the slot, appended when absent; -1 when the index is full.
  int FindOrAppend(int slot);
  // Offset of entry e in 64 bits; -1 when it would lie past 2 GiB.
  int64_t EntryOffset(uint32_t position) const;
  // Copies entry e's 4428 bytes; false when the image does not hold them all.
  bool ReadEntry(uint32_t position, uint8_t* entry) const;
  // Puts 4428 bytes at entry e (extending the image) and rewrites header and index.
  bool WriteEntry(uint32_t position, const uint8_t* entry);
  // Removes entry e: the last entry's bytes and slot move into its place, n - 1; the image keeps
  // its length.
  bool RemoveEntry(uint32_t position);

 private:
  void StoreHeader();

  uint32_t m_count = 0;
  uint32_t m_entrySize = kSaveEntrySize;
  uint16_t m_index[kSaveSlotCount] = {};
  std::vector<uint8_t> m_bytes;
};

// --- extra data of a novel-mode page

// The key word of the extra data files; files written with another key cannot be read.
constexpr uint32_t kExtraDataKey = 0x6B3E1D59u;
constexpr size_t kMaxExtraDataSize = size_t(1) << 20;

struct ExtraPage {
  int32_t textMode = 0;
  uint8_t lineContinues = 0;
  std::vector<std::string> lines;  // UTF-8
};

// Chains the bytes (each XORed with the plain byte before it), then XORs them with the key word
// laid out little-endian, in place.
void ScrambleExtraData(uint8_t* buffer, size_t length);
// XORs every 32-bit word with the key word; length is a multiple of 4. Undoes only the key.
void UnscrambleExtraData(uint8_t* buffer, size_t length);
// The file's bytes for a page: the random byte (64..127), the text, scrambled, one zero byte.
std::vector<uint8_t> EncodeExtraData(const ExtraPage& page, uint8_t randomByte);
// The page of a file's bytes; unknown keys and lines without a key are ignored. False (page
// untouched) for data above 1 MiB; empty data gives the empty page.
bool DecodeExtraData(const uint8_t* data, size_t size, ExtraPage* page);
// The decimal value of text as the C library reads it (leading blanks, a sign, trailing
// characters); false when the value is 0 but the text does not begin with '0', or when it does
// not fit in 32 bits.
bool ParseInteger(int32_t* out, const char* text);
