// Recorded draws: a scene drawn through the list, run in bands, gives every pixel that drawing
// at once gives, also when the scene's textures, target, states or vertices change between its
// draws, and when pixels are looked at in the middle of it.
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include "platform/image/image.h"
#include "tests/platform/gpu/gpu_test_util.h"

namespace gputest {
namespace {

// Scenes are functions that draw on a device handed to them in a Scene and add any pixels they
// read back to its list. One test plays each scene on a fresh device three times, with different
// thread and deferral settings, and compares the lists look by look, the first run being the
// reference. Everything drawn comes from fixed seeds, so two runs can differ only through the
// order or timing of the work. Two further tests cover a lock taken on a second thread and a
// device that dies at program exit.
constexpr int kW = 96, kH = 64;

// The same seed gives the same pixels in every run, which the comparison relies on. The arithmetic
// is unsigned, so overflow wraps and is well defined. Alpha is noise too, so blending varies from
// texel to texel.
std::vector<uint32_t> noise(int n, uint32_t seed) {
  std::vector<uint32_t> v(static_cast<size_t>(n));
  uint32_t s = seed;
  for (uint32_t& p : v) {
    s = s * 1664525u + 1013904223u;
    p = s ^ (s >> 13);
  }
  return v;
}

// The texture alone supplies colour and alpha, and source alpha weighs it against what is already
// in the target. Overlapping draws therefore give different pixels in a different order, which
// lets a swapped pair show up. The states stay set on the device, so a scene that wants another
// blend must change it after this call.
void blend_texture(Device* d, Texture* t) {
  d->set_texture(0, t);
  d->set_texture_stage_state(0, kTssColorOp, kTopSelectArg1);
  d->set_texture_stage_state(0, kTssColorArg1, kTaTexture);
  d->set_texture_stage_state(0, kTssAlphaOp, kTopSelectArg1);
  d->set_texture_stage_state(0, kTssAlphaArg1, kTaTexture);
  d->set_render_state(kRsAlphaBlendEnable, 1);
  d->set_render_state(kRsSrcBlend, kBlendSrcAlpha);
  d->set_render_state(kRsDestBlend, kBlendInvSrcAlpha);
}

// Small overlapping pictures over the whole target, as a page of glyphs is drawn.
void glyphs(Device* d, int n, uint32_t seed) {
  uint32_t s = seed;
  for (int i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    // x runs from -20 to 107 and y from -40 to 87, so some quads cross the target's edges or miss
    // it. Seed 1 starts with x 69, y -32, width 16 and height 10, which lies wholly above the
    // target.
    const float x = float(s >> 8 & 127) - 20, y = float(s >> 16 & 127) - 40;
    const float w = float(4 + (s & 15)), h = float(4 + (s >> 4 & 15));
    // A failed assertion returns from this function only; the calling scene goes on.
    ASSERT_EQ(kOk, draw(d, quad(x, y, x + w, y + h, 0, 0, 1, 1)));
  }
}

// target is a plain pointer that owns nothing: the test holds the Ref that keeps the surface alive
// while the scene runs. Scenes append to seen in a fixed order, because looks are matched by index
// between runs.
struct Scene {
  Device* d;
  Surface* target;
  Ref<Texture> target_texture;
  std::vector<std::vector<uint32_t>> seen;  // what the scene looked at, in order
};

// Returns a plain pointer, which callers put straight into a Ref. The pool matters to the update
// scenes, which need their source in system memory.
Texture* noise_texture(Device* d, int w, int h, uint32_t seed, Pool pool = kPoolManaged) {
  Texture* t = nullptr;
  EXPECT_EQ(kOk, d->create_texture(uint32_t(w), uint32_t(h), 1, 0, kFormatA8R8G8B8, pool, &t));
  LockedRect lr;
  EXPECT_EQ(kOk, t->lock_rect(0, &lr, nullptr, 0));
  const auto px = noise(w * h, seed);
  // Rows are copied one by one because the locked pitch may be larger than the w * 4 bytes of a
  // row.
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, px.data() + y * w, size_t(w) * 4);
  t->unlock_rect(0);
  return t;
}

Ref<Texture> render_texture(Device* d) {
  return Ref<Texture>(make_texture(d, kW, kH, {}, kFormatA8R8G8B8, kUsageRenderTarget));
}

Ref<Surface> level_of(Texture* t) {
  Ref<Surface> s;
  t->get_surface_level(0, s.out());
  return s;
}

struct SceneCase {
  const char* name;
  std::function<void(Scene&)> run;
};

// The lambdas capture nothing, so a scene can be run again on another device. Their textures are
// locals, so a scene's own references are gone before the test ends the scene and reads the
// target, even if draws are still waiting.
std::vector<SceneCase> scenes() {
  return {
      {"texture rewritten through a lock between draws",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         LockedRect lr;
         ASSERT_EQ(kOk, t->lock_rect(0, &lr, nullptr, 0));
         // 64 bytes are one row of 16 pixels, each becoming 0x80808080. If the first 60 quads were
         // run only after this, they would show flat grey instead of noise.
         for (int y = 0; y < 16; ++y) std::memset(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, 0x80, 64);
         t->unlock_rect(0);
         glyphs(s.d, 60, 2);
       }},
      {"texture updated from system memory between draws",
       [](Scene& s) {
         Ref<Texture> video;
         ASSERT_EQ(kOk, s.d->create_texture(16, 16, 1, kUsageDynamic, kFormatA8R8G8B8,
                                            kPoolDefault, video.out()));
         Ref<Texture> sys(noise_texture(s.d, 16, 16, 4, kPoolSystemMem));
         Ref<Texture> sys2(noise_texture(s.d, 16, 16, 5, kPoolSystemMem));
         ASSERT_EQ(kOk, s.d->update_texture(sys.get(), video.get()));
         blend_texture(s.d, video.get());
         glyphs(s.d, 60, 1);
         // The same texture object gets new contents here without being locked by the scene, so
         // the copy itself must come after the first 60 draws.
         ASSERT_EQ(kOk, s.d->update_texture(sys2.get(), video.get()));
         glyphs(s.d, 60, 2);
       }},
      {"texture loaded from a picture in memory between draws",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         const auto px = noise(16 * 16, 8);
         std::vector<uint8_t> png;
         ASSERT_TRUE(plat::encode_png(plat::PixelView{px.data(), 16, 16, 16}, true, &png));
         // The write goes through the level's surface, not the texture that is bound, yet draws
         // waiting on the texture must still see the old picture. The temporary Ref lasts until
         // the call returns.
         ASSERT_EQ(kOk, load_surface_from_memory(level_of(t.get()).get(), png.data(), png.size()));
         glyphs(s.d, 60, 2);
       }},
      {"texture released while its draws wait",
       [](Scene& s) {
         {
           Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
           blend_texture(s.d, t.get());
           glyphs(s.d, 40, 1);
           // Unbinding before the brace leaves the recorded draws as the texture's remaining
           // users. The next texture has the same size and may get the same memory, so a draw that
           // kept only a bare pointer could show the wrong picture.
           s.d->set_texture(0, nullptr);
         }
         Ref<Texture> other(noise_texture(s.d, 16, 16, 9));
         blend_texture(s.d, other.get());
         glyphs(s.d, 40, 2);
       }},
      {"target changed, its pictures then drawn as a texture",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         Ref<Texture> other = render_texture(s.d);
         Ref<Surface> other_level = level_of(other.get());
         ASSERT_EQ(kOk, s.d->set_render_target(0, other_level.get()));
         ASSERT_EQ(kOk, s.d->clear(0, nullptr, kClearTarget, 0x20406080, 0, 0));
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         ASSERT_EQ(kOk, s.d->set_render_target(0, s.target));
         blend_texture(s.d, other.get());
         // This samples what the 60 quads drew into the other texture, so they must be finished
         // before it runs, though they were aimed at a different target.
         ASSERT_EQ(kOk, draw(s.d, quad(3, 2, 90, 60)));
         s.seen.push_back(read_back(s.d, other_level.get()));
       }},
      {"draw reading its own target",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         blend_texture(s.d, s.target_texture.get());
         // The middle half of the target is stretched over all of it. Row 40 samples near row 16 +
         // 40 / 2 = 36, which this same draw also writes, so the result depends on the order of
         // rows and bands cannot be run independently.
         ASSERT_EQ(kOk, draw(s.d, quad(0, 0, kW, kH, 0.25f, 0.25f, 0.75f, 0.75f)));
         blend_texture(s.d, t.get());
         glyphs(s.d, 20, 2);
       }},
      {"target copied between draws",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         Ref<Texture> copy = render_texture(s.d);
         Ref<Surface> copy_level = level_of(copy.get());
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         // The copy must hold the first 60 quads and none of the next 60. It is read only after
         // those are drawn, so a copy made too late would be caught.
         ASSERT_EQ(kOk, s.d->stretch_rect(s.target, nullptr, copy_level.get(), nullptr,
                                          kFilterNone));
         glyphs(s.d, 60, 2);
         s.seen.push_back(read_back(s.d, copy_level.get()));
       }},
      {"target read back between draws",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         s.seen.push_back(read_back(s.d, s.target));
         glyphs(s.d, 60, 2);
       }},
      {"target cleared and filled between draws",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         const Rect r{10, 5, 50, 40};
         ASSERT_EQ(kOk, s.d->clear(1, &r, kClearTarget, 0xFF112233, 0, 0));
         glyphs(s.d, 60, 2);
         const Rect f{40, 20, 90, 60};
         // The fill overlaps the cleared area in x 40 to 50, y 20 to 40, so swapping the two would
         // leave the clear's colour there. It names its surface directly instead of using the
         // device's current target.
         ASSERT_EQ(kOk, s.d->color_fill(s.target, &f, 0xFF445566));
         glyphs(s.d, 60, 3);
       }},
      {"target overwritten from system memory between draws",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         Ref<Surface> sys;
         ASSERT_EQ(kOk, s.d->create_offscreen_plain_surface(kW, kH, kFormatA8R8G8B8,
                                                            kPoolSystemMem, sys.out()));
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         const Point at{20, 10};
         const Rect part{0, 0, 30, 30};
         // The 30 by 30 block lands at x 20 to 50, y 10 to 40, over the first quads and under the
         // later ones.
         ASSERT_EQ(kOk, s.d->update_surface(sys.get(), &part, s.target, &at));
         glyphs(s.d, 60, 2);
       }},
      {"states, viewport and vertices changed between draws",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         Ref<Texture> u(noise_texture(s.d, 8, 8, 4));
         Ref<VertexBuffer> vb;
         ASSERT_EQ(kOk, s.d->create_vertex_buffer(4 * sizeof(Vtx3), 0, kFvf3, kPoolDefault,
                                                  vb.out()));
         // Both draws use this one buffer. A recorded draw that read its vertices late would find
         // the second quad's corners and draw that quad twice.
         auto fill = [&](const std::vector<Vtx3>& v) {
           void* p = nullptr;
           ASSERT_EQ(kOk, vb->lock(0, 0, &p, 0));
           std::memcpy(p, v.data(), 4 * sizeof(Vtx3));
           vb->unlock();
         };
         blend_texture(s.d, t.get());
         s.d->set_fvf(kFvf3);
         fill(quad(5, 5, 60, 40));
         s.d->set_stream_source(0, vb.get(), 0, sizeof(Vtx3));
         ASSERT_EQ(kOk, s.d->draw_primitive(kTriangleStrip, 0, 2));
         fill(quad(30, 20, 90, 62, 0, 0, 2, 2));
         // From here each kind of state is changed with draws possibly waiting: texture, filter,
         // blend, viewport and stage setup. Each draw must use the values in force when it was
         // issued.
         s.d->set_texture(0, u.get());
         s.d->set_sampler_state(0, kSampMagFilter, kFilterLinear);
         s.d->set_render_state(kRsDestBlend, kBlendOne);
         ASSERT_EQ(kOk, s.d->draw_primitive(kTriangleStrip, 0, 2));
         ASSERT_EQ(kOk, s.d->set_viewport(Viewport{8, 8, 40, 30, 0, 1}));
         s.d->set_texture_stage_state(0, kTssColorOp, kTopModulate);
         s.d->set_texture_stage_state(0, kTssColorArg2, kTaTFactor);
         s.d->set_render_state(kRsTextureFactor, 0x80FF8040);
         glyphs(s.d, 40, 2);
       }},
      {"scene ended and begun again between draws",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         blend_texture(s.d, t.get());
         glyphs(s.d, 60, 1);
         ASSERT_EQ(kOk, s.d->end_scene());
         // These draws fall outside any scene and are still expected to succeed. The scene is
         // begun again afterwards so that the test's own end_scene has one to end.
         glyphs(s.d, 60, 2);
         ASSERT_EQ(kOk, draw(s.d, quad(0, 0, kW, kH, 0.1f, 0.1f, 0.9f, 0.9f)));
         ASSERT_EQ(kOk, s.d->begin_scene());
         glyphs(s.d, 60, 3);
       }},
      {"more draws than one list holds",
       [](Scene& s) {
         Ref<Texture> t(noise_texture(s.d, 16, 16, 3));
         blend_texture(s.d, t.get());
         // Adding instead of mixing makes a lost or repeated draw change the sum, until a channel
         // reaches its maximum.
         s.d->set_render_state(kRsDestBlend, kBlendOne);
         glyphs(s.d, 5000, 1);
       }},
  };
}

