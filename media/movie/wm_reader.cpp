// The movie-background readers.
#include "media/movie/wm_reader.h"

#include <algorithm>
#include <cstring>

#include "media/movie/fpk_stream.h"

namespace {

using plat::gpu::failed;
using plat::gpu::kFail;
using plat::gpu::kOk;
constexpr HRESULT kFalse = 1;
constexpr HRESULT kUnexpected = int32_t(0x8000FFFFu);

// The formats the reader offers for a video output, in the order offered.
constexpr plat::FrameFormat kOfferedFormats[] = {
    plat::FrameFormat::rgb24, plat::FrameFormat::xrgb32, plat::FrameFormat::argb32};

}  // namespace

// --- the reader ---------------------------------------------------------------------------------

CFPKWMReader::CFPKWMReader() = default;

CFPKWMReader::~CFPKWMReader() {
  m_reader.reset();  // joins the movie thread before anything it uses goes
  FreeOutputs();
}

uint32_t CFPKWMReader::AddRef() {
  return uint32_t(++m_refs);
}

uint32_t CFPKWMReader::Release() {
  const int32_t left = --m_refs;
  if (left == 0) delete this;
  return uint32_t(left);
}

HRESULT CFPKWMReader::OnSample(uint32_t, const plat::VideoFrame&) {
  return kOk;
}

HRESULT CFPKWMReader::OnStatus(WMReaderStatus status, HRESULT result) {
  switch (status) {
    case kWMStatusOpened:
    case kWMStatusClosed:
      m_statusResult = result;
      break;
    case kWMStatusStarted:
      m_statusResult = result;
      m_running = true;
      m_stopRequest = false;
      PostNotify(kWMNotifyStarted);
      break;
    case kWMStatusStopped:
      m_statusResult = result;
      m_running = false;
      m_stopRequest = false;
      PostNotify(kWMNotifyStopped);
      break;
    case kWMStatusEndOfFile:
    case kWMStatusError:
      // A looping movie starts again on the movie thread without ever reaching its end here.
      m_statusResult = result;
      PostNotify(kWMNotifyEndOfFile);
      m_running = false;
      break;
  }
  return kOk;
}

void CFPKWMReader::FreeOutputs() {
  m_videoFormat.reset();
  m_outputCount = 0;
}

const WMVideoFormat* CFPKWMReader::GetOutputFormat(uint32_t output) const {
  if (output >= m_outputCount || !m_hasVideo || output != m_videoOutput) return nullptr;
  return m_videoFormat.get();
}

const WMVideoFormat* CFPKWMReader::GetVideoFormat() const {
  if (!m_hasVideo) return nullptr;
  return GetOutputFormat(m_videoOutput);
}

void CFPKWMReader::PostNotify(uint32_t code) {
  if (m_notifyWindow)
    plat::post_message(m_notifyWindow, kWMReaderNotifyMessage, plat::WParam(code), m_notifyValue);
}

void CFPKWMReader::OnMovieEvent(plat::Movie* reader) {
  // Movie thread, right after an event was queued; only this object takes them.
  plat::MovieEvent e;
  while (reader->next_event(&e))
    OnStatus(e == plat::MovieEvent::complete ? kWMStatusEndOfFile : kWMStatusError,
             e == plat::MovieEvent::complete ? kOk : kFail);
}

