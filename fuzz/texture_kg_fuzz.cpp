// Fuzzes loading KG pictures into tiled textures (plain, fitted, with separate alpha textures)
// on a software device with small tiles, then draws them.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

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
    wc.name = "TextureKGFuzz";
    wc.proc = plat::def_window_proc;
    plat::register_class(wc);
    plat::CreateStruct cs;
    cs.class_name = "TextureKGFuzz";
    cs.style = plat::WS_POPUP;
    cs.cx = 64;
    cs.cy = 64;
    window = plat::create_window(cs);
    for (int i = 0; i < 2; ++i) {
      AdapterProfile p = default_adapter_profile();
      p.caps.max_texture_width = p.caps.max_texture_height = 32;
      if (i == 1) p.texture_formats = {kFormatX8R8G8B8, kFormatA8};
      set_adapter_profiles({p});
      d3d[i] = std::make_unique<CD3D9>();
      d3d[i]->SetWindow(window);
      d3d[i]->SetMode(64, 64, kFormatX8R8G8B8);
      d3d[i]->m_managedPool = uint8_t(i);
      if (d3d[i]->EnumerateAdapters() != 1 || !d3d[i]->CreateDevice(0, true)) std::abort();
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Devices devices;
  static int fd = memfd_create("texture_kg_fuzz", 0);
  static std::string path = "/proc/self/fd/" + std::to_string(fd);
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size)) std::abort();
  for (int i = 0; i < 2; ++i) {
    for (bool fit : {false, true}) {
      CDD9Texture t;
      if (!t.LoadKG(devices.d3d[i].get(), path.c_str(), "", fit)) continue;
      if (t.tiles.empty() || t.width < 1 || t.height < 1) std::abort();
      if (fit && t.tiles.size() != 1) std::abort();
      const plat::Rect dst{0, 0, 64, 64};
      t.Draw(&dst, nullptr, true);
    }
  }
  return 0;
}
