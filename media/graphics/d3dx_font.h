// CD3DXFont: a device font that measures and draws one line of text at a rectangle in a colour,
// over the installed-font glyph source. The line is rasterised into a texture and drawn as one
// tinted quad; the texture is a device object the font gives up on device loss and makes again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"

namespace plat {
class Font;
}

// Text format flags the program passes (the values of the window system's DrawText).
constexpr uint32_t kDrawTextSingleLine = 0x20;
constexpr uint32_t kDrawTextCalcRect = 0x400;

// GDI output qualities the font descriptions carry.
constexpr uint8_t kNonAntialiasedQuality = 3;

struct D3DXFontDesc {
  int32_t height = 0;  // > 0 cell height, < 0 em height
  uint32_t width = 0;  // average character width; 0 = the face's own (other widths are not made)
  uint32_t weight = 400;
  uint32_t mipLevels = 1;
  bool italic = false;
  uint8_t charSet = 1;
  uint8_t outputPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[32] = {};  // CP932, NUL-terminated
};

class CD3DXFont {
 public:
  CD3DXFont();
  ~CD3DXFont();
  CD3DXFont(const CD3DXFont&) = delete;
  CD3DXFont& operator=(const CD3DXFont&) = delete;

  // Opens the face and makes the line texture on the device. False (and empty) without a device,
  // for a face that cannot be opened or a device that cannot hold the texture.
  bool Create(CD3D9* device, const D3DXFontDesc& desc);
  void Release();
  // Device objects go on loss and come back on reset (false when that fails or there is no font).
  void OnLostDevice();
  bool OnResetDevice();

  // One line of text (count units, or up to the terminator when count < 0) with its first cell's
  // top-left at rect's top-left, clipped to rect. With kDrawTextCalcRect nothing is drawn and
  // rect's right and bottom become the extent of the line. The result is the height of the line,
  // 0 for no text or no font. Line breaks are not interpreted.
  int DrawTextW(const char16_t* text, int count, plat::Rect* rect, uint32_t format,
                uint32_t colour);
  // The same for CP932 text (count bytes, or up to the terminator when count < 0).
  int DrawTextA(const char* text, int count, plat::Rect* rect, uint32_t format, uint32_t colour);

  plat::Font* GetFont() const { return m_font.get(); }
  // The texture the lines are drawn from (empty while the device is lost).
  const CDD9Texture& GetLineTexture() const { return m_line; }

 private:
  bool MakeLineTexture(int32_t width, int32_t height);

  CD3D9* m_device = nullptr;
  std::unique_ptr<plat::Font> m_font;
  bool m_mono = false;
  CDD9Texture m_line;
  // What the line texture holds, so that the outline copies and the text reuse one raster.
  std::u16string m_rasterText;
  int32_t m_rasterWidth = 0;
  int32_t m_rasterHeight = 0;
  bool m_rasterValid = false;
};

