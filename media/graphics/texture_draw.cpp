// The four texture draws: rectangles, clipping and scaling, the device states of each draw, and
// one textured quad per visible tile.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "media/graphics/dd9_texture.h"
#include "media/graphics/texture_draw.h"

using namespace plat::gpu;

// --- the device calls
// ------------------------------------------------------------------------------

Result TextureDrawCalls::CreateVertexBuffer(Device* d, uint32_t length, uint32_t fvf,
                                            VertexBuffer** out) {
  return d->create_vertex_buffer(length, 0, fvf, kPoolSystemMem, out);
}
Result TextureDrawCalls::Lock(VertexBuffer* vb, void** out) {
  return vb->lock(0, 0, out, 0);
}
Result TextureDrawCalls::Unlock(VertexBuffer* vb) {
  return vb->unlock();
}
Result TextureDrawCalls::SetRenderState(Device* d, RenderState state, uint32_t value) {
  return d->set_render_state(state, value);
}
Result TextureDrawCalls::SetSamplerState(Device* d, uint32_t sampler, SamplerState state,
                                         uint32_t value) {
  return d->set_sampler_state(sampler, state, value);
}
Result TextureDrawCalls::SetTextureStageState(Device* d, uint32_t stage, StageState state,
                                              uint32_t value) {
  return d->set_texture_stage_state(stage, state, value);
}
Result TextureDrawCalls::SetTexture(Device* d, uint32_t stage, Texture* texture) {
  return d->set_texture(stage, texture);
}
Result TextureDrawCalls::SetFVF(Device* d, uint32_t fvf) {
  return d->set_fvf(fvf);
}
Result TextureDrawCalls::SetStreamSource(Device* d, VertexBuffer* vb, uint32_t stride) {
  return d->set_stream_source(0, vb, 0, stride);
}
Result TextureDrawCalls::DrawQuad(Device* d) {
  return d->draw_primitive(kTriangleStrip, 0, 2);
}

namespace {

TextureDrawCalls g_deviceCalls;
std::atomic<TextureDrawCalls*> g_calls{nullptr};

TextureDrawCalls& calls() {
  TextureDrawCalls* c = g_calls.load(std::memory_order_acquire);
  return c ? *c : g_deviceCalls;
}

// The texture factor's alpha is the tint amount; 256 would wrap to 0 and drop a full tint.
uint32_t clamp_byte(int32_t v) {
  return uint32_t(std::clamp(v, 0, 255));
}

// Sets the colour and alpha operation of one stage with the arguments they use.
struct StageSetter {
  TextureDrawCalls& dc;
  Device* d;
  void colour(uint32_t stage, uint32_t op, uint32_t a1, uint32_t a2 = ~0u) const {
    dc.SetTextureStageState(d, stage, kTssColorOp, op);
    dc.SetTextureStageState(d, stage, kTssColorArg1, a1);
    if (a2 != ~0u) dc.SetTextureStageState(d, stage, kTssColorArg2, a2);
  }
  void alpha(uint32_t stage, uint32_t op, uint32_t a1, uint32_t a2 = ~0u) const {
    dc.SetTextureStageState(d, stage, kTssAlphaOp, op);
    dc.SetTextureStageState(d, stage, kTssAlphaArg1, a1);
    if (a2 != ~0u) dc.SetTextureStageState(d, stage, kTssAlphaArg2, a2);
  }
  void disable(uint32_t stage) const {
    dc.SetTextureStageState(d, stage, kTssColorOp, kTopDisable);
    dc.SetTextureStageState(d, stage, kTssAlphaOp, kTopDisable);
  }
};

// Truncation toward zero; positions far outside any target are held where the conversion is
// still defined.
float truncate(float v) {
  return float(int32_t(std::clamp(v, -1073741824.0f, 1073741824.0f)));
}

const uint32_t kDestBlend[4] = {kBlendInvSrcAlpha, kBlendOne, kBlendOne, kBlendOne};
const uint32_t kBlendOps[4] = {kBlendOpAdd, kBlendOpAdd, kBlendOpSubtract, kBlendOpRevSubtract};

void set_blend_mode(TextureDrawCalls& dc, Device* d, int32_t mode) {
  if (mode < 0 || mode > 3) return;  // the previous draw's blending stays
  dc.SetRenderState(d, kRsAlphaBlendEnable, 1);
  dc.SetRenderState(d, kRsSrcBlend, kBlendSrcAlpha);
  dc.SetRenderState(d, kRsDestBlend, kDestBlend[mode]);
  dc.SetRenderState(d, kRsBlendOp, kBlendOps[mode]);
}

Caps adapter_caps(CD3D9* device) {
  AdapterRecord rec;
  if (device->GetAdapterRecord(device->GetAdapter(), &rec)) return rec.caps;
  // No record in use yet (the device is still being made): the device's own caps.
  Caps caps;
  if (failed(device->GetDevice()->get_device_caps(&caps))) return Caps{};
  return caps;
}

}  // namespace

