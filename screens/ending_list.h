// The ending list, game stage 23: the reached endings as buttons with their own hover pictures,
// the movies as plates (a title and a picture once reached, a locked plate before), each
// replayed with preset choices and without quick saves, after which the list is rebuilt.
#pragma once

#include <cstdint>

#include "app/game_state.h"
#include "app/image_slots.h"
#include "platform/window/window.h"
#include "screens/list_screens_state.h"

class CQuillon;

// Sub-states of stage 23.
constexpr int32_t kEndListEnter = 0;
constexpr int32_t kEndListBuild = 50;
constexpr int32_t kEndListRunning = 100;
constexpr int32_t kEndListBack = 300;
constexpr int32_t kEndListLeave = 900;

// Where movie k's plate and picture lie (k below six) and what of the parts sheet they show.
struct MoviePlate {
  int32_t plateX, plateY, pictureX, pictureY;
  plat::Rect title, picture;
};
MoviePlate MoviePlateOf(int32_t k);
constexpr plat::Rect kLockedPlate{0, 0, 309, 42};

// Makes RunEndListStage the handler of stage 23.
void AttachEndListScreen(CQuillon& app);
