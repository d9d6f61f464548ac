// CD3D9: the graphics device of the game window: adapter records, device creation in the three
// display styles, the letterbox of the scaled full-screen window, coordinate conversion, frame
// bracketing, present and capture.
#pragma once

#include <atomic>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gpu/gpu.h"
#include "platform/window/window.h"

class CDD9Surface;
class CDD9Texture;

using D3DFORMAT = plat::gpu::Format;
using HRESULT = plat::gpu::Result;

// What enumeration found out about one adapter.
struct AdapterRecord {
  plat::gpu::AdapterIdentifier identifier;
  plat::gpu::Caps caps;  // also carries the adapter ordinal
  uint8_t windowedUsable = 0;
  uint8_t fullscreenUsable = 0;
  D3DFORMAT windowedDisplayFormat = plat::gpu::kFormatUnknown;
  D3DFORMAT windowedTextureFormat = plat::gpu::kFormatUnknown;
  D3DFORMAT windowedAlphaFormat = plat::gpu::kFormatUnknown;  // 0: the texture carries alpha
  int32_t fullscreenWidth = 0;
  int32_t fullscreenHeight = 0;
  D3DFORMAT fullscreenDisplayFormat = plat::gpu::kFormatUnknown;
  D3DFORMAT fullscreenTextureFormat = plat::gpu::kFormatUnknown;
  D3DFORMAT fullscreenAlphaFormat = plat::gpu::kFormatUnknown;
  plat::gpu::Monitor monitor = 0;
};

// Display formats the start-up tries, in order ("hicolor" starts at the third).
extern const D3DFORMAT kDisplayFormats[6];

class CD3D9 {
 public:
  CD3D9();
  virtual ~CD3D9();
  CD3D9(const CD3D9&) = delete;
  CD3D9& operator=(const CD3D9&) = delete;

  void SetWindow(plat::WindowHandle window);
  int32_t SetMode(int32_t width, int32_t height, D3DFORMAT displayFormat);
  int32_t EnumerateAdapters();
  bool GetAdapterRecord(int32_t index, AdapterRecord* out) const;
  bool CreateDevice(int32_t index, bool windowed);
  bool ReleaseDevice();
  D3DFORMAT GetTextureFormat() const;
  D3DFORMAT GetAlphaTextureFormat() const;
  bool BeginScene();
  bool EndScene();
  bool Present();
  // What the window made of the last present (number 0: none on this device).
  plat::PresentResult LastPresent() const;
  // Holds the frame's writes to the back buffer, and its present, to `rect` (null: all of it):
  // for a frame that differs from the last one only there.
  bool SetDamageRect(const plat::Rect* rect);
  bool Clear();
  bool SetDialogBoxMode(bool on);
  int32_t TestCooperativeLevel();
  plat::Point* LogicalToWindow(plat::Point* out, int32_t x, int32_t y) const;
  plat::Point* WindowToLogical(plat::Point* out, int32_t x, int32_t y) const;
  bool CaptureScreen(CDD9Surface* out);
  void SetRenderToTexture(bool restore);
  bool IsFullscreenWindow() const;

  // Read by the surfaces, textures and fonts made on this device. Only a writable CD3D9 hands
  // out a writable device, so a reader of the game's device cannot change it.
  plat::gpu::Device* GetDevice() { return m_device; }
  const plat::gpu::Device* GetDevice() const { return m_device; }
  plat::gpu::System* GetDirect3D() const { return m_direct3D; }
  int32_t GetAdapter() const { return m_adapter; }
  bool IsCreated() const { return m_created != 0; }
  bool IsWindowed() const { return m_windowed != 0; }
  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  D3DFORMAT GetDisplayFormat() const { return m_displayFormat; }
  const plat::Rect& GetMonitorRect() const { return m_monitorRect; }
  const plat::Rect& GetLetterboxRect() const { return m_letterboxRect; }
  uint32_t GetMaxTextureWidth() const { return m_maxTextureWidth; }
  uint32_t GetMaxTextureHeight() const { return m_maxTextureHeight; }
  CDD9Texture* GetScalingTexture() const { return m_scalingTexture.get(); }

  // Options copied in by the graphics start-up before enumeration.
  uint32_t m_scaling = 0;  // bit 0: the windowed device is the letterboxed full-screen window
  uint8_t m_reference = 0;
  uint8_t m_singleTexture = 0;
  uint8_t m_singleLayer = 0;
  uint8_t m_managedPool = 0;
  // Written by copies on movie threads as well as on the game and draw threads.
  std::atomic<HRESULT> m_lastResult{0};
  // The most pixels a picture loaded from a file may have (0: the decoders' own limit). Set by
  // the graphics start-up to a few screens, so that a small file declaring a huge picture is
  // refused before its pixels are allocated; read by loads on the draw thread too.
  std::atomic<uint64_t> m_maxPicturePixels{0};
  bool PictureFits(int64_t width, int64_t height) const {
    const uint64_t limit = m_maxPicturePixels.load(std::memory_order_relaxed);
    return limit == 0 || uint64_t(width) * uint64_t(height) <= limit;
  }

 private:
  bool ChooseTextureFormat(plat::gpu::System* d3d, uint32_t ordinal, plat::gpu::DeviceType type,
                           D3DFORMAT adapterFormat, uint32_t blendStages, D3DFORMAT* texture,
                           D3DFORMAT* alpha) const;
  // The scaling render target of the full-screen window (see d3d9_scaling.cpp).
  bool CreateScalingTexture();
  void DeleteScalingTexture();
  bool DrawScalingTexture();
  bool AttachScalingSurface(CDD9Surface* out);
  plat::gpu::Surface* ScalingTargetSurface();

  plat::WindowHandle m_window = nullptr;
  int32_t m_width = 640;
  int32_t m_height = 480;
  D3DFORMAT m_displayFormat = plat::gpu::kFormatX8R8G8B8;
  uint8_t m_created = 0;
  plat::gpu::System* m_direct3D = nullptr;
  plat::gpu::Device* m_device = nullptr;
  int32_t m_adapter = -1;
  uint8_t m_windowed = 0;
  std::vector<AdapterRecord> m_records;
  uint32_t m_maxTextureWidth = 0;
  uint32_t m_maxTextureHeight = 0;
  plat::gpu::Monitor m_monitor = 0;
  plat::Rect m_monitorRect;
  plat::Rect m_letterboxRect;
  std::unique_ptr<CDD9Texture> m_scalingTexture;
  plat::gpu::Surface* m_savedBackBuffer = nullptr;
};

// The display style a choice is made for.
enum class DisplayStyle { kWindowed, kFullscreen };

// The start-up's choice of adapter and display format for one style: for each display format
// from the first (the third with highColour), enumerate and take the "adapter" record when its
// GUID matches "ddguid", else the record with that GUID, else the first usable record. True with
// the record index and the index into kDisplayFormats; false when no format gives a record.
bool ChooseAdapterAndFormat(CD3D9* d3d, DisplayStyle style, bool highColour, int32_t adapterKey,
                            const plat::gpu::Guid* deviceGuid, int32_t* recordIndex,
                            int32_t* formatIndex);

// The image helper library answers the program's version check.
bool CheckD3DXVersion();

// Letterbox of a W x H picture in a monitor of mw x mh (relative to the monitor's corner).
plat::Rect ComputeLetterbox(int32_t monitorWidth, int32_t monitorHeight, int32_t width,
                            int32_t height);
