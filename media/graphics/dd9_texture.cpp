// CDD9Texture: creation and tiling, loading from image files, KG images and surfaces, release and
// restore, the drawing-state setters, and the one-tile textures the fonts write themselves.
#include "media/graphics/dd9_texture.h"
#include "foundation/max_path.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/jpeg.h"
#include "foundation/kg.h"
#include "foundation/surface.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/picture_loader.h"
#include "media/graphics/pixel_convert.h"
#include "platform/image/image.h"

using namespace plat::gpu;

namespace {

int32_t pow2_at_least(int32_t v) {
  int32_t p = 2;
  while (p < v && p < (1 << 30)) p <<= 1;
  return p;
}

int32_t pow2_at_most(int32_t v) {
  if (v < 2) return 1;
  int32_t p = 1;
  while (p <= v / 2) p <<= 1;
  return p;
}

// One tile texture; an out-of-video-memory failure is tried once more in the managed pool.
HRESULT make_texture(CD3D9* dev, int32_t w, int32_t h, uint32_t usage, D3DFORMAT format, Pool pool,
                     Texture** out) {
  HRESULT hr =
      dev->GetDevice()->create_texture(uint32_t(w), uint32_t(h), 1, usage, format, pool, out);
  dev->m_lastResult = hr;
  if (hr == kOutOfVideoMemory) {
    hr = dev->GetDevice()->create_texture(uint32_t(w), uint32_t(h), 1, usage, format, kPoolManaged,
                                          out);
    dev->m_lastResult = hr;
  }
  if (failed(hr)) *out = nullptr;
  return hr;
}

bool fits_name(const char* s) {
  return !s || std::strlen(s) < kMaxPath;
}

}  // namespace

bool CreateFontTexture(CD3D9* dev, CDD9Texture* tex, int32_t w, int32_t h, D3DFORMAT format,
                       Pool pool) {
  if (!dev || !dev->GetDevice() || !tex || !tex->tiles.empty() || w < 1 || h < 1) return false;
  AdapterRecord rec;
  const uint32_t caps = dev->GetAdapterRecord(dev->GetAdapter(), &rec) ? rec.caps.texture_caps : 0;
  int32_t tw = w, th = h;
  if (caps & kTextureCapsPow2) {
    tw = pow2_at_least(w);
    th = pow2_at_least(h);
  }
  if (caps & kTextureCapsSquareOnly) tw = th = std::max(tw, th);
  if (uint32_t(tw) > dev->GetMaxTextureWidth() || uint32_t(th) > dev->GetMaxTextureHeight())
    return false;
  Texture* t = nullptr;
  const HRESULT hr =
      dev->GetDevice()->create_texture(uint32_t(tw), uint32_t(th), 1, 0, format, pool, &t);
  dev->m_lastResult = hr;
  if (failed(hr) || !t) return false;

  TextureTile tile;
  tile.colourTexture = t;
  tile.right = w;
  tile.bottom = h;
  tile.uMax = tw == w ? 1.0f : float(w) / float(tw);
  tile.vMax = th == h ? 1.0f : float(h) / float(th);
  tex->tiles.assign(1, tile);
  tex->device = dev;
  tex->maxTileWidth = int32_t(std::min<uint32_t>(dev->GetMaxTextureWidth(), 1u << 30));
  tex->maxTileHeight = int32_t(std::min<uint32_t>(dev->GetMaxTextureHeight(), 1u << 30));
  tex->width = tex->logicalWidth = w;
  tex->height = tex->logicalHeight = h;
  tex->clamped = 0;
  tex->format = format;
  tex->columns = tex->rows = 1;
  tex->uMax = tile.uMax;
  tex->vMax = tile.vMax;
  tex->restorable = 0;
  tex->fromFile = 0;
  tex->clipEnabled = 0;
  return true;
}

CDD9Texture::CDD9Texture() = default;

CDD9Texture::~CDD9Texture() {
  Release();
}

void CDD9Texture::Release() {
  for (TextureTile& t : tiles) {
    if (t.colourTexture) t.colourTexture->release();
    if (t.alphaTexture) t.alphaTexture->release();
  }
  tiles.clear();
  width = height = 0;
  format = kFormatUnknown;
  columns = rows = 0;
  filter = 0;
  clipEnabled = 0;
}

