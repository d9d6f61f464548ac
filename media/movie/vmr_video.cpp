// The movie player over the movie seam, and the choice of container by file name.
#include "media/movie/vmr_video.h"

#include <cstring>
#include <string>

#include "foundation/max_path.h"
#include "foundation/util.h"
#include "media/movie/grab_renderer.h"
#include "media/movie/mem_stream.h"
#include "media/movie/vmr_allocator.h"
#include "platform/text/ascii.h"

namespace {

// Event numbers that end playing: the end of the movie, a user abort and an error abort.
constexpr int32_t kEventComplete = 1;
constexpr int32_t kEventUserAbort = 2;
constexpr int32_t kEventErrorAbort = 3;

// Frame surfaces of the presenter: one being written while another is copied, and a spare.
constexpr uint32_t kPresenterBuffers = 3;

// The playing state saved over a re-creation of the device.
bool g_savedPlaying = false;
bool g_savedPaused = false;

}  // namespace

bool IsWindowsMediaFile(const char* path) {
  if (!path) return false;
  std::string copy(path, strnlen(path, kMaxPath - 1));
  plat::ascii_lower_in_place(copy);
  // The extension may stand anywhere, not just at the end: "a.wmv.bak" counts as well.
  return copy.find(".asf") != std::string::npos || copy.find(".wma") != std::string::npos ||
         copy.find(".wmv") != std::string::npos;
}

bool GetMediaTypeForFile(const char* path, plat::Container* container) {
  plat::Container c = plat::Container::probe;
  if (IsWindowsMediaFile(path)) {
    c = plat::Container::asf;
  } else if (path) {
    const char* dot = std::strrchr(path, '.');
    // A dot followed by a path separator belongs to a folder: for "a.b/movie" the last dot gives
    // ".b/movie", which is refused, and the container stays probed.
    if (dot && !std::strpbrk(dot, "\\/")) c = plat::container_for_name(dot);
  }
  if (container) *container = c;
  return c != plat::Container::probe;
}

CVMRVideo::CVMRVideo() = default;

CVMRVideo::~CVMRVideo() {
  Close();
}

bool CVMRVideo::IsVmr9Available() {
  return true;
}  // the decoder is part of the program

bool CVMRVideo::Open(const char* file, const char* archive) {
  Close();
  if (!m_window) return false;
  // The order matters: the sink must exist before loading, since MakeOptions hands its pointer to
  // the graph, and QueryControls reads sizes that are known only once the movie is open.
  bool ok = CreateGraph();
  if (ok) ok = AddRenderer();
  if (ok) ok = archive ? LoadFileFromArchive(file, archive) : LoadFile(file);
  if (ok) ok = QueryControls();
  if (!ok) Close();
  return ok;
}

void CVMRVideo::Close() {
  Stop();
  m_graph.reset();  // joins the movie's thread before its source and sinks go
  if (m_grabRenderer) m_grabRenderer->Release();
  m_grabRenderer = nullptr;
  if (m_allocator) m_allocator->Release();
  m_allocator = nullptr;
  // The graph's byte source reads from this global stream, so it is closed only after the graph is
  // gone.
  CloseMemStream();
  // The presenter was given a pointer to this texture, so the texture is released after the player
  // has let go of the presenter.
  m_frameTexture.Release();
  m_playing = false;
  m_paused = false;
  m_videoWidth = 0;
  m_videoHeight = 0;
}

bool CVMRVideo::CreateGraph() {
  m_graph = std::make_unique<plat::Movie>();
  return true;
}

bool CVMRVideo::AddRenderer() {
  if (!m_graph) return false;
  if (m_renderMode == kMovieRenderGrab) {
    HRESULT hr = 0;
    auto* grab = new CGrabRenderer(m_window, &hr);
    if (plat::gpu::failed(hr)) {
      // The object starts with one reference, so this deletes it; its destructor is private and
      // cannot be called from here.
      grab->Release();
      return false;
    }
    m_grabRenderer = grab;
    return true;
  }
  // The texture modes need the device; without one the windowed and windowless modes still
  // play, with nothing to show.
  if (!m_device) return m_renderMode != kMovieRenderRenderless;
  m_allocator = new CVMRAllocator(m_device, &m_frameTexture);
  return true;
}

