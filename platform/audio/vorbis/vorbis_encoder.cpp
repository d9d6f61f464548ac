// The Vorbis encoder over libvorbisenc: whole 16-bit PCM buffers into one Ogg stream.
#include <vorbis/vorbisenc.h>

#include <algorithm>

#include "platform/audio/vorbis_decoder.h"

namespace plat {
namespace {

void Append(std::vector<uint8_t>* out, const ogg_page& page) {
  out->insert(out->end(), page.header, page.header + page.header_len);
  out->insert(out->end(), page.body, page.body + page.body_len);
}

// The encoder's objects, cleared in the reverse order of their set-up whatever happens.
struct EncoderState {
  vorbis_info info;
  vorbis_comment comment;
  vorbis_dsp_state dsp;
  vorbis_block block;
  ogg_stream_state stream;
  // Set once dsp, block and stream are initialised. If the encoder refuses the settings before
  // that, the destructor must not clear them.
  bool analysing = false;
  EncoderState() {
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
  }
  ~EncoderState() {
    if (analysing) {
      ogg_stream_clear(&stream);
      vorbis_block_clear(&block);
      vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
  }
};

// Hands the encoder's finished packets to the stream and the stream's full pages to out.
void Drain(EncoderState& s, std::vector<uint8_t>* out) {
  while (vorbis_analysis_blockout(&s.dsp, &s.block) == 1) {
    // No packet is taken here, because the block goes through the bitrate manager, which hands out
    // the packets in the loop below.
    vorbis_analysis(&s.block, nullptr);
    vorbis_bitrate_addblock(&s.block);
    ogg_packet packet;
    while (vorbis_bitrate_flushpacket(&s.dsp, &packet)) {
      ogg_stream_packetin(&s.stream, &packet);
      ogg_page page;
      while (ogg_stream_pageout(&s.stream, &page)) Append(out, page);
    }
  }
}

}  // namespace

bool encode_vorbis(const int16_t* pcm, size_t frames, int channels, int rate, float quality,
                   uint32_t serial, std::vector<uint8_t>* out) {
  // Null pcm is fine with 0 frames, which yields a stream of headers and no sound.
  if (!out || (!pcm && frames) || channels < 1 || channels > 2 || rate <= 0) return false;
  out->clear();
  EncoderState s;
  if (vorbis_encode_init_vbr(&s.info, long(channels), long(rate), quality) != 0) return false;
  vorbis_analysis_init(&s.dsp, &s.info);
  vorbis_block_init(&s.dsp, &s.block);
  ogg_stream_init(&s.stream, int(serial));
  s.analysing = true;

  ogg_packet header, comments, codebooks;
  // Vorbis needs these three packets first, in this order. The flush after them ends the page even
  // when it is not full, because audio data must begin on a fresh page.
  vorbis_analysis_headerout(&s.dsp, &s.comment, &header, &comments, &codebooks);
  ogg_stream_packetin(&s.stream, &header);
  ogg_stream_packetin(&s.stream, &comments);
  ogg_stream_packetin(&s.stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&s.stream, &page)) Append(out, page);

  constexpr size_t kChunk = 4096;
  for (size_t done = 0; done < frames;) {
    const size_t n = std::min(kChunk, frames - done);
    // libvorbis wants one float array per channel, so the loop below separates the interleaved
    // samples and scales them: -32768 becomes -1.0 and 16384 becomes 0.5.
    float** buffer = vorbis_analysis_buffer(&s.dsp, int(n));
    for (size_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        buffer[c][i] = float(pcm[(done + i) * size_t(channels) + size_t(c)]) / 32768.0f;
    // Tells the encoder how many of the requested frames were filled; the last round may have
    // fewer than kChunk. Draining each round keeps finished blocks from piling up inside it.
    vorbis_analysis_wrote(&s.dsp, int(n));
    Drain(s, out);
    done += n;
  }
  vorbis_analysis_wrote(&s.dsp, 0);  // the end of the stream
  // Drain writes full pages only, so the flush after it is needed to write out the last, partly
  // filled page.
  Drain(s, out);
  while (ogg_stream_flush(&s.stream, &page)) Append(out, page);
  return true;
}

}  // namespace plat
