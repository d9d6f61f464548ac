// CDSBSObj: a WAV member played by streaming two halves of one buffer from a thread of its own;
// a sound that fits in one chunk is loaded whole and played like a static buffer.
#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/fpk.h"
#include "media/sound/half_stream.h"
#include "media/sound/wave_conv.h"

class CDSBSObj : public CHalfStream {
 public:
  CDSBSObj();
  ~CDSBSObj() override;

  bool IsPlaying() override;
  bool Rewind(uint32_t position) override;
  void Stop() override;
  bool PlayLoop() override;
  bool Play() override;
  bool Load(CDSObj* device, const char* member, const char* archive) override;
  void Free() override;
  bool CreateBuffer(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes) override;

  void CloseStream();
  bool FillHalf(uint32_t half);

  uint32_t m_dataStart = 0;
  uint32_t m_dataSize = 0;
  uint32_t m_bytesRead = 0;
  uint32_t m_partialRead = 0;
  uint8_t m_oneChunk = 0;
  wavefile::DataBlock m_chunkBuffer;
  uint32_t m_chunkSize = 0;
  CWaveConv m_converter;
  wavefile::FormatBlock m_format;
  WaveData m_input = {};
  WaveData m_output = {};
  std::atomic<int32_t> m_endCount{0};
  CFPK m_reader;

 protected:
  bool OnFreeHalf(uint32_t half) override { return FillHalf(half); }
  void OnStreamStart() override { m_endCount = 0; }
};
