// The save formats as bytes: scrambler key stream, the system data layout and its reader's
// outcomes, the record layout, the save file's container, the extra data and its numbers.
#include "app/save_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Each byte is widened to uint32_t before the shift. Left as a promoted int, a top byte of 0x80 or
// more shifted by 24 would reach the sign bit. Building the number byte by byte also makes the
// checks independent of the host's byte order.
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The unscrambled bytes of a whole system file.
std::vector<uint8_t> Plain(std::vector<uint8_t> file) {
  // Scrambling is an XOR with a key stream, so the same call with the same seed also unscrambles.
  // The seed sits in clear in the last 4 bytes and must be read before the resize cuts it off; the
  // file therefore needs at least 4 bytes.
  ScrambleSaveData(U32(file.data() + file.size() - 4), file.data(), file.size() - 4);
  file.resize(file.size() - 4);
  return file;
}
// A file from plain bytes: scrambled, then the seed in clear.
std::vector<uint8_t> Seal(std::vector<uint8_t> plain, uint32_t seed) {
  // The seed is appended after scrambling, so it stays readable. If it were scrambled with the
  // rest, Plain and the reader would have no way to start the key stream.
  ScrambleSaveData(seed, plain.data(), plain.size());
  plain.resize(plain.size() + 4);
  PutU32(plain.data() + plain.size() - 4, seed);
  return plain;
}

// The smallest block the reader accepts: DecodeSystemData compares title and mode with those its
// caller passes, so the tests that expect a load pass these two texts, in any letter case.
SystemData NamedBlock() {
  SystemData s;
  std::strcpy(s.title, "DUVARURIDAZO");
  std::strcpy(s.mode, "Normal");
  return s;
}

TEST(SaveScrambler, KeyStreamOfKnownSeedsIncludingZeroTakenLiterally) {
  struct Case {
    uint32_t seed;
    uint16_t words[4];
  } cases[] = {{1, {0x32a3, 0x4cbd, 0x68ee, 0xe67b}},
               {0, {0xc6a7, 0xe1e5, 0x443d, 0x3141}},
               {0x12345678, {0xe4f4, 0x2e66, 0x6816, 0x345b}}};
  for (const Case& c : cases) {
    // XOR with a zeroed buffer leaves the bare key stream, so the buffer shows the 16-bit draws
    // themselves, low byte first: for seed 1 the bytes begin a3 32 bd 4c.
    uint8_t buffer[8] = {};
    ScrambleSaveData(c.seed, buffer, sizeof buffer);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(buffer[2 * i] | buffer[2 * i + 1] << 8, c.words[i]) << c.seed << " word " << i;
  }
}

TEST(SaveScrambler, OddLastByteTakesOneMoreDrawAndTwiceRestores) {
  // Five bytes use two full draws and half of a third, six bytes use three, so the first five
  // bytes must agree.
  uint8_t even[6] = {}, odd[5] = {};
  ScrambleSaveData(7, even, 6);
  ScrambleSaveData(7, odd, 5);
  EXPECT_EQ(0, std::memcmp(even, odd, 5));  // the odd byte is the low byte of the third draw

  // An odd length, so the restore check also passes through the single-byte tail. The pattern i *
  // 37 keeps the data from being uniform.
  std::vector<uint8_t> data(1001);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37);
  std::vector<uint8_t> copy = data;
  ScrambleSaveData(99, copy.data(), copy.size());
  EXPECT_NE(copy, data);
  ScrambleSaveData(99, copy.data(), copy.size());
  EXPECT_EQ(copy, data);
}

// This rule binds the maker of seeds only. The scrambler and the reader both take a seed of 0 as
// it is, which the known key streams and the "seed 0" reader case rely on.
TEST(SaveScrambler, SeedsAreNeverZero) {
  for (uint32_t clock = 0; clock < 2000; ++clock) ASSERT_NE(MakeSaveSeed(clock), 0u);
}

