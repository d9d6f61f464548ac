// CFPK: directory reading and lookup, member kinds, the stored read-ahead window and the ZLC2 and
// RLE0 decoders.
#include "foundation/fpk.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/util.h"
#include "platform/text/ascii.h"

namespace {

// Stored in m_archivePath when Create gets no archive path, so the log messages still have
// something to print in the place of the archive name.
const char kDirectAccessName[] = "直接アクセスモード";

// Builds the value byte by byte, so neither alignment nor the host's byte order matters. Each byte
// is widened before its shift, which keeps a top byte of 0x80 or more from overflowing a signed
// int.
uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Cuts src to cap - 1 bytes and always terminates; a null src gives an empty string. cap must be
// at least 1, because cap - 1 would wrap for 0.
void copy_field(char* dst, size_t cap, const char* src) {
  size_t n = src ? std::min(std::strlen(src), cap - 1) : 0;
  if (n) std::memcpy(dst, src, n);
  dst[n] = 0;
}

// The most output one payload byte can stand for, as a fraction: no sequence of ops or items
// expands its input by more, so a claimed unpacked size beyond bytes x factor cannot be produced
// and is refused before anything is allocated for it.
struct Expansion {
  uint32_t out;
  uint32_t in;
  // Multiplies before dividing so that the fraction is not lost early; with 32-bit sizes and these
  // small factors the 64-bit product cannot overflow. At 195/4, 8 packed bytes allow 390 bytes of
  // output.
  constexpr uint64_t Limit(uint64_t packed) const { return packed * out / in; }
  // Compares the two fractions by cross-multiplying, which avoids rounding: 195/4 against 130/3
  // becomes 585 >= 520. Equal ratios also count as above.
  constexpr bool Above(const Expansion& o) const {
    return uint64_t(out) * o.in >= uint64_t(o.out) * in;
  }
};

// RLE0 ops: a literal op of n bytes costs 1 + n; a run of a 1-, 2- or 3-byte unit repeated up to
// 65 times costs 1 + the unit.
constexpr uint32_t kRleMaxRepeat = 65;
// The factor of 65 comes from _DecodeRLE0: a count field of 0 stands for 64, and a run writes its
// unit count + 1 times. Changing either rule there means changing this table too.
constexpr Expansion kRleOps[] = {
    {64, 65},                    // literals
    {1 * kRleMaxRepeat, 1 + 1},  // byte runs
    {2 * kRleMaxRepeat, 1 + 2},  // pair runs
    {3 * kRleMaxRepeat, 1 + 3},  // triple runs
};
// Evaluated at compile time, so the static_assert below can check the outcome. Over kRleOps the
// best ratio moves from 64/65 to 65/2, then 130/3, then 195/4. n must be at least 1, as ops[0] is
// read unconditionally.
constexpr Expansion widest(const Expansion* ops, size_t n) {
  Expansion best = ops[0];
  for (size_t i = 1; i < n; ++i) {
    if (ops[i].Above(best)) best = ops[i];
  }
  return best;
}
constexpr Expansion kRleExpansion = widest(kRleOps, sizeof kRleOps / sizeof kRleOps[0]);
static_assert(kRleExpansion.out == 195 && kRleExpansion.in == 4, "triple runs expand the most");

// ZLC2: a flag byte and eight back-references of 18 bytes each take 17 input bytes; a partial
// group (a flag byte and k < 8 references) expands less.
constexpr Expansion kZlcExpansion = {8 * 18, 1 + 8 * 2};

// A zero-filled block of n bytes, or null when there is no memory for it.
std::unique_ptr<uint8_t[]> ZeroedBytes(size_t n) {
  // The trailing parentheses are what zero the block, and nothrow turns a failed allocation into
  // the null that the callers test.
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n]());
}

// The entry's name as a terminated string: a full 24-byte field has no NUL of its own.
struct EntryName {
  char text[25];
  explicit EntryName(const FPKEntry& e) {
    std::memcpy(text, e.name, 24);
    text[24] = 0;
  }
};

}  // namespace

CFPK::CFPK() {}

// Close runs first so that Delete finds no member name or open member left and does not log its
// warning about an unclosed file.
CFPK::~CFPK() {
  Close();
  Delete();
}

// Sums each upper-cased byte times its 1-based position and keeps the low 16 bits: "AB" gives 65 *
// 1 + 66 * 2 = 197. The result must equal the hashes stored in the archive, so even the odd
// details below have to stay.
uint16_t CFPK::_HashName(const char* name) {
  char buf[25] = {};
  if (name) {
    for (int i = 0; i < 24 && name[i]; ++i) buf[i] = name[i];
  }
  for (char& c : buf) c = plat::ascii_upper(c);
  // Up to 24 characters are copied but at most 23 are summed, so names that differ only in the
  // 24th character share a hash. _SearchFile tells them apart by comparing the names.
  size_t len = std::min<size_t>(std::strlen(buf), 23);
  uint32_t h = 0;
  for (size_t i = 0; i < len; ++i) {
    // Bytes count as signed, so those from 0x80 up subtract: 0x83 contributes -125 times its
    // position. The sum is kept unsigned, where wrapping is well defined.
    h += static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(buf[i])) *
                               static_cast<int32_t>(i + 1));
  }
  return static_cast<uint16_t>(h & 0xFFFF);
}

