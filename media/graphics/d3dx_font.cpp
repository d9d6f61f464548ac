// CD3DXFont: one-line text through a texture that holds the rasterised line.
#include "media/graphics/d3dx_font.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/font/font.h"
#include "platform/text/text.h"

using namespace plat::gpu;

namespace {

// Lines are rasterised into a texture at least this wide, so that a page of text of one size
// seldom makes it again.
constexpr int32_t kMinLineTextureWidth = 256;

// Counts UTF-16 units, so a surrogate pair counts as two; the text must not be null.
size_t length16(const char16_t* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

CD3DXFont::CD3DXFont() = default;

CD3DXFont::~CD3DXFont() {
  Release();
}

// Starts from an empty object, so every failure leaves it empty as well. m_device has to be set
// before MakeLineTexture, which creates the texture on it.
bool CD3DXFont::Create(CD3D9* device, const D3DXFontDesc& desc) {
  Release();
  if (!device || !device->GetDevice() || desc.height == 0) return false;
  // A name without a terminator inside its 32 bytes is refused before it is converted.
  if (!std::memchr(desc.faceName, 0, sizeof desc.faceName)) return false;
  plat::FontRequest request;
  request.face = plat::cp932_to_utf8(desc.faceName);
  if (request.face.empty() && desc.faceName[0]) return false;  // no CP932 converter
  request.height = desc.height;
  request.weight = desc.weight > 0 ? int(desc.weight) : 400;
  request.italic = desc.italic;
  request.charset = desc.charSet;
  m_font = plat::Font::open(request);
  if (!m_font) return false;
  m_device = device;
  m_mono = desc.quality == kNonAntialiasedQuality;
  // The texture starts at the font's own line height, so usually only a wide line makes it grow.
  if (!MakeLineTexture(kMinLineTextureWidth, m_font->metrics().height)) {
    Release();
    return false;
  }
  return true;
}

void CD3DXFont::Release() {
  m_line.Release();
  m_rasterValid = false;
  m_font.reset();
  m_device = nullptr;
}

// Keeps the font and the device pointer, which OnResetDevice needs to rebuild the texture.
void CD3DXFont::OnLostDevice() {
  m_line.Release();
  m_rasterValid = false;
}

bool CD3DXFont::OnResetDevice() {
  if (!m_font) return false;
  if (!m_line.tiles.empty()) return true;
  return MakeLineTexture(kMinLineTextureWidth, m_font->metrics().height);
}

// Replacing the texture loses its pixels, so the raster is marked invalid and the next DrawTextW
// draws the line afresh.
bool CD3DXFont::MakeLineTexture(int32_t width, int32_t height) {
  m_line.Release();
  m_rasterValid = false;
  // The texture's size as made (its tiles may be larger on power-of-two devices).
  return CreateFontTexture(m_device, &m_line, std::max(width, 1), std::max(height, 1),
                           kFormatA8R8G8B8, kPoolManaged);
}

// Measures the line, clips it to the rectangle, enlarges the texture if needed, rasterises only
// when the content changed and draws one tinted quad. The result is the full line height even when
// clipping leaves less, or nothing, to show.
int CD3DXFont::DrawTextW(const char16_t* text, int count, plat::Rect* rect, uint32_t format,
                         uint32_t colour) {
  if (!m_font || !text || !rect) return 0;
  // A count of 0 or more is used as given, so the text must really hold that many units.
  const std::u16string_view line(text, count < 0 ? length16(text) : size_t(count));
  if (line.empty()) return 0;
  const plat::TextSize size = plat::measure_line(*m_font, line);
  if (format & kDrawTextCalcRect) {
    rect->right = rect->left + size.cx;
    rect->bottom = rect->top + size.cy;
    return size.cy;
  }
  // What shows of the line inside the rectangle, from its top-left corner.
  int32_t w = std::min(rect->right - rect->left, size.cx);
  int32_t h = std::min(rect->bottom - rect->top, size.cy);
  // The inner limit of 1 << 30 keeps the unsigned device maximum within int32_t range.
  w = std::min<int32_t>(w, int32_t(std::min<uint32_t>(m_device->GetMaxTextureWidth(), 1u << 30)));
  h = std::min<int32_t>(h, int32_t(std::min<uint32_t>(m_device->GetMaxTextureHeight(), 1u << 30)));
  if (w <= 0 || h <= 0) return size.cy;

  // The texture only grows between releases. A 300 pixel line replaces a 256 wide texture with a
  // 300 wide one, and a later 280 pixel line reuses that.
  if (m_line.tiles.empty() || m_line.width < w || m_line.height < h) {
    const int32_t grown = std::max({w, m_line.width, kMinLineTextureWidth});
    if (!MakeLineTexture(grown, std::max(h, m_line.height))) return 0;
  }
  // Colour and position are not part of the test, so the same text in another colour or place
  // costs only another quad.
  if (!m_rasterValid || m_rasterWidth != w || m_rasterHeight != h || m_rasterText != line) {
    Texture* t = m_line.tiles[0].colourTexture;
    LockedRect lr;
    const plat::Rect area{0, 0, w, h};
    m_device->m_lastResult = t->lock_rect(0, &lr, &area, 0);
    if (failed(m_device->m_lastResult)) return 0;
    // Old pixels are cleared row by row, because the pitch may exceed the w * 4 bytes in use.
    for (int32_t y = 0; y < h; ++y)
      std::memset(static_cast<uint8_t*>(lr.bits) + size_t(y) * size_t(lr.pitch), 0, size_t(w) * 4);
    // White coverage: the colour comes from the tint, so one raster serves every colour.
    const plat::Canvas canvas{static_cast<uint32_t*>(lr.bits), w, h, lr.pitch / 4};
    plat::draw_line(*m_font, line, 0, 0, 0xFFFFFFFFu, canvas,
                    m_mono ? plat::GlyphMode::kMono : plat::GlyphMode::kGray);
    t->unlock_rect(0);
    m_rasterText.assign(line);
    m_rasterWidth = w;
    m_rasterHeight = h;
    m_rasterValid = true;
  }
  // The colour is packed as alpha, red, green and blue from the top byte down.
  m_line.alpha = int32_t(colour >> 24);
  m_line.SetTintAmount(255);
  m_line.SetTintColor(int32_t(colour >> 16 & 255), int32_t(colour >> 8 & 255),
                      int32_t(colour & 255));
  // Source and destination have the same size, so the text is not scaled.
  const plat::Rect dst{rect->left, rect->top, rect->left + w, rect->top + h};
  const plat::Rect src{0, 0, w, h};
  if (!m_line.Draw(&dst, &src, true)) return 0;
  return size.cy;
}

// The count is in bytes here but in UTF-16 units after conversion, so the converted length is
// passed on. Text that cannot be converted draws nothing and returns 0.
int CD3DXFont::DrawTextA(const char* text, int count, plat::Rect* rect, uint32_t format,
                         uint32_t colour) {
  if (!m_font || !text || !rect) return 0;
  const std::string_view narrow(text, count < 0 ? std::strlen(text) : size_t(count));
  std::u16string wide;
  if (!plat::cp932_to_utf16(narrow, wide)) return 0;
  return DrawTextW(wide.data(), int(wide.size()), rect, format, colour);
}
