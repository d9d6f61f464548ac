// Shared libraries the program binds at run time: loaded by absolute path only, so that no
// search path or current folder can change which library answers.
#pragma once

#include <string>

namespace plat {

struct ModuleRec;
using ModuleHandle = ModuleRec*;

// Loads the library at an absolute path; null for a relative path or a failed load.
ModuleHandle load_module(const std::string& absolute_path);
// The address of an exported function or object; null when the library has none of that name.
void* module_symbol(ModuleHandle module, const char* name);
// Unloads the library (null does nothing).
void free_module(ModuleHandle module);

}  // namespace plat