// Nearly every field gets a value of its own, so two swapped fields or a shifted offset show up as
// a mismatch. Multi-byte values such as 0x01020304 have four different bytes, which exposes a
// wrong byte order, and the first and last elements of the arrays pin both their ends.
TEST(SystemDataFile, EveryFieldAtItsOffsetLittleEndian) {
  SystemData s = NamedBlock();
  s.masterOff = 0x11;
  s.bgcvOff = 0x17;
  s.masterVolume = 0x01020304;
  s.bgcvVolume = 0x0A0B0C0D;
  s.voiceCutOnAdvance = 0x21;
  s.charaVoiceOff[49] = 0x22;
  s.charaVoiceVolume[0] = 0x31323334;
  s.charaVoiceVolume[49] = 0x35363738;
  s.skipOption = 0x41;
  s.noQuery[0] = 0x42;
  s.noQuery[15] = 0x43;
  s.antialias = 0x44;
  s.reserved317 = 0x45;
  s.scaledWindow = 0x46;
  s.displayMode = 0x47484950;
  s.textShadow = 0x51;
  s.textEdge = 0x52535455;
  s.autoSaveAtChoice = 0x56;
  s.imageTableVariant = 0x61626364;
  s.fourthTableVariant = 0x65666768;
  s.windowOpacity = 0x71727374;
  s.finishOption = 0x75767778;
  s.messageButtonsShown = 0x79;
  s.type9PicturesOff = 0x7A;
  s.systemVoiceChara = -2;
  std::strcpy(s.computerName, "HOST");
  std::strcpy(s.messageFontFace, "Face");
  s.lastSaveLoadPage = 0x0102;
  s.playTime = 12345;  // replaced by the play time given
  s.quickSaveIndex = -1;
  s.lastSavedSlot = 0x0103;
  s.nextAutoSaveSlot = 0x0104;
  std::strcpy(s.languageCode, "EN");
  std::strcpy(s.playerName, "\xE5\x90\x8D");
  PersistentValues v;
  v.cgSeen[0] = 1;
  v.cgSeen[7999] = 2;
  v.systemFlags[0] = 3;
  v.systemFlags[999] = 4;
  v.spareValues[0] = 99;  // never stored
  v.readMarks[0] = 0x1234;
  v.readMarks[4999] = 0x5678;
  v.extraValues[0] = 0x0A0B0C0D;
  v.extraValues[39] = -1;
  v.globalFlags[0] = 0x01020304;
  v.globalFlags[19] = 7;

  const std::vector<uint8_t> file = EncodeSystemData(s, v, 3690, 0xCAFE1234);
  // 744 bytes of header, 19256 of body and 4 of seed make 20004; the seed thus starts at offset
  // 20000.
  ASSERT_EQ(file.size(), 20004u);
  EXPECT_EQ(U32(file.data() + 20000), 0xCAFE1234u);
  const std::vector<uint8_t> p = Plain(file);
  // Texts are checked through their first bytes read as a little-endian number: "HOST" is 48 4F 53
  // 54, hence 0x54534F48. Rows that expect 0 where no field was set, such as offsets 11 and 292,
  // pin the padding. Offset 9748 lies in the ten bytes between the system flags and the read
  // marks, and shows that the 99 in spareValues does not reach the file.
  struct Field {
    size_t offset;
    size_t width;
    uint32_t value;
  } fields[] = {
      {0, 4, 744},           {4, 1, 0x11},          {10, 1, 0x17},         {11, 1, 0},
      {12, 4, 0x01020304},   {36, 4, 0x0A0B0C0D},   {40, 1, 0x21},         {91, 1, 0x22},
      {92, 4, 0x31323334},   {288, 4, 0x35363738},  {292, 1, 0},           {293, 1, 0x41},
      {298, 1, 0x42},        {313, 1, 0x43},        {314, 1, 0x44},        {317, 1, 0x45},
      {320, 1, 0x46},        {324, 4, 0x47484950},  {328, 1, 0x51},        {332, 4, 0x52535455},
      {337, 1, 0x56},        {340, 4, 0x61626364},  {352, 4, 0x65666768},  {372, 4, 0x71727374},
      {384, 4, 0x75767778},  {388, 1, 0x79},        {390, 1, 0x7A},        {392, 4, 0xFFFFFFFE},
      {396, 4, 0x54534F48},  {428, 4, 0x41565544},  {492, 4, 0x6D726F4E},  {620, 4, 0x65636146},
      {652, 4, 0x0102},      {656, 4, 3690},        {660, 4, 0xFFFFFFFF},  {664, 4, 0x0103},
      {668, 4, 0x0104},      {672, 2, 0x4E45},      {680, 3, 0x8D90E5},    {744, 4, 19256},
      {748, 1, 1},           {8747, 1, 2},          {8748, 1, 3},          {9747, 1, 4},
      {9748, 4, 0},          {9758, 2, 0x1234},     {19756, 2, 0x5678},    {19758, 2, 0},
      {19760, 4, 0x0A0B0C0D}, {19916, 4, 0xFFFFFFFF}, {19920, 4, 0x01020304}, {19996, 4, 7},
  };
  for (const Field& f : fields) {
    uint32_t got = 0;
    // Only the field's own width is gathered, so a one-byte flag is compared without its
    // neighbours.
    for (size_t i = 0; i < f.width; ++i) got |= uint32_t(p[f.offset + i]) << (8 * i);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
}

// Pins the scrambled bytes, so a change in either the layout or the key stream is caught even if
// writer and reader change together. The first two follow from the header size 744 = 0x02E8 and
// the first draw 0x32a3 of seed 1: E8 ^ A3 = 4B and 02 ^ 32 = 30.
TEST(SystemDataFile, GoldenFirstBytesOfAFixedBlock) {
  SystemData s = NamedBlock();
  s.masterVolume = 100;
  s.bgmVolume = 10;
  s.voiceVolume = 100;
  s.seVolume = 50;
  s.systemSeVolume = 27;
  const std::vector<uint8_t> file = EncodeSystemData(s, PersistentValues(), 0, 1);
  const uint8_t expected[32] = {0x4b, 0x30, 0xbd, 0x4c, 0xee, 0x68, 0x7b, 0xe6,
                                0x8a, 0x36, 0x33, 0xb2, 0x5b, 0x73, 0x14, 0x08,
                                0x60, 0xa0, 0xd1, 0xd4, 0x78, 0x62, 0x3f, 0x80,
                                0x0a, 0xf5, 0xfb, 0xac, 0x83, 0xaa, 0x01, 0x39};
  EXPECT_EQ(0, std::memcmp(file.data(), expected, 32));
}

// Flags and seen marks are stored in one byte and read marks in two, and they come back unsigned:
// 256 becomes 0, -1 becomes 255, and 70000 becomes 70000 - 65536 = 4464. Global flags keep all 32
// bits, so -5 survives.
TEST(SystemDataFile, StoredWidthsTruncateAndFlagsReadBack) {
  PersistentValues v;
  v.systemFlags[0] = 256;
  v.systemFlags[1] = -1;
  v.cgSeen[5] = 0x1FF;
  v.readMarks[2] = 70000;
  v.globalFlags[3] = -5;
  const std::vector<uint8_t> file = EncodeSystemData(NamedBlock(), v, 0, 77);
  SystemData s;
  PersistentValues back;
  ASSERT_EQ(DecodeSystemData(file.data(), file.size(), "duvaruridazo", "NORMAL", &s, &back),
            SystemDataStatus::kLoaded);
  EXPECT_EQ(back.systemFlags[0], 0);
  EXPECT_EQ(back.systemFlags[1], 255);
  EXPECT_EQ(back.cgSeen[5], 0xFF);
  EXPECT_EQ(back.readMarks[2], 4464);
  EXPECT_EQ(back.globalFlags[3], -5);
}

// A well-formed plain file whose header is h bytes and whose body states bodyLength and is
// bodyBytes long.
std::vector<uint8_t> PlainWithHeader(uint32_t h, uint32_t bodyLength, size_t bodyBytes) {
  const std::vector<uint8_t> good = Plain(EncodeSystemData(NamedBlock(), PersistentValues(), 0, 5));
  // The 0xEE filler marks bytes that no valid part covers, such as 744 to 799 of an 800-byte
  // header. A reader that took the body from the wrong place would pick up this filler.
  std::vector<uint8_t> p(h + bodyBytes, 0xEE);
  std::memcpy(p.data(), good.data(), std::min<size_t>(h, kSystemDataSize));
  // Both length fields are written after the copies, which would otherwise put back the 744 and
  // 19256 of the good file. Because bodyLength and bodyBytes are separate, a test can state a
  // length that the data does not have.
  PutU32(p.data(), h);
  std::memcpy(p.data() + h, good.data() + kSystemDataSize, std::min<size_t>(bodyBytes, kSystemBodySize));
  PutU32(p.data() + h, bodyLength);
  return p;
}

TEST(SystemDataFile, ReaderOutcomes) {
  // One row for each way a read can end. Sizes that do not add up give kCorrupted, while sizes
  // that add up but are too small for the current layout (a header of 700, a body of 100) give
  // kWrongVersion. A longer header still loads, and title and mode are compared without regard to
  // case.
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    const char* title;
    const char* mode;
    SystemDataStatus status;
  } cases[] = {
      {"743 bytes", std::vector<uint8_t>(743, 0), "DUVARURIDAZO", "Normal",
       SystemDataStatus::kTooSmall},
      {"744 bytes, sizes not adding up", std::vector<uint8_t>(744, 0), "DUVARURIDAZO", "Normal",
       SystemDataStatus::kCorrupted},
      {"header of 700", Seal(PlainWithHeader(700, 19260, 19260), 9), "DUVARURIDAZO", "Normal",
       SystemDataStatus::kWrongVersion},
      {"header of 800", Seal(PlainWithHeader(800, 19256, 19256), 9), "DUVARURIDAZO", "Normal",
       SystemDataStatus::kLoaded},
      {"title in other case", Seal(PlainWithHeader(744, 19256, 19256), 9), "duvaruridazo",
       "NORMAL", SystemDataStatus::kLoaded},
      {"other title", Seal(PlainWithHeader(744, 19256, 19256), 9), "OTHER", "Normal",
       SystemDataStatus::kWrongTitle},
      {"other mode", Seal(PlainWithHeader(744, 19256, 19256), 9), "DUVARURIDAZO", "Trial",
       SystemDataStatus::kWrongTitle},
      {"body of 100 adding up", Seal(PlainWithHeader(744, 100, 100), 9), "DUVARURIDAZO", "Normal",
       SystemDataStatus::kWrongVersion},
      {"body length near 2^32", Seal(PlainWithHeader(744, 0xFFFFFFF0u, 19256), 9),
       "DUVARURIDAZO", "Normal", SystemDataStatus::kCorrupted},
      {"header size wrapping", Seal(PlainWithHeader(744, 19256, 19256), 9), "DUVARURIDAZO",
       "Normal", SystemDataStatus::kCorrupted},
      {"seed 0", Seal(PlainWithHeader(744, 19256, 19256), 0), "DUVARURIDAZO", "Normal",
       SystemDataStatus::kLoaded},
  };
  // The wrapping case: h = 2^32 - 4 so that h + 4 wraps to 0 in 32 bits.
  {
    // The index 9 is the position of the "header size wrapping" row, so a row inserted above it
    // must move this index too. The file has to be unscrambled before its size field is replaced
    // and sealed again, since the field is stored scrambled.
    std::vector<uint8_t> p = Plain(cases[9].file);
    PutU32(p.data(), 0xFFFFFFFCu);
    cases[9].file = Seal(p, 9);
  }
  for (Case& c : cases) {
    SystemData s;
    s.masterVolume = 42;  // the "default" that anything but a load keeps
    PersistentValues v;
    EXPECT_EQ(DecodeSystemData(c.file.data(), c.file.size(), c.title, c.mode, &s, &v), c.status)
        << c.name;
    // A load replaces masterVolume with the stored value, so the 42 is checked only for the other
    // outcomes, which must leave the caller's block as it was.
    if (c.status != SystemDataStatus::kLoaded) {
      EXPECT_EQ(s.masterVolume, 42) << c.name;
    }
  }
}

