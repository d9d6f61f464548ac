// The scene reminiscence, game stage 21: per character group, pages of nine thumbnails of the
// scenes the player has seen and of the scenes content archives append, each replayed with the
// interpreter and coming back to the page when it ends; the CG gallery's twin.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "screens/gallery_state.h"

class CQuillon;

// Where scene i of group g lies and which system flag marks it seen (IsSystemFlagOn),
// by the special-scene values.
struct ReminiscenceScene {
  int32_t act, scene, part;
  int64_t seenFlag;
};
ReminiscenceScene RegularScene(CQuillon& app, int32_t group, int32_t index);

// The groups, scene counts, page counts and completion as entering the screen finds them.
void CountReminiscence(CQuillon& app);

// Makes RunReminiscenceStage the handler of stage 21.
void AttachReminiscenceScreen(CQuillon& app);