bool CDD9Texture::Create(CD3D9* dev, int32_t w, int32_t h, bool withAlpha, bool asRenderTarget,
                         D3DFORMAT fmt) {
  if (!dev || !dev->GetDevice() || !tiles.empty()) return false;
  clamped = 0;
  logicalWidth = w;
  logicalHeight = h;
  Release();
  maxTileWidth = int32_t(std::min<uint32_t>(dev->GetMaxTextureWidth(), 1u << 30));
  maxTileHeight = int32_t(std::min<uint32_t>(dev->GetMaxTextureHeight(), 1u << 30));
  restorable = 0;
  if (w < 1 || h < 1 || maxTileWidth < 1 || maxTileHeight < 1) return false;

  D3DFORMAT colourFormat = fmt != kFormatUnknown ? fmt : dev->GetTextureFormat();
  D3DFORMAT alphaFormat = withAlpha ? dev->GetAlphaTextureFormat() : kFormatUnknown;
  // While the device is being made (its scaling target) no record is in use yet; the device's
  // own caps then say the same.
  AdapterRecord rec;
  Caps deviceCaps;
  uint32_t caps = 0;
  if (dev->GetAdapterRecord(dev->GetAdapter(), &rec))
    caps = rec.caps.texture_caps;
  else if (!failed(dev->GetDevice()->get_device_caps(&deviceCaps)))
    caps = deviceCaps.texture_caps;
  const bool pow2 = (caps & kTextureCapsPow2) != 0;
  const bool square = (caps & kTextureCapsSquareOnly) != 0;
  uint32_t usage = 0;
  Pool pool = dev->m_managedPool ? kPoolManaged : kPoolDefault;
  if (asRenderTarget) {
    colourFormat = dev->GetDisplayFormat();
    usage = kUsageRenderTarget;
    pool = kPoolDefault;
    alphaFormat = kFormatUnknown;
  }

  int32_t tileW, tileH, cols, rws;
  float singleU = 1.0f, singleV = 1.0f;
  if (w <= maxTileWidth && h <= maxTileHeight) {
    tileW = w;
    tileH = h;
    if (pow2) {
      tileW = pow2_at_least(w);
      tileH = pow2_at_least(h);
    }
    if (square) tileW = tileH = std::max(tileW, tileH);
    singleU = tileW == w ? 1.0f : float(w) / float(tileW);
    singleV = tileH == h ? 1.0f : float(h) / float(tileH);
    cols = rws = 1;
  } else {
    tileW = maxTileWidth;
    tileH = maxTileHeight;
    if (pow2) {
      tileW = pow2_at_most(tileW);
      tileH = pow2_at_most(tileH);
    }
    if (square) tileW = tileH = std::max(tileW, tileH);
    cols = int32_t((int64_t(w) + tileW - 1) / tileW);
    rws = int32_t((int64_t(h) + tileH - 1) / tileH);
  }

  // The tiles together are held to the limit of a decoded picture: a picture one pixel high but
  // wider than a tile still takes whole tiles, so the grid is counted, not the picture.
  if (uint64_t(cols) * uint64_t(rws) * uint64_t(tileW) * uint64_t(tileH) * 4 > plat::kMaxImageBytes)
    return false;
  std::vector<TextureTile> made;
  made.reserve(size_t(cols) * size_t(rws));
  bool ok = true;
  for (int32_t r = 0; r < rws && ok; ++r) {
    for (int32_t c = 0; c < cols && ok; ++c) {
      TextureTile t;
      if (failed(make_texture(dev, tileW, tileH, usage, colourFormat, pool, &t.colourTexture))) {
        ok = false;
        break;
      }
      if (alphaFormat != kFormatUnknown &&
          failed(make_texture(dev, tileW, tileH, 0, alphaFormat, pool, &t.alphaTexture))) {
        t.colourTexture->release();
        ok = false;
        break;
      }
      if (cols == 1 && rws == 1) {
        t.right = w;
        t.bottom = h;
        t.uMax = singleU;
        t.vMax = singleV;
      } else {
        t.left = c * tileW;
        t.top = r * tileH;
        t.right = std::min(t.left + tileW, w);
        t.bottom = std::min(t.top + tileH, h);
        t.uMax = t.right - t.left == tileW ? 1.0f : float(t.right - t.left) / float(tileW);
        t.vMax = t.bottom - t.top == tileH ? 1.0f : float(t.bottom - t.top) / float(tileH);
      }
      made.push_back(t);
    }
  }
  if (!ok) {
    for (TextureTile& t : made) {
      t.colourTexture->release();
      if (t.alphaTexture) t.alphaTexture->release();
    }
    clipEnabled = 0;
    return false;
  }
  tiles = std::move(made);
  uMax = singleU;
  vMax = singleV;
  format = colourFormat;
  width = w;
  height = h;
  columns = cols;
  rows = rws;
  device = dev;
  restoreWidth = w;
  restoreHeight = h;
  withAlphaTexture = withAlpha;
  renderTarget = asRenderTarget;
  fromFile = 0;
  restorable = 1;
  clipEnabled = 0;
  return true;
}

