// Pre-transformed quads and the stage and sampler set-up that the device benchmarks share.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.h"

namespace benchdraw {

using namespace plat::gpu;

// Makes rectangles of four screen-space vertices and sets the texture stages and samplers used to
// draw them. Each vertex carries three texture coordinate pairs, matching the three samplers that
// filters() sets.
struct Vtx {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float uv[3][2];
};

inline std::vector<Vtx> rect(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                             float v1, uint32_t diffuse = 0xFFFFFFFF) {
  // The half-pixel shift puts edges between pixel centres that lie on whole coordinates: x from 0
  // to 64 becomes -0.5 to 63.5.
  auto mk = [&](float x, float y, float u, float v) {
    return Vtx{x - 0.5f, y - 0.5f, 1, 1, diffuse, 0xFFFFFFFF, {{u, v}, {u, v}, {u, v}}};
  };
  // Triangle strip order: top left, top right, bottom left, bottom right.
  return {mk(x0, y0, u0, v0), mk(x1, y0, u1, v0), mk(x0, y1, u0, v1), mk(x1, y1, u1, v1)};
}

// Changes stage s alone; other stages keep their earlier state.
inline void stage(Device* d, uint32_t s, uint32_t cop, uint32_t ca1, uint32_t ca2, uint32_t aop,
                  uint32_t aa1, uint32_t aa2) {
  d->set_texture_stage_state(s, kTssColorOp, cop);
  d->set_texture_stage_state(s, kTssColorArg1, ca1);
  d->set_texture_stage_state(s, kTssColorArg2, ca2);
  d->set_texture_stage_state(s, kTssAlphaOp, aop);
  d->set_texture_stage_state(s, kTssAlphaArg1, aa1);
  d->set_texture_stage_state(s, kTssAlphaArg2, aa2);
}

inline void filters(Device* d, uint32_t f) {
  for (uint32_t s = 0; s < 3; ++s) {
    d->set_sampler_state(s, kSampMagFilter, f);
    d->set_sampler_state(s, kSampMinFilter, f);
    d->set_sampler_state(s, kSampAddressU, kAddressClamp);
    d->set_sampler_state(s, kSampAddressV, kAddressClamp);
  }
}

}  // namespace benchdraw