HRESULT CFPKWMReader::Open(const char* member) {
  m_statusResult = kOk;
  m_running = false;
  // Every movie gets a stream and a reader of its own; the earlier ones go first.
  m_reader.reset();
  m_hasVideo = m_hasAudio = false;
  FreeOutputs();
  if (!member) return kFail;
  auto stream = std::make_unique<CFPKStream>();
  if (!stream->Open(member)) return kFail;

  // The video output's format is chosen before the reader starts delivering.
  bool accepted = false;
  plat::FrameFormat format = plat::FrameFormat::xrgb32;
  for (uint32_t j = 0; j < std::size(kOfferedFormats); ++j) {
    if (AcceptOutputFormat(0, j, kOfferedFormats[j])) {
      format = kOfferedFormats[j];
      accepted = true;
    }
  }
  m_reader = std::make_unique<plat::Movie>();
  plat::Movie* r = m_reader.get();
  plat::MovieOptions o;
  o.format = format;
  if (accepted) o.on_frame = [this](const plat::VideoFrame& f) { OnSample(m_videoOutput, f); };
  // The reader itself, not the member: while Close joins the thread the member is already null.
  o.on_event = [this, r] { OnMovieEvent(r); };
  // No voice: the backgrounds are pictures only.
  if (!r->open(std::move(stream), plat::container_for_name(member), std::move(o))) {
    m_reader.reset();
    OnStatus(kWMStatusOpened, kFail);
    return kFail;
  }
  OnStatus(kWMStatusOpened, kOk);

  const plat::MovieInfo& info = r->info();
  m_outputCount = 0;
  if (info.has_video) {
    m_hasVideo = true;
    m_videoOutput = m_outputCount++;
    if (accepted) {
      m_videoFormat = std::make_unique<WMVideoFormat>();
      m_videoFormat->width = info.width;
      m_videoFormat->height = info.height;
      m_videoFormat->target = plat::Rect{0, 0, info.width, info.height};
      m_videoFormat->format = format;
    }
  }
  if (info.has_audio) {
    m_hasAudio = true;
    m_audioOutput = m_outputCount++;
  }
  OnOpened();
  return kOk;
}

HRESULT CFPKWMReader::Start(bool loop, float rate) {
  if (!m_reader) return kUnexpected;
  m_loop = loop;
  m_rate = rate;
  m_statusResult = kOk;
  m_stopRequest = false;
  OnStart();
  return PlayFromStart(loop);
}

HRESULT CFPKWMReader::Stop() {
  if (!m_reader) return kFalse;
  m_stopRequest = true;
  m_reader->pause();  // no picture arrives after this returns
  OnStop();           // so what it keeps is not overwritten by a late picture
  OnStatus(kWMStatusStopped, kOk);
  return kOk;
}

HRESULT CFPKWMReader::Restart(float rate) {
  if (!m_reader) return kUnexpected;
  m_statusResult = kOk;
  m_loop = true;
  m_rate = rate;
  m_stopRequest = false;
  OnRestart();
  return PlayFromStart(true);
}

HRESULT CFPKWMReader::PlayFromStart(bool loop) {
  m_reader->set_looping(loop);
  // From time 0, whatever was played before. Running is set before the movie thread starts,
  // since a short movie may reach its end (and clear it) before play() returns.
  if (!m_reader->stop()) return kFail;
  OnStatus(kWMStatusStarted, kOk);
  if (!m_reader->play()) {
    m_running = false;
    m_statusResult = kFail;
    return kFail;
  }
  return kOk;
}

HRESULT CFPKWMReader::Close() {
  if (!m_reader) return kFalse;
  OnClose();
  m_reader.reset();  // joins the movie thread; the stream goes with the reader
  m_running = false;
  m_hasVideo = m_hasAudio = false;
  FreeOutputs();
  OnStatus(kWMStatusClosed, kOk);
  return kOk;
}

// --- the picture reader --------------------------------------------------------------------------

CFPKWMDX9Reader::CFPKWMDX9Reader() = default;

CFPKWMDX9Reader::~CFPKWMDX9Reader() {
  m_closed = true;
  CFPKWMReader::Close();  // no sample may arrive while the textures go
}

bool CFPKWMDX9Reader::AcceptOutputFormat(uint32_t, uint32_t, plat::FrameFormat format) {
  // The frame textures' own layout, so that a picture is copied row by row.
  return format == plat::FrameFormat::xrgb32;
}

void CFPKWMDX9Reader::OnOpened() {
  if (!m_device) return;
  std::lock_guard<std::mutex> lock(m_lock);
  const WMVideoFormat* f = GetVideoFormat();
  if (!f) return;
  m_videoWidth = f->width;
  m_videoHeight = f->height;
  m_targetRect = f->target;
  m_frames[0].Release();
  m_frames[1].Release();
  m_staging.Release();
  if (!m_frames[0].Create(m_device, m_videoWidth, m_videoHeight, false, false,
                          plat::gpu::kFormatX8R8G8B8) ||
      !m_frames[1].Create(m_device, m_videoWidth, m_videoHeight, false, false,
                          plat::gpu::kFormatX8R8G8B8))
    return;
  m_closed = false;
}

