// Graphics start-up (display scans, the start mode, the device and what lives on it), the set-up
// of the objects a run starts with, and the screen-mode change that makes the device again.
#include <string>

#include "app/quillon.h"
#include "platform/dialog/dialog.h"

namespace {

// The logical size every mode is set up for; full-screen modes are looked for at this size.
constexpr int32_t kModeWidth = 1280;
constexpr int32_t kModeHeight = 720;
constexpr int32_t kPictureScreens = 4;  // the largest picture, in screens of pixels

// Indexes of the display-mode results.
enum : int { kWindowAdapter, kWindowFormat, kFullscreenAdapter, kFullscreenFormat };

}  // namespace

void CQuillon::ScanDisplayModes() {
  int32_t* results = env.displayModeResults;
  for (int i = 0; i < 4; ++i) results[i] = -1;
  const plat::gpu::Guid* guid = env.hasDeviceGuid ? &env.deviceGuid : nullptr;
  const bool highColour = env.highColour != 0;
  ChooseAdapterAndFormat(&d3d, DisplayStyle::kWindowed, highColour, env.adapter, guid,
                         &results[kWindowAdapter], &results[kWindowFormat]);
  ChooseAdapterAndFormat(&d3d, DisplayStyle::kFullscreen, highColour, env.adapter, guid,
                         &results[kFullscreenAdapter], &results[kFullscreenFormat]);
  env.windowModeAvailable = results[kWindowAdapter] != -1 ? 1 : 0;
  env.fullscreenModeAvailable = results[kFullscreenAdapter] != -1 ? 1 : 0;
}

bool CQuillon::ChooseStartMode(bool* fullscreen) {
  const bool windowWanted = env.windowed != 0;
  const bool available = windowWanted ? env.windowModeAvailable : env.fullscreenModeAvailable;
  *fullscreen = !windowWanted;
  if (available) return true;
  // The mode asked for is missing: the player may take the other one.
  const CKMString text = GetMessageText(windowWanted
                                            ? "sysSwitchToFullscreenModeSinceWindowModeUnavailable"
                                            : "sysSwitchToWindowModeSinceFullscreenUnavailable");
  const CKMString caption = GetMessageText("sysSwitchErrorCaption");
  const int answer =
      plat::message_box_utf8(mainWindow, text.GetString(), caption.GetString(),
                             plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_SETFOREGROUND);
  if (answer != plat::IDOK) return false;
  *fullscreen = windowWanted;
  return true;
}

bool CQuillon::CreateStartDevice(bool fullscreen) {
  const int32_t* results = env.displayModeResults;
  // No picture of the game is larger than a few screens (the widest scrolls over two); a
  // larger one could only come from damaged data and would take the machine's memory.
  d3d.m_maxPicturePixels =
      uint64_t(kPictureScreens) * uint64_t(env.screenWidth) * uint64_t(env.screenHeight);
  d3d.SetMode(kModeWidth, kModeHeight,
              kDisplayFormats[results[fullscreen ? kFullscreenFormat : kWindowFormat]]);
  d3d.EnumerateAdapters();
  if (fullscreen) {
    if (!d3d.CreateDevice(results[kFullscreenAdapter], false)) return false;
    d3d.SetDialogBoxMode(true);
  } else {
    d3d.m_scaling = system.scaledWindow ? 1 : 0;
    if (!d3d.CreateDevice(results[kWindowAdapter], true)) return false;
  }
  deviceAdapter = d3d.GetAdapter();
  return true;
}

void CQuillon::RegisterPictureCharacters() {
  // A registry from an earlier device forgets everything first.
  CSPChara& registry = spChara.Edit(WaitForDrawThread());
  if (registry.GetDevice()) registry.Clear();
  registry.SetDevice(&d3d);
  if (!registry.Init()) registry.SetDevice(nullptr);
  registry.AddArchiveMembers();
}

void CQuillon::SetDeviceViewport() {
  plat::gpu::Device* device = d3d.GetDevice();
  if (!device) return;
  plat::gpu::Viewport vp;
  vp.width = uint32_t(env.screenWidth);
  vp.height = uint32_t(env.screenHeight);
  device->set_viewport(vp);
}