void SetTextureDrawCalls(TextureDrawCalls* c) {
  g_calls.store(c, std::memory_order_release);
}

bool ClipDrawRects(plat::Rect* outDst, plat::Rect* outSrc, const plat::Rect& dst,
                   const plat::Rect& src, const plat::Rect& clip) {
  plat::Rect d = dst, s = src;
  if (d.left < clip.left) {
    s.left += clip.left - d.left;
    d.left = clip.left;
  }
  if (d.top < clip.top) {
    s.top += clip.top - d.top;
    d.top = clip.top;
  }
  if (d.right > clip.right) {
    s.right += clip.right - d.right;
    d.right = clip.right;
  }
  if (d.bottom > clip.bottom) {
    s.bottom += clip.bottom - d.bottom;
    d.bottom = clip.bottom;
  }
  *outDst = d;
  *outSrc = s;
  return s.left < s.right && s.top < s.bottom;
}

void LerpPoints(const DrawPoint& p, const DrawPoint& q, DrawPoint* a, DrawPoint* b, float t0,
                float t1) {
  a->x = p.x + (q.x - p.x) * t0;
  a->y = p.y + (q.y - p.y) * t0;
  b->x = p.x + (q.x - p.x) * t1;
  b->y = p.y + (q.y - p.y) * t1;
}

