// Where the demo's screens put what whole-program runs click and look at: the title's menu and
// its sky, the message window's lines and buttons, a point of the scene clear of both, the map's
// places and its popup, and a row of the save screen. The query panel's buttons are GameScript's (tests/support/game_script.h).
#pragma once

#include <cstdint>

namespace testenv::demo_layout {

// The title's menu: one row of buttons.
constexpr int kTitleMenuY = 630;
constexpr int kNewGameX = 100, kLoadX = 300, kConfigX = 560, kExtrasX = 760;
// The title picture below the menu band.
constexpr int kTitleSkyX = 640, kTitleSkyY = 560;
constexpr uint32_t kTitleSky = 0xFF924C79u;  // (146, 76, 121)

// A point above the message window where no button lies: clicks there turn pages.
constexpr int kSceneX = 640, kSceneY = 300;
// The lines of the message window, and a point of the window below them.
// The window buttons stand from y 693: the lines are looked for above them.
constexpr int kTextLeft = 240, kTextTop = 565, kTextRight = 1040, kTextBottom = 692;
constexpr int kWindowX = 640, kWindowY = 705;
// The message window's save, load and configuration buttons.
constexpr int kWindowButtonY = 706;
constexpr int kWindowSaveX = 729, kWindowLoadX = 786, kWindowConfigX = 831;

// The map screen: a point inside each place button of the three map types (destinations 0..4),
// and the menu button that opens the popup; the popup's buttons on their column.
constexpr int kMapPlace[3][5][2] = {
    {{753, 173}, {1104, 214}, {184, 288}, {559, 478}, {431, 163}},
    {{544, 496}, {203, 165}, {1118, 385}, {771, 186}, {452, 159}},
    {{753, 173}, {480, 171}, {1060, 154}, {559, 478}, {182, 310}},
};
constexpr int kMapMenuX = 1229, kMapMenuY = 674;
constexpr int kPopupX = 1200;
constexpr int kPopupSaveY = 209, kPopupLoadY = 261, kPopupConfigY = 313, kPopupTitleY = 364,
              kPopupQuitY = 416, kPopupCloseY = 468;

// A point inside row 0 of the save screen.
constexpr int kSlotRowX = 1000, kSlotRow0Y = 126;

}  // namespace testenv::demo_layout
