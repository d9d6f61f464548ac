// CDD9Font over the device font, and FontHolder's choice of class and forwarding.
#include "media/graphics/dd9_font.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/text_codes.h"
#include "media/graphics/d3dx_font.h"
#include "media/graphics/dd9_font2.h"
#include "platform/font/font.h"
#include "platform/text/text.h"

namespace {

// What the device font is given for a face when no description is: a normal weight at the
// default character set.
constexpr uint8_t kDefaultCharsetValue = 1;

// The first count units (count < 0: up to the terminator) are all spaces; n receives the count.
template <typename Char>
bool AllSpaces(const Char* text, int32_t count, int32_t* n) {
  int32_t len = 0;
  if (count < 0) {
    while (text[len]) ++len;
  } else {
    len = count;
  }
  *n = len;
  // Empty text also passes as all spaces, with a length of 0.
  for (int32_t i = 0; i < len; ++i)
    if (text[i] != Char(' ')) return false;  // also stops at a terminator inside count
  return true;
}

}  // namespace

// Each level adds four copies, up to three levels: level 2 gives 8 and level 7 is held at 12.
// DrawLine uses the result as its bound when indexing kEdgeOffsets.
int32_t EdgeCopyCount(int32_t level) {
  return std::clamp(level, 0, 3) * 4;
}

CDD9Font::CDD9Font() = default;

CDD9Font::~CDD9Font() {
  ReleaseFont();
}

void CDD9Font::ReleaseFont() {
  m_font.reset();
}

// The advance of a space with a font of the same face at an em height of the height (half the
// height when that font cannot be made).
int32_t CDD9Font::MeasureSpace(const KMLogFont& lf) const {
  plat::FontRequest request;
  request.face = plat::cp932_to_utf8(lf.faceName);
  request.height = lf.height;
  request.weight = lf.weight > 0 ? lf.weight : 400;
  request.italic = lf.italic != 0;
  request.charset = lf.charSet;
  // The fallback reads m_charWidth, so callers must set it before they measure.
  if (request.height == 0 || (request.face.empty() && lf.faceName[0])) return m_charWidth / 2;
  std::unique_ptr<plat::Font> gdi = plat::Font::open(request);
  if (!gdi) return m_charWidth / 2;
  return gdi->advance(U' ');
}

// Stores the sizes, face and quality that Recreate needs, opens the device font, then measures the
// space. The metrics are filled in even when the font could not be made; the result tells whether
// it was.
bool CDD9Font::Create(CD3D9* device, const char* face, int32_t height, int32_t quality) {
  m_quality = quality;
  if (!device || !face || height == 0) return false;
  ReleaseFont();
  m_charWidth = m_height = height;
  // The pointers are compared, not the text, because copying a buffer onto itself with strncpy is
  // undefined.
  if (face != m_faceName) {  // Recreate passes the remembered face itself
    std::strncpy(m_faceName, face, sizeof m_faceName - 1);
    m_faceName[sizeof m_faceName - 1] = 0;
  }
  m_createdHeight = height;

  D3DXFontDesc desc;
  desc.height = height;
  desc.width = 0;
  desc.weight = 400;
  desc.mipLevels = 1;
  desc.italic = false;
  desc.charSet = kDefaultCharsetValue;
  desc.outputPrecision = 0;
  // Quality 0 becomes 3, kNonAntialiasedQuality, which makes CD3DXFont rasterise in mono; quality
  // 1 becomes 4 and gives grey levels.
  desc.quality = uint8_t(quality + 3);
  desc.pitchAndFamily = 0;
  // A face that does not fit the description is refused rather than cut to another name.
  const bool fits = std::strlen(face) < sizeof desc.faceName;
  if (fits) std::strcpy(desc.faceName, face);
  m_font = std::make_unique<CD3DXFont>();
  bool made = fits && m_font->Create(device, desc);
  if (!made && fits) {
    desc.width = uint32_t(height / 2);
    made = m_font->Create(device, desc);
  }
  if (!made) ReleaseFont();

  KMLogFont lf;
  std::memset(&lf, 0, sizeof lf);
  // Negative means em height, while the positive value in desc means cell height.
  lf.height = -height;
  lf.weight = 400;
  lf.charSet = kDefaultCharsetValue;
  lf.quality = kAntialiasedQuality;
  // The zeroed structure keeps a cut name terminated.
  std::strncpy(lf.faceName, face, sizeof lf.faceName - 1);
  m_spaceWidth = MeasureSpace(lf);
  m_cellWidth = height;
  return m_font != nullptr;
}

