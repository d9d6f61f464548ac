// The sound device, the static sound buffer and the RIFF WAVE walker.
#include "media/sound/ds_obj.h"

#include <cstdlib>
#include <cstring>

#include "foundation/fpk.h"
#include "foundation/util.h"
#include "media/sound/wave_conv.h"

namespace {
// Each list goes from the wanted control down to zero, so the loops that walk it ask for a buffer
// with the control before one without it. CreateWithControls starts one entry in to leave only the
// zero choice, so the control has to stay first.
constexpr uint32_t kVolumeChoices[] = {plat::kBufferCtrlVolume, 0};
constexpr uint32_t kPanChoices[] = {plat::kBufferCtrlPan, 0};
constexpr uint32_t kFrequencyChoices[] = {plat::kBufferCtrlFrequency, 0};
}  // namespace

// --- RIFF WAVE --------------------------------------------------------------------------------

namespace wavefile {

// The count starts where the reader stands, so callers come here straight after opening the
// member. For an ordinary file it is 4 + 8 = 12, and the reader is then at the first chunk header.
// On failure *offset is left untouched.
bool FindWaveForm(CFPK& reader, uint32_t* offset) {
  uint8_t tag[4];
  uint32_t passed = 0;
  if (reader.Read(tag, 4) != 4) return false;
  passed += 4;
  // The scan moves four bytes at a time, so a "RIFF" tag is found only at a multiple of four from
  // the starting point.
  for (;;) {
    if (std::memcmp(tag, "RIFF", 4) == 0) {
      uint8_t head[8];
      if (reader.Read(head, 8) != 8) return false;
      passed += 8;
      if (std::memcmp(head + 4, "WAVE", 4) == 0) break;
      uint32_t size;
      std::memcpy(&size, head, 4);
      // The form type just read counts towards the form's size: a form of 100 bytes has 96 left to
      // skip. Sizes of 4 or less have nothing left, and below 4 the subtraction would wrap. The
      // INT32_MAX limit keeps the cast from turning a forward seek into a backward one.
      if (size > 4) {
        if (size - 4 > uint32_t(INT32_MAX) || !reader.Seek(1, int32_t(size - 4))) return false;
        passed += size - 4;
      }
    }
    if (reader.Read(tag, 4) != 4) return false;
    passed += 4;
  }
  if (offset) *offset = passed;
  return true;
}

// The size is copied as it lies in the file, little-endian, so this relies on a little-endian
// host. The id has no terminating zero and must be compared as four bytes.
bool ReadChunkHeader(CFPK& reader, char id[4], uint32_t* size) {
  uint8_t head[8];
  if (reader.Read(head, 8) != 8) return false;
  std::memcpy(id, head, 4);
  std::memcpy(size, head + 4, 4);
  return true;
}

FormatBlock ReadFormatBlock(CFPK& reader, uint32_t size) {
  // Every field up to the extra-size word must come from the file; the block is at least the
  // 18-byte structure, zero-filled, so readers of its fields stay inside it.
  if (size < 16 || size > uint32_t(reader.GetFileSize())) return nullptr;
  // A 16-byte PCM chunk has no extra-size word. It still gets the full structure, and calloc
  // leaves that word at zero.
  size_t alloc = size < sizeof(plat::WaveFormat) ? sizeof(plat::WaveFormat) : size;
  FormatBlock format(static_cast<plat::WaveFormat*>(std::calloc(1, alloc)));
  if (!format) return nullptr;
  if (reader.Read(reinterpret_cast<uint8_t*>(format.get()), int32_t(size)) != int32_t(size))
    return nullptr;
  // Code that reads behind the structure trusts this field. A 20-byte chunk claiming 22 extra
  // bytes would reach 40, so the claim is cut to 2.
  if (sizeof(plat::WaveFormat) + format->extra_size > alloc)
    format->extra_size = uint16_t(alloc - sizeof(plat::WaveFormat));
  return format;
}

// The sum is never formed, and the work is done in 64 bits, so a huge size cannot wrap round and
// pass. In a member of 1000 bytes with 44 passed, 956 fits and 957 does not.
bool ChunkFits(CFPK& reader, uint32_t passed, uint32_t size) {
  const int64_t member = reader.GetFileSize();
  return int64_t(passed) <= member && int64_t(size) <= member - int64_t(passed);
}

}  // namespace wavefile

