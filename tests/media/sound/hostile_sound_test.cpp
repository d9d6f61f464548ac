// WAV files that claim more sound than they hold: both loaders refuse them before a buffer is
// made (these suites run with an allocation cap under AddressSanitizer), and a compressed stream
// fails at its first block the decoder rejects.
#include <cstdlib>
#include <cstring>
#include <string>

#include "media/sound/dsb_stream.h"
#include "media/sound/ogg.h"
#include "media/sound/wave_conv.h"
#include "tests/foundation/fpk_fixture.h"
#include "tests/media/sound/sound_fixture.h"

namespace {

using namespace soundtest;

class HostileSound : public SoundTest {};

// RIFF, WAVE, a 16-byte PCM "fmt " chunk and a data chunk header claiming dataSize bytes.
std::string wav_head(uint32_t dataSize) {
  return "RIFF" + le32(36 + dataSize) + "WAVE" + chunk("fmt ", fmt_body(22050, 1, 16, false)) +
         "data" + le32(dataSize);
}

TEST_F(HostileSound, DataChunksPastTheMemberAreRefusedByBothLoaders) {
  // The header as a 44-byte literal op of an RLE0 member that claims 2 GiB of output.
  const std::string inflated = fpkfix::old_archive(
      {{"m", fpkfix::rle0(45, 0x7FFFFFFFu, 1, char(44) + wav_head(0x7FFFFF00u))}});
  ASSERT_EQ(inflated.size(), 105u);
  struct Case {
    const char* what;
    std::string file;  // an archive when member is "m", else the loose file itself
    bool archive;
  } cases[] = {
      {"105-byte archive whose member inflates to a 2 GiB sound", inflated, true},
      {"data chunk of 2 GiB in a 48-byte file", wav_head(0x7FFFFF00u) + "abcd", false},
      {"data chunk one byte longer than the file", wav_head(101) + std::string(100, '\0'), false},
  };
  for (const Case& c : cases) {
    const std::string file = put(c.archive ? "hostile.fpk" : "hostile.wav", c.file);
    const char* member = c.archive ? "m" : file.c_str();
    const char* archive = c.archive ? file.c_str() : "";
    CDSBObj whole;
    EXPECT_FALSE(whole.Load(&ds, member, archive)) << c.what;
    EXPECT_FALSE(whole.m_buffer) << c.what;
    CDSBSObj stream;
    EXPECT_FALSE(stream.Load(&ds, member, archive)) << c.what;
    EXPECT_FALSE(stream.m_buffer) << c.what;
  }
  // The same header with all its data loads in both.
  const std::string good = put("good.wav", wav_head(100) + std::string(100, '\0'));
  CDSBObj whole;
  EXPECT_TRUE(whole.Load(&ds, good.c_str(), ""));
  CDSBSObj stream;
  EXPECT_TRUE(stream.Load(&ds, good.c_str(), ""));
}

TEST_F(HostileSound, ACompressedStreamFailsAtItsFirstUndecodableBlock) {
  // IMA ADPCM, mono, 256-byte blocks: each block starts with a sample, a step index (at most 88)
  // and a reserved byte. One block of a step index no decoder takes among good silent blocks.
  const uint16_t align = 256;
  const std::string fmt = le16(0x11) + le16(1) + le32(22050) + le32(11100) + le16(align) + le16(4) +
                          le16(2) + le16((align - 4) * 2 + 1);
  for (size_t bad : {size_t(0), size_t(5), size_t(39)}) {
    std::string data(size_t(align) * 40, '\0');
    data[bad * align + 2] = char(0xFF);
    plat::WaveFormat* format = reinterpret_cast<plat::WaveFormat*>(const_cast<char*>(fmt.data()));
    WaveData in{format, uint32_t(data.size()), reinterpret_cast<uint8_t*>(data.data())}, out{};
    CWaveConv conv;
    EXPECT_FALSE(conv.Convert(&out, &in)) << "bad block " << bad;
    EXPECT_EQ(out.data, nullptr);
    const std::string file = put("bad.wav", riff("WAVE", chunk("fmt ", fmt) + chunk("data", data)));
    CDSBObj whole;
    EXPECT_FALSE(whole.Load(&ds, file.c_str(), "")) << "bad block " << bad;
  }
}

TEST(HostileWaveConv, MpegFramesCutByChunkBoundariesAreNoDamage) {
  // Streamed chunks are whole MPEG blocks, not whole frames: the frames at a chunk's two ends
  // are cut and rejected by the decoder, and every chunk still converts.
  testenv::TempDir tmp;
  testenv::write_file(tmp / "src.raw", pcm_bytes(signal(44100 * 2 * 2, 7)));
  const std::string file = (tmp / "mp3.wav").string();
  ASSERT_EQ(0,
            testenv::run("ffmpeg -loglevel error -y -f s16le -ar 44100 -ac 2 -i " +
                         (tmp / "src.raw").string() + " -c:a libmp3lame -b:a 128k -f wav " + file));
  const std::string bytes = testenv::read_file(file);
  std::string fmt, data;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    uint32_t size;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (bytes.compare(at, 4, "fmt ") == 0) fmt = bytes.substr(at + 8, size);
    if (bytes.compare(at, 4, "data") == 0) data = bytes.substr(at + 8, size);
    at += 8 + size + (size & 1);
  }
  ASSERT_GE(fmt.size(), 30u);
  // The decoder's complaints about the cut frames are no message for the player's terminal.
  ::testing::internal::CaptureStderr();
  uint16_t block;
  std::memcpy(&block, fmt.data() + 24, 2);
  ASSERT_GT(block, 0);
  const uint32_t chunkSize = (8192 / block) * block;
  auto* format = reinterpret_cast<plat::WaveFormat*>(fmt.data());
  int chunks = 0;
  for (size_t off = 0; off + chunkSize <= data.size(); off += chunkSize, ++chunks) {
    WaveData in{format, chunkSize, reinterpret_cast<uint8_t*>(data.data() + off)}, out{};
    CWaveConv conv;
    ASSERT_TRUE(conv.Convert(&out, &in)) << "chunk " << chunks;
    EXPECT_GT(out.size, 0u);
    std::free(out.format);
    std::free(out.data);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_GE(chunks, 3);
}

// The CRC of an Ogg page (polynomial 0x04C11DB7, no reflection), its own field taken as zero.
uint32_t ogg_crc(const std::string& page) {
  uint32_t crc = 0;
  for (size_t i = 0; i < page.size(); ++i) {
    crc ^= uint32_t(uint8_t(i >= 22 && i < 26 ? 0 : page[i])) << 24;
    for (int b = 0; b < 8; ++b) crc = crc & 0x80000000u ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

TEST_F(HostileSound, AnOggVoiceStatingAHugeLengthHoldsOnlyWhatDecodes) {
  // A one-second voice whose last page states 2^40 + 2^28 sample frames: the whole-decode voice
  // asked for the stated length in bytes cut to 32 bits (512 MiB) and played it as silence.
  auto s = signal(22050, 3);
  put("v.wav", wav(s, 22050, 1));
  ASSERT_EQ(0, testenv::run("oggenc -Q -o " + path("v.ogg") + " " + path("v.wav")));
  std::string ogg = testenv::read_file(path("v.ogg"));
  const size_t last = ogg.rfind("OggS");
  ASSERT_NE(last, std::string::npos);
  std::string page = ogg.substr(last);
  for (int i = 0; i < 8; ++i)
    page[6 + size_t(i)] = char(((uint64_t(1) << 40) + (uint64_t(1) << 28)) >> (8 * i));
  const uint32_t crc = ogg_crc(page);
  for (int i = 0; i < 4; ++i) page[22 + size_t(i)] = char(crc >> (8 * i));
  const std::string file = put("huge.ogg", ogg.substr(0, last) + page);
  COGGS voice;
  ASSERT_TRUE(voice.Load(&ds, file.c_str(), ""));
  EXPECT_LE(voice.m_buffer->size(), 2 * 22050u + 2 * 4096u);
}

}  // namespace
