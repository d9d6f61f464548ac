// Helpers for the texture tests: a device on a headless window over a chosen adapter profile,
// KG files written from pixel arrays, reading pixels back, and a recording of the device calls
// the texture draws make.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/graphics/d3d9.h"
#include "media/graphics/dd9_texture.h"
#include "media/graphics/texture_draw.h"
#include "tests/platform/gpu/gpu_test_util.h"
#include "tests/support/test_env.h"

namespace texturetest {

using namespace plat::gpu;

// Sets up a device over one adapter profile, builds KG and BMP bytes in memory, decodes rendered
// or textured pixels into A8R8G8B8 words, and logs draw calls on their way to the device. A
// fixture test calls Make first, because clearing, reading back and recreating go through the
// device object it stores. The recorder hooks itself in for its own lifetime; its overrides log a
// call and then forward it to the base class, unless a chosen failure is returned instead. Buffer,
// stride, vertex format and textures are remembered from the calls that set them, and a draw
// copies them into a quad.
inline plat::WindowHandle MakeWindow(int w, int h) {
  return gputest::test_window(w, h);
}

// The default profile with another largest texture, texture caps and texture formats.
inline AdapterProfile Profile(uint32_t maxW = 4096, uint32_t maxH = 4096, uint32_t textureCaps = 0,
                              std::vector<Format> formats = {}) {
  AdapterProfile p = default_adapter_profile();
  p.caps.max_texture_width = maxW;
  p.caps.max_texture_height = maxH;
  // Caps are added to the default's, so a flag the default profile already carries cannot be
  // switched off here, while the two sizes above are replaced outright.
  p.caps.texture_caps |= textureCaps;
  // An empty list keeps the default formats; it does not mean a device without texture formats.
  if (!formats.empty()) p.texture_formats = formats;
  return p;
}

// Render target 0 of a device as A8R8G8B8 words.
inline std::vector<uint32_t> ReadRenderTarget(CD3D9& d3d, int* w = nullptr) {
  Device* d = d3d.GetDevice();
  Ref<Surface> rt;
  d->get_render_target(0, rt.out());
  SurfaceDesc desc;
  rt->get_desc(&desc);
  Ref<Surface> copy;
  // The target is copied into a system memory surface that can be locked for reading. As in
  // Direct3D 9, the copy needs the same size and format as the target, so both come from its
  // description.
  EXPECT_EQ(kOk, d->create_offscreen_plain_surface(desc.width, desc.height, desc.format,
                                                   kPoolSystemMem, copy.out()));
  EXPECT_EQ(kOk, d->get_render_target_data(rt.get(), copy.get()));
  LockedRect lr;
  EXPECT_EQ(kOk, copy->lock_rect(&lr, nullptr, kLockReadOnly));
  std::vector<uint32_t> out(size_t(desc.width) * desc.height);
  const int bpp = format_bytes(desc.format);
  // Source rows are stepped by the lock's pitch, which can be larger than width times bytes per
  // pixel, while the output is packed. In a target 64 wide, pixel (2, 1) goes to index 1 * 64 + 2
  // = 66.
  for (uint32_t y = 0; y < desc.height; ++y)
    for (uint32_t x = 0; x < desc.width; ++x)
      out[y * desc.width + x] =
          decode_pixel(desc.format, static_cast<uint8_t*>(lr.bits) + y * lr.pitch + x * bpp);
  copy->unlock_rect();
  if (w) *w = int(desc.width);
  return out;
}

class TextureTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The device goes before the window it was made on. The profiles and injected failures are set
    // through free functions and outlive the fixture, so they are reset here to keep them from the
    // next test.
    d3d_.reset();
    if (window_) plat::destroy_window(window_);
    set_adapter_profiles({});
    clear_injected_failures();
  }
  // A windowed device whose back buffer is w x h.
  CD3D9& Make(const AdapterProfile& p, int w = 64, int h = 64, bool managed = false) {
    // The profile has to be in place before EnumerateAdapters, which is expected to find exactly
    // this one.
    set_adapter_profiles({p});
    // A second Make in the same test keeps the first window, so its w and h reach only SetMode.
    if (!window_) window_ = MakeWindow(w, h);
    // Replacing the object destroys the previous one, so a reference returned by an earlier Make
    // is dangling from here on.
    d3d_ = std::make_unique<CD3D9>();
    d3d_->SetWindow(window_);
    d3d_->SetMode(w, h, kFormatX8R8G8B8);
    d3d_->m_managedPool = managed ? 1 : 0;
    // EXPECT is used because ASSERT needs a function returning void. After a failure the test
    // therefore runs on with whatever state the device object is in.
    EXPECT_EQ(1, d3d_->EnumerateAdapters());
    EXPECT_TRUE(d3d_->CreateDevice(0, true));
    return *d3d_;
  }
  // The device is released and made again with the same options.
  void Recreate() {
    d3d_->ReleaseDevice();
    // ASSERT leaves only this function; the calling test continues unless it checks for a fatal
    // failure itself.
    ASSERT_TRUE(d3d_->CreateDevice(0, true));
  }
  void ClearTarget(uint32_t argb) {
    d3d_->GetDevice()->clear(0, nullptr, kClearTarget, argb, 0, 0);
  }
  // Render target 0 as A8R8G8B8 words.
  std::vector<uint32_t> Target(int* w = nullptr) { return ReadRenderTarget(*d3d_, w); }
  plat::WindowHandle window_ = nullptr;
  std::unique_ptr<CD3D9> d3d_;
  testenv::TempDir dir_;
};