TEST(SystemDataFile, LongerHeaderTakesItsFirstBlockAndTheBodyAtItsEnd) {
  std::vector<uint8_t> p = PlainWithHeader(800, 19256, 19256);
  // The body opens with its own 4-byte length, so its first payload byte is at 800 + 4.
  p[800 + 4] = 1;  // cgSeen[0] of the body found at 800
  p[12] = 77;      // masterVolume in the first 744 bytes
  const std::vector<uint8_t> file = Seal(p, 3);
  SystemData s;
  PersistentValues v;
  ASSERT_EQ(DecodeSystemData(file.data(), file.size(), "DUVARURIDAZO", "Normal", &s, &v),
            SystemDataStatus::kLoaded);
  EXPECT_EQ(v.cgSeen[0], 1);
  EXPECT_EQ(s.masterVolume, 77);
  // The block in memory keeps its own size of 744 and does not take over the 800 stated by the
  // file.
  EXPECT_EQ(s.headerSize, 744u);
}

TEST(SystemDataFile, TextsEndInsideTheirFieldsAndIndexesOutOfRangeTakeTheDefault) {
  SystemData stored = NamedBlock();
  // Fills the whole field and leaves no terminator. The reader has to end the text in the field's
  // last byte, so 8 bytes of language code give 7 characters and 64 bytes of player name give 63.
  std::memset(stored.languageCode, 'X', sizeof stored.languageCode);
  std::memset(stored.playerName, 'Y', sizeof stored.playerName);
  stored.bgmVolume = 101;
  stored.charaVoiceVolume[4] = -1;
  stored.systemVoiceChara = 7;
  stored.displayMode = 3;
  stored.rightButtonAction = 9;
  stored.finishOption = -1;
  stored.seTableVariant = 2;
  stored.quickSaveIndex = 8;
  stored.lastSavedSlot = 160;
  stored.lastSaveLoadPage = 20;
  stored.windowOpacity = 200;
  stored.textSpeed = 123456;  // not index-like: kept
  const std::vector<uint8_t> file = EncodeSystemData(stored, PersistentValues(), 0, 11);
  // The defaults are whatever the caller's block holds before the read. Each one set here differs
  // from the stored value, so the checks can tell a field that was kept from one that was
  // overwritten.
  SystemData s;
  s.bgmVolume = 10;
  s.charaVoiceVolume[4] = 100;
  s.systemVoiceChara = 1;
  s.displayMode = 2;
  s.rightButtonAction = 4;
  s.finishOption = 1;
  s.seTableVariant = 1;
  s.quickSaveIndex = -1;
  s.lastSavedSlot = -1;
  s.lastSaveLoadPage = 3;
  s.windowOpacity = 80;
  PersistentValues v;
  ASSERT_EQ(DecodeSystemData(file.data(), file.size(), "DUVARURIDAZO", "Normal", &s, &v),
            SystemDataStatus::kLoaded);
  EXPECT_EQ(std::string(s.languageCode), "XXXXXXX");
  EXPECT_EQ(std::strlen(s.playerName), 63u);
  EXPECT_EQ(s.bgmVolume, 10);
  EXPECT_EQ(s.charaVoiceVolume[4], 100);
  EXPECT_EQ(s.systemVoiceChara, 1);
  EXPECT_EQ(s.displayMode, 2);
  EXPECT_EQ(s.rightButtonAction, 4);
  EXPECT_EQ(s.finishOption, 1);
  EXPECT_EQ(s.seTableVariant, 1);
  EXPECT_EQ(s.quickSaveIndex, -1);
  EXPECT_EQ(s.lastSavedSlot, -1);
  EXPECT_EQ(s.lastSaveLoadPage, 3);
  EXPECT_EQ(s.windowOpacity, 80);
  EXPECT_EQ(s.textSpeed, 123456);
}

