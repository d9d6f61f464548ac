// CDD9Font2: glyph making into A4R4G4B4 textures, the glyph cache, and drawing glyph by glyph
// with the outline copies and the fixed cells.
#include "media/graphics/dd9_font2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "media/graphics/d3dx_font.h"
#include "platform/text/text.h"

using namespace plat::gpu;

CDD9Font2::CDD9Font2() : m_glyphs(8) {
  m_glyphs.max_load_factor(1.0f);
}

CDD9Font2::~CDD9Font2() {
  CDD9Font2::Release();
}

void CDD9Font2::EmptyGlyphCache() {
  m_glyphs.clear();
  m_composeFailed = false;
}

bool CDD9Font2::Create(CD3D9* device, const char* face, int32_t height, int32_t antialias) {
  if (face && face != m_faceName) {
    std::strncpy(m_faceName, face, sizeof m_faceName - 1);
    m_faceName[sizeof m_faceName - 1] = 0;
  }
  // Glyphs of another face, size or device are of no use any more.
  EmptyGlyphCache();
  if (!m_gdiFont.Create(face, height)) return false;
  m_height = m_createdHeight = m_cellWidth = height;
  m_charWidth = height / 2;
  m_device = device;
  m_antialias = antialias ? 1 : 0;
  return true;
}

bool CDD9Font2::CreateIndirect(CD3D9* device, const KMLogFont* lf) {
  EmptyGlyphCache();
  if (!m_gdiFont.CreateIndirect(lf)) return false;
  m_height = m_createdHeight = m_cellWidth = lf->height;
  m_charWidth = lf->width;
  m_antialias = 1;
  // Without these the font could neither make its glyphs nor be made again after a reset.
  m_device = device;
  std::memset(m_faceName, 0, sizeof m_faceName);
  std::memcpy(m_faceName, lf->faceName, sizeof lf->faceName);
  return true;
}

void CDD9Font2::Release() {
  CDD9Font::Release();
  m_device = nullptr;
  m_gdiFont.Destroy();
  EmptyGlyphCache();
}

void CDD9Font2::OnLostDevice() {}

bool CDD9Font2::OnResetDevice() {
  EmptyGlyphCache();
  return true;
}

bool CDD9Font2::Recreate(CD3D9* device) {
  if (m_createdHeight == 0) return true;
  return Create(device, m_faceName, m_createdHeight, m_antialias);
}

void CDD9Font2::SaveState() {
  CDD9Font::SaveState();
  m_savedAntialias = m_antialias;
}

void CDD9Font2::RestoreState() {
  CDD9Font::RestoreState();
  m_antialias = m_savedAntialias;
}

void CDD9Font2::SetColor(COLORREF colour) {
  m_colour = ColorRefToRgb(colour);
}

void CDD9Font2::SetEdgeColor(COLORREF colour) {
  m_edgeColour = 0xFF000000u | ColorRefToRgb(colour);
}

plat::TextSize CDD9Font2::MeasureChar(char16_t code) const {
  const plat::Font* font = m_gdiFont.GetFont();
  return font ? font->char_extent(code) : plat::TextSize{};
}

int32_t CDD9Font2::GetCharWidth(int32_t code) const {
  // A code point above U+FFFF is measured whole, never as the unit its low 16 bits make.
  const plat::Font* font = m_gdiFont.GetFont();
  return font && code >= 0 ? font->advance(char32_t(code)) : 0;
}