// Pixels of a lockable texture level as A8R8G8B8 words.
inline std::vector<uint32_t> ReadTexture(Texture* t, int* w = nullptr, int* h = nullptr) {
  SurfaceDesc desc;
  t->get_level_desc(0, &desc);
  LockedRect lr;
  std::vector<uint32_t> out;
  // If the lock fails, the result is empty and w and h keep their old values, so a caller should
  // initialise them or check the result first.
  if (failed(t->lock_rect(0, &lr, nullptr, kLockReadOnly))) return out;
  out = gputest::decode_locked(desc.format, lr, desc.width, desc.height);
  t->unlock_rect(0);
  if (w) *w = int(desc.width);
  if (h) *h = int(desc.height);
  return out;
}

// Low byte first, whatever the host's byte order; bits above the low 16 are dropped. 0x1234
// becomes 34 12.
inline void Put16(std::string& s, uint32_t v) {
  s.push_back(char(v & 255));
  s.push_back(char(v >> 8 & 255));
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

// A KG file from rows of raw run bytes, each row its own offset.
inline std::string KGFromRows(int w, const std::vector<std::string>& rowBytes) {
  // The layout is a 4-byte tag, 16-bit width and height, the 32-bit data size, one 32-bit offset
  // per row, then the data. Rows are not checked against w, so a test can pass runs that are too
  // long or too short.
  std::string data;
  std::vector<uint32_t> offsets;
  for (const std::string& r : rowBytes) {
    // Taken before the row is appended, so offsets count from the start of the data, not of the
    // file. Rows of 8 and 4 bytes get offsets 0 and 8 and a data size of 12.
    offsets.push_back(uint32_t(data.size()));
    data += r;
  }
  std::string kg = "GCGK";
  Put16(kg, uint32_t(w));
  Put16(kg, uint32_t(rowBytes.size()));
  Put32(kg, uint32_t(data.size()));
  for (uint32_t o : offsets) Put32(kg, o);
  return kg + data;
}

// One run per pixel (transparent pixels as alpha-0 runs).
inline std::string KGFromPixels(int w, int h, const std::vector<uint32_t>& px) {
  std::vector<std::string> rows;
  for (int y = 0; y < h; ++y) {
    std::string r;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[size_t(y) * w + x];
      // A run is alpha, count, then red, green and blue only when alpha is not zero. 0x80102030
      // becomes 80 01 10 20 30, while 0x00102030 becomes just 00 01 and loses its colour.
      r.push_back(char(p >> 24));
      r.push_back(char(1));
      if (p >> 24) {
        r.push_back(char(p >> 16 & 255));
        r.push_back(char(p >> 8 & 255));
        r.push_back(char(p & 255));
      }
    }
    rows.push_back(r);
  }
  return KGFromRows(w, rows);
}