// Drops whatever was open before trying the new path, so a failed Create leaves no archive rather
// than the previous one. A null or empty path selects direct access, in which Open treats its name
// as the path of an ordinary file.
bool CFPK::Create(const char* archivePath) {
  _ReleaseMember();
  m_directory.reset();
  m_count = 0;
  m_directAccess = 0;
  m_hashed = 0;
  m_file.close();
  if (!archivePath || !*archivePath) {
    copy_field(m_archivePath, sizeof m_archivePath, kDirectAccessName);
    m_memberName[0] = 0;
    m_directAccess = 1;
    return true;
  }
  if (m_file.open(archivePath, plat::OpenMode::kRead) && _ReadDirectory()) {
    copy_field(m_archivePath, sizeof m_archivePath, archivePath);
    m_memberName[0] = 0;
    m_openIndex = -1;
    DebugLog("情報：CFPK::Create 成功 (%s)\n", m_archivePath);
    return true;
  }
  m_file.close();
  DebugLog("失敗：CFPK::Create オープンに失敗 (%s)\n", archivePath);
  return false;
}

// Accepts two layouts, told apart by the top byte of the first word. If it is zero, the word is
// the entry count and 32-byte entries follow at offset 4. Otherwise the low 24 bits are the count,
// entries take 36 bytes, and the last 8 bytes of the file hold the mask and the directory offset.
// Bit 31 marks a directory that is masked and carries name hashes. The members change only after
// every read has succeeded.
bool CFPK::_ReadDirectory() {
  uint8_t word[4];
  if (m_file.read(word, 4) != 4) return false;
  uint32_t first = le32(word);
  int64_t fileSize = m_file.size();
  if (fileSize < 0) return false;
  uint32_t count;
  uint32_t entrySize;
  uint32_t mask = 0;
  bool hashed = false;
  int64_t dirOffset;
  int64_t dirLimit;  // the directory must end at or before this offset
  if ((first & 0xFF000000u) == 0) {
    count = first;
    entrySize = 32;
    dirOffset = 4;
    dirLimit = fileSize;
  } else {
    count = first & 0x00FFFFFFu;
    entrySize = 36;
    hashed = (first & 0x80000000u) != 0;
    // 12 bytes is the least this layout can occupy: the 4-byte first word and the 8-byte trailer.
    if (fileSize < 12 || m_file.seek(fileSize - 8, plat::SeekOrigin::kBegin) < 0) return false;
    uint8_t trailer[8];
    if (m_file.read(trailer, 8) != 8) return false;
    mask = le32(trailer);
    dirOffset = le32(trailer + 4);
    dirLimit = fileSize - 8;
  }
  // A directory that cannot fit in the file is refused before anything is allocated for it.
  if (dirOffset + int64_t(count) * entrySize > dirLimit) return false;
  if (m_file.seek(dirOffset, plat::SeekOrigin::kBegin) != dirOffset) return false;

  // The spare zeroed entry keeps the block from being empty for a count of 0. Open and OpenEntry
  // take a non-null m_directory to mean that an archive was read.
  std::unique_ptr<FPKEntry[]> dir(new (std::nothrow) FPKEntry[size_t(count) + 1]());
  if (!dir) return false;
  if (hashed) {
    int64_t bytes = int64_t(count) * 36;
    if (m_file.read(dir.get(), bytes) != bytes) return false;
  } else {
    // Entries of 32 bytes do not reach the hash fields, and 36-byte entries without bit 31 have
    // theirs cleared, so a non-hashed directory ends up with zeros there in both cases.
    for (uint32_t i = 0; i < count; ++i) {
      if (m_file.read(&dir[i], entrySize) != entrySize) return false;
      dir[i].hash = 0;
      dir[i].reserved = 0;
    }
  }
  m_directory = std::move(dir);
  m_count = static_cast<int32_t>(count);
  m_hashed = hashed ? 1 : 0;
  // Must come after m_directory and m_count are set, because _UnmaskDirectory works on both. It
  // must also run only once, since a second XOR with the same mask would undo the first.
  if (hashed) _UnmaskDirectory(mask);
  return true;
}

void CFPK::_UnmaskDirectory(uint32_t mask) {
  // Entries are 36 bytes, so the directory is a whole number of 32-bit words from its start;
  // the words are little-endian in the file.
  uint8_t* p = reinterpret_cast<uint8_t*>(m_directory.get());
  size_t words = size_t(m_count) * 9;
  for (size_t i = 0; i < words; ++i) {
    uint32_t w = le32(p + i * 4) ^ mask;
    p[i * 4] = uint8_t(w);
    p[i * 4 + 1] = uint8_t(w >> 8);
    p[i * 4 + 2] = uint8_t(w >> 16);
    p[i * 4 + 3] = uint8_t(w >> 24);
  }
}

