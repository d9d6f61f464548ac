// Image files in memory into surfaces: the header query and the decode with format conversion.
#include <algorithm>
#include <cstring>

#include "platform/gpu/soft/soft.h"
#include "platform/image/image.h"

namespace plat::gpu {

namespace {
// Two full-HD frames.
constexpr size_t kKeptImagePixels = size_t(4) << 20;
}  // namespace

Result image_info_from_memory(const void* data, size_t size, ImageInfo* out) {
  if (!data || size == 0 || !out) return kInvalidCall;
  plat::ImageInfo info;
  if (!read_image_info(data, size, &info)) return kInvalidCall;
  out->width = uint32_t(info.width);
  out->height = uint32_t(info.height);
  out->format = info.has_alpha ? kFormatA8R8G8B8 : kFormatX8R8G8B8;
  return kOk;
}

namespace {

// A picture of the surface's own size into a 32-bit colour surface: decoded straight into its
// rows, no decoded copy beside them. False when the picture needs the general path.
bool load_in_place(Surface::Store& st, const void* data, size_t size, Result* result) {
  if (st.format != kFormatA8R8G8B8 && st.format != kFormatX8R8G8B8) return false;
  plat::ImageInfo info;
  if (!read_image_info(data, size, &info)) {
    *result = kInvalidCall;
    return true;
  }
  if (uint32_t(info.width) != st.width || uint32_t(info.height) != st.height || st.pitch % 4)
    return false;
  if (DrawList* pending = st.pending.load(std::memory_order_acquire)) pending->flush_locked();
  {
    std::lock_guard<std::mutex> g(st.lock_mutex);
    if (st.locked) {
      *result = kInvalidCall;
      return true;
    }
  }
  const PixelTarget target{reinterpret_cast<uint32_t*>(st.bytes.data()), int(st.width),
                           int(st.height), st.pitch / 4};
  if (!decode_image_into(data, size, target)) {
    *result = kInvalidCall;
    return true;
  }
  // As the general path's encoder writes them: no alpha where the format keeps none.
  if (st.format == kFormatX8R8G8B8)
    for (uint32_t y = 0; y < st.height; ++y) {
      uint32_t* row = target.pixels + size_t(y) * size_t(target.pitch);
      for (uint32_t x = 0; x < st.width; ++x) row[x] |= 0xFF000000u;
    }
  *result = kOk;
  return true;
}

}  // namespace

Result load_surface_from_memory(Surface* surface, const void* data, size_t size) {
  note_content_change();
  if (!surface || !data || size == 0) return kInvalidCall;
  Result inPlace = kOk;
  if (load_in_place(*surface->store(), data, size, &inPlace)) return inPlace;
  // Pictures are loaded one after another on the loading thread; its decoded picture keeps its
  // buffer for the next one, unless it grew beyond a couple of frames.
  thread_local Image image;
  if (!decode_image(data, size, &image)) return kInvalidCall;
  const Result result =
      image.width <= 0 || image.height <= 0 || image.pixels.empty()
          ? kInvalidCall
          : load_surface_from_pixels(surface, image.pixels.data(), uint32_t(image.width),
                                     uint32_t(image.height), uint32_t(image.width));
  if (image.pixels.capacity() > kKeptImagePixels) image = Image{};
  return result;
}

Result load_surface_from_pixels(Surface* surface, const uint32_t* pixels, uint32_t width,
                                uint32_t height, uint32_t pitch) {
  note_content_change();
  if (!surface || !pixels || width == 0 || height == 0 || pitch < width) return kInvalidCall;
  Surface::Store& st = *surface->store();
  // Draws recorded with this picture as their texture read it as it was.
  if (DrawList* pending = st.pending.load(std::memory_order_acquire)) pending->flush_locked();
  {
    std::lock_guard<std::mutex> g(st.lock_mutex);
    if (st.locked) return kInvalidCall;
  }
  const int bpp = format_bytes(st.format);
  if (bpp == 0) return kInvalidCall;
  if (width == st.width && height == st.height &&
      (st.format == kFormatA8R8G8B8 || st.format == kFormatX8R8G8B8)) {
    // The words as they are, with the alpha set where the format keeps none.
    const size_t w = st.width;
    for (uint32_t y = 0; y < st.height; ++y) {
      const uint32_t* from = pixels + size_t(y) * pitch;
      uint8_t* to = st.row(y);
      if (st.format == kFormatA8R8G8B8) {
        std::memcpy(to, from, w * 4);
      } else {
        for (size_t x = 0; x < w; ++x) {
          const uint32_t v = from[x] | 0xFF000000u;
          std::memcpy(to + x * 4, &v, 4);
        }
      }
    }
    return kOk;
  }
  // A picture of another size than the surface is fitted by nearest neighbour.
  for (uint32_t y = 0; y < st.height; ++y) {
    const size_t sy = size_t(uint64_t(y) * height / st.height);
    uint8_t* p = st.row(y);
    for (uint32_t x = 0; x < st.width; ++x, p += bpp) {
      const size_t sx = size_t(uint64_t(x) * width / st.width);
      encode_pixel(st.format, pixels[sy * pitch + sx], p);
    }
  }
  return kOk;
}

}  // namespace plat::gpu
