// Writing rectangles of a decoded 32-bit picture into the tiles of a texture, converting each
// pixel into the tile's colour format and, for devices without alpha formats, its alpha texture.
#pragma once

#include <cstdint>

#include "media/graphics/d3d9.h"

// A decoded picture: width x height A8R8G8B8 words, rows top to bottom, width words apart.
struct ArgbImage {
  int32_t width = 0;
  int32_t height = 0;
  const uint32_t* pixels = nullptr;
};

// The rectangle of a picture that goes into one tile, written to the tile's top-left corner.
struct ImageRegion {
  const ArgbImage* image = nullptr;
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;
};

// Per-pixel converters from an A8R8G8B8 word to a texture pixel.
uint32_t ArgbToA8R8G8B8(uint32_t argb);
uint32_t ArgbToA8B8G8R8(uint32_t argb);
uint16_t ArgbToA1R5G5B5(uint32_t argb);
uint16_t ArgbToR5G6B5(uint32_t argb);
uint16_t ArgbToA4R4G4B4(uint32_t argb);
// High byte alpha, low byte red 7-5, green 7-5, blue 7-6 (only the alpha matters to an alpha
// texture; the colour bits make the word a true A8R3G3B2 pixel).
uint16_t ArgbToA8R3G3B2(uint32_t argb);
uint8_t ArgbToA8(uint32_t argb);

// Fill colours in a surface's format (w: alpha in bits 24-31, then red, green, blue), as the
// converters above make them; the 5-5-5 fill leaves the alpha bit clear.
inline uint32_t ColorToX8R8G8B8(uint32_t w) {
  return ArgbToA8R8G8B8(w);
}
inline uint32_t ColorToA8B8G8R8(uint32_t w) {
  return ArgbToA8B8G8R8(w);
}
inline uint32_t ColorToX1R5G5B5(uint32_t w) {
  return ArgbToA1R5G5B5(w) & 0x7FFFu;
}
inline uint32_t ColorToR5G6B5(uint32_t w) {
  return ArgbToR5G6B5(w);
}
inline uint32_t ColorToA4R4G4B4(uint32_t w) {
  return ArgbToA4R4G4B4(w);
}
inline uint32_t ColorToA8(uint32_t w) {
  return ArgbToA8(w);
}
// The fill word of the 16-bit alpha formats whose low byte is no colour of its own.
uint32_t ColorToA8L8(uint32_t w);
// The fill word of a surface format by the converters above; false for a format no fill knows.
bool FillValue(D3DFORMAT format, uint32_t w, uint32_t* out);

// Writes the region into level 0 of the colour texture and, when given, the alpha texture.
// Default-pool textures cannot be locked and are written through system-memory copies.
bool UploadImageToTile(CD3D9* device, plat::gpu::Texture* colour, plat::gpu::Texture* alpha,
                       const ImageRegion* region);

// One tile open for writing a row at a time, so that a decoder can fill a texture without a
// decoded copy of the whole picture: its levels locked, or for default-pool textures locked
// system-memory copies that Close hands to the device.
class TileWriter {
 public:
  TileWriter() = default;
  ~TileWriter() { Close(); }
  TileWriter(const TileWriter&) = delete;
  TileWriter& operator=(const TileWriter&) = delete;

  bool Open(CD3D9* device, plat::gpu::Texture* colour, plat::gpu::Texture* alpha);
  // Converts width A8R8G8B8 pixels into row y of the tile from its left edge.
  bool WriteRow(int32_t y, const uint32_t* pixels, int32_t width);
  // Where row y's pixels can be written as A8R8G8B8 words themselves (a 32-bit ARGB or XRGB
  // level and no alpha texture); null when they have to go through WriteRow.
  uint32_t* DirectRow(int32_t y);
  // Unlocks, and sends the copies to a default-pool texture; false when anything failed.
  bool Close();

 private:
  CD3D9* device_ = nullptr;
  plat::gpu::Texture* colour_ = nullptr;
  plat::gpu::Texture* alpha_ = nullptr;
  plat::gpu::Ref<plat::gpu::Texture> stageColour_, stageAlpha_;
  plat::gpu::SurfaceDesc colourDesc_, alphaDesc_;
  plat::gpu::LockedRect colourRect_, alphaRect_;
  size_t colourStep_ = 0, alphaStep_ = 0;
  bool open_ = false, ok_ = true;
};

// The writers for locked levels, by colour depth; alphaFormat is 0 without an alpha texture.
bool UploadTile32(D3DFORMAT colourFormat, D3DFORMAT alphaFormat,
                  const plat::gpu::LockedRect& colour, const plat::gpu::LockedRect* alpha,
                  const ImageRegion* region);
bool UploadTile24(D3DFORMAT colourFormat, D3DFORMAT alphaFormat,
                  const plat::gpu::LockedRect& colour, const plat::gpu::LockedRect* alpha,
                  const ImageRegion* region);
bool UploadTile16(D3DFORMAT colourFormat, D3DFORMAT alphaFormat,
                  const plat::gpu::LockedRect& colour, const plat::gpu::LockedRect* alpha,
                  const ImageRegion* region);