// Takes the description as given and does not record a face, height or quality for Recreate.
bool CDD9Font::CreateIndirect(CD3D9* device, const KMLogFont* lf) {
  if (!device || !lf) return false;
  ReleaseFont();
  D3DXFontDesc desc;
  desc.height = lf->height;
  // Negative widths and weights become 0, as the unsigned fields would otherwise turn them into
  // huge values. CD3DXFont reads weight 0 as 400.
  desc.width = uint32_t(std::max(lf->width, 0));
  desc.weight = uint32_t(std::max(lf->weight, 0));
  desc.mipLevels = 0;  // as many as the device likes: a line texture has one
  desc.italic = lf->italic != 0;
  desc.charSet = lf->charSet;
  desc.outputPrecision = lf->outPrecision;
  desc.quality = lf->quality;
  desc.pitchAndFamily = lf->pitchAndFamily;
  // Copies 31 bytes; the last one stays 0 from the initialiser, so the name is always terminated.
  std::memcpy(desc.faceName, lf->faceName, sizeof desc.faceName - 1);
  m_charWidth = lf->width;
  m_height = lf->height;
  m_spaceWidth = MeasureSpace(*lf);
  m_cellWidth = lf->height;
  m_font = std::make_unique<CD3DXFont>();
  if (!m_font->Create(device, desc)) ReleaseFont();
  return m_font != nullptr;
}

// Keeps the remembered face and height, so Recreate still works afterwards.
void CDD9Font::Release() {
  ReleaseFont();
  m_charWidth = 0;
  m_height = 0;
  m_textColour = 0xFFFFFFFFu;
}

void CDD9Font::OnLostDevice() {
  if (m_font) m_font->OnLostDevice();
}

bool CDD9Font::OnResetDevice() {
  return m_font ? m_font->OnResetDevice() : false;
}

// Repeats the last Create. A height of 0 means there has been none to repeat.
bool CDD9Font::Recreate(CD3D9* device) {
  if (m_createdHeight == 0) return false;
  return Create(device, m_faceName, m_createdHeight, m_quality);
}

// There is one saved set, so a second call overwrites the first and pairs cannot be nested.
void CDD9Font::SaveState() {
  m_savedAlpha = m_alpha;
  m_savedColour = m_colour;
  m_savedEdgeColour = m_edgeColour;
  m_savedEdge = m_edge;
  m_savedMonospaced = m_monospaced;
  m_savedCellWidth = m_cellWidth;
}

void CDD9Font::RestoreState() {
  m_alpha = m_savedAlpha;
  m_colour = m_savedColour;
  m_edgeColour = m_savedEdgeColour;
  m_edge = m_savedEdge;
  m_monospaced = m_savedMonospaced;
  m_cellWidth = m_savedCellWidth;
  // The packed colour is derived from alpha and colour, so it is rebuilt rather than saved.
  m_textColour = uint32_t(m_alpha) << 24 | m_colour;
}

