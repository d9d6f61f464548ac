// The stepped output's capture file: the mixed frames appended to a 16-bit PCM WAVE file whose
// header always tells the length written so far, so the file reads whole even when the program
// ends without closing the device.
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_internal.h"

namespace plat {

namespace {

void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// RIFF sizes are 32-bit; a capture stops growing before it would overflow them.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - 36;

}  // namespace

WavFileWriter::~WavFileWriter() {
  if (file_) std::fclose(file_);
}

bool WavFileWriter::open(const std::string& path, int rate, int channels) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  block_ = uint32_t(channels) * 2;
  uint8_t h[44] = {};
  std::memcpy(h, "RIFF", 4);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  put32(h + 16, 16);
  put16(h + 20, kWaveFormatPcm);
  put16(h + 22, uint32_t(channels));
  put32(h + 24, uint32_t(rate));
  put32(h + 28, uint32_t(rate) * block_);
  put16(h + 32, block_);
  put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) return fail();
  return finish_step();
}

void WavFileWriter::append(const int16_t* interleaved, size_t frames) {
  if (!file_) return;
  const uint64_t bytes = uint64_t(frames) * block_;
  if (data_bytes_ + bytes > kMaxDataBytes) return;
  // Samples are little-endian in the file as in memory (checked in audio_internal.h).
  if (std::fwrite(interleaved, 1, size_t(bytes), file_) != bytes) {
    fail();
    return;
  }
  data_bytes_ += bytes;
}

bool WavFileWriter::finish_step() {
  if (!file_) return false;
  uint8_t riff[4], data[4];
  put32(riff, uint32_t(36 + data_bytes_));
  put32(data, uint32_t(data_bytes_));
  const long end = long(44 + data_bytes_);
  if (std::fseek(file_, 4, SEEK_SET) != 0 || std::fwrite(riff, 1, 4, file_) != 4 ||
      std::fseek(file_, 40, SEEK_SET) != 0 || std::fwrite(data, 1, 4, file_) != 4 ||
      std::fseek(file_, end, SEEK_SET) != 0 || std::fflush(file_) != 0)
    return fail();
  return true;
}

bool WavFileWriter::fail() {
  std::fprintf(stderr, "audio: the sound capture file cannot be written; capture stopped\n");
  std::fclose(file_);
  file_ = nullptr;
  return false;
}

}  // namespace plat
