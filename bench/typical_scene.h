// The typical scene as a fixture for frame benchmarks: an application object with a software
// device on a headless 1280x720 window, a 1280x720 CG, three 600x720 figure-shaped standing
// characters, the message window with a name and a full four-line page (one ruby, one picture
// character, shadows on), and the game fonts made from the installed face.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/quillon.h"
#include "bench/headless_window.h"
#include "platform/gpu/gpu.h"
#include "platform/gpu/gpu_testing.h"

namespace bench_support {

// Builds a whole application around a software device, so a benchmark times real frames over a
// repeatable scene. The constructor creates the device first and stops there when that fails, so a
// caller tests ok before drawing. It then loads fonts, writes generated pictures to a temporary
// folder and fills in the message page. AddButtons and AddSprites add load on top, and DrawFrame
// advances the tick and draws one frame. The destructor takes everything apart and deletes the
// files WriteKG recorded.
class TypicalScene {
 public:
  TypicalScene() {
    // mkdtemp overwrites the X's in place, so this must be a writable array. If no folder can be
    // made, the files go to the current directory.
    char dir[] = "/tmp/quillon-scene-XXXXXX";
    m_dir = mkdtemp(dir) ? dir : ".";
    plat::gpu::set_adapter_profiles({plat::gpu::default_adapter_profile()});
    window = HeadlessWindow("TypicalSceneClass", 1280, 720);
    app = std::make_unique<CQuillon>();
    app->ResetGameState();
    CD3D9& d3d = app->d3d.Edit(app->WaitForDrawThread());
    d3d.SetWindow(window);
    d3d.SetMode(1280, 720, plat::gpu::kFormatX8R8G8B8);
    d3d.EnumerateAdapters();
    ok = d3d.CreateDevice(0, true);
    if (!ok) return;
    m_loader = std::make_unique<Loader>(m_dir);
    app->imageCache.Edit(app->WaitForDrawThread()).SetDevice(&d3d);
    // The cache is handed a raw pointer to m_loader, so the destructor clears it before anything
    // is freed.
    app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(m_loader.get());
    // No "spchara.fpk" here: every keyword draws the registry's default picture.
    CSPChara& registry = app->spChara.Edit(app->WaitForDrawThread());
    registry.SetDevice(&d3d);
    registry.Init();
    Fonts();
    Pictures();
    Page();
    for (uint8_t& f : app->layerFlags) f = 1;
    app->layerFlags[kLayerCutIn] = 0;
    app->system.windowOpacity = 85;
    app->system.textShadow = 1;
    app->system.screenEffects = 0;
  }
  ~TypicalScene() {
    app->composer().StopDrawThread();
    app->imageCache.Edit(app->WaitForDrawThread()).SetLoader(nullptr);
    // The application goes before the window, because its device was set up on that window, and
    // while m_loader still exists.
    app.reset();
    plat::destroy_window(window);
    plat::gpu::set_adapter_profiles({});
    // The files go first: rmdir removes only an empty folder.
    for (const std::string& f : m_files) std::remove(f.c_str());
    rmdir(m_dir.c_str());
  }

  // One frame as the frame loop makes it: the snapshot, then the composition.
  void DrawFrame() {
    // The tick moves before the snapshot, so a caller who wants a frame at tick 100 sets app->tick
    // to 99. ComposeFrame is given the tick held in drawCopy, which is why SnapshotFrame comes
    // before it.
    ++app->tick;
    app->drawTick = app->tick;
    app->SnapshotFrame(app->WaitForDrawThread());
    app->composer().CaptureDrawSettings(app->WaitForDrawThread());
    app->composer().ComposeFrame(app->WaitForDrawThread(), app->drawCopy->tick);
  }