// Truncations and byte flips: the reader never reads past the data and loads only values in
// range.
TEST(SystemDataFile, EveryTruncationAndSeededFlipsDecodeSafely) {
  PersistentValues v;
  v.readMarks[4999] = 9;
  const std::vector<uint8_t> file = EncodeSystemData(NamedBlock(), v, 0, 21);
  // The step is 1 around the header and near the end, and 7 in between to save time. The walk goes
  // 800, 807 and so on to 19903, then one by one, so it does reach the full size, the only length
  // that may load.
  for (size_t n = 0; n <= file.size(); n += (n < 800 || n > 19900) ? 1 : 7) {
    std::vector<uint8_t> cut(file.begin(), file.begin() + n);  // exact size for ASan
    SystemData s;
    PersistentValues back;
    const SystemDataStatus status =
        DecodeSystemData(cut.data(), cut.size(), "DUVARURIDAZO", "Normal", &s, &back);
    EXPECT_EQ(status == SystemDataStatus::kLoaded, n == file.size()) << n;
  }
  std::mt19937 random(1234);
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> flipped = file;
    // The XOR value lies in 1 to 255 and is never 0, so each round really changes a byte. The
    // fixed generator seed makes a failing round repeatable.
    flipped[random() % flipped.size()] ^= uint8_t(1 + random() % 255);
    SystemData s;
    PersistentValues back;
    // A flipped file may load or be refused; either is accepted. What must hold is that a loaded
    // block contains only in-range indexes and a terminated name.
    if (DecodeSystemData(flipped.data(), flipped.size(), "DUVARURIDAZO", "Normal", &s, &back) ==
        SystemDataStatus::kLoaded) {
      ASSERT_GE(s.displayMode, 0);
      ASSERT_LE(s.displayMode, 2);
      ASSERT_GE(s.lastSavedSlot, -1);
      ASSERT_LE(s.lastSavedSlot, 159);
      ASSERT_EQ(s.playerName[63], 0);
    }
  }
}

