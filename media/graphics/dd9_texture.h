// CDD9Texture: the program's picture object. A picture larger than the device's largest texture
// is cut into a grid of tiles; devices whose colour format has no alpha get a second, alpha-only
// texture per tile. It remembers where its picture came from so that it can make it again on a
// new device, and carries the drawing state its draws apply.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/max_path.h"
#include "media/graphics/d3d9.h"

class CDD9Surface;
class CKG;
struct DecodedPicture;
struct TextureDrawRequest;

struct TextureTile {
  plat::gpu::Texture* colourTexture = nullptr;
  plat::gpu::Texture* alphaTexture = nullptr;        // null when the colour format carries alpha
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // picture pixels held, right/bottom exclusive
  float uMax = 1.0f, vMax = 1.0f;                    // part of the tile texture the picture fills
};

enum TextureBlendMode : int32_t {
  kTextureBlendAlpha = 0,
  kTextureBlendAdditive = 1,
  kTextureBlendSubtractive = 2,
  kTextureBlendReverseSubtractive = 3,
};

// What a draw of a texture reads besides the pixels of its tiles: the tiles themselves and the
// state that callers set on it. Equal states over unchanged pixels draw the same.
struct TextureDrawState {
  const TextureTile* tiles = nullptr;
  size_t tileCount = 0;
  int32_t width = 0, height = 0, logicalWidth = 0, logicalHeight = 0;
  int32_t columns = 0, rows = 0;
  D3DFORMAT format = plat::gpu::kFormatUnknown;
  int32_t alpha = 0, tintAmount = 0, tintRed = 0, tintGreen = 0, tintBlue = 0;
  uint32_t colourWord = 0;
  int32_t rotation = 0, rotationX = 0, rotationY = 0;
  int32_t filter = 0;
  uint8_t clamped = 0, clipEnabled = 0;
  plat::Rect clipRect;
  float uMax = 0, vMax = 0;

  bool operator==(const TextureDrawState&) const = default;
};

class CDD9Texture {
 public:
  CDD9Texture();
  virtual ~CDD9Texture();
  CDD9Texture(const CDD9Texture&) = delete;
  CDD9Texture& operator=(const CDD9Texture&) = delete;

  bool Create(CD3D9* device, int32_t width, int32_t height, bool withAlphaTexture,
              bool renderTarget, D3DFORMAT format = plat::gpu::kFormatUnknown);
  bool CreateClamped(CD3D9* device, int32_t width, int32_t height, bool withAlphaTexture,
                     bool renderTarget, D3DFORMAT format = plat::gpu::kFormatUnknown);
  bool LoadFromFile(CD3D9* device, const char* member, const char* archive, uint32_t keyColour,
                    bool clamp);
  bool LoadKG(CD3D9* device, const char* member, const char* archive, bool fit);
  bool Restore(CD3D9* device);
  void Release();
  bool CopyFromSurface(CDD9Surface* source, const plat::Rect* sourceRect);
  CDD9Surface* GetSurface(CDD9Surface* out);
  void SetTintAmount(int32_t amount);
  void SetTintColor(int32_t red, int32_t green, int32_t blue);
  void SetClipRect(const plat::Rect* rect);
  TextureDrawState DrawState() const;
  // *error takes the cause when the picture was there but the file could not be written.
  bool SaveAsJpeg(const char* path, std::string* error = nullptr);
  // The picture's pixels (0xXXRRGGBB, rows top to bottom, no padding) read back from the device;
  // false when there is no picture or the device cannot read it.
  bool ReadPixels(std::vector<uint32_t>* pixels, int32_t* width, int32_t* height);
  // The picture's size as drawn: the logical size of a clamped texture, else its own.
  int32_t GetDisplayWidth() const { return clamped ? logicalWidth : width; }
  int32_t GetDisplayHeight() const { return clamped ? logicalHeight : height; }

  bool Draw(const plat::Rect* destination, const plat::Rect* source, bool blend);
  bool DrawBlend(const plat::Rect* destination, const plat::Rect* source, TextureBlendMode mode);
  bool DrawWarped(const int32_t* corners, const plat::Rect* source, TextureBlendMode mode);
  bool DrawMasked(const plat::Rect* destination, const plat::Rect* source, CDD9Texture* mask,
                  int32_t level);

  std::vector<TextureTile> tiles;  // row-major
  CD3D9* device = nullptr;
  int32_t maxTileWidth = 0, maxTileHeight = 0;
  int32_t width = 0, height = 0;
  D3DFORMAT format = plat::gpu::kFormatUnknown;
  int32_t columns = 0, rows = 0;
  int32_t alpha = 255;
  int32_t tintAmount = 0;
  int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
  uint32_t colourWord = 0;
  int32_t rotation = 0;  // 1/256 turns; low byte 0: none
  int32_t rotationX = 0, rotationY = 0;
  uint8_t clamped = 0;
  int32_t logicalWidth = 0, logicalHeight = 0;
  float uMax = 1.0f, vMax = 1.0f;
  int32_t filter = 0;  // 0: automatic
  uint8_t clipEnabled = 0;
  plat::Rect clipRect;
  uint8_t restorable = 0;
  uint8_t fromFile = 0;
  int32_t restoreWidth = 0, restoreHeight = 0;
  uint8_t isKG = 0;
  char memberName[kMaxPath] = {};
  char archiveName[kMaxPath] = {};
  uint32_t keyColour = 0;
  uint8_t withAlphaTexture = 0;
  uint8_t renderTarget = 0;

 private:
  // The four draws in named steps over one request (texture_draw.cpp).
  bool DrawTiles(const TextureDrawRequest& request);
  // The rows of the sheet read here (kg) or decoded ahead (ready, when kg is null). False when
  // not even one row of pixels could be had.
  bool DecodeKGIntoTiles(const CKG* kg, const DecodedPicture* ready, bool fitted);
  // False for a file that does not decode.
  bool DecodeFileIntoTiles(const std::vector<uint8_t>& bytes);
  bool RememberNames(const char* member, const char* archive);
};

// A one-tile texture of width x height in `format` made in `pool`, for pictures the program
// writes itself (glyphs, text lines). It is never restored: its owner makes it again. False
// when the device cannot make it (the device's last result says why).
bool CreateFontTexture(CD3D9* device, CDD9Texture* texture, int32_t width, int32_t height,
                       D3DFORMAT format, plat::gpu::Pool pool);
