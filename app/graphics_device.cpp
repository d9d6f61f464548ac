/*
 * Takes the graphics device from the search for a display mode to its creation, and through the
 * release and restoring around a later re-creation. ScanDisplayModes leaves its results in the
 * shared environment; ChooseStartMode reads the availability from there and CreateStartDevice the
 * adapter and format, so they run in that order. The caller makes the device again between
 * ReleaseDeviceObjects and RestoreDeviceObjects. The DrawIdle passed along opens the guarded
 * objects for change.
 */
#include "app/graphics_device.h"

#include "app/system_error.h"
#include "platform/dialog/dialog.h"

namespace {

// The logical size every mode is set up for; full-screen modes are looked for at this size.
constexpr int32_t kModeWidth = 1280;
constexpr int32_t kModeHeight = 720;
// With a logical screen of 1280 x 720 this allows 3,686,400 pixels, twice a 2560 x 720 picture.
constexpr int32_t kPictureScreens = 4;  // the largest picture, in screens of pixels

}  // namespace

void GraphicsDevice::ScanDisplayModes(const DrawIdle& idle) {
  CD3D9& device = m_d3d.Edit(idle);
  // Reset first, as a style counts as available below when its adapter is not -1; a result left by
  // an earlier scan could pass for a new one.
  m_env.windowAdapter = m_env.windowFormat = -1;
  m_env.fullscreenAdapter = m_env.fullscreenFormat = -1;
  const plat::gpu::Guid* guid = m_env.hasDeviceGuid ? &m_env.deviceGuid : nullptr;
  const bool highColour = m_env.highColour != 0;
  ChooseAdapterAndFormat(&device, DisplayStyle::kWindowed, highColour, m_env.adapter, guid,
                         &m_env.windowAdapter, &m_env.windowFormat);
  ChooseAdapterAndFormat(&device, DisplayStyle::kFullscreen, highColour, m_env.adapter, guid,
                         &m_env.fullscreenAdapter, &m_env.fullscreenFormat);
  m_env.windowModeAvailable = m_env.windowAdapter != -1 ? 1 : 0;
  m_env.fullscreenModeAvailable = m_env.fullscreenAdapter != -1 ? 1 : 0;
}

// Expects at least one style to be available, as the box offers the other one without testing it;
// InitGraphics stops earlier when both are missing.
bool GraphicsDevice::ChooseStartMode(plat::WindowHandle window, bool* fullscreen) {
  const bool windowWanted = m_env.windowed != 0;
  const bool available = windowWanted ? m_env.windowModeAvailable : m_env.fullscreenModeAvailable;
  *fullscreen = !windowWanted;
  if (available) return true;
  // The mode asked for is missing: the player may take the other one.
  const CKMString text =
      MessageText(m_messages, windowWanted ? "sysSwitchToFullscreenModeSinceWindowModeUnavailable"
                                           : "sysSwitchToWindowModeSinceFullscreenUnavailable");
  const CKMString caption = MessageText(m_messages, "sysSwitchErrorCaption");
  const int answer =
      plat::message_box_utf8(window, text.GetString(), caption.GetString(),
                             plat::MB_OKCANCEL | plat::MB_ICONEXCLAMATION | plat::MB_SETFOREGROUND);
  // Declining leaves *fullscreen at the style that is missing, so it counts only when the result
  // is true.
  if (answer != plat::IDOK) return false;
  *fullscreen = windowWanted;
  return true;
}

bool GraphicsDevice::CreateStartDevice(const DrawIdle& idle, bool fullscreen, bool scaledWindow,
                                       int32_t* adapter) {
  CD3D9& device = m_d3d.Edit(idle);
  // No picture of the game is larger than a few screens (the widest scrolls over two); a
  // larger one could only come from damaged data and would take the machine's memory.
  device.m_maxPicturePixels =
      uint64_t(kPictureScreens) * uint64_t(m_env.screenWidth) * uint64_t(m_env.screenHeight);
  // The format indexes kDisplayFormats, so the style must be one the scan found; -1 would lie
  // before the table.
  device.SetMode(kModeWidth, kModeHeight,
                 kDisplayFormats[fullscreen ? m_env.fullscreenFormat : m_env.windowFormat]);
  device.EnumerateAdapters();
  if (fullscreen) {
    if (!device.CreateDevice(m_env.fullscreenAdapter, false)) return false;
    device.SetDialogBoxMode(true);
  } else {
    device.m_scaling = scaledWindow ? 1 : 0;
    if (!device.CreateDevice(m_env.windowAdapter, true)) return false;
  }
  *adapter = device.GetAdapter();
  return true;
}

void GraphicsDevice::RegisterPictureCharacters(const DrawIdle& idle) {
  // A registry from an earlier device forgets everything first.
  CSPChara& registry = m_objects.spChara.Edit(idle);
  if (registry.GetDevice()) registry.Clear();
  registry.SetDevice(&m_d3d.Edit(idle));
  // After a failed Init the registry has no device again, so a later call skips Clear; the archive
  // members are added either way.
  if (!registry.Init()) registry.SetDevice(nullptr);
  registry.AddArchiveMembers();
}

void GraphicsDevice::SetViewport(const DrawIdle& idle) {
  plat::gpu::Device* device = m_d3d.Edit(idle).GetDevice();
  if (!device) return;
  plat::gpu::Viewport vp;
  vp.width = uint32_t(m_env.screenWidth);
  vp.height = uint32_t(m_env.screenHeight);
  device->set_viewport(vp);
}

void GraphicsDevice::ReleaseDeviceObjects(const DrawIdle& idle) {
  for (CDD9Surface& s : m_objects.surfaces.All(idle)) s.Release();
  for (CDD9Texture& t : m_objects.images.All(idle)) t.Release();
  for (FontHolder& f : m_objects.fonts.All(idle)) f.Release();
  m_objects.video.Edit(idle).OnDeviceLost();
  m_objects.wmReader.Edit(idle).Stop();
  m_objects.wmReader.Edit(idle).OnDeviceLost();
  m_objects.imageCache.Edit(idle).ReleaseForDeviceChange();
  m_objects.spChara.Edit(idle).ReleaseAll();
  // The device goes last, after the objects made on it.
  m_d3d.Edit(idle).ReleaseDevice();
}

// Needs the device already made again. The movie player is left out: ChangeScreenMode calls its
// OnDeviceRestored afterwards, since the answer decides whether the viewport is set.
void GraphicsDevice::RestoreDeviceObjects(const DrawIdle& idle) {
  CD3D9* device = &m_d3d.Edit(idle);
  for (CDD9Surface& s : m_objects.surfaces.All(idle)) s.Restore(device);
  for (CDD9Texture& t : m_objects.images.All(idle)) t.Restore(device);
  for (FontHolder& f : m_objects.fonts.All(idle)) f.Recreate(device);
  m_objects.wmReader.Edit(idle).OnDeviceRestored(device);
  m_objects.imageCache.Edit(idle).RestoreAfterDeviceChange(device);
  m_objects.spChara.Edit(idle).Reload(device);
}