// Array values depend on the slot number, and slots from 3 up have order -1, so a check at one
// offset also shows that the right element landed there. The time is given as year, month, day of
// week, day, hour, minute, second, milliseconds.
GameSaveRecord SampleRecord() {
  GameSaveRecord r;
  r.saveTime = {2026, 12, 6, 19, 8, 30, 15, 250};
  r.gameDate = 901;
  r.playTime = 3690;
  SetSaveCaption(&r, "Scene");
  r.protect = 1;
  r.cgId = 0x1234;
  for (int i = 0; i < kKGSlotCount; ++i) {
    r.kgImage[i] = 100 + i;
    r.kgPosition[i] = 10 + i;
    r.kgOrder[i] = i < 3 ? i : -1;
    r.kgFlags[i] = i == 1 ? 2 : 0;
  }
  r.bgmId = 7;
  r.act = 3;
  r.scene = 4;
  r.part = 5;
  r.commandIndex = 12;
  r.hasExtraData = 1;
  r.kgDecoration[1] = {9, -3, 4, 1.5f, 45, 2};
  r.flags[0] = 1;
  r.flags[999] = -7;
  return r;
}

TEST(SaveRecord, FieldsAtTheirOffsetsAndRoundTrip) {
  const GameSaveRecord r = SampleRecord();
  uint8_t entry[kSaveEntrySize];
  SealSaveEntry(r, 0x01020304, entry);
  EXPECT_EQ(U32(entry + kSaveRecordSize), 0x01020304u);
  uint8_t p[kSaveRecordSize];
  // The entry is the scrambled record followed by its seed in clear. Only the record part is
  // copied out, and scrambling it again with the same seed gives the plain bytes to check.
  std::memcpy(p, entry, sizeof p);
  ScrambleSaveData(0x01020304, p, sizeof p);
  // The time's parts are 16 bits wide, so two share a 32-bit read: year and month at 4, second and
  // milliseconds at 16. The caption's "Scen" reads as 0x6E656353 and 1.5f as 0x3FC00000. The last
  // flag at 424 + 4 * 999 ends exactly at the record size of 4424.
  struct Field {
    size_t offset;
    uint32_t value;
  } fields[] = {{0, 4424},     {4, 2026 | 12u << 16}, {16, 15 | 250u << 16},
                {20, 901},     {24, 3690},            {28, 0x6E656353},
                {108, 1},      {112, 0x1234},         {116, 100},
                {140, 10},     {164, 0},              {176, 0xFFFFFFFF},
                {212, 0},      {216, 2},              {236, 7},
                {260, 3},      {264, 4},              {268, 5},
                {272, 12},     {276, 1},              {304, 9},
                {308, 0xFFFFFFFD}, {316, 0x3FC00000},  {320, 45},
                {324, 2},      {424, 1},              {424 + 4 * 999, 0xFFFFFFF9}};
  for (const Field& f : fields) EXPECT_EQ(U32(p + f.offset), f.value) << "offset " << f.offset;

  GameSaveRecord back;
  ASSERT_TRUE(OpenSaveEntry(entry, &back));
  EXPECT_EQ(std::memcmp(back.caption, r.caption, kSaveCaptionSize), 0);
  EXPECT_EQ(back.kgDecoration[1].scale, 1.5f);
  EXPECT_EQ(back.kgOrder[3], -1);
  EXPECT_EQ(back.flags[999], -7);
  EXPECT_EQ(back.saveTime.milliseconds, 250);

  // Clearing the low byte turns the size 4424 (0x1148) into 4352 (0x1100). The record is then
  // scrambled with the seed still at the end of the entry, so the size check is the thing that
  // refuses it.
  p[0] = 0;  // a wrong size field
  ScrambleSaveData(0x01020304, p, sizeof p);
  std::memcpy(entry, p, sizeof p);
  EXPECT_FALSE(OpenSaveEntry(entry, &back));
}