// A 24-bit bottom-up BMP of opaque pixels.
inline std::string Bmp24(int w, int h, const std::vector<uint32_t>& px) {
  // BMP rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, and (15 + 3) / 4 * 4
  // gives 16.
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string s = "BM";
  // The pixels begin after a 14-byte file header and a 40-byte info header, hence 54 here and as
  // the data offset below.
  Put32(s, uint32_t(54 + stride * h));
  Put32(s, 0);
  Put32(s, 54);
  Put32(s, 40);
  Put32(s, uint32_t(w));
  Put32(s, uint32_t(h));
  Put16(s, 1);
  Put16(s, 24);
  Put32(s, 0);
  Put32(s, uint32_t(stride * h));
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 0);
  Put32(s, 0);
  // A positive height in the header means the bottom row is stored first, so the rows are written
  // from last to first. Each pixel is blue, green, red; alpha is dropped.
  for (int y = h - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[size_t(y) * w + x];
      row.push_back(char(p & 255));
      row.push_back(char(p >> 8 & 255));
      row.push_back(char(p >> 16 & 255));
    }
    row.resize(size_t(stride), '\0');
    s += row;
  }
  return s;
}

// One drawn quad as the device got it.
struct RecordedQuad {
  uint32_t fvf = 0, stride = 0;
  // A copy of the four vertices, so it stays valid when the buffer is written again for a later
  // quad.
  std::vector<uint8_t> vertices;
  // Plain pointers without a reference: good for comparing with a texture the test still holds,
  // not for keeping one alive.
  Texture* textures[3] = {};
  // Steps by the recorded stride but reads the bytes as a TextureVertex, so it fits only quads
  // drawn with that layout; i runs from 0 to 3. The reference lasts as long as the vertices vector
  // is unchanged.
  const TextureVertex& v(int i) const {
    return *reinterpret_cast<const TextureVertex*>(vertices.data() + size_t(i) * stride);
  }
  const MaskedVertex& m(int i) const {
    return *reinterpret_cast<const MaskedVertex*>(vertices.data() + size_t(i) * stride);
  }
};

// The device calls of the draws by kind, so that a test can pick one kind out of the log.
enum class CallKind {
  kVertexBuffer,
  kLock,
  kUnlock,
  kRender,
  kSampler,
  kStage,
  kTexture,
  kFvf,
  kStream,
  kDraw
};

