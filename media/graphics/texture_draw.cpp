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
  void colour(uint32_t stage, uint32_t op, uint32_t a1, uint32_t a2 = ~0u) {
    dc.SetTextureStageState(d, stage, kTssColorOp, op);
    dc.SetTextureStageState(d, stage, kTssColorArg1, a1);
    if (a2 != ~0u) dc.SetTextureStageState(d, stage, kTssColorArg2, a2);
  }
  void alpha(uint32_t stage, uint32_t op, uint32_t a1, uint32_t a2 = ~0u) {
    dc.SetTextureStageState(d, stage, kTssAlphaOp, op);
    dc.SetTextureStageState(d, stage, kTssAlphaArg1, a1);
    if (a2 != ~0u) dc.SetTextureStageState(d, stage, kTssAlphaArg2, a2);
  }
  void disable(uint32_t stage) {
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

bool CDD9Texture::Draw(const plat::Rect* destination, const plat::Rect* source, bool blend) {
  return DrawTiles(DrawKind::kPlain, destination, source, blend, 0, nullptr, nullptr, 0);
}

bool CDD9Texture::DrawBlend(const plat::Rect* destination, const plat::Rect* source,
                            TextureBlendMode mode) {
  return DrawTiles(DrawKind::kBlend, destination, source, true, mode, nullptr, nullptr, 0);
}

bool CDD9Texture::DrawWarped(const int32_t* corners, const plat::Rect* source,
                             TextureBlendMode mode) {
  return DrawTiles(DrawKind::kWarped, nullptr, source, true, mode, corners, nullptr, 0);
}

bool CDD9Texture::DrawMasked(const plat::Rect* destination, const plat::Rect* source,
                             CDD9Texture* mask, int32_t level) {
  return DrawTiles(DrawKind::kMasked, destination, source, true, 0, nullptr, mask, level);
}

bool CDD9Texture::DrawTiles(DrawKind kind, const plat::Rect* destination, const plat::Rect* source,
                            bool blend, int32_t mode, const int32_t* corners, CDD9Texture* mask,
                            int32_t level) {
  if (tiles.empty() || !device || !device->GetDevice()) return false;
  if (kind == DrawKind::kWarped && !corners) return false;
  if (kind == DrawKind::kMasked && !mask) return false;
  Device* d = device->GetDevice();
  TextureDrawCalls& dc = calls();
  const bool warped = kind == DrawKind::kWarped;
  const bool masked = kind == DrawKind::kMasked;

  // Rectangles: source in logical pixels for a clamped texture, destination the whole back
  // buffer by default.
  plat::Rect src =
      source ? *source
             : plat::Rect{0, 0, clamped ? logicalWidth : width, clamped ? logicalHeight : height};
  plat::Rect dst;
  if (!warped) {
    if (destination) {
      dst = *destination;
    } else if (device->m_scaling & 1) {
      const plat::Rect& lb = device->GetLetterboxRect();
      dst = plat::Rect{0, 0, lb.right - lb.left, lb.bottom - lb.top};
    } else {
      dst = plat::Rect{0, 0, device->GetWidth(), device->GetHeight()};
    }
    if (clipEnabled) {
      plat::Rect cd, cs;
      if (!ClipDrawRects(&cd, &cs, dst, src, clipRect)) return true;
      dst = cd;
      src = cs;
    }
  }
  if (clamped && logicalWidth > 0 && logicalHeight > 0) {
    src.left = int32_t(int64_t(width) * src.left / logicalWidth);
    src.right = int32_t(int64_t(width) * src.right / logicalWidth);
    src.top = int32_t(int64_t(height) * src.top / logicalHeight);
    src.bottom = int32_t(int64_t(height) * src.bottom / logicalHeight);
  }
  const int32_t dstW = dst.right - dst.left, dstH = dst.bottom - dst.top;
  int32_t srcW = src.right - src.left, srcH = src.bottom - src.top;
  // A reversed source mirrors: each tile's coordinates are exchanged but the tiles keep their
  // places, so only a one-tile picture comes out as a true mirror image. The warped and masked
  // draws take no reversed sources.
  bool mirrorX = false, mirrorY = false;
  if (kind == DrawKind::kPlain || kind == DrawKind::kBlend) {
    if (srcW < 0) {
      std::swap(src.left, src.right);
      srcW = -srcW;
      mirrorX = true;
    }
    if (srcH < 0) {
      std::swap(src.top, src.bottom);
      srcH = -srcH;
      mirrorY = true;
    }
  }
  if (srcW == 0 || srcH == 0) return true;

  const uint32_t stride = masked ? sizeof(MaskedVertex) : sizeof(TextureVertex);
  const uint32_t fvf = masked ? kMaskedVertexFvf : kTextureVertexFvf;
  VertexBuffer* vbRaw = nullptr;
  Result hr = dc.CreateVertexBuffer(d, 4 * stride, fvf, &vbRaw);
  if (failed(hr) || !vbRaw) {
    device->m_lastResult = hr;
    return false;
  }
  Ref<VertexBuffer> vb(vbRaw);

  // Fixed states.
  const uint32_t tint = clamp_byte(tintAmount);
  dc.SetRenderState(d, kRsZEnable, 0);
  dc.SetRenderState(d, kRsFillMode, kFillSolid);
  dc.SetRenderState(d, kRsShadeMode, kShadeFlat);
  dc.SetRenderState(d, kRsCullMode, warped ? kCullNone : kCullCcw);
  dc.SetRenderState(
      d, kRsTextureFactor,
      masked ? (uint32_t(level) & 255) << 24 | 0x00FFFFFFu : tint << 24 | 0x00FFFFFFu);
  dc.SetRenderState(d, kRsColorVertex, 1);
  dc.SetRenderState(d, kRsDiffuseMaterialSource, kMcsColor1);
  dc.SetSamplerState(d, 0, kSampAddressU, kAddressClamp);
  dc.SetSamplerState(d, 0, kSampAddressV, kAddressClamp);

  // Texture stages. An opaque plain draw needs no alpha, so it never takes the alpha textures.
  const bool tinted = tintAmount > 0;
  const bool twoTextures = tiles[0].alphaTexture != nullptr && (kind != DrawKind::kPlain || blend);
  StageSetter st{dc, d};
  if (masked) {
    st.colour(0, kTopSelectArg1, kTaDiffuse);
    st.alpha(0, kTopAddSigned, kTaTFactor, kTaTexture);
    // The factor of this draw carries the level, so a tint is pulled in by the diffuse alpha,
    // which the masked alpha chain does not read and which carries the tint amount here.
    const uint32_t colourOp = tinted ? kTopBlendDiffuseAlpha : kTopSelectArg1;
    if (twoTextures) {
      st.colour(1, kTopSelectArg1, kTaCurrent);
      st.alpha(1, kTopModulate, kTaCurrent, kTaTexture);
      if (tinted)
        st.colour(2, colourOp, kTaCurrent, kTaTexture);
      else
        st.colour(2, colourOp, kTaTexture);
      st.alpha(2, kTopSelectArg1, kTaCurrent);
    } else {
      if (tinted)
        st.colour(1, colourOp, kTaCurrent, kTaTexture);
      else
        st.colour(1, colourOp, kTaTexture);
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

  // Blending.
  if (kind == DrawKind::kPlain) {
    if (blend) {
      dc.SetRenderState(d, kRsAlphaBlendEnable, 1);
      dc.SetRenderState(d, kRsSrcBlend, kBlendSrcAlpha);
      dc.SetRenderState(d, kRsDestBlend, kBlendInvSrcAlpha);
    } else {
      dc.SetRenderState(d, kRsAlphaBlendEnable, 0);
    }
    dc.SetRenderState(d, kRsBlendOp, kBlendOpAdd);
  } else if (masked) {
    set_blend_mode(dc, d, kTextureBlendAlpha);
  } else {
    // Without blend operations the subtractive modes fall back to alpha blending; the warped
    // draw takes the same fallback rather than asking the device for states it lacks.
    int32_t m = mode;
    if (m != kTextureBlendAlpha && m != kTextureBlendAdditive &&
        !(adapter_caps(device).primitive_misc_caps & kMiscCapsBlendOp))
      m = kTextureBlendAlpha;
    set_blend_mode(dc, d, m);
  }

  // Filters of samplers 0 and 1; the warped draw keeps those of the previous draw.
  const bool rotated = !warped && (rotation & 255) != 0;
  if (!warped) {
    if (filter != 0) {
      for (uint32_t s = 0; s < 2; ++s) {
        dc.SetSamplerState(d, s, kSampMagFilter, uint32_t(filter));
        dc.SetSamplerState(d, s, kSampMinFilter, uint32_t(filter));
      }
    } else if (rotated) {
      const uint32_t fc = adapter_caps(device).texture_filter_caps;
      if (fc & kFilterCapsMagLinear)
        for (uint32_t s = 0; s < 2; ++s) dc.SetSamplerState(d, s, kSampMagFilter, kFilterLinear);
      if (fc & kFilterCapsMinLinear)
        for (uint32_t s = 0; s < 2; ++s) dc.SetSamplerState(d, s, kSampMinFilter, kFilterLinear);
    } else {
      for (uint32_t s = 0; s < 2; ++s) {
        dc.SetSamplerState(d, s, kSampMagFilter, kFilterPoint);
        dc.SetSamplerState(d, s, kSampMinFilter, kFilterPoint);
      }
    }
  }

  const uint32_t tintRgb = (uint32_t(tintRed) & 255) << 16 | (uint32_t(tintGreen) & 255) << 8 |
                           (uint32_t(tintBlue) & 255);
  colourWord = uint32_t(alpha) << 24 | tintRgb;
  const uint32_t diffuse = masked ? (tint << 24 | tintRgb) : colourWord;
  const uint32_t specular = uint32_t(alpha) << 24 | 0x00FFFFFFu;

  float cx = 0, cy = 0, sn = 0, cs = 1;
  if (rotated) {
    cx = float(int64_t(rotationX) * dstW / srcW + dst.left);
    cy = float(int64_t(rotationY) * dstH / srcH + dst.top);
    const float theta = -(float(double(rotation) * 6.283184) * (1.0f / 256.0f));
    sn = std::sin(theta);
    cs = std::cos(theta);
  }
  DrawPoint p0, p1, p2, p3;
  if (warped) {
    p0 = {float(corners[0]), float(corners[1])};
    p1 = {float(corners[2]), float(corners[3])};
    p2 = {float(corners[4]), float(corners[5])};
    p3 = {float(corners[6]), float(corners[7])};
  }

  // On a device whose colour format has no alpha the mask's alpha lies in its alpha texture;
  // its colour texture would read fully opaque and turn every rule into a plain fade.
  // Only the mask's first tile is used, stretched over each drawn tile quad.
  Texture* maskTexture = nullptr;
  if (masked && !mask->tiles.empty())
    maskTexture =
        mask->tiles[0].alphaTexture ? mask->tiles[0].alphaTexture : mask->tiles[0].colourTexture;

  bool ok = true;
  for (const TextureTile& tile : tiles) {
    if (masked && !maskTexture) break;
    if (tile.right < src.left || tile.left > src.right || tile.top > src.bottom ||
        tile.bottom < src.top)
      continue;
    float uL = 0, uR = tile.uMax, vT = 0, vB = tile.vMax;
    plat::Rect cut{tile.left, tile.top, tile.right, tile.bottom};
    const float tw = float(tile.right - tile.left), th = float(tile.bottom - tile.top);
    if (tile.left < src.left) {
      uL = float(src.left - tile.left) * tile.uMax / tw;
      cut.left = src.left;
    }
    if (tile.right > src.right) {
      uR = float(src.right - tile.left) * tile.uMax / tw;
      cut.right = src.right;
    }
    if (tile.top < src.top) {
      vT = float(src.top - tile.top) * tile.vMax / th;
      cut.top = src.top;
    }
    if (tile.bottom > src.bottom) {
      vB = float(src.bottom - tile.top) * tile.vMax / th;
      cut.bottom = src.bottom;
    }

    DrawPoint pos[4];
    if (warped) {
      // Tiles split the quadrilateral by columns only: every tile spans it from its top edge to
      // its bottom edge, whatever its row.
      const float t0 = float(cut.left - src.left) / float(srcW);
      const float t1 = float(cut.right - src.left) / float(srcW);
      LerpPoints(p0, p1, &pos[0], &pos[1], t0, t1);
      LerpPoints(p2, p3, &pos[2], &pos[3], t0, t1);
    } else {
      const float x0f = float(cut.left - src.left) * float(dstW) / float(srcW) + float(dst.left);
      const float y0f = float(cut.top - src.top) * float(dstH) / float(srcH) + float(dst.top);
      const float x1f = float(cut.right - cut.left) * float(dstW) / float(srcW) + x0f;
      const float y1f = float(cut.bottom - cut.top) * float(dstH) / float(srcH) + y0f;
      const float x0 = truncate(x0f), y0 = truncate(y0f);
      const float x1 = truncate(x1f), y1 = truncate(y1f);
      pos[0] = {x0, y0};
      pos[1] = {x1, y0};
      pos[2] = {x0, y1};
      pos[3] = {x1, y1};
      if (rotated) {
        for (DrawPoint& p : pos) {
          const float dx = p.x - cx, dy = p.y - cy;
          p = {cx + dx * cs - dy * sn, cy + dx * sn + dy * cs};
        }
      }
    }
    if (mirrorX) std::swap(uL, uR);
    if (mirrorY) std::swap(vT, vB);
    const float us[4] = {uL, uR, uL, uR};
    const float vs[4] = {vT, vT, vB, vB};

    void* bits = nullptr;
    hr = dc.Lock(vb.get(), &bits);
    if (failed(hr) || !bits) {
      device->m_lastResult = hr;
      ok = false;
      continue;
    }
    for (int i = 0; i < 4; ++i) {
      const float x = pos[i].x - 0.5f, y = pos[i].y - 0.5f;
      if (masked) {
        const MaskedVertex v{x,       y,        1.0f,         1.0f,
                             diffuse, specular, float(i & 1), float(i >> 1),
                             us[i],   vs[i],    us[i],        vs[i]};
        std::memcpy(static_cast<uint8_t*>(bits) + size_t(i) * stride, &v, sizeof v);
      } else {
        const TextureVertex v{x, y, 1.0f, 1.0f, diffuse, specular, us[i], vs[i], us[i], vs[i]};
        std::memcpy(static_cast<uint8_t*>(bits) + size_t(i) * stride, &v, sizeof v);
      }
    }
    dc.Unlock(vb.get());
    dc.SetFVF(d, fvf);
    hr = dc.SetStreamSource(d, vb.get(), stride);
    if (failed(hr)) {
      device->m_lastResult = hr;
      ok = false;
      continue;
    }
    if (masked) {
      dc.SetTexture(d, 0, maskTexture);
      if (twoTextures) {
        dc.SetTexture(d, 1, tile.alphaTexture);
        dc.SetTexture(d, 2, tile.colourTexture);
      } else {
        dc.SetTexture(d, 1, tile.colourTexture);
      }
    } else if (twoTextures) {
      dc.SetTexture(d, 0, tile.alphaTexture);
      dc.SetTexture(d, 1, tile.colourTexture);
    } else {
      dc.SetTexture(d, 0, tile.colourTexture);
    }
    hr = dc.DrawQuad(d);
    if (failed(hr)) {
      device->m_lastResult = hr;
      ok = false;
    }
  }

  if (masked) {
    st.disable(1);
    st.disable(2);
    dc.SetRenderState(d, kRsAlphaTestEnable, 0);
    for (uint32_t s = 0; s < 3; ++s) dc.SetTexture(d, s, nullptr);
  }
  return ok;
}