bool CDD9Texture::CreateClamped(CD3D9* dev, int32_t w, int32_t h, bool withAlpha,
                                bool asRenderTarget, D3DFORMAT fmt) {
  if (!dev) return false;
  const int64_t mw = dev->GetMaxTextureWidth(), mh = dev->GetMaxTextureHeight();
  if (w <= mw && h <= mh) return Create(dev, w, h, withAlpha, asRenderTarget, fmt);
  if (!Create(dev, int32_t(std::min<int64_t>(w, mw)), int32_t(std::min<int64_t>(h, mh)), withAlpha,
              asRenderTarget, fmt))
    return false;
  clamped = 1;
  logicalWidth = w;
  logicalHeight = h;
  return true;
}

bool CDD9Texture::RememberNames(const char* member, const char* archive) {
  if (!fits_name(member) || !fits_name(archive)) return false;
  char m[kMaxPath] = {}, a[kMaxPath] = {};
  if (member) std::strcpy(m, member);
  if (archive) std::strcpy(a, archive);
  std::memcpy(memberName, m, sizeof m);
  std::memcpy(archiveName, a, sizeof a);
  return true;
}

// A picture that fills one lockable tile exactly is decoded straight into it; any other goes
// through a decoded copy in system memory that each tile takes its part of, unscaled (a padded
// or last-column tile is larger than the part of the picture it holds).
bool CDD9Texture::DecodeFileIntoTiles(const std::vector<uint8_t>& bytes) {
  CD3D9* dev = device;
  SurfaceDesc desc;
  if (device->m_managedPool && !clamped && tiles.size() == 1 && tiles[0].colourTexture &&
      !failed(tiles[0].colourTexture->get_level_desc(0, &desc)) && int32_t(desc.width) == width &&
      int32_t(desc.height) == height) {
    Surface* level = nullptr;
    HRESULT hr = tiles[0].colourTexture->get_surface_level(0, &level);
    if (!failed(hr)) {
      hr = load_surface_from_memory(level, bytes.data(), bytes.size());
      level->release();
    }
    dev->m_lastResult = hr;
    return !failed(hr);
  }
  ImageInfo info;
  if (failed(image_info_from_memory(bytes.data(), bytes.size(), &info))) return false;
  CDD9Surface decoded;
  if (!decoded.CreateOffscreen(dev, int32_t(info.width), int32_t(info.height),
                               dev->GetTextureFormat(), true))
    return false;
  const HRESULT loaded = load_surface_from_memory(decoded.GetSurface(), bytes.data(), bytes.size());
  if (failed(loaded)) {
    dev->m_lastResult = loaded;
    return false;
  }
  for (TextureTile& t : tiles) {
    Surface* level = nullptr;
    const HRESULT hr = t.colourTexture->get_surface_level(0, &level);
    if (failed(hr)) {
      dev->m_lastResult = hr;
      continue;
    }
    const plat::Rect tileRect{t.left, t.top, t.right, t.bottom};
    if (dev->m_managedPool) {
      CDD9Surface target;
      if (target.Attach(dev, level)) {
        const plat::Rect to{0, 0, t.right - t.left, t.bottom - t.top};
        target.CopyLocked(&to, &decoded, &tileRect, 0);
        target.Detach();
      }
    } else {
      dev->GetDevice()->update_surface(decoded.GetSurface(), &tileRect, level, nullptr);
    }
    level->release();
  }
  return true;
}