GlyphEntry* CDD9Font2::GetGlyph(char16_t code) {
  auto found = m_glyphs.find(code);
  if (found != m_glyphs.end()) return &found->second;
  const plat::Font* font = m_gdiFont.GetFont();
  if (!font || !m_device) return nullptr;

  GlyphEntry entry;
  const plat::TextSize size = MeasureChar(code);
  entry.width = size.cx;
  entry.height = size.cy;
  entry.advance = font->advance(code);
  // A character without extent has nothing to draw; it is remembered as such so that it is not
  // measured and made again at every draw.
  if (size.cx <= 0 || size.cy <= 0) return &m_glyphs.emplace(code, std::move(entry)).first->second;

  // Glyphs are made on the draw thread: the pool is chosen here rather than by switching the
  // device's option under the thread that loads pictures.
  auto texture = std::make_unique<CDD9Texture>();
  if (!CreateFontTexture(m_device, texture.get(), size.cx, size.cy, kFormatA4R4G4B4, kPoolManaged))
    return nullptr;
  Texture* t = texture->tiles[0].colourTexture;
  SurfaceDesc desc;
  t->get_level_desc(0, &desc);
  LockedRect lr;
  if (failed(t->lock_rect(0, &lr, nullptr, 0))) return nullptr;
  uint8_t* bits = static_cast<uint8_t*>(lr.bits);
  for (uint32_t y = 0; y < desc.height; ++y)
    std::memset(bits + size_t(y) * size_t(lr.pitch), 0, size_t(desc.width) * 2);
  // A character the face cannot render comes back blank: its texture stays transparent.
  const std::shared_ptr<const plat::Glyph> glyph = font->glyph(code, plat::GlyphMode::kGray);
  const int32_t top = font->metrics().ascent - glyph->origin_y;
  const bool antialias = m_antialias != 0;
  for (int32_t r = 0; r < glyph->black_box_y && !glyph->blank(); ++r) {
    const int32_t y = top + r;
    if (y < 0 || y >= size.cy) continue;
    uint16_t* row = reinterpret_cast<uint16_t*>(bits + size_t(y) * size_t(lr.pitch));
    for (int32_t c = 0; c < glyph->black_box_x; ++c) {
      const int32_t x = glyph->origin_x + c;
      if (x < 0 || x >= size.cx) continue;
      if (const uint16_t texel = GlyphTexel(glyph->level(c, r), antialias)) row[x] = texel;
    }
  }
  t->unlock_rect(0);
  entry.texture = std::move(texture);
  return &m_glyphs.emplace(code, std::move(entry)).first->second;
}

const OutlinedGlyph* CDD9Font2::GetOutlinedGlyph(GlyphEntry& g, int32_t copies) {
  OutlinedGlyph& o = g.outlined;
  const uint32_t edge = m_edgeColour & 0xFFFFFF, text = m_colour & 0xFFFFFF;
  if (o.valid && o.copies == copies && o.edgeColour == edge && o.colour == text) return &o;
  o.texture.reset();
  o.valid = false;
  if (!g.texture || g.width < 1 || g.height < 1 || !m_device) return nullptr;

  // The coverage the device reads from the glyph: the 4-bit alpha widened to 8 bits.
  const int32_t w = g.width, h = g.height;
  std::vector<uint8_t> cover(size_t(w) * size_t(h));
  {
    Texture* t = g.texture->tiles[0].colourTexture;
    LockedRect lr;
    if (failed(t->lock_rect(0, &lr, nullptr, kLockReadOnly))) return nullptr;
    for (int32_t y = 0; y < h; ++y) {
      const uint16_t* row =
          reinterpret_cast<const uint16_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y) * lr.pitch);
      for (int32_t x = 0; x < w; ++x) cover[size_t(y) * w + x] = uint8_t((row[x] >> 12) * 17);
    }
    t->unlock_rect(0);
  }
  int32_t margin = 0;
  for (int32_t k = 0; k < copies; ++k)
    margin = std::max({margin, std::abs(kEdgeOffsets[k].dx), std::abs(kEdgeOffsets[k].dy)});
  const int32_t cw = w + 2 * margin, ch = h + 2 * margin;

  // Each copy goes "over" the ones before it, as the blended draws would put them on the target;
  // kept premultiplied, so the composed picture drawn once gives the same result.
  std::vector<float> acc(size_t(cw) * size_t(ch) * 4, 0.0f);
  auto layer = [&](uint32_t rgb, int32_t ox, int32_t oy) {
    const float r = float(rgb >> 16 & 255), gr = float(rgb >> 8 & 255), b = float(rgb & 255);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t c = cover[size_t(y) * w + x];
        if (!c) continue;
        const float a = float(c) / 255.0f, keep = 1.0f - a;
        float* p = &acc[(size_t(y + oy) * cw + size_t(x + ox)) * 4];
        p[0] = r * a + p[0] * keep;
        p[1] = gr * a + p[1] * keep;
        p[2] = b * a + p[2] * keep;
        p[3] = a + p[3] * keep;
      }
  };
  for (int32_t k = 0; k < copies; ++k)
    layer(edge, margin + kEdgeOffsets[k].dx, margin + kEdgeOffsets[k].dy);
  layer(text, margin, margin);

  // Only the part that shows is kept.
  int32_t x0 = cw, y0 = ch, x1 = 0, y1 = 0;
  for (int32_t y = 0; y < ch; ++y)
    for (int32_t x = 0; x < cw; ++x)
      if (acc[(size_t(y) * cw + x) * 4 + 3] * 255.0f >= 0.5f) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  if (x0 < x1 && y0 < y1) {
    auto texture = std::make_unique<CDD9Texture>();
    Texture* t = nullptr;
    LockedRect lr;
    if (!CreateFontTexture(m_device, texture.get(), x1 - x0, y1 - y0, kFormatA8R8G8B8,
                           kPoolManaged) ||
        failed((t = texture->tiles[0].colourTexture)->lock_rect(0, &lr, nullptr, 0))) {
      // A device that cannot hold the picture gets the copies drawn one by one from now on,
      // rather than a composition made and thrown away at every draw.
      m_composeFailed = true;
      return nullptr;
    }
    for (int32_t y = y0; y < y1; ++y) {
      uint32_t* row =
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + size_t(y - y0) * lr.pitch);
      for (int32_t x = x0; x < x1; ++x) {
        const float* p = &acc[(size_t(y) * cw + x) * 4];
        const uint32_t a = uint32_t(p[3] * 255.0f + 0.5f);
        uint32_t px = 0;
        if (a) {
          const float inv = 1.0f / p[3];
          auto channel = [&](float v) { return std::min(uint32_t(v * inv + 0.5f), 255u); };
          px = std::min(a, 255u) << 24 | channel(p[0]) << 16 | channel(p[1]) << 8 | channel(p[2]);
        }
        row[x - x0] = px;
      }
    }
    t->unlock_rect(0);
    o.texture = std::move(texture);
    o.box = plat::Rect{x0 - margin, y0 - margin, x1 - margin, y1 - margin};
  }
  o.copies = copies;
  o.edgeColour = edge;
  o.colour = text;
  o.valid = true;
  return &o;
}