TEST(SaveRecord, CaptionCutAt79BytesNeverSplitsACharacter) {
  GameSaveRecord r;
  // 77 letters and a 3-byte character need 80 bytes plus the terminator, but the field has 80 in
  // all. A plain cut at 79 would keep two of the three bytes, so the whole character is dropped.
  // With 76 letters the text is exactly 79 bytes and stays complete.
  std::string text(77, 'a');
  text += "\xE3\x81\x82";  // bytes 77..79: does not fit before the terminator
  SetSaveCaption(&r, text.c_str());
  EXPECT_EQ(std::string(r.caption), std::string(77, 'a'));
  std::string fits(76, 'a');
  fits += "\xE3\x81\x82";  // bytes 76..78: fits
  SetSaveCaption(&r, fits.c_str());
  EXPECT_EQ(std::string(r.caption), fits);
  SetSaveCaption(&r, std::string(200, 'b').c_str());
  EXPECT_EQ(std::strlen(r.caption), 79u);
}

// Every byte of the entry carries the tag, so any single byte read later tells which entry lies
// there.
std::vector<uint8_t> Entry(int tag) {
  std::vector<uint8_t> e(kSaveEntrySize, uint8_t(tag));
  return e;
}

TEST(SaveFileContainer, AppendRewriteAndRemoveKeepTheByteLayout) {
  SaveFileImage image;
  // An empty image already holds the 12-byte header and the full index of 160 two-byte slot
  // numbers: 12 + 320 = 332. Entries start after that, in order of appending and not of slot
  // number.
  EXPECT_EQ(image.bytes().size(), 332u);
  for (int slot : {7, 3, 9}) {
    const int e = image.FindOrAppend(slot);
    ASSERT_TRUE(image.WriteEntry(uint32_t(e), Entry(slot).data()));
  }
  EXPECT_EQ(image.count(), 3u);
  EXPECT_EQ(image.bytes().size(), 332u + 3 * 4428);
  EXPECT_EQ(U32(image.bytes().data()), kSaveMagic);
  EXPECT_EQ(U32(image.bytes().data() + 4), 3u);
  EXPECT_EQ(U32(image.bytes().data() + 8), 4428u);
  EXPECT_EQ(image.bytes()[12], 7);
  EXPECT_EQ(image.bytes()[14], 3);
  EXPECT_EQ(image.bytes()[16], 9);
  EXPECT_EQ(image.FindOrAppend(3), 1);  // present: in place

  // Removal moves the last entry into the gap instead of shifting the rest, so the order 7, 3, 9
  // becomes 9, 3. Entry positions found before a removal may therefore no longer hold and must be
  // looked up again.
  ASSERT_TRUE(image.RemoveEntry(0));
  EXPECT_EQ(image.count(), 2u);
  EXPECT_EQ(image.slotAt(0), 9);
  EXPECT_EQ(image.bytes().size(), 332u + 3 * 4428);  // length kept, stale tail
  EXPECT_EQ(image.bytes()[332], 9);
  EXPECT_EQ(image.bytes()[332 + 2 * 4428], 9);  // the old last entry stays behind
  EXPECT_EQ(image.Find(7), -1);
}

TEST(SaveFileContainer, DamagedHeadersAndForeignEntrySizes) {
  SaveFileImage good;
  good.WriteEntry(uint32_t(good.FindOrAppend(5)), Entry(5).data());
  // Works on a fresh copy of the good bytes each time, so each check sees exactly one damaged
  // field.
  auto with = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> b = good.bytes();
    PutU32(b.data() + offset, value);
    return b;
  };
  SaveFileImage image;
  EXPECT_EQ(image.Parse(std::vector<uint8_t>(331, 0)), SaveFileStatus::kUnreadable);
  EXPECT_EQ(image.Parse(with(0, 0x4C434F4E)), SaveFileStatus::kUnreadable);
  EXPECT_EQ(image.Parse(with(4, 161)), SaveFileStatus::kCorrupted);
  EXPECT_EQ(image.Parse(with(12, 200)), SaveFileStatus::kCorrupted);
  // The entry size in the header is taken from the file and not forced to 4428; offsets then
  // follow the stored size, so a file with another entry size still parses.
  ASSERT_EQ(image.Parse(with(8, 5000)), SaveFileStatus::kOk);
  EXPECT_EQ(image.EntryOffset(1), 332 + 5000);
  ASSERT_EQ(image.Parse(with(8, 0x7FFFFFFF)), SaveFileStatus::kOk);
  EXPECT_EQ(image.EntryOffset(0), 332);
  // 332 + 0x7FFFFFFF is 2147483979, beyond the largest signed 32-bit number. The offset is
  // reported as -1 rather than wrapped, and ReadEntry must then fail too.
  EXPECT_EQ(image.EntryOffset(1), -1);  // past 2 GiB
  EXPECT_FALSE(image.ReadEntry(1, Entry(0).data()));
}

TEST(SaveFileContainer, AFullIndexTakesNoFurtherSlot) {
  SaveFileImage image;
  for (int slot = 0; slot < kSaveSlotCount; ++slot) ASSERT_EQ(image.FindOrAppend(slot), slot);
  EXPECT_EQ(image.FindOrAppend(3), 3);
  // A damaged file: 160 entries, slot 0 twice, slot 100 absent.
  SaveFileImage partial;
  // Leaving out slot 100 gives 159 entries. Raising the count to 160 brings the last index place,
  // at 12 + 2 * 159 = 330, into use, and setting it to 0 repeats slot 0.
  for (int slot = 0; slot < kSaveSlotCount; ++slot)
    if (slot != 100) partial.FindOrAppend(slot);
  partial.WriteEntry(0, Entry(0).data());
  std::vector<uint8_t> bytes = partial.bytes();
  PutU32(bytes.data() + 4, 160);
  bytes[12 + 2 * 159] = 0;
  bytes[12 + 2 * 159 + 1] = 0;
  SaveFileImage full;
  ASSERT_EQ(full.Parse(bytes), SaveFileStatus::kOk);
  // The index has no place left although slot 100 is missing, so the append must fail and leave
  // the count alone. Callers have to check for -1 before they use the result as an entry number.
  EXPECT_EQ(full.FindOrAppend(100), -1);
  EXPECT_EQ(full.count(), 160u);
}