// --- CDSObj ------------------------------------------------------------------------------------

CDSObj::CDSObj() = default;

CDSObj::~CDSObj() {
  if (m_device) Release();
}

// Opens the device and takes the first primary buffer it grants. The controls that buffer obtained
// then limit what CreateWithControls asks for. A second call releases the earlier device first,
// even if the new one then fails to open.
bool CDSObj::Init(void* window, bool allowHardware) {
  if (m_initialised) Release();
  // Clears the members directly because Release returns at once while m_initialised is still 0,
  // which would leave a half-built device behind.
  const auto fail = [this] {
    m_primary.reset();
    m_device.reset();
    m_initialised = 0;
    m_window = nullptr;
    return false;
  };
  m_device = plat::open_audio_device();
  if (!m_device) return fail();
  // The cooperative level has no counterpart: the mixer always owns its output format.
  const uint32_t withHardware[] = {plat::kBufferLocHardware, plat::kBufferLocSoftware, 0};
  const uint32_t noLocation[] = {0};
  const uint32_t* locations = allowHardware ? withHardware : noLocation;
  int locationCount = allowHardware ? 3 : 1;
  uint32_t accepted = 0;
  // Frequency is given up first, then pan, then volume, and the location last. A hardware buffer
  // without controls is therefore taken before a software buffer with all three. With hardware
  // allowed there are up to 3 * 8 = 24 attempts, otherwise 8.
  for (int l = 0; l < locationCount && !m_primary; ++l)
    for (uint32_t v : kVolumeChoices)
      for (uint32_t p : kPanChoices)
        for (uint32_t f : kFrequencyChoices) {
          // The break leaves only the innermost loop. The pan and volume loops still run on, and
          // this test keeps them from replacing the buffer already obtained.
          if (m_primary) break;
          uint32_t flags = plat::kBufferPrimary | locations[l] | v | p | f;
          m_primary = m_device->create_buffer(flags, nullptr, 0);
          if (m_primary) accepted = flags;
        }
  if (!m_primary) return fail();
  // Kept because CreateWithControls falls back on it when the caller gives no format.
  m_primaryFormat = m_primary->format();
  DebugLog("情報：プライマリバッファフォーマット [%d Hz / %dBit / %s]\n",
           int(m_primaryFormat.samples_per_sec), int(m_primaryFormat.bits_per_sample),
           m_primaryFormat.channels == 1 ? "Mono" : "Stereo");
  m_window = window;
  m_hardwarePrimary = (accepted & plat::kBufferLocHardware) ? 1 : 0;
  m_volumeControl = (accepted & plat::kBufferCtrlVolume) ? 1 : 0;
  m_panControl = (accepted & plat::kBufferCtrlPan) ? 1 : 0;
  m_frequencyControl = (accepted & plat::kBufferCtrlFrequency) ? 1 : 0;
  m_initialised = 1;
  return true;
}

// The primary buffer goes before the device that made it. Secondary buffers belong to their
// CDSBObj and are not touched here.
void CDSObj::Release() {
  if (!m_initialised) return;
  if (m_primary) m_primary->stop();
  m_primary.reset();
  m_device.reset();
  m_initialised = 0;
}

