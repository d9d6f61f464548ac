// Movie playback over FFmpeg. Each open movie owns one thread that demuxes, decodes, paces and
// delivers; every control is a command that this thread carries out and acknowledges, so the
// format and codec contexts are only ever touched by one thread after open.
#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/movie/movie.h"
#include "platform/time/time.h"

namespace plat {

namespace {

constexpr int kIoBufferSize = 64 * 1024;
// Sound queued ahead of what is heard: enough to ride over a picture's conversion and delivery.
constexpr int64_t kAudioAheadUs = 300000;
// Picture packets held back while reading on for sound; bounds memory on badly interleaved files.
constexpr size_t kMaxQueuedPackets = 256;
// A late picture is shown anyway when none was shown for this long, so a slow machine still
// sees some movement instead of dropping everything.
constexpr int64_t kShowAtLeastUs = 100000;
// A voice whose queue does not shrink for this long is taken as not playing (no output).
constexpr int64_t kVoiceStuckUs = 1000000;
// Longest single sleep of the thread; commands wake it earlier.
constexpr int64_t kMaxSleepUs = 50000;
// Longest silence put before sound that starts after the pictures.
constexpr int64_t kMaxLeadUs = 1000000;

const char* demuxer_name(Container c) {
  switch (c) {
    case Container::asf:
      return "asf";
    case Container::mpeg_system:
      return "mpeg";
    case Container::mpeg_audio:
      return "mp3";
    case Container::mpeg_video:
      return "mpegvideo";
    case Container::avi:
      return "avi";
    case Container::quicktime:
      return "mov";
    case Container::probe:
      break;
  }
  return nullptr;
}

std::string av_text(int err) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(err, buf, sizeof buf);
  return buf;
}

// The AVIO side of a byte source. The position is our own: an archive member packed with
// ZLC2 cannot tell where it is, only be moved.
struct IoBridge {
  ByteSource* source = nullptr;
  int64_t position = 0;
};

int io_read(void* opaque, uint8_t* buffer, int size) {
  auto* io = static_cast<IoBridge*>(opaque);
  const int64_t n = io->source->read(buffer, size);
  if (n < 0) return AVERROR(EIO);
  if (n == 0) return AVERROR_EOF;
  io->position += n;
  return int(n);
}

int64_t io_seek(void* opaque, int64_t offset, int whence) {
  auto* io = static_cast<IoBridge*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) {
    const int64_t size = io->source->size();
    return size >= 0 ? size : AVERROR(ENOSYS);
  }
  int64_t target = 0;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = io->position + offset;
      break;
    case SEEK_END: {
      const int64_t size = io->source->size();
      if (size < 0) return AVERROR(ENOSYS);
      target = size + offset;
      break;
    }
    default:
      return AVERROR(EINVAL);
  }
  if (target < 0 || !io->source->seek(target)) return AVERROR(EIO);
  io->position = target;
  return target;
}

// The demuxers of the containers above; probing picks among these only.
constexpr const char* kContainers = "asf,mpeg,mp3,mpegvideo,avi,mov";

int refuse_nested_open(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  return AVERROR(EPERM);
}

void quiet_library_once() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

int row_stride(FrameFormat f, int width) {
  return f == FrameFormat::rgb24 ? (width * 3 + 3) & ~3 : width * 4;
}

AVPixelFormat av_format(FrameFormat f) {
  return f == FrameFormat::rgb24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
}

// What the control side and the movie thread share about events and errors.
struct Shared {
  std::mutex mu;
  std::deque<MovieEvent> events;
  std::string error;
};

enum class Cmd { play, pause, stop, rewind, quit };
enum class Run { stopped, playing, paused, ended };

