// Movie playback: a demux and decode thread per open movie that reads from a byte source of the
// caller's, converts pictures to the pixel format asked for and hands them to a sink at their
// time, and pushes the sound into a stream voice of the mixer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/audio/audio.h"

namespace plat {

// Where a movie's bytes come from (a file, an archive member). Called only from the movie's own
// thread once the movie is open, and from the opening thread during open.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to count bytes into buffer: the count really read, 0 at the end, negative on an error.
  virtual int64_t read(void* buffer, int64_t count) = 0;
  // Moves to an absolute position from the start; false when the source refuses.
  virtual bool seek(int64_t position) = 0;
  // Total size in bytes, negative when unknown.
  virtual int64_t size() = 0;
};

// A source over a file named by a program path (see platform/fs/fs.h); null when it cannot open.
std::unique_ptr<ByteSource> open_file_source(std::string_view program_path);

// The container a file name stands for. Windows Media names win wherever their extension
// appears in the (lower-cased) path, so "a.wmv.avi" is Windows Media; other names go by their
// extension without regard to case; anything else is probed from the contents.
enum class Container {
  probe,
  asf,          // ".asf", ".wma", ".wmv"
  mpeg_system,  // ".mpg", ".mpeg"
  mpeg_audio,   // ".mpa"
  mpeg_video,   // ".mpv"
  avi,          // ".avi"
  quicktime,    // ".mov"
};
Container container_for_name(std::string_view path);

// Pixel layouts of the delivered pictures, numbered as the texture formats they fill. Bytes in
// memory: rgb24 is blue, green, red with every row padded to a multiple of 4 bytes (a bitmap's
// row); argb32 and xrgb32 are blue, green, red, 255.
enum class FrameFormat : uint32_t {
  rgb24 = 20,
  argb32 = 21,
  xrgb32 = 22,
};

// One picture, top row first. The pixels belong to the movie and stay valid during the call.
struct VideoFrame {
  const uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes from one row to the next
  FrameFormat format = FrameFormat::xrgb32;
  int64_t time_us = 0;    // presentation time from the start of the movie
  uint64_t sequence = 0;  // counts delivered pictures from 0 since open
};

// Things the program hears about through its window message, numbered as those events.
enum class MovieEvent : int32_t {
  complete = 1,     // the end was played (not raised when looping)
  error_abort = 3,  // playback stopped on a read or decode error
};

struct MovieInfo {
  int width = 0, height = 0;  // 0 x 0 without video
  int64_t duration_us = 0;    // 0 when unknown
  double frame_rate = 0;      // pictures per second, 0 when unknown or without video
  bool has_video = false;
  bool has_audio = false;
  int audio_rate = 0;      // of the pushed sound
  int audio_channels = 0;  // 1 or 2
};

using VoiceFactory = std::function<std::unique_ptr<StreamVoice>(int rate, int channels)>;

struct MovieOptions {
  FrameFormat format = FrameFormat::xrgb32;
  // Runs on the movie's thread for every picture shown; it must not call the movie's controls.
  std::function<void(const VideoFrame&)> on_frame;
  // Opens the voice for the sound (normally open_stream_voice); without it, or when it gives
  // null, the sound is skipped and pictures follow the clock alone.
  VoiceFactory open_voice;
  // Runs on the movie's thread after an event was queued (the program posts its window
  // message from here); the events themselves are taken with Movie::next_event. It must not
  // call the movie's controls either.
  std::function<void()> on_event;
  bool loop = false;  // start again from the beginning at the end
};

// One movie. Controls are synchronous: when one returns, the movie's thread has carried it out
// (after pause() or stop() no further picture arrives until play()). Pictures are paced by the
// sound's clock when there is sound, else by plat::now_us; pictures that are late are dropped.
class Movie {
 public:
  Movie();
  ~Movie();  // closes
  Movie(const Movie&) = delete;
  Movie& operator=(const Movie&) = delete;

  // Closes any open movie, then opens this one stopped at its start. False with error() set
  // when the source holds no decodable picture or sound.
  bool open(std::unique_ptr<ByteSource> source, Container container, MovieOptions options);
  // Stops the thread (joined before anything is released) and frees the movie.
  void close();
  bool is_open() const;

  bool play();    // from stopped or paused; after the end, the end is reported once more
  bool pause();   // keeps the position
  bool stop();    // back to the start, not playing; false when the source refuses the seek
  bool rewind();  // back to the start, playing on when it was playing
  void set_looping(bool loop);
  void set_volume(int hundredths_db);  // -10000 (silent) .. 0

  bool playing() const;
  // Takes the oldest queued event; false when none.
  bool next_event(MovieEvent* event);

  const MovieInfo& info() const;
  // Why the last open failed, or why playback aborted.
  std::string error() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat
