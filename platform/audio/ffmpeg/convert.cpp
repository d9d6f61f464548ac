// Compressed WAVE blocks to 16-bit PCM through libavcodec. Each call opens a decoder of its own,
// feeds the blocks and drains it, so chunks of a streamed sound convert independently.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/audio/audio.h"

namespace plat {
namespace {

// Turns a wave format block and its data into interleaved 16-bit PCM. convert_wave_to_pcm finds
// the decoder for the format tag, opens it with the block's parameters and cuts the data into
// packets, with a parser where the codec has one and by block_align otherwise. Each packet goes
// through send, which drains the decoder at once and appends its samples, converted by to_s16, to
// one growing vector. Decoder owns the library objects, so an early return frees them. The
// caller's outputs are written only once the whole conversion has succeeded.
struct Decoder {
  AVCodecContext* ctx = nullptr;
  AVCodecParserContext* parser = nullptr;
  AVPacket* pkt = nullptr;
  AVFrame* frame = nullptr;
  ~Decoder() {
    if (parser) av_parser_close(parser);
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
  }
};

// Planar frames keep one plane per channel, so sample 5 of channel 1 in stereo is index 5 of plane
// 1; packed frames keep it in plane 0 at 5 * 2 + 1 = 11. fmt must be the packed form of the
// format, since the switch has no planar cases.
int16_t to_s16(const AVFrame* f, AVSampleFormat fmt, bool planar, int ch, int channels, int i) {
  int plane = planar ? ch : 0;
  int idx = planar ? i : i * channels + ch;
  const uint8_t* p = f->extended_data[plane];
  // 1.0 scales to 32768, one past the int16 range, and is clamped to 32767; -1.0 gives exactly
  // -32768.
  auto clampf = [](double v) {
    return int16_t(std::clamp(std::lrint(v * 32768.0), -32768L, 32767L));
  };
  switch (fmt) {
    case AV_SAMPLE_FMT_U8:
      // Unsigned 8-bit samples are centred on 128: 128 becomes 0, 255 becomes 32512 and 0 becomes
      // -32768.
      return int16_t((int(p[idx]) - 128) << 8);
    case AV_SAMPLE_FMT_S16:
      return reinterpret_cast<const int16_t*>(p)[idx];
    case AV_SAMPLE_FMT_S32:
      return int16_t(reinterpret_cast<const int32_t*>(p)[idx] >> 16);
    case AV_SAMPLE_FMT_FLT:
      return clampf(reinterpret_cast<const float*>(p)[idx]);
    case AV_SAMPLE_FMT_DBL:
      return clampf(reinterpret_cast<const double*>(p)[idx]);
    default:
      return 0;
  }
}

// Takes the frames the decoder has ready. EAGAIN (it wants more input) and EOF (it is flushed) are
// both the normal end. False means a decoding error or a frame of unusable format; samples
// appended before that stay in out.
bool drain(Decoder& d, int channels, std::vector<uint8_t>* out, int* rate) {
  for (;;) {
    int r = avcodec_receive_frame(d.ctx, d.frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return false;
    AVSampleFormat fmt = AVSampleFormat(d.frame->format);
    bool planar = av_sample_fmt_is_planar(fmt);
    AVSampleFormat packed = av_get_packed_sample_fmt(fmt);
    if (packed != AV_SAMPLE_FMT_U8 && packed != AV_SAMPLE_FMT_S16 && packed != AV_SAMPLE_FMT_S32 &&
        packed != AV_SAMPLE_FMT_FLT && packed != AV_SAMPLE_FMT_DBL) {
      return false;
    }
    // One output holds one channel count; a frame with another would shift the interleaving of
    // everything after it.
    if (d.frame->ch_layout.nb_channels != channels) return false;
    *rate = d.frame->sample_rate;
    // Growing the vector can move its storage, so the write position is kept as an offset and the
    // pointer taken anew for each frame.
    size_t at = out->size();
    out->resize(at + size_t(d.frame->nb_samples) * size_t(channels) * 2);
    int16_t* dst = reinterpret_cast<int16_t*>(out->data() + at);
    for (int i = 0; i < d.frame->nb_samples; ++i)
      for (int c = 0; c < channels; ++c) *dst++ = to_s16(d.frame, packed, planar, c, channels, i);
    av_frame_unref(d.frame);
  }
}

// A block the decoder rejects makes the data corrupt: the conversion fails there rather than
// working through the rest of a damaged stream. Only the frames a chunk boundary cuts, the first
// and the last of a frame-based codec's chunk, may be rejected (tolerate_invalid).
bool send(Decoder& d, const uint8_t* data, int size, int channels, std::vector<uint8_t>* out,
          int* rate, bool tolerate_invalid = false) {
  // The copy gives the packet the padding that decoders may read past its end, which the caller's
  // data need not have.
  if (av_new_packet(d.pkt, size) < 0) return false;
  std::memcpy(d.pkt->data, data, size_t(size));
  int r = avcodec_send_packet(d.ctx, d.pkt);
  av_packet_unref(d.pkt);
  // Only AVERROR_INVALIDDATA can be forgiven; other errors, such as lack of memory, fail in both
  // modes.
  if (r < 0 && !(tolerate_invalid && r == AVERROR_INVALIDDATA)) return false;
  return drain(d, channels, out, rate);
}

const AVCodec* find_wave_decoder(uint16_t format_tag, AVCodecID* id) {
  const AVCodecTag* const tags[] = {avformat_get_riff_audio_tags(), nullptr};
  *id = av_codec_get_id(tags, format_tag);
  if (*id == AV_CODEC_ID_NONE) return nullptr;
  return avcodec_find_decoder(*id);
}

}  // namespace

bool wave_codec_available(uint16_t format_tag) {
  AVCodecID id;
  return find_wave_decoder(format_tag, &id) != nullptr;
}

bool convert_wave_to_pcm(const uint8_t* format_block, size_t format_size, const uint8_t* data,
                         size_t size, WaveFormat* out_format, std::vector<uint8_t>* out_pcm) {
  if (!format_block || format_size < 16 || !out_format || !out_pcm || (size && !data)) return false;
  WaveFormat in{};
  std::memcpy(&in, format_block, std::min(format_size, sizeof(WaveFormat)));
  // A shorter block may hold only part of extra_size or none of it, so no extra bytes are assumed.
  if (format_size < sizeof(WaveFormat)) in.extra_size = 0;
  if (in.channels < 1 || in.channels > 2 || in.samples_per_sec == 0) return false;
  // The library takes sizes as int, and the parser loop counts its remaining bytes in one.
  if (size > size_t(INT32_MAX)) return false;

  // A damaged block is this call's failure, which the caller reports; the library's own lines
  // about it would only reach the player's terminal.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  AVCodecID id;
  const AVCodec* codec = find_wave_decoder(in.format_tag, &id);
  if (!codec) return false;

  Decoder d;
  d.ctx = avcodec_alloc_context3(codec);
  d.pkt = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (!d.ctx || !d.pkt || !d.frame) return false;
  d.ctx->sample_rate = int(in.samples_per_sec);
  av_channel_layout_default(&d.ctx->ch_layout, in.channels);
  d.ctx->block_align = in.block_align;
  d.ctx->bits_per_coded_sample = in.bits_per_sample;
  d.ctx->bit_rate = int64_t(in.avg_bytes_per_sec) * 8;
  // Codec data follows the WaveFormat. The declared count is capped by what the block holds: 32
  // declared with 10 bytes present copies 10.
  size_t extra = format_size > sizeof(WaveFormat)
                     ? std::min<size_t>(in.extra_size, format_size - sizeof(WaveFormat))
                     : 0;
  if (extra) {
    // Must come from the library's allocator, because avcodec_free_context releases it, and must
    // be set before avcodec_open2 reads it.
    d.ctx->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d.ctx->extradata) return false;
    std::memcpy(d.ctx->extradata, format_block + sizeof(WaveFormat), extra);
    d.ctx->extradata_size = int(extra);
  }
  if (avcodec_open2(d.ctx, codec, nullptr) < 0) return false;

