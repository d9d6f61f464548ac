// CDSBSObj and CWaveConv: streamed WAV sounds play their data exactly, loop, stop and resume.
#include <gtest/gtest.h>

#include "media/sound/dsb_stream.h"
#include "media/sound/wave_conv.h"
#include "tests/media/sound/sound_fixture.h"

namespace {

using namespace soundtest;
using Stream = SoundTest;

std::vector<int16_t> slice(const std::vector<int16_t>& v, size_t from, size_t n) {
  return std::vector<int16_t>(v.begin() + from, v.begin() + from + n);
}

TEST_F(Stream, ChunkSizeIsWholeBlocksWithin8192Bytes) {
  auto s = signal(44100 * 2);
  put("src.raw", pcm_bytes(s));
  struct Case {
    std::string file;
    std::string make;  // ffmpeg arguments, or empty for our own writer
    uint32_t chunk;
  } cases[] = {
      {"pcm.wav", "", 8192},
      {"ima2048.wav", "-c:a adpcm_ima_wav -block_size 2048", 8192},
      {"ima4096.wav", "-c:a adpcm_ima_wav -block_size 4096", 8192},
      {"ima3000.wav", "ours", 6000},
      {"ms.wav", "-c:a adpcm_ms", 8192},
      {"ima10000.wav", "ours", 10000},  // a block above 8192 bytes: one block per chunk
  };
  for (auto& c : cases) {
    if (c.make.empty()) {
      put(c.file, wav(s, 44100, 2));
    } else if (c.make == "ours") {
      // IMA ADPCM, mono, blocks of c.chunk / 2 or c.chunk bytes (the encoder only writes powers
      // of two).
      uint16_t block = uint16_t(c.chunk > 8192 ? c.chunk : c.chunk / 2);
      std::string fmt = le16(0x11) + le16(1) + le32(22050) + le32(11025) + le16(block) + le16(4) +
                        le16(2) + le16(uint16_t((block - 4) * 2 + 1));
      put(c.file, riff("WAVE", chunk("fmt ", fmt) + chunk("data", std::string(30000, '\0'))));
    } else {
      ASSERT_EQ(0, testenv::run("ffmpeg -loglevel error -y -f s16le -ar 44100 -ac 2 -i " +
                                path("src.raw") + " " + c.make + " " + path(c.file)));
    }
    CDSBSObj b;
    ASSERT_TRUE(b.Load(&ds, path(c.file).c_str(), "")) << c.file;
    EXPECT_EQ(b.m_chunkSize, c.chunk) << c.file;
    EXPECT_EQ(b.m_oneChunk, 0) << c.file;
  }
}

TEST_F(Stream, PlaysTheSourceOnceThenSilenceAndEnds) {
  auto s = signal(20000 * 2, 7);  // 80,000 bytes: nine full chunks and a short one
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("s.wav", wav(s, 44100, 2)).c_str(), ""));
  EXPECT_EQ(b.m_halfSize, 8192u);
  ASSERT_TRUE(stream_play(b, false));
  EXPECT_TRUE(b.IsPlaying());
  auto out = pump(20000 + 2048 * 4);
  EXPECT_EQ(slice(out, 0, s.size()), s);
  for (size_t i = s.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  for (int i = 0; i < 100 && b.IsPlaying(); ++i) pump(2048);
  EXPECT_FALSE(b.IsPlaying());
  EXPECT_FALSE(b.m_buffer->playing());
}

TEST_F(Stream, LoopWrapsWithinAChunk) {
  auto s = signal(5000 * 2, 9);  // 20,000 bytes: not a whole number of chunks
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("l.wav", wav(s, 44100, 2)).c_str(), ""));
  ASSERT_TRUE(stream_play(b, true));
  auto out = pump(5000 * 3 + 700);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], s[i % s.size()]) << i;
  b.Stop();
  EXPECT_FALSE(b.IsPlaying());
}

TEST_F(Stream, StopAndResumeContinueWithoutAStaleHalf) {
  auto s = signal(30000 * 2, 11);
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("r.wav", wav(s, 44100, 2)).c_str(), ""));
  // Stop at several places: inside a half, and just past a half boundary (where the stream
  // thread stops at the notification).
  std::vector<int16_t> played;
  for (size_t frames : {3000, 1000 + 48, 2048 + 20, 5000}) {
    ASSERT_TRUE(stream_play(b, false));
    auto out = pump(frames);
    played.insert(played.end(), out.begin(), out.end());
    b.Stop();
    EXPECT_FALSE(b.IsPlaying());
    EXPECT_FALSE(b.m_thread.joinable());
  }
  EXPECT_EQ(played, slice(s, 0, played.size()));
}