  // Six buttons of the message window, the last fading back from hover.
  void AddButtons() {
    for (int i = 0; i < 6; ++i) {
      ButtonDesc d{};
      d.id = i;
      // Buttons are 40 wide and 60 apart, so button 5 spans x 1200 to 1240. The three layers share
      // this rectangle and differ only in their source, at x 256, 296 and 336.
      d.hit = {900 + 60 * i, 690, 940 + 60 * i, 720};
      for (int l = 0; l < 3; ++l) {
        d.imageSlot[l] = 5;
        d.source[l] = {256 + 40 * l, 900, 296 + 40 * l, 930};
        d.destination[l] = {900 + 60 * i, 690, 940 + 60 * i, 720};
      }
      app->buttons.Add(&d);
      ButtonRecord* b = app->buttons.Find(i);
      b->state = i == 5 ? 3 : 1;
      b->text = CKMStringU(u"Save");
      // Counted from the tick at the time of the call; since DrawFrame adds one tick, the end is
      // reached after 15 frames.
      b->animationEnd = app->tick + 15;
    }
    app->buttons.SetEnabled(true);
    app->buttons.SetTextOrder(1);
  }
  // Up to n sprites of layer 0 showing the CG's corner.
  void AddSprites(int n) {
    for (int i = 0; i < n; ++i) {
      const int32_t s = app->AllocSprite(i % 2, 0);
      Sprite* sp = app->GetSprite(i % 2, s);
      sp->used = 1;
      sp->kind = kSpritePicture;
      // Slot 20 holds the 32x32 picture that Pictures loads, so the source rectangle below covers
      // it exactly.
      sp->image = 20;
      sp->x = 10 * i;
      sp->y = 5 * i;
      sp->width = sp->height = 32;
      sp->source = {0, 0, 32, 32};
      sp->alpha = 255;
      // Sprites 0, 3, 6 and so on get motion flags; the others have none, so a frame mixes both
      // kinds.
      sp->motionFlags = i % 3 == 0 ? (kMotionX | kMotionAlpha) : 0;
      sp->targetX = 600;
      sp->targetAlpha = 0;
      sp->motionStart = 0;
      sp->motionEnd = 1000;
    }
  }

  // A KG file of straight-alpha pixels in the scene's folder (removed with the scene), one run
  // per pixel change of alpha; its path.
  std::string WriteKG(const std::string& name, int w, int h, const std::vector<uint32_t>& px) {
    std::string data;
    // Row starts counted from the beginning of data, not of the file.
    std::vector<uint32_t> offsets;
    for (int y = 0; y < h; ++y) {
      offsets.push_back(uint32_t(data.size()));
      // A run stays within its row and holds at most 255 pixels, because its length is one byte.
      // An opaque row of 600 becomes runs of 255, 255 and 90.
      for (int x = 0; x < w;) {
        const uint32_t a = px[size_t(y * w + x)] >> 24;
        int n = 1;
        while (x + n < w && n < 255 && (px[size_t(y * w + x + n)] >> 24) == a) ++n;
        data.push_back(char(a));
        data.push_back(char(n));
        // A fully transparent run is just its two bytes; other runs add three colour bytes per
        // pixel. An opaque row of 1280 takes 6 runs, so 12 + 3840 = 3852 bytes.
        if (a)
          for (int i = 0; i < n; ++i) {
            const uint32_t p = px[size_t(y * w + x + i)];
            data.push_back(char(p >> 16));
            data.push_back(char(p >> 8));
            data.push_back(char(p));
          }
        x += n;
      }
    }
    std::string kg = "GCGK";
    // Width and height take two bytes each, low byte first, so 1280 is written as 00 05 and
    // neither may exceed 65535.
    kg.push_back(char(w));
    kg.push_back(char(w >> 8));
    kg.push_back(char(h));
    kg.push_back(char(h >> 8));
    // The header ends after 12 bytes and the row offsets follow at four bytes each: for 720 rows
    // the pixel data begins at byte 2892.
    Put32(kg, uint32_t(data.size()));
    for (uint32_t o : offsets) Put32(kg, o);
    kg += data;
    const std::string path = m_dir + "/" + name;
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(kg.data(), 1, kg.size(), f);
      std::fclose(f);
    }
    // Recorded even when the file could not be opened; the caller gets the path either way.
    m_files.push_back(path);
    return path;
  }

  plat::WindowHandle window = nullptr;
  std::unique_ptr<CQuillon> app;
  // Stays false when the device could not be created; fonts, pictures and page are then absent.
  bool ok = false;

 private:
  // Resolves the bare picture names in the image table against the scene's folder; the last
  // argument of LoadKG is ignored.
  class Loader : public ImageCacheLoader {
   public:
    explicit Loader(std::string dir) : m_dir(std::move(dir)) {}
    bool LoadKG(CDD9Texture& t, CD3D9* device, const char* name, const char*) override {
      return t.LoadKG(device, (m_dir + "/" + name).c_str(), nullptr, false);
    }

   private:
    std::string m_dir;
  };

