// The demo's map screen and its popup: a town map on parchment (a river with its bridge, roads, the sea at the
// harbour, trees, the town's name and a compass), and the sheets of its buttons. Every place
// cell holds a small landmark over a name plate, all opaque and clear of the cell's edges, so
// that cells which touch on a sheet never share a drawn pixel; the hover look lights the plate
// and puts a lamp-glow disc behind the landmark. The popup's buttons have a sheet of their own.
#include "tools/demoart/map_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"

namespace {

constexpr uint32_t kInk = ArtArgb(255, 70, 50, 36);
constexpr uint32_t kRoad = ArtArgb(255, 196, 160, 112);
constexpr uint32_t kWater = ArtArgb(255, 96, 150, 190);
constexpr uint32_t kWaterEdge = ArtArgb(255, 60, 110, 156);
constexpr uint32_t kTree = ArtArgb(255, 92, 140, 80);
constexpr uint32_t kTreeDark = ArtArgb(255, 60, 104, 56);
constexpr uint32_t kPlate = ArtArgb(255, 44, 46, 84);
constexpr uint32_t kPlateFrame = ArtArgb(255, 220, 204, 150);
constexpr uint32_t kPlateText = ArtArgb(255, 250, 242, 220);
constexpr uint32_t kLitPlate = ArtArgb(255, 255, 214, 120);
constexpr uint32_t kLitFrame = ArtArgb(255, 120, 70, 20);
constexpr uint32_t kLitText = ArtArgb(255, 50, 30, 20);
constexpr uint32_t kGlow = ArtArgb(255, 255, 238, 170);
constexpr uint32_t kGlowRing = ArtArgb(255, 240, 190, 90);
constexpr uint32_t kWindow = ArtArgb(255, 255, 210, 90);

// Shapes on a sheet, clipped to it.
void Disc(ArtSheet& s, double cx, double cy, double r, uint32_t colour) {
  for (int y = int(cy - r); y <= int(cy + r) + 1; ++y)
    for (int x = int(cx - r); x <= int(cx + r) + 1; ++x)
      if (x >= 0 && y >= 0 && x < s.width && y < s.height &&
          (x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r)
        s.At(x, y) = colour;
}

// A triangle with a flat base: apex (ax, ay), base from (l, by) to (r, by).
void Roof(ArtSheet& s, int ax, int ay, int l, int r, int by, uint32_t colour) {
  for (int y = ay; y < by; ++y) {
    const double t = double(y - ay + 1) / double(by - ay);
    const int half = int(std::lround(t * std::max(ax - l, r - ax)));
    s.Fill(ax - half, y, ax + half, y + 1, colour);
  }
}

// A road or a river: discs along a polyline.
void Stroke(ArtSheet& s, const int (*points)[2], int count, double width, uint32_t colour) {
  for (int i = 0; i + 1 < count; ++i) {
    const double x0 = points[i][0], y0 = points[i][1], x1 = points[i + 1][0],
                 y1 = points[i + 1][1];
    const int steps = int(std::hypot(x1 - x0, y1 - y0) / 2) + 1;
    for (int k = 0; k <= steps; ++k) {
      const double t = double(k) / steps;
      Disc(s, x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, colour);
    }
  }
}

enum class Landmark { kHouse, kTower, kBridge, kBoat, kStall, kTree, kLighthouse, kGate };

// A landmark standing on (cx, base), about size pixels high; lit draws it brighter.
void DrawLandmark(ArtSheet& s, Landmark kind, int cx, int base, int size, bool lit) {
  const uint32_t wall = lit ? ArtArgb(255, 246, 226, 196) : ArtArgb(255, 214, 190, 156);
  const uint32_t roof = lit ? ArtArgb(255, 210, 80, 60) : ArtArgb(255, 160, 60, 48);
  const uint32_t dark = ArtArgb(255, 80, 56, 44);
  const int u = size / 10;  // one unit of the drawing
  switch (kind) {
    case Landmark::kHouse:
      s.Cell(cx - 4 * u, base - 5 * u, cx + 4 * u, base, wall, dark);
      Roof(s, cx, base - 9 * u, cx - 5 * u, cx + 5 * u, base - 5 * u, roof);
      s.Fill(cx - u, base - 3 * u, cx + u, base, dark);
      s.Fill(cx - 3 * u, base - 4 * u, cx - 2 * u, base - 3 * u, kWindow);
      s.Fill(cx + 2 * u, base - 4 * u, cx + 3 * u, base - 3 * u, kWindow);
      break;
    case Landmark::kTower:
      s.Cell(cx - 2 * u, base - 8 * u, cx + 2 * u, base, wall, dark);
      Roof(s, cx, base - 11 * u, cx - 3 * u, cx + 3 * u, base - 8 * u, roof);
      Disc(s, cx, base - 6 * u, 1.4 * u, ArtArgb(255, 250, 248, 236));
      s.Fill(cx - 1, base - 6 * u - u, cx + 1, base - 6 * u, dark);
      s.Fill(cx, base - 6 * u - 1, cx + u, base - 6 * u + 1, dark);
      s.Fill(cx - u, base - 2 * u, cx + u, base, dark);
      break;
    case Landmark::kBridge:
      s.Fill(cx - 6 * u, base - 4 * u, cx + 6 * u, base - 3 * u, dark);
      for (int x = cx - 6 * u; x < cx + 6 * u; ++x) {
        const double t = double(x - cx) / (6.0 * u);
        const int top = base - 3 * u, arch = base - int(std::lround(2.5 * u * (1 - t * t)));
        s.Fill(x, top, x + 1, arch, wall);
      }
      s.Fill(cx - 6 * u, base - 6 * u, cx - 5 * u, base - 4 * u, dark);
      s.Fill(cx + 5 * u, base - 6 * u, cx + 6 * u, base - 4 * u, dark);
      Disc(s, cx - 5.5 * u, base - 6.5 * u, 0.8 * u, kWindow);
      Disc(s, cx + 5.5 * u, base - 6.5 * u, 0.8 * u, kWindow);
      break;
    case Landmark::kBoat:
      for (int y = base - 2 * u; y < base; ++y) {
        const int in = (y - (base - 2 * u)) * 1;
        s.Fill(cx - 5 * u + in, y, cx + 5 * u - in, y + 1, roof);
      }
      s.Fill(cx - 1, base - 9 * u, cx + 1, base - 2 * u, dark);
      Roof(s, cx + 1, base - 9 * u, cx + 1, cx + 4 * u, base - 3 * u, wall);
      break;
    case Landmark::kStall:
      s.Cell(cx - 5 * u, base - 4 * u, cx + 5 * u, base, wall, dark);
      for (int i = 0; i < 5; ++i)
        s.Fill(cx - 5 * u + 2 * i * u, base - 7 * u, cx - 3 * u + 2 * i * u, base - 4 * u,
               i % 2 ? wall : roof);
      Disc(s, cx - 2 * u, base - 2 * u, u, ArtArgb(255, 230, 90, 150));
      Disc(s, cx + 2 * u, base - 2 * u, u, ArtArgb(255, 250, 200, 60));
      break;
    case Landmark::kTree:
      s.Fill(cx - u / 2, base - 3 * u, cx + u / 2 + 1, base, dark);
      Disc(s, cx, base - 6 * u, 3.5 * u, lit ? kTree : kTreeDark);
      Disc(s, cx - 1.5 * u, base - 6.5 * u, 0.7 * u, ArtArgb(255, 220, 70, 60));
      Disc(s, cx + 1.5 * u, base - 5.0 * u, 0.7 * u, ArtArgb(255, 220, 70, 60));
      break;
    case Landmark::kLighthouse:
      for (int i = 0; i < 4; ++i)
        s.Fill(cx - 2 * u, base - 2 * (i + 1) * u, cx + 2 * u, base - 2 * i * u,
               i % 2 ? roof : wall);
      s.Fill(cx - 2 * u, base - 10 * u, cx + 2 * u, base - 8 * u, kWindow);
      Roof(s, cx, base - 12 * u, cx - 2 * u, cx + 2 * u, base - 10 * u, roof);
      break;
    case Landmark::kGate:
      s.Fill(cx - 5 * u, base - 8 * u, cx + 5 * u, base - 7 * u, roof);
      s.Fill(cx - 4 * u, base - 6 * u, cx + 4 * u, base - 5 * u, roof);
      s.Fill(cx - 3 * u, base - 7 * u, cx - 2 * u, base, roof);
      s.Fill(cx + 2 * u, base - 7 * u, cx + 3 * u, base, roof);
      break;
  }
}

// A place: where its normal and hover looks lie (sheet 0 map.kg, 1 map2.kg, 2 map3.kg), their
// size, its name and its landmark.
struct Look {
  int sheet, x, y;
};
struct Place {
  Look normal, hover;
  int width, height;
  const char* name;
  Landmark landmark;
};
// Map types 0 and 2 share their destinations 0 and 3; type 1's destination 3 has its hover look
// on the third sheet.
const Place kPlaces[] = {
    {{0, 64, 0}, {0, 64, 305}, 285, 305, "Clock Tower", Landmark::kTower},
    {{0, 349, 0}, {0, 349, 320}, 333, 320, "Harbour", Landmark::kBoat},
    {{0, 682, 0}, {0, 682, 300}, 308, 300, "Flower Market", Landmark::kStall},
    {{0, 0, 640}, {0, 390, 640}, 390, 290, "Old Bridge", Landmark::kBridge},
    {{1, 0, 0}, {1, 0, 303}, 281, 303, "Bakery", Landmark::kHouse},
    {{1, 281, 0}, {1, 281, 305}, 417, 305, "Town Square", Landmark::kTower},
    {{1, 698, 0}, {1, 698, 317}, 273, 317, "Library", Landmark::kHouse},
    {{1, 0, 610}, {1, 279, 610}, 279, 374, "Lighthouse", Landmark::kLighthouse},
    {{1, 558, 634}, {2, 540, 600}, 292, 291, "Tea House", Landmark::kHouse},
    {{2, 0, 0}, {2, 0, 318}, 253, 318, "Shrine", Landmark::kGate},
    {{2, 0, 636}, {2, 270, 636}, 270, 305, "Bath House", Landmark::kHouse},
    {{2, 556, 0}, {2, 556, 300}, 414, 300, "Station", Landmark::kHouse},
    {{2, 253, 0}, {2, 253, 303}, 303, 303, "Orchard", Landmark::kTree},
};

// Room left clear along every edge of a cell.
constexpr int kMargin = 18;
constexpr int kPlateHeight = 34;

void DrawPlace(ArtSheet& s, const Place& p, const Look& at, bool lit) {
  const int l = at.x, t = at.y, r = at.x + p.width, b = at.y + p.height;
  const int plateBottom = b - kMargin, plateTop = plateBottom - kPlateHeight;
  const int labelWidth = ArtLabelWidth(p.name, 20) + 28;
  const int plateWidth = std::min(labelWidth, p.width - 2 * kMargin);
  const int cx = (l + r) / 2;
  // The landmark fills the room above the plate, at most 150 pixels high.
  const int room = plateTop - 8 - (t + kMargin);
  const int size = std::min(150, room * 10 / 12);
  const int base = plateTop - 8;
  if (lit) {
    const double radius = std::min(size * 0.75, (p.width - 2.0 * kMargin) / 2);
    Disc(s, cx, base - size / 2, radius, kGlowRing);
    Disc(s, cx, base - size / 2, radius - 4, kGlow);
  }
  DrawLandmark(s, p.landmark, cx, base, size, lit);
  // The harbour lies at the map's right edge, where the map's popup slides in over its cell's
  // right half: its plate stands at the cell's left, clear of the popup.
  const int pl = p.landmark == Landmark::kBoat ? l + kMargin : cx - plateWidth / 2;
  const int pr = pl + plateWidth;
  s.Cell(pl, plateTop, pr, plateBottom, lit ? kLitPlate : kPlate, lit ? kLitFrame : kPlateFrame);
  ArtLabel(s, pl + 4, plateTop + 2, pr - 4, plateBottom - 2, p.name, lit ? kLitText : kPlateText,
           {20, true});
}

// The menu button, 64 x 64 at (0, 0) on the first sheet, its hover look below it.
void DrawMenu(ArtSheet& s) {
  for (int hover = 0; hover < 2; ++hover) {
    const int t = 64 * hover;
    Disc(s, 32, t + 32, 30, hover ? kLitFrame : kPlateFrame);
    Disc(s, 32, t + 32, 27, hover ? kLitPlate : kPlate);
    for (int i = 0; i < 3; ++i)
      s.Fill(20, t + 15 + 6 * i, 44, t + 18 + 6 * i, hover ? kLitText : kPlateText);
    ArtLabel(s, 8, t + 34, 56, t + 52, "Menu", hover ? kLitText : kPlateText, {13, true});
  }
}

std::vector<ArtSheet> Sheets() {
  std::vector<ArtSheet> sheets(3, ArtSheet(1024, 1024));
  DrawMenu(sheets[0]);
  for (const Place& p : kPlaces) {
    DrawPlace(sheets[size_t(p.normal.sheet)], p, p.normal, false);
    DrawPlace(sheets[size_t(p.hover.sheet)], p, p.hover, true);
  }
  return sheets;
}

// The town: parchment darkening toward its edges, the sea along the top right, a river from the
// left edge under the old bridge to the sea, roads between the places, trees, the town's name
// bottom left and a compass bottom right, beside the menu button.
ArtSheet MapPicture() {
  ArtSheet s(1280, 720);
  s.Each([](int x, int y) {
    const double dx = (x - 640) / 640.0, dy = (y - 360) / 360.0;
    const double shade = 1 - 0.12 * (dx * dx + dy * dy);
    const double grain = ((x * 7919 + y * 104729) % 17) / 17.0 * 6;
    return ArtArgbClamped(255, 232 * shade - grain, 218 * shade - grain, 178 * shade - grain);
  });
  // The river, then the sea it runs into: the shore a gentle wave that bends out to the right
  // edge below the harbour.
  const int river[][2] = {{-20, 600}, {200, 560}, {420, 560}, {560, 540},
                          {760, 500}, {960, 470}, {1130, 420}, {1200, 380}};
  Stroke(s, river, 8, 44, kWaterEdge);
  Stroke(s, river, 8, 36, kWater);
  for (int y = 0; y < 720; ++y) {
    const double bend = y > 360 ? (y - 360) * (y - 360) / 40.0 : 0;
    const int shore = int(1190 - 40 * std::sin(y / 60.0) - y / 6 + bend);
    if (shore >= 1280) break;
    s.Fill(shore - 4, y, shore, y + 1, kWaterEdge);
    s.Fill(shore, y, 1280, y + 1, kWater);
  }
  // Roads from the crossroads by the bridge to every corner of the town.
  const int roads[][5][2] = {
      {{560, 360}, {520, 290}, {470, 240}, {431, 200}, {431, 200}},
      {{560, 360}, {760, 320}, {950, 260}, {1100, 220}, {1100, 220}},
      {{560, 360}, {420, 330}, {300, 300}, {184, 280}, {184, 280}},
      {{560, 360}, {560, 440}, {558, 520}, {556, 600}, {520, 700}},
      {{184, 280}, {160, 160}, {200, 60}, {240, -10}, {240, -10}},
  };
  for (const auto& road : roads) {
    Stroke(s, road, 5, 16, ArtArgb(255, 170, 132, 90));
    Stroke(s, road, 5, 11, kRoad);
  }
  // Trees in small groves where no road runs.
  const int groves[][2] = {{90, 470}, {130, 500}, {70, 520}, {860, 620}, {900, 650},
                           {830, 660}, {420, 170}, {450, 200}, {990, 560}, {1020, 590},
                           {330, 90}, {640, 640}, {690, 670}, {260, 420}, {300, 450}};
  for (const auto& g : groves) {
    Disc(s, g[0], g[1], 13, kTreeDark);
    Disc(s, g[0] - 3, g[1] - 3, 9, kTree);
  }
  // The town's name in its cartouche.
  s.Fill(24, 612, 330, 700, ArtArgb(255, 246, 236, 206));
  s.Frame(24, 612, 330, 700, kInk, 3);
  s.Frame(30, 618, 324, 694, ArtArgb(255, 170, 132, 90), 1);
  ArtLabel(s, 34, 620, 320, 662, "Lantern Town", kInk, {30, true});
  ArtLabel(s, 34, 662, 320, 690, "Choose where to go", ArtArgb(255, 110, 80, 56), {16, false});
  // The compass.
  const int cx = 1110, cy = 650;
  Disc(s, cx, cy, 40, kInk);
  Disc(s, cx, cy, 37, ArtArgb(255, 246, 236, 206));
  Roof(s, cx, cy - 34, cx - 8, cx + 8, cy, ArtArgb(255, 170, 50, 40));
  for (int y = cy; y < cy + 34; ++y) {
    const int half = (cy + 34 - y) * 8 / 34;
    s.Fill(cx - half, y, cx + half, y + 1, kInk);
  }
  ArtLabel(s, cx - 10, cy - 60, cx + 10, cy - 40, "N", kInk, {16, true});
  return s;
}

// The popup's own sheet: its six buttons where the popup's table cuts them (x 71..233, from
// y 276 in rows of 45: each button's normal look above its hover look), in the popup's order
// save, load, configuration, title, quit, close.
ArtSheet PopupSheet() {
  ArtSheet s(256, 832);
  const char* const labels[6] = {"Save", "Load", "Settings", "Title", "Quit", "Close"};
  for (int b = 0; b < 6; ++b)
    for (int hover = 0; hover < 2; ++hover) {
      const int t = 276 + 90 * b + 45 * hover;
      s.Cell(71, t, 233, t + 45, hover ? kLitPlate : kPlate, hover ? kLitFrame : kPlateFrame);
      s.Fill(71, t, 77, t + 45, hover ? kLitFrame : kGlowRing);
      ArtLabel(s, 81, t + 2, 229, t + 43, labels[b], hover ? kLitText : kPlateText, {20, true});
    }
  return s;
}

}  // namespace

bool SaveMapArt(const std::string& dir) {
  bool ok = SaveArtBmp(dir + "map.bmp", MapPicture());
  const std::vector<ArtSheet> sheets = Sheets();
  const char* const names[3] = {"map.png", "map2.png", "map3.png"};
  for (int i = 0; i < 3; ++i) ok = SaveArtPng(dir + names[i], sheets[size_t(i)]) && ok;
  ok = SaveArtPng(dir + "popupchip.png", PopupSheet()) && ok;
  return ok;
}
