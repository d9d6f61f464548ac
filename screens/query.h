// The yes/no query screen, game stage 12: the frozen frame behind a question panel with Yes, No
// and the do-not-ask box, or a message box when its pictures or sprites are missing.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "platform/window/window.h"

class CQuillon;

// Sub-states of stage 12.
constexpr int32_t kQueryEnter = 0;
constexpr int32_t kQueryBuild = 10;
constexpr int32_t kQueryShow = 400;
constexpr int32_t kQueryRunning = 500;
constexpr int32_t kQueryBox = 800;
constexpr int32_t kQueryLeave = 900;

// Sprites of the screen are the first free ones of layer 1 from here.
constexpr int32_t kQueryFirstSprite = 390;
// Where the question picture is drawn, and the points the left and right keys put the pointer.
constexpr int32_t kQueryPictureX = 507, kQueryPictureY = 234;
constexpr int32_t kQueryYesPointX = 517, kQueryNoPointX = 677, kQueryKeyPointY = 280;

// The rectangle of "querychip.kg" that shows the question of a type (any type outside 0..7 shows
// the general confirmation).
plat::Rect QueryPictureRect(int32_t type);

// Makes RunQueryStage the handler of stage 12.
void AttachQueryScreen(CQuillon& app);
