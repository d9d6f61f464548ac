/*
 * Loads a 16-bit PCM WAVE file into memory and measures how loud stretches of it are. read_wav
 * fills the rate, channel count and interleaved samples that the measurements depend on. Both
 * measurements turn milliseconds into frame numbers through window() and average a frame's
 * channels through mean_sample(), so they agree on rounding and on the 0..1 scale. They leave the
 * capture unchanged and can be called in any order once it is loaded.
 */
#include "tests/support/sound_capture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace testenv {

namespace {

// Reads four bytes, least significant first, whatever the host's byte order; the caller checks
// that they exist. Widening before the shift keeps a top byte of 0x80 or more from overflowing
// int.
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const unsigned char* p) {
  return uint16_t(p[0] | p[1] << 8);
}

// The frames [first, last) of a window, clamped to the capture.
void window(const CapturedSound& s, double from_ms, double to_ms, size_t* first, size_t* last) {
  auto at = [&](double ms) {
    const double f = std::floor(ms * s.rate / 1000.0);
    // Clamping while still a double matters: converting a negative or huge double to size_t is
    // undefined. At 48000 Hz, 16 ms becomes frame 768.
    return size_t(std::clamp(f, 0.0, double(s.frames())));
  };
  *first = at(from_ms);
  *last = std::max(*first, at(to_ms));
}

double mean_sample(const CapturedSound& s, size_t frame) {
  double sum = 0;
  for (int c = 0; c < s.channels; ++c) sum += s.samples[frame * size_t(s.channels) + size_t(c)];
  return sum / s.channels / 32768.0;
}

}  // namespace

double CapturedSound::tone_level(double hz, double from_ms, double to_ms) const {
  size_t first, last;
  window(*this, from_ms, to_ms, &first, &last);
  const size_t n = last - first;
  // A single frame would make the Hann divisor n - 1 zero.
  if (n < 2) return 0;
  // Goertzel's recurrence over the windowed samples; its magnitude over the window's sum is half
  // the amplitude of a sine at that frequency.
  const double w = 2 * M_PI * hz / rate, coeff = 2 * std::cos(w);
  double s1 = 0, s2 = 0, weights = 0;
  for (size_t i = 0; i < n; ++i) {
    const double hann = 0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(n - 1));
    weights += hann;
    const double s0 = hann * mean_sample(*this, first + i) + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // Rounding can push this slightly below zero when the tone is absent, hence the max before the
  // root.
  const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
  return 2 * std::sqrt(std::max(0.0, power)) / weights;
}

double CapturedSound::rms(double from_ms, double to_ms) const {
  size_t first, last;
  window(*this, from_ms, to_ms, &first, &last);
  if (last == first) return 0;
  double sum = 0;
  for (size_t i = first; i < last; ++i) sum += mean_sample(*this, i) * mean_sample(*this, i);
  return std::sqrt(sum / double(last - first));
}

bool read_wav(const std::filesystem::path& file, CapturedSound* out, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // A file that did not open has failed without reaching its end.
  if (!in.good() && !in.eof()) return *error = "cannot read " + file.string(), false;
  if (bytes.size() < 12 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 8, "WAVE", 4) != 0)
    return *error = file.string() + ": not a RIFF WAVE file", false;
  bool have_format = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = le32(p + at + 4);
    // A size field larger than the file is cut to the bytes present.
    const size_t body = at + 8, end = std::min(bytes.size(), body + size_t(size));
    if (std::memcmp(p + at, "fmt ", 4) == 0 && end - body >= 16) {
      if (le16(p + body) != 1 || le16(p + body + 14) != 16)
        return *error = file.string() + ": not 16-bit PCM", false;
      out->channels = le16(p + body + 2);
      out->rate = int(le32(p + body + 4));
      have_format = out->channels > 0 && out->rate > 0;
    } else if (std::memcmp(p + at, "data", 4) == 0) {
      if (!have_format) return *error = file.string() + ": data before its format", false;
      out->samples.resize((end - body) / 2);
      std::memcpy(out->samples.data(), p + body, out->samples.size() * 2);
      return true;
    }
    // Chunks start at even offsets: a body at 20 with size 5 is followed by a chunk at 26.
    at = body + size_t(size) + (size & 1);
  }
  return *error = file.string() + ": no data chunk", false;
}

}  // namespace testenv
