// The Vorbis decoder over libvorbisfile.
#include "platform/audio/vorbis_decoder.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <climits>

namespace plat {
namespace {

size_t ReadThunk(void* buffer, size_t size, size_t count, void* self) {
  if (size == 0 || count == 0) return 0;
  const auto* src = static_cast<const DecoderSource*>(self);
  int64_t got = src->read(src->source, buffer, size * count);
  if (got < 0) {
    errno = EIO;  // libvorbisfile tells a read error from the end by errno
    return 0;
  }
  // Like fread, the result counts whole items, not bytes.
  return size_t(got) / size;
}

int SeekThunk(void* self, ogg_int64_t offset, int whence) {
  const auto* src = static_cast<const DecoderSource*>(self);
  // Without a seek function this returns -1, by which libvorbisfile takes the stream as
  // unseekable; it still decodes from start to end, but length() gives -1.
  return src->seek && src->seek(src->source, int64_t(offset), whence) ? 0 : -1;
}

long TellThunk(void* self) {
  const auto* src = static_cast<const DecoderSource*>(self);
  return src->tell ? long(src->tell(src->source)) : -1;
}

class VorbisFileDecoder final : public VorbisDecoder {
 public:
  explicit VorbisFileDecoder(const DecoderSource& source) : source_(source) {}
  ~VorbisFileDecoder() override {
    // Only an opened file is cleared here; when opening fails, ov_open_callbacks has already
    // cleared it.
    if (open_) ov_clear(&file_);
  }

  bool open() {
    // The null is the close callback: ov_clear then leaves the source open for its owner.
    const ov_callbacks callbacks{&ReadThunk, &SeekThunk, nullptr, &TellThunk};
    open_ = ov_open_callbacks(&source_, &file_, nullptr, 0, callbacks) >= 0;
    return open_;
  }

  WaveFormat format() const override {
    vorbis_info* info = ov_info(const_cast<OggVorbis_File*>(&file_), -1);
    return pcm_format(uint32_t(info->rate), uint16_t(info->channels), 16);
  }

  int64_t read(void* pcm, size_t bytes) override {
    // ov_read takes an int, so larger requests are cut to INT_MAX.
    const int n = bytes > size_t(INT_MAX) ? INT_MAX : int(bytes);
    // The arguments 0, 2, 1 ask for little-endian, 2-byte, signed samples. A call often returns
    // less than asked for, so a caller must repeat it until 0 to get the whole stream.
    return ov_read(&file_, static_cast<char*>(pcm), n, 0, 2, 1, &section_);
  }

  bool seek(int64_t frame, bool page_only) override {
    return (page_only ? ov_pcm_seek_page(&file_, frame) : ov_pcm_seek(&file_, frame)) == 0;
  }

  int64_t length() const override {
    const ogg_int64_t frames = ov_pcm_total(const_cast<OggVorbis_File*>(&file_), -1);
    return frames < 0 ? -1 : int64_t(frames);
  }

 private:
  // Because of that pointer, the decoder must not be copied or moved once it is open.
  DecoderSource source_;  // libvorbisfile keeps a pointer to it
  OggVorbis_File file_ = {};
  bool open_ = false;
  int section_ = 0;
};

}  // namespace

std::unique_ptr<VorbisDecoder> open_vorbis(const DecoderSource& source) {
  if (!source.read) return nullptr;
  auto decoder = std::make_unique<VorbisFileDecoder>(source);
  if (!decoder->open()) return nullptr;
  return decoder;
}

}  // namespace plat