// The names of the states the draws set and of their values, as the device header spells them.
inline std::string RenderStateName(RenderState s) {
  switch (s) {
    case kRsZEnable:
      return "ZENABLE";
    case kRsFillMode:
      return "FILLMODE";
    case kRsShadeMode:
      return "SHADEMODE";
    case kRsZWriteEnable:
      return "ZWRITEENABLE";
    case kRsAlphaTestEnable:
      return "ALPHATESTENABLE";
    case kRsSrcBlend:
      return "SRCBLEND";
    case kRsDestBlend:
      return "DESTBLEND";
    case kRsCullMode:
      return "CULLMODE";
    case kRsAlphaBlendEnable:
      return "ALPHABLENDENABLE";
    case kRsTextureFactor:
      return "TEXTUREFACTOR";
    case kRsColorVertex:
      return "COLORVERTEX";
    case kRsDiffuseMaterialSource:
      return "DIFFUSEMATERIALSOURCE";
    case kRsBlendOp:
      return "BLENDOP";
  }
  // A state without a name is logged by number, so it still shows up in the log and stays distinct
  // from the others.
  return "RS" + std::to_string(uint32_t(s));
}
inline std::string BlendName(uint32_t v) {
  switch (v) {
    case kBlendZero:
      return "ZERO";
    case kBlendOne:
      return "ONE";
    case kBlendSrcAlpha:
      return "SRCALPHA";
    case kBlendInvSrcAlpha:
      return "INVSRCALPHA";
  }
  return std::to_string(v);
}
inline std::string RenderValueName(RenderState s, uint32_t v) {
  // The state picks the table, since a bare number says nothing about which set of values it
  // belongs to.
  switch (s) {
    case kRsFillMode:
      return v == kFillSolid ? "SOLID" : std::to_string(v);
    case kRsShadeMode:
      return v == kShadeFlat ? "FLAT" : v == kShadeGouraud ? "GOURAUD" : std::to_string(v);
    case kRsCullMode:
      return v == kCullNone  ? "NONE"
             : v == kCullCw  ? "CW"
             : v == kCullCcw ? "CCW"
                             : std::to_string(v);
    case kRsDiffuseMaterialSource:
      return v == kMcsMaterial ? "MATERIAL" : v == kMcsColor1 ? "COLOR1" : std::to_string(v);
    case kRsSrcBlend:
    case kRsDestBlend:
      return BlendName(v);
    case kRsBlendOp:
      return v == kBlendOpAdd           ? "ADD"
             : v == kBlendOpSubtract    ? "SUBTRACT"
             : v == kBlendOpRevSubtract ? "REVSUBTRACT"
                                        : std::to_string(v);
    case kRsTextureFactor: {
      char b[16];
      std::snprintf(b, sizeof b, "0x%08X", v);
      return b;
    }
    default:
      return std::to_string(v);
  }
}
inline std::string SamplerStateName(SamplerState s) {
  switch (s) {
    case kSampAddressU:
      return "ADDRESSU";
    case kSampAddressV:
      return "ADDRESSV";
    case kSampMagFilter:
      return "MAGFILTER";
    case kSampMinFilter:
      return "MINFILTER";
    case kSampMipFilter:
      return "MIPFILTER";
  }
  return "SS" + std::to_string(uint32_t(s));
}
inline std::string SamplerValueName(SamplerState s, uint32_t v) {
  if (s == kSampAddressU || s == kSampAddressV)
    return v == kAddressClamp ? "CLAMP" : v == kAddressWrap ? "WRAP" : std::to_string(v);
  // Values of every state but the two address modes are named as filters; a state with another
  // kind of value needs its own branch before this.
  return v == kFilterNone     ? "NONE"
         : v == kFilterPoint  ? "POINT"
         : v == kFilterLinear ? "LINEAR"
                              : std::to_string(v);
}
inline std::string StageStateName(StageState s) {
  switch (s) {
    case kTssColorOp:
      return "COLOROP";
    case kTssColorArg1:
      return "COLORARG1";
    case kTssColorArg2:
      return "COLORARG2";
    case kTssAlphaOp:
      return "ALPHAOP";
    case kTssAlphaArg1:
      return "ALPHAARG1";
    case kTssAlphaArg2:
      return "ALPHAARG2";
  }
  return "TSS" + std::to_string(uint32_t(s));
}
inline std::string StageValueName(StageState s, uint32_t v) {
  // Operations and arguments are separate sets of values, so the state decides which names apply.
  if (s == kTssColorOp || s == kTssAlphaOp) {
    switch (v) {
      case kTopDisable:
        return "DISABLE";
      case kTopSelectArg1:
        return "SELECTARG1";
      case kTopSelectArg2:
        return "SELECTARG2";
      case kTopModulate:
        return "MODULATE";
      case kTopAdd:
        return "ADD";
      case kTopAddSigned:
        return "ADDSIGNED";
      case kTopBlendDiffuseAlpha:
        return "BLENDDIFFUSEALPHA";
      case kTopBlendTextureAlpha:
        return "BLENDTEXTUREALPHA";
      case kTopBlendFactorAlpha:
        return "BLENDFACTORALPHA";
    }
    return std::to_string(v);
  }
  // An argument combined with modifier bits matches no case and is logged as a number.
  switch (v) {
    case kTaDiffuse:
      return "DIFFUSE";
    case kTaCurrent:
      return "CURRENT";
    case kTaTexture:
      return "TEXTURE";
    case kTaTFactor:
      return "TFACTOR";
    case kTaSpecular:
      return "SPECULAR";
  }
  return std::to_string(v);
}
// The vertex format by its flags: "XYZRHW|DIFFUSE|SPECULAR|TEX2".
inline std::string FvfName(uint32_t fvf) {
  std::string s;
  auto add = [&](const char* name) { s += s.empty() ? name : std::string("|") + name; };
  if (fvf & kFvfXyzRhw) add("XYZRHW");
  if (fvf & kFvfDiffuse) add("DIFFUSE");
  if (fvf & kFvfSpecular) add("SPECULAR");
  const uint32_t textures = fvf >> kFvfTexCountShift & 15;
  if (textures) add(("TEX" + std::to_string(textures)).c_str());
  // Flags not named above are added as one decimal number, so an unexpected one changes the logged
  // text instead of vanishing.
  const uint32_t rest = fvf & ~(kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | 15u << kFvfTexCountShift);
  if (rest) add(std::to_string(rest).c_str());
  return s;
}

