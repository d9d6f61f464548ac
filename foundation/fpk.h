// CFPK: reader of one FPK archive (or of loose files in direct-access mode). Members are stored
// plainly, or packed as "ZLC2" (LZSS, decoded while reading) or "RLE0" (runs, decoded at open).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/fs/fs.h"

// A directory entry as held in memory, whatever the archive's layout.
struct FPKEntry {
  uint32_t offset;  // data offset from the start of the file
  uint32_t size;    // stored size
  char name[24];    // NUL-padded; a full field of 24 bytes has no NUL
  uint16_t hash;
  uint16_t reserved;
};
static_assert(sizeof(FPKEntry) == 36, "the in-memory entry is the 36-byte file entry");

struct RLE0Header {
  char magic[4];  // "RLE0"
  uint32_t unused0;
  uint32_t packedSize;  // payload bytes after the header
  uint32_t unpackedSize;
  uint32_t mode;  // 0 raw, 1 runs
  uint32_t unused1;
};
static_assert(sizeof(RLE0Header) == 24);

enum FPKMemberType : uint32_t { FPK_STORED = 0, FPK_ZLC2 = 1, FPK_RLE0 = 2 };

class CFPK {
 public:
  CFPK();
  virtual ~CFPK();
  CFPK(const CFPK&) = delete;
  CFPK& operator=(const CFPK&) = delete;

  // NULL or "" selects direct-access mode (Open then takes plain file paths).
  bool Create(const char* archivePath);
  void Delete();
  bool Open(const char* name);
  // Opens the member of a directory entry (0 .. GetFileCount() - 1) without a name search, for
  // tools that walk the whole directory.
  bool OpenEntry(int32_t index);
  void Close();
  // Bytes delivered; fewer at the member's end, 0 at the end, on error or with nothing open.
  int32_t Read(uint8_t* buffer, int32_t count);
  // origin 0 begin, 1 current, 2 end.
  bool Seek(int origin, int32_t offset);
  int32_t GetFileSize();
  // -1 for a ZLC2 member or when nothing is held.
  int32_t GetFilePosition();
  int32_t GetFileCount() const;
  const FPKEntry* GetEntry(int32_t index) const;

  static uint16_t _HashName(const char* name);

  static constexpr uint32_t kWindowCapacity = 65536;
  static constexpr uint32_t kHistory = 4096;
  static constexpr uint32_t kInputCapacity = 65536;

 private:
  bool _ReadDirectory();
  void _UnmaskDirectory(uint32_t mask);
  int32_t _SearchFile(const char* name);
  // Opens the member of entry `index` (-1: none); false leaves a partly opened member to release.
  bool _OpenEntry(int32_t index);
  FPKMemberType _GetMemberType(const FPKEntry& entry);
  uint32_t _FillStoredWindow();
  bool _AllocInputBuffer();
  void _FreeInputBuffer();
  uint32_t _FillInputBuffer();
  bool _AllocWindow();
  void _FreeWindow();
  uint32_t _DecodeZLC2();
  int32_t _ReadZLC2(uint8_t* buffer, int32_t count);
  bool _RestartZLC2();
  bool _SkipZLC2(int32_t count);
  bool _LoadRLE0(const FPKEntry& entry);
  bool _DecodeRLE0(const uint8_t* payload, uint32_t packedSize);
  int32_t _ReadStored(uint8_t* buffer, int32_t count);
  bool _SeekStored(int64_t position);
  void _ReleaseMember();
  bool _HasMember() const { return m_openIndex >= 0; }

  uint8_t m_directAccess = 0;
  uint8_t m_hashed = 0;
  FPKMemberType m_memberType = FPK_STORED;
  char m_archivePath[256] = {};
  char m_memberName[256] = {};
  plat::File m_file;
  int32_t m_count = 0;
  int32_t m_openIndex = -1;
  std::unique_ptr<uint8_t[]> m_rleBuffer;
  uint32_t m_rleSize = 0;
  uint32_t m_fetchPos = 0;
  std::unique_ptr<FPKEntry[]> m_directory;
  uint32_t m_memberSize = 0;
  uint32_t m_readPos = 0;
  uint8_t m_flagByte = 0;
  uint8_t m_flagMask = 0;
  RLE0Header m_rleHeader = {};
  std::unique_ptr<uint8_t[]> m_windowBlock;
  uint8_t* m_window = nullptr;
  uint32_t m_windowCapacity = 0;
  uint32_t m_windowRead = 0;
  uint32_t m_windowFill = 0;
  std::unique_ptr<uint8_t[]> m_input;
  uint32_t m_inputCapacity = 0;
  uint32_t m_inputRead = 0;
  uint32_t m_inputFill = 0;
  // ZLC2 bookkeeping: bytes decoded and delivered since the member's start, stream bytes not yet
  // fetched into the input buffer (the input never reaches past the member's stored bytes), and
  // whether the stream ended inside an item.
  uint64_t m_zlcDecoded = 0;
  uint32_t m_zlcDelivered = 0;
  uint32_t m_zlcStreamLeft = 0;
  bool m_zlcCut = false;
};