// On failure no field of the target changes, so both callers free the old buffer first. On success
// the target records which controls it got, and its setters consult these flags.
bool CDSObj::CreateWithControls(CDSBObj* target, uint32_t baseFlags, const uint32_t* locations,
                                int locationCount, const plat::WaveFormat* format, uint32_t bytes) {
  if (!format) format = &m_primaryFormat;
  // A control the primary buffer lacks is never asked of a secondary one.
  const uint32_t* vols = m_volumeControl ? kVolumeChoices : kVolumeChoices + 1;
  // With volume and frequency but no pan, the counts are 2, 1 and 2, giving four combinations for
  // each location.
  const uint32_t* pans = m_panControl ? kPanChoices : kPanChoices + 1;
  const uint32_t* freqs = m_frequencyControl ? kFrequencyChoices : kFrequencyChoices + 1;
  int nv = m_volumeControl ? 2 : 1, np = m_panControl ? 2 : 1, nf = m_frequencyControl ? 2 : 1;
  for (int l = 0; l < locationCount; ++l)
    for (int v = 0; v < nv; ++v)
      for (int p = 0; p < np; ++p)
        for (int f = 0; f < nf; ++f) {
          uint32_t flags = baseFlags | locations[l] | vols[v] | pans[p] | freqs[f];
          auto buffer = m_device->create_buffer(flags, format, bytes);
          if (!buffer) continue;
          target->m_buffer = std::move(buffer);
          target->m_hardware = (flags & plat::kBufferLocHardware) ? 1 : 0;
          target->m_volumeControl = vols[v] ? 1 : 0;
          target->m_panControl = pans[p] ? 1 : 0;
          target->m_frequencyControl = freqs[f] ? 1 : 0;
          target->m_created = 1;
          return true;
        }
  return false;
}

bool CDSObj::CreateStaticBuffer(CDSBObj* target, const plat::WaveFormat* format, uint32_t bytes) {
  if (!m_device || !target) return false;
  target->Free();
  const uint32_t fromHardware[] = {plat::kBufferLocHardware, plat::kBufferLocSoftware, 0};
  const uint32_t fromSoftware[] = {plat::kBufferLocSoftware, 0};
  uint32_t base = plat::kBufferGetCurrentPosition2 | plat::kBufferGlobalFocus;
  // A primary buffer that is not in hardware rules out hardware for static sounds. The final zero
  // in either list leaves the location to the device.
  if (m_hardwarePrimary) return CreateWithControls(target, base, fromHardware, 3, format, bytes);
  return CreateWithControls(target, base, fromSoftware, 2, format, bytes);
}

bool CDSObj::CreateStreamingBuffer(CDSBObj* target, const plat::WaveFormat* format,
                                   uint32_t bytes) {
  if (!m_device || !target) return false;
  // The qualified call avoids the override in CDSBSObj, which would also rewind the stream and
  // clear its notify state.
  target->CDSBObj::Free();
  const uint32_t noLocation[] = {0};
  // The location is fixed in the base flags and the list holds just a zero, so only the controls
  // are varied here.
  uint32_t base = plat::kBufferGetCurrentPosition2 | plat::kBufferGlobalFocus |
                  plat::kBufferCtrlPositionNotify |
                  (m_hardwarePrimary ? plat::kBufferStatic : plat::kBufferLocSoftware);
  if (!CreateWithControls(target, base, noLocation, 1, format, bytes)) return false;
  target->m_hardware = 0;
  return true;
}

// --- CDSBObj -----------------------------------------------------------------------------------

CDSBObj::CDSBObj() = default;

CDSBObj::~CDSBObj() {
  m_buffer.reset();
}

// The old buffer is gone even when the device is null or refuses the new one.
bool CDSBObj::CreateBuffer(CDSObj* device, const plat::WaveFormat* format, uint32_t bytes) {
  Free();
  return device && device->CreateStaticBuffer(this, format, bytes);
}

// Silencing and stopping both depend on m_created and the control flags, so the flags are cleared
// last. Cleared earlier, they would turn these calls into no-ops.
void CDSBObj::Free() {
  if (!m_buffer) return;
  SetVolume(plat::kVolumeMin);
  Stop();
  m_buffer.reset();
  m_created = m_hardware = m_panControl = m_volumeControl = m_frequencyControl = 0;
}

// A sound without a buffer counts as played, so callers need not treat a sound that failed to load
// as an error.
bool CDSBObj::Play() {
  if (!m_created || !m_buffer) return true;
  return m_buffer->play(false);
}

bool CDSBObj::PlayLoop() {
  if (!m_created || !m_buffer) return true;
  return m_buffer->play(true);
}

void CDSBObj::Stop() {
  if (m_created && m_buffer) m_buffer->stop();
}