// Returns the object to the state without an archive, closing a forgotten member with a warning. A
// repeated call finds nothing open and logs nothing.
void CFPK::Delete() {
  if (m_directAccess || m_file.is_open() || m_directory) {
    // Direct access never sets m_openIndex, so there the member name is the sign that a file was
    // left open.
    if (m_memberName[0] || _HasMember()) {
      DebugLog("警告：CFPK::Delete クローズされていないファイルがある [%s] (%s)\n", m_memberName,
               m_archivePath);
      Close();
    }
    DebugLog("情報：CFPK::Delete 破棄 (%s)\n", m_archivePath);
  }
  _ReleaseMember();
  m_file.close();
  m_directory.reset();
  m_count = 0;
  m_directAccess = 0;
  m_hashed = 0;
  m_memberName[0] = 0;
}

// Returns the index of the first match found, or -1. A hashed directory is first searched by
// bisection on the hash, which relies on entries being sorted by it; names are then compared,
// because different names can share a hash.
int32_t CFPK::_SearchFile(const char* name) {
  uint16_t h = _HashName(name);
  if (m_count > 0 && m_hashed) {
    int32_t lo = 0, hi = m_count - 1, mid = hi / 2;
    bool found = true;
    while (m_directory[mid].hash != h) {
      if (lo >= hi) {
        found = false;
        break;
      }
      if (m_directory[mid].hash < h) {
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
      if (hi < lo) {
        found = false;
        break;
      }
      mid = lo + (hi - lo) / 2;
    }
    if (found) {
      while (mid > lo && m_directory[mid - 1].hash == h) --mid;
      // mid now stands on the first entry of the run with this hash. Entries before lo have
      // smaller hashes and those after hi larger ones, so the run lies within lo..hi.
      for (int32_t i = mid; i <= hi; ++i) {
        if (plat::cp932_equal_nocase(EntryName(m_directory[i]).text, name)) return i;
        if (m_directory[i].hash != h) break;
      }
    }
  }
  // Serves directories without hashes, and also catches a name the bisection missed because the
  // entries are not in hash order. With hashes present, the hash test spares most name
  // comparisons.
  for (int32_t i = 0; i < m_count; ++i) {
    if (m_hashed && m_directory[i].hash != h) continue;
    if (plat::cp932_equal_nocase(EntryName(m_directory[i]).text, name)) return i;
  }
  DebugLog("警告：CFPK::_SearchFile 指定のファイルは存在しない [%s] (%s)\n", name, m_archivePath);
  return -1;
}

// Tells the kind from the member's first bytes and leaves results behind for _OpenEntry:
// m_memberSize for ZLC2, m_rleHeader for RLE0. A failed read reports a stored member, whose
// opening then seeks and reads on its own account.
FPKMemberType CFPK::_GetMemberType(const FPKEntry& entry) {
  uint8_t head[8];
  if (m_file.seek(entry.offset, plat::SeekOrigin::kBegin) != int64_t(entry.offset)) {
    return FPK_STORED;
  }
  if (entry.size < 4 || m_file.read(head, 4) != 4) return FPK_STORED;
  if (std::memcmp(head, "ZLC2", 4) == 0) {
    if (m_file.read(head + 4, 4) != 4) return FPK_STORED;
    m_memberSize = le32(head + 4);
    return FPK_ZLC2;
  }
  if (std::memcmp(head, "RLE0", 4) == 0) {
    uint8_t h[24];
    if (m_file.seek(entry.offset, plat::SeekOrigin::kBegin) != int64_t(entry.offset)) {
      return FPK_STORED;
    }
    // Reading the whole 24-byte header leaves the file positioned at the payload, which _LoadRLE0
    // reads without seeking.
    if (m_file.read(h, 24) != 24) return FPK_STORED;
    std::memcpy(m_rleHeader.magic, h, 4);
    m_rleHeader.unused0 = le32(h + 4);
    m_rleHeader.packedSize = le32(h + 8);
    m_rleHeader.unpackedSize = le32(h + 12);
    m_rleHeader.mode = le32(h + 16);
    m_rleHeader.unused1 = le32(h + 20);
    return FPK_RLE0;
  }
  return FPK_STORED;
}

// One block holds kHistory bytes followed by the window proper. m_window points past the history,
// so a ZLC2 back-reference from the first window byte can reach backwards and still land inside
// the block.
bool CFPK::_AllocWindow() {
  _FreeWindow();
  m_windowBlock = ZeroedBytes(kHistory + kWindowCapacity);
  if (!m_windowBlock) return false;
  m_window = m_windowBlock.get() + kHistory;
  m_windowCapacity = kWindowCapacity;
  m_windowRead = 0;
  m_windowFill = 0;
  return true;
}

void CFPK::_FreeWindow() {
  m_windowBlock.reset();
  // m_window points into the block just freed, so it has to be cleared along with it.
  m_window = nullptr;
  m_windowCapacity = 0;
  m_windowRead = 0;
  m_windowFill = 0;
}

bool CFPK::_AllocInputBuffer() {
  _FreeInputBuffer();
  m_input = ZeroedBytes(kInputCapacity);
  if (!m_input) return false;
  m_inputCapacity = kInputCapacity;
  m_inputRead = 0;
  m_inputFill = 0;
  return true;
}

void CFPK::_FreeInputBuffer() {
  m_input.reset();
  m_inputCapacity = 0;
  m_inputRead = 0;
  m_inputFill = 0;
}

// Moves the unread bytes to the front, then tops the buffer up without reading past the member's
// end. With 10 unread bytes at 90..99 they move to 0..9 and new data starts at 10. A return of 0
// means only that nothing was added; bytes already buffered remain usable.
uint32_t CFPK::_FillInputBuffer() {
  uint32_t unread = m_inputFill - m_inputRead;
  if (unread && m_inputRead) std::memmove(m_input.get(), m_input.get() + m_inputRead, unread);
  m_inputRead = 0;
  m_inputFill = unread;
  uint32_t want = std::min(m_inputCapacity - m_inputFill, m_zlcStreamLeft);
  if (!want) return 0;
  int64_t got = m_file.read(m_input.get() + m_inputFill, want);
  if (got <= 0) {
    m_zlcStreamLeft = 0;  // a read error ends the stream where it stands
    return 0;
  }
  m_inputFill += static_cast<uint32_t>(got);
  m_zlcStreamLeft -= static_cast<uint32_t>(got);
  if (uint32_t(got) < want) m_zlcStreamLeft = 0;  // the file ended before the member did
  return static_cast<uint32_t>(got);
}

// Appends to the window from the current file position, which must equal the member's offset plus
// m_fetchPos. Counting fetched bytes against m_memberSize keeps the read from running into the
// next member.
uint32_t CFPK::_FillStoredWindow() {
  uint32_t want = std::min(m_windowCapacity - m_windowFill, m_memberSize - m_fetchPos);
  if (!want) return 0;
  int64_t got = m_file.read(m_window + m_windowFill, want);
  if (got <= 0) return 0;
  m_windowFill += static_cast<uint32_t>(got);
  m_fetchPos += static_cast<uint32_t>(got);
  return static_cast<uint32_t>(got);
}

// Clears the state of the open member but leaves m_file, m_directory and m_memberName alone, so
// the callers deal with the name themselves.
void CFPK::_ReleaseMember() {
  _FreeInputBuffer();
  _FreeWindow();
  m_rleBuffer.reset();
  m_rleSize = 0;
  m_openIndex = -1;
  m_memberSize = 0;
  m_readPos = 0;
  m_fetchPos = 0;
  m_memberType = FPK_STORED;
  m_zlcDecoded = 0;
  m_zlcDelivered = 0;
  m_zlcStreamLeft = 0;
  m_zlcCut = false;
}

// A member or file that is still open is closed first, so after a failed Open nothing is open, not
// even the earlier one. A null name is treated as empty.
bool CFPK::Open(const char* name) {
  if (!name) name = "";
  if (m_directAccess) {
    if (m_file.is_open()) {
      DebugLog("警告：CFPK::Open Close(%s)してからOpenしろ [%s] (%s)\n", m_memberName, name,
               m_archivePath);
      Close();
    }
    if (!*name || !m_file.open(name, plat::OpenMode::kRead)) {
      DebugLog("失敗：CFPK::Open 指定のファイルを開けない [%s] (%s)\n", name, m_archivePath);
      return false;
    }
    copy_field(m_memberName, sizeof m_memberName, name);
    DebugLog("情報：CFPK::Open ファイルをオープンした [%s] (%s)\n", m_memberName, m_archivePath);
    return true;
  }

  bool ok = false;
  if (m_file.is_open() && m_directory) {
    if (_HasMember()) Close();
    // A failed search passes -1 on, which _OpenEntry refuses before touching the directory.
    ok = _OpenEntry(_SearchFile(name));
  }
  if (!ok) {
    _ReleaseMember();
    m_memberName[0] = 0;
    DebugLog("失敗：CFPK::Open 指定のファイルを開けない [%s] (%s)\n", name, m_archivePath);
    return false;
  }
  copy_field(m_memberName, sizeof m_memberName, name);
  DebugLog("情報：CFPK::Open ファイルをオープンした [%s] (%s)\n", m_memberName, m_archivePath);
  return true;
}

// Opens by position, which also reaches an entry whose name duplicates an earlier one; a search by
// name stops at the first match.
bool CFPK::OpenEntry(int32_t index) {
  if (m_directAccess || !m_file.is_open() || !m_directory || index < 0 || index >= m_count)
    return false;
  if (_HasMember()) Close();
  if (!_OpenEntry(index)) {
    _ReleaseMember();
    m_memberName[0] = 0;
    return false;
  }
  copy_field(m_memberName, sizeof m_memberName, EntryName(m_directory[index]).text);
  return true;
}

// May fail with buffers and m_openIndex already set; both callers answer false with
// _ReleaseMember, and a new caller must do the same.
bool CFPK::_OpenEntry(int32_t index) {
  bool ok = false;
  // An entry whose bytes would lie past the end of the file is damaged; it is refused before
  // its kind is even read, so nothing is allocated for it.
  const int64_t fileSize = index >= 0 ? m_file.size() : -1;
  if (index >= 0 && fileSize >= 0 &&
      int64_t(m_directory[index].offset) + m_directory[index].size <= fileSize) {
    const FPKEntry& e = m_directory[index];
    // Set before the kind is handled, because _RestartZLC2 finds its entry through m_openIndex.
    m_openIndex = index;
    m_memberType = _GetMemberType(e);
    switch (m_memberType) {
      case FPK_ZLC2:
        // The order of the tests below matters. The size of at least 8 is checked before 8 is
        // subtracted, and both buffers exist before _RestartZLC2 clears and fills them. An entry
        // of 25 bytes has 17 stream bytes and may claim at most 144 bytes of output.
        m_zlcDelivered = 0;
        // The size is delivered through an i32 count; a member larger than that is refused.
        // Callers allocate the size they are told, so a size the stream cannot produce is
        // refused here.
        ok = e.size >= 8 && m_memberSize <= uint32_t(INT32_MAX) &&
             m_memberSize <= kZlcExpansion.Limit(e.size - 8) && _AllocInputBuffer() &&
             _AllocWindow() && _RestartZLC2();
        break;
      case FPK_RLE0:
        ok = _LoadRLE0(e);
        break;
      case FPK_STORED:
        // Needed before _FillStoredWindow, which works out the remaining bytes from it. The seek
        // then goes back to the entry's start, since _GetMemberType has moved the file position.
        m_memberSize = e.size;
        ok = e.size <= uint32_t(INT32_MAX) && _AllocWindow() &&
             m_file.seek(e.offset, plat::SeekOrigin::kBegin) == int64_t(e.offset);
        if (ok) {
          m_fetchPos = 0;
          m_readPos = 0;
          // An empty member opens with size 0; any other must deliver its first bytes.
          ok = e.size == 0 || _FillStoredWindow() > 0;
        }
        break;
    }
  }
  return ok;
}

// In direct access this closes the file itself. In an archive m_file stays open, so another member
// can be opened without reading the directory again.
void CFPK::Close() {
  if (m_directAccess) {
    if (m_file.is_open()) {
      DebugLog("情報：CFPK::Close ファイルをクローズ [%s] (%s)\n", m_memberName, m_archivePath);
    }
    m_file.close();
  } else if (m_file.is_open()) {
    DebugLog("情報：CFPK::Close ファイルをクローズ [%s] (%s)\n", m_memberName, m_archivePath);
  }
  _ReleaseMember();
  m_memberName[0] = 0;
}

// --- RLE0 --------------------------------------------------------------------------------------

bool CFPK::_LoadRLE0(const FPKEntry& e) {
  // Unpacks the whole member at open time, so reads and seeks afterwards only move m_fetchPos
  // within m_rleBuffer. The header fields come from the file and are all checked before any
  // allocation.
  const RLE0Header& h = m_rleHeader;
  // The payload must lie inside the stored entry, sizes must fit the i32 interface, and a raw
  // payload must hold every unpacked byte.
  if (e.size < sizeof(RLE0Header)) return false;
  // Written as a subtraction from the entry size, already known to be large enough, so that a huge
  // packedSize cannot wrap a sum. A payload shorter than the entry is accepted.
  if (h.packedSize > e.size - sizeof(RLE0Header)) return false;
  if (h.unpackedSize > uint32_t(INT32_MAX)) return false;
  if (h.mode > 1) return false;
  if (h.mode == 0 && h.packedSize < h.unpackedSize) return false;
  if (h.mode == 1 && h.unpackedSize > kRleExpansion.Limit(h.packedSize)) return false;
  // An empty member still gets a one-byte buffer, so a null pointer can only mean that memory ran
  // out.
  m_rleBuffer = ZeroedBytes(std::max<uint32_t>(h.unpackedSize, 1));
  if (!m_rleBuffer) return false;
  m_rleSize = h.unpackedSize;
  const std::unique_ptr<uint8_t[]> packed = ZeroedBytes(std::max<uint32_t>(h.packedSize, 1));
  if (!packed) return false;
  if (m_file.read(packed.get(), h.packedSize) != int64_t(h.packedSize) ||
      !_DecodeRLE0(packed.get(), h.packedSize))
    return false;
  m_fetchPos = 0;
  m_memberSize = h.unpackedSize;
  return true;
}

// Mode 0 is a plain copy. In mode 1 each op byte has its kind in the top two bits and a count in
// the low six. Kind 0 copies that many literals; kinds 1 to 3 repeat a unit of that many bytes
// count + 1 times. The bytes 0x42 0x41 mean kind 1, count 2: three times 0x41.
bool CFPK::_DecodeRLE0(const uint8_t* in, uint32_t packed) {
  if (std::memcmp(m_rleHeader.magic, "RLE0", 4) != 0) return false;
  uint8_t* out = m_rleBuffer.get();
  const uint32_t total = m_rleHeader.unpackedSize;
  if (m_rleHeader.mode == 0) {
    if (total) std::memcpy(out, in, total);
    return true;
  }
  if (m_rleHeader.mode != 1) return false;
  uint32_t pos = 0, done = 0;
  while (done < total && pos < packed) {
    uint8_t op = in[pos];
    uint32_t n = op & 0x3F;
    if (n == 0) n = 64;
    uint32_t kind = op >> 6;
    if (kind == 0) {
      // Operands past the payload mean the member is damaged: refuse it.
      if (packed - pos - 1 < n) return false;
      // The last op may stand for more than the member needs, so output is cut at total, while pos
      // still advances by the op's full length.
      uint32_t take = std::min(n, total - done);
      std::memcpy(out + done, in + pos + 1, take);
      done += take;
      pos += 1 + n;
    } else {
      uint32_t width = kind;  // 1, 2 or 3 bytes repeated
      if (packed - pos - 1 < width) return false;
      const uint8_t* unit = in + pos + 1;
      uint32_t bytes = width * (n + 1);
      uint32_t take = std::min(bytes, total - done);
      if (width == 1) {
        std::memset(out + done, unit[0], take);
      } else {
        // One unit, then the written part doubled until the run is complete.
        uint8_t* o = out + done;
        // take can be smaller than one unit at the end of the output, hence the min. For a 3-byte
        // unit and 12 bytes, have grows 3, 6, 12; each copy takes at most what is already written,
        // so source and destination never overlap.
        uint32_t have = std::min(width, take);
        std::memcpy(o, unit, have);
        while (have < take) {
          uint32_t c = std::min(have, take - have);
          std::memcpy(o + have, o, c);
          have += c;
        }
      }
      done += take;
      pos += 1 + width;
    }
  }
  // Ops that run out before the unpacked size leave the member short: it is damaged.
  return done == total;
}

// --- ZLC2 --------------------------------------------------------------------------------------

bool CFPK::_RestartZLC2() {
  // Serves both opening and rewinding: decoding depends on earlier output, so going back means
  // starting over from the first stream byte, 8 bytes into the entry.
  const FPKEntry& e = m_directory[m_openIndex];
  int64_t start = int64_t(e.offset) + 8;
  if (m_file.seek(start, plat::SeekOrigin::kBegin) != start) return false;
  m_inputRead = 0;
  m_inputFill = 0;
  m_zlcStreamLeft = e.size - 8;
  // References may reach back before the first output byte and must read zeros there. Without
  // this, a rewind would leave old output in the history and could decode differently from the
  // first pass.
  std::memset(m_windowBlock.get(), 0, kHistory);
  m_windowRead = 0;
  m_windowFill = 0;
  m_zlcDecoded = 0;
  m_zlcDelivered = 0;
  m_zlcCut = false;
  m_flagByte = 0;
  m_flagMask = 0;  // the first flag byte is taken when the first item is decoded
  m_readPos = 0;
  // An empty member needs no input, so it opens even when no stream bytes follow the 8-byte
  // header.
  if (m_memberSize == 0) return true;
  return _FillInputBuffer() > 0;
}

// Appends decoded bytes at m_windowFill until the window is nearly full, the member size is
// reached or the input is cut, and returns how many were added. The last reference is copied
// whole, so output can pass the member size by up to 17 bytes; _ReadZLC2 holds those back.
uint32_t CFPK::_DecodeZLC2() {
  uint32_t fill = m_windowFill;
  const uint32_t start = fill;
  uint8_t* const win = m_window;
  const uint8_t* in = m_input.get();
  uint32_t ip = m_inputRead;
  uint32_t flags = m_flagByte;
  uint32_t mask = m_flagMask;
  const uint64_t total = m_memberSize;
  // Room for one more item of at most 18 bytes, and one fixed-size 18-byte copy, is kept free.
  const uint32_t limit = m_windowCapacity - 24;

  // m_zlcDecoded is updated only on return, so the bytes made in this call are added as fill -
  // start.
  while (fill < limit && m_zlcDecoded + (fill - start) < total && !m_zlcCut) {
    uint32_t unread = m_inputFill - ip;
    if (unread < 64 && m_zlcStreamLeft) {
      // _FillInputBuffer moves the unread bytes, so the local read position is stored before the
      // call and fetched again after it. The buffer itself is not reallocated, which keeps the
      // pointer in valid.
      m_inputRead = ip;
      _FillInputBuffer();
      ip = m_inputRead;
      unread = m_inputFill - ip;
    }
    if (unread >= 64) {
      // Fast path: a flag byte and eight items need at most 17 input bytes, so groups decode
      // without per-byte checks while 17 bytes remain; the window keeps 24 bytes of room.
      while (fill < limit && m_inputFill - ip >= 17 && m_zlcDecoded + (fill - start) < total) {
        // mask starts at 0xFF and loses one bit per item, reaching 0 after eight items, when the
        // next flag byte is due. The flags themselves are used from the top bit down, a set bit
        // meaning a back-reference.
        if (!mask) {
          flags = in[ip++];
          mask = 0xFF;
        }
        if (flags & 0x80) {
          uint32_t b0 = in[ip], b1 = in[ip + 1];
          ip += 2;
          // The distance has 12 bits, with 0 standing for 4096, and the length is 3 to 18. Bytes
          // 0x10 0x25 give distance 0x210 = 528 and length 5 + 3 = 8.
          uint32_t dist = ((b1 >> 4) << 8) | b0;
          if (!dist) dist = 4096;
          uint32_t len = (b1 & 0x0F) + 3;
          uint8_t* d = win + fill;
          const uint8_t* s = d - dist;
          // From distance 18 up the ranges cannot overlap, so a fixed 18-byte copy works for any
          // length; the surplus lies beyond fill and is overwritten or ignored. Shorter distances
          // must go byte by byte, because the copy may read bytes it has just written: distance 1
          // repeats the last byte.
          if (dist >= 18) {
            std::memcpy(d, s, 18);
          } else {
            for (uint32_t i = 0; i < len; ++i) d[i] = s[i];
          }
          fill += len;
        } else {
          win[fill++] = in[ip++];
        }
        flags = (flags << 1) & 0xFF;
        mask = (mask << 1) & 0xFF;
      }
      continue;
    }
    // The last bytes of the stream: every item is checked against the input that is left.
    if (!mask) {
      if (!unread) {
        // Stays set until _RestartZLC2, so further calls decode nothing and the reader gets a
        // short count.
        m_zlcCut = true;
        break;
      }
      flags = in[ip++];
      mask = 0xFF;
      --unread;
    }
    if (flags & 0x80) {
      if (unread < 2) {
        m_zlcCut = true;
        break;
      }
      uint32_t b0 = in[ip], b1 = in[ip + 1];
      ip += 2;
      uint32_t dist = ((b1 >> 4) << 8) | b0;
      if (!dist) dist = 4096;
      uint32_t len = (b1 & 0x0F) + 3;
      uint8_t* d = win + fill;
      const uint8_t* s = d - dist;
      for (uint32_t i = 0; i < len; ++i) d[i] = s[i];
      fill += len;
    } else {
      if (unread < 1) {
        m_zlcCut = true;
        break;
      }
      win[fill++] = in[ip++];
    }
    flags = (flags << 1) & 0xFF;
    mask = (mask << 1) & 0xFF;
  }
  // Flags and mask are saved with the positions because a call can stop in the middle of a group
  // of eight items.
  m_inputRead = ip;
  m_flagByte = static_cast<uint8_t>(flags);
  m_flagMask = static_cast<uint8_t>(mask);
  uint32_t produced = fill - start;
  m_windowFill = fill;
  m_zlcDecoded += produced;
  return produced;
}

// Hands out window bytes and decodes more whenever the window is used up. The request is clipped
// to the undelivered part of the member, so output decoded past its size is never returned.
int32_t CFPK::_ReadZLC2(uint8_t* buffer, int32_t count) {
  if (!buffer || count < 1) return 0;
  uint32_t want = std::min<uint32_t>(uint32_t(count), m_memberSize - m_zlcDelivered);
  uint32_t done = 0;
  while (done < want) {
    uint32_t avail = m_windowFill - m_windowRead;
    if (avail) {
      uint32_t take = std::min(avail, want - done);
      std::memcpy(buffer + done, m_window + m_windowRead, take);
      m_windowRead += take;
      done += take;
      continue;
    }
    // Keep the last 4096 bytes of output as history for back-references into them.
    std::memmove(m_windowBlock.get(), m_windowBlock.get() + m_windowRead, kHistory);
    // The move above starts m_windowRead bytes into the block, so what it keeps ends at the last
    // delivered byte. After only 100 window bytes, the oldest 100 history bytes drop out and the
    // rest slide down, which is why memmove is needed.
    m_windowRead = 0;
    m_windowFill = 0;
    if (_DecodeZLC2() == 0) break;
  }
  m_zlcDelivered += done;
  return static_cast<int32_t>(done);
}

// Moves forward by decoding into a scratch buffer: 2500 bytes go as 1024, 1024 and 452. If the
// member ends first it returns false, with the position already advanced to where the data ran
// out.
bool CFPK::_SkipZLC2(int32_t count) {
  uint8_t scratch[1024];
  while (count > 0) {
    int32_t piece = std::min<int32_t>(count, sizeof scratch);
    if (_ReadZLC2(scratch, piece) != piece) return false;
    count -= piece;
  }
  return true;
}

// --- reading and seeking -----------------------------------------------------------------------

int32_t CFPK::_ReadStored(uint8_t* buffer, int32_t count) {
  // m_readPos counts bytes handed to the caller, while m_fetchPos counts bytes taken from the
  // file; the difference is what waits in the window. A failed refill ends the loop with a short
  // count.
  uint32_t done = 0;
  const uint32_t want = uint32_t(count);
  while (done < want) {
    uint32_t avail = m_windowFill - m_windowRead;
    if (!avail) {
      m_windowRead = 0;
      m_windowFill = 0;
      if (_FillStoredWindow() == 0) break;
      continue;
    }
    uint32_t take = std::min(avail, want - done);
    std::memcpy(buffer + done, m_window + m_windowRead, take);
    m_windowRead += take;
    done += take;
  }
  m_readPos += done;
  return static_cast<int32_t>(done);
}

// Returns the number of bytes copied. 0 covers the end of the data, a bad argument, nothing open
// and a failed read alike.
int32_t CFPK::Read(uint8_t* buffer, int32_t count) {
  if (m_directAccess) {
    if (!m_file.is_open()) {
      DebugLog("失敗：CFPK::Read ファイルがオープンされていない (%s)\n", m_archivePath);
      return 0;
    }
    if (!buffer || count < 1) return 0;
    int64_t got = m_file.read(buffer, count);
    return got > 0 ? static_cast<int32_t>(got) : 0;
  }
  if (!m_file.is_open()) {
    DebugLog("失敗：CFPK::Read ファイルがオープンされていない (%s)\n", m_archivePath);
    return 0;
  }
  if (!_HasMember() || !buffer || count < 1) return 0;
  switch (m_memberType) {
    case FPK_ZLC2:
      return _ReadZLC2(buffer, count);
    case FPK_RLE0: {
      if (m_fetchPos >= m_memberSize) return 0;
      uint32_t take = std::min(m_memberSize - m_fetchPos, uint32_t(count));
      std::memcpy(buffer, m_rleBuffer.get() + m_fetchPos, take);
      m_fetchPos += take;
      return static_cast<int32_t>(take);
    }
    case FPK_STORED:
      return _ReadStored(buffer, count);
  }
  return 0;
}

bool CFPK::_SeekStored(int64_t position) {
  const FPKEntry& e = m_directory[m_openIndex];
  int64_t at = int64_t(e.offset) + position;
  if (m_file.seek(at, plat::SeekOrigin::kBegin) != at) return false;
  // Window content is dropped even for a short move, and both counters restart at the new position
  // to match the file position just set.
  m_readPos = m_fetchPos = static_cast<uint32_t>(position);
  m_windowRead = m_windowFill = 0;
  // At the member's end there is nothing to fetch, so a fill of 0 is accepted there and counts as
  // a failure elsewhere.
  return _FillStoredWindow() > 0 || position == int64_t(m_memberSize);
}

// Origins are 0 for the start, 1 for the current position and 2 for the end. Stored and RLE0
// members accept positions from 0 up to and including the size. ZLC2 members move only forward,
// from the start or from the current position.
bool CFPK::Seek(int origin, int32_t offset) {
  if (m_directAccess) {
    if (!m_file.is_open()) {
      DebugLog("失敗：CFPK::Seek ファイルがオープンされていない (%s)\n", m_archivePath);
      return false;
    }
    if (origin < 0 || origin > 2 ||
        m_file.seek(offset, static_cast<plat::SeekOrigin>(origin)) < 0) {
      DebugLog("失敗：CFPK::Seek シーク失敗 [%s] (%s)\n", m_memberName, m_archivePath);
      return false;
    }
    return true;
  }
  if (!m_file.is_open()) {
    DebugLog("失敗：CFPK::Seek ファイルがオープンされていない (%s)\n", m_archivePath);
    return false;
  }
  if (!_HasMember()) return false;
  if (m_memberType == FPK_ZLC2) {
    if (origin != 0 && origin != 1) {
      DebugLog("警告：CFPK::Seek 不正なパラメータ %d (%s)\n", origin, m_archivePath);
      return false;
    }
    // Tested before the restart, so a refused offset leaves the current position untouched.
    if (offset < 0) return false;
    if (origin == 0) {
      if (!_RestartZLC2()) return false;
    } else if (offset == 0) {
      return true;
    }
    return _SkipZLC2(offset);
  }
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      // For RLE0 m_fetchPos is the read position itself; for a stored member it already includes
      // bytes still waiting in the window, so m_readPos is used.
      base = m_memberType == FPK_RLE0 ? m_fetchPos : m_readPos;
      break;
    case 2:
      base = m_memberSize;
      break;
    default:
      DebugLog("警告：CFPK::Seek 不正なパラメータ %d (%s)\n", origin, m_archivePath);
      return false;
  }
  // Added in 64 bits, so no offset can overflow the sum before the range check. With size 100,
  // origin 2 and offset -10 the position is 90.
  int64_t position = base + offset;
  if (position < 0 || position > int64_t(m_memberSize)) {
    DebugLog("警告：CFPK::Seek 範囲外へのシーク (%s)\n", m_archivePath);
    return false;
  }
  if (m_memberType == FPK_RLE0) {
    m_fetchPos = static_cast<uint32_t>(position);
    return true;
  }
  return _SeekStored(position);
}