// Logs every device call of the draws with the names of states and values
// ("COLOROP[0]=SELECTARG1", "SRCBLEND=SRCALPHA", "MAGFILTER[1]=LINEAR", "TEXTURE[0]=set",
// "FVF=XYZRHW|DIFFUSE|SPECULAR|TEX2", "STREAM 40", "DRAW", "VB 160", "LOCK", "UNLOCK"), forwards
// it to the device, and can make the n-th lock, stream set-up or draw fail.
class RecordingDrawCalls : public TextureDrawCalls {
 public:
  // The destructor clears the hook and does not put back an earlier recorder, so the lifetimes of
  // two recorders must not overlap.
  RecordingDrawCalls() { SetTextureDrawCalls(this); }
  ~RecordingDrawCalls() override { SetTextureDrawCalls(nullptr); }

  std::vector<std::string> log;
  // Entry i belongs to log[i]; the two must grow and be cleared together, as Of relies on it.
  std::vector<CallKind> kinds;  // of each entry of the log
  std::vector<RecordedQuad> quads;
  // Counted from 0 over the recorder's whole life: failLock = 1 fails the second lock only. The
  // counters start at 0 and go up, so -1 matches no call.
  int failLock = -1, failStream = -1, failDraw = -1;
  // Unlike the indexes above, this fails every creation while it is set.
  bool failCreate = false;

  // Only the records go. The call counters, the chosen failures and the remembered buffer, stride,
  // format and textures stay, so a failure index still counts calls made before Clear.
  void Clear() {
    log.clear();
    kinds.clear();
    quads.clear();
  }
  // The calls whose text starts with the prefix, in order.
  std::vector<std::string> With(const std::string& prefix) const {
    std::vector<std::string> out;
    // Matches at position 0 only. The prefix "TEXTURE" also finds the render state
    // "TEXTUREFACTOR=..."; use "TEXTURE[" or Of to get texture bindings alone.
    for (const std::string& s : log)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }
  // The calls of one kind in [from, to) of the log, in order.
  std::vector<std::string> Of(CallKind kind, size_t from = 0, size_t to = SIZE_MAX) const {
    std::vector<std::string> out;
    // The default end is cut to the log's size. Passing log.size() noted before a draw as from
    // gives just that draw's calls.
    for (size_t i = from; i < log.size() && i < to; ++i)
      if (kinds[i] == kind) out.push_back(log[i]);
    return out;
  }
  bool Has(const std::string& entry) const {
    for (const std::string& s : log)
      if (s == entry) return true;
    return false;
  }

