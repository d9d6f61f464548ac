// Save thumbnails as the save screen loads them: any bytes through the texture loader (BMP, PNG
// or JPEG into tiles, clamped or not) on software devices with small tiles, then drawn.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_files.h"
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"

namespace {

using namespace plat::gpu;

struct Devices {
  plat::WindowHandle window = nullptr;
  std::unique_ptr<CD3D9> d3d[2];
  Devices() {
    plat::set_backend(plat::Backend::headless);
    plat::WindowClass wc;
    wc.name = "ThumbnailFuzz";
    wc.proc = plat::def_window_proc;
    plat::register_class(wc);
    plat::CreateStruct cs;
    cs.class_name = "ThumbnailFuzz";
    cs.style = plat::WS_POPUP;
    cs.cx = 64;
    cs.cy = 64;
    window = plat::create_window(cs);
    for (int i = 0; i < 2; ++i) {
      AdapterProfile p = default_adapter_profile();
      p.caps.max_texture_width = p.caps.max_texture_height = 64;
      set_adapter_profiles({p});
      d3d[i] = std::make_unique<CD3D9>();
      d3d[i]->SetWindow(window);
      d3d[i]->SetMode(64, 64, kFormatX8R8G8B8);
      d3d[i]->m_managedPool = uint8_t(i);
      // As the image target skips them: huge but valid pictures only cost time.
      d3d[i]->m_maxPicturePixels = uint64_t(1) << 22;
      if (d3d[i]->EnumerateAdapters() != 1 || !d3d[i]->CreateDevice(0, true)) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Devices devices;
  static fuzzfiles::MemoryFile file("thumbnail_fuzz");
  file.Write(data, size);
  for (int i = 0; i < 2; ++i) {
    for (bool clamp : {false, true}) {
      CDD9Texture t;
      if (!t.LoadFromFile(devices.d3d[i].get(), file.path().c_str(), "", 0, clamp)) continue;
      if (t.tiles.empty() || t.width < 1 || t.height < 1) std::abort();
      if (uint64_t(t.width) * uint64_t(t.height) > (uint64_t(1) << 22)) std::abort();
      const plat::Rect dst{0, 0, 64, 64};
      t.Draw(&dst, nullptr, true);
    }
  }
  return 0;
}