int32_t CFPK::GetFileSize() {
  if (m_directAccess) {
    int64_t s = m_file.size();
    return s < 0 ? 0 : static_cast<int32_t>(std::min<int64_t>(s, INT32_MAX));
  }
  if (!m_file.is_open() || !_HasMember()) return 0;
  // The cast cannot go negative, since each kind of member is refused at opening when its size
  // exceeds INT32_MAX.
  return static_cast<int32_t>(m_memberSize);
}

// Returns -1 when nothing is open and also for an open ZLC2 member, so -1 alone does not signal an
// error.
int32_t CFPK::GetFilePosition() {
  if (m_directAccess) {
    if (!m_file.is_open()) {
      DebugLog("失敗：CFPK::GetFilePosition ファイルがオープンされていない (%s)\n", m_archivePath);
      return -1;
    }
    int64_t p = m_file.tell();
    return p < 0 ? -1 : static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX));
  }
  if (!m_file.is_open()) {
    DebugLog("失敗：CFPK::GetFilePosition ファイルがオープンされていない (%s)\n", m_archivePath);
    return -1;
  }
  if (!_HasMember()) return -1;
  switch (m_memberType) {
    case FPK_STORED:
      return static_cast<int32_t>(m_readPos);
    case FPK_RLE0:
      return static_cast<int32_t>(m_fetchPos);
    case FPK_ZLC2:
      return -1;
  }
  return -1;
}

int32_t CFPK::GetFileCount() const {
  return m_directAccess ? 0 : m_count;
}

// The pointer refers into m_directory and is valid only until the next Create or Delete. The name
// field may fill all 24 bytes with no terminator, so it should be read the way EntryName does.
const FPKEntry* CFPK::GetEntry(int32_t index) const {
  if (m_directAccess || !m_directory || index < 0 || index >= m_count) return nullptr;
  return &m_directory[index];
}
