// A sound object that plays nothing and records what it is asked, as "channel.Operation
// argument", into the test's ordered log; its play state is what the test makes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "media/sound/dsb_stream.h"
#include "platform/audio/audio.h"

namespace apptest {

class RecordingSound : public CDSBSObj {
 public:
  using Sink = std::function<void(std::string)>;
  RecordingSound(Sink sink, std::string channel)
      : sink_(std::move(sink)), channel_(std::move(channel)) {}
  bool IsPlaying() override { return playing; }
  bool SetVolume(int32_t volume) override {
    Rec("SetVolume " + std::to_string(volume));
    return true;
  }
  void Stop() override {
    Rec("Stop");
    playing = false;
  }
  bool PlayLoop() override {
    Rec("PlayLoop");
    return playing = true;
  }
  bool Play() override {
    Rec("Play");
    return playing = true;
  }
  void Free() override { Rec("Free"); }

  bool playing = false;

 private:
  void Rec(const std::string& s) { sink_(channel_ + "." + s); }
  Sink sink_;
  std::string channel_;
};

// Makes the application's character voice play a silent sound until it is stopped, or stops it.
template <typename App>
void SetVoicePlaying(App& app, bool playing) {
  if (!playing) {
    app.sound().cv().Stop();
    return;
  }
  const plat::WaveFormat format = plat::pcm_format(44100, 1, 16);
  ASSERT_TRUE(app.sound().device().CreateStaticBuffer(&app.sound().cv(), &format, 4410));
  ASSERT_TRUE(app.sound().cv().Play());
}

}  // namespace apptest