TEST_F(Stream, StopAtAHalfBoundaryRefillsTheFreeHalf) {
  // The stream thread meets a stop request at a boundary notification and stops there; the cursor
  // is already a little inside the next half, so a resume gets no notification for the half it
  // then plays: that half must hold the next data, not what has just played.
  auto s = signal(30000 * 2, 25);
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("h.wav", wav(s, 44100, 2)).c_str(), ""));
  ASSERT_TRUE(stream_play(b, false));
  auto played = pump(1500);
  b.m_stopRequest = 1;
  // On to the next boundary, and no further: what the mixer would play once the thread has
  // stopped the buffer is silence, which is no part of the sound.
  bool notified = false;
  for (int i = 0; i < 100 && !notified; ++i) plat::advance_audio(dev(), 32, true, &notified);
  ASSERT_TRUE(notified);
  ASSERT_TRUE(wait_until([&] { return !b.IsPlaying(); }));
  auto out = plat::take_audio_capture(dev());
  played.insert(played.end(), out.begin(), out.end());
  EXPECT_GT(played.size(), 2048u * 2);
  ASSERT_TRUE(stream_play(b, false));
  auto rest = pump(6000);
  played.insert(played.end(), rest.begin(), rest.end());
  EXPECT_EQ(played, slice(s, 0, played.size()));
}

TEST_F(Stream, StopRightAfterPlayLeavesNoThread) {
  auto s = signal(30000 * 2, 13);
  auto* b = new CDSBSObj;
  ASSERT_TRUE(b->Load(&ds, put("q.wav", wav(s, 44100, 2)).c_str(), ""));
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(i % 2 ? b->Play() : b->PlayLoop());
    EXPECT_TRUE(b->Play()) << "a second Play while running starts no second thread";
    b->Stop();
    EXPECT_FALSE(b->m_thread.joinable());
  }
  b->Play();
  delete b;  // joins the running thread before the memory goes
}

TEST_F(Stream, RewindOnlyWhenFinishedAndOnlyToZero) {
  auto s = signal(30000 * 2, 15);
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("w.wav", wav(s, 44100, 2)).c_str(), ""));
  stream_play(b, false);
  pump(7000);
  EXPECT_FALSE(b.Rewind(0)) << "while playing";
  b.Stop();
  EXPECT_FALSE(b.Rewind(1));
  ASSERT_TRUE(b.Rewind(0));
  stream_play(b, false);
  EXPECT_EQ(pump(6000), slice(s, 0, 12000));
}

TEST_F(Stream, RewindAfterStoppingInTheClosingSilencePlaysTheData) {
  auto s = signal(4200 * 2, 17);  // two full chunks and a short third
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("e.wav", wav(s, 44100, 2)).c_str(), ""));
  stream_play(b, false);
  pump(4200 + 2048 + 100);  // into the first half of silence
  b.Stop();
  ASSERT_TRUE(b.Rewind(0));
  stream_play(b, false);
  EXPECT_EQ(pump(4200), s);
}

TEST_F(Stream, ShortSoundPlaysAsAStaticBuffer) {
  auto s = signal(1000 * 2, 19);
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("o.wav", wav(s, 44100, 2)).c_str(), ""));
  EXPECT_EQ(b.m_oneChunk, 1);
  EXPECT_EQ(b.m_halfSize, s.size() * 2);
  ASSERT_TRUE(b.Play());
  EXPECT_FALSE(b.m_thread.joinable());
  EXPECT_TRUE(b.IsPlaying());
  auto out = pump(2500);
  EXPECT_EQ(slice(out, 0, s.size()), s);
  for (size_t i = s.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0);
  EXPECT_FALSE(b.IsPlaying());
}

TEST_F(Stream, ShortSoundLoopsAndStopsOnTheBufferItself) {
  auto s = signal(1000 * 2, 27);
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("o.wav", wav(s, 44100, 2)).c_str(), ""));
  ASSERT_EQ(b.m_oneChunk, 1);
  ASSERT_TRUE(b.PlayLoop());
  EXPECT_FALSE(b.m_thread.joinable());
  EXPECT_TRUE(b.m_buffer->looping());
  plat::advance_audio(dev(), 5000);  // no thread answers the buffer's notifications here
  EXPECT_TRUE(b.IsPlaying()) << "a looping buffer never ends by itself";
  b.Stop();
  EXPECT_FALSE(b.m_buffer->playing());
  EXPECT_FALSE(b.IsPlaying());
  EXPECT_FALSE(b.Rewind(0)) << "only a streamed sound rewinds";
}

