// Test controls of the graphics device: the adapters the machine is said to offer, failures
// injected at creation points, and the switches of a device (lost states, fast paths, threads).
#pragma once

#include <string>
#include <vector>

#include "platform/gpu/gpu.h"

namespace plat::gpu {

// --- adapter profiles (what the machine offers; tests replace them) ------------------------------

struct AdapterProfile {
  std::string description = "Software rasteriser";
  Guid guid;
  Rect monitor;                          // desktop rectangle of its display
  DisplayMode desktop;                   // current mode
  std::vector<DisplayMode> modes;        // listed modes, each with its format
  Caps caps;                             // device_type and adapter_ordinal are filled in when asked
  std::vector<Format> texture_formats;   // formats CheckDeviceFormat accepts for textures
  std::vector<Format> windowed_formats;  // desktop formats a windowed device may run in
};

// The profile every adapter has unless a test says otherwise: all thirteen formats, three blend
// stages, every texture operation and filter the program uses, blend operations, 4096 texels.
AdapterProfile default_adapter_profile();
// Replaces the adapters (one per profile). An empty list goes back to one adapter per display
// of the window layer, each with the default profile.
void set_adapter_profiles(const std::vector<AdapterProfile>& profiles);

// --- failure injection (tests) -------------------------------------------------------------------

enum class FailPoint {
  kCreateSystem,   // create_system returns null
  kCreateDevice,   // System::create_device
  kCreateTexture,  // Device::create_texture
  kCreateSurface,  // Device::create_offscreen_plain_surface
  kCreateVertexBuffer,
  kPresent,
  kCount
};
// The next `count` calls at that point fail with `result`.
void inject_failure(FailPoint point, Result result, int count = 1);
void clear_injected_failures();

// --- device switches -----------------------------------------------------------------------------

// Puts the device into the lost (kDeviceLost) or reset-needing (kDeviceNotReset) state, or back
// (kOk).
void inject_state(Device* device, Result state);
// Draws without the axis-aligned shortcuts (every pixel through the general evaluation).
void set_fast_paths(Device* device, bool on);
// Largest number of threads one draw is split over (1 = the calling thread only).
void set_max_threads(Device* device, int n);
// Splits every draw of two rows or more into bands, however little work it holds: the banded
// paths are then taken by small draws too, and the benchmark can show where splitting pays.
void set_split_always(Device* device, bool on);
// Whether draws are recorded and run later, all at once, each worker running every draw within
// its own band of the target's rows. kAuto: recorded on a device of more than one thread while a
// scene is open, the list run in bands when its work pays for them; kAlways: recorded on any device and run in
// bands however little it holds; kNever: drawn at once.
enum class Deferral { kAuto, kNever, kAlways };
void set_deferral(Device* device, Deferral mode);
// Runs the draws recorded so far, as the next look at the pixels would (the benchmark times a
// row's draws with it).
void flush_draws(Device* device);

}  // namespace plat::gpu
