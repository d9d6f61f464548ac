// Ogg Vorbis members of any shape through the three Ogg players: the voice decoded whole, the
// stream decoded half a buffer at a time while it plays (and loops), each played for a while.
#include <cstdint>

#include "fuzz/fuzz_files.h"
#include "media/sound/ogg.h"
#include "platform/audio/audio_testing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CDSObj* device = [] {
    plat::configure_audio({.backend = plat::AudioBackend::Manual});
    auto* d = new CDSObj;
    d->Init(nullptr, false);
    return d;
  }();
  static fuzzfiles::MemoryFile file("ogg_fuzz");
  file.Write(data, size);
  {
    COGGS voice;
    if (voice.Load(device, file.path().c_str(), "")) voice.Play();
    COGG stream;
    if (stream.Load(device, file.path().c_str(), "")) stream.PlayLoop();
    for (int i = 0; i < 8; ++i) plat::advance_audio(*device->m_device, 4096);
    stream.Stop();
  }
  plat::advance_audio(*device->m_device, 64);
  return 0;
}