bool CVMRVideo::ConnectRenderer() {
  const plat::MovieInfo& info = m_graph->info();
  // A movie without pictures needs no sink, so this counts as success.
  if (!info.has_video) return true;
  if (m_grabRenderer) {
    // Compared with 0 rather than tested with failed(), so that a nonzero success code is a
    // refusal too.
    if (m_grabRenderer->CheckMediaType(plat::FrameFormat::rgb24, 24) != 0) return false;
    return !plat::gpu::failed(m_grabRenderer->SetMediaType(info.width, info.height));
  }
  if (m_allocator) {
    // The format keeps its default X8R8G8B8, which matches the xrgb32 pictures asked for in
    // MakeOptions, so DeliverFrame can copy whole rows.
    VMR9AllocationInfo a;
    a.width = info.width;
    a.height = info.height;
    uint32_t count = kPresenterBuffers;
    return !plat::gpu::failed(m_allocator->InitializeDevice(kVMRUserId, &a, &count));
  }
  return true;
}

plat::MovieOptions CVMRVideo::MakeOptions() const {
  plat::MovieOptions o;
  o.format =
      m_renderMode == kMovieRenderGrab ? plat::FrameFormat::rgb24 : plat::FrameFormat::xrgb32;
  // The callbacks hold plain pointers without a reference of their own. That is why Close destroys
  // the graph, and with it the movie's thread, before it releases the sinks.
  if (CGrabRenderer* grab = m_grabRenderer) {
    o.on_frame = [grab](const plat::VideoFrame& f) { grab->DoRenderSample(f); };
  } else if (CVMRAllocator* allocator = m_allocator) {
    o.on_frame = [allocator](const plat::VideoFrame& f) { allocator->DeliverFrame(f); };
  }
  o.open_voice = plat::open_stream_voice;
  const plat::WindowHandle window = m_window;
  // The callback captures the window handle, not the player, and only posts a message. The event
  // itself stays queued until ProcessGraphEvents takes it.
  o.on_event = [window] { plat::post_message(window, WM_GRAPHNOTIFY, 0, 0); };
  return o;
}

bool CVMRVideo::LoadFile(const char* path) {
  if (!m_graph || !path) return false;
  plat::Container container;
  GetMediaTypeForFile(path, &container);
  std::unique_ptr<plat::ByteSource> source = plat::open_file_source(path);
  if (!source || !m_graph->open(std::move(source), container, MakeOptions())) {
    DebugLog("VMR ERR: LoadFile ファイルが読み込めません: %s\n", path);
    return false;
  }
  // Possible only after open, which makes the picture size known. A failure leaves the graph open
  // here; Open then closes everything.
  if (!ConnectRenderer()) return false;
  DebugLog("VMR INFO: LoadFile ムービーを読み込みました (%s)\n", path);
  return true;
}

bool CVMRVideo::LoadFileFromArchive(const char* member, const char* archive) {
  if (!m_graph || !member || !archive) return false;
  plat::Container container;
  GetMediaTypeForFile(member, &container);  // an unknown extension is probed
  // The global stream must be open before the source over it is used. If a later step fails, the
  // Close in Open shuts it again.
  if (!OpenMemStream(member, archive)) return false;
  if (!m_graph->open(CreateMemStreamSource(), container, MakeOptions())) return false;
  if (!ConnectRenderer()) return false;
  DebugLog("VMR INFO: LoadFile ムービーを読み込みました (%s)\n", member);
  return true;
}

