// The scaling render target of the letterboxed full-screen window: all drawing of a frame goes
// into a W x H render target, which EndScene stretches with linear filtering over the
// letterbox-sized back buffer.
//
// TO COMPLETE with the tiled texture: the target becomes a CDD9Texture made by CreateClamped
// (W x H, no alpha texture, render target, display format), EndScene draws it with filter 2 and
// no rectangles (CDD9Texture::Draw), and the capture attaches it through CDD9Texture::GetSurface.
// Until then it is a plain render-target texture stretched by the device.
#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_surface.h"

using namespace plat::gpu;

bool CD3D9::CreateScalingTexture() {
  DeleteScalingTexture();
  const HRESULT hr =
      m_device->create_texture(uint32_t(m_width), uint32_t(m_height), 1, kUsageRenderTarget,
                               m_displayFormat, kPoolDefault, &m_scalingTarget);
  if (failed(hr)) {
    m_lastResult = hr;
    m_scalingTarget = nullptr;
    return false;
  }
  return true;
}

void CD3D9::DeleteScalingTexture() {
  if (m_scalingTarget) {
    m_scalingTarget->release();
    m_scalingTarget = nullptr;
  }
}

bool CD3D9::DrawScalingTexture() {
  if (!m_scalingTarget) return false;
  Surface* back = nullptr;
  HRESULT hr = m_device->get_back_buffer(0, 0, &back);
  if (failed(hr)) {
    m_lastResult = hr;
    return false;
  }
  hr = m_device->stretch_rect(m_scalingTarget->level0(), nullptr, back, nullptr, kFilterLinear);
  back->release();
  if (failed(hr)) m_lastResult = hr;
  return !failed(hr);
}

bool CD3D9::AttachScalingSurface(CDD9Surface* out) {
  if (!m_scalingTarget || !out) return false;
  return out->Attach(this, m_scalingTarget->level0());
}

Surface* CD3D9::ScalingTargetSurface() {
  return m_scalingTarget ? m_scalingTarget->level0() : nullptr;
}