namespace {

// One turn of the rotation: the texture's angle counts in 1/256 of it.
constexpr double kRotationTurn = 6.283184;
constexpr float kRotationSteps = 256.0f;

// What every step of a draw talks to.
struct DrawTarget {
  TextureDrawCalls& dc;
  Device* d;
  CD3D9* device;
};

// The rectangles a draw maps onto each other: destination pixels and source texels (of the
// tiles, after the clamped scaling), and whether the source was reversed.
struct DrawRects {
  plat::Rect dst, src;
  int32_t dstW = 0, dstH = 0, srcW = 0, srcH = 0;
  bool mirrorX = false, mirrorY = false;
};

// The source in logical pixels for a clamped texture, the destination the whole back buffer by
// default, both clipped. False when nothing is left to draw.
bool ResolveRects(const CDD9Texture& t, const TextureDrawRequest& r, DrawRects* out) {
  const bool warped = r.kind == TextureDrawKind::kWarped;
  plat::Rect src = r.source ? *r.source
                            : plat::Rect{0, 0, t.clamped ? t.logicalWidth : t.width,
                                         t.clamped ? t.logicalHeight : t.height};
  plat::Rect dst;
  if (!warped) {
    if (r.destination) {
      dst = *r.destination;
    } else if (t.device->m_scaling & 1) {
      const plat::Rect& lb = t.device->GetLetterboxRect();
      dst = plat::Rect{0, 0, lb.right - lb.left, lb.bottom - lb.top};
    } else {
      dst = plat::Rect{0, 0, t.device->GetWidth(), t.device->GetHeight()};
    }
    if (t.clipEnabled) {
      plat::Rect cd, cs;
      if (!ClipDrawRects(&cd, &cs, dst, src, t.clipRect)) return false;
      dst = cd;
      src = cs;
    }
  }
  if (t.clamped && t.logicalWidth > 0 && t.logicalHeight > 0) {
    src.left = int32_t(int64_t(t.width) * src.left / t.logicalWidth);
    src.right = int32_t(int64_t(t.width) * src.right / t.logicalWidth);
    src.top = int32_t(int64_t(t.height) * src.top / t.logicalHeight);
    src.bottom = int32_t(int64_t(t.height) * src.bottom / t.logicalHeight);
  }
  DrawRects rects;
  rects.dstW = dst.right - dst.left;
  rects.dstH = dst.bottom - dst.top;
  rects.srcW = src.right - src.left;
  rects.srcH = src.bottom - src.top;
  // A reversed source mirrors: each tile's coordinates are exchanged but the tiles keep their
  // places, so only a one-tile picture comes out as a true mirror image. The warped and masked
  // draws take no reversed sources.
  if (r.kind == TextureDrawKind::kPlain || r.kind == TextureDrawKind::kBlend) {
    if (rects.srcW < 0) {
      std::swap(src.left, src.right);
      rects.srcW = -rects.srcW;
      rects.mirrorX = true;
    }
    if (rects.srcH < 0) {
      std::swap(src.top, src.bottom);
      rects.srcH = -rects.srcH;
      rects.mirrorY = true;
    }
  }
  rects.dst = dst;
  rects.src = src;
  *out = rects;
  return rects.srcW != 0 && rects.srcH != 0;
}

// The states every draw sets the same way; the texture factor carries the tint amount, or the
// level of a masked draw.
void SetFixedStates(const DrawTarget& g, const CDD9Texture& t, const TextureDrawRequest& r) {
  const bool warped = r.kind == TextureDrawKind::kWarped;
  const uint32_t factorAlpha = r.kind == TextureDrawKind::kMasked ? uint32_t(r.level) & 255
                                                                  : clamp_byte(t.tintAmount);
  g.dc.SetRenderState(g.d, kRsZEnable, 0);
  g.dc.SetRenderState(g.d, kRsFillMode, kFillSolid);
  g.dc.SetRenderState(g.d, kRsShadeMode, kShadeFlat);
  g.dc.SetRenderState(g.d, kRsCullMode, warped ? kCullNone : kCullCcw);
  g.dc.SetRenderState(g.d, kRsTextureFactor, factorAlpha << 24 | 0x00FFFFFFu);
  g.dc.SetRenderState(g.d, kRsColorVertex, 1);
  g.dc.SetRenderState(g.d, kRsDiffuseMaterialSource, kMcsColor1);
  g.dc.SetSamplerState(g.d, 0, kSampAddressU, kAddressClamp);
  g.dc.SetSamplerState(g.d, 0, kSampAddressV, kAddressClamp);
}

// The texture stages: the mask (masked draws), the alpha texture (when the tiles have one), the
// colour texture, and the tint.
void SetStageChain(const StageSetter& st, bool masked, bool twoTextures, bool tinted) {
  if (masked) {
    st.colour(0, kTopSelectArg1, kTaDiffuse);
    st.alpha(0, kTopAddSigned, kTaTFactor, kTaTexture);
    // The factor of this draw carries the level, so a tint is pulled in by the diffuse alpha,
    // which the masked alpha chain does not read and which carries the tint amount here.
    const uint32_t colourOp = tinted ? kTopBlendDiffuseAlpha : kTopSelectArg1;
    const uint32_t colourStage = twoTextures ? 2 : 1;
    if (twoTextures) {
      st.colour(1, kTopSelectArg1, kTaCurrent);
      st.alpha(1, kTopModulate, kTaCurrent, kTaTexture);
    }
    if (tinted)
      st.colour(colourStage, colourOp, kTaCurrent, kTaTexture);
    else
      st.colour(colourStage, colourOp, kTaTexture);
    if (twoTextures) {
      st.alpha(2, kTopSelectArg1, kTaCurrent);
    } else {
      st.alpha(1, kTopModulate, kTaTexture, kTaCurrent);
      st.disable(2);
    }
  } else if (twoTextures) {
    st.colour(0, kTopSelectArg1, kTaDiffuse);
    st.alpha(0, kTopModulate, kTaDiffuse, kTaTexture);
    if (tinted)
      st.colour(1, kTopBlendFactorAlpha, kTaCurrent, kTaTexture);
    else
      st.colour(1, kTopSelectArg1, kTaTexture);
    st.alpha(1, kTopSelectArg1, kTaCurrent);
  } else {
    if (tinted)
      st.colour(0, kTopBlendFactorAlpha, kTaDiffuse, kTaTexture);
    else
      st.colour(0, kTopSelectArg1, kTaTexture);
    st.alpha(0, kTopModulate, kTaTexture, kTaDiffuse);
    st.disable(1);
  }
}

void SetBlendStates(const DrawTarget& g, const TextureDrawRequest& r) {
  if (r.kind == TextureDrawKind::kPlain) {
    if (r.blend) {
      g.dc.SetRenderState(g.d, kRsAlphaBlendEnable, 1);
      g.dc.SetRenderState(g.d, kRsSrcBlend, kBlendSrcAlpha);
      g.dc.SetRenderState(g.d, kRsDestBlend, kBlendInvSrcAlpha);
    } else {
      g.dc.SetRenderState(g.d, kRsAlphaBlendEnable, 0);
    }
    g.dc.SetRenderState(g.d, kRsBlendOp, kBlendOpAdd);
  } else if (r.kind == TextureDrawKind::kMasked) {
    set_blend_mode(g.dc, g.d, kTextureBlendAlpha);
  } else {
    // Without blend operations the subtractive modes fall back to alpha blending; the warped
    // draw takes the same fallback rather than asking the device for states it lacks.
    int32_t m = r.mode;
    if (m != kTextureBlendAlpha && m != kTextureBlendAdditive &&
        !(adapter_caps(g.device).primitive_misc_caps & kMiscCapsBlendOp))
      m = kTextureBlendAlpha;
    set_blend_mode(g.dc, g.d, m);
  }
}

// Filters of samplers 0 and 1: the texture's own, linear for a turned picture where the device
// can, point otherwise. The warped draw keeps those of the previous draw.
void SetFilterStates(const DrawTarget& g, const CDD9Texture& t, bool rotated) {
  auto both = [&](SamplerState state, uint32_t value) {
    for (uint32_t s = 0; s < 2; ++s) g.dc.SetSamplerState(g.d, s, state, value);
  };
  if (t.filter != 0) {
    for (uint32_t s = 0; s < 2; ++s) {
      g.dc.SetSamplerState(g.d, s, kSampMagFilter, uint32_t(t.filter));
      g.dc.SetSamplerState(g.d, s, kSampMinFilter, uint32_t(t.filter));
    }
  } else if (rotated) {
    const uint32_t fc = adapter_caps(g.device).texture_filter_caps;
    if (fc & kFilterCapsMagLinear) both(kSampMagFilter, kFilterLinear);
    if (fc & kFilterCapsMinLinear) both(kSampMinFilter, kFilterLinear);
  } else {
    for (uint32_t s = 0; s < 2; ++s) {
      g.dc.SetSamplerState(g.d, s, kSampMagFilter, kFilterPoint);
      g.dc.SetSamplerState(g.d, s, kSampMinFilter, kFilterPoint);
    }
  }
}

// How the quads of one draw are placed: the turn about the centre, or the warped corners.
struct QuadPlacement {
  bool warped = false, rotated = false;
  float cx = 0, cy = 0, sn = 0, cs = 1;
  DrawPoint p0, p1, p2, p3;
};

QuadPlacement Placement(const CDD9Texture& t, const TextureDrawRequest& r, const DrawRects& rc,
                        bool rotated) {
  QuadPlacement q;
  q.warped = r.kind == TextureDrawKind::kWarped;
  q.rotated = rotated;
  if (rotated) {
    q.cx = float(int64_t(t.rotationX) * rc.dstW / rc.srcW + rc.dst.left);
    q.cy = float(int64_t(t.rotationY) * rc.dstH / rc.srcH + rc.dst.top);
    const float theta = -(float(double(t.rotation) * kRotationTurn) * (1.0f / kRotationSteps));
    q.sn = std::sin(theta);
    q.cs = std::cos(theta);
  }
  if (q.warped) {
    const int32_t* c = r.corners;
    q.p0 = {float(c[0]), float(c[1])};
    q.p1 = {float(c[2]), float(c[3])};
    q.p2 = {float(c[4]), float(c[5])};
    q.p3 = {float(c[6]), float(c[7])};
  }
  return q;
}

// One tile's quad: its four corners on the target and its texture coordinates.
struct TileQuad {
  DrawPoint pos[4];
  float us[4], vs[4];
};

// One axis of a tile cut to the source: the part kept and its texture coordinates.
void CutToSource(int32_t tileLo, int32_t tileHi, int32_t srcLo, int32_t srcHi, float texMax,
                 int32_t* cutLo, int32_t* cutHi, float* texLo, float* texHi) {
  const float size = float(tileHi - tileLo);
  *cutLo = tileLo;
  *cutHi = tileHi;
  *texLo = 0;
  *texHi = texMax;
  if (tileLo < srcLo) {
    *texLo = float(srcLo - tileLo) * texMax / size;
    *cutLo = srcLo;
  }
  if (tileHi > srcHi) {
    *texHi = float(srcHi - tileLo) * texMax / size;
    *cutHi = srcHi;
  }
}

// False when the tile lies outside the source.
bool MakeTileQuad(const TextureTile& tile, const DrawRects& rc, const QuadPlacement& pl,
                  TileQuad* out) {
  const plat::Rect& src = rc.src;
  if (tile.right < src.left || tile.left > src.right || tile.top > src.bottom ||
      tile.bottom < src.top)
    return false;
  float uL, uR, vT, vB;
  plat::Rect cut;
  CutToSource(tile.left, tile.right, src.left, src.right, tile.uMax, &cut.left, &cut.right, &uL,
              &uR);
  CutToSource(tile.top, tile.bottom, src.top, src.bottom, tile.vMax, &cut.top, &cut.bottom, &vT,
              &vB);

  DrawPoint* pos = out->pos;
  if (pl.warped) {
    // Tiles split the quadrilateral by columns only: every tile spans it from its top edge to
    // its bottom edge, whatever its row.
    const float t0 = float(cut.left - src.left) / float(rc.srcW);
    const float t1 = float(cut.right - src.left) / float(rc.srcW);
    LerpPoints(pl.p0, pl.p1, &pos[0], &pos[1], t0, t1);
    LerpPoints(pl.p2, pl.p3, &pos[2], &pos[3], t0, t1);
  } else {
    const float sx = float(rc.dstW) / float(rc.srcW), sy = float(rc.dstH) / float(rc.srcH);
    const float x0f = float(cut.left - src.left) * sx + float(rc.dst.left);
    const float y0f = float(cut.top - src.top) * sy + float(rc.dst.top);
    const float x1f = float(cut.right - cut.left) * sx + x0f;
    const float y1f = float(cut.bottom - cut.top) * sy + y0f;
    const float x0 = truncate(x0f), y0 = truncate(y0f);
    const float x1 = truncate(x1f), y1 = truncate(y1f);
    pos[0] = {x0, y0};
    pos[1] = {x1, y0};
    pos[2] = {x0, y1};
    pos[3] = {x1, y1};
    if (pl.rotated) {
      for (int i = 0; i < 4; ++i) {
        const float dx = pos[i].x - pl.cx, dy = pos[i].y - pl.cy;
        pos[i] = {pl.cx + dx * pl.cs - dy * pl.sn, pl.cy + dx * pl.sn + dy * pl.cs};
      }
    }
  }
  if (rc.mirrorX) std::swap(uL, uR);
  if (rc.mirrorY) std::swap(vT, vB);
  const float us[4] = {uL, uR, uL, uR};
  const float vs[4] = {vT, vT, vB, vB};
  std::memcpy(out->us, us, sizeof us);
  std::memcpy(out->vs, vs, sizeof vs);
  return true;
}

// What the quads of one draw share: the vertex layout, the colours and the stage textures.
struct QuadStyle {
  bool masked = false, twoTextures = false;
  uint32_t fvf = 0, stride = 0;
  uint32_t diffuse = 0, specular = 0;
  Texture* maskTexture = nullptr;
};

void WriteVertices(const QuadStyle& s, const TileQuad& q, void* bits) {
  for (int i = 0; i < 4; ++i) {
    const float x = q.pos[i].x - 0.5f, y = q.pos[i].y - 0.5f;
    uint8_t* at = static_cast<uint8_t*>(bits) + size_t(i) * s.stride;
    if (s.masked) {
      const MaskedVertex v{x,         y,          1.0f,         1.0f,
                           s.diffuse, s.specular, float(i & 1), float(i >> 1),
                           q.us[i],   q.vs[i],    q.us[i],      q.vs[i]};
      std::memcpy(at, &v, sizeof v);
    } else {
      const TextureVertex v{x,       y,       1.0f,    1.0f,   s.diffuse,
                            s.specular, q.us[i], q.vs[i], q.us[i], q.vs[i]};
      std::memcpy(at, &v, sizeof v);
    }
  }
}

void BindTileTextures(const DrawTarget& g, const QuadStyle& s, const TextureTile& tile) {
  if (s.masked) {
    g.dc.SetTexture(g.d, 0, s.maskTexture);
    if (s.twoTextures) {
      g.dc.SetTexture(g.d, 1, tile.alphaTexture);
      g.dc.SetTexture(g.d, 2, tile.colourTexture);
    } else {
      g.dc.SetTexture(g.d, 1, tile.colourTexture);
    }
  } else if (s.twoTextures) {
    g.dc.SetTexture(g.d, 0, tile.alphaTexture);
    g.dc.SetTexture(g.d, 1, tile.colourTexture);
  } else {
    g.dc.SetTexture(g.d, 0, tile.colourTexture);
  }
}

// Writes, binds and draws one quad; a failure loses this quad only and is kept in the device.
bool DrawQuad(const DrawTarget& g, const QuadStyle& s, VertexBuffer* vb, const TextureTile& tile,
              const TileQuad& q) {
  void* bits = nullptr;
  Result hr = g.dc.Lock(vb, &bits);
  if (failed(hr) || !bits) {
    g.device->m_lastResult = hr;
    return false;
  }
  WriteVertices(s, q, bits);
  g.dc.Unlock(vb);
  g.dc.SetFVF(g.d, s.fvf);
  hr = g.dc.SetStreamSource(g.d, vb, s.stride);
  if (failed(hr)) {
    g.device->m_lastResult = hr;
    return false;
  }
  BindTileTextures(g, s, tile);
  hr = g.dc.DrawQuad(g.d);
  if (failed(hr)) {
    g.device->m_lastResult = hr;
    return false;
  }
  return true;
}

}  // namespace