// The line through the device font: measured first, then each edge copy, then the text on top.
template <typename Char>
int32_t CDD9Font::DrawLine(const Char* text, int32_t count, int32_t x, int32_t y) {
  if (!m_font || !text) return 0;
  int32_t n = 0;
  // A run of spaces has nothing to draw and only advances: three spaces of width 8 return 24.
  if (text[0] == Char(' ') && AllSpaces(text, count, &n)) return n * m_spaceWidth;
  const auto draw = [&](plat::Rect* r, uint32_t format, uint32_t colour) {
    if constexpr (sizeof(Char) == 1)
      return m_font->DrawTextA(text, count, r, format, colour);
    else
      return m_font->DrawTextW(text, count, r, format, colour);
  };
  // The width of 1 is a placeholder; the measuring call replaces the right and bottom edges.
  plat::Rect r{x, y, x + 1, y + m_height};
  // A zero height means there is nothing to draw, or that the text could not be converted.
  if (draw(&r, kDrawTextCalcRect | kDrawTextSingleLine, m_textColour) == 0) return 0;
  if (m_edge) {
    for (int32_t i = 0; i < EdgeCopyCount(m_edgeLevel); ++i) {
      // The whole rectangle is shifted and keeps its size, so the copies and the final text share
      // one raster in CD3DXFont.
      plat::Rect e{r.left + kEdgeOffsets[i].dx, r.top + kEdgeOffsets[i].dy,
                   r.right + kEdgeOffsets[i].dx, r.bottom + kEdgeOffsets[i].dy};
      draw(&e, kDrawTextSingleLine, m_edgeColour);
    }
  }
  draw(&r, kDrawTextSingleLine, m_textColour);
  // The advance is the measured text width; the edge adds nothing to it.
  return r.right - r.left;
}

int32_t CDD9Font::DrawTextW(const char16_t* text, int32_t count, int32_t x, int32_t y) {
  return DrawLine(text, count, x, y);
}

int32_t CDD9Font::DrawTextA(const char* text, int32_t count, int32_t x, int32_t y) {
  return DrawLine(text, count, x, y);
}

// Converts the window system's blue-green-red order to red-green-blue and puts the current alpha
// on top: alpha 128 with FF8000 gives 80FF8000.
void CDD9Font::SetColor(COLORREF colour) {
  m_colour = ColorRefToRgb(colour);
  m_textColour = uint32_t(m_alpha) << 24 | m_colour;
}

// The clamp keeps alpha within the eight bits it has in the packed colour.
void CDD9Font::SetAlpha(int32_t alpha) {
  m_alpha = std::clamp(alpha, 0, 255);
  m_textColour = uint32_t(m_alpha) << 24 | m_colour;
}

// The edge is given full opacity here, and SetAlpha does not change it.
void CDD9Font::SetEdgeColor(COLORREF colour) {
  m_edgeColour = 0xFF000000u | ColorRefToRgb(colour);
}

// Only negative levels are corrected here; EdgeCopyCount applies the upper limit.
void CDD9Font::SetEdge(bool on, int32_t level) {
  m_edge = on ? 1 : 0;
  m_edgeLevel = std::max(level, 0);
}

// A nominal width, not a measured one: with m_charWidth at 24, codes from 256 up give 24 and lower
// ones 12.
int32_t CDD9Font::GetCharWidth(int32_t code) const {
  return code >= 256 ? m_charWidth : m_charWidth / 2;
}

int32_t CDD9Font::GetCharWidthA(const char* ch) const {
  if (!ch || !*ch) return 0;
  // A lead byte directly before the terminator counts as one byte, so the terminator is not taken
  // as its second half.
  const size_t bytes = plat::is_cp932_lead_byte(static_cast<unsigned char>(ch[0])) && ch[1] ? 2 : 1;
  std::u16string wide;
  if (!plat::cp932_to_utf16(std::string_view(ch, bytes), wide) || wide.empty()) return 0;
  return GetCharWidth(int32_t(wide[0]));
}

// Only stores the values for callers that place characters themselves; DrawLine does not read
// them.
void CDD9Font::SetMonospace(bool monospaced, int32_t cellWidth) {
  m_monospaced = monospaced ? 1 : 0;
  m_cellWidth = cellWidth;
}

int32_t CDD9Font::GetMonospaceWidth() {
  return m_monospaced ? m_cellWidth : 0;
}