bool CDD9Texture::LoadFromFile(CD3D9* dev, const char* member, const char* archive, uint32_t key,
                               bool clamp) {
  if (!dev || !dev->GetDevice() || !tiles.empty()) return false;
  Release();
  restorable = 0;
  if (!member || !fits_name(member) || !fits_name(archive)) return false;
  // The decoder checks the header against its limits before anything is allocated and fails a
  // corrupt or truncated file, so user files (thumbnails) cannot make it read or allocate more
  // than the picture they state.
  std::vector<uint8_t> bytes;
  if (!ReadArchiveMember(member, archive ? archive : "", &bytes)) return false;
  ImageInfo info;
  HRESULT hr = image_info_from_memory(bytes.data(), bytes.size(), &info);
  if (failed(hr)) {
    dev->m_lastResult = hr;
    return false;
  }
  const int32_t w = int32_t(info.width), h = int32_t(info.height);
  if (!dev->PictureFits(w, h)) return false;
  if (!(clamp ? CreateClamped(dev, w, h, false, false) : Create(dev, w, h, false, false)))
    return false;
  if (!DecodeFileIntoTiles(bytes)) {
    Release();
    restorable = 0;
    return false;
  }
  RememberNames(member, archive);
  keyColour = key;
  fromFile = 1;
  isKG = 0;
  restorable = 1;
  clipEnabled = 0;
  return true;
}

// The rows go from the file's runs into the tiles one at a time: no decoded copy of the picture
// is held beside its texture. A tile whose pixels are A8R8G8B8 words and that spans the whole
// picture takes its rows straight from the decoder; others through one row of pixels. Rows that
// overrun their data end transparent; the picture still loads. A sheet decoded ahead gives the
// same rows from its copy.
bool CDD9Texture::DecodeKGIntoTiles(const CKG* kg, const DecodedPicture* ready, bool fitted) {
  const int32_t iw = kg ? kg->width : int32_t(ready->width);
  const int32_t ih = kg ? kg->height : int32_t(ready->height);
  auto decode_row = [&](int32_t sy, uint32_t* out) {
    if (kg) {
      KGDecodeRow(kg->rowData, kg->dataSize, kg->GetRowOffset(sy), uint32_t(iw), out);
    } else {
      std::memcpy(out, ready->bytes.data() + size_t(sy) * ready->pitch, size_t(iw) * 4);
    }
  };
  // A fitted picture larger than its texture keeps every (ih / bh)th row and (iw / bw)th column.
  int32_t bw = iw, bh = ih;
  if (fitted && (width < iw || height < ih)) {
    bw = std::min(width, iw);
    bh = std::min(height, ih);
  }
  std::unique_ptr<uint32_t[]> row(new (std::nothrow) uint32_t[size_t(iw)]);
  if (!row) return false;
  const size_t perRow = size_t(std::max(columns, 1));
  std::vector<TileWriter> writers(perRow);
  for (size_t first = 0; first < tiles.size(); first += perRow) {
    const size_t count = std::min(perRow, tiles.size() - first);
    for (size_t i = 0; i < count; ++i) {
      const TextureTile& t = tiles[first + i];
      if (t.colourTexture) writers[i].Open(device, t.colourTexture, t.alphaTexture);
    }
    const TextureTile& head = tiles[first];
    for (int32_t y = head.top; y < head.bottom; ++y) {
      const int32_t sy = ih > bh ? int32_t(int64_t(y) * ih / bh) : y;
      uint32_t* direct = count == 1 && head.left == 0 && head.right == iw && bw == iw
                             ? writers[0].DirectRow(y - head.top)
                             : nullptr;
      if (direct) {
        decode_row(sy, direct);
        continue;
      }
      decode_row(sy, row.get());
      // In place: every kept column lies at or after the place it moves to.
      if (bw < iw)
        for (int32_t x = 0; x < bw; ++x) row[size_t(x)] = row[size_t(int64_t(x) * iw / bw)];
      for (size_t i = 0; i < count; ++i) {
        const TextureTile& t = tiles[first + i];
        writers[i].WriteRow(y - t.top, row.get() + t.left, t.right - t.left);
      }
    }
    for (size_t i = 0; i < count; ++i) writers[i].Close();
  }
  return true;
}

