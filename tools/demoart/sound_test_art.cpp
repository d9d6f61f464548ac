#include "tools/demoart/sound_test_art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/demoart/art_files.h"

namespace demoart {

namespace {

constexpr int kRate = 22050;

// A sine of seconds at hz with 20 ms fades at both ends (no click when it starts or stops).
bool SaveSteadyTone(const std::string& path, double hz, double seconds, uint32_t serial) {
  const size_t frames = size_t(kRate * seconds);
  const double fade = 0.02 * kRate;
  std::vector<int16_t> pcm(frames);
  for (size_t i = 0; i < frames; ++i) {
    const double edge = std::min({1.0, double(i) / fade, double(frames - 1 - i) / fade});
    pcm[i] = int16_t(12000 * edge * std::sin(2 * M_PI * hz * double(i) / kRate));
  }
  return SaveArtOgg(path, pcm, kRate, 0.3f, serial);
}

}  // namespace

bool SaveSoundTestMedia(const std::string& dir) {
  // Above the system sounds (660..1320 Hz) and the music, and apart from each other.
  const double voices[] = {1450, 1550, 1650, 1750, 1850};
  bool ok = true;
  for (int k = 0; k < 5; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "cv%02d_9010.ogg", k + 1);
    ok = SaveSteadyTone(dir + name, voices[k], 0.6, uint32_t(9010 + k)) && ok;
  }
  return SaveSteadyTone(dir + "bgcv1008.ogg", 200, 2.0, 1008) && ok;
}

}  // namespace demoart