int32_t CDD9Font2::DrawTextW(const char16_t* text, int32_t count, int32_t x, int32_t y) {
  if (!text) return 0;
  if (count == -1) count = int32_t(std::char_traits<char16_t>::length(text));
  if (count < 1) return 0;
  const int32_t alpha = std::clamp(m_alpha, 0, 255);
  const int32_t copies = m_edge ? EdgeCopyCount(m_edgeLevel) : 0;
  int32_t total = 0;
  for (int32_t i = 0; i < count && text[i]; ++i) {
    const char16_t code = text[i];
    GlyphEntry* g = GetGlyph(code);
    if (!g || !g->texture) continue;
    CDD9Texture* t = g->texture.get();
    const plat::Rect dst{x, y, x + g->width, y + m_height};
    const plat::Rect src{0, 0, g->width, m_height};
    const int32_t advance =
        m_monospaced ? (code < 128 ? m_cellWidth / 2 : m_cellWidth) : g->advance;
    // At full opacity the copies and the glyph blend, to rounding, like one composed picture.
    const OutlinedGlyph* o = copies && alpha == 255 && g->height == m_height && !m_composeFailed
                                 ? GetOutlinedGlyph(*g, copies)
                                 : nullptr;
    if (o) {
      if (CDD9Texture* c = o->texture.get()) {
        c->alpha = 255;
        c->SetTintAmount(0);
        const plat::Rect box{x + o->box.left, y + o->box.top, x + o->box.right, y + o->box.bottom};
        const plat::Rect whole{0, 0, c->width, c->height};
        c->Draw(&box, &whole, true);
      }
      x += advance;
      total += advance;
      continue;
    }
    t->alpha = alpha;
    t->SetTintAmount(255);
    if (copies) {
      t->SetTintColor(int32_t(m_edgeColour >> 16 & 255), int32_t(m_edgeColour >> 8 & 255),
                      int32_t(m_edgeColour & 255));
      for (int32_t k = 0; k < copies; ++k) {
        const plat::Rect e{dst.left + kEdgeOffsets[k].dx, dst.top + kEdgeOffsets[k].dy,
                           dst.right + kEdgeOffsets[k].dx, dst.bottom + kEdgeOffsets[k].dy};
        t->Draw(&e, &src, true);
      }
    }
    t->SetTintColor(int32_t(m_colour >> 16 & 255), int32_t(m_colour >> 8 & 255),
                    int32_t(m_colour & 255));
    t->Draw(&dst, &src, true);
    x += advance;
    total += advance;
  }
  return total;
}

int32_t CDD9Font2::DrawTextA(const char* text, int32_t count, int32_t x, int32_t y) {
  if (!text) return 0;
  // The copy is as long as the text, however long that is.
  const size_t bytes = count < 0 ? std::strlen(text) : strnlen(text, size_t(count));
  if (bytes == 0) return 0;
  const std::string narrow(text, bytes);
  std::u16string wide;
  if (!plat::cp932_to_utf16(narrow, wide)) return 0;
  return DrawTextW(wide.c_str(), int32_t(wide.size()), x, y);
}