bool CDD9Texture::LoadKG(CD3D9* dev, const char* member, const char* archive, bool fit) {
  Release();
  restorable = 0;
  if (!dev || !dev->GetDevice() || !member || !fits_name(member) || !fits_name(archive))
    return false;
  // A sheet the loader decoded ahead needs only its tiles here; one it could not read is read
  // again below, for the failure the frame has always met.
  DecodedPicture ready;
  const bool decoded = CPictureLoader::Take(member, archive, &ready, PictureKind::kKG);
  CKG kg;
  if (!decoded && !kg.Load(member, archive ? archive : "")) return false;
  const int32_t iw = decoded ? int32_t(ready.width) : kg.width;
  const int32_t ih = decoded ? int32_t(ready.height) : kg.height;
  // Sizes up to 65535 x 65535 would need 16 GiB: the picture's size is counted in 64 bits and
  // held to the limit every decoded picture of the program keeps.
  const uint64_t bytes = uint64_t(iw) * uint64_t(ih) * 4;
  if (bytes > plat::kMaxImageBytes || !dev->PictureFits(iw, ih)) return false;
  const bool fitted = fit || dev->m_singleTexture;
  if (!(fitted ? CreateClamped(dev, iw, ih, true, false) : Create(dev, iw, ih, true, false)))
    return false;
  if (!DecodeKGIntoTiles(decoded ? nullptr : &kg, &ready, fitted)) {
    Release();
    restorable = 0;
    return false;
  }
  // The file's bytes go as soon as the tiles hold the picture, before anything else is loaded.
  kg.Free();
  clipEnabled = 0;
  RememberNames(member, archive);
  fromFile = 1;
  isKG = 1;
  restorable = 1;
  return true;
}

bool CDD9Texture::Restore(CD3D9* dev) {
  if (!restorable) return false;
  if (fromFile) {
    char m[kMaxPath], a[kMaxPath];
    std::memcpy(m, memberName, sizeof m);
    std::memcpy(a, archiveName, sizeof a);
    if (isKG) return LoadKG(dev, m, a, false);
    return LoadFromFile(dev, m, a, keyColour, false);
  }
  return Create(dev, restoreWidth, restoreHeight, withAlphaTexture != 0, renderTarget != 0);
}

bool CDD9Texture::CopyFromSurface(CDD9Surface* source, const plat::Rect* sourceRect) {
  if (tiles.empty() || !source || !source->GetSurface() || !device) return false;
  const int32_t sw = int32_t(source->GetWidth()), sh = int32_t(source->GetHeight());
  const plat::Rect sr = sourceRect ? *sourceRect : plat::Rect{0, 0, sw, sh};
  if (!clamped) {
    bool ok = true;
    for (TextureTile& t : tiles) {
      const plat::Rect in{std::max(t.left, 0), std::max(t.top, 0), std::min(t.right, sw),
                          std::min(t.bottom, sh)};
      if (in.left >= in.right || in.top >= in.bottom) continue;
      Surface* level = nullptr;
      if (failed(t.colourTexture->get_surface_level(0, &level))) continue;
      CDD9Surface target;
      const bool attached = target.Attach(device, level);
      level->release();
      if (!attached) {
        ok = false;
        continue;
      }
      ok &= target.CopyFrom(in.left - t.left, in.top - t.top, source, &in);
      target.Detach();
    }
    return ok;
  }
  const int32_t dw = width < logicalWidth ? int32_t(int64_t(width) * sw / logicalWidth) : sw;
  const int32_t dh = height < logicalHeight ? int32_t(int64_t(height) * sh / logicalHeight) : sh;
  const plat::Rect dr{0, 0, dw, dh};
  CDD9Surface target;
  if (!GetSurface(&target)) return false;
  const bool ok = target.StretchFrom(&dr, source, &sr, kFilterNone);
  target.Detach();
  return ok;
}

