// Pixel converters, the three tile writers and the tile upload (locked or through staging copies).
#include "media/graphics/pixel_convert.h"

#include <cstring>

using namespace plat::gpu;

// The word already has this layout and comes back unchanged, which lets put32 treat this format
// like one that needs converting.
uint32_t ArgbToA8R8G8B8(uint32_t w) {
  return w;
}
// Alpha and green stay in place while red and blue trade ends: 0x80112233 becomes 0x80332211.
uint32_t ArgbToA8B8G8R8(uint32_t w) {
  return (w & 0xFF00FF00u) | (w >> 16 & 0xFFu) | (w & 0xFFu) << 16;
}
// Channels are cut to their top bits, not rounded. Alpha keeps its highest bit alone, so 0x80 and
// above count as opaque and 0x7F and below as transparent.
uint16_t ArgbToA1R5G5B5(uint32_t w) {
  return uint16_t((w >> 31) << 15 | (w >> 19 & 31) << 10 | (w >> 11 & 31) << 5 | (w >> 3 & 31));
}
// Alpha is dropped and green keeps six bits: 0xFFFF8040 gives 31, 32 and 8, packed as 0xFC08.
uint16_t ArgbToR5G6B5(uint32_t w) {
  return uint16_t((w >> 19 & 31) << 11 | (w >> 10 & 63) << 5 | (w >> 3 & 31));
}
uint16_t ArgbToA4R4G4B4(uint32_t w) {
  return uint16_t((w >> 28) << 12 | (w >> 20 & 15) << 8 | (w >> 12 & 15) << 4 | (w >> 4 & 15));
}
// Full alpha fills the high byte and the colour shrinks to 3, 3 and 2 bits below it: 0x80FF4020
// becomes 0x80E8.
uint16_t ArgbToA8R3G3B2(uint32_t w) {
  return uint16_t((w >> 24) << 8 | (w >> 21 & 7) << 5 | (w >> 13 & 7) << 2 | (w >> 6 & 3));
}
uint8_t ArgbToA8(uint32_t w) {
  return uint8_t(w >> 24);
}
uint32_t ColorToA8L8(uint32_t w) {
  return ((((w >> 10) & 0x3FF800) | (w & 0x80)) >> 3 | (w & 0xE0)) >> 3;
}

// Formats with an unused alpha share the case of their alpha twin, since the layout is the same. A
// format without a case returns false and leaves *out untouched, so the result must be checked
// before the word is used.
bool FillValue(D3DFORMAT format, uint32_t w, uint32_t* out) {
  switch (uint32_t(format)) {
    case kFormatR8G8B8:
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
      *out = ColorToX8R8G8B8(w);
      return true;
    case kFormatA8B8G8R8:
    case kFormatX8B8G8R8:
      *out = ColorToA8B8G8R8(w);
      return true;
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
      *out = ColorToX1R5G5B5(w);
      return true;
    case kFormatR5G6B5:
      *out = ColorToR5G6B5(w);
      return true;
    case kFormatA4R4G4B4:
      *out = ColorToA4R4G4B4(w);
      return true;
    case kFormatA8P8:
    case kFormatA8L8:
      *out = ColorToA8L8(w);
      return true;
    case kFormatA8:
      *out = ColorToA8(w);
      return true;
    default:
      return false;
  }
}

