// The numbering of the fixed-function device the program was written for: result codes, pixel
// formats, flags, caps bits, and the ids and values of its states. The program stores, compares
// and passes these values, so they keep their well-known numbers.
#pragma once

#include <cstdint>

namespace plat::gpu {

// --- results -----------------------------------------------------------------------------------

using Result = int32_t;
// Gives the graphics device and its callers one shared set of numbers, with no state and one small
// test for results. Some groups are bit flags to be joined with OR, others are plain values of
// which one is chosen, and others are ids naming the state to set. Ids and values belong to their
// own group, so the same number can mean different things in two of them.
constexpr Result kOk = 0;
constexpr Result kFail = int32_t(0x80004005u);
constexpr Result kOutOfMemory = int32_t(0x8007000Eu);
constexpr Result kInvalidCall = int32_t(0x8876086Cu);
constexpr Result kNotAvailable = int32_t(0x8876086Au);
constexpr Result kOutOfVideoMemory = int32_t(0x8876017Cu);
constexpr Result kDeviceLost = int32_t(0x88760868u);
constexpr Result kDeviceNotReset = int32_t(0x88760869u);
// The error codes have their top bit set, which makes them negative as int32_t: 0x80004005 is
// below zero, while kOk is 0.
inline bool failed(Result r) {
  return r < 0;
}

// --- formats and resources ---------------------------------------------------------------------

enum Format : uint32_t {
  kFormatUnknown = 0,
  // Names list the channels from the highest bits down with their widths: R5G6B5 is 5 + 6 + 5 = 16
  // bits, or two bytes. An X channel takes up room but carries no alpha.
  kFormatR8G8B8 = 20,
  kFormatA8R8G8B8 = 21,
  kFormatX8R8G8B8 = 22,
  kFormatR5G6B5 = 23,
  kFormatX1R5G5B5 = 24,
  kFormatA1R5G5B5 = 25,
  kFormatA4R4G4B4 = 26,
  kFormatA8 = 28,
  kFormatA8R3G3B2 = 29,
  kFormatA8B8G8R8 = 32,
  kFormatX8B8G8R8 = 33,
  kFormatA8P8 = 40,
  kFormatA8L8 = 51,
};

enum Pool : uint32_t { kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2 };
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDynamic = 0x200;
// Lock flags are bits: both together are 0x810.
constexpr uint32_t kLockReadOnly = 0x10;
constexpr uint32_t kLockNoSysLock = 0x800;

enum DeviceType : uint32_t { kDeviceHal = 1, kDeviceRef = 2 };
enum ResourceType : uint32_t { kResourceSurface = 1, kResourceTexture = 3 };
enum TextureFilter : uint32_t { kFilterNone = 0, kFilterPoint = 1, kFilterLinear = 2 };

constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr uint32_t kCreateMixedVertexProcessing = 0x80;
constexpr uint32_t kCreateMultithreaded = 0x4;

// Caps bits the program tests.
constexpr uint32_t kTexOpModulate = 0x8;
constexpr uint32_t kTexOpAdd = 0x40;
constexpr uint32_t kTexOpBlendDiffuseAlpha = 0x800;
constexpr uint32_t kTexOpBlendTextureAlpha = 0x1000;
constexpr uint32_t kTexOpSelectArg1 = 0x2;
constexpr uint32_t kTexOpAddSigned = 0x80;
constexpr uint32_t kTexOpBlendFactorAlpha = 0x2000;
constexpr uint32_t kTexOpDisable = 0x1;
// These bits belong to a different caps word than the kTexOp ones, so kTextureCapsPow2 and
// kTexOpSelectArg1 can both be 0x2.
constexpr uint32_t kTextureCapsPow2 = 0x2;
constexpr uint32_t kTextureCapsSquareOnly = 0x20;
constexpr uint32_t kMiscCapsBlendOp = 0x800;
constexpr uint32_t kMiscCapsCullNone = 0x10;
constexpr uint32_t kMiscCapsCullCcw = 0x40;
constexpr uint32_t kFilterCapsMinPoint = 0x100;
constexpr uint32_t kFilterCapsMinLinear = 0x200;
constexpr uint32_t kFilterCapsMagPoint = 0x01000000;
constexpr uint32_t kFilterCapsMagLinear = 0x02000000;

// --- device states (well-known ids and values) ---------------------------------------------------

enum RenderState : uint32_t {
  // The ids are sparse and reach 171, so a table indexed directly by id needs at least 172
  // entries.
  kRsZEnable = 7,
  kRsFillMode = 8,
  kRsShadeMode = 9,
  kRsZWriteEnable = 14,
  kRsAlphaTestEnable = 15,
  kRsSrcBlend = 19,
  kRsDestBlend = 20,
  kRsCullMode = 22,
  kRsAlphaBlendEnable = 27,
  kRsTextureFactor = 60,
  kRsColorVertex = 141,
  kRsDiffuseMaterialSource = 145,
  kRsBlendOp = 171,
};
constexpr uint32_t kFillSolid = 3;
constexpr uint32_t kShadeFlat = 1, kShadeGouraud = 2;
constexpr uint32_t kCullNone = 1, kCullCw = 2, kCullCcw = 3;
constexpr uint32_t kMcsMaterial = 0, kMcsColor1 = 1;
enum Blend : uint32_t {
  kBlendZero = 1,
  kBlendOne = 2,
  // With kBlendSrcAlpha for the source, kBlendInvSrcAlpha for the destination and kBlendOpAdd, a
  // source alpha of 0.25 gives a quarter of the new colour plus three quarters of the old.
  kBlendSrcAlpha = 5,
  kBlendInvSrcAlpha = 6,
};
// Subtract takes the destination from the source; RevSubtract takes the source from the
// destination.
enum BlendOp : uint32_t { kBlendOpAdd = 1, kBlendOpSubtract = 2, kBlendOpRevSubtract = 3 };

enum SamplerState : uint32_t {
  kSampAddressU = 1,
  kSampAddressV = 2,
  kSampMagFilter = 5,
  kSampMinFilter = 6,
  kSampMipFilter = 7,
};
constexpr uint32_t kAddressWrap = 1, kAddressClamp = 3;

enum StageState : uint32_t {
  kTssColorOp = 1,
  kTssColorArg1 = 2,
  kTssColorArg2 = 3,
  kTssAlphaOp = 4,
  kTssAlphaArg1 = 5,
  kTssAlphaArg2 = 6,
};
// An operation's caps bit is 1 shifted left by its value less one: kTopModulate is 4 and
// kTexOpModulate is 0x8, kTopAdd is 7 and kTexOpAdd is 0x40. The two must not be mixed up.
enum TextureOp : uint32_t {
  kTopDisable = 1,
  kTopSelectArg1 = 2,
  kTopSelectArg2 = 3,
  kTopModulate = 4,
  kTopAdd = 7,
  kTopAddSigned = 8,
  kTopBlendDiffuseAlpha = 12,
  kTopBlendTextureAlpha = 13,
  kTopBlendFactorAlpha = 14,
};
enum TextureArg : uint32_t {
  kTaDiffuse = 0,
  // The result of the stage before; in the first stage it is the diffuse colour.
  kTaCurrent = 1,
  kTaTexture = 2,
  kTaTFactor = 3,
  kTaSpecular = 4,
};

constexpr uint32_t kFvfXyzRhw = 0x004;
constexpr uint32_t kFvfDiffuse = 0x040;
constexpr uint32_t kFvfSpecular = 0x080;
// The number of texture coordinate sets sits above the flag bits: position, diffuse and one set
// make 0x004 + 0x040 + (1 << 8) = 0x144.
constexpr uint32_t kFvfTexCountShift = 8;
// After the first triangle each vertex adds one more, so n triangles take n + 2 vertices and a
// quad is 2 triangles from 4.
enum PrimitiveType : uint32_t { kTriangleStrip = 5 };

constexpr uint32_t kClearTarget = 0x1;

enum SwapEffect : uint32_t { kSwapDiscard = 1, kSwapFlip = 2, kSwapCopy = 3 };
constexpr uint32_t kPresentFlagVideo = 0x10;

}  // namespace plat::gpu