// A missing control is reported as success, as is a missing buffer. The same holds for pan and
// frequency.
bool CDSBObj::SetVolume(int32_t volume) {
  if (!m_created || !m_buffer || !m_volumeControl) return true;
  return m_buffer->set_volume(volume);
}

bool CDSBObj::SetPan(int32_t pan) {
  if (!m_created || !m_buffer || !m_panControl) return true;
  return m_buffer->set_pan(pan);
}

// A negative rate is refused because the cast would make it a huge unsigned one.
bool CDSBObj::SetFrequency(int32_t hertz) {
  if (!m_created || !m_buffer || !m_frequencyControl) return true;
  return hertz >= 0 && m_buffer->set_frequency(uint32_t(hertz));
}

bool CDSBObj::IsPlaying() {
  return m_buffer && m_buffer->playing();
}

// The argument is ignored: the sound is stopped and put back to its start whatever position is
// asked for.
bool CDSBObj::Rewind(uint32_t) {
  if (!m_buffer) return false;
  Stop();
  m_buffer->set_position(0);
  return true;
}

// Reads the whole data chunk into memory, converts it to PCM if needed and fills one buffer. Each
// failure breaks out of the single-pass loop to the common cleanup below, and the format and data
// blocks free themselves.
bool CDSBObj::Load(CDSObj* device, const char* member, const char* archive) {
  Free();
  CFPK reader;
  wavefile::FormatBlock format;
  wavefile::DataBlock data;
  uint32_t dataSize = 0;
  bool ok = false;
  do {
    if (!reader.Create(archive) || !reader.Open(member)) break;
    uint32_t passed = 0;
    if (!wavefile::FindWaveForm(reader, &passed)) break;
    bool walked = true;
    // The two chunks may come in either order, and others are skipped. The walk ends once both are
    // held, so nothing behind the later one is read.
    while (!format || !data) {
      char id[4];
      uint32_t size;
      if (!wavefile::ReadChunkHeader(reader, id, &size)) {
        walked = false;
        break;
      }
      // Keeps the count at the start of the chunk body for ChunkFits. With a 16-byte format chunk
      // first, the data body starts at 12 + 8 + 16 + 8 = 44.
      passed += 8;
      if (std::memcmp(id, "fmt ", 4) == 0) {
        format = wavefile::ReadFormatBlock(reader, size);
        if (!format) {
          walked = false;
          break;
        }
      } else if (std::memcmp(id, "data", 4) == 0) {
        data.reset();
        if (!wavefile::ChunkFits(reader, passed, size)) {
          walked = false;
          break;
        }
        // malloc(0) may return null, which would look like a failed allocation, so an empty chunk
        // gets one byte.
        data.reset(static_cast<uint8_t*>(std::malloc(size ? size : 1)));
        if (!data || reader.Read(data.get(), int32_t(size)) != int32_t(size)) {
          walked = false;
          break;
        }
        dataSize = size;
      } else if (size > uint32_t(INT32_MAX) || !reader.Seek(1, int32_t(size))) {
        walked = false;
        break;
      }
      passed += size;
    }
    if (!walked) break;
    reader.Close();
    reader.Delete();
    if (format->format_tag != plat::kWaveFormatPcm) {
      CWaveConv converter;
      WaveData in{format.get(), dataSize, data.get()}, out{};
      if (!converter.Convert(&out, &in)) break;
      // The converter's input borrows the old blocks, so they are replaced only after it has
      // finished. The new blocks come from malloc and are owned from here on.
      format.reset(out.format);
      data.reset(out.data);
      dataSize = out.size;
    }
    if (format->avg_bytes_per_sec == 0) break;
    if (!CreateBuffer(device, format.get(), dataSize)) break;
    m_buffer->write(0, data.get(), dataSize);
    ok = true;
  } while (false);
  reader.Close();
  reader.Delete();
  if (!ok) {
    DebugLog("失敗：CDSBObj::Load ファイルの読み込みに失敗した(%s/%s)\n", member ? member : "",
             archive ? archive : "");
  }
  return ok;
}