namespace {

// How the alpha texture of a tile is written: pixel size and converter.
enum class AlphaKind { kNone, kA4R4G4B4, kA8, kA8R3G3B2 };

bool alpha_kind(D3DFORMAT f, AlphaKind* out) {
  switch (uint32_t(f)) {
    case kFormatA4R4G4B4:
      *out = AlphaKind::kA4R4G4B4;
      return true;
    case kFormatA8:
      *out = AlphaKind::kA8;
      return true;
    // These three are two-byte formats with alpha in the high byte, so one converter puts the
    // alpha where each of them expects it.
    case kFormatA8R3G3B2:
    case kFormatA8P8:
    case kFormatA8L8:
      *out = AlphaKind::kA8R3G3B2;
      return true;
    default:
      return false;
  }
}

// Writes exactly n pixels and leaves the padding up to the pitch alone. The two-byte kinds convert
// the whole word, so reduced colour bits land beside the alpha. memcpy stores the values because
// dst is a plain byte pointer with no promised alignment.
void write_alpha_row(AlphaKind kind, const uint32_t* src, int32_t n, uint8_t* dst) {
  switch (kind) {
    case AlphaKind::kA8:
      for (int32_t i = 0; i < n; ++i) dst[i] = ArgbToA8(src[i]);
      break;
    case AlphaKind::kA4R4G4B4:
      for (int32_t i = 0; i < n; ++i) {
        const uint16_t v = ArgbToA4R4G4B4(src[i]);
        std::memcpy(dst + size_t(i) * 2, &v, 2);
      }
      break;
    case AlphaKind::kA8R3G3B2:
      for (int32_t i = 0; i < n; ++i) {
        const uint16_t v = ArgbToA8R3G3B2(src[i]);
        std::memcpy(dst + size_t(i) * 2, &v, 2);
      }
      break;
    case AlphaKind::kNone:
      break;
  }
}

// The two-byte kinds round an odd pitch down to whole pixels, so 11 would step 10 bytes; one-byte
// alpha uses the pitch as it is.
size_t alpha_row_step(AlphaKind kind, int32_t pitch) {
  return kind == AlphaKind::kA8 ? size_t(pitch) : size_t(pitch) / 2 * 2;
}

// The shared loop of the writers: each row's colour pixels by `put`, then its alpha pixels.
template <class Put>
bool write_rows(D3DFORMAT alphaFormat, const LockedRect& colour, size_t colourStep,
                const LockedRect* alpha, const ImageRegion* region, Put put) {
  AlphaKind kind = AlphaKind::kNone;
  // An alpha format that cannot be written is refused before the first row, so neither texture is
  // left half filled. Nothing here checks the region against the picture or the level; region_fits
  // has to have passed already.
  if (alpha && !alpha_kind(alphaFormat, &kind)) return false;
  const ArgbImage& img = *region->image;
  const size_t alphaStep = alpha ? alpha_row_step(kind, alpha->pitch) : 0;
  for (int32_t r = 0; r < region->height; ++r) {
    // The offset is counted in pixels of the whole picture: for a picture 100 wide and a region at
    // x 10, y 5, row 2 starts at 7 * 100 + 10 = 710. The size_t casts keep the product from
    // overflowing 32 bits on large pictures.
    const uint32_t* src =
        img.pixels + size_t(region->y + r) * size_t(img.width) + size_t(region->x);
    put(src, region->width, static_cast<uint8_t*>(colour.bits) + size_t(r) * colourStep);
    if (alpha)
      write_alpha_row(kind, src, region->width,
                      static_cast<uint8_t*>(alpha->bits) + size_t(r) * alphaStep);
  }
  return true;
}

template <uint32_t (*Convert)(uint32_t)>
void put32(const uint32_t* src, int32_t n, uint8_t* dst) {
  for (int32_t i = 0; i < n; ++i) {
    const uint32_t v = Convert(src[i]);
    std::memcpy(dst + size_t(i) * 4, &v, 4);
  }
}

template <uint16_t (*Convert)(uint32_t)>
void put16(const uint32_t* src, int32_t n, uint8_t* dst) {
  for (int32_t i = 0; i < n; ++i) {
    const uint16_t v = Convert(src[i]);
    std::memcpy(dst + size_t(i) * 2, &v, 2);
  }
}

// Bytes go out blue, green, red, and alpha is lost: 0x80112233 is stored as 33 22 11.
void put24(const uint32_t* src, int32_t n, uint8_t* dst) {
  for (int32_t i = 0; i < n; ++i) {
    dst[size_t(i) * 3] = uint8_t(src[i]);
    dst[size_t(i) * 3 + 1] = uint8_t(src[i] >> 8);
    dst[size_t(i) * 3 + 2] = uint8_t(src[i] >> 16);
  }
}

// The region lies inside its picture and fits the level (and the alpha level).
bool region_fits(const ImageRegion* region, const SurfaceDesc& colour, const SurfaceDesc* alpha) {
  if (!region || !region->image || !region->image->pixels) return false;
  const ArgbImage& img = *region->image;
  // Negative values have to go first, because the size checks below cast to unsigned. A width or
  // height of zero passes and simply writes nothing.
  if (region->x < 0 || region->y < 0 || region->width < 0 || region->height < 0) return false;
  // The sums are made in 64 bits so that a large x plus a large width cannot wrap around and
  // appear to fit.
  if (int64_t(region->x) + region->width > img.width ||
      int64_t(region->y) + region->height > img.height)
    return false;
  if (uint32_t(region->width) > colour.width || uint32_t(region->height) > colour.height)
    return false;
  if (alpha && (uint32_t(region->width) > alpha->width || uint32_t(region->height) > alpha->height))
    return false;
  return true;
}

}  // namespace