TEST_F(Stream, ANewLoadForgetsThatTheLastSoundWasShort) {
  auto shortSound = signal(1000 * 2, 29), longSound = signal(30000 * 2, 31);
  put("short.wav", wav(shortSound, 44100, 2));
  put("long.wav", wav(longSound, 44100, 2));
  CDSBSObj b;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_TRUE(b.Load(&ds, path("short.wav").c_str(), ""));
    EXPECT_EQ(b.m_oneChunk, 1);
    ASSERT_TRUE(b.Load(&ds, path("long.wav").c_str(), ""));
    EXPECT_EQ(b.m_oneChunk, 0);
    ASSERT_TRUE(stream_play(b, false));
    EXPECT_TRUE(b.m_thread.joinable());
    EXPECT_EQ(pump(6000), slice(longSound, 0, 12000)) << "streams past its first half";
    b.Stop();
  }
}

TEST_F(Stream, PlayWhileStreamingChangesOnlyTheLoopSetting) {
  // 200,000 bytes: the thread reads only one half ahead, so the short last chunk is still far
  // off when the second call comes, whatever the threads' timing.
  auto s = signal(50000 * 2, 33);
  const struct { bool first_loop, second_loop; } cases[] = {{false, true}, {true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first_loop << " then " << c.second_loop);
    CDSBSObj b;
    ASSERT_TRUE(b.Load(&ds, put("p.wav", wav(s, 44100, 2)).c_str(), ""));
    ASSERT_TRUE(stream_play(b, c.first_loop));
    // Long before the short chunk is read: the running thread takes the new setting there.
    ASSERT_TRUE(c.second_loop ? b.PlayLoop() : b.Play());
    auto out = pump(50000 * 2 + 100);
    if (c.second_loop) {
      for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], s[i % s.size()]) << i;
    } else {
      EXPECT_EQ(slice(out, 0, s.size()), s);
      for (size_t i = s.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
    }
    b.Stop();
  }
}

TEST(WaveConv, CodecLookupByFormatTag) {
  const struct {
    uint16_t tag;
    bool present;
  } cases[] = {{0x0002, true}, {0x0011, true}, {0x0055, true}, {0x7777, false}, {0, false}};
  for (const auto& c : cases) EXPECT_EQ(CWaveConv::OpenCodecDriver(c.tag), c.present) << c.tag;
}

TEST_F(Stream, AChunkThatWillNotConvertEndsThePlaying) {
  // IMA ADPCM, mono, 2048-byte blocks: a first chunk of good blocks, then blocks whose step
  // index no decoder takes.
  std::string fmt = le16(0x11) + le16(1) + le32(22050) + le32(11100) + le16(2048) + le16(4) +
                    le16(2) + le16((2048 - 4) * 2 + 1);
  std::string data(8192 * 2, '\0');
  for (size_t block = 8192; block < data.size(); block += 2048) data[block + 2] = char(0xFF);
  CDSBSObj b;
  ASSERT_TRUE(b.Load(
      &ds, put("bad.wav", riff("WAVE", chunk("fmt ", fmt) + chunk("data", data))).c_str(), ""));
  ASSERT_EQ(b.m_chunkSize, 8192u);
  ASSERT_TRUE(b.Play());
  EXPECT_TRUE(wait_until([&] { return !b.IsPlaying(); }));
  EXPECT_FALSE(b.m_buffer->playing());
  b.Stop();
  EXPECT_FALSE(b.m_thread.joinable());
}