class Session {
 public:
  Session(Shared* shared, std::unique_ptr<ByteSource> source, MovieOptions options)
      : shared_(shared), source_(std::move(source)), opt_(std::move(options)) {
    io_.source = source_.get();
    loop_.store(opt_.loop);
  }
  ~Session() {
    if (thread_.joinable()) {
      command(Cmd::quit);
      thread_.join();
    }
    for (AVPacket* p : vqueue_) av_packet_free(&p);
    av_packet_free(&pkt_);
    av_frame_free(&vframe_);
    av_frame_free(&aframe_);
    sws_freeContext(sws_);
    swr_free(&swr_);
    av_channel_layout_uninit(&swr_in_layout_);
    avcodec_free_context(&vdec_);
    avcodec_free_context(&adec_);
    avformat_close_input(&fmt_);
    if (avio_) av_freep(&avio_->buffer);
    avio_context_free(&avio_);
    voice_.reset();
    source_.reset();
  }

  bool open(Container container) {
    quiet_library_once();
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (!buffer) return fail("out of memory");
    avio_ = avio_alloc_context(buffer, kIoBufferSize, 0, &io_, io_read, nullptr, io_seek);
    if (!avio_) {
      av_free(buffer);
      return fail("out of memory");
    }
    fmt_ = avformat_alloc_context();
    if (!fmt_) return fail("out of memory");
    fmt_->pb = avio_;
    // Only the containers movies come in, and no opening of anything else: a playlist or
    // reference movie inside the data must not make the decoder read other files or the net.
    fmt_->format_whitelist = av_strdup(kContainers);
    fmt_->io_open = refuse_nested_open;
    const char* name = demuxer_name(container);
    const AVInputFormat* input = name ? av_find_input_format(name) : nullptr;
    int r = avformat_open_input(&fmt_, nullptr, input, nullptr);
    if (r < 0) return fail("the movie cannot be read: " + av_text(r));
    r = avformat_find_stream_info(fmt_, nullptr);
    if (r < 0) return fail("the movie's streams cannot be read: " + av_text(r));

    const AVCodec* vcodec = nullptr;
    const AVCodec* acodec = nullptr;
    vindex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &vcodec, 0);
    aindex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &acodec, 0);
    if (vindex_ >= 0) {
      AVCodecParameters* par = fmt_->streams[vindex_]->codecpar;
      if (par->width > 0 && par->height > 0) vdec_ = open_decoder(fmt_->streams[vindex_], vcodec);
      if (!vdec_) vindex_ = -1;
    }
    if (aindex_ >= 0) {
      AVCodecParameters* par = fmt_->streams[aindex_]->codecpar;
      if (par->sample_rate > 0 && par->ch_layout.nb_channels > 0)
        adec_ = open_decoder(fmt_->streams[aindex_], acodec);
      if (!adec_) aindex_ = -1;
    }
    if (!vdec_ && !adec_) return fail("the movie holds no picture or sound that can be decoded");

    start_us_ = fmt_->start_time != AV_NOPTS_VALUE ? fmt_->start_time : 0;
    info_.duration_us = fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0 ? fmt_->duration : 0;
    if (vdec_) {
      AVStream* st = fmt_->streams[vindex_];
      info_.has_video = true;
      info_.width = st->codecpar->width;
      info_.height = st->codecpar->height;
      const AVRational fr = av_guess_frame_rate(fmt_, st, nullptr);
      if (fr.num > 0 && fr.den > 0) info_.frame_rate = av_q2d(fr);
      if (info_.frame_rate >= 1) frame_us_ = int64_t(1e6 / info_.frame_rate);
      stride_ = row_stride(opt_.format, info_.width);
      // One spare row: the converter's vector code may write a little past a row's end.
      pixels_.assign(size_t(stride_) * (info_.height + 1), 0);
    }
    if (adec_) {
      AVCodecParameters* par = fmt_->streams[aindex_]->codecpar;
      info_.has_audio = true;
      info_.audio_rate = par->sample_rate;
      info_.audio_channels = par->ch_layout.nb_channels >= 2 ? 2 : 1;
      if (opt_.open_voice) voice_ = opt_.open_voice(info_.audio_rate, info_.audio_channels);
      if (voice_) {
        voice_->pause(true);
        voice_->set_volume(volume_);
      } else {
        avcodec_free_context(&adec_);  // nobody hears it: skip its packets
      }
    }
    pkt_ = av_packet_alloc();
    vframe_ = av_frame_alloc();
    aframe_ = av_frame_alloc();
    if (!pkt_ || !vframe_ || !aframe_) return fail("out of memory");
    // Headless runs keep the thread in step with the virtual clock: a picture due at a time is
    // delivered, and the end reported, before the game's frame at that time looks.
    auto follower = std::make_unique<ClockFollower>();
    thread_ = std::thread([this, f = std::move(follower)] {
      f->bind();
      thread_main();
    });
    return true;
  }

  const MovieInfo& info() const { return info_; }

  bool command(Cmd c) {
    std::unique_lock<std::mutex> lock(mu_);
    cmd_ = c;
    const uint64_t serial = ++cmd_serial_;
    lock.unlock();
    wake_.set();
    lock.lock();
    cv_.wait(lock, [&] { return done_serial_ >= serial; });
    const bool ok = cmd_result_;
    lock.unlock();
    // What the command set going (the first picture of a play, say) is done before the caller's
    // frame goes on, on the virtual clock of a headless run.
    settle_clock_followers();
    return ok;
  }

  void set_looping(bool on) { loop_.store(on); }
  void set_volume(int v) {
    volume_ = v;
    if (voice_) voice_->set_volume(v);
  }
  bool playing() const { return playing_.load(); }

 private:
  bool fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(shared_->mu);
    shared_->error = why;
    return false;
  }

  static AVCodecContext* open_decoder(AVStream* st, const AVCodec* codec) {
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    ctx->pkt_timebase = st->time_base;
    ctx->thread_count = 1;
    if (avcodec_parameters_to_context(ctx, st->codecpar) < 0 ||
        avcodec_open2(ctx, codec, nullptr) < 0)
      avcodec_free_context(&ctx);
    return ctx;
  }

  // --- the thread ------------------------------------------------------------------------------

  void thread_main() {
    for (;;) {
      if (!handle_command()) return;
      if (run_ != Run::playing) {
        wake_.wait(kInfinite);
        continue;
      }
      step();
    }
  }

  void set_run(Run r) {
    run_ = r;
    playing_.store(r == Run::playing);
  }

  // Carries out a pending command; false on quit.
  bool handle_command() {
    Cmd c;
    uint64_t serial;
    {
      std::lock_guard<std::mutex> lock(mu_);
      if (done_serial_ == cmd_serial_) return true;
      c = cmd_;
      serial = cmd_serial_;
    }
    bool ok = true;
    switch (c) {
      case Cmd::quit:
        break;
      case Cmd::play:
        if (run_ != Run::playing) {
          clock_resume();
          if (voice_) voice_->pause(false);
          set_run(Run::playing);
        }
        break;
      case Cmd::pause:
        if (run_ == Run::playing) {
          if (voice_) voice_->pause(true);
          clock_pause();
        }
        set_run(Run::paused);
        break;
      case Cmd::stop:
        if (voice_) voice_->pause(true);
        if (run_ == Run::playing) clock_pause();
        ok = restart(true);
        set_run(Run::stopped);
        break;
      case Cmd::rewind: {
        const bool was_playing = run_ == Run::playing;
        if (was_playing) clock_pause();
        ok = restart(true);
        if (was_playing) clock_resume();
        if (ok && run_ == Run::ended) set_run(Run::stopped);
        break;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      cmd_result_ = ok;
      done_serial_ = serial;
    }
    cv_.notify_all();
    return c != Cmd::quit;
  }

  // One unit of work while playing.
  void step() {
    if (adec_ && !audio_eof_ && !demux_eof_ && queued_us() < kAudioAheadUs &&
        vqueue_.size() < kMaxQueuedPackets) {
      demux_one();
      return;
    }
    if (vdec_ && !pending_ && !video_eof_) {
      fetch_video();
      return;
    }
    if (pending_) {
      const int64_t now = clock_now();
      const int64_t due = pending_time_ - now;
      if (due <= 0) {
        const bool late = -due > frame_us_ && now - last_shown_ < kShowAtLeastUs;
        if (!late) {
          deliver();
          last_shown_ = now;
        }
        pending_ = false;
        return;
      }
      sleep_us(std::min(due, refill_in_us()));
      return;
    }
    if (adec_ && !audio_eof_) {
      if (demux_eof_)
        decode_audio(nullptr);  // drain what the decoder still holds
      else
        sleep_us(refill_in_us());
      return;
    }
    if (voice_ && voice_->queued_frames() > 0) {
      const size_t queued = voice_->queued_frames();
      const uint64_t now = now_us();
      if (queued != drain_queued_) {
        drain_queued_ = queued;
        drain_since_ = now;
      }
      if (now - drain_since_ < uint64_t(kVoiceStuckUs)) {
        sleep_us(std::clamp<int64_t>(queued_us(), 1000, kMaxSleepUs));
        return;
      }
    }
    finish();
  }

  void finish() {
    if (loop_.load() && segment_end_ > segment_offset_) {
      const int64_t next = segment_end_;
      if (!restart(false)) {
        abort_with("the movie cannot start again: the source refused to seek");
        return;
      }
      segment_offset_ = next;
      segment_end_ = next;
      return;
    }
    if (voice_) voice_->pause(true);
    clock_pause();
    set_run(Run::ended);
    post(MovieEvent::complete);
  }

  void abort_with(const std::string& why) {
    {
      std::lock_guard<std::mutex> lock(shared_->mu);
      shared_->error = why;
    }
    if (voice_) voice_->pause(true);
    clock_pause();
    set_run(Run::ended);
    post(MovieEvent::error_abort);
  }

  void post(MovieEvent e) {
    {
      std::lock_guard<std::mutex> lock(shared_->mu);
      shared_->events.push_back(e);
    }
    if (opt_.on_event) opt_.on_event();
  }

  void sleep_us(int64_t us) {
    us = std::clamp<int64_t>(us, 1000, kMaxSleepUs);
    wake_.wait(uint32_t((us + 999) / 1000));
  }

  // Back to the start of the movie. With flush, the sound queue and the clock restart too;
  // without (looping), the timeline runs on so the sound stays seamless.
  bool restart(bool flush) {
    const int r = av_seek_frame(fmt_, -1, start_us_, AVSEEK_FLAG_BACKWARD);
    if (r < 0) return false;
    if (vdec_) avcodec_flush_buffers(vdec_);
    if (adec_) avcodec_flush_buffers(adec_);
    for (AVPacket* p : vqueue_) av_packet_free(&p);
    vqueue_.clear();
    pending_ = false;
    demux_eof_ = video_sent_eof_ = video_eof_ = audio_eof_ = false;
    last_video_us_ = -1;
    swr_free(&swr_);  // drops samples it still buffers
    if (flush) {
      if (voice_) voice_->flush();
      audio_started_ = false;
      last_played_ = 0;
      segment_offset_ = segment_end_ = 0;
      anchor_value_ = 0;
      anchor_wall_ = int64_t(now_us());
      last_shown_ = INT64_MIN / 2;
    }
    return true;
  }

  void demux_one() {
    const int r = av_read_frame(fmt_, pkt_);
    if (r == AVERROR(EAGAIN)) return;
    if (r < 0) {
      if (r == AVERROR_EOF || avio_feof(fmt_->pb)) {
        demux_eof_ = true;
        if (adec_ && !audio_eof_) decode_audio(nullptr);  // the last sound goes out at once
      } else {
        abort_with("the movie cannot be read: " + av_text(r));
      }
      return;
    }
    if (pkt_->stream_index == aindex_ && adec_) {
      decode_audio(pkt_);
      av_packet_unref(pkt_);
    } else if (pkt_->stream_index == vindex_ && vdec_) {
      AVPacket* held = av_packet_alloc();
      if (!held) {
        av_packet_unref(pkt_);
        return;
      }
      av_packet_move_ref(held, pkt_);
      vqueue_.push_back(held);
    } else {
      av_packet_unref(pkt_);
    }
  }

  void fetch_video() {
    const int r = avcodec_receive_frame(vdec_, vframe_);
    if (r == 0) {
      const int64_t ts = vframe_->best_effort_timestamp;
      int64_t t = last_video_us_ < 0 ? 0 : last_video_us_ + frame_us_;
      if (ts != AV_NOPTS_VALUE)
        t = av_rescale_q(ts, fmt_->streams[vindex_]->time_base, AV_TIME_BASE_Q) - start_us_;
      last_video_us_ = t;
      pending_movie_us_ = t;
      pending_time_ = t + segment_offset_;
      segment_end_ = std::max(segment_end_, pending_time_ + frame_us_);
      pending_ = true;
      return;
    }
    if (r == AVERROR_EOF) {
      video_eof_ = true;
      return;
    }
    if (r != AVERROR(EAGAIN)) {
      if (r != AVERROR_INVALIDDATA) abort_with("the picture cannot be decoded: " + av_text(r));
      return;
    }
    if (!vqueue_.empty()) {
      AVPacket* p = vqueue_.front();
      vqueue_.pop_front();
      avcodec_send_packet(vdec_, p);  // a damaged packet is skipped; the decoder goes on
      av_packet_free(&p);
      return;
    }
    if (demux_eof_) {
      if (video_sent_eof_) {
        video_eof_ = true;
      } else {
        avcodec_send_packet(vdec_, nullptr);
        video_sent_eof_ = true;
      }
      return;
    }
    demux_one();
  }

  void deliver() {
    if (opt_.on_frame) {
      // The fast colour converter leaves the last pixels of a row unwritten when the width is
      // not a multiple of 8 (it works in blocks of 8 and shortens the row to fit the stride);
      // the accurate one converts every pixel.
      const int flags = SWS_BILINEAR | (info_.width % 8 ? SWS_ACCURATE_RND : 0);
      sws_ = sws_getCachedContext(sws_, vframe_->width, vframe_->height,
                                  AVPixelFormat(vframe_->format), info_.width, info_.height,
                                  av_format(opt_.format), flags, nullptr, nullptr, nullptr);
      if (sws_) {
        uint8_t* dst[4] = {pixels_.data(), nullptr, nullptr, nullptr};
        int dst_stride[4] = {stride_, 0, 0, 0};
        sws_scale(sws_, vframe_->data, vframe_->linesize, 0, vframe_->height, dst, dst_stride);
        VideoFrame f;
        f.pixels = pixels_.data();
        f.width = info_.width;
        f.height = info_.height;
        f.stride = stride_;
        f.format = opt_.format;
        f.time_us = pending_movie_us_;
        f.sequence = sequence_++;
        opt_.on_frame(f);
      }
    }
    av_frame_unref(vframe_);
  }

  void decode_audio(const AVPacket* p) {
    const int s = avcodec_send_packet(adec_, p);
    if (s == AVERROR_EOF) {
      audio_eof_ = true;
      return;
    }
    int r;
    while ((r = avcodec_receive_frame(adec_, aframe_)) == 0) {
      push_audio(aframe_);
      av_frame_unref(aframe_);
    }
    if (r == AVERROR_EOF) audio_eof_ = true;
  }

  void push_audio(AVFrame* f) {
    const int rate = info_.audio_rate;
    const int channels = info_.audio_channels;
    if (!swr_ || f->format != swr_in_format_ || f->sample_rate != swr_in_rate_ ||
        av_channel_layout_compare(&f->ch_layout, &swr_in_layout_) != 0) {
      swr_free(&swr_);
      AVChannelLayout out;
      av_channel_layout_default(&out, channels);
      if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_S16, rate, &f->ch_layout,
                              AVSampleFormat(f->format), f->sample_rate, 0, nullptr) < 0 ||
          swr_init(swr_) < 0) {
        swr_free(&swr_);
        return;
      }
      swr_in_format_ = f->format;
      swr_in_rate_ = f->sample_rate;
      av_channel_layout_uninit(&swr_in_layout_);
      av_channel_layout_copy(&swr_in_layout_, &f->ch_layout);
    }
    const int room = swr_get_out_samples(swr_, f->nb_samples);
    if (room <= 0) return;
    pcm_.resize(size_t(room) * channels);
    uint8_t* out = reinterpret_cast<uint8_t*>(pcm_.data());
    const int n =
        swr_convert(swr_, &out, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    if (n <= 0) return;
    int64_t t = f->best_effort_timestamp;
    t = t != AV_NOPTS_VALUE ? av_rescale_q(t, fmt_->streams[aindex_]->time_base, AV_TIME_BASE_Q) -
                                  start_us_ + segment_offset_
                            : segment_offset_;
    if (!audio_started_) {
      audio_started_ = true;
      audio_base_ = t;
      last_played_ = voice_->played_frames();
      // Sound that starts after the clock (a codec's delay, a late first block) is preceded by
      // silence, so that what is heard lines up with the pictures instead of pulling the clock
      // ahead and making the first pictures late.
      const int64_t now = clock_now();
      const int64_t lead = t - now;
      if (lead > 0 && lead <= kMaxLeadUs) {
        std::vector<int16_t> silence(size_t(lead * rate / 1000000) * channels, 0);
        if (!silence.empty() && voice_->push(silence.data(), silence.size() / channels))
          audio_base_ = t - int64_t(silence.size() / channels) * 1000000 / rate;
      }
    }
    // A full queue drops the block; the clock then follows the sound that is there.
    voice_->push(pcm_.data(), size_t(n));
    segment_end_ = std::max(segment_end_, t + int64_t(n) * 1000000 / rate);
  }

  int64_t queued_us() const {
    if (!voice_) return 0;
    return int64_t(voice_->queued_frames()) * 1000000 / info_.audio_rate;
  }

  // How long until the sound queue wants more (never when nothing more can be read for it).
  int64_t refill_in_us() const {
    if (!adec_ || audio_eof_ || demux_eof_ || vqueue_.size() >= kMaxQueuedPackets) return INT64_MAX;
    return std::max<int64_t>(0, queued_us() - kAudioAheadUs) + 1000;
  }

  // --- the clock -------------------------------------------------------------------------------
  // The timeline position is anchored at a value and a wall time and runs on with plat::now_us.
  // While sound plays, every change of the voice's played count re-anchors it to the sound, so
  // the sound is the master; a voice that stalls or ends leaves the wall clock running on.

  int64_t clock_now() {
    if (!clock_running_) return anchor_value_;
    const int64_t now = int64_t(now_us());
    if (voice_ && audio_started_) {
      const uint64_t played = voice_->played_frames();
      if (played != last_played_) {
        last_played_ = played;
        anchor_value_ = audio_base_ + int64_t(played * 1000000 / uint64_t(info_.audio_rate));
        anchor_wall_ = now;
        return anchor_value_;
      }
    }
    return anchor_value_ + (now - anchor_wall_);
  }
  void clock_pause() {
    anchor_value_ = clock_now();
    clock_running_ = false;
  }
  void clock_resume() {
    anchor_wall_ = int64_t(now_us());
    clock_running_ = true;
  }

  Shared* shared_;
  std::unique_ptr<ByteSource> source_;
  MovieOptions opt_;
  MovieInfo info_;
  IoBridge io_;
  AVIOContext* avio_ = nullptr;
  AVFormatContext* fmt_ = nullptr;
  int vindex_ = -1, aindex_ = -1;
  AVCodecContext* vdec_ = nullptr;
  AVCodecContext* adec_ = nullptr;
  SwsContext* sws_ = nullptr;
  SwrContext* swr_ = nullptr;
  int swr_in_format_ = -1;
  int swr_in_rate_ = 0;
  AVChannelLayout swr_in_layout_ = {};
  std::unique_ptr<StreamVoice> voice_;
  int volume_ = 0;  // control side only (under the movie's control lock)
  int64_t start_us_ = 0;
  int64_t frame_us_ = 33333;
  int stride_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<int16_t> pcm_;

  // Control hand-over.
  std::thread thread_;
  Event wake_;
  std::mutex mu_;
  std::condition_variable cv_;
  Cmd cmd_ = Cmd::play;
  uint64_t cmd_serial_ = 0, done_serial_ = 0;
  bool cmd_result_ = false;
  std::atomic<bool> playing_{false};
  std::atomic<bool> loop_{false};

  // Owned by the movie thread.
  Run run_ = Run::stopped;
  AVPacket* pkt_ = nullptr;
  AVFrame* vframe_ = nullptr;
  AVFrame* aframe_ = nullptr;
  std::deque<AVPacket*> vqueue_;
  bool pending_ = false;
  int64_t pending_time_ = 0, pending_movie_us_ = 0;
  int64_t last_video_us_ = -1;
  bool demux_eof_ = false, video_sent_eof_ = false, video_eof_ = false, audio_eof_ = false;
  int64_t segment_offset_ = 0, segment_end_ = 0;
  uint64_t sequence_ = 0;
  int64_t last_shown_ = INT64_MIN / 2;
  bool audio_started_ = false;
  int64_t audio_base_ = 0;
  uint64_t last_played_ = 0;
  size_t drain_queued_ = 0;
  uint64_t drain_since_ = 0;
  bool clock_running_ = false;
  int64_t anchor_value_ = 0, anchor_wall_ = 0;
};

}  // namespace

