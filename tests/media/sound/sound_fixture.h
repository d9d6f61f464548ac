// Shared by the sound tests: a manually clocked device, a pump that lets the stream threads answer
// each notification, and fixture files written as bytes or made by sox, oggenc and ffmpeg.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "media/sound/ds_obj.h"
#include "media/sound/half_stream.h"
#include "platform/audio/audio_testing.h"
#include "platform/time/time_testing.h"
#include "tests/support/test_env.h"

namespace soundtest {

inline std::string le16(uint16_t v) {
  return std::string{char(v & 0xFF), char(v >> 8)};
}
inline std::string le32(uint32_t v) {
  return le16(uint16_t(v)) + le16(uint16_t(v >> 16));
}

inline std::string chunk(const std::string& id, const std::string& body) {
  return id + le32(uint32_t(body.size())) + body;
}

inline std::string fmt_body(uint32_t rate, uint16_t channels, uint16_t bits,
                            bool with_extra = true) {
  uint16_t align = uint16_t(channels * bits / 8);
  std::string b =
      le16(1) + le16(channels) + le32(rate) + le32(align * rate) + le16(align) + le16(bits);
  if (with_extra) b += le16(0);
  return b;
}

inline std::string riff(const std::string& form, const std::string& chunks) {
  return "RIFF" + le32(uint32_t(4 + chunks.size())) + form + chunks;
}

inline std::string pcm_bytes(const std::vector<int16_t>& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

inline std::string wav(const std::vector<int16_t>& s, uint32_t rate, uint16_t channels) {
  return riff("WAVE", chunk("fmt ", fmt_body(rate, channels, 16)) + chunk("data", pcm_bytes(s)));
}

// A deterministic, non-repeating signal.
inline std::vector<int16_t> signal(size_t samples, uint32_t seed = 1) {
  std::vector<int16_t> v(samples);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < samples; ++i) {
    x = x * 1664525u + 1013904223u;
    v[i] = int16_t(int(std::sin(double(i) * 0.05) * 12000) + int((x >> 16) % 2000) - 1000);
  }
  return v;
}

inline std::vector<int16_t> as_samples(const std::string& bytes) {
  std::vector<int16_t> v(bytes.size() / 2);
  std::memcpy(v.data(), bytes.data(), v.size() * 2);
  return v;
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override { init({}); }
  void TearDown() override { ds.Release(); }
  void init(plat::AudioConfig c) {
    ds.Release();
    c.backend = plat::AudioBackend::Manual;
    plat::configure_audio(c);
    ASSERT_TRUE(ds.Init(nullptr, false));
    plat::set_audio_capture(*ds.m_device, true);
  }
  plat::AudioDevice& dev() { return *ds.m_device; }
  std::string path(const std::string& name) { return (tmp / name).string(); }
  std::string put(const std::string& name, const std::string& bytes) {
    testenv::write_file(tmp / name, bytes);
    return path(name);
  }

  // Mixes frames output frames and returns what was played (interleaved stereo). After every
  // notification it waits until the thread that took it has answered and waits again (or has
  // stopped its buffer).
  std::vector<int16_t> pump(size_t frames) {
    plat::take_audio_capture(dev());
    size_t done = 0;
    while (done < frames) {
      bool notified = false;
      done += plat::advance_audio(dev(), frames - done, true, &notified);
      if (notified) settle();
    }
    return plat::take_audio_capture(dev());
  }
  // The deadline only matters when a thread never answers: then the test fails here.
  void settle() {
    if (!wait_until([&] { return plat::audio_notifications_answered(dev()); }))
      ADD_FAILURE() << "no thread answered a notification";
  }
  // Waits (real time) until done() holds; false when it never did.
  template <class Done>
  static bool wait_until(Done done) {
    const auto until = std::chrono::steady_clock::now() + kAnswerDeadline;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  static constexpr std::chrono::seconds kAnswerDeadline{30};
  // Play or PlayLoop of a sound. A streamed sound's thread starts the buffer a moment after the
  // call returns, and when that start is on a half boundary it fills the other half at once:
  // wait until the thread has done so and waits for the next notification (or has ended).
  bool stream_play(CDSBObj& sound, bool loop) {
    bool ok = loop ? sound.PlayLoop() : sound.Play();
    if (ok) await_stream_start(sound);
    return ok;
  }
  // The wait of stream_play, for a sound that another call has just started.
  void await_stream_start(CDSBObj& sound) {
    auto* stream = dynamic_cast<CHalfStream*>(&sound);
    if (stream && !wait_until([&] {
          return !stream->m_running || (plat::event_awaited(stream->m_startEvent) &&
                                        plat::event_awaited(stream->m_halfEvent));
        }))
      ADD_FAILURE() << "the stream thread does not wait for the buffer";
  }
  // The left channel of a capture, or both as they were.
  static std::vector<int16_t> left(const std::vector<int16_t>& stereo) {
    std::vector<int16_t> l(stereo.size() / 2);
    for (size_t i = 0; i < l.size(); ++i) l[i] = stereo[2 * i];
    return l;
  }

  testenv::TempDir tmp;
  CDSObj ds;
};

}  // namespace soundtest
