// RIFF WAVE members of any shape through the static and the streamed WAV loaders (compressed
// formats through the codec conversion). The file lives in memory, so no run leaves one behind.
#include <cstdint>

#include "fuzz/fuzz_files.h"
#include "media/sound/dsb_stream.h"
#include "platform/audio/audio_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CDSObj* device = [] {
    plat::configure_audio({.backend = plat::AudioBackend::Manual});
    auto* d = new CDSObj;
    d->Init(nullptr, false);
    return d;
  }();
  static fuzzfiles::MemoryFile file("wav_fuzz");
  file.Write(data, size);
  {
    CDSBObj whole;
    if (whole.Load(device, file.path().c_str(), "")) whole.Play();
    CDSBSObj stream;
    stream.Load(device, file.path().c_str(), "");
  }
  plat::advance_audio(*device->m_device, 64);
  return 0;
}
