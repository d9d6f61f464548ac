// demoart: the demo game's own generated media: pictures (PNG, for `kg encode`), the three
// pointer shapes (".cur" files holding a PNG) and the system voices (Ogg Vorbis tones).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/vorbis_decoder.h"
#include "platform/image/image.h"
#include "tools/common/tool_io.h"
#include "tools/demoart/masks.h"
#include "tools/demoart/particle_art.h"

namespace {

constexpr const char* kUsage =
    "usage: demoart OUTDIR\n"
    "  Writes the demo's generated media into the folder OUTDIR (which must exist):\n"
    "    MesChip.png NovelBack.png default.png star.png   pictures for `kg encode`\n"
    "    hanachip.png glint.png                             particle pictures\n"
    "    normal.cur push.cur cross.cur                      pointer shapes\n"
    "    9026.ogg 9027.ogg                                  system voices\n"
    "    Mask00.png .. Mask09.png                           dissolve masks\n";

struct Picture {
  int width, height;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB
  Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), 0) {}
  void Fill(int l, int t, int r, int b, uint32_t colour) {
    for (int y = std::max(t, 0); y < std::min(b, height); ++y)
      for (int x = std::max(l, 0); x < std::min(r, width); ++x)
        pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
  }
  void Frame(int l, int t, int r, int b, uint32_t colour) {
    Fill(l, t, r, t + 2, colour);
    Fill(l, b - 2, r, b, colour);
    Fill(l, t, l + 2, b, colour);
    Fill(r - 2, t, r, b, colour);
  }
  void Each(const std::function<uint32_t(int x, int y)>& colour) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = colour(x, y);
  }
};