struct Movie::Impl {
  std::mutex control;  // one control call at a time; guards session
  Shared shared;
  std::unique_ptr<Session> session;
  int volume = 0;
  const MovieInfo none{};
};

Movie::Movie() : impl_(std::make_unique<Impl>()) {}

Movie::~Movie() {
  close();
}

bool Movie::open(std::unique_ptr<ByteSource> source, Container container, MovieOptions options) {
  std::lock_guard<std::mutex> lock(impl_->control);
  impl_->session.reset();
  {
    std::lock_guard<std::mutex> l(impl_->shared.mu);
    impl_->shared.events.clear();
    impl_->shared.error.clear();
  }
  if (!source) {
    std::lock_guard<std::mutex> l(impl_->shared.mu);
    impl_->shared.error = "no source";
    return false;
  }
  auto s = std::make_unique<Session>(&impl_->shared, std::move(source), std::move(options));
  s->set_volume(impl_->volume);
  if (!s->open(container)) return false;
  impl_->session = std::move(s);
  return true;
}

void Movie::close() {
  std::lock_guard<std::mutex> lock(impl_->control);
  impl_->session.reset();
  std::lock_guard<std::mutex> l(impl_->shared.mu);
  impl_->shared.events.clear();
}

bool Movie::is_open() const {
  return impl_->session != nullptr;
}