// Each scene drawn at once on one thread, and recorded on 8 threads with every list run in
// bands, and as the device does by default on 8 threads.
TEST(DrawList, RecordedScenesMatchDrawingAtOnce) {
  for (const SceneCase& c : scenes()) {
    std::vector<std::vector<uint32_t>> results[3];
    for (int run = 0; run < 3; ++run) {
      // A new device for each run keeps states and textures of one run out of the next. It is
      // declared before the scene and the level, so it is destroyed after them.
      DeviceFixture f(kW, kH);
      Device* d = f.device;
      ASSERT_TRUE(d);
      set_max_threads(d, run == 0 ? 1 : 8);
      set_deferral(d, run == 0 ? Deferral::kNever : run == 1 ? Deferral::kAlways : Deferral::kAuto);
      Scene s;
      s.d = d;
      s.target_texture = render_texture(d);
      Ref<Surface> level = level_of(s.target_texture.get());
      s.target = level.get();
      ASSERT_EQ(kOk, d->set_render_target(0, s.target));
      ASSERT_EQ(kOk, d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0));
      ASSERT_EQ(kOk, d->begin_scene());
      c.run(s);
      ASSERT_EQ(kOk, d->end_scene());
      s.seen.push_back(read_back(d, s.target));
      results[run] = s.seen;
    }
    static const char* kRun[] = {"", "recorded, always in bands", "recorded, by default"};
    for (int run = 1; run < 3; ++run) {
      // This stops the test when a run has a different number of looks, since the loops below
      // index both lists by the reference's count.
      ASSERT_EQ(results[0].size(), results[run].size()) << c.name;
      for (size_t k = 0; k < results[0].size(); ++k) {
        int bad = 0;
        // At most three pixels are reported per look. Looks are kW wide, so index 1000 is printed
        // as 40,10.
        for (size_t i = 0; i < results[0][k].size() && bad < 3; ++i)
          if (results[run][k][i] != results[0][k][i]) {
            ++bad;
            ADD_FAILURE() << c.name << " (" << kRun[run] << ") look " << k << " pixel "
                          << i % kW << "," << i / kW << ": " << std::hex << results[run][k][i]
                          << " expected " << results[0][k][i];
          }
      }
    }
  }
}

