// CDD9Font: text through the device font, with an outline of offset copies, a fixed-cell mode,
// colour and alpha and a saved drawing state; and FontHolder, which owns one font of either
// class and forwards to it.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/km_font.h"
#include "media/graphics/d3d9.h"

class CD3DXFont;

using COLORREF = uint32_t;  // 0x00BBGGRR
using D3DCOLOR = uint32_t;  // 0xAARRGGBB

// The outline copies in the order they are drawn; edge level n uses the first 4 x n.
struct EdgeOffset {
  int32_t dx, dy;
};
constexpr EdgeOffset kEdgeOffsets[12] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1},  {-1, -1}, {1, -1},
                                         {-1, 1}, {1, 1}, {0, -2}, {-2, 0}, {2, 0},   {0, 2}};
// How many copies an edge level draws; levels above 3 draw all twelve.
int32_t EdgeCopyCount(int32_t level);

// Text colour words from a COLORREF.
inline uint32_t ColorRefToRgb(COLORREF c) {
  return (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

class CDD9Font {
 public:
  CDD9Font();
  virtual ~CDD9Font();
  CDD9Font(const CDD9Font&) = delete;
  CDD9Font& operator=(const CDD9Font&) = delete;

  // quality: 0 non-antialiased, 1 antialiased, 2 ClearType (CDD9Font2: antialias on when not 0).
  virtual bool Create(CD3D9* device, const char* face, int32_t height, int32_t quality);
  virtual bool CreateIndirect(CD3D9* device, const KMLogFont* logFont);
  virtual void Release();
  virtual void OnLostDevice();
  virtual bool OnResetDevice();
  virtual bool Recreate(CD3D9* device);
  virtual void SaveState();
  virtual void RestoreState();
  // Draws from (x, y) (the top-left of the first cell); the result is the width drawn.
  virtual int32_t DrawTextA(const char* text, int32_t count, int32_t x, int32_t y);
  virtual int32_t DrawTextW(const char16_t* text, int32_t count, int32_t x, int32_t y);
  virtual void SetColor(COLORREF colour);
  virtual void SetAlpha(int32_t alpha);
  virtual void SetEdgeColor(COLORREF colour);
  virtual void SetEdge(bool on, int32_t level);
  virtual int32_t GetCharWidth(int32_t code) const;
  // `ch` points at one CP932 character (one or two bytes).
  virtual int32_t GetCharWidthA(const char* ch) const;
  virtual void SetMonospace(bool monospaced, int32_t cellWidth);
  virtual int32_t GetMonospaceWidth();

  std::unique_ptr<CD3DXFont> m_font;  // always null in CDD9Font2
  D3DCOLOR m_textColour = 0xFFFFFFFFu;
  int32_t m_charWidth = 0;
  int32_t m_height = 0;
  int32_t m_spaceWidth = 0;
  int32_t m_alpha = 255;
  uint32_t m_colour = 0xFFFFFF;
  D3DCOLOR m_edgeColour = 0x00FFFFFF;
  uint8_t m_edge = 0;
  int32_t m_edgeLevel = 1;
  uint8_t m_monospaced = 0;
  int32_t m_cellWidth = 0;
  int32_t m_savedAlpha = 255;
  uint32_t m_savedColour = 0xFFFFFF;
  D3DCOLOR m_savedEdgeColour = 0x00FFFFFF;
  uint8_t m_savedEdge = 0;
  uint8_t m_savedMonospaced = 0;
  int32_t m_savedCellWidth = 0;
  char m_faceName[64] = {};     // CP932
  int32_t m_createdHeight = 0;  // 0: not made by Create, so never made again
  int32_t m_quality = 1;

 private:
  int32_t MeasureSpace(const KMLogFont& logFont) const;
  void ReleaseFont();
  // DrawTextA and DrawTextW: one body for both kinds of text.
  template <typename Char>
  int32_t DrawLine(const Char* text, int32_t count, int32_t x, int32_t y);
};

class FontHolder {
 public:
  FontHolder();
  ~FontHolder();
  FontHolder(const FontHolder&) = delete;
  FontHolder& operator=(const FontHolder&) = delete;

  // Makes the font: the own-glyph class when m_useGlyphFont is set, else the device-font class,
  // falling back to the own-glyph class when that cannot be made.
  bool Create(CD3D9* device, const char* face, int32_t height, int32_t quality);
  void Destroy();

  void Release();
  int32_t DrawTextW(const char16_t* text, int32_t count, int32_t x, int32_t y);
  void SetColor(COLORREF colour);
  void SetAlpha(int32_t alpha);
  void SetEdgeColor(COLORREF colour);
  void SetEdge(bool on, int32_t level);
  int32_t GetCharWidth(int32_t code) const;
  void SetMonospace(bool monospaced, int32_t cellWidth);
  int32_t GetMonospaceWidth();
  bool Recreate(CD3D9* device);
  void SaveState();
  void RestoreState();

  CDD9Font* m_fontObject = nullptr;  // owned, either class
  uint32_t m_useGlyphFont = 0;
  int32_t m_height = 0;
};