bool UploadTile32(D3DFORMAT colourFormat, D3DFORMAT alphaFormat, const LockedRect& colour,
                  const LockedRect* alpha, const ImageRegion* region) {
  const size_t step = size_t(colour.pitch) / 4 * 4;
  switch (uint32_t(colourFormat)) {
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
      return write_rows(alphaFormat, colour, step, alpha, region, put32<ArgbToA8R8G8B8>);
    case kFormatA8B8G8R8:
    case kFormatX8B8G8R8:
      return write_rows(alphaFormat, colour, step, alpha, region, put32<ArgbToA8B8G8R8>);
    default:
      return false;
  }
}

bool UploadTile24(D3DFORMAT colourFormat, D3DFORMAT alphaFormat, const LockedRect& colour,
                  const LockedRect* alpha, const ImageRegion* region) {
  // Here the step is the pitch itself. Rounding it to whole pixels, as the other writers do, would
  // shift the rows: five pixels take 15 bytes, but with a pitch of 16 the next row starts at byte
  // 16.
  if (colourFormat != kFormatR8G8B8) return false;
  return write_rows(alphaFormat, colour, size_t(colour.pitch), alpha, region, put24);
}

bool UploadTile16(D3DFORMAT colourFormat, D3DFORMAT alphaFormat, const LockedRect& colour,
                  const LockedRect* alpha, const ImageRegion* region) {
  const size_t step = size_t(colour.pitch) / 2 * 2;
  switch (uint32_t(colourFormat)) {
    case kFormatR5G6B5:
      return write_rows(alphaFormat, colour, step, alpha, region, put16<ArgbToR5G6B5>);
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
      return write_rows(alphaFormat, colour, step, alpha, region, put16<ArgbToA1R5G5B5>);
    case kFormatA4R4G4B4:
      return write_rows(alphaFormat, colour, step, alpha, region, put16<ArgbToA4R4G4B4>);
    case kFormatA8R3G3B2:
      // Last of the single-layer formats: without this writer such a device would show every
      // KG picture blank.
      return write_rows(alphaFormat, colour, step, alpha, region, put16<ArgbToA8R3G3B2>);
    default:
      return false;
  }
}

bool UploadImageToTile(CD3D9* device, Texture* colour, Texture* alpha, const ImageRegion* region) {
  if (!colour) return false;
  SurfaceDesc cd, ad;
  if (failed(colour->get_level_desc(0, &cd))) return false;
  if (alpha && failed(alpha->get_level_desc(0, &ad))) return false;
  // Checked before the writer opens, so a bad region costs no lock or staging copy and leaves the
  // texture as it was.
  if (!region_fits(region, cd, alpha ? &ad : nullptr)) return false;
  TileWriter writer;
  if (!writer.Open(device, colour, alpha)) return false;
  const ArgbImage& img = *region->image;
  bool ok = true;
  for (int32_t r = 0; r < region->height && ok; ++r)
    ok = writer.WriteRow(
        r, img.pixels + size_t(region->y + r) * size_t(img.width) + size_t(region->x),
        region->width);
  // Close comes first in the expression so that it runs even after a failed row; with the operands
  // swapped, a failure would skip the unlocking here.
  return writer.Close() && ok;
}