// A texture rewritten by another thread once the drawing thread is done with it (as a loader
// refills a glyph sheet): the other thread's lock runs the waiting draws first.
TEST(DrawList, LockOnAnotherThreadRunsTheDrawsWaitingOnItsTexture) {
  std::vector<uint32_t> results[2];
  for (int run = 0; run < 2; ++run) {
    DeviceFixture f(kW, kH);
    Device* d = f.device;
    ASSERT_TRUE(d);
    set_max_threads(d, run == 0 ? 1 : 8);
    set_deferral(d, run == 0 ? Deferral::kNever : Deferral::kAlways);
    Ref<Texture> target = render_texture(d);
    Ref<Surface> level = level_of(target.get());
    ASSERT_EQ(kOk, d->set_render_target(0, level.get()));
    ASSERT_EQ(kOk, d->clear(0, nullptr, kClearTarget, 0xFF000000, 0, 0));
    Ref<Texture> t(noise_texture(d, 16, 16, 3));
    blend_texture(d, t.get());
    for (int frame = 0; frame < 4; ++frame) {
      // Frame 0 draws with the noise picture, and each later frame with what the loader wrote in
      // the frame before.
      glyphs(d, 80, uint32_t(frame));
      std::promise<void> refilled;
      std::thread loader([&] {
        LockedRect lr;
        ASSERT_EQ(kOk, t->lock_rect(0, &lr, nullptr, 0));
        for (int y = 0; y < 16; ++y)
          std::memset(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, 0x30 * frame + y, 64);
        t->unlock_rect(0);
        refilled.set_value();
      });
      // The drawing thread makes no device calls until the refill is over, so the two threads take
      // turns.
      refilled.get_future().wait();
      loader.join();
    }
    results[run] = read_back(d, level.get());
  }
  EXPECT_EQ(results[0], results[1]);
}

// A device kept in a static object and destroyed when the program ends, with draws still
// recorded: its destructor runs them after the exiting thread's own objects are gone. Run under
// AddressSanitizer, drawing on that thread's freed scratch ends the program with an error.
TEST(DrawList, StaticDeviceRunsItsRecordedDrawsAtExit) {
  // Members are destroyed in reverse order, so the picture's Ref goes first and the device then
  // runs draws that still sample that picture.
  struct Held {
    DeviceFixture f{kW, kH};
    Ref<Texture> picture;
  };
  static Held held;
  Device* d = held.f.device;
  ASSERT_TRUE(d);
  set_max_threads(d, 8);
  held.picture = Ref<Texture>(noise_texture(d, 16, 16, 3));
  blend_texture(d, held.picture.get());
  // Drawn at once first, so that this thread has drawn before the program ends.
  set_deferral(d, Deferral::kNever);
  glyphs(d, 20, 1);
  set_deferral(d, Deferral::kAlways);
  // Nothing after this reads, locks or ends a scene, so the 60 draws are left waiting. No pixels
  // are compared; the test is about the program exiting without an error.
  glyphs(d, 60, 2);
}

}  // namespace
}  // namespace gputest
