// Encoding and decoding of the save formats. The block and the record are walked field by field
// by one list per layout, shared by the writer and the reader so that the two cannot drift.
#include "app/save_data.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <type_traits>

#include "foundation/util.h"

namespace {

// --- little-endian cursors

void PutLE(uint8_t* p, uint64_t value, int bytes) {
  // The lowest byte goes first whatever the machine's own byte order: 744 is 0x2E8 and is stored
  // as E8 02 00 00.
  for (int i = 0; i < bytes; ++i) p[i] = uint8_t(value >> (8 * i));
}

uint64_t GetLE(const uint8_t* p, int bytes) {
  uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint32_t GetU32(const uint8_t* p) {
  return uint32_t(GetLE(p, 4));
}

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  return bits;
}

float BitsFloat(uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}

// Writes fields in order from p.
struct FieldWriter {
  // Neither cursor checks bounds: the buffer behind p must hold every field of the layout being
  // walked.
  uint8_t* p;
  size_t offset = 0;
  template <typename T>
  void num(const T& v) {
    if constexpr (std::is_same_v<T, float>) {
      PutLE(p + offset, FloatBits(v), 4);
    } else {
      // Going through the unsigned type of the same width keeps the bit pattern of negative
      // values; an int16_t of -2 is stored as FE FF, and the reader's matching cast turns it back
      // into -2.
      PutLE(p + offset, uint64_t(std::make_unsigned_t<T>(v)), int(sizeof(T)));
    }
    offset += sizeof(T);
  }
  template <typename T, size_t N>
  void nums(const T (&a)[N]) {
    for (const T& v : a) num(v);
  }
  template <size_t N>
  void text(const char (&a)[N]) {
    // The whole array is stored, including whatever follows the terminator, so a text field always
    // takes N bytes and the offsets after it stay fixed.
    std::memcpy(p + offset, a, N);
    offset += N;
  }
  void skip(size_t n) {
    std::memset(p + offset, 0, n);
    offset += n;
  }
};

// Reads fields in order from p.
struct FieldReader {
  const uint8_t* p;
  size_t offset = 0;
  template <typename T>
  void num(T& v) {
    if constexpr (std::is_same_v<T, float>) {
      v = BitsFloat(uint32_t(GetLE(p + offset, 4)));
    } else {
      v = T(std::make_unsigned_t<T>(GetLE(p + offset, int(sizeof(T)))));
    }
    offset += sizeof(T);
  }
  template <typename T, size_t N>
  void nums(T (&a)[N]) {
    for (T& v : a) num(v);
  }
  template <size_t N>
  void text(char (&a)[N]) {
    std::memcpy(a, p + offset, N);
    a[N - 1] = 0;  // a stored text that fills its field still ends inside it
    offset += N;
  }
  void skip(size_t n) { offset += n; }
};

// The 744-byte block, field by field in file order (reserved bytes are written as zero).
template <typename Io, typename S>
void WalkSystemData(Io& io, S& s) {
  // The order and widths here are the file format. Adding, removing or resizing a field shifts
  // everything after it and must be balanced against the skipped bytes, or existing files decode
  // wrongly. The size comes first because DecodeSystemData finds the body through it.
  io.num(s.headerSize);
  io.num(s.masterOff);
  io.num(s.bgmOff);
  io.num(s.voiceOff);
  io.num(s.seOff);
  io.num(s.systemSeOff);
  io.num(s.movieSoundOff);
  io.num(s.bgcvOff);
  io.num(s.resetAfterDamage);
  io.num(s.masterVolume);
  io.num(s.bgmVolume);
  io.num(s.voiceVolume);
  io.num(s.seVolume);
  io.num(s.systemSeVolume);
  io.num(s.movieVolume);
  io.num(s.bgcvVolume);
  io.num(s.voiceCutOnAdvance);
  io.num(s.voiceLoop);
  io.nums(s.charaVoiceOff);
  io.nums(s.charaVoiceVolume);
  io.skip(1);
  io.num(s.skipOption);
  io.num(s.readTextColour);
  io.num(s.otherSpeakerColour);
  io.num(s.screenEffects);
  io.num(s.skipEffects);
  io.nums(s.noQuery);
  io.num(s.antialias);
  io.num(s.showDate);
  io.num(s.statusBarHidden);
  io.num(s.reserved317);  // kept: its default is 1
  io.num(s.stopAutoAtChoice);
  io.num(s.stopSkipAtChoice);
  io.num(s.scaledWindow);
  io.skip(3);
  io.num(s.displayMode);
  io.num(s.textShadow);
  io.skip(3);
  io.num(s.textEdge);
  io.num(s.autoCancel);
  io.num(s.autoSaveAtChoice);
  io.skip(2);
  io.num(s.imageTableVariant);
  io.num(s.bgmTableVariant);
  io.num(s.seTableVariant);
  io.num(s.fourthTableVariant);
  io.num(s.textSpeed);
  io.num(s.novelTextSpeed);
  io.num(s.autoWait);
  io.num(s.novelAutoWait);
  io.num(s.windowOpacity);
  io.skip(4);
  io.num(s.rightButtonAction);
  io.num(s.finishOption);
  io.num(s.messageButtonsShown);
  io.num(s.showCount);
  io.num(s.type9PicturesOff);
  io.skip(1);
  io.num(s.systemVoiceChara);
  io.text(s.computerName);
  io.text(s.userName);
  io.text(s.title);
  io.text(s.mode);
  io.text(s.version);
  io.text(s.messageFontFace);
  io.num(s.lastSaveLoadPage);
  io.num(s.playTime);
  io.num(s.quickSaveIndex);
  io.num(s.lastSavedSlot);
  io.num(s.nextAutoSaveSlot);
  io.text(s.languageCode);
  io.text(s.playerName);
}

// The record, field by field (4424 bytes).
template <typename Io, typename R>
void WalkSaveRecord(Io& io, R& r) {
  // The size comes first because OpenSaveEntry and SetSaveEntryProtect compare the first four
  // unscrambled bytes with kSaveRecordSize to tell whether an entry is sound.
  io.num(r.recordSize);
  io.num(r.saveTime.year);
  io.num(r.saveTime.month);
  io.num(r.saveTime.dayOfWeek);
  io.num(r.saveTime.day);
  io.num(r.saveTime.hour);
  io.num(r.saveTime.minute);
  io.num(r.saveTime.second);
  io.num(r.saveTime.milliseconds);
  io.num(r.gameDate);
  io.num(r.playTime);
  io.text(r.caption);
  // SetSaveEntryProtect writes this byte directly at kSaveProtectOffset, so that constant must
  // follow any change to the fields above.
  io.num(r.protect);
  io.num(r.statusBarKept);
  io.skip(2);
  io.num(r.cgId);
  io.nums(r.kgImage);
  io.nums(r.kgPosition);
  io.nums(r.kgOrder);
  io.nums(r.kgSpare);
  io.nums(r.kgFlags);
  io.num(r.bgmId);
  io.num(r.cutInKgId);
  io.num(r.loopSeId);
  io.num(r.bgcvId);
  io.num(r.faceId);
  io.num(r.windowValue);
  io.num(r.act);
  io.num(r.scene);
  io.num(r.part);
  io.num(r.commandIndex);
  io.num(r.hasExtraData);
  for (auto& d : r.kgDecoration) {
    io.num(d.decoId);
    io.num(d.offsetX);
    io.num(d.offsetY);
    io.num(d.scale);
    io.num(d.angle);
    io.num(d.anchor);
  }
  io.nums(r.flags);
}

// Body offsets from the body's start (its length word first).
constexpr size_t kSaveProtectOffset = 108;
// The offsets leave room for 8000 one-byte image marks (4 to 8004), 1010 bytes of system flags,
// 5001 two-byte read marks and 40 four-byte extra values; the global flags follow.
// EncodeSystemData and DecodeSystemData both index with them, so they must match the element
// widths used there.
constexpr size_t kBodyImageSeen = 4;
constexpr size_t kBodySystemFlags = 8004;
constexpr size_t kBodyReadMarks = 9014;
constexpr size_t kBodyExtraValues = 19016;
constexpr size_t kBodyGlobalFlags = 19176;

// Only the letters A to Z are folded, so the result does not depend on the locale. The comparison
// ends at the first difference or at a shared terminator, so a string shorter than limit is not
// read past its end.
bool SameAsciiCaseless(const char* a, const char* b, size_t limit) {
  for (size_t i = 0; i < limit; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = uint8_t(x + 32);
    if (y >= 'A' && y <= 'Z') y = uint8_t(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// A loaded value outside lo..hi takes the default's.
template <typename T>
void Bound(T& value, const T& fallback, int64_t lo, int64_t hi) {
  // Widening to 64 bits lets one test serve every field type, signed or unsigned. The value is
  // replaced, not clamped: a volume of 150 becomes the fallback's volume, not 100.
  if (int64_t(value) < lo || int64_t(value) > hi) value = fallback;
}

// Index-like fields of a loaded block, each kept in the range its users index with.
void BoundSystemData(SystemData& s, const SystemData& d) {
  int32_t SystemData::*const volumes[] = {
      &SystemData::masterVolume, &SystemData::bgmVolume,   &SystemData::voiceVolume,
      &SystemData::seVolume,     &SystemData::systemSeVolume, &SystemData::movieVolume,
      &SystemData::bgcvVolume,   &SystemData::windowOpacity};
  for (auto field : volumes) Bound(s.*field, d.*field, 0, 100);
  for (size_t i = 0; i < std::size(s.charaVoiceVolume); ++i)
    Bound(s.charaVoiceVolume[i], d.charaVoiceVolume[i], 0, 100);
  Bound(s.systemVoiceChara, d.systemVoiceChara, 0, 6);
  Bound(s.displayMode, d.displayMode, 0, 2);
  Bound(s.rightButtonAction, d.rightButtonAction, 0, 8);
  Bound(s.finishOption, d.finishOption, 0, 2);
  Bound(s.imageTableVariant, d.imageTableVariant, 0, 1);
  Bound(s.bgmTableVariant, d.bgmTableVariant, 0, 1);
  Bound(s.seTableVariant, d.seTableVariant, 0, 1);
  Bound(s.fourthTableVariant, d.fourthTableVariant, 0, 1);
  // -1 is a legal value here and for the last saved slot, so both ranges start below zero.
  Bound(s.quickSaveIndex, d.quickSaveIndex, -1, 7);
  Bound(s.lastSavedSlot, d.lastSavedSlot, -1, kSaveSlotCount - 1);
  Bound(s.lastSaveLoadPage, d.lastSaveLoadPage, 0, 19);
  Bound(s.resetAfterDamage, d.resetAfterDamage, 0, 1);
}

uint32_t ExtraKeyByte(size_t i) {
  // The four bytes of the key repeat, lowest first: index 5 takes bits 8 to 15, the same as index
  // 1.
  return (kExtraDataKey >> (8 * (i % 4))) & 0xFF;
}

}  // namespace

// XORs the buffer with a key stream drawn from seed, so a second call with the same seed and
// length restores the bytes. Sealing and opening share this function for that reason. The stream
// depends on the position in the buffer, so a block has to be processed from its start.
void ScrambleSaveData(uint32_t seed, uint8_t* buffer, size_t length) {
  uint32_t state = seed;
  // The first hundred states are discarded and give no key. The count is part of the format:
  // another number would make existing files unreadable.
  for (int i = 0; i < 100; ++i) state = RandomState::Step(state);
  size_t i = 0;
  for (; i + 2 <= length; i += 2) {
    state = RandomState::Step(state);
    // Each step yields two key bytes from the middle of the state, low byte first: a state of
    // 0x00123456 gives 0x1234, which is applied as 34 and then 12.
    const uint32_t key = (state >> 8) & 0xFFFF;
    buffer[i] ^= uint8_t(key);
    buffer[i + 1] ^= uint8_t(key >> 8);
  }
  // An odd last byte takes a step of its own and uses only the low one of its two key bytes.
  if (i < length) {
    state = RandomState::Step(state);
    buffer[i] ^= uint8_t(state >> 8);
  }
}

// Joins the low halves of two successive random numbers, the first on top: 0x1234 and 0x5678 give
// 0x12345678. A zero result is drawn again, so the caller never receives 0.
uint32_t MakeSaveSeed(uint32_t clockMs) {
  RandomState state;
  state.Seed(clockMs);
  for (;;) {
    const uint32_t a = state.Next(), b = state.Next();
    const uint32_t seed = ((a & 0xFFFF) << 16) | (b & 0xFFFF);
    if (seed != 0) return seed;
  }
}

std::vector<uint8_t> EncodeSystemData(const SystemData& system, const PersistentValues& values,
                                      uint32_t playTime, uint32_t seed) {
  std::vector<uint8_t> out(kSystemFileSize, 0);
  // The header size and the play time are set in a copy, leaving the caller's settings unchanged.
  SystemData head = system;
  head.headerSize = kSystemDataSize;
  head.playTime = playTime;
  FieldWriter w{out.data()};
  WalkSystemData(w, head);
  uint8_t* body = out.data() + kSystemDataSize;
  // The length word counts itself and reaches to the seed. DecodeSystemData requires header size
  // plus body length to equal the file size less 4, so the three size constants must keep that
  // sum.
  PutLE(body, kSystemBodySize, 4);
  for (size_t i = 0; i < values.cgSeen.size(); ++i)
    body[kBodyImageSeen + i] = uint8_t(values.cgSeen[i]);
  for (size_t i = 0; i < values.systemFlags.size(); ++i)
    body[kBodySystemFlags + i] = uint8_t(values.systemFlags[i]);
  // Image marks and system flags are cut to one byte and read marks to 16 bits. Read marks come
  // back unsigned, so a value outside 0..65535 does not survive a save.
  for (size_t i = 0; i < values.readMarks.size(); ++i)
    PutLE(body + kBodyReadMarks + 2 * i, uint16_t(values.readMarks[i]), 2);
  for (size_t i = 0; i < values.extraValues.size(); ++i)
    PutLE(body + kBodyExtraValues + 4 * i, uint32_t(values.extraValues[i]), 4);
  for (size_t i = 0; i < values.globalFlags.size(); ++i)
    PutLE(body + kBodyGlobalFlags + 4 * i, uint32_t(values.globalFlags[i]), 4);
  // The last four bytes stay outside the scrambled range because they carry the seed, which the
  // reader needs before it can unscramble the rest.
  ScrambleSaveData(seed, out.data(), kSystemFileSize - 4);
  PutLE(out.data() + kSystemFileSize - 4, seed, 4);
  return out;
}

// Checks run from the outside in: size, the lengths inside the file, title and mode, then the
// layout's minimum sizes. Neither system nor values is written until all have passed, so each
// failure leaves the caller's data as it was.
SystemDataStatus DecodeSystemData(const uint8_t* data, size_t size, const char* title,
                                  const char* mode, SystemData* system, PersistentValues* values) {
  if (size < kSystemDataSize) return SystemDataStatus::kTooSmall;
  const uint64_t scrambled = uint64_t(size) - 4;
  // At least the block's size, so that the fields of a short header read as zero.
  std::vector<uint8_t> plain(std::max<uint64_t>(scrambled, kSystemDataSize), 0);
  std::memcpy(plain.data(), data, scrambled);
  ScrambleSaveData(GetU32(data + scrambled), plain.data(), scrambled);

  // Held in 64 bits so that the sums below cannot wrap: a garbage header size of 0xFFFFFFFF plus 4
  // is simply larger than the file and is reported as corrupted.
  const uint64_t h = GetU32(plain.data());
  if (h + 4 > scrambled) return SystemDataStatus::kCorrupted;
  const uint64_t bodyLength = GetU32(plain.data() + h);
  if (h + bodyLength != scrambled) return SystemDataStatus::kCorrupted;

  SystemData loaded;
  FieldReader r{plain.data()};
  WalkSystemData(r, loaded);
  // Title and mode are compared before the sizes, so a file of another title is reported as such
  // even when its header or body is shorter than this layout.
  if (!SameAsciiCaseless(loaded.title, title, sizeof loaded.title) ||
      !SameAsciiCaseless(loaded.mode, mode, sizeof loaded.mode))
    return SystemDataStatus::kWrongTitle;
  // Longer headers and bodies are accepted: the body is found through the stored header size, and
  // bytes beyond the known fields are ignored.
  if (h < kSystemDataSize || bodyLength < kSystemBodySize) return SystemDataStatus::kWrongVersion;

  // The fallbacks are the settings the caller passed in, so this has to run before they are
  // overwritten.
  BoundSystemData(loaded, *system);
  // The file's header may have been longer; in memory the size is always that of the present
  // layout.
  loaded.headerSize = kSystemDataSize;
  *system = loaded;
  const uint8_t* body = plain.data() + h;
  for (size_t i = 0; i < values->cgSeen.size(); ++i) values->cgSeen[i] = body[kBodyImageSeen + i];
  for (size_t i = 0; i < values->systemFlags.size(); ++i)
    values->systemFlags[i] = body[kBodySystemFlags + i];
  for (size_t i = 0; i < values->readMarks.size(); ++i)
    values->readMarks[i] = int32_t(GetLE(body + kBodyReadMarks + 2 * i, 2));
  for (size_t i = 0; i < values->extraValues.size(); ++i)
    values->extraValues[i] = int32_t(GetU32(body + kBodyExtraValues + 4 * i));
  for (size_t i = 0; i < values->globalFlags.size(); ++i)
    values->globalFlags[i] = int32_t(GetU32(body + kBodyGlobalFlags + 4 * i));
  return SystemDataStatus::kLoaded;
}

// --- game save entries

void SetSaveCaption(GameSaveRecord* record, const char* text) {
  // Clearing the whole field keeps the remains of a longer, earlier caption out of the saved
  // record, and makes a null text an empty caption.
  std::memset(record->caption, 0, sizeof record->caption);
  if (!text) return;
  // Measuring at most kSaveCaptionSize - 1 bytes reserves the last one for the terminator.
  const size_t length = Utf8CompleteLength(text, strnlen(text, kSaveCaptionSize - 1));
  std::memcpy(record->caption, text, length);
}

// The entry buffer must hold kSaveRecordSize bytes and the four of the seed after them. The
// record's own recordSize is stored as given, so it must already equal kSaveRecordSize or
// OpenSaveEntry will refuse the entry.
void SealSaveEntry(const GameSaveRecord& record, uint32_t seed, uint8_t* entry) {
  FieldWriter w{entry};
  WalkSaveRecord(w, record);
  ScrambleSaveData(seed, entry, kSaveRecordSize);
  PutLE(entry + kSaveRecordSize, seed, 4);
}

bool OpenSaveEntry(const uint8_t* entry, GameSaveRecord* record) {
  uint8_t plain[kSaveRecordSize];
  // The work is done on a copy, so the caller's entry stays scrambled, and record is filled only
  // after the size word has matched.
  std::memcpy(plain, entry, kSaveRecordSize);
  ScrambleSaveData(GetU32(entry + kSaveRecordSize), plain, kSaveRecordSize);
  if (GetU32(plain) != kSaveRecordSize) return false;
  FieldReader r{plain};
  WalkSaveRecord(r, *record);
  return true;
}

bool SetSaveEntryProtect(uint8_t* entry, uint8_t protect) {
  const uint32_t seed = GetU32(entry + kSaveRecordSize);
  ScrambleSaveData(seed, entry, kSaveRecordSize);
  const bool sound = GetU32(entry) == kSaveRecordSize;
  if (sound) entry[kSaveProtectOffset] = protect;
  // Scrambling again with the same seed runs even for an unsound entry, which gives it back byte
  // for byte; in a sound one only the protect byte differs.
  ScrambleSaveData(seed, entry, kSaveRecordSize);
  return sound;
}

SaveFileImage::SaveFileImage() : m_bytes(kSaveHeaderSize, 0) {
  StoreHeader();
}

// Everything is checked in locals before a member changes, so a refused file leaves the image as
// it was. The header holds the magic at 0, the entry count at 4, the entry size at 8 and, from 12,
// a 16-bit slot number for each position.
SaveFileStatus SaveFileImage::Parse(std::vector<uint8_t> bytes) {
  if (bytes.size() < kSaveHeaderSize || GetU32(bytes.data()) != kSaveMagic)
    return SaveFileStatus::kUnreadable;
  const uint32_t count = GetU32(bytes.data() + 4);
  if (count > uint32_t(kSaveSlotCount)) return SaveFileStatus::kCorrupted;
  uint16_t index[kSaveSlotCount];
  for (int e = 0; e < kSaveSlotCount; ++e) index[e] = uint16_t(GetLE(bytes.data() + 12 + 2 * e, 2));
  // Only the first count index values are in use, so what stands in the rest does not make the
  // file corrupted.
  for (uint32_t e = 0; e < count; ++e)
    if (index[e] >= kSaveSlotCount) return SaveFileStatus::kCorrupted;
  m_count = count;
  m_entrySize = GetU32(bytes.data() + 8);
  std::copy(std::begin(index), std::end(index), m_index);
  m_bytes = std::move(bytes);
  return SaveFileStatus::kOk;
}

int SaveFileImage::Find(int slot) const {
  for (uint32_t e = 0; e < m_count; ++e)
    if (m_index[e] == slot) return int(e);
  return -1;
}

// Appending only claims the next position in the index: with three entries it returns 3 and the
// count becomes 4. The bytes and the stored header follow when WriteEntry is called for that
// position. It returns -1 for a slot out of range or a full index.
int SaveFileImage::FindOrAppend(int slot) {
  const int found = Find(slot);
  if (found >= 0) return found;
  if (m_count >= uint32_t(kSaveSlotCount) || slot < 0 || slot >= kSaveSlotCount) return -1;
  m_index[m_count] = uint16_t(slot);
  return int(m_count++);
}

int64_t SaveFileImage::EntryOffset(uint32_t position) const {
  const uint64_t offset = kSaveHeaderSize + uint64_t(position) * m_entrySize;
  // An entry has to end within the signed 32-bit range. The 64-bit arithmetic lets a huge entry
  // size from a file be caught here instead of wrapping to a small offset.
  if (offset + kSaveEntrySize > uint64_t(std::numeric_limits<int32_t>::max())) return -1;
  return int64_t(offset);
}

bool SaveFileImage::ReadEntry(uint32_t position, uint8_t* entry) const {
  const int64_t offset = EntryOffset(position);
  // Parse does not compare the count with the file's length, so a file that ends too early shows
  // up here as an unreadable entry.
  if (offset < 0 || uint64_t(offset) + kSaveEntrySize > m_bytes.size()) return false;
  std::memcpy(entry, m_bytes.data() + offset, kSaveEntrySize);
  return true;
}

bool SaveFileImage::WriteEntry(uint32_t position, const uint8_t* entry) {
  const int64_t offset = EntryOffset(position);
  if (offset < 0 || position >= m_count) return false;
  // The buffer grows for an entry at or beyond its end, and any gap before that entry is filled
  // with zeros.
  if (m_bytes.size() < uint64_t(offset) + kSaveEntrySize) m_bytes.resize(size_t(offset) + kSaveEntrySize, 0);
  std::memcpy(m_bytes.data() + offset, entry, kSaveEntrySize);
  StoreHeader();
  return true;
}

// Fills the hole with the last entry instead of shifting the rest: slots 5, 2, 9, 7 without
// position 1 become 5, 7, 9. The order of entries is not kept, so a position obtained earlier from
// Find must be looked up again. The buffer does not shrink; the old last entry merely falls
// outside the count.
bool SaveFileImage::RemoveEntry(uint32_t position) {
  if (position >= m_count) return false;
  const uint32_t last = m_count - 1;
  if (position != last) {
    uint8_t moved[kSaveEntrySize];
    if (!ReadEntry(last, moved)) return false;
    m_index[position] = m_index[last];
    const int64_t offset = EntryOffset(position);
    if (offset < 0 || uint64_t(offset) + kSaveEntrySize > m_bytes.size()) return false;
    std::memcpy(m_bytes.data() + offset, moved, kSaveEntrySize);
  }
  m_count = last;
  StoreHeader();
  return true;
}

void SaveFileImage::StoreHeader() {
  PutLE(m_bytes.data(), kSaveMagic, 4);
  PutLE(m_bytes.data() + 4, m_count, 4);
  PutLE(m_bytes.data() + 8, m_entrySize, 4);
  for (int e = 0; e < kSaveSlotCount; ++e) PutLE(m_bytes.data() + 12 + 2 * e, m_index[e], 2);
}

// --- extra data

void ScrambleExtraData(uint8_t* buffer, size_t length) {
  uint8_t previous = 0;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t plain = buffer[i];
    // Each byte is also XORed with the plain byte before it, which is why previous takes the plain
    // value and not the stored one. Leaving the key aside, 41 42 (hexadecimal) is stored as 41 03.
    buffer[i] = uint8_t(plain ^ previous ^ ExtraKeyByte(i));
    previous = plain;
  }
}

void UnscrambleExtraData(uint8_t* buffer, size_t length) {
  // This removes the key only; the link to the preceding byte is undone by DecodeExtraData.
  for (size_t i = 0; i < length; ++i) buffer[i] = uint8_t(buffer[i] ^ ExtraKeyByte(i));
}

std::vector<uint8_t> EncodeExtraData(const ExtraPage& page, uint8_t randomByte) {
  std::string text = "mode=" + std::to_string(page.textMode) + "\n";
  text += page.lineContinues ? "linecont=1\n" : "linecont=0\n";
  for (const std::string& line : page.lines) text += "line=" + line + "\n";
  // One byte goes in front for the random value and one zero byte behind, which stays outside the
  // scrambled length.
  std::vector<uint8_t> out(text.size() + 2, 0);
  out[0] = randomByte;
  std::memcpy(out.data() + 1, text.data(), text.size());
  ScrambleExtraData(out.data(), text.size() + 1);
  return out;
}

bool DecodeExtraData(const uint8_t* data, size_t size, ExtraPage* page) {
  if (size > kMaxExtraDataSize) return false;
  // The working buffer is rounded up to a multiple of four with zeros; 5 bytes take 8. The text is
  // still cut by the real size.
  std::vector<uint8_t> work((size + 3) & ~size_t(3), 0);
  if (size) std::memcpy(work.data(), data, size);
  UnscrambleExtraData(work.data(), work.size());
  // Must run forwards, since each byte needs its predecessor already in plain form: 41 03 gives 41
  // and then 03 ^ 41 = 42.
  for (size_t i = 1; i < size; ++i) work[i] ^= work[i - 1];
  const std::string text(reinterpret_cast<const char*>(work.data()) + (size ? 1 : 0),
                         size ? size - 1 : 0);

  ExtraPage result;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // A carriage return is dropped only where a line feed followed it; on an unterminated last
    // line it belongs to the value.
    if (!line.empty() && line.back() == '\r' && end < text.size()) line.pop_back();
    const size_t eq = line.find('=');
    // Lines without a key are passed over. That also disposes of the closing byte written by
    // EncodeExtraData, which decodes to a single stray character after the last line feed.
    if (eq == std::string::npos || eq == 0) continue;
    // Only the first equals sign separates, so "line=a=b" gives the text "a=b", and "line=" gives
    // an empty line that still counts.
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    int32_t number = 0;
    if (key == "mode") {
      // A number that cannot be parsed leaves the page's initial value, and unknown keys are
      // ignored, so only an excessive size makes decoding fail.
      if (ParseInteger(&number, value.c_str())) result.textMode = number;
    } else if (key == "linecont") {
      if (ParseInteger(&number, value.c_str())) result.lineContinues = number == 1;
    } else if (key == "line") {
      result.lines.push_back(value);
    }
  }
  *page = std::move(result);
  return true;
}

bool ParseInteger(int32_t* out, const char* text) {
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  bool overflow = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value at 2^32 keeps a long run of digits from overflowing 64 bits, while the
    // flag remembers that the number is too large.
    if (value > int64_t(1) << 32) overflow = true, value = int64_t(1) << 32;
  }
  // The sign is applied before the range test, so -2147483648 is accepted while 2147483648 is not.
  if (negative) value = -value;
  if (overflow || value > std::numeric_limits<int32_t>::max() ||
      value < std::numeric_limits<int32_t>::min())
    return false;
  // Text without digits also ends with zero; requiring a leading '0' tells "0" from "" or "abc".
  // On each failure out is left unchanged.
  if (value == 0 && text[0] != '0') return false;
  *out = int32_t(value);
  return true;
}