void CFPKWMDX9Reader::OnStart() {
  std::lock_guard<std::mutex> slots(m_slotLock);
  m_frameSequence[0] = m_frameSequence[1] = -1;
}

void CFPKWMDX9Reader::OnStop() {
  std::lock_guard<std::mutex> lock(m_lock);
  std::lock_guard<std::mutex> slots(m_slotLock);
  // Only the newer picture stays, so the background shows the last one after a stop.
  if (m_frameSequence[0] >= 0 && m_frameSequence[1] >= 0) {
    m_frameSequence[m_frameSequence[0] < m_frameSequence[1] ? 0 : 1] = -1;
  }
}

HRESULT CFPKWMDX9Reader::OnSample(uint32_t output, const plat::VideoFrame& frame) {
  if (output != m_videoOutput || m_closed) return kOk;
  if (!GetVideoFormat()) return kOk;
  std::lock_guard<std::mutex> lock(m_lock);
  // Close and device loss set closed before they take the lock: looked at again under it, so
  // that a sample that waited for the lock never writes into textures already released.
  if (m_closed) return kOk;
  CDD9Texture* texture = nullptr;
  if (!BeginFrameWrite(&texture)) return kOk;  // dropped
  CopyIntoTexture(texture, frame);
  PostNotify(kWMNotifyNewFrame);
  EndFrameWrite();
  return kOk;
}

bool CFPKWMDX9Reader::CopyIntoTexture(CDD9Texture* texture, const plat::VideoFrame& frame) {
  if (texture->tiles.empty() || !frame.pixels) return false;
  plat::gpu::Texture* t = texture->tiles[0].colourTexture;
  plat::gpu::SurfaceDesc desc;
  if (!t || failed(t->get_level_desc(0, &desc))) return false;
  const int32_t rows = std::min<int32_t>(frame.height, int32_t(desc.height));
  const int32_t cols = std::min<int32_t>(frame.width, int32_t(desc.width));
  const bool same =
      desc.format == plat::gpu::kFormatX8R8G8B8 || desc.format == plat::gpu::kFormatA8R8G8B8;
  const int bpp = plat::gpu::format_bytes(desc.format);
  if (bpp < 1) return false;
  auto copy = [&](uint8_t* bits, int32_t pitch) {
    for (int32_t y = 0; y < rows; ++y) {
      const uint8_t* src = frame.pixels + size_t(y) * size_t(frame.stride);
      uint8_t* dst = bits + size_t(y) * size_t(pitch);
      if (same) {
        std::memcpy(dst, src, size_t(cols) * 4);
      } else {  // a restored texture takes the device's format
        for (int32_t x = 0; x < cols; ++x)
          plat::gpu::encode_pixel(desc.format,
                                  plat::gpu::decode_pixel(plat::gpu::kFormatX8R8G8B8, src + x * 4),
                                  dst + x * bpp);
      }
    }
  };
  if (desc.pool != plat::gpu::kPoolDefault) {  // lockable in place
    plat::gpu::LockedRect lr;
    if (failed(t->lock_rect(0, &lr, nullptr, 0))) return false;
    copy(static_cast<uint8_t*>(lr.bits), lr.pitch);
    t->unlock_rect(0);
    return true;
  }
  // A default-pool texture is written through a system-memory picture of the same format.
  if (!m_staging.GetSurface() &&
      !m_staging.CreateOffscreen(m_device, cols, rows, desc.format, true))
    return false;
  if (!m_staging.Lock(nullptr, 0)) return false;
  copy(m_staging.GetBits(), m_staging.GetPitch());
  m_staging.Unlock();
  plat::gpu::Surface* level = nullptr;
  if (failed(t->get_surface_level(0, &level))) return false;
  const plat::Rect part{0, 0, std::min<int32_t>(cols, int32_t(m_staging.GetWidth())),
                        std::min<int32_t>(rows, int32_t(m_staging.GetHeight()))};
  const bool ok =
      !failed(m_device->GetDevice()->update_surface(m_staging.GetSurface(), &part, level, nullptr));
  level->release();
  return ok;
}

