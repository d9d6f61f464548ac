// The texture draws as the device sees them: states before quads, stage arrangements, blend
// modes and their fallbacks, filters, quads per tile with their positions and coordinates,
// clipping, clamped scaling, mirroring, rotation, warped and masked quads, and failures.
#include <gtest/gtest.h>

#include <algorithm>

#include "media/graphics/dd9_texture.h"
#include "media/graphics/texture_draw.h"
#include "tests/media/graphics/texture_test_util.h"

namespace {

using namespace plat::gpu;
using namespace texturetest;
using Strings = std::vector<std::string>;

// Records the calls a texture draw makes so that tests can compare them as text. Picture makes the
// device and must come first; Mask then uses the same device. Both empty the log when done, so it
// holds only what the test's own draws do.
class DrawTest : public TextureTest {
 protected:
  // A blank picture on a device with that largest texture and those caps.
  CDD9Texture& Picture(int w, int h, bool alphaTextures = false, uint32_t maxSide = 4096,
                       uint32_t miscCaps = ~0u, uint32_t filterCaps = ~0u) {
    // Leaving X8R8G8B8 and A8 as the only formats makes the picture keep its alpha in a texture of
    // its own.
    AdapterProfile p = Profile(
        maxSide, maxSide, 0,
        alphaTextures ? std::vector<Format>{kFormatX8R8G8B8, kFormatA8} : std::vector<Format>{});
    // All bits set means that the caller gave no caps and the profile's own stay in place.
    if (miscCaps != ~0u) p.caps.primitive_misc_caps = miscCaps;
    if (filterCaps != ~0u) p.caps.texture_filter_caps = filterCaps;
    CD3D9& d = Make(p, 1280, 720);
    tex_ = std::make_unique<CDD9Texture>();
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns void.
    EXPECT_TRUE(tex_->Create(&d, w, h, true, false));
    rec_.Clear();
    return *tex_;
  }
  CDD9Texture& Mask() {
    mask_ = std::make_unique<CDD9Texture>();
    EXPECT_TRUE(mask_->Create(d3d_.get(), 16, 16, false, false));
    rec_.Clear();
    return *mask_;
  }
  // Positions of a quad's four vertices (with the half-pixel shift undone).
  static std::vector<float> Positions(const RecordedQuad& q) {
    // Direct3D 9 puts pixel centres on whole coordinates, so the vertices are stored half a pixel
    // up and to the left. Adding it back gives the plain rectangle edges, in the order top left,
    // top right, bottom left, bottom right.
    std::vector<float> out;
    for (int i = 0; i < 4; ++i) {
      out.push_back(q.v(i).x + 0.5f);
      out.push_back(q.v(i).y + 0.5f);
    }
    return out;
  }
  static Strings Sorted(Strings s) {
    std::sort(s.begin(), s.end());
    return s;
  }
  // Where the quads of the last draw lie in the log: from its first lock to its last draw call.
  // The states before them are each set once, so only their set matters, not their order.
  struct QuadSpan {
    // Half open: end is one past the last draw call.
    size_t begin, end;
  };
  QuadSpan Quads() const {
    // A begin equal to the log's size means that no lock has been seen yet, so only the first lock
    // sets it, while every draw call moves end forward.
    QuadSpan q{rec_.log.size(), 0};
    for (size_t i = 0; i < rec_.log.size(); ++i) {
      if (rec_.kinds[i] == CallKind::kLock && q.begin == rec_.log.size()) q.begin = i;
      if (rec_.kinds[i] == CallKind::kDraw) q.end = i + 1;
    }
    // Without a draw call end would still be 0, before begin; raising it gives an empty span. With
    // no lock either, the whole log then counts as states before the quads.
    q.end = std::max(q.end, q.begin);
    return q;
  }
  // The states set before the first quad, sorted.
  Strings StatesBefore() const {
    Strings out;
    const QuadSpan q = Quads();
    // Creating the vertex buffer is left out because it is not a state; tests check it separately
    // as the first entry of the log.
    for (size_t i = 0; i < q.begin; ++i)
      if (rec_.kinds[i] != CallKind::kVertexBuffer) out.push_back(rec_.log[i]);
    return Sorted(out);
  }
  // The quads' own calls, in their order.
  Strings QuadCalls() const {
    const QuadSpan q = Quads();
    return Strings(rec_.log.begin() + long(q.begin), rec_.log.begin() + long(q.end));
  }
  // What follows the last quad, sorted.
  Strings After() const {
    return Sorted(Strings(rec_.log.begin() + long(Quads().end), rec_.log.end()));
  }
  // Declared before the two textures, so it is destroyed after them.
  RecordingDrawCalls rec_;
  std::unique_ptr<CDD9Texture> tex_, mask_;
};

// What a masked draw leaves behind after its quads, whatever its stages were.
const Strings kMaskedCleanUp = {"ALPHAOP[1]=DISABLE", "ALPHAOP[2]=DISABLE", "ALPHATESTENABLE=0",
                                "COLOROP[1]=DISABLE", "COLOROP[2]=DISABLE", "TEXTURE[0]=null",
                                "TEXTURE[1]=null",    "TEXTURE[2]=null"};

// Each source edge moves by as many pixels as its destination edge. In the second case the clip
// cuts 20 pixels from the left and 10 from the right, so the source 0..100 becomes 20..90. The
// third case shows that the rectangles are written even when nothing is visible: left moves to
// 200, past right at 110.
TEST(TextureDraw, ClipDrawRectsMovesSourceEdgesWithTheDestination) {
  struct Case {
    plat::Rect dst, src, clip;
    bool visible;
    plat::Rect outDst, outSrc;
  } cases[] = {
      {{10, 10, 110, 60},
       {0, 0, 100, 50},
       {0, 0, 1000, 1000},
       true,
       {10, 10, 110, 60},
       {0, 0, 100, 50}},
      {{10, 10, 110, 60},
       {0, 0, 100, 50},
       {30, 20, 100, 40},
       true,
       {30, 20, 100, 40},
       {20, 10, 90, 30}},
      {{10, 10, 110, 60},
       {0, 0, 100, 50},
       {200, 0, 300, 100},
       false,
       {200, 10, 110, 60},
       {190, 0, 100, 50}},
      // A reversed source is seen as empty.
      {{0, 0, 10, 10}, {10, 0, 0, 10}, {0, 0, 100, 100}, false, {0, 0, 10, 10}, {10, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    plat::Rect d, s;
    EXPECT_EQ(c.visible, ClipDrawRects(&d, &s, c.dst, c.src, c.clip));
    EXPECT_EQ(c.outDst.left, d.left);
    EXPECT_EQ(c.outDst.top, d.top);
    EXPECT_EQ(c.outDst.right, d.right);
    EXPECT_EQ(c.outDst.bottom, d.bottom);
    EXPECT_EQ(c.outSrc.left, s.left);
    EXPECT_EQ(c.outSrc.top, s.top);
    EXPECT_EQ(c.outSrc.right, s.right);
    EXPECT_EQ(c.outSrc.bottom, s.bottom);
  }
}

TEST(TextureDraw, LerpPointsIsComponentwise) {
  DrawPoint a, b;
  // One call gives two points on the same line, one for each fraction. A quarter of the way from
  // (10, 20) to (110, -80) is (35, -5), and a fraction of 1 gives the end point itself.
  LerpPoints({10, 20}, {110, -80}, &a, &b, 0.25f, 1.0f);
  EXPECT_FLOAT_EQ(35, a.x);
  EXPECT_FLOAT_EQ(-5, a.y);
  EXPECT_FLOAT_EQ(110, b.x);
  EXPECT_FLOAT_EQ(-80, b.y);
}

// Pins the full set of states for an opaque draw, so a state that is added, dropped or set twice
// fails the comparison. The alpha stage is set up even here; it is ALPHABLENDENABLE=0 that keeps
// it from having an effect.
TEST_F(DrawTest, OpaqueDrawSetsItsStatesBeforeItsQuad) {
  CDD9Texture& t = Picture(100, 50);
  ASSERT_TRUE(t.Draw(nullptr, nullptr, false));
  ASSERT_FALSE(rec_.log.empty());
  // Four vertices of 40 bytes each, the stride given in the STREAM entry below.
  EXPECT_EQ("VB 160", rec_.log.front()) << "the vertex buffer comes before any state";
  EXPECT_EQ(Sorted({"ZENABLE=0",
                    "FILLMODE=SOLID",
                    "SHADEMODE=FLAT",
                    "CULLMODE=CCW",
                    "TEXTUREFACTOR=0x00FFFFFF",
                    "COLORVERTEX=1",
                    "DIFFUSEMATERIALSOURCE=COLOR1",
                    "ADDRESSU[0]=CLAMP",
                    "ADDRESSV[0]=CLAMP",
                    "COLOROP[0]=SELECTARG1",
                    "COLORARG1[0]=TEXTURE",
                    "ALPHAOP[0]=MODULATE",
                    "ALPHAARG1[0]=TEXTURE",
                    "ALPHAARG2[0]=DIFFUSE",
                    "COLOROP[1]=DISABLE",
                    "ALPHAOP[1]=DISABLE",
                    "ALPHABLENDENABLE=0",
                    "BLENDOP=ADD",
                    "MAGFILTER[0]=POINT",
                    "MINFILTER[0]=POINT",
                    "MAGFILTER[1]=POINT",
                    "MINFILTER[1]=POINT"}),
            StatesBefore());
  // These are compared in order: the vertices are written and unlocked before the stream and
  // texture are set, and the draw call comes last.
  EXPECT_EQ((Strings{"LOCK", "UNLOCK", "FVF=XYZRHW|DIFFUSE|SPECULAR|TEX2", "STREAM 40",
                     "TEXTURE[0]=set", "DRAW"}),
            QuadCalls());
  EXPECT_TRUE(After().empty());
  ASSERT_EQ(1u, rec_.quads.size());
  // Default source: the picture; default destination: the logical screen.
  EXPECT_EQ((std::vector<float>{0, 0, 1280, 0, 0, 720, 1280, 720}), Positions(rec_.quads[0]));
  EXPECT_EQ(t.tiles[0].colourTexture, rec_.quads[0].textures[0]);
  // Vertex 3 is the bottom right corner, where both coordinates reach 1. The positions are already
  // in screen space, so z and rhw are constant.
  const TextureVertex& v = rec_.quads[0].v(3);
  EXPECT_EQ(1.0f, v.z);
  EXPECT_EQ(1.0f, v.rhw);
  EXPECT_EQ(1.0f, v.u0);
  EXPECT_EQ(1.0f, v.v1);
}

TEST_F(DrawTest, WarpedAndMaskedDrawsSetTheirStatesBeforeTheirQuads) {
  CDD9Texture& t = Picture(100, 50);
  const int corners[8] = {0, 0, 10, 0, 0, 10, 10, 10};
  // Against the plain draw, the warped draw turns culling off, since free corners can wind either
  // way, and sets no filter states.
  ASSERT_TRUE(t.DrawWarped(corners, nullptr, kTextureBlendAlpha));
  ASSERT_FALSE(rec_.log.empty());
  EXPECT_EQ("VB 160", rec_.log.front());
  EXPECT_EQ(Sorted({"ZENABLE=0",
                    "FILLMODE=SOLID",
                    "SHADEMODE=FLAT",
                    "CULLMODE=NONE",
                    "TEXTUREFACTOR=0x00FFFFFF",
                    "COLORVERTEX=1",
                    "DIFFUSEMATERIALSOURCE=COLOR1",
                    "ADDRESSU[0]=CLAMP",
                    "ADDRESSV[0]=CLAMP",
                    "COLOROP[0]=SELECTARG1",
                    "COLORARG1[0]=TEXTURE",
                    "ALPHAOP[0]=MODULATE",
                    "ALPHAARG1[0]=TEXTURE",
                    "ALPHAARG2[0]=DIFFUSE",
                    "COLOROP[1]=DISABLE",
                    "ALPHAOP[1]=DISABLE",
                    "ALPHABLENDENABLE=1",
                    "SRCBLEND=SRCALPHA",
                    "DESTBLEND=INVSRCALPHA",
                    "BLENDOP=ADD"}),
            StatesBefore());
  EXPECT_EQ((Strings{"LOCK", "UNLOCK", "FVF=XYZRHW|DIFFUSE|SPECULAR|TEX2", "STREAM 40",
                     "TEXTURE[0]=set", "DRAW"}),
            QuadCalls());
  EXPECT_TRUE(After().empty());
  // Making the mask empties the log, so the entries of the warped draw do not mix with those
  // below.
  CDD9Texture& m = Mask();
  ASSERT_TRUE(t.DrawMasked(nullptr, nullptr, &m, 100));
  ASSERT_FALSE(rec_.log.empty());
  // Four vertices of 48 bytes: the third coordinate set adds 8 bytes to each vertex.
  EXPECT_EQ("VB 192", rec_.log.front());
  // The level travels in the texture factor's alpha: 100 is 0x64. Stage 0 adds it to the mask's
  // alpha with ADDSIGNED, which takes off a half, and stage 1 multiplies the result by the
  // picture's alpha.
  EXPECT_EQ(Sorted({"ZENABLE=0",
                    "FILLMODE=SOLID",
                    "SHADEMODE=FLAT",
                    "CULLMODE=CCW",
                    "TEXTUREFACTOR=0x64FFFFFF",
                    "COLORVERTEX=1",
                    "DIFFUSEMATERIALSOURCE=COLOR1",
                    "ADDRESSU[0]=CLAMP",
                    "ADDRESSV[0]=CLAMP",
                    "COLOROP[0]=SELECTARG1",
                    "COLORARG1[0]=DIFFUSE",
                    "ALPHAOP[0]=ADDSIGNED",
                    "ALPHAARG1[0]=TFACTOR",
                    "ALPHAARG2[0]=TEXTURE",
                    "COLOROP[1]=SELECTARG1",
                    "COLORARG1[1]=TEXTURE",
                    "ALPHAOP[1]=MODULATE",
                    "ALPHAARG1[1]=TEXTURE",
                    "ALPHAARG2[1]=CURRENT",
                    "COLOROP[2]=DISABLE",
                    "ALPHAOP[2]=DISABLE",
                    "ALPHABLENDENABLE=1",
                    "SRCBLEND=SRCALPHA",
                    "DESTBLEND=INVSRCALPHA",
                    "BLENDOP=ADD",
                    "MAGFILTER[0]=POINT",
                    "MINFILTER[0]=POINT",
                    "MAGFILTER[1]=POINT",
                    "MINFILTER[1]=POINT"}),
            StatesBefore());
  EXPECT_EQ((Strings{"LOCK", "UNLOCK", "FVF=XYZRHW|DIFFUSE|SPECULAR|TEX3", "STREAM 48",
                     "TEXTURE[0]=set", "TEXTURE[1]=set", "DRAW"}),
            QuadCalls());
  // The stages and textures of the masked draw are put back only after its quads.
  EXPECT_EQ(kMaskedCleanUp, After());
}

// Checks which texture and which operation sit on each stage. With a separate alpha texture the
// alpha is looked up one stage before the colour, and the mask, when there is one, goes ahead of
// both. A case's stages and its bound textures must therefore agree.
TEST_F(DrawTest, StageArrangementsByDrawKindAndTint) {
  enum Kind { kOpaque, kBlended, kBlendMode, kWarped, kMasked };
  struct Case {
    bool alphaTextures;
    Kind kind;
    // At 0 the colour stage simply selects the texture. With the 9 used here it becomes a blend
    // between the tint in the diffuse colour and the texture.
    int tint;
    Strings stages;
    int texturesBound;  // per quad
  } cases[] = {
      {false,
       kBlended,
       0,
       {"COLOROP[0]=SELECTARG1", "COLORARG1[0]=TEXTURE", "ALPHAOP[0]=MODULATE",
        "ALPHAARG1[0]=TEXTURE", "ALPHAARG2[0]=DIFFUSE", "COLOROP[1]=DISABLE", "ALPHAOP[1]=DISABLE"},
       1},
      {false,
       kBlended,
       9,
       {"COLOROP[0]=BLENDFACTORALPHA", "COLORARG1[0]=DIFFUSE", "COLORARG2[0]=TEXTURE",
        "ALPHAOP[0]=MODULATE", "ALPHAARG1[0]=TEXTURE", "ALPHAARG2[0]=DIFFUSE", "COLOROP[1]=DISABLE",
        "ALPHAOP[1]=DISABLE"},
       1},
      // An opaque draw never takes the alpha textures.
      {true,
       kOpaque,
       0,
       {"COLOROP[0]=SELECTARG1", "COLORARG1[0]=TEXTURE", "ALPHAOP[0]=MODULATE",
        "ALPHAARG1[0]=TEXTURE", "ALPHAARG2[0]=DIFFUSE", "COLOROP[1]=DISABLE", "ALPHAOP[1]=DISABLE"},
       1},
      {true,
       kBlended,
       0,
       {"COLOROP[0]=SELECTARG1", "COLORARG1[0]=DIFFUSE", "ALPHAOP[0]=MODULATE",
        "ALPHAARG1[0]=DIFFUSE", "ALPHAARG2[0]=TEXTURE", "COLOROP[1]=SELECTARG1",
        "COLORARG1[1]=TEXTURE", "ALPHAOP[1]=SELECTARG1", "ALPHAARG1[1]=CURRENT"},
       2},
      {true,
       kBlendMode,
       9,
       {"COLOROP[0]=SELECTARG1", "COLORARG1[0]=DIFFUSE", "ALPHAOP[0]=MODULATE",
        "ALPHAARG1[0]=DIFFUSE", "ALPHAARG2[0]=TEXTURE", "COLOROP[1]=BLENDFACTORALPHA",
        "COLORARG1[1]=CURRENT", "COLORARG2[1]=TEXTURE", "ALPHAOP[1]=SELECTARG1",
        "ALPHAARG1[1]=CURRENT"},
       2},
      {true,
       kWarped,
       0,
       {"COLOROP[0]=SELECTARG1", "COLORARG1[0]=DIFFUSE", "ALPHAOP[0]=MODULATE",
        "ALPHAARG1[0]=DIFFUSE", "ALPHAARG2[0]=TEXTURE", "COLOROP[1]=SELECTARG1",
        "COLORARG1[1]=TEXTURE", "ALPHAOP[1]=SELECTARG1", "ALPHAARG1[1]=CURRENT"},
       2},
      {false,
       kMasked,
       0,
       {"COLOROP[0]=SELECTARG1", "COLORARG1[0]=DIFFUSE", "ALPHAOP[0]=ADDSIGNED",
        "ALPHAARG1[0]=TFACTOR", "ALPHAARG2[0]=TEXTURE", "COLOROP[1]=SELECTARG1",
        "COLORARG1[1]=TEXTURE", "ALPHAOP[1]=MODULATE", "ALPHAARG1[1]=TEXTURE",
        "ALPHAARG2[1]=CURRENT", "COLOROP[2]=DISABLE", "ALPHAOP[2]=DISABLE"},
       2},
      // A tinted masked picture is pulled toward the tint by the diffuse alpha, since the
      // texture factor carries the level.
      {false,
       kMasked,
       9,
       {"COLOROP[0]=SELECTARG1", "COLORARG1[0]=DIFFUSE", "ALPHAOP[0]=ADDSIGNED",
        "ALPHAARG1[0]=TFACTOR", "ALPHAARG2[0]=TEXTURE", "COLOROP[1]=BLENDDIFFUSEALPHA",
        "COLORARG1[1]=CURRENT", "COLORARG2[1]=TEXTURE", "ALPHAOP[1]=MODULATE",
        "ALPHAARG1[1]=TEXTURE", "ALPHAARG2[1]=CURRENT", "COLOROP[2]=DISABLE", "ALPHAOP[2]=DISABLE"},
       2},
      {true,
       kMasked,
       0,
       {"COLOROP[0]=SELECTARG1", "COLORARG1[0]=DIFFUSE", "ALPHAOP[0]=ADDSIGNED",
        "ALPHAARG1[0]=TFACTOR", "ALPHAARG2[0]=TEXTURE", "COLOROP[1]=SELECTARG1",
        "COLORARG1[1]=CURRENT", "ALPHAOP[1]=MODULATE", "ALPHAARG1[1]=CURRENT",
        "ALPHAARG2[1]=TEXTURE", "COLOROP[2]=SELECTARG1", "COLORARG1[2]=TEXTURE",
        "ALPHAOP[2]=SELECTARG1", "ALPHAARG1[2]=CURRENT"},
       3},
  };
  const int corners[8] = {0, 0, 10, 0, 0, 10, 10, 10};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    CDD9Texture& t = Picture(10, 10, c.alphaTextures);
    // Makes sure the device really led to the arrangement the case is about; otherwise the stage
    // lists would be compared with the wrong kind of picture.
    ASSERT_EQ(c.alphaTextures, t.tiles[0].alphaTexture != nullptr);
    t.SetTintAmount(c.tint);
    // Made after Picture, because the mask must belong to the device that Picture has just
    // created.
    CDD9Texture* mask = c.kind == kMasked ? &Mask() : nullptr;
    switch (c.kind) {
      case kOpaque:
        ASSERT_TRUE(t.Draw(nullptr, nullptr, false));
        break;
      case kBlended:
        ASSERT_TRUE(t.Draw(nullptr, nullptr, true));
        break;
      case kBlendMode:
        ASSERT_TRUE(t.DrawBlend(nullptr, nullptr, kTextureBlendAdditive));
        break;
      case kWarped:
        ASSERT_TRUE(t.DrawWarped(corners, nullptr, kTextureBlendAlpha));
        break;
      case kMasked:
        ASSERT_TRUE(t.DrawMasked(nullptr, nullptr, mask, 100));
        break;
    }
    // The stages before the quad, in any order; a masked draw turns stages 1 and 2 off after it.
    const QuadSpan span = Quads();
    // Limited to the entries before the quads, so the DISABLE entries of the clean-up cannot be
    // mistaken for part of the set-up.
    EXPECT_EQ(Sorted(c.stages), Sorted(rec_.Of(CallKind::kStage, 0, span.begin)));
    const Strings after = c.kind == kMasked ? Strings{"ALPHAOP[1]=DISABLE", "ALPHAOP[2]=DISABLE",
                                                      "COLOROP[1]=DISABLE", "COLOROP[2]=DISABLE"}
                                            : Strings{};
    EXPECT_EQ(after, Sorted(rec_.Of(CallKind::kStage, span.end)));
    ASSERT_EQ(1u, rec_.quads.size());
    const TextureTile& tile = t.tiles[0];
    const RecordedQuad& q = rec_.quads[0];
    // For a masked draw the mask is on stage 0 and the picture follows: its colour texture on
    // stage 1, or its alpha texture there and its colour texture on stage 2.
    if (c.kind == kMasked) {
      EXPECT_EQ(mask->tiles[0].colourTexture, q.textures[0]);
      EXPECT_EQ(c.alphaTextures ? tile.alphaTexture : tile.colourTexture, q.textures[1]);
      if (c.alphaTextures) {
        EXPECT_EQ(tile.colourTexture, q.textures[2]);
      }
    } else if (c.texturesBound == 2) {
      // Alpha first, colour second: stage 1 takes its colour from the texture and passes on the
      // alpha that stage 0 worked out.
      EXPECT_EQ(tile.alphaTexture, q.textures[0]);
      EXPECT_EQ(tile.colourTexture, q.textures[1]);
    } else {
      EXPECT_EQ(tile.colourTexture, q.textures[0]);
    }
    // Per quad, stage textures are bound once each.
    EXPECT_EQ(size_t(c.texturesBound), rec_.Of(CallKind::kTexture, 0, Quads().end).size());
  }
}

// Additive blending needs no special cap, because it keeps BLENDOP=ADD and only changes the
// target's factor. The two subtractive modes need the blend operation cap, and without it they
// fall back to plain alpha blending.
TEST_F(DrawTest, BlendStatesAndTheirFallbacks) {
  enum Kind { kOpaque, kBlended, kBlendMode, kWarped, kMasked };
  struct Case {
    Kind kind;
    // A plain number, because the cases include 7 and -1, which are no blend modes.
    int mode;
    bool blendOpCap;
    // An empty list means that the draw sets none of the four blend states.
    Strings states;
  } cases[] = {
      {kOpaque, 0, true, {"ALPHABLENDENABLE=0", "BLENDOP=ADD"}},
      {kBlended,
       0,
       true,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=INVSRCALPHA", "BLENDOP=ADD"}},
      {kBlendMode,
       0,
       true,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=INVSRCALPHA", "BLENDOP=ADD"}},
      {kBlendMode,
       1,
       false,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=ONE", "BLENDOP=ADD"}},
      {kBlendMode,
       2,
       true,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=ONE", "BLENDOP=SUBTRACT"}},
      {kBlendMode,
       3,
       true,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=ONE", "BLENDOP=REVSUBTRACT"}},
      {kBlendMode,
       2,
       false,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=INVSRCALPHA", "BLENDOP=ADD"}},
      {kBlendMode,
       3,
       false,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=INVSRCALPHA", "BLENDOP=ADD"}},
      // Outside 0..3 with the cap: the previous blending stays; without it: alpha blending.
      {kBlendMode, 7, true, {}},
      {kBlendMode,
       7,
       false,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=INVSRCALPHA", "BLENDOP=ADD"}},
      {kWarped,
       3,
       true,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=ONE", "BLENDOP=REVSUBTRACT"}},
      {kWarped,
       3,
       false,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=INVSRCALPHA", "BLENDOP=ADD"}},
      {kWarped, -1, true, {}},
      {kMasked,
       0,
       false,
       {"ALPHABLENDENABLE=1", "SRCBLEND=SRCALPHA", "DESTBLEND=INVSRCALPHA", "BLENDOP=ADD"}},
  };
  const int corners[8] = {0, 0, 10, 0, 0, 10, 10, 10};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    // The two cull caps are present in each case, so the blend operation is the only thing that
    // differs between the devices.
    const uint32_t misc =
        kMiscCapsCullNone | kMiscCapsCullCcw | (c.blendOpCap ? kMiscCapsBlendOp : 0);
    CDD9Texture& t = Picture(10, 10, false, 4096, misc);
    CDD9Texture* mask = c.kind == kMasked ? &Mask() : nullptr;
    const auto mode = TextureBlendMode(c.mode);
    bool ok = false;
    switch (c.kind) {
      case kOpaque:
        ok = t.Draw(nullptr, nullptr, false);
        break;
      case kBlended:
        ok = t.Draw(nullptr, nullptr, true);
        break;
      case kBlendMode:
        ok = t.DrawBlend(nullptr, nullptr, mode);
        break;
      case kWarped:
        ok = t.DrawWarped(corners, nullptr, mode);
        break;
      case kMasked:
        ok = t.DrawMasked(nullptr, nullptr, mask, 0);
        break;
    }
    EXPECT_TRUE(ok);
    Strings got;
    // Keeps only the four blend states. Finding the name at position 0 is a prefix test, so the
    // name has to start the entry; a match further along does not count.
    for (const std::string& s : rec_.Of(CallKind::kRender))
      for (const char* state : {"ALPHABLENDENABLE=", "SRCBLEND=", "DESTBLEND=", "BLENDOP="})
        if (s.rfind(state, 0) == 0) got.push_back(s);
    EXPECT_EQ(Sorted(c.states), Sorted(got));
  }
}

// Filter 2 asks for linear and 1 for point, whatever the rotation. Filter 0 decides by itself:
// point for an unrotated picture and linear for a rotated one, as far as the device's caps allow.
TEST_F(DrawTest, FilterChoice) {
  struct Case {
    int filter, rotation;
    // Magnifying and minifying are judged separately: with only the minifying linear cap, a
    // rotated picture sets MINFILTER and leaves MAGFILTER alone. With neither linear cap it sets
    // no filter.
    uint32_t filterCaps;
    Strings states;
  } cases[] = {
      {2,
       0,
       ~0u,
       {"MAGFILTER[0]=LINEAR", "MINFILTER[0]=LINEAR", "MAGFILTER[1]=LINEAR",
        "MINFILTER[1]=LINEAR"}},
      {1,
       5,
       ~0u,
       {"MAGFILTER[0]=POINT", "MINFILTER[0]=POINT", "MAGFILTER[1]=POINT", "MINFILTER[1]=POINT"}},
      {0,
       0,
       ~0u,
       {"MAGFILTER[0]=POINT", "MINFILTER[0]=POINT", "MAGFILTER[1]=POINT", "MINFILTER[1]=POINT"}},
      // Only the low byte of the rotation counts.
      {0,
       256,
       ~0u,
       {"MAGFILTER[0]=POINT", "MINFILTER[0]=POINT", "MAGFILTER[1]=POINT", "MINFILTER[1]=POINT"}},
      {0,
       3,
       kFilterCapsMagLinear | kFilterCapsMinLinear,
       {"MAGFILTER[0]=LINEAR", "MAGFILTER[1]=LINEAR", "MINFILTER[0]=LINEAR",
        "MINFILTER[1]=LINEAR"}},
      {0,
       3,
       kFilterCapsMinLinear | kFilterCapsMagPoint,
       {"MINFILTER[0]=LINEAR", "MINFILTER[1]=LINEAR"}},
      {0, 3, kFilterCapsMinPoint | kFilterCapsMagPoint, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    CDD9Texture& t = Picture(10, 10, false, 4096, ~0u, c.filterCaps);
    t.filter = c.filter;
    t.rotation = c.rotation;
    ASSERT_TRUE(t.Draw(nullptr, nullptr, true));
    Strings got;
    // The sampler entries also include the addressing modes, which do not depend on the filter and
    // are left out here.
    for (const std::string& s : rec_.Of(CallKind::kSampler))
      if (s.rfind("MAGFILTER", 0) == 0 || s.rfind("MINFILTER", 0) == 0) got.push_back(s);
    EXPECT_EQ(Sorted(c.states), Sorted(got));
  }
  // The warped draw sets no filter at all.
  CDD9Texture& t = Picture(10, 10);
  t.filter = 2;
  const int corners[8] = {0, 0, 10, 0, 0, 10, 10, 10};
  ASSERT_TRUE(t.DrawWarped(corners, nullptr, kTextureBlendAlpha));
  EXPECT_EQ((Strings{"ADDRESSU[0]=CLAMP", "ADDRESSV[0]=CLAMP"}),
            Sorted(rec_.Of(CallKind::kSampler)));
  EXPECT_TRUE(rec_.Has("CULLMODE=NONE"));
}

// A 1280 wide picture on a device limited to 1024 is cut into tiles of 1024 and 256 pixels. The
// source starts at 512, so the first tile gives its right half and the second tile all of its 256
// columns.
TEST_F(DrawTest, TwoTilesCutToTheSource) {
  CDD9Texture& t = Picture(1280, 720, false, 1024);
  ASSERT_EQ(2u, t.tiles.size());
  const plat::Rect src{512, 0, 1280, 720}, dst{0, 0, 768, 720};
  ASSERT_TRUE(t.Draw(&dst, &src, true));
  ASSERT_EQ(2u, rec_.quads.size());
  const RecordedQuad& a = rec_.quads[0];
  const RecordedQuad& b = rec_.quads[1];
  EXPECT_EQ((std::vector<float>{0, 0, 512, 0, 0, 720, 512, 720}), Positions(a));
  EXPECT_EQ((std::vector<float>{512, 0, 768, 0, 512, 720, 768, 720}), Positions(b));
  EXPECT_FLOAT_EQ(0.5f, a.v(0).u0);
  EXPECT_FLOAT_EQ(1.0f, a.v(1).u0);
  EXPECT_FLOAT_EQ(0.0f, b.v(0).u0);
  // The second tile's 256 columns lie in a texture 1024 wide, so its right edge is at 256 / 1024 =
  // 0.25.
  EXPECT_FLOAT_EQ(0.25f, b.v(1).u0);
  for (const RecordedQuad* q : {&a, &b}) {
    EXPECT_FLOAT_EQ(0.0f, q->v(0).v0);
    // 720 rows in a texture 1024 high: 720 / 1024 = 0.703125.
    EXPECT_FLOAT_EQ(0.703125f, q->v(3).v0);
    // Both coordinate sets are the same, so the picture can be looked up on stage 0 or on stage 1
    // without changing the vertices.
    EXPECT_EQ(q->v(3).u0, q->v(3).u1);
    EXPECT_EQ(q->v(3).v0, q->v(3).v1);
  }
  // A source inside the first tile only skips the second; one that only touches it draws an
  // empty quad for it.
  rec_.Clear();
  const plat::Rect inFirst{0, 0, 1000, 720};
  ASSERT_TRUE(t.Draw(&dst, &inFirst, true));
  EXPECT_EQ(1u, rec_.quads.size());
  rec_.Clear();
  const plat::Rect touching{0, 0, 1024, 720};
  ASSERT_TRUE(t.Draw(&dst, &touching, true));
  ASSERT_EQ(2u, rec_.quads.size());
  // The quad's left and right edges coincide, so it covers no pixels although it is still
  // submitted.
  EXPECT_EQ(rec_.quads[1].v(0).x, rec_.quads[1].v(1).x);
}

TEST_F(DrawTest, ScaledTileCornersTruncateFromTheUnroundedStart) {
  CDD9Texture& t = Picture(1280, 720, false, 1024);
  const plat::Rect half{0, 0, 640, 360};
  ASSERT_TRUE(t.Draw(&half, nullptr, false));
  ASSERT_EQ(2u, rec_.quads.size());
  // At half size the seam at column 1024 falls on exactly 512 and nothing has to be rounded.
  EXPECT_EQ((std::vector<float>{0, 0, 512, 0, 0, 360, 512, 360}), Positions(rec_.quads[0]));
  EXPECT_EQ((std::vector<float>{512, 0, 640, 0, 512, 360, 640, 360}), Positions(rec_.quads[1]));
  // 333 wide: the second tile starts at 266.4 (drawn from 266) and ends at 266.4 + 66.6 = 333,
  // not at 266 + 66.6.
  rec_.Clear();
  const plat::Rect odd{0, 0, 333, 100};
  ASSERT_TRUE(t.Draw(&odd, nullptr, false));
  ASSERT_EQ(2u, rec_.quads.size());
  // The first tile's right edge and the second tile's left edge must be cut to the same whole
  // pixel, or a gap or an overlap would show at the seam.
  EXPECT_EQ(266.0f, rec_.quads[0].v(1).x + 0.5f);
  EXPECT_EQ(266.0f, rec_.quads[1].v(0).x + 0.5f);
  EXPECT_EQ(333.0f, rec_.quads[1].v(1).x + 0.5f);
}

// The picture is 1280 wide to its callers but is kept in one texture no wider than 1024. Sources
// are given in the 1280 x 720 pixels and scaled to the texture, so 640 becomes 640 / 1280 = 0.5.
TEST_F(DrawTest, ClampedTexturesTakeLogicalSources) {
  Make(Profile(1024, 1024), 1280, 720);
  CDD9Texture t;
  ASSERT_TRUE(t.CreateClamped(d3d_.get(), 1280, 720, false, false));
  rec_.Clear();
  const plat::Rect src{640, 0, 1280, 720}, dst{0, 0, 640, 720};
  ASSERT_TRUE(t.Draw(&dst, &src, false));
  ASSERT_EQ(1u, rec_.quads.size());
  EXPECT_FLOAT_EQ(0.5f, rec_.quads[0].v(0).u0);
  EXPECT_FLOAT_EQ(1.0f, rec_.quads[0].v(1).u0);
  EXPECT_EQ((std::vector<float>{0, 0, 640, 0, 0, 720, 640, 720}), Positions(rec_.quads[0]));
  // The default source is the whole logical picture.
  rec_.Clear();
  ASSERT_TRUE(t.Draw(nullptr, nullptr, false));
  // If the texture's own size were used as the default source, the draw would stop short of the
  // right edge and this would be below 1.
  EXPECT_FLOAT_EQ(1.0f, rec_.quads[0].v(1).u0);
}

// Swapping left and right, or top and bottom, in the source swaps only the texture coordinates.
// The quad keeps its place and its vertex order, so it still passes the culling that a plain draw
// has on.
TEST_F(DrawTest, ReversedSourcesMirror) {
  CDD9Texture& t = Picture(100, 50);
  const plat::Rect dst{0, 0, 100, 50};
  struct Case {
    plat::Rect src;
    float uLeft, uRight, vTop, vBottom;
  } cases[] = {
      {{100, 0, 0, 50}, 1, 0, 0, 1}, {{0, 50, 100, 0}, 0, 1, 1, 0}, {{100, 50, 0, 0}, 1, 0, 1, 0}};
  for (const Case& c : cases) {
    rec_.Clear();
    ASSERT_TRUE(t.DrawBlend(&dst, &c.src, kTextureBlendAlpha));
    ASSERT_EQ(1u, rec_.quads.size());
    const RecordedQuad& q = rec_.quads[0];
    EXPECT_EQ((std::vector<float>{0, 0, 100, 0, 0, 50, 100, 50}), Positions(q));
    EXPECT_FLOAT_EQ(c.uLeft, q.v(0).u0);
    EXPECT_FLOAT_EQ(c.uRight, q.v(1).u0);
    EXPECT_FLOAT_EQ(c.vTop, q.v(0).v0);
    EXPECT_FLOAT_EQ(c.vBottom, q.v(2).v0);
  }
}

// Each tile is flipped within its own place: the first quad still covers 0..1024 and runs from 1
// to 0, and the second runs from 0.25 to 0. The tiles do not trade places.
TEST_F(DrawTest, MirroredTiledPictureKeepsItsTilesInPlace) {
  CDD9Texture& t = Picture(1280, 720, false, 1024);
  const plat::Rect src{1280, 0, 0, 720}, dst{0, 0, 1280, 720};
  ASSERT_TRUE(t.Draw(&dst, &src, true));
  ASSERT_EQ(2u, rec_.quads.size());
  EXPECT_EQ((std::vector<float>{0, 0, 1024, 0, 0, 720, 1024, 720}), Positions(rec_.quads[0]));
  EXPECT_FLOAT_EQ(1.0f, rec_.quads[0].v(0).u0);
  EXPECT_FLOAT_EQ(0.0f, rec_.quads[0].v(1).u0);
  EXPECT_FLOAT_EQ(0.25f, rec_.quads[1].v(0).u0);
  EXPECT_FLOAT_EQ(0.0f, rec_.quads[1].v(1).u0);
  // With clipping on, a reversed source is empty and nothing is drawn.
  rec_.Clear();
  // The clip covers the whole destination, so it cuts nothing off; the draw ends early only
  // because ClipDrawRects takes a reversed source for an empty one.
  t.SetClipRect(&dst);
  EXPECT_TRUE(t.Draw(&dst, &src, true));
  EXPECT_TRUE(rec_.log.empty());
}

// Every tile gets the mask from 0 to 1, so on a picture of two tiles the mask appears twice, once
// per quad, and not once across the whole picture.
TEST_F(DrawTest, MaskStretchesOverEveryTileQuad) {
  CDD9Texture& t = Picture(1280, 720, false, 1024);
  CDD9Texture& m = Mask();
  ASSERT_TRUE(t.DrawMasked(nullptr, nullptr, &m, 128));
  ASSERT_EQ(2u, rec_.quads.size());
  for (const RecordedQuad& q : rec_.quads) {
    EXPECT_EQ(m.tiles[0].colourTexture, q.textures[0]);
    EXPECT_EQ(0.0f, q.m(0).u0);
    EXPECT_EQ(1.0f, q.m(3).u0);
    EXPECT_EQ(1.0f, q.m(3).v0);
  }
  // The picture's own coordinates are in the second set and still end at the tile's filled part,
  // 256 / 1024.
  EXPECT_FLOAT_EQ(0.25f, rec_.quads[1].m(1).u1);
}

TEST_F(DrawTest, RotationTurnsCounterClockwiseAboutTheCentre) {
  CDD9Texture& t = Picture(100, 100);
  t.rotation = 64;
  t.rotationX = 50;
  t.rotationY = 50;
  const plat::Rect dst{0, 0, 100, 100};
  ASSERT_TRUE(t.Draw(&dst, nullptr, true));
  const std::vector<float> p = Positions(rec_.quads[0]);
  // With y pointing down, a quarter turn takes an offset (x, y) from the centre to (y, -x). The
  // top left corner is at (-50, -50), so it goes to (-50, 50), which is (0, 100) on the screen.
  const float expect[8] = {0, 100, 0, 0, 100, 100, 100, 0};
  // Compared with a tolerance because the sine and cosine leave small rounding errors.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(expect[i], p[size_t(i)], 1e-3) << i;
  // The centre is given in source pixels and scales with the draw.
  rec_.Clear();
  // The destination is twice the picture's size and starts at 100, so the centre (50, 50) lands on
  // (200, 100).
  const plat::Rect big{100, 0, 300, 200};
  ASSERT_TRUE(t.Draw(&big, nullptr, true));
  const std::vector<float> q = Positions(rec_.quads[0]);
  EXPECT_NEAR(100, q[2], 1e-3);  // the top-right corner (300, 0) turns to (200 - 100, 100 - 100)
  EXPECT_NEAR(0, q[3], 1e-3);
}

// A warped draw whose corners form a plain rectangle has to give the same quads as DrawBlend, tile
// by tile. The seam lies at 1024 / 1280 = 0.8 of the width: 10 + 0.8 * 640 = 522.
TEST_F(DrawTest, WarpedAxisAlignedCornersMatchThePlainQuad) {
  CDD9Texture& t = Picture(1280, 720, false, 1024);
  const int corners[8] = {10, 20, 650, 20, 10, 380, 650, 380};
  ASSERT_TRUE(t.DrawWarped(corners, nullptr, kTextureBlendAlpha));
  const std::vector<RecordedQuad> warped = rec_.quads;
  rec_.Clear();
  const plat::Rect dst{10, 20, 650, 380};
  ASSERT_TRUE(t.DrawBlend(&dst, nullptr, kTextureBlendAlpha));
  ASSERT_EQ(2u, warped.size());
  ASSERT_EQ(2u, rec_.quads.size());
  for (size_t i = 0; i < 2; ++i) EXPECT_EQ(Positions(rec_.quads[i]), Positions(warped[i])) << i;
  EXPECT_EQ((std::vector<float>{522, 20, 650, 20, 522, 380, 650, 380}), Positions(warped[1]));
  // Any quadrilateral: every tile spans it from its top edge to its bottom edge.
  rec_.Clear();
  // The seam is again at 0.8 along both edges. On the top edge y runs from 0 to 100 and is 80
  // there; on the bottom edge it runs from 720 to 620 and is 640.
  const int skew[8] = {0, 0, 1280, 100, 0, 720, 1280, 620};
  ASSERT_TRUE(t.DrawWarped(skew, nullptr, kTextureBlendAlpha));
  const std::vector<float> p = Positions(rec_.quads[1]);
  EXPECT_FLOAT_EQ(1024, p[0]);
  EXPECT_FLOAT_EQ(80, p[1]);
  EXPECT_FLOAT_EQ(1280, p[2]);
  EXPECT_FLOAT_EQ(100, p[3]);
  EXPECT_FLOAT_EQ(640, p[5]);
  EXPECT_FLOAT_EQ(620, p[7]);
}

TEST_F(DrawTest, MaskedDrawCoordinateSetsAndCleanUp) {
  CDD9Texture& t = Picture(100, 50);
  t.alpha = 7;  // plays no part
  t.SetTintColor(1, 2, 3);
  CDD9Texture& m = Mask();
  const plat::Rect dst{0, 0, 50, 25};
  // 0x1C0 & 0xFF is 0xC0, the alpha of the texture factor expected below.
  ASSERT_TRUE(t.DrawMasked(&dst, nullptr, &m, 0x1C0));  // only the low byte counts
  EXPECT_TRUE(rec_.Has("VB 192"));
  EXPECT_TRUE(rec_.Has("TEXTUREFACTOR=0xC0FFFFFF"));  // 0xC0FFFFFF
  EXPECT_TRUE(rec_.Has("FVF=XYZRHW|DIFFUSE|SPECULAR|TEX3"));
  EXPECT_TRUE(rec_.Has("STREAM 48"));
  ASSERT_EQ(1u, rec_.quads.size());
  const RecordedQuad& q = rec_.quads[0];
  const float maskUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    // Set 0 belongs to the mask and sets 1 and 2 to the picture, which has two so that its alpha
    // and colour textures can sit on separate stages. The picture fills its texture here, so all
    // three sets run from 0 to 1.
    EXPECT_EQ(maskUV[i][0], q.m(i).u0);
    EXPECT_EQ(maskUV[i][1], q.m(i).v0);
    EXPECT_EQ(maskUV[i][0], q.m(i).u1);
    EXPECT_EQ(maskUV[i][1], q.m(i).v1);
    EXPECT_EQ(q.m(i).u1, q.m(i).u2);
    EXPECT_EQ(q.m(i).v1, q.m(i).v2);
    // In a masked draw the top byte of the vertex colour is the tint amount, 0 here, and not the
    // texture's alpha of 7.
    EXPECT_EQ(0x00010203u, q.m(i).diffuse);
  }
  // The last eight entries in their exact order, unlike the other tests, which compare the
  // clean-up sorted.
  const Strings tail(rec_.log.end() - 8, rec_.log.end());
  EXPECT_EQ((Strings{"COLOROP[1]=DISABLE", "ALPHAOP[1]=DISABLE", "COLOROP[2]=DISABLE",
                     "ALPHAOP[2]=DISABLE", "ALPHATESTENABLE=0", "TEXTURE[0]=null",
                     "TEXTURE[1]=null", "TEXTURE[2]=null"}),
            tail);
  // A mask without a picture draws nothing but still cleans up.
  CDD9Texture empty;
  rec_.Clear();
  // The stages are already set when it turns out that there is nothing to draw, so the clean-up
  // has to run on this path too.
  EXPECT_TRUE(t.DrawMasked(&dst, nullptr, &empty, 10));
  EXPECT_TRUE(rec_.quads.empty());
  EXPECT_EQ("TEXTURE[2]=null", rec_.log.back());
}

TEST_F(DrawTest, VertexColourAndTextureFactor) {
  CDD9Texture& t = Picture(10, 10);
  t.alpha = 0x40;
  // Only the low byte of a colour part is kept: 0x101 becomes 0x01.
  t.SetTintColor(0x101, 2, 3);
  // The tint amount goes into the alpha of the texture factor and is clamped to 0..255, so 256
  // gives 0xFF and -4 gives 0. It is not cut to its low byte, which would turn 256 into no tint.
  struct Case {
    int tint;
    const char* factor;
  } cases[] = {{0, "TEXTUREFACTOR=0x00FFFFFF"},
               {128, "TEXTUREFACTOR=0x80FFFFFF"},
               {255, "TEXTUREFACTOR=0xFFFFFFFF"},
               {256, "TEXTUREFACTOR=0xFFFFFFFF"},
               {-4, "TEXTUREFACTOR=0x00FFFFFF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tint);
    rec_.Clear();
    t.SetTintAmount(c.tint);
    ASSERT_TRUE(t.Draw(nullptr, nullptr, true));
    EXPECT_TRUE(rec_.Has(c.factor));
    // The word holds the texture's alpha, 0x40, above the tint colour. It stays the same for every
    // tint amount, and the specular colour carries the same alpha over white.
    EXPECT_EQ(0x40010203u, t.colourWord);
    EXPECT_EQ(0x40010203u, rec_.quads[0].v(0).diffuse);
    EXPECT_EQ(0x40FFFFFFu, rec_.quads[0].v(0).specular);
  }
}

TEST_F(DrawTest, DefaultDestinationIsTheBackBuffer) {
  set_adapter_profiles({Profile()});
  AdapterProfile p = Profile();
  p.monitor = plat::Rect{0, 0, 1920, 1200};
  p.desktop = DisplayMode{1920, 1200, 60, kFormatX8R8G8B8};
  set_adapter_profiles({p});
  // The device is set up step by step and not through Make, so that m_scaling is in place before
  // CreateDevice runs.
  window_ = MakeWindow(1920, 1200);
  d3d_ = std::make_unique<CD3D9>();
  d3d_->SetWindow(window_);
  d3d_->SetMode(1280, 720, kFormatX8R8G8B8);
  d3d_->m_scaling = 1;
  ASSERT_EQ(1, d3d_->EnumerateAdapters());
  ASSERT_TRUE(d3d_->CreateDevice(0, true));
  CDD9Texture t;
  ASSERT_TRUE(t.Create(d3d_.get(), 64, 64, false, false));
  rec_.Clear();
  ASSERT_TRUE(t.Draw(nullptr, nullptr, false));
  ASSERT_FALSE(rec_.quads.empty());
  // A 1280 x 720 mode scaled to a width of 1920 is 720 * 1920 / 1280 = 1080 high. The default
  // destination follows that size and neither the mode's nor the monitor's 1200 rows.
  EXPECT_EQ((std::vector<float>{0, 0, 1920, 0, 0, 1080, 1920, 1080}), Positions(rec_.quads.back()));
}

TEST_F(DrawTest, FailuresAndEmptyDraws) {
  // Two tiles are needed further down, where one of them fails and the other must still be drawn.
  CDD9Texture& t = Picture(1280, 720, false, 1024);
  CDD9Texture empty;
  const int corners[8] = {};
  // A texture without tiles, missing corners and a missing mask are errors and return false,
  // before any call reaches the device.
  EXPECT_FALSE(empty.Draw(nullptr, nullptr, true));
  EXPECT_FALSE(t.DrawWarped(nullptr, nullptr, kTextureBlendAlpha));
  EXPECT_FALSE(t.DrawMasked(nullptr, nullptr, nullptr, 0));
  EXPECT_TRUE(rec_.log.empty());
  // Nothing left by the clip, or a source of zero size: true, and the device is not touched.
  const plat::Rect clip{2000, 0, 2100, 100};
  // The clip starts at column 2000, to the right of the whole 1280 wide default destination.
  t.SetClipRect(&clip);
  EXPECT_TRUE(t.Draw(nullptr, nullptr, true));
  t.SetClipRect(nullptr);
  const plat::Rect flat{10, 10, 10, 20};
  EXPECT_TRUE(t.Draw(nullptr, &flat, true));
  EXPECT_TRUE(t.DrawWarped(corners, &flat, kTextureBlendAlpha));
  EXPECT_TRUE(rec_.log.empty());
  // The vertex buffer is made before any state.
  rec_.failCreate = true;
  EXPECT_FALSE(t.Draw(nullptr, nullptr, true));
  // The log holds only the failed creation, so no state was changed for a draw that could not
  // happen, and the error is kept in m_lastResult.
  EXPECT_EQ((Strings{"VB 160"}), rec_.log);
  EXPECT_EQ(kOutOfMemory, d3d_->m_lastResult);
  rec_.failCreate = false;
  // A failing lock, stream set-up or draw loses that tile only.
  for (int which = 0; which < 3; ++which) {
    SCOPED_TRACE(which);
    RecordingDrawCalls rec;
    (which == 0 ? rec.failLock : which == 1 ? rec.failStream : rec.failDraw) = 0;
    // Reset for each round, so that the error found below comes from this draw and not from the
    // round before.
    d3d_->m_lastResult = kOk;
    EXPECT_FALSE(t.Draw(nullptr, nullptr, true));
    EXPECT_EQ(1u, rec.quads.size());
    // A failing draw call is still logged, which gives two entries. After a failing lock or stream
    // set-up the tile's draw call is not made, which leaves only the other tile's.
    EXPECT_EQ(which == 2 ? 2u : 1u, rec.With("DRAW").size());
    // The second tile succeeds after the first has failed, and its success must not wipe out the
    // recorded error.
    EXPECT_EQ(kInvalidCall, d3d_->m_lastResult);
  }
  // The recorders in the loop took over the texture draw calls, so the fixture's own is put back
  // in charge.
  SetTextureDrawCalls(&rec_);
}

TEST_F(DrawTest, HugeDestinationsStayDefined) {
  CDD9Texture& t = Picture(64, 64);
  const plat::Rect huge{0, 0, 2147483647, 2147483647};
  EXPECT_TRUE(t.Draw(&huge, nullptr, true));
  ASSERT_EQ(1u, rec_.quads.size());
  // As a float the edge 2147483647 rounds up to 2147483648, which no longer fits an int. The check
  // therefore only asks for a very large position, where an overflow would have given a negative
  // or small one.
  EXPECT_GE(rec_.quads[0].v(3).x, 1e9f);
}

// The clip's edges 20..60 and 30..90 are 10..50 and 20..80 within a destination that starts at
// (10, 10). On a texture 100 pixels wide and high, those are the coordinates 0.1 to 0.5 and 0.2 to
// 0.8.
TEST_F(DrawTest, ClipInsideAnUnscaledDestination) {
  CDD9Texture& t = Picture(100, 100);
  const plat::Rect clip{20, 30, 60, 90};
  t.SetClipRect(&clip);
  const plat::Rect dst{10, 10, 110, 110};
  ASSERT_TRUE(t.Draw(&dst, nullptr, true));
  ASSERT_EQ(1u, rec_.quads.size());
  const RecordedQuad& q = rec_.quads[0];
  EXPECT_EQ((std::vector<float>{20, 30, 60, 30, 20, 90, 60, 90}), Positions(q));
  EXPECT_FLOAT_EQ(0.1f, q.v(0).u0);
  EXPECT_FLOAT_EQ(0.5f, q.v(1).u0);
  EXPECT_FLOAT_EQ(0.2f, q.v(0).v0);
  EXPECT_FLOAT_EQ(0.8f, q.v(2).v0);
}

}  // namespace