uint32_t Argb(int a, int r, int g, int b) {
  return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

bool SavePicture(const std::string& path, const Picture& p) {
  std::string error;
  if (plat::save_png(path, {p.pixels.data(), p.width, p.height, p.width}, true, &error)) return true;
  std::fprintf(stderr, "demoart: %s: %s\n", path.c_str(), error.c_str());
  return false;
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string error;
  if (tools::write_file(path, bytes.data(), bytes.size(), &error)) return true;
  std::fprintf(stderr, "demoart: %s\n", error.c_str());
  return false;
}

// The message window's sheet: the window in two parts, the name plate, the status labels.
Picture MessageChips() {
  Picture p(1024, 1024);
  auto band = [](int x, int y, int top, int bottom) {
    const int shade = 24 + 40 * (y - top) / std::max(1, bottom - top);
    return Argb(210, 16, 20 + shade / 2, 40 + shade + (x & 31) / 16);
  };
  for (int y = 0; y < 166; ++y)
    for (int x = 0; x < 1024; ++x) p.pixels[size_t(y) * 1024 + size_t(x)] = band(x, y, 0, 166);
  p.Fill(0, 0, 1024, 3, Argb(255, 200, 190, 150));
  for (int y = 451; y < 617; ++y)
    for (int x = 0; x < 256; ++x) p.pixels[size_t(y) * 1024 + size_t(x)] = band(x, y, 451, 617);
  p.Fill(0, 451, 256, 454, Argb(255, 200, 190, 150));
  p.Fill(256, 451, 536, 487, Argb(230, 60, 40, 90));
  p.Frame(256, 451, 536, 487, Argb(255, 200, 190, 150));
  for (int row = 0; row < 18; ++row) {
    const int top = 617 + 22 * row;
    p.Fill(0, top, 200, top + 22, Argb(220, 40 + 8 * row, 60, 90));
    p.Frame(0, top, 200, top + 22, Argb(255, 220, 220, 220));
  }
  return p;
}

// The novel-mode page darkens the whole scene.
Picture NovelBack() {
  Picture p(1280, 720);
  p.Fill(0, 0, 1280, 720, Argb(160, 0, 0, 8));
  return p;
}

// A picture character: a filled disc (default) or a five-pointed star.
Picture Symbol(bool star) {
  Picture p(32, 32);
  p.Each([star](int x, int y) {
    const double dx = x - 15.5, dy = y - 15.5;
    const double r = std::sqrt(dx * dx + dy * dy);
    double limit = 14;
    if (star) {
      const double a = std::atan2(dy, dx) + M_PI / 2;
      limit = 7 + 7 * std::fabs(std::cos(2.5 * a));
    }
    return r <= limit ? (star ? Argb(255, 250, 210, 60) : Argb(255, 240, 240, 255)) : 0u;
  });
  return p;
}

// A pointer shape: an arrow (open or pressed) or a cross, with its hotspot.
struct Shape {
  Picture picture{32, 32};
  int hotX = 0, hotY = 0;
};

Shape Pointer(int kind) {
  Shape s;
  const uint32_t fill = kind == 1 ? Argb(255, 255, 200, 80) : Argb(255, 255, 255, 255);
  const uint32_t edge = Argb(255, 0, 0, 0);
  if (kind == 2) {
    s.picture.Fill(14, 2, 18, 30, edge);
    s.picture.Fill(2, 14, 30, 18, edge);
    s.picture.Fill(15, 3, 17, 29, fill);
    s.picture.Fill(3, 15, 29, 17, fill);
    s.hotX = s.hotY = 16;
    return s;
  }
  for (int y = 0; y < 24; ++y) {
    const int w = y < 16 ? y / 2 + 1 : 8 - (y - 16);
    s.picture.Fill(0, y, w + 2, y + 1, edge);
    s.picture.Fill(1, y, w + 1, y + 1, y > 0 && y < 23 ? fill : edge);
  }
  return s;
}

// An icon container of type 2 with one image, stored as PNG.
bool SaveCursor(const std::string& path, const Shape& s) {
  std::vector<uint8_t> png;
  std::string error;
  const Picture& p = s.picture;
  if (!plat::encode_png({p.pixels.data(), p.width, p.height, p.width}, true, &png, &error)) {
    std::fprintf(stderr, "demoart: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  std::vector<uint8_t> out;
  auto u16 = [&out](unsigned v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  u16(0);
  u16(2);  // cursor
  u16(1);
  out.push_back(uint8_t(p.width));
  out.push_back(uint8_t(p.height));
  out.push_back(0);
  out.push_back(0);
  u16(unsigned(s.hotX));
  u16(unsigned(s.hotY));
  u32(uint32_t(png.size()));
  u32(6 + 16);
  out.insert(out.end(), png.begin(), png.end());
  return Write(path, out);
}

// A short voice-like tone: a rising chirp with a soft start and end.
bool SaveVoice(const std::string& path, double baseHz, uint32_t serial) {
  constexpr int kRate = 22050;
  constexpr size_t kFrames = kRate * 2 / 5;
  std::vector<int16_t> pcm(kFrames);
  double phase = 0;
  for (size_t i = 0; i < kFrames; ++i) {
    const double t = double(i) / kFrames;
    phase += 2 * M_PI * baseHz * (1 + 0.5 * t) / kRate;
    const double envelope = std::sin(M_PI * t);
    pcm[i] = int16_t(9000 * envelope * std::sin(phase));
  }
  std::vector<uint8_t> ogg;
  if (!plat::encode_vorbis(pcm.data(), kFrames, 1, kRate, 0.2f, serial, &ogg)) {
    std::fprintf(stderr, "demoart: %s: the encoder refused the sound\n", path.c_str());
    return false;
  }
  return Write(path, ogg);
}

}  // namespace

int main(int argc, char** argv) {
  if (tools::wants_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = SavePicture(dir + "MesChip.png", MessageChips());
  ok = SavePicture(dir + "NovelBack.png", NovelBack()) && ok;
  ok = SavePicture(dir + "default.png", Symbol(false)) && ok;
  ok = SavePicture(dir + "star.png", Symbol(true)) && ok;
  ok = SaveParticleArt(dir) && ok;
  const char* const cursors[] = {"normal.cur", "push.cur", "cross.cur"};
  for (int i = 0; i < 3; ++i) ok = SaveCursor(dir + cursors[i], Pointer(i)) && ok;
  ok = SaveVoice(dir + "9026.ogg", 330, 9026) && ok;
  ok = SaveVoice(dir + "9027.ogg", 392, 9027) && ok;
  ok = demoart::SaveMaskPictures(dir) && ok;
  return ok ? 0 : 1;
}
