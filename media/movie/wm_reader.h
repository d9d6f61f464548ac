// CFPKWMReader and CFPKWMDX9Reader: the movie backgrounds. The reader decodes a member of
// "movie.fpk" on a thread of its own with open, start, stop and close carried out before they
// return; the picture reader copies every picture into one of two frame textures and lets the
// draw thread take the newest finished one while the next is written into the other.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"
#include "platform/movie/movie.h"
#include "platform/window/window.h"

// What the reader reports about itself.
enum WMReaderStatus : int32_t {
  kWMStatusOpened,
  kWMStatusStarted,
  kWMStatusStopped,
  kWMStatusClosed,
  kWMStatusEndOfFile,
  kWMStatusError,
};

// The message the reader posts to its notify window; its wParam is one of the codes.
constexpr uint32_t kWMReaderNotifyMessage = 0x8A8;
constexpr uint32_t kWMNotifyStarted = 0, kWMNotifyStopped = 1, kWMNotifyEndOfFile = 3,
                   kWMNotifyNewFrame = 4;

// The picture format an output delivers in.
struct WMVideoFormat {
  int32_t width = 0;
  int32_t height = 0;
  plat::Rect target;  // where the draw thread puts the picture
  plat::FrameFormat format = plat::FrameFormat::xrgb32;
};

class CFPKWMReader {
 public:
  CFPKWMReader();
  virtual ~CFPKWMReader();
  CFPKWMReader(const CFPKWMReader&) = delete;
  CFPKWMReader& operator=(const CFPKWMReader&) = delete;

  uint32_t AddRef();
  uint32_t Release();  // deletes the object at 0

  virtual HRESULT OnStatus(WMReaderStatus status, HRESULT result);
  // Movie thread: one picture of an output; the base ignores it.
  virtual HRESULT OnSample(uint32_t output, const plat::VideoFrame& frame);

  // Opens a member of "movie.fpk" with a stream and a reader of its own, closing any earlier
  // one first. E_FAIL when the member is missing or holds no movie.
  HRESULT Open(const char* member);
  // From the start; loop: start again at the end until stopped. Only rate 1 is played.
  HRESULT Start(bool loop, float rate);
  HRESULT Stop();
  HRESULT Restart(float rate);
  HRESULT Close();

  const WMVideoFormat* GetOutputFormat(uint32_t output) const;
  const WMVideoFormat* GetVideoFormat() const;
  void PostNotify(uint32_t code);

  bool IsRunning() const { return m_running.load(); }
  bool IsOpen() const { return m_reader != nullptr; }
  bool HasVideo() const { return m_hasVideo; }
  bool HasAudio() const { return m_hasAudio; }
  HRESULT GetStatusResult() const { return m_statusResult.load(); }

  // Receives kWMReaderNotifyMessage when set; null (the default) posts nothing.
  plat::WindowHandle m_notifyWindow = nullptr;
  plat::LParam m_notifyValue = 0;

 protected:
  virtual void OnOpened() {}
  virtual void OnStart() {}
  virtual void OnClose() {}
  virtual void OnStop() {}
  virtual void OnRestart() {}
  // Whether an output is to deliver in a format the reader offers; the last accepted one is in
  // effect.
  virtual bool AcceptOutputFormat(uint32_t output, uint32_t formatIndex,
                                  plat::FrameFormat format) = 0;
  void FreeOutputs();

  uint32_t m_videoOutput = 0;
  uint32_t m_audioOutput = 0;

 private:
  void OnMovieEvent(plat::Movie* reader);
  // The common end of Start and Restart: plays from time 0 with the given looping.
  HRESULT PlayFromStart(bool loop);

  std::unique_ptr<plat::Movie> m_reader;  // owns its stream
  std::atomic<HRESULT> m_statusResult{0};
  std::atomic<int32_t> m_refs{1};
  uint32_t m_outputCount = 0;
  std::unique_ptr<WMVideoFormat> m_videoFormat;  // the accepted video format, null when none
  bool m_hasVideo = false;
  bool m_hasAudio = false;
  std::atomic<bool> m_loop{false};
  std::atomic<bool> m_running{false};
  std::atomic<bool> m_stopRequest{false};
  float m_rate = 1.0f;
};

class CFPKWMDX9Reader : public CFPKWMReader {
 public:
  CFPKWMDX9Reader();
  ~CFPKWMDX9Reader() override;

  HRESULT OnSample(uint32_t output, const plat::VideoFrame& frame) override;
  // Movie thread, inside the frame lock: claims the slot to write; false when none is free.
  virtual bool BeginFrameWrite(CDD9Texture** out);
  virtual void EndFrameWrite();
  // Draw thread: claims the newest finished picture; false when there is none.
  bool AcquireFrame(CDD9Texture** out);
  void ReleaseFrame();
  void OnDeviceLost();
  bool OnDeviceRestored(CD3D9* device);
  HRESULT Close();

  // Set by the picture loader before Open.
  CD3D9* m_device = nullptr;
  int32_t m_videoWidth = 0, m_videoHeight = 0;
  plat::Rect m_targetRect;

  // Slot bookkeeping, for the draw side and tests.
  int32_t GetFrameSequence(int slot);
  int32_t GetWriteSlot();
  int32_t GetReadSlot();
  CDD9Texture* GetFrameTexture(int slot) { return &m_frames[slot]; }

 protected:
  bool AcceptOutputFormat(uint32_t output, uint32_t formatIndex, plat::FrameFormat format) override;
  void OnOpened() override;
  void OnStart() override;
  void OnStop() override;

 private:
  bool CopyIntoTexture(CDD9Texture* texture, const plat::VideoFrame& frame);

  CDD9Texture m_frames[2];
  CDD9Surface m_staging;  // system-memory picture for textures that cannot be locked
  // Guarded by m_slotLock: both sides claim and give back their slots under it.
  int32_t m_frameSequence[2] = {-1, -1};
  uint32_t m_frameCounter = 0;
  int32_t m_writeSlot = -1;
  int32_t m_readSlot = -1;
  std::atomic<bool> m_closed{true};
  std::mutex m_lock;      // the whole copy of a picture, and the textures
  std::mutex m_slotLock;  // slot claims; taken inside m_lock, never the other way round
  std::condition_variable m_slotFreed;
};