bool TileWriter::Open(CD3D9* device, Texture* colour, Texture* alpha) {
  // Finishes whatever an earlier Open left locked. ok_ is reset only afterwards, because Close
  // still needs the old value to decide whether the earlier staging copy is sent.
  Close();
  ok_ = true;
  if (!colour || failed(colour->get_level_desc(0, &colourDesc_))) return false;
  if (alpha && failed(alpha->get_level_desc(0, &alphaDesc_))) return false;
  Texture* lockColour = colour;
  Texture* lockAlpha = alpha;
  // A texture in the default pool cannot generally be locked, so rows go into system-memory copies
  // of the same size and format, which Close sends over. The colour texture's pool decides for
  // both, so the alpha texture should live in the same pool.
  if (colourDesc_.pool == kPoolDefault) {
    Device* dev = device ? device->GetDevice() : nullptr;
    if (!dev) return false;
    HRESULT hr = dev->create_texture(colourDesc_.width, colourDesc_.height, 1, 0,
                                     colourDesc_.format, kPoolSystemMem, stageColour_.out());
    if (!failed(hr) && alpha)
      hr = dev->create_texture(alphaDesc_.width, alphaDesc_.height, 1, 0, alphaDesc_.format,
                               kPoolSystemMem, stageAlpha_.out());
    if (failed(hr)) {
      device->m_lastResult = hr;
      stageColour_.reset();
      stageAlpha_.reset();
      return false;
    }
    lockColour = stageColour_.get();
    lockAlpha = stageAlpha_.get();
  }
  // Failures below must not leave a copy behind: Close tells by stageColour_ which textures were
  // locked, and a stale one would mislead it after a later Open that needs no staging.
  auto drop_stages = [this] {
    stageColour_.reset();
    stageAlpha_.reset();
  };
  if (failed(lockColour->lock_rect(0, &colourRect_, nullptr, kLockNoSysLock))) {
    drop_stages();
    return false;
  }
  if (lockAlpha && failed(lockAlpha->lock_rect(0, &alphaRect_, nullptr, kLockNoSysLock))) {
    // open_ is not set yet, so Close would do nothing; the colour lock has to be undone here.
    lockColour->unlock_rect(0);
    drop_stages();
    return false;
  }
  // WriteRow finds its rows with these steps. They follow the same rounding as the UploadTile
  // functions, which see one row at a time here and so never advance by their own step.
  switch (format_bytes(colourDesc_.format)) {
    case 4:
      colourStep_ = size_t(colourRect_.pitch) / 4 * 4;
      break;
    case 3:
      colourStep_ = size_t(colourRect_.pitch);
      break;
    default:
      colourStep_ = size_t(colourRect_.pitch) / 2 * 2;
  }
  AlphaKind kind = AlphaKind::kNone;
  // An unsupported alpha format does not fail Open. It leaves the step at 0, and the first
  // WriteRow is then refused by write_rows.
  alphaStep_ = alpha && alpha_kind(alphaDesc_.format, &kind) ? alpha_row_step(kind, alphaRect_.pitch)
                                                              : 0;
  device_ = device;
  colour_ = colour;
  alpha_ = alpha;
  // Set last, once every lock is held, since WriteRow, DirectRow and Close all rely on it.
  open_ = true;
  return true;
}

