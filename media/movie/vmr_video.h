// CVMRVideo: the movie player of the scenario's movies. It opens a movie file or an archive
// member, plays, pauses and stops it, and forwards the end of the movie to the game window as
// WM_APP+12, which the window procedure hands back to ProcessGraphEvents.
#pragma once

#include <cstdint>
#include <memory>

#include "media/graphics/dd9_texture.h"
#include "platform/movie/movie.h"
#include "platform/window/window.h"

class CD3D9;
class CGrabRenderer;
class CVMRAllocator;

// How the pictures reach the screen; written by the movie stage before a movie is opened. No
// window system here lets a movie draw into the game window itself, so the windowed and
// windowless modes also deliver their pictures into the frame texture, and the draw side shows
// that texture over the whole logical screen.
enum MovieRenderMode : int32_t {
  kMovieRenderWindowed = 0,
  kMovieRenderWindowless = 1,
  kMovieRenderRenderless = 2,
  kMovieRenderGrab = 3,
};

// The window message that carries the player's events.
constexpr uint32_t WM_GRAPHNOTIFY = plat::WM_APP + 12;

class CVMRVideo {
 public:
  CVMRVideo();
  virtual ~CVMRVideo();
  CVMRVideo(const CVMRVideo&) = delete;
  CVMRVideo& operator=(const CVMRVideo&) = delete;

  bool IsVmr9Available();
  // Closes what was open, then opens file (a plain path) or, with an archive, that member of it.
  // Nothing opens without a window; every failure closes again and gives false.
  bool Open(const char* file, const char* archive);
  void Close();
  bool Play();
  bool Pause();
  bool Stop();
  void SetVolume(int32_t attenuation);  // hundredths of a decibel, -10000 silent
  // The attenuation last given, kept whether or not a movie was open to take it.
  int32_t GetVolume() const { return m_volume; }
  bool SetFullScreen(bool fullScreen);
  // Takes every queued event; the end of the movie and an abort end the playing state.
  void ProcessGraphEvents();
  // Around a re-creation of the device: the playing state is saved and the position held, the
  // frame texture released; afterwards the texture and the presenter follow the new device and
  // the movie plays (or stays paused) on from where it was.
  bool OnDeviceLost();
  bool OnDeviceRestored(CD3D9* device);

  // The draw side's pictures: the frame texture (every mode but the copying one) and the
  // copying renderer (render mode 3).
  CDD9Texture* GetFrameTexture() { return &m_frameTexture; }
  CVMRAllocator* GetAllocator() const { return m_allocator; }
  CGrabRenderer* GetGrabRenderer() const { return m_grabRenderer; }

  // Set by the movie loader before Open.
  CD3D9* m_device = nullptr;
  plat::WindowHandle m_window = nullptr;
  MovieRenderMode m_renderMode = kMovieRenderWindowless;
  bool m_fullScreen = false;

  // The player's state, read by the movie stage and the draw thread.
  bool m_playing = false;
  bool m_paused = false;
  int32_t m_videoWidth = 0;
  int32_t m_videoHeight = 0;
  bool m_audioOnly = false;
  int64_t m_duration = 0;  // 100-nanosecond units

 protected:
  bool CreateGraph();
  bool AddRenderer();
  bool LoadFile(const char* path);
  bool LoadFileFromArchive(const char* member, const char* archive);
  bool QueryControls();

 private:
  plat::MovieOptions MakeOptions() const;
  // Once the movie is open and its picture size known: the sink is made for that size.
  bool ConnectRenderer();
  bool HasControl() const { return m_graph && m_graph->is_open(); }

  std::unique_ptr<plat::Movie> m_graph;
  CVMRAllocator* m_allocator = nullptr;     // every mode but 3, with a device (one reference)
  CGrabRenderer* m_grabRenderer = nullptr;  // mode 3 (one reference)
  CDD9Texture m_frameTexture;
  int32_t m_volume = 0;
};

// Whether a path names a Windows Media file: ".asf", ".wma" or ".wmv" anywhere in its first
// 259 characters, without regard to case.
bool IsWindowsMediaFile(const char* path);
// The container for a movie file; false (and the container probed) for an unknown extension.
bool GetMediaTypeForFile(const char* path, plat::Container* container);