TEST(SaveFileContainer, TruncationsAndFlipsOfATwoEntryFile) {
  SaveFileImage image;
  uint8_t entry[kSaveEntrySize];
  SealSaveEntry(SampleRecord(), 5, entry);
  image.WriteEntry(uint32_t(image.FindOrAppend(1)), entry);
  image.WriteEntry(uint32_t(image.FindOrAppend(2)), entry);
  const std::vector<uint8_t> file = image.bytes();
  // Follows the order a caller must keep: parse, then read an entry, then open it, with a failure
  // at each stage simply skipping the data. An ASSERT here leaves only the lambda, so the loops
  // below go on to their next file.
  auto readAll = [](std::vector<uint8_t> bytes) {
    SaveFileImage parsed;
    if (parsed.Parse(std::move(bytes)) != SaveFileStatus::kOk) return;
    for (uint32_t e = 0; e < parsed.count(); ++e) {
      uint8_t got[kSaveEntrySize];
      GameSaveRecord r;
      if (parsed.ReadEntry(e, got) && OpenSaveEntry(got, &r)) {
        ASSERT_EQ(r.caption[kSaveCaptionSize - 1], 0);
        ASSERT_LT(parsed.slotAt(e), kSaveSlotCount);
      }
    }
  };
  // Single steps cover the header, the index and the last bytes; steps of 13 cover the rest. From
  // 400 the walk lands on 9097 and continues one by one to the full 9188 bytes.
  for (size_t n = 0; n <= file.size(); n += (n < 400 || n > file.size() - 100) ? 1 : 13)
    readAll(std::vector<uint8_t>(file.begin(), file.begin() + n));
  std::mt19937 random(99);
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> flipped = file;
    flipped[random() % 400] ^= uint8_t(1 + random() % 255);  // header, index and first record
    flipped[random() % flipped.size()] ^= uint8_t(1 + random() % 255);
    readAll(flipped);
  }
}

// Undoes the extra data's two layers: the keyed scrambling first, then the chain in which each
// byte was XORed with the one before it. The first byte is the lead byte given to the writer and
// the last is the closing zero, so both are left out of the text.
std::string PlainText(const std::vector<uint8_t>& file) {
  std::vector<uint8_t> work(file);
  // UnscrambleExtraData is given a length rounded up to a multiple of 4, so 13 bytes become 16;
  // the padding is never looked at afterwards.
  work.resize((work.size() + 3) & ~size_t(3));
  UnscrambleExtraData(work.data(), work.size());
  // Must run upwards, since each byte needs its already restored predecessor. The first byte has
  // none and is therefore left alone.
  for (size_t i = 1; i < file.size(); ++i) work[i] ^= work[i - 1];
  return std::string(work.begin() + 1, work.begin() + long(file.size()) - 1);
}