bool Movie::play() {
  std::lock_guard<std::mutex> lock(impl_->control);
  return impl_->session && impl_->session->command(Cmd::play);
}

bool Movie::pause() {
  std::lock_guard<std::mutex> lock(impl_->control);
  return impl_->session && impl_->session->command(Cmd::pause);
}

bool Movie::stop() {
  std::lock_guard<std::mutex> lock(impl_->control);
  return impl_->session && impl_->session->command(Cmd::stop);
}

bool Movie::rewind() {
  std::lock_guard<std::mutex> lock(impl_->control);
  return impl_->session && impl_->session->command(Cmd::rewind);
}

void Movie::set_looping(bool loop) {
  std::lock_guard<std::mutex> lock(impl_->control);
  if (impl_->session) impl_->session->set_looping(loop);
}

void Movie::set_volume(int hundredths_db) {
  std::lock_guard<std::mutex> lock(impl_->control);
  impl_->volume = std::clamp(hundredths_db, kVolumeMin, kVolumeMax);
  if (impl_->session) impl_->session->set_volume(impl_->volume);
}

bool Movie::playing() const {
  std::lock_guard<std::mutex> lock(impl_->control);
  return impl_->session && impl_->session->playing();
}

bool Movie::next_event(MovieEvent* event) {
  std::lock_guard<std::mutex> lock(impl_->shared.mu);
  if (impl_->shared.events.empty()) return false;
  if (event) *event = impl_->shared.events.front();
  impl_->shared.events.pop_front();
  return true;
}

const MovieInfo& Movie::info() const {
  return impl_->session ? impl_->session->info() : impl_->none;
}

std::string Movie::error() const {
  std::lock_guard<std::mutex> lock(impl_->shared.mu);
  return impl_->shared.error;
}

}  // namespace plat