// --- FontHolder --------------------------------------------------------------------------------

FontHolder::FontHolder() = default;

FontHolder::~FontHolder() {
  Destroy();
}

// The holder owns the object through a raw pointer; clearing it lets Destroy be called again.
void FontHolder::Destroy() {
  if (!m_fontObject) return;
  m_fontObject->Release();
  delete m_fontObject;
  m_fontObject = nullptr;
}

// Tries CDD9Font first unless m_useGlyphFont is set, and falls back to CDD9Font2. The old font is
// destroyed beforehand, so a failure leaves the holder empty.
bool FontHolder::Create(CD3D9* device, const char* face, int32_t height, int32_t quality) {
  Destroy();
  std::unique_ptr<CDD9Font> font;
  if (!m_useGlyphFont) {
    font = std::make_unique<CDD9Font>();
    if (!font->Create(device, face, height, quality)) {
      font->Release();
      font.reset();
    }
  }
  if (!font) {
    font = std::make_unique<CDD9Font2>();
    if (!font->Create(device, face, height, quality)) {
      font->Release();
      return false;
    }
  }
  // Ownership moves from the local pointer to the holder, and Destroy deletes the object later.
  m_fontObject = font.release();
  m_height = height;
  return true;
}

// The object itself stays, so Recreate can bring its font back.
void FontHolder::Release() {
  if (m_fontObject) m_fontObject->Release();
}

// Replaces certain units through ShownTextUnit before drawing. The usual text without them is
// forwarded without a copy; a null text has length 0 and takes that path too.
int32_t FontHolder::DrawTextW(const char16_t* text, int32_t count, int32_t x, int32_t y) {
  if (!m_fontObject) return 0;
  size_t length = 0;
  if (text) length = count < 0 ? std::char_traits<char16_t>::length(text) : size_t(count);
  if (std::none_of(text, text + length, IsLiteralTextUnit))
    return m_fontObject->DrawTextW(text, count, x, y);
  std::u16string shown(text, length);
  // Replacement is one unit for one, so the length still holds and the caller's text stays
  // unchanged.
  for (char16_t& c : shown) c = ShownTextUnit(c);
  return m_fontObject->DrawTextW(shown.c_str(), int32_t(length), x, y);
}

// Settings live in the font object: without one they are dropped, and after a new Create they must
// be made again.
void FontHolder::SetColor(COLORREF colour) {
  if (m_fontObject) m_fontObject->SetColor(colour);
}

void FontHolder::SetAlpha(int32_t alpha) {
  if (m_fontObject) m_fontObject->SetAlpha(alpha);
}

void FontHolder::SetEdgeColor(COLORREF colour) {
  if (m_fontObject) m_fontObject->SetEdgeColor(colour);
}

void FontHolder::SetEdge(bool on, int32_t level) {
  if (m_fontObject) m_fontObject->SetEdge(on, level);
}

// Applies the same replacement as DrawTextW, so that widths match what is drawn. Codes beyond 16
// bits skip it because the cast would cut them.
int32_t FontHolder::GetCharWidth(int32_t code) const {
  if (code >= 0 && code <= 0xFFFF) code = ShownTextUnit(char16_t(code));
  return m_fontObject ? m_fontObject->GetCharWidth(code) : 0;
}

void FontHolder::SetMonospace(bool monospaced, int32_t cellWidth) {
  if (m_fontObject) m_fontObject->SetMonospace(monospaced, cellWidth);
}

int32_t FontHolder::GetMonospaceWidth() {
  return m_fontObject ? m_fontObject->GetMonospaceWidth() : 0;
}

bool FontHolder::Recreate(CD3D9* device) {
  return m_fontObject ? m_fontObject->Recreate(device) : false;
}

// The saved set belongs to the current font object and is lost when Create replaces that object.
void FontHolder::SaveState() {
  if (m_fontObject) m_fontObject->SaveState();
}

void FontHolder::RestoreState() {
  if (m_fontObject) m_fontObject->RestoreState();
}
