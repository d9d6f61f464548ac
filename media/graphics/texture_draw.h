// What the texture draws share with their tests: the vertex layouts, the rectangle clip and the
// corner interpolation, and the one place through which the draws reach the device.
#pragma once

#include <cstdint>

#include "platform/gpu/gpu.h"

struct TextureVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u0, v0;
  float u1, v1;
};
static_assert(sizeof(TextureVertex) == 40);
constexpr uint32_t kTextureVertexFvf = plat::gpu::kFvfXyzRhw | plat::gpu::kFvfDiffuse |
                                       plat::gpu::kFvfSpecular |
                                       2u << plat::gpu::kFvfTexCountShift;

struct MaskedVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
  uint32_t specular;
  float u0, v0;  // mask
  float u1, v1;  // tile
  float u2, v2;  // tile
};
static_assert(sizeof(MaskedVertex) == 48);
constexpr uint32_t kMaskedVertexFvf = plat::gpu::kFvfXyzRhw | plat::gpu::kFvfDiffuse |
                                      plat::gpu::kFvfSpecular |
                                      3u << plat::gpu::kFvfTexCountShift;

class CDD9Texture;

enum class TextureDrawKind { kPlain, kBlend, kWarped, kMasked };

// One draw of a texture as the four draws hand it to the common tile drawing.
struct TextureDrawRequest {
  TextureDrawKind kind = TextureDrawKind::kPlain;
  const plat::Rect* destination = nullptr;  // null: the whole back buffer
  const plat::Rect* source = nullptr;       // null: the whole picture
  bool blend = false;                       // the plain draw: alpha blending or none
  int32_t mode = 0;                         // the blend and warped draws: a TextureBlendMode
  const int32_t* corners = nullptr;         // the warped draw: x, y of four corners
  CDD9Texture* mask = nullptr;              // the masked draw: its mask and level
  int32_t level = 0;
};

struct DrawPoint {
  float x = 0, y = 0;
};

// Moves each destination edge outside the clip onto it and the same source edge by as many
// pixels; false when the source is left empty.
bool ClipDrawRects(plat::Rect* outDestination, plat::Rect* outSource, const plat::Rect& destination,
                   const plat::Rect& source, const plat::Rect& clip);
// a = p + (q - p) * t0, b = p + (q - p) * t1.
void LerpPoints(const DrawPoint& p, const DrawPoint& q, DrawPoint* a, DrawPoint* b, float t0,
                float t1);

// The device calls of the draws, in the order the draws make them. The default forwards to the
// device; a test installs its own to log the calls or to make one of them fail.
class TextureDrawCalls {
 public:
  virtual ~TextureDrawCalls() = default;
  virtual plat::gpu::Result CreateVertexBuffer(plat::gpu::Device* d, uint32_t length, uint32_t fvf,
                                               plat::gpu::VertexBuffer** out);
  virtual plat::gpu::Result Lock(plat::gpu::VertexBuffer* vb, void** out);
  virtual plat::gpu::Result Unlock(plat::gpu::VertexBuffer* vb);
  virtual plat::gpu::Result SetRenderState(plat::gpu::Device* d, plat::gpu::RenderState state,
                                           uint32_t value);
  virtual plat::gpu::Result SetSamplerState(plat::gpu::Device* d, uint32_t sampler,
                                            plat::gpu::SamplerState state, uint32_t value);
  virtual plat::gpu::Result SetTextureStageState(plat::gpu::Device* d, uint32_t stage,
                                                 plat::gpu::StageState state, uint32_t value);
  virtual plat::gpu::Result SetTexture(plat::gpu::Device* d, uint32_t stage,
                                       plat::gpu::Texture* texture);
  virtual plat::gpu::Result SetFVF(plat::gpu::Device* d, uint32_t fvf);
  virtual plat::gpu::Result SetStreamSource(plat::gpu::Device* d, plat::gpu::VertexBuffer* vb,
                                            uint32_t stride);
  virtual plat::gpu::Result DrawQuad(plat::gpu::Device* d);
};

// Installs the calls the draws go through; null goes back to the device itself.
void SetTextureDrawCalls(TextureDrawCalls* calls);