TEST_F(Stream, EightBitSilenceIsCentred) {
  std::string bytes(12000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(0x80 + int(40 * std::sin(i * 0.1)));
  std::string file = riff("WAVE", chunk("fmt ", fmt_body(44100, 1, 8)) + chunk("data", bytes));
  CDSBSObj b;
  ASSERT_TRUE(b.Load(&ds, put("8.wav", file).c_str(), ""));
  stream_play(b, false);
  auto out = left(pump(12000 + 8192 * 2));
  for (size_t i = 0; i < 12000; ++i) ASSERT_EQ(out[i], (uint8_t(bytes[i]) - 128) << 8) << i;
  for (size_t i = 12000; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(Stream, LoadFailuresLeaveTheObjectEmpty) {
  CDSBSObj b;
  EXPECT_FALSE(b.Load(&ds, path("missing.wav").c_str(), ""));
  EXPECT_FALSE(b.Load(&ds, put("bad.wav", riff("WAVE", chunk("fmt ", "short"))).c_str(), ""));
  std::string mp3fmt = le16(0x55) + le16(2) + le32(44100) + le32(16000) + le16(1) + le16(0) +
                       le16(12) + le16(1) + le32(2) + le16(0) + le16(1) + le16(0);
  EXPECT_FALSE(b.Load(
      &ds, put("mp3.wav", riff("WAVE", chunk("fmt ", mp3fmt) + chunk("data", "xx"))).c_str(), ""))
      << "an MPEG layer-3 block size of 0";
  EXPECT_EQ(b.m_halfSize, 0u);
  EXPECT_FALSE(b.m_buffer);
  EXPECT_FALSE(b.Play());
  EXPECT_FALSE(b.IsPlaying());
}

TEST_F(Stream, AdpcmStreamsEqualTheWholeFileDecode) {
  auto s = signal(22050 * 3 * 2, 21);
  put("src.raw", pcm_bytes(s));
  init({.rate = 22050});
  for (std::string codec : {"adpcm_ima_wav", "adpcm_ms"}) {
    std::string file = path(codec + ".wav"), ref = path(codec + ".raw");
    ASSERT_EQ(0, testenv::run("ffmpeg -loglevel error -y -f s16le -ar 22050 -ac 2 -i " +
                              path("src.raw") + " -c:a " + codec + " " + file));
    ASSERT_EQ(0, testenv::run("ffmpeg -loglevel error -y -i " + file + " -f s16le " + ref));
    auto want = as_samples(testenv::read_file(ref));
    CDSBSObj b;
    ASSERT_TRUE(b.Load(&ds, file.c_str(), "")) << codec;
    stream_play(b, false);
    auto out = pump(want.size() / 2);
    ASSERT_EQ(out.size(), want.size());
    size_t diff = 0;
    while (diff < out.size() && out[diff] == want[diff]) ++diff;
    EXPECT_EQ(diff, want.size()) << codec << " differs from sample " << diff << " of "
                                 << want.size();
    b.Stop();
  }
}

TEST(WaveConv, ChunkByChunkEqualsTheWholeDecode) {
  testenv::TempDir tmp;
  auto s = signal(22050 * 2 * 2, 23);
  testenv::write_file(tmp / "src.raw", pcm_bytes(s));
  for (std::string codec : {"adpcm_ima_wav", "adpcm_ms"}) {
    auto file = (tmp / (codec + ".wav")).string();
    ASSERT_EQ(0, testenv::run("ffmpeg -loglevel error -y -f s16le -ar 22050 -ac 2 -i " +
                              (tmp / "src.raw").string() + " -c:a " + codec + " " + file));
    std::string bytes = testenv::read_file(file);
    // Our own small walk: the encoder writes fmt, then maybe fact, then data.
    size_t at = 12;
    std::string fmt, data;
    while (at + 8 <= bytes.size()) {
      std::string id = bytes.substr(at, 4);
      uint32_t size;
      std::memcpy(&size, bytes.data() + at + 4, 4);
      if (id == "fmt ") fmt = bytes.substr(at + 8, size);
      if (id == "data") data = bytes.substr(at + 8, size);
      at += 8 + size + (size & 1);
    }
    ASSERT_GE(fmt.size(), 18u);
    fmt.resize(std::max<size_t>(fmt.size(), 18));
    auto* format = reinterpret_cast<plat::WaveFormat*>(fmt.data());
    CWaveConv conv;
    WaveData whole_in{format, uint32_t(data.size()), reinterpret_cast<uint8_t*>(data.data())};
    WaveData whole{};
    ASSERT_TRUE(conv.Convert(&whole, &whole_in)) << codec;
    EXPECT_EQ(whole.format->format_tag, plat::kWaveFormatPcm);
    EXPECT_EQ(whole.format->bits_per_sample, 16);
    EXPECT_EQ(whole.format->channels, 2);
    std::string joined;
    uint32_t chunk = (8192 / format->block_align) * format->block_align;
    for (size_t off = 0; off < data.size(); off += chunk) {
      uint32_t n = uint32_t(std::min<size_t>(chunk, data.size() - off));
      WaveData in{format, n, reinterpret_cast<uint8_t*>(data.data() + off)}, out{};
      ASSERT_TRUE(conv.Convert(&out, &in));
      joined.append(reinterpret_cast<char*>(out.data), out.size);
      std::free(out.format);
      std::free(out.data);
    }
    EXPECT_EQ(joined, std::string(reinterpret_cast<char*>(whole.data), whole.size)) << codec;
    EXPECT_GT(whole.size, s.size());  // the encoder pads the last block
    std::free(whole.format);
    std::free(whole.data);
  }
  plat::WaveFormat unknown = plat::pcm_format(22050, 2, 16);
  unknown.format_tag = 0x7777;
  uint8_t bytes[16] = {};
  WaveData in{&unknown, 16, bytes}, out{};
  CWaveConv conv;
  EXPECT_FALSE(conv.Convert(&out, &in));
  EXPECT_FALSE(out.data);
}

}  // namespace
