// CVMRAllocator: the presenter of the texture movie modes. It keeps a few frame surfaces on the
// game's device, takes each decoded picture into the next of them and presents it by copying it
// into the player's frame texture, which the draw thread draws like any picture.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "media/graphics/d3d9.h"
#include "platform/movie/movie.h"

class CDD9Texture;

// What the player asks the presenter for once the movie's picture size is known.
struct VMR9AllocationInfo {
  uint32_t flags = 0;
  int32_t width = 0;
  int32_t height = 0;
  D3DFORMAT format = plat::gpu::kFormatX8R8G8B8;  // of the frame surfaces
};

// The player's id for its presenter: the four characters "KLMR".
constexpr uint32_t kVMRUserId = 0x4B4C4D52;

class CVMRAllocator {
 public:
  CVMRAllocator(CD3D9* device, CDD9Texture* target);
  CVMRAllocator(const CVMRAllocator&) = delete;
  CVMRAllocator& operator=(const CVMRAllocator&) = delete;

  uint32_t AddRef();
  uint32_t Release();  // deletes the object at 0

  // Makes bufferCount frame surfaces of info's size and the target texture (one clamped tile
  // when the movie is larger than the device's largest texture).
  HRESULT InitializeDevice(uint32_t userId, VMR9AllocationInfo* info, uint32_t* bufferCount);
  HRESULT TerminateDevice(uint32_t userId);
  HRESULT GetSurface(uint32_t userId, uint32_t index, uint32_t flags, plat::gpu::Surface** out);
  void FreeSurfaces();
  // The device was made again: surfaces and target follow it with the last allocation's size.
  HRESULT ChangeD3DDevice(CD3D9* device);
  HRESULT StartPresenting(uint32_t userId);
  HRESULT StopPresenting(uint32_t userId);
  // Copies a presented surface into the target texture; the target keeps its previous
  // picture when that fails.
  HRESULT PresentImage(uint32_t userId, plat::gpu::Surface* surface);

  // Movie thread: the picture into the next frame surface, then presented.
  void DeliverFrame(const plat::VideoFrame& frame);

  uint32_t GetSurfaceCount();
  int32_t GetVideoWidth();
  int32_t GetVideoHeight();
  int32_t GetTargetWidth();
  int32_t GetTargetHeight();
  // Movie time of the picture last presented (microseconds), -1 before the first.
  int64_t GetPresentedTime();

 private:
  ~CVMRAllocator();
  void FreeSurfacesLocked();
  HRESULT PresentLocked(plat::gpu::Surface* surface);

  CD3D9* m_device;
  std::vector<plat::gpu::Surface*> m_surfaces;
  std::atomic<int32_t> m_refs{1};
  CDD9Texture* m_target;
  std::mutex m_lock;  // surfaces, device and the frame copy
  int32_t m_videoWidth = 1, m_videoHeight = 1;
  int32_t m_targetWidth = 0, m_targetHeight = 0;
  VMR9AllocationInfo m_lastInfo;
  uint32_t m_lastBufferCount = 0;
  uint32_t m_next = 0;
  int64_t m_presented = -1;
};
