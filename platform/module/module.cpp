// Shared libraries through the dynamic loader.
#include "platform/module/module.h"

#include <dlfcn.h>

namespace plat {

ModuleHandle load_module(const std::string& absolute_path) {
  if (absolute_path.empty() || absolute_path[0] != '/') return nullptr;
  // Every symbol is resolved now, so a broken library fails here instead of at its first call;
  // its symbols stay its own.
  return static_cast<ModuleHandle>(dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* module_symbol(ModuleHandle module, const char* name) {
  if (!module || !name) return nullptr;
  return dlsym(module, name);
}

void free_module(ModuleHandle module) {
  if (module) dlclose(module);
}

}  // namespace plat
