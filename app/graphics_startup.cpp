// Graphics start-up (the device's own steps are GraphicsDevice's), the set-up of the objects a
// run starts with, and the screen-mode change that makes the device again.
#include <string>

#include "app/quillon.h"
#include "platform/dialog/dialog.h"

bool CQuillon::InitGraphics() {
  const DrawIdle idle = WaitForDrawThread();
  CD3D9& device = d3d.Edit(idle);
  device.SetWindow(mainWindow);
  device.m_reference = env.hardwareDevice ? 0 : 1;
  device.m_singleTexture = env.singleTexture;
  device.m_singleLayer = env.singleLayer;
  device.m_managedPool = env.pool;

  graphicsDevice.ScanDisplayModes(idle);
  if (!env.windowModeAvailable && !env.fullscreenModeAvailable) {
    const CKMString text = GetMessageText("dbgDisplayModeUnavailable");
    const CKMString caption = GetMessageText("errCriticalError");
    plat::message_box_utf8(mainWindow, text.GetString(), caption.GetString(),
                           plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
    return false;
  }
  bool fullscreen = false;
  if (!graphicsDevice.ChooseStartMode(mainWindow, &fullscreen)) return false;
  if (!graphicsDevice.CreateStartDevice(idle, fullscreen, system.scaledWindow != 0, &deviceAdapter))
    return false;

  surfaces.At(idle, 6).CreateOffscreen(&device, env.screenWidth, env.screenHeight,
                                       device.GetDisplayFormat(), true);
  env.windowed = device.IsWindowed() ? 1 : 0;
  system.displayMode = !env.windowed ? 1 : system.scaledWindow ? 2 : 0;
  graphicsDevice.SetViewport(idle);
  imageCache.Edit(idle).SetDevice(&device);
  graphicsDevice.RegisterPictureCharacters(idle);
  // Movies are decoded by the program itself, so there is always a player to tell about.
  CVMRVideo& player = video.Edit(idle);
  player.IsVmr9Available();
  player.m_window = mainWindow;
  return InitObjects();
}

bool CQuillon::InitObjects() {
  if (!InitMessageWindow()) {
    errors().ShowByKey("sysInitMessageWindowFailure");
    return false;
  }
  for (KGSlot& slot : standingSlots.Slots()) {
    slot = KGSlot();
    slot.targetPosition = -1;
    slot.scenarioValue = -1;
    slot.decoId = -1;
  }
  messageWindow.cutInShown = 0;
  messageWindow.cutInSlot = kCutInSlot;
  fontBuilder.FollowStoredFace();

  // The screen-size targets that captures and transitions draw into.
  const bool clamped = env.economy || env.singleTexture;
  const DrawIdle idle = WaitForDrawThread();
  for (int slot : {45, 46}) {
    CDD9Texture& t = images.At(idle, size_t(slot));
    t.Release();
    if (clamped) {
      t.CreateClamped(&d3d.Edit(idle), env.screenWidth, env.screenHeight, false, true);
    } else {
      t.Create(&d3d.Edit(idle), env.screenWidth, env.screenHeight, false, true);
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

bool CQuillon::ChangeScreenMode(bool windowed, bool scaled, int32_t, bool force) {
  if (!windowed && !env.fullscreenModeAvailable) return false;
  if (windowed && !env.windowModeAvailable) return false;
  // Already in the scaled window: nothing to change unless the device must be made again.
  if (!force && windowed && scaled && d3d->IsCreated() && d3d->IsWindowed() && (d3d->m_scaling & 1))
    return false;

  // A device that failed to come back leaves no adapter of its own: the last one made stands.
  if (d3d->IsCreated()) deviceAdapter = d3d->GetAdapter();
  const DrawIdle idle = WaitForDrawThread();
  graphicsDevice.ReleaseDeviceObjects(idle);
  CD3D9& device = d3d.Edit(idle);
  device.m_scaling = windowed && scaled ? 1 : 0;
  // Desktop composition has no switch here: the step is left out.
  if (!device.CreateDevice(deviceAdapter, windowed)) return false;
  env.windowed = windowed ? 1 : 0;
  if (!windowed) device.SetDialogBoxMode(true);
  graphicsDevice.RestoreDeviceObjects(idle);

  plat::set_active_window(mainWindow);
  plat::set_foreground_window(mainWindow);
  pointerShapes.Load();

  if (video.Edit(idle).OnDeviceRestored(&device)) {
    if (game.backgroundId != -1 && movieBackground)
      loaders().LoadCG(game.backgroundId, game.stage == kStageDeferredPicture ? 1 : 0);
    graphicsDevice.SetViewport(idle);
  }
  return true;
}