  static void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
  }
  static std::vector<uint32_t> Noise(int w, int h, uint32_t seed) {
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (uint32_t& v : px) {
      // Unsigned arithmetic wraps by definition, so a given seed yields the same picture on every
      // run. The low eight bits are dropped and alpha is forced to 255.
      seed = seed * 1664525u + 1013904223u;
      v = 0xFF000000u | (seed >> 8);
    }
    return px;
  }
  // Opaque inside a head and a body, transparent around them, a soft edge between.
  static std::vector<uint32_t> Figure(int w, int h, uint32_t seed) {
    std::vector<uint32_t> px = Noise(w, h, seed);
    // At 600x720 the head is centred at (300, 129.6) with radius 96, and the soft edge is 3 pixels
    // wide.
    const double cx = w * 0.5, headY = h * 0.18, headR = w * 0.16, edge = 3.0 * w / 600.0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Distances are negative inside the shape and positive outside.
        const double dHead = std::hypot(x - cx, y - headY) - headR;
        // Half the body's width grows from 108 at y 216 to 240 at y 432 for a 600x720 figure, then
        // stays there.
        const double half = w * (0.18 + 0.22 * std::min(1.0, std::max(0.0, (y - h * 0.3) / (h * 0.3))));
        // Above the shoulders the huge distance leaves the head alone to decide.
        const double dBody = y < h * 0.3 ? 1e9 : std::fabs(x - cx) - half;
        // The smaller distance joins head and body. With an edge of 3, a distance of -1.5 gives
        // full alpha, 0 gives half and 1.5 gives none.
        const double a = std::min(1.0, std::max(0.0, 0.5 - std::min(dHead, dBody) / edge));
        uint32_t& v = px[size_t(y) * size_t(w) + size_t(x)];
        v = (v & 0x00FFFFFFu) | uint32_t(std::lround(a * 255)) << 24;
      }
    return px;
  }
  void Fonts() {
    // One height per game font; if kGameFontCount grew, the heights not listed would be 0.
    const int32_t heights[CQuillon::kGameFontCount] = {12, 14, 28, 56, 11, 20};
    for (int i = 0; i < CQuillon::kGameFontCount; ++i) {
      app->fonts.At(app->WaitForDrawThread(), i).m_useGlyphFont = 1;
      app->fonts.At(app->WaitForDrawThread(), i)
          .Create(&app->d3d.Edit(app->WaitForDrawThread()), "MS Gothic", heights[i], 1);
    }
  }
  void Pictures() {
    CD3D9& d3d = app->d3d.Edit(app->WaitForDrawThread());
    const std::string cg = WriteKG("cg.kg", 1280, 720, Noise(1280, 720, 1));
    CDD9Surface& bg = app->surfaces.At(app->WaitForDrawThread(), 0);
    bg.CreateOffscreen(&d3d, 1280, 720, plat::gpu::kFormatX8R8G8B8, false);
    CDD9Texture cgTexture;
    // The CG is decoded into a texture and its surface copied to the background; if either step
    // fails, the background stays as created.
    if (cgTexture.LoadKG(&d3d, cg.c_str(), nullptr, false)) {
      CDD9Surface level;
      if (cgTexture.GetSurface(&level)) bg.CopyFrom(0, 0, &level, nullptr);
    }
    app->images.At(app->WaitForDrawThread(), kMessageChipSlot)
        .LoadKG(&d3d, WriteKG("MesChip.kg", 1024, 1000, Noise(1024, 1000, 2)).c_str(), nullptr,
                false);
    app->images.At(app->WaitForDrawThread(), 20)
        .LoadKG(&d3d, WriteKG("chip.kg", 32, 32, Noise(32, 32, 3)).c_str(), nullptr, false);

    const int32_t positions[3] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
      const std::string name = "FIG" + std::to_string(i) + ".KG";
      WriteKG(name, 600, 720, Figure(600, 720, 10 + uint32_t(i)));
      KGSlot& k = app->standing().Slots()[i];
      k = KGSlot{};
      k.used = 1;
      k.position = positions[i];
      k.targetPosition = -1;
      k.nextImageId = -1;
      k.decoId = -1;
      k.imageId = 100 + i;
      // The index must equal the slot's imageId. The name carries no folder, since Loader puts it
      // in front.
      app->tables().Tables().image[100 + i].name = name.c_str();
      app->tables().Tables().image[100 + i].type = kResourceKG;
      app->game.kgOrder[i] = i;
    }
  }
  void Page() {
    MessageWindowState& m = app->messageWindow;
    m.shown = 1;
    m.elementWidth = 200;
    m.elementHeight = 20;
    m.elementSource = {0, 900, 200, 920};
    m.speakerName = CKMStringU(u"Speaker");
    m.lines[0] = CKMStringU(u"The morning train left the station before the bell had");
    m.lines[1] = CKMStringU(u"finished ringing, and the platform stood empty &star; again");
    m.lines[2] = CKMStringU(u"under a sky that promised rain by the afternoon, as the");
    m.lines[3] = CKMStringU(u"old clerk had said it would when he closed the window.");
    RubyTag ruby;
    ruby.text = CKMStringU(u"eki");
    ruby.line = 0;
    ruby.charIndex = 30;
    ruby.rubyLength = 3;
    ruby.baseLength = 7;
    m.rubyList.push_back(ruby);
    m.pageComplete = 1;
    // Far more than the characters in the four lines, so no text is held back.
    m.revealed = 9999;
  }

  std::unique_ptr<Loader> m_loader;
  std::string m_dir;
  std::vector<std::string> m_files;
};

}  // namespace bench_support
