// CKMFont: an installed font chosen by face name and height for the program's character set,
// with an 8-bit coverage bitmap sized to it into which glyphs are rendered.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/km_string.h"

namespace plat {
class Font;
}

// GDI character sets the program names.
constexpr int kDefaultCharset = 1;
constexpr int kShiftJisCharset = 128;
constexpr int kHangulCharset = 129;
constexpr int kGb2312Charset = 134;
constexpr int kChineseBig5Charset = 136;

constexpr int kFontWeightNormal = 400;
constexpr int kAntialiasedQuality = 4;
constexpr int kMaxFaceNameBytes = 31;

// The description a font is made from (the fields of a GDI logical font). A negative height is
// the em height, a positive one the cell height.
struct KMLogFont {
  int32_t height;
  int32_t width;
  int32_t escapement;
  int32_t orientation;
  int32_t weight;
  uint8_t italic;
  uint8_t underline;
  uint8_t strikeOut;
  uint8_t charSet;
  uint8_t outPrecision;
  uint8_t clipPrecision;
  uint8_t quality;
  uint8_t pitchAndFamily;
  char faceName[kMaxFaceNameBytes + 1];  // CP932, NUL-terminated
};

// The character set of the ANSI code page; the program's ANSI code page is 932.
int GetCharsetForACP(unsigned codePage = 932);

class CKMFont {
 public:
  CKMFont();
  virtual ~CKMFont();
  CKMFont(const CKMFont&) = delete;
  CKMFont& operator=(const CKMFont&) = delete;

  // A face of CP932 name `face` (at most 31 bytes; a longer name is refused, never cut) whose
  // cell height is `height` pixels. False (and empty) for no face or a height below 1.
  bool Create(const char* face, int height);
  // The same from a whole description; its height must not be 0.
  bool CreateIndirect(const KMLogFont* logFont);
  void Destroy();
  // (Re)makes the glyph bitmap for the current size: side x side zero bytes, side =
  // ((2 x size + 35) / 32) x 32.
  void CreateGlyphBitmap();

  // The glyph source (metrics, extents, coverage bitmaps); NULL when not created.
  plat::Font* GetFont() const { return m_font.get(); }

  CKMString m_faceName;
  int m_size;
  int m_size2;
  KMLogFont m_logFont;
  uint8_t* m_glyphBits;  // NULL without a glyph bitmap
  int m_glyphStride;     // bytes per row
  int m_glyphSide;       // pixels per side

 private:
  bool Make(const KMLogFont& logFont);

  std::unique_ptr<plat::Font> m_font;
  std::vector<uint8_t> m_glyphStore;
};