bool CDD9Texture::Draw(const plat::Rect* destination, const plat::Rect* source, bool blend) {
  return DrawTiles({.kind = TextureDrawKind::kPlain,
                    .destination = destination,
                    .source = source,
                    .blend = blend});
}

bool CDD9Texture::DrawBlend(const plat::Rect* destination, const plat::Rect* source,
                            TextureBlendMode mode) {
  return DrawTiles({.kind = TextureDrawKind::kBlend,
                    .destination = destination,
                    .source = source,
                    .blend = true,
                    .mode = mode});
}

bool CDD9Texture::DrawWarped(const int32_t* corners, const plat::Rect* source,
                             TextureBlendMode mode) {
  return DrawTiles({.kind = TextureDrawKind::kWarped,
                    .source = source,
                    .blend = true,
                    .mode = mode,
                    .corners = corners});
}

bool CDD9Texture::DrawMasked(const plat::Rect* destination, const plat::Rect* source,
                             CDD9Texture* mask, int32_t level) {
  return DrawTiles({.kind = TextureDrawKind::kMasked,
                    .destination = destination,
                    .source = source,
                    .blend = true,
                    .mask = mask,
                    .level = level});
}

bool CDD9Texture::DrawTiles(const TextureDrawRequest& r) {
  if (tiles.empty() || !device || !device->GetDevice()) return false;
  if (r.kind == TextureDrawKind::kWarped && !r.corners) return false;
  if (r.kind == TextureDrawKind::kMasked && !r.mask) return false;
  const DrawTarget g{calls(), device->GetDevice(), device};
  const bool warped = r.kind == TextureDrawKind::kWarped;
  const bool masked = r.kind == TextureDrawKind::kMasked;

  DrawRects rects;
  if (!ResolveRects(*this, r, &rects)) return true;

  QuadStyle style;
  style.masked = masked;
  style.stride = masked ? sizeof(MaskedVertex) : sizeof(TextureVertex);
  style.fvf = masked ? kMaskedVertexFvf : kTextureVertexFvf;
  VertexBuffer* vbRaw = nullptr;
  const Result hr = g.dc.CreateVertexBuffer(g.d, 4 * style.stride, style.fvf, &vbRaw);
  if (failed(hr) || !vbRaw) {
    device->m_lastResult = hr;
    return false;
  }
  Ref<VertexBuffer> vb(vbRaw);

  SetFixedStates(g, *this, r);
  // An opaque plain draw needs no alpha, so it never takes the alpha textures.
  style.twoTextures =
      tiles[0].alphaTexture != nullptr && (r.kind != TextureDrawKind::kPlain || r.blend);
  const StageSetter stages{g.dc, g.d};
  SetStageChain(stages, masked, style.twoTextures, tintAmount > 0);
  SetBlendStates(g, r);
  const bool rotated = !warped && (rotation & 255) != 0;
  if (!warped) SetFilterStates(g, *this, rotated);

  const uint32_t tintRgb = (uint32_t(tintRed) & 255) << 16 | (uint32_t(tintGreen) & 255) << 8 |
                           (uint32_t(tintBlue) & 255);
  colourWord = uint32_t(alpha) << 24 | tintRgb;
  style.diffuse = masked ? (clamp_byte(tintAmount) << 24 | tintRgb) : colourWord;
  style.specular = uint32_t(alpha) << 24 | 0x00FFFFFFu;
  // On a device whose colour format has no alpha the mask's alpha lies in its alpha texture;
  // its colour texture would read fully opaque and turn every rule into a plain fade.
  // Only the mask's first tile is used, stretched over each drawn tile quad.
  if (masked && !r.mask->tiles.empty())
    style.maskTexture = r.mask->tiles[0].alphaTexture ? r.mask->tiles[0].alphaTexture
                                                      : r.mask->tiles[0].colourTexture;

  const QuadPlacement placement = Placement(*this, r, rects, rotated);
  bool ok = true;
  for (const TextureTile& tile : tiles) {
    if (masked && !style.maskTexture) break;
    TileQuad quad;
    if (!MakeTileQuad(tile, rects, placement, &quad)) continue;
    if (!DrawQuad(g, style, vb.get(), tile, quad)) ok = false;
  }

  if (masked) {
    stages.disable(1);
    stages.disable(2);
    g.dc.SetRenderState(g.d, kRsAlphaTestEnable, 0);
    for (uint32_t s = 0; s < 3; ++s) g.dc.SetTexture(g.d, s, nullptr);
  }
  return ok;
}
