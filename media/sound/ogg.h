// Ogg Vorbis sounds: COGG streams a member through a ring decoded up to 2.5 s ahead into a
// two-half buffer; COGGS decodes a whole member into a static buffer (character voices).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/fpk.h"
#include "media/sound/half_stream.h"
#include "platform/audio/vorbis_decoder.h"

class COGG : public CHalfStream {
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

  // The decoder's source over the archive member; every call holds the Ogg archive lock.
  static plat::DecoderSource ArchiveSource(CFPK* reader);
  // The one lock around archive reads of all streamed Ogg sounds: the reader is not thread-safe.
  static std::mutex& ArchiveLock();

  CFPK m_reader;
  std::unique_ptr<plat::VorbisDecoder> m_decoder;
  plat::WaveFormat m_format = {};
  std::atomic<int32_t> m_endState{0};
  wavefile::DataBlock m_ring;
  uint32_t m_writePos = 0;
  uint32_t m_readPos = 0;
  uint32_t m_endMark = 0;
  // Ring offset of the silence behind the last decoded sample while the end mark is set.
  uint32_t m_tailFrom = 0;

 protected:
  bool OnFreeHalf(uint32_t half) override;

 private:
  void Restart();
};

class COGGS : public CDSBObj {
 public:
  COGGS();
  ~COGGS() override;

  bool Load(CDSObj* device, const char* member, const char* archive) override;
  void Unload();

  // The decoder's source over the archive member, read by this thread alone.
  static plat::DecoderSource ArchiveSource(CFPK* reader);

  plat::WaveFormat m_format = {};
};