CDD9Surface* CDD9Texture::GetSurface(CDD9Surface* out) {
  if (!device || !device->GetDevice() || tiles.empty() || !out || !tiles[0].colourTexture)
    return nullptr;
  Surface* level = nullptr;
  const HRESULT hr = tiles[0].colourTexture->get_surface_level(0, &level);
  if (failed(hr)) {
    device->m_lastResult = hr;
    return nullptr;
  }
  const bool ok = out->Attach(device, level);
  level->release();
  return ok ? out : nullptr;
}

void CDD9Texture::SetTintAmount(int32_t amount) {
  tintAmount = amount;
  colourWord = uint32_t(amount) << 24 | (uint32_t(tintRed) & 255) << 16 |
               (uint32_t(tintGreen) & 255) << 8 | (uint32_t(tintBlue) & 255);
}

void CDD9Texture::SetTintColor(int32_t red, int32_t green, int32_t blue) {
  tintRed = red;
  tintGreen = green;
  tintBlue = blue;
  SetTintAmount(tintAmount);
}

TextureDrawState CDD9Texture::DrawState() const {
  TextureDrawState s;
  s.tiles = tiles.data();
  s.tileCount = tiles.size();
  s.width = width;
  s.height = height;
  s.logicalWidth = logicalWidth;
  s.logicalHeight = logicalHeight;
  s.columns = columns;
  s.rows = rows;
  s.format = format;
  s.alpha = alpha;
  s.tintAmount = tintAmount;
  s.tintRed = tintRed;
  s.tintGreen = tintGreen;
  s.tintBlue = tintBlue;
  s.colourWord = colourWord;
  s.rotation = rotation;
  s.rotationX = rotationX;
  s.rotationY = rotationY;
  s.filter = filter;
  s.clamped = clamped;
  s.clipEnabled = clipEnabled;
  s.clipRect = clipRect;
  s.uMax = uMax;
  s.vMax = vMax;
  return s;
}

void CDD9Texture::SetClipRect(const plat::Rect* rect) {
  if (!rect) {
    clipEnabled = 0;
    return;
  }
  clipRect = *rect;
  clipEnabled = 1;
}

bool CDD9Texture::ReadPixels(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height) {
  if (!pixels || !width || !height) return false;
  CDD9Surface level;
  if (!GetSurface(&level)) return false;
  const int32_t w = int32_t(level.GetWidth()), h = int32_t(level.GetHeight());
  if (w < 1 || h < 1) return false;
  CDD9Surface copy;
  if (!copy.CreateOffscreen(device, w, h, kFormatX8R8G8B8, true)) return false;
  const HRESULT hr =
      device->GetDevice()->get_render_target_data(level.GetSurface(), copy.GetSurface());
  if (failed(hr)) {
    device->m_lastResult = hr;
    return false;
  }
  if (!copy.Lock(nullptr, kLockReadOnly)) return false;
  pixels->resize(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    std::memcpy(pixels->data() + size_t(y) * size_t(w),
                copy.GetBits() + size_t(y) * size_t(copy.GetPitch()), size_t(w) * 4);
  copy.Unlock();
  *width = w;
  *height = h;
  return true;
}

bool CDD9Texture::SaveAsJpeg(const char* path, std::string* error) {
  if (!path) return false;
  CDD9Surface level;
  if (!GetSurface(&level)) return false;
  const int32_t w = int32_t(level.GetWidth()), h = int32_t(level.GetHeight());
  if (w < 1 || h < 1) return false;
  // The encoder reads the render target's rows where they lie: a save makes no copy of the
  // screen, and only an X8R8G8B8 picture is written, as a read-back copy of that format would.
  if (level.GetFormat() != kFormatX8R8G8B8) {
    device->m_lastResult = kInvalidCall;
    return false;
  }
  bool ok = false;
  const HRESULT hr = device->GetDevice()->read_render_target(
      level.GetSurface(), [&](const uint8_t* rows, uint32_t pitch) {
        const CSurfaceBitmap bitmap{reinterpret_cast<const uint32_t*>(rows), w, h, int(pitch / 4)};
        ok = SaveJpeg(&bitmap, path, error);
      });
  if (failed(hr)) {
    device->m_lastResult = hr;
    return false;
  }
  return ok;
}
