// Ogg Vorbis sounds: COGG streams a member through a ring decoded up to 2.5 s ahead into a
// two-half buffer; COGGS decodes a whole member into a static buffer (character voices).
#pragma once

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "foundation/fpk.h"
#include "media/sound/ds_obj.h"
#include "platform/time/time.h"

class COGG : public CDSBObj {
 public:
  COGG();
  ~COGG() override;

  bool Rewind(uint32_t position) override;
  void Stop() override;
  bool PlayLoop() override;
  bool Play() override;
  bool Load(CDSObj* device, const char* member, const char* archive) override;
  void Free() override;
  bool CreateBuffer(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes) override;

  void Close();
  void DecodeAhead();
  bool FillHalf(uint32_t half);
  static void StreamThreadProc(COGG* self);

  // libvorbisfile callbacks over the archive member; every call holds the Ogg archive lock.
  static size_t ArchiveRead(void* buffer, size_t size, size_t count, void* source);
  static int ArchiveSeek(void* source, ogg_int64_t offset, int whence);
  static int ArchiveClose(void* source);
  static long ArchiveTell(void* source);
  // The one lock around archive reads of all streamed Ogg sounds: the reader is not thread-safe.
  static std::mutex& ArchiveLock();

  CFPK m_reader;
  OggVorbis_File m_vorbisFile = {};
  uint8_t m_vorbisOpen = 0;
  uint32_t m_halfSize = 0;
  int m_currentSection = 0;
  plat::WaveFormat m_format = {};
  std::atomic<int32_t> m_endState{0};
  uint8_t m_notify = 0;
  plat::Event m_startEvent;
  plat::Event m_halfEvent;
  plat::Event m_stopEvent;
  std::thread m_thread;
  std::atomic<uint8_t> m_running{0};
  std::atomic<uint8_t> m_stopRequest{0};
  std::atomic<uint8_t> m_loop{0};
  uint8_t* m_ring = nullptr;
  uint32_t m_writePos = 0;
  uint32_t m_readPos = 0;
  uint32_t m_endMark = 0;

 private:
  bool Start(bool loop);
  void JoinThread();
  void Restart();
};

class COGGS : public CDSBObj {
 public:
  COGGS();
  ~COGGS() override;

  bool Load(CDSObj* device, const char* member, const char* archive) override;
  void Unload();

  static size_t ArchiveRead(void* buffer, size_t size, size_t count, void* source);
  static int ArchiveSeek(void* source, ogg_int64_t offset, int whence);
  static int ArchiveClose(void* source);
  static long ArchiveTell(void* source);

  plat::WaveFormat m_format = {};
};
