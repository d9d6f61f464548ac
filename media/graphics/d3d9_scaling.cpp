// The scaling render target of the letterboxed full-screen window: all drawing of a frame goes
// into a W x H tiled texture (clamped to the device's largest texture, a render target in the
// display format), which EndScene draws with linear filtering over the letterbox-sized back
// buffer; the capture hands out its picture.
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_surface.h"
#include "media/graphics/dd9_texture.h"

using namespace plat::gpu;

bool CD3D9::CreateScalingTexture() {
  DeleteScalingTexture();
  m_scalingTexture = std::make_unique<CDD9Texture>();
  if (!m_scalingTexture->CreateClamped(this, m_width, m_height, false, true, m_displayFormat)) {
    DeleteScalingTexture();
    return false;
  }
  return true;
}

void CD3D9::DeleteScalingTexture() {
  m_scalingTexture.reset();
}

bool CD3D9::DrawScalingTexture() {
  if (!m_scalingTexture) return false;
  m_scalingTexture->filter = kFilterLinear;
  return m_scalingTexture->Draw(nullptr, nullptr, false);
}

bool CD3D9::AttachScalingSurface(CDD9Surface* out) {
  if (!m_scalingTexture || !out) return false;
  return m_scalingTexture->GetSurface(out) != nullptr;
}

Surface* CD3D9::ScalingTargetSurface() {
  if (!m_scalingTexture || m_scalingTexture->tiles.empty()) return nullptr;
  return m_scalingTexture->tiles[0].colourTexture->level0();
}