  std::vector<uint8_t> pcm;
  int rate = int(in.samples_per_sec);
  const int channels = in.channels;
  d.parser = av_parser_init(id);
  if (d.parser) {
    // Frame-based codecs (MPEG audio): the parser finds the frames within the block.
    std::vector<uint8_t> padded(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    if (size) std::memcpy(padded.data(), data, size);
    const uint8_t* p = padded.data();
    int left = int(size);
    bool flushing = false;  // all input given: a call with no data returns the last frame
    bool first_frame = true;
    for (;;) {
      uint8_t* frame_data = nullptr;
      int frame_size = 0;
      int used = av_parser_parse2(d.parser, d.ctx, &frame_data, &frame_size, p, flushing ? 0 : left,
                                  AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (used < 0) return false;
      if (frame_size > 0) {
        if (!send(d, frame_data, frame_size, channels, &pcm, &rate, flushing || first_frame))
          return false;
        first_frame = false;
      }
      if (flushing) {
        // A flush that returned a frame is repeated, and the first empty answer ends the loop.
        if (frame_size == 0) break;
        continue;
      }
      p += used;
      left -= used;
      // A call that neither used input nor gave a frame would repeat forever with the same
      // arguments, so the rest is given up and flushing starts.
      if (left == 0 || (used == 0 && frame_size == 0)) flushing = true;
    }
  } else {
    // Without a block size the data goes as one packet; a step of zero would never advance. A step
    // of 1024 over 2500 bytes gives packets of 1024, 1024 and 452.
    size_t step = in.block_align ? in.block_align : size;
    for (size_t at = 0; at < size; at += step) {
      int n = int(std::min(step, size - at));
      if (!send(d, data + at, n, channels, &pcm, &rate)) return false;
    }
  }
  // The null packet starts draining, which brings out frames the decoder still holds back.
  if (avcodec_send_packet(d.ctx, nullptr) >= 0) drain(d, channels, &pcm, &rate);
  // Input that produced no sample is a failure, while empty input may give an empty result.
  if (pcm.empty() && size) return false;

  *out_format = pcm_format(uint32_t(rate), uint16_t(channels), 16);
  out_pcm->swap(pcm);
  return true;
}

}  // namespace plat