// Writes from column 0 of tile row y; a width below the level's leaves the rest of the row alone.
// Any failure also stays in ok_, so Close reports it even if later rows succeed.
bool TileWriter::WriteRow(int32_t y, const uint32_t* pixels, int32_t width) {
  if (!open_ || !pixels || y < 0 || uint32_t(y) >= colourDesc_.height ||
      (alpha_ && uint32_t(y) >= alphaDesc_.height)) {
    ok_ = false;
    return false;
  }
  // The row is wrapped as a picture one pixel high so that the same checks and format writers
  // serve both whole regions and single rows.
  const ArgbImage row{width, 1, pixels};
  const ImageRegion region{&row, 0, 0, width, 1};
  if (!region_fits(&region, colourDesc_, alpha_ ? &alphaDesc_ : nullptr)) {
    ok_ = false;
    return false;
  }
  // Local copies of the locked rectangles are moved to row y, leaving the originals at the top of
  // the level. With a step of 1024, row 3 starts 3072 bytes in.
  LockedRect colour = colourRect_, alpha = alphaRect_;
  colour.bits = static_cast<uint8_t*>(colour.bits) + size_t(y) * colourStep_;
  alpha.bits = alpha_ ? static_cast<uint8_t*>(alpha.bits) + size_t(y) * alphaStep_ : nullptr;
  const D3DFORMAT af = alpha_ ? alphaDesc_.format : kFormatUnknown;
  const LockedRect* ap = alpha_ ? &alpha : nullptr;
  bool ok;
  switch (uint32_t(colourDesc_.format)) {
    case kFormatR8G8B8:
      ok = UploadTile24(colourDesc_.format, af, colour, ap, &region);
      break;
    case kFormatA8R8G8B8:
    case kFormatX8R8G8B8:
    case kFormatA8B8G8R8:
    case kFormatX8B8G8R8:
      ok = UploadTile32(colourDesc_.format, af, colour, ap, &region);
      break;
    case kFormatR5G6B5:
    case kFormatX1R5G5B5:
    case kFormatA1R5G5B5:
    case kFormatA4R4G4B4:
    case kFormatA8R3G3B2:
      ok = UploadTile16(colourDesc_.format, af, colour, ap, &region);
      break;
    default:
      ok = false;
  }
  ok_ &= ok;
  return ok;
}

// Lets a caller write picture words straight into the locked memory, which works only where the
// texture's layout equals the picture's and no alpha texture needs filling too. Null means using
// WriteRow instead and, unlike a failed WriteRow, does not mark the writer as failed. The pointer
// is good only until Close.
uint32_t* TileWriter::DirectRow(int32_t y) {
  if (!open_ || alpha_ || y < 0 || uint32_t(y) >= colourDesc_.height) return nullptr;
  if (colourDesc_.format != kFormatA8R8G8B8 && colourDesc_.format != kFormatX8R8G8B8) return nullptr;
  return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(colourRect_.bits) +
                                     size_t(y) * colourStep_);
}

bool TileWriter::Close() {
  if (!open_) return false;
  open_ = false;
  Texture* lockColour = stageColour_ ? stageColour_.get() : colour_;
  // Chosen by stageColour_, not stageAlpha_, so that a staged tile without alpha yields null here.
  Texture* lockAlpha = stageColour_ ? stageAlpha_.get() : alpha_;
  // Both unlocks precede update_texture, which needs its source unlocked.
  if (lockAlpha) lockAlpha->unlock_rect(0);
  lockColour->unlock_rect(0);
  if (stageColour_) {
    Device* dev = device_ ? device_->GetDevice() : nullptr;
    // A copy whose rows could not all be written would overwrite the texture with blanks.
    if (!dev) ok_ = false;
    // The copy started without the texture's earlier pixels, so rows that were never written do
    // not keep what the texture showed before. Without staging, rows went directly into the
    // texture and remain there even when ok_ is false.
    if (ok_) {
      dev->update_texture(stageColour_.get(), colour_);
      if (stageAlpha_) dev->update_texture(stageAlpha_.get(), alpha_);
    }
    stageColour_.reset();
    stageAlpha_.reset();
  }
  colour_ = alpha_ = nullptr;
  return ok_;
}
