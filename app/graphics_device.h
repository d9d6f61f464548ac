// The graphics device's own steps: the display scans, the device made in the start mode, its
// viewport, and everything made on it released before the device is made again and restored
// after. The objects that live on the device belong to those who draw with them; these steps
// only walk them.
#pragma once

#include <cstdint>

#include "app/config.h"
#include "app/draw_idle.h"
#include "app/draw_tables.h"
#include "app/image_cache.h"
#include "app/movie_player.h"
#include "app/sp_chara.h"
#include "app/string_table.h"
#include "media/graphics/d3d9.h"
#include "media/movie/vmr_video.h"
#include "media/movie/wm_reader.h"
#include "platform/window/window.h"

class GraphicsDevice {
 public:
  // What lives on the device and must go with it when it is made again.
  struct DeviceObjects {
    WorkSurfaces& surfaces;
    ImageSlots& images;
    GameFonts& fonts;
    MoviePlayer& video;
    DrawGuarded<CFPKWMDX9Reader>& wmReader;
    DrawGuarded<CImageCache>& imageCache;
    DrawGuarded<CSPChara>& spChara;
  };
  GraphicsDevice(DrawGuarded<CD3D9>& d3d, AppEnvironment& env, const CStringTable& messages,
                 DeviceObjects objects)
      : m_d3d(d3d), m_env(env), m_messages(messages), m_objects(objects) {}

  // The adapter and format of the windowed and the full-screen style into the environment's
  // display-mode results, and whether each style is available.
  void ScanDisplayModes(const DrawIdle& idle);
  // The style to start in: the one the settings want, or, when it is missing and the player
  // agrees in a box over window, the other. False when the player declines.
  bool ChooseStartMode(plat::WindowHandle window, bool* fullscreen);
  // The device in that style, with the largest picture it takes; *adapter is the adapter
  // record it was made on. False when it cannot be made.
  bool CreateStartDevice(const DrawIdle& idle, bool fullscreen, bool scaledWindow,
                         int32_t* adapter);
  // The device's viewport over the logical screen; nothing without a device.
  void SetViewport(const DrawIdle& idle);
  // The picture characters' registry on this device, forgetting one of an earlier device.
  void RegisterPictureCharacters(const DrawIdle& idle);
  // Every object on the device released, then the device itself.
  void ReleaseDeviceObjects(const DrawIdle& idle);
  // Every object made again on the new device from what it remembers.
  void RestoreDeviceObjects(const DrawIdle& idle);

 private:
  DrawGuarded<CD3D9>& m_d3d;
  AppEnvironment& m_env;
  const CStringTable& m_messages;
  DeviceObjects m_objects;
};
