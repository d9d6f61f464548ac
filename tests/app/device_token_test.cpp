// The graphics device the draw thread presents with can be changed only with the draw token:
// without it the application object's device reads, and nothing more.
#include <gtest/gtest.h>

#include <type_traits>

#include "app/quillon.h"

namespace apptest {
namespace {

using Device = decltype(CQuillon::d3d);

// Each holds when the member itself, or what it points to, takes the change directly.
template <class D>
concept ReleasedWithoutToken = requires(D& d) {
  d.ReleaseDevice();
}
|| requires(D& d) {
  d->ReleaseDevice();
};
template <class D>
concept MadeWithoutToken = requires(D& d) {
  d.CreateDevice(0, true);
}
|| requires(D& d) {
  d->CreateDevice(0, true);
};
template <class D>
concept PresentedWithoutToken = requires(D& d) {
  d.Present();
}
|| requires(D& d) {
  d->Present();
};
template <class D>
concept ScaledWithoutToken = requires(D& d) {
  d.m_scaling = 1;
}
|| requires(D& d) {
  d->m_scaling = 1;
};
template <class D>
concept HandedToTexturesWithoutToken = requires(D& d, CDD9Texture& t) {
  t.Create(&d, 1, 1, false, false);
};
template <class D>
concept ReadWithoutToken = requires(const D& d) {
  d->IsCreated();
  d->IsWindowed();
  d->GetAdapter();
  d->GetDevice();
};

static_assert(!ReleasedWithoutToken<Device>);
static_assert(!MadeWithoutToken<Device>);
static_assert(!PresentedWithoutToken<Device>);
static_assert(!ScaledWithoutToken<Device>);
static_assert(!HandedToTexturesWithoutToken<Device>);
static_assert(ReadWithoutToken<Device>);
// A reader gets the device for reading: its viewport, targets and draws stay the token's.
template <class D>
concept DeviceChangedWithoutToken = requires(D& d, const plat::gpu::Viewport& vp) {
  d->GetDevice()->set_viewport(vp);
};
static_assert(!DeviceChangedWithoutToken<Device>);
static_assert(std::is_same_v<decltype(std::declval<const Device&>()->GetDevice()),
                             const plat::gpu::Device*>);
// The token itself comes only from the gate and stays in the scope that waited.
static_assert(!std::is_default_constructible_v<DrawIdle>);
static_assert(!std::is_copy_constructible_v<DrawIdle>);
static_assert(!std::is_move_constructible_v<DrawIdle>);
static_assert(!std::is_copy_assignable_v<DrawIdle>);
static_assert(!std::is_move_assignable_v<DrawIdle>);
// The token gives the whole device.
static_assert(std::is_same_v<
              decltype(std::declval<Device&>().Edit(std::declval<const DrawIdle&>())), CD3D9&>);

TEST(DeviceTokenTest, TheDeviceIsChangedOnlyThroughTheToken) {
  // The checks above are made when this file compiles; a device member that lets a writer skip
  // the wait for the draw thread fails the build here.
  SUCCEED();
}

}  // namespace
}  // namespace apptest
