// Whether an X display can give OpenGL a graphics device at all: without a direct-rendering
// extension on the server, any OpenGL the process makes draws on the processor.
#include "platform/window/sdl/sdl_events.h"
// Last: the X headers it brings (Cursor, None...) would rename the program's own names above.
#include <SDL_syswm.h>

namespace plat {

bool x11_lacks_direct_rendering(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11 ||
      !info.info.x11.display)
    return false;
  int opcode = 0, event = 0, error = 0;
  // DRI3 and DRI2 carry Mesa's hardware drivers; NV-GLX the vendor driver that has neither.
  for (const char* name : {"DRI3", "DRI2", "NV-GLX"})
    if (XQueryExtension(info.info.x11.display, name, &opcode, &event, &error)) return false;
  return true;
}

}  // namespace plat