bool CFPKWMDX9Reader::BeginFrameWrite(CDD9Texture** out) {
  int32_t slot;
  {
    std::lock_guard<std::mutex> slots(m_slotLock);
    if (m_writeSlot != -1) return false;
    if (m_readSlot == 1) {
      slot = 0;
    } else if (m_readSlot == 0) {
      slot = 1;
    } else {
      slot = m_frameSequence[1] < m_frameSequence[0] ? 1 : 0;
    }
    m_writeSlot = slot;  // claimed: the draw side passes over it from now on
  }
  if (m_frames[slot].tiles.empty() &&
      !m_frames[slot].Create(m_device, m_videoWidth, m_videoHeight, false, false,
                             plat::gpu::kFormatX8R8G8B8)) {
    std::lock_guard<std::mutex> slots(m_slotLock);
    m_writeSlot = -1;
    return false;
  }
  *out = &m_frames[slot];
  return true;
}

void CFPKWMDX9Reader::EndFrameWrite() {
  std::lock_guard<std::mutex> slots(m_slotLock);
  if (m_writeSlot < 0) return;
  m_frameSequence[m_writeSlot] = int32_t(m_frameCounter++);
  m_writeSlot = -1;
}

bool CFPKWMDX9Reader::AcquireFrame(CDD9Texture** out) {
  if (out) *out = nullptr;
  std::lock_guard<std::mutex> slots(m_slotLock);
  if (m_readSlot != -1) return false;
  int32_t candidate = -1;
  if (m_writeSlot != 0 && m_frameSequence[0] >= 0) candidate = 0;
  if (m_writeSlot != 1 && m_frameSequence[1] >= 0 &&
      (candidate < 0 || m_frameSequence[1] > m_frameSequence[candidate]))
    candidate = 1;
  if (candidate < 0) return false;
  m_readSlot = candidate;
  if (out) *out = &m_frames[candidate];
  return true;
}

void CFPKWMDX9Reader::ReleaseFrame() {
  {
    std::lock_guard<std::mutex> slots(m_slotLock);
    m_readSlot = -1;
  }
  m_slotFreed.notify_all();
}

void CFPKWMDX9Reader::OnDeviceLost() {
  m_closed = true;
  std::lock_guard<std::mutex> lock(m_lock);
  m_frames[0].Release();
  m_frames[1].Release();
  m_staging.Release();
}

bool CFPKWMDX9Reader::OnDeviceRestored(CD3D9* device) {
  if (!device) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  m_device = device;
  const bool first = m_frames[0].Restore(device);  // both are tried, whatever the first gives
  const bool second = m_frames[1].Restore(device);
  const bool ok = first && second;
  if (ok) m_closed = false;
  return ok;
}

HRESULT CFPKWMDX9Reader::Close() {
  if (IsRunning()) Stop();
  m_closed = true;  // no further samples are copied
  {
    std::lock_guard<std::mutex> lock(m_lock);
    {
      // The writer holds the frame lock for its whole write; the draw side gives its slot back
      // with ReleaseFrame.
      std::unique_lock<std::mutex> slots(m_slotLock);
      m_slotFreed.wait(slots, [&] { return m_writeSlot == -1 && m_readSlot == -1; });
      m_frameSequence[0] = m_frameSequence[1] = -1;
    }
    m_frames[0].Release();
    m_frames[1].Release();
    m_staging.Release();
  }
  const HRESULT hr = CFPKWMReader::Close();
  std::lock_guard<std::mutex> slots(m_slotLock);
  m_readSlot = m_writeSlot = -1;
  return hr;
}

int32_t CFPKWMDX9Reader::GetFrameSequence(int slot) {
  std::lock_guard<std::mutex> slots(m_slotLock);
  return m_frameSequence[slot & 1];
}

int32_t CFPKWMDX9Reader::GetWriteSlot() {
  std::lock_guard<std::mutex> slots(m_slotLock);
  return m_writeSlot;
}

int32_t CFPKWMDX9Reader::GetReadSlot() {
  std::lock_guard<std::mutex> slots(m_slotLock);
  return m_readSlot;
}
