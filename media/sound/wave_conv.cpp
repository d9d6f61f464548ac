// CWaveConv over the platform's codec conversion.
#include "media/sound/wave_conv.h"

#include <cstdlib>
#include <cstring>
#include <vector>

CWaveConv::~CWaveConv() {
  std::free(m_outputFormat);
}

bool CWaveConv::OpenCodecDriver(uint16_t formatTag) {
  return plat::wave_codec_available(formatTag);
}

bool CWaveConv::Convert(WaveData* out, const WaveData* in) {
  if (!out || !in || !in->format) return false;
  // Cleared before anything can fail, so a false return from here on leaves null pointers and size
  // 0. out and in must therefore be different objects.
  out->format = nullptr;
  out->data = nullptr;
  out->size = 0;
  if (!OpenCodecDriver(in->format->format_tag)) return false;
  plat::WaveFormat pcmFormat{};
  std::vector<uint8_t> pcm;
  // The codec bytes lie directly behind the 18-byte header: with extra_size 32, 50 bytes must be
  // readable at in->format.
  size_t formatSize = sizeof(plat::WaveFormat) + in->format->extra_size;
  if (!plat::convert_wave_to_pcm(reinterpret_cast<const uint8_t*>(in->format), formatSize, in->data,
                                 in->size, &pcmFormat, &pcm)) {
    return false;
  }
  auto* format = static_cast<plat::WaveFormat*>(std::malloc(sizeof(plat::WaveFormat)));
  // malloc(0) may return null, which the check below would take for a failed allocation.
  auto* data = static_cast<uint8_t*>(std::malloc(pcm.empty() ? 1 : pcm.size()));
  if (!format || !data) {
    // Either pointer may be null here; free ignores that one.
    std::free(format);
    std::free(data);
    return false;
  }
  *format = pcmFormat;
  if (!pcm.empty()) std::memcpy(data, pcm.data(), pcm.size());
  out->format = format;
  out->data = data;
  out->size = uint32_t(pcm.size());
  return true;
}
