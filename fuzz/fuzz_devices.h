// Two headless software devices over one small window, with small tiles, for the targets that
// load pictures into tiled textures: the second device keeps its textures in the managed pool.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>

#include "media/graphics/d3d9.h"
#include "platform/gpu/gpu_testing.h"
#include "platform/window/window.h"

namespace fuzzdevices {

struct Devices {
  plat::WindowHandle window = nullptr;
  std::unique_ptr<CD3D9> d3d[2];
  // `adapt` shapes each device's adapter (its tile size, its formats) and the device itself
  // before it is created; i is 0 or 1.
  Devices(const char* class_name,
          const std::function<void(int i, plat::gpu::AdapterProfile&, CD3D9&)>& adapt) {
    plat::set_backend(plat::Backend::headless);
    plat::WindowClass wc;
    wc.name = class_name;
    wc.proc = plat::def_window_proc;
    plat::register_class(wc);
    plat::CreateStruct cs;
    cs.class_name = class_name;
    cs.style = plat::WS_POPUP;
    cs.cx = 64;
    cs.cy = 64;
    window = plat::create_window(cs);
    for (int i = 0; i < 2; ++i) {
      plat::gpu::AdapterProfile p = plat::gpu::default_adapter_profile();
      d3d[i] = std::make_unique<CD3D9>();
      adapt(i, p, *d3d[i]);
      plat::gpu::set_adapter_profiles({p});
      d3d[i]->SetWindow(window);
      d3d[i]->SetMode(64, 64, plat::gpu::kFormatX8R8G8B8);
      d3d[i]->m_managedPool = uint8_t(i);
      if (d3d[i]->EnumerateAdapters() != 1 || !d3d[i]->CreateDevice(0, true)) std::abort();
    }
  }
};

}  // namespace fuzzdevices
