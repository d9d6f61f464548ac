// RIFF WAVE members of any shape through the static and the streamed WAV loaders (compressed
// formats through the codec conversion).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "media/sound/dsb_stream.h"
#include "platform/audio/audio_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CDSObj* device = [] {
    plat::configure_audio({.backend = plat::AudioBackend::Manual});
    auto* d = new CDSObj;
    d->Init(nullptr, false);
    return d;
  }();
  static const std::string path = "/tmp/wav_fuzz_" + std::to_string(getpid()) + ".wav";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    CDSBObj whole;
    if (whole.Load(device, path.c_str(), "")) whole.Play();
    CDSBSObj stream;
    stream.Load(device, path.c_str(), "");
  }
  plat::advance_audio(*device->m_device, 64);
  return 0;
}