  Result CreateVertexBuffer(Device* d, uint32_t length, uint32_t fvf, VertexBuffer** out) override {
    Add(CallKind::kVertexBuffer, "VB " + std::to_string(length));
    if (failCreate) return kOutOfMemory;
    return TextureDrawCalls::CreateVertexBuffer(d, length, fvf, out);
  }
  Result Lock(VertexBuffer* vb, void** out) override {
    Add(CallKind::kLock, "LOCK");
    // The call is already logged and is counted even when it fails, so a retry gets the next index
    // and goes through. A failed lock leaves the previous buffer remembered.
    if (locks_++ == failLock) return kInvalidCall;
    // DrawQuad reads its vertices from the buffer locked last, not from the one given to
    // SetStreamSource.
    current_ = vb;
    return TextureDrawCalls::Lock(vb, out);
  }
  Result Unlock(VertexBuffer* vb) override {
    Add(CallKind::kUnlock, "UNLOCK");
    return TextureDrawCalls::Unlock(vb);
  }
  Result SetRenderState(Device* d, RenderState s, uint32_t v) override {
    Add(CallKind::kRender, RenderStateName(s) + "=" + RenderValueName(s, v));
    return TextureDrawCalls::SetRenderState(d, s, v);
  }
  Result SetSamplerState(Device* d, uint32_t n, SamplerState s, uint32_t v) override {
    Add(CallKind::kSampler,
        SamplerStateName(s) + "[" + std::to_string(n) + "]=" + SamplerValueName(s, v));
    return TextureDrawCalls::SetSamplerState(d, n, s, v);
  }
  Result SetTextureStageState(Device* d, uint32_t n, StageState s, uint32_t v) override {
    Add(CallKind::kStage,
        StageStateName(s) + "[" + std::to_string(n) + "]=" + StageValueName(s, v));
    return TextureDrawCalls::SetTextureStageState(d, n, s, v);
  }
  Result SetTexture(Device* d, uint32_t n, Texture* t) override {
    Add(CallKind::kTexture, "TEXTURE[" + std::to_string(n) + (t ? "]=set" : "]=null"));
    // Higher stages are logged and forwarded but not kept in the quads. Null is stored too, so a
    // quad shows an unbound stage as null.
    if (n < 3) bound_[n] = t;
    return TextureDrawCalls::SetTexture(d, n, t);
  }
  Result SetFVF(Device* d, uint32_t fvf) override {
    Add(CallKind::kFvf, "FVF=" + FvfName(fvf));
    fvf_ = fvf;
    return TextureDrawCalls::SetFVF(d, fvf);
  }
  Result SetStreamSource(Device* d, VertexBuffer* vb, uint32_t stride) override {
    Add(CallKind::kStream, "STREAM " + std::to_string(stride));
    // A failed set-up returns before the stride is stored, so the earlier one remains.
    if (streams_++ == failStream) return kInvalidCall;
    stride_ = stride;
    return TextureDrawCalls::SetStreamSource(d, vb, stride);
  }
  Result DrawQuad(Device* d) override {
    Add(CallKind::kDraw, "DRAW");
    // A failed draw leaves its "DRAW" entry but no quad, so quads can be fewer than the logged
    // draws.
    if (draws_++ == failDraw) return kInvalidCall;
    RecordedQuad q;
    q.fvf = fvf_;
    q.stride = stride_;
    // Four vertices from the start of the buffer: a stride of 40 copies 160 bytes. A successful
    // Lock and SetStreamSource must have come before, as they supply the pointer and the stride.
    q.vertices.assign(current_->data(), current_->data() + 4 * stride_);
    for (int i = 0; i < 3; ++i) q.textures[i] = bound_[i];
    quads.push_back(q);
    return TextureDrawCalls::DrawQuad(d);
  }

 private:
  // The one place where log and kinds grow, which keeps their indexes in step.
  void Add(CallKind kind, const std::string& s) {
    log.push_back(s);
    kinds.push_back(kind);
  }
  int locks_ = 0, streams_ = 0, draws_ = 0;
  VertexBuffer* current_ = nullptr;
  Texture* bound_[3] = {};
  uint32_t fvf_ = 0, stride_ = 0;
};

}  // namespace texturetest
