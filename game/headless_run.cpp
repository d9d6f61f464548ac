// The headless mode of the game executable: the virtual clock paced by the game thread, each
// frame's draw awaited, the frames asked for written as PNG, and the close request once the
// input script has run out.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "app/quillon.h"
#include "game/entry.h"
#include "platform/audio/audio.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/fs/fs.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/image/image.h"
#include "platform/input/input.h"
#include "platform/time/time.h"
#include "platform/window/window_testing.h"

namespace {

bool ParseNumber(std::string_view text, uint32_t* out) {
  if (text.empty() || text.size() > 9) return false;
  uint32_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint32_t(c - '0');
  }
  *out = v;
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const char* Environment(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

bool HeadlessRun::ParseFrames(const std::string& text) {
  m_frames.clear();
  m_every = 0;
  std::string_view rest = Trimmed(text);
  if (rest.substr(0, 6) == "every ") {
    return ParseNumber(Trimmed(rest.substr(6)), &m_every) && m_every > 0;
  }
  while (true) {
    const size_t comma = rest.find(',');
    uint32_t tick;
    if (!ParseNumber(Trimmed(rest.substr(0, comma)), &tick)) {
      m_frames.clear();
      return false;
    }
    m_frames.insert(tick);
    if (comma == std::string_view::npos) return true;
    rest = rest.substr(comma + 1);
  }
}

bool HeadlessRun::Wanted(uint32_t drawTick) const {
  return m_every ? drawTick % m_every == 0 : m_frames.count(drawTick) != 0;
}

bool HeadlessRun::ParseStartTime(const std::string& text, int64_t* utcSeconds) {
  struct tm parts {};
  char end = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &end) != 6)
    return false;
  const tm asked = parts;
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  parts.tm_isdst = -1;  // the zone's rules decide
  const time_t t = mktime(&parts);
  // A day or time that does not exist (2024-02-30, 25:00) is refused, not carried over.
  if (t == time_t(-1) || parts.tm_mday != asked.tm_mday || parts.tm_mon != asked.tm_mon - 1 ||
      parts.tm_hour != asked.tm_hour || parts.tm_min != asked.tm_min)
    return false;
  *utcSeconds = int64_t(t);
  return true;
}

bool HeadlessRun::Configure(std::string* error) {
  if (const char* frames = Environment("QUILLON_FRAMES")) {
    if (!ParseFrames(frames)) {
      *error = std::string("QUILLON_FRAMES: expected \"12,40\" or \"every 30\", not \"") +
               frames + "\"";
      return false;
    }
    const char* dir = Environment("QUILLON_FRAME_DIR");
    if (!dir) {
      *error = "QUILLON_FRAMES needs QUILLON_FRAME_DIR, the folder the pictures go to";
      return false;
    }
    m_frameDir = dir;
  }
  if (const char* start = Environment("QUILLON_START_TIME")) {
    if (!ParseStartTime(start, &m_startSeconds)) {
      *error = std::string("QUILLON_START_TIME: expected \"YYYY-MM-DD HH:MM:SS\", not \"") +
               start + "\"";
      return false;
    }
    m_hasStart = true;
  }
  if (const char* capture = Environment("QUILLON_SOUND_CAPTURE")) m_soundCapture = capture;
  if (const char* threads = Environment("QUILLON_DRAW_THREADS")) {
    uint32_t n = 0;
    if (!ParseNumber(threads, &n) || n < 1 || n > 16) {
      *error = std::string("QUILLON_DRAW_THREADS: expected 1 to 16, not \"") + threads + "\"";
      return false;
    }
    m_drawThreads = int(n);
  }
  return true;
}

void HeadlessRun::Start(CQuillon& app) {
  // Silent sound mixed by the game thread: each frame first mixes the virtual time since the
  // last, its sound threads answering that mix, and only then reads its input and runs its
  // stage, so a sound ends in the same frame in every run.
  plat::AudioConfig audio;
  audio.backend = plat::AudioBackend::Stepped;
  audio.capture_path = m_soundCapture;
  plat::configure_audio(audio);
  app.services.pollInput = [poll = app.services.pollInput] {
    plat::step_audio();
    if (poll) poll();
  };
  plat::use_virtual_clock(true);
  plat::set_auto_advance(true);
  plat::set_clock_driver(true);
  if (m_hasStart) plat::set_virtual_utc_start({m_startSeconds, 0});
  app.services.frameFinished = [this, &app] { FrameFinished(app); };
  // Every frame composed and presented, for runs that compare with frames left out.
  if (Environment("QUILLON_DRAW_EVERY_FRAME")) app.composer().SetReuseUnchangedFrames(false);
  plat::set_dialog_present_observer([this, &app](plat::WindowHandle w) {
    if (w == app.mainWindow) WriteDialogPicture(app);
  });
}

void HeadlessRun::WriteDialogPicture(CQuillon& app) {
  // Written whenever a frame folder is named, whichever frames were asked for.
  const char* dir = Environment("QUILLON_FRAME_DIR");
  if (!dir) return;
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!plat::last_presented_frame(app.mainWindow, pixels, width, height)) return;
  const std::string folder = std::string(dir) + "/dialog";
  plat::create_directory(folder);
  char name[32];
  std::snprintf(name, sizeof name, "/dialog%06u.png", m_dialogPictures++);
  std::string error;
  if (!plat::save_png(folder + name, {pixels.data(), width, height, width}, false, &error,
                      plat::PngCompression::kFast))
    std::fprintf(stderr, "quillon: dialog picture: %s\n", error.c_str());
}

void HeadlessRun::FrameFinished(CQuillon& app) {
  const DrawIdle idle = app.WaitForDrawThread();
  // A device made again (after a loss, a mode change) starts at its default count.
  plat::gpu::Device* device = app.d3d.Edit(idle).GetDevice();
  if (m_drawThreads > 0 && device && device != m_threadedDevice) {
    plat::gpu::set_max_threads(device, m_drawThreads);
    m_threadedDevice = device;
  }
  const uint64_t presented = plat::presented_frame_count(app.mainWindow);
  // A frame left out as unchanged is the picture last presented, written under its own tick.
  if (presented != m_presented || app.composer().FrameReused()) {
    m_presented = presented;
    if (!m_frameDir.empty() && Wanted(app.drawTick)) WriteFrame(app);
  }
  // Once the script has nothing more to do, the player closes the window.
  if (!m_closeSent && plat::run_input_script() == 0) {
    m_closeSent = true;
    plat::post_message(app.mainWindow, plat::WM_CLOSE, 0, 0);
  }
}

bool HeadlessRun::WriteFrame(CQuillon& app) {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  if (!plat::last_presented_frame(app.mainWindow, pixels, width, height)) return false;
  char name[32];
  std::snprintf(name, sizeof name, "/frame%06u.png", unsigned(app.drawTick));
  std::string error;
  if (!plat::save_png(m_frameDir + name, {pixels.data(), width, height, width}, false, &error,
                      plat::PngCompression::kFast)) {
    std::fprintf(stderr, "quillon: frame %u: %s\n", unsigned(app.drawTick), error.c_str());
    return false;
  }
  return true;
}