bool CVMRVideo::QueryControls() {
  m_playing = false;
  m_paused = false;
  if (!HasControl()) return false;
  const plat::MovieInfo& info = m_graph->info();
  m_videoWidth = m_videoHeight = 0;
  switch (m_renderMode) {
    case kMovieRenderWindowed:  // the windowed renderer was meant to show the movie itself
      break;
    case kMovieRenderWindowless:
      m_videoWidth = info.width;
      m_videoHeight = info.height;
      break;
    case kMovieRenderRenderless:
      if (info.has_video && m_allocator) {
        // The target's size rather than the movie's, as a clamped target can be smaller.
        m_videoWidth = m_allocator->GetTargetWidth();
        m_videoHeight = m_allocator->GetTargetHeight();
      }
      break;
    case kMovieRenderGrab:
      if (m_grabRenderer) {
        m_videoWidth = m_grabRenderer->GetWidth();
        m_videoHeight = m_grabRenderer->GetHeight();
      }
      break;
  }
  // Microseconds to 100-nanosecond units: 2.5 seconds are 2,500,000 here and become 25,000,000.
  m_duration = info.duration_us * 10;
  // Judged by the sizes set above, not by has_video, so the windowed mode, which leaves both at 0,
  // is also marked audio only.
  m_audioOnly = m_videoWidth == 0 && m_videoHeight == 0;
  return true;
}

bool CVMRVideo::Play() {
  if (!HasControl()) return false;
  if (m_playing) return true;
  if (!m_graph->play()) return false;
  m_playing = true;
  m_paused = false;
  return true;
}

bool CVMRVideo::Pause() {
  if (!HasControl()) return false;
  // Only an already paused movie returns early; a stopped one is passed on to the graph and
  // becomes paused, which OnDeviceRestored relies on after the flags were cleared.
  if (m_paused) return true;
  if (!m_graph->pause()) return false;
  m_playing = false;
  m_paused = true;
  return true;
}

bool CVMRVideo::Stop() {
  if (!HasControl()) return false;
  if (!m_playing && !m_paused) return true;
  m_graph->stop();  // stopped even when the source refuses to go back to its start
  m_playing = false;
  m_paused = false;
  return true;
}

void CVMRVideo::SetVolume(int32_t attenuation) {
  m_volume = attenuation;
  if (HasControl() && m_graph->info().has_audio) m_graph->set_volume(attenuation);
}

bool CVMRVideo::SetFullScreen(bool fullScreen) {
  m_fullScreen = fullScreen;
  return true;
}

void CVMRVideo::ProcessGraphEvents() {
  if (!m_graph) return;
  plat::MovieEvent e;
  // Drains the whole queue, so one message can serve several events, and a later message that
  // finds the queue empty does nothing.
  while (m_graph->next_event(&e)) {
    const int32_t code = static_cast<int32_t>(e);
    if (code == kEventComplete || code == kEventUserAbort || code == kEventErrorAbort) {
      // Only the flags change; the graph stays open until Close.
      m_playing = false;
      m_paused = false;
    }
  }
}

bool CVMRVideo::OnDeviceLost() {
  // Saved before the flags are cleared below. The two variables belong to the file, not to the
  // object, so all players share one saved state.
  g_savedPlaying = m_playing;
  g_savedPaused = m_paused;
  // Held rather than sent back to the start, so that the movie goes on where it was.
  if (HasControl() && (m_playing || m_paused)) m_graph->pause();
  // Cleared so that Play or Pause in OnDeviceRestored really reaches the graph; with a flag still
  // set it would return early and the movie would not resume.
  m_playing = false;
  m_paused = false;
  // Frees the frame surfaces but keeps the last allocation's size and count, from which
  // ChangeD3DDevice makes them again.
  if (m_allocator) m_allocator->TerminateDevice(kVMRUserId);
  m_frameTexture.Release();
  return true;
}

bool CVMRVideo::OnDeviceRestored(CD3D9* device) {
  m_device = device;
  bool ok = true;
  // This mode shows its pictures through the presenter alone, so without one the restore fails
  // before playing resumes.
  if (m_renderMode == kMovieRenderRenderless && !m_allocator) return false;
  if (m_allocator) {
    if (m_frameTexture.restorable && !m_frameTexture.Restore(device)) return false;
    // When an allocation was made before, this also creates the frame texture anew, at the movie's
    // size, on the new device.
    ok = !plat::gpu::failed(m_allocator->ChangeD3DDevice(device));
  }
  if (g_savedPlaying) {
    // The &= does not short-circuit: playing resumes even if the presenter failed, while the
    // result still reports that failure.
    ok &= Play();
  } else if (g_savedPaused) {
    ok &= Pause();
  }
  return ok;
}
