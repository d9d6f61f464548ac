// CWaveConv: compressed WAVE data (any format tag but PCM) to 16-bit PCM, one block of whole
// codec blocks per call, each call independent of the others.
#pragma once

#include <cstdint>

#include "platform/audio/audio.h"

// Sample data as it passes between the streamed sound and the converter.
struct WaveData {
  plat::WaveFormat* format;  // a block of 18 + extra_size bytes
  uint32_t size;
  uint8_t* data;
};

class CWaveConv {
 public:
  CWaveConv() = default;
  virtual ~CWaveConv();
  CWaveConv(const CWaveConv&) = delete;
  CWaveConv& operator=(const CWaveConv&) = delete;

  // On success out holds a new format block and data, both to be released with free().
  bool Convert(WaveData* out, const WaveData* in);
  // Whether a codec on the system decodes the format tag; Convert fails at once without one.
  static bool OpenCodecDriver(uint16_t formatTag);

 private:
  plat::WaveFormat* m_outputFormat = nullptr;  // a template output format; never set here
};