bool CQuillon::InitGraphics() {
  d3d.SetWindow(mainWindow);
  d3d.m_reference = env.hardwareDevice ? 0 : 1;
  d3d.m_singleTexture = env.singleTexture;
  d3d.m_singleLayer = env.singleLayer;
  d3d.m_managedPool = env.pool;

  ScanDisplayModes();
  if (!env.windowModeAvailable && !env.fullscreenModeAvailable) {
    const CKMString text = GetMessageText("dbgDisplayModeUnavailable");
    const CKMString caption = GetMessageText("errCriticalError");
    plat::message_box_utf8(mainWindow, text.GetString(), caption.GetString(),
                           plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
    return false;
  }
  bool fullscreen = false;
  if (!ChooseStartMode(&fullscreen)) return false;
  if (!CreateStartDevice(fullscreen)) return false;

  surfaces.At(WaitForDrawThread(), 6)
      .CreateOffscreen(&d3d, env.screenWidth, env.screenHeight, d3d.GetDisplayFormat(), true);
  env.windowed = d3d.IsWindowed() ? 1 : 0;
  system.displayMode = !env.windowed ? 1 : system.scaledWindow ? 2 : 0;
  SetDeviceViewport();
  imageCache.Edit(WaitForDrawThread()).SetDevice(&d3d);
  RegisterPictureCharacters();
  // Movies are decoded by the program itself, so there is always a player to tell about.
  video.IsVmr9Available();
  video.m_window = mainWindow;
  return InitObjects();
}

bool CQuillon::InitObjects() {
  if (!InitMessageWindow()) {
    ShowSystemErrorByKey("sysInitMessageWindowFailure");
    return false;
  }
  for (KGSlot& slot : kgSlots) {
    slot = KGSlot();
    slot.targetPosition = -1;
    slot.scenarioValue = -1;
    slot.decoId = -1;
  }
  messageWindow.cutInShown = 0;
  messageWindow.cutInSlot = kCutInSlot;
  if (!(StoredMessageFace() == lastFontFace)) fontRebuildRequested = true;

  // The screen-size targets that captures and transitions draw into.
  const bool clamped = env.economy || env.singleTexture;
  const DrawIdle idle = WaitForDrawThread();
  for (int slot : {45, 46}) {
    CDD9Texture& t = images.At(idle, size_t(slot));
    t.Release();
    if (clamped) {
      t.CreateClamped(&d3d, env.screenWidth, env.screenHeight, false, true);
    } else {
      t.Create(&d3d, env.screenWidth, env.screenHeight, false, true);
    }
  }

  effect = EffectState();
  statusBar = StatusBarState();
  backlog.Trim(size_t(BacklogList::kDefaultMax));
  backlog.maxCount = BacklogList::kDefaultMax;
  drawCopy.Edit(idle).lowerItems.clear();
  drawCopy.Edit(idle).upperItems.clear();
  for (int32_t i = 0; i < kSpriteCount; ++i) {
    FreeSprite(i, 0);
    FreeSprite(i, 1);
  }
  buttons.PopAll();
  highlight.on = 0;  // the window's notice
  ShowMessageWindow(false);
  return true;
}

void CQuillon::ReleaseDeviceObjects(const DrawIdle& idle) {
  for (CDD9Surface& s : surfaces.All(idle)) s.Release();
  for (CDD9Texture& t : images.All(idle)) t.Release();
  for (FontHolder& f : fonts.All(idle)) f.Release();
  video.OnDeviceLost();
  wmReader.Stop();
  wmReader.OnDeviceLost();
  imageCache.Edit(idle).ReleaseForDeviceChange();
  spChara.Edit(idle).ReleaseAll();
  d3d.ReleaseDevice();
}

void CQuillon::RestoreDeviceObjects(const DrawIdle& idle) {
  for (CDD9Surface& s : surfaces.All(idle)) s.Restore(&d3d);
  for (CDD9Texture& t : images.All(idle)) t.Restore(&d3d);
  for (FontHolder& f : fonts.All(idle)) f.Recreate(&d3d);
  wmReader.OnDeviceRestored(&d3d);
  imageCache.Edit(idle).RestoreAfterDeviceChange(&d3d);
  spChara.Edit(idle).Reload(&d3d);
}

bool CQuillon::ChangeScreenMode(bool windowed, bool scaled, int32_t, bool force) {
  if (!windowed && !env.fullscreenModeAvailable) return false;
  if (windowed && !env.windowModeAvailable) return false;
  // Already in the scaled window: nothing to change unless the device must be made again.
  if (!force && windowed && scaled && d3d.IsCreated() && d3d.IsWindowed() && (d3d.m_scaling & 1))
    return false;

  // A device that failed to come back leaves no adapter of its own: the last one made stands.
  if (d3d.IsCreated()) deviceAdapter = d3d.GetAdapter();
  const DrawIdle idle = WaitForDrawThread();
  ReleaseDeviceObjects(idle);
  d3d.m_scaling = windowed && scaled ? 1 : 0;
  // Desktop composition has no switch here: the step is left out.
  if (!d3d.CreateDevice(deviceAdapter, windowed)) return false;
  env.windowed = windowed ? 1 : 0;
  if (!windowed) d3d.SetDialogBoxMode(true);
  RestoreDeviceObjects(idle);

  plat::set_active_window(mainWindow);
  plat::set_foreground_window(mainWindow);
  LoadCursors();

  if (video.OnDeviceRestored(&d3d)) {
    if (game.cgId != -1 && movieBackground)
      LoadCG(game.cgId, game.stage == kStageDeferredPicture ? 1 : 0);
    SetDeviceViewport();
  }
  return true;
}