TEST(ExtraData, FileLayoutAndRoundTrip) {
  ExtraPage empty;
  // A page without text still writes its mode and linecont lines: 18 characters, plus the lead
  // byte and the closing zero, make 20 bytes.
  const std::vector<uint8_t> file = EncodeExtraData(empty, 70);
  const std::string t = "mode=0\nlinecont=0\n";
  ASSERT_EQ(file.size(), t.size() + 2);
  EXPECT_EQ(file.back(), 0);
  EXPECT_EQ(PlainText(file), t);
  EXPECT_EQ(file[0], uint8_t(70 ^ (kExtraDataKey & 0xFF)));

  ExtraPage page;
  page.textMode = 1;
  page.lineContinues = 1;
  // These lines try the format's edges: a value that itself contains '=', multi-byte UTF-8 and an
  // empty line, which must come back as a line and not vanish.
  page.lines = {"first", "a=b", "\xE6\x97\xA5\xE6\x9C\xAC", ""};
  const std::vector<uint8_t> bytes = EncodeExtraData(page, 100);
  ExtraPage back;
  ASSERT_TRUE(DecodeExtraData(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.textMode, 1);
  EXPECT_EQ(back.lineContinues, 1);
  EXPECT_EQ(back.lines, page.lines);
}

TEST(ExtraData, GoldenBytesOfAFixedPage) {
  ExtraPage page;
  page.lines = {"Hi"};
  const std::vector<uint8_t> file = EncodeExtraData(page, 64);
  const uint8_t expected[] = {0x19, 0x30, 0x3c, 0x60, 0x58, 0x45, 0x33, 0x51,
                              0x3f, 0x18, 0x39, 0x60, 0x5f, 0x11, 0x3f, 0x71};
  ASSERT_GE(file.size(), sizeof expected);
  EXPECT_EQ(0, std::memcmp(file.data(), expected, sizeof expected));
}

// Files written by hand: the plain text scrambled as the writer does it.
std::vector<uint8_t> HandFile(const std::string& text) {
  std::vector<uint8_t> b(text.size() + 2, 0);
  b[0] = 65;
  std::memcpy(b.data() + 1, text.data(), text.size());
  // The length covers the lead byte and the text but not the final zero, which stays in clear as
  // in the writer's files.
  ScrambleExtraData(b.data(), text.size() + 1);
  return b;
}

TEST(ExtraData, LineRules) {
  // The mode uses the leading digits and falls back to 0 when there are none; linecont counts as
  // set for 1 but not for 2. A line is split at its first '=', keys are case-sensitive, unknown or
  // empty keys and lines without '=' are skipped, and a carriage return before the newline is
  // dropped.
  struct Case {
    const char* text;
    int32_t mode;
    uint8_t continues;
    std::vector<std::string> lines;
  } cases[] = {
      {"mode=abc\nlinecont=1\n", 0, 1, {}},
      {"mode=-1\nlinecont=2\n", -1, 0, {}},
      {"mode=12x\n", 12, 0, {}},
      {"mode=0\n", 0, 0, {}},
      {"line=a=b\nline=\nLine=x\n=line\nnoequals\n", 0, 0, {"a=b", ""}},
      {"line=cr\r\nline=last\r\n", 0, 0, {"cr", "last"}},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> file = HandFile(c.text);
    ExtraPage page;
    // A value that no case expects, so the check proves that the decoder resets the page even
    // where the mode is unreadable.
    page.textMode = 55;
    ASSERT_TRUE(DecodeExtraData(file.data(), file.size(), &page)) << c.text;
    EXPECT_EQ(page.textMode, c.mode) << c.text;
    EXPECT_EQ(page.lineContinues, c.continues) << c.text;
    EXPECT_EQ(page.lines, c.lines) << c.text;
  }
  ExtraPage page;
  page.textMode = 5;
  // Empty input counts as a valid empty page and resets the mode to 0. Input one byte above the
  // limit is refused before the page is touched, so the 5 set below remains.
  EXPECT_TRUE(DecodeExtraData(nullptr, 0, &page));
  EXPECT_EQ(page.textMode, 0);
  std::vector<uint8_t> huge(kMaxExtraDataSize + 1, 0);
  page.textMode = 5;
  EXPECT_FALSE(DecodeExtraData(huge.data(), huge.size(), &page));
  EXPECT_EQ(page.textMode, 5);
}

TEST(ExtraData, ScramblingOneByteAndBackAgain) {
  uint8_t one = 0x5A;
  ScrambleExtraData(&one, 1);
  EXPECT_EQ(one, uint8_t(0x5A ^ (kExtraDataKey & 0xFF)));
  std::vector<uint8_t> data(13);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 29 + 3);
  std::vector<uint8_t> work = data;
  ScrambleExtraData(work.data(), work.size());
  // Padded to a multiple of 4 for unscrambling and cut back to 13 before the comparison, as the
  // three added bytes carry no data.
  work.resize(16);
  UnscrambleExtraData(work.data(), work.size());
  for (size_t i = 1; i < data.size(); ++i) work[i] ^= work[i - 1];
  work.resize(data.size());
  EXPECT_EQ(work, data);
}

TEST(ExtraData, ParseIntegerTable) {
  // A result of 0 is accepted only when the text itself starts with '0': "00" and "0x10" pass,
  // while " 0" and "-0" fail just like "abc". Other numbers may have a leading space, a sign or
  // trailing letters. Values outside 32 bits are refused instead of being clamped.
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"0", true, 0},          {"-1", true, -1},        {"12x", true, 12},
               {" 7", true, 7},         {"+3", true, 3},         {"00", true, 0},
               {"0x10", true, 0},       {" 0", false, 0},        {"-0", false, 0},
               {"abc", false, 0},       {"", false, 0},          {"2147483647", true, 2147483647},
               {"-2147483648", true, int32_t(-2147483647 - 1)},  {"2147483648", false, 0},
               {"-2147483649", false, 0}, {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    // The 1234 must survive a failed parse, so a caller can put its default in the variable
    // beforehand.
    int32_t out = 1234;
    EXPECT_EQ(ParseInteger(&out, c.text), c.ok) << c.text;
    EXPECT_EQ(out, c.ok ? c.value : 1234) << c.text;
  }
}

TEST(ExtraData, SeededFlipsDecodeSafely) {
  ExtraPage page;
  page.lines = {"one", "two", "three"};
  const std::vector<uint8_t> file = EncodeExtraData(page, 90);
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    // Cuts to a random length from 0 up to the full size. The empty case skips the flip, where the
    // remainder by size would divide by zero.
    std::vector<uint8_t> flipped(file.begin(), file.begin() + long(random() % (file.size() + 1)));
    if (!flipped.empty()) flipped[random() % flipped.size()] ^= uint8_t(1 + random() % 255);
    ExtraPage back;
    // Damaged content is no error here: the decoder keeps the lines it can make out and returns
    // true, and lineContinues still ends up as 0 or 1.
    ASSERT_TRUE(DecodeExtraData(flipped.data(), flipped.size(), &back));
    ASSERT_LE(back.lineContinues, 1);
  }
}

}  // namespace
