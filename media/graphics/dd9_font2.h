// CDD9Font2: text from the font's own glyphs. Each character is rasterised once into a small
// white texture with the coverage as alpha, cached, and drawn as tinted quads.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "foundation/km_font.h"
#include "media/graphics/dd9_font.h"
#include "media/graphics/dd9_texture.h"
#include "platform/font/font.h"

// A glyph with its outline copies and the glyph itself composed into one picture, for the
// outline style it was last drawn in at full opacity: one quad to draw instead of one per copy.
struct OutlinedGlyph {
  std::unique_ptr<CDD9Texture> texture;  // A8R8G8B8; null when nothing shows (a blank glyph)
  plat::Rect box;                        // its place, from the top-left of the character cell
  int32_t copies = 0;
  uint32_t edgeColour = 0;  // 0x00RRGGBB
  uint32_t colour = 0;
  bool valid = false;
};

struct GlyphEntry {
  int32_t advance = 0;
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<CDD9Texture> texture;  // null for a character that measures 0 (nothing drawn)
  OutlinedGlyph outlined;
};

// The A4R4G4B4 texel of coverage v (0..16): white with the coverage as 4-bit alpha, or with
// antialiasing off opaque white from half coverage on. 0 for a texel left transparent.
inline uint16_t GlyphTexel(int v, bool antialias) {
  if (v <= 0) return 0;
  if (antialias) return uint16_t(0x0FFF | (v < 15 ? v : 15) << 12);
  return v >= 8 ? 0xFFFF : 0;
}

class CDD9Font2 : public CDD9Font {
 public:
  CDD9Font2();
  ~CDD9Font2() override;

  // The fourth argument is the antialias flag (on when not 0).
  bool Create(CD3D9* device, const char* face, int32_t height, int32_t antialias) override;
  bool CreateIndirect(CD3D9* device, const KMLogFont* logFont) override;
  void Release() override;
  void OnLostDevice() override;
  bool OnResetDevice() override;
  bool Recreate(CD3D9* device) override;
  void SaveState() override;
  void RestoreState() override;
  int32_t DrawTextA(const char* text, int32_t count, int32_t x, int32_t y) override;
  int32_t DrawTextW(const char16_t* text, int32_t count, int32_t x, int32_t y) override;
  void SetColor(COLORREF colour) override;
  void SetEdgeColor(COLORREF colour) override;
  int32_t GetCharWidth(int32_t code) const override;

  // The cached glyph of a character, made on first use; null when its texture cannot be made.
  GlyphEntry* GetGlyph(char16_t code);
  // The character's extent with the font (0 x 0 without one).
  plat::TextSize MeasureChar(char16_t code) const;
  // The glyph composed with `copies` outline copies in the current colours (made when the style
  // differs from the one it holds); null when it cannot be made.
  const OutlinedGlyph* GetOutlinedGlyph(GlyphEntry& glyph, int32_t copies);

  CD3D9* m_device = nullptr;
  CKMFont m_gdiFont;
  uint8_t m_antialias = 1;
  uint8_t m_savedAntialias = 1;
  std::unordered_map<char16_t, GlyphEntry> m_glyphs;
  bool m_composeFailed = false;  // outlines are drawn copy by copy on this device

 private:
  void EmptyGlyphCache();
};
