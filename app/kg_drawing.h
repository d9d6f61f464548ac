// Standing characters as draw commands: where a position code puts a picture, how a move runs,
// and the transitions, shake, glow and decoration of one slot at one frame. Pure: the caller
// gives the sizes, the flags and the generator, and draws the commands.
#pragma once

#include <cstdint>
#include <functional>

#include "app/game_state.h"
#include "app/script_flags.h"
#include "platform/window/window.h"

// What the position codes of 100 and more read: the script flags of the frame's game state.
struct KGScreen {
  int32_t width = 1280;
  int32_t height = 720;
  const int32_t* flags = nullptr;  // kScriptFlagCount values; null reads 0
};

// The picture's horizontal centre for a position code.
int32_t KGSlotX(int32_t position, int32_t w, const KGScreen& screen);
// The picture's top edge for a position code.
int32_t KGSlotY(int32_t position, int32_t h, const KGScreen& screen);
// A move's value at elapsed: mode 0 linear, 1 three quarters of the way in the first half.
int32_t InterpolateMotion(int32_t from, int32_t to, int32_t duration, int32_t elapsed,
                          int32_t mode);

enum class KGDrawStep : uint8_t {
  kAfterimage,  // the character picture, blue, alpha 64, blended
  kBeamUpper,   // image slot 43, additive, alpha 128, tint 0, no rotation
  kCharacter,   // the character picture, blended
  kGlow,        // the aura picture (image slot 60) masked by image slot 13 at `level`
  kBeamLower,   // image slot 43, additive
  kDecoration,  // the slot's decoration picture, linear filter, blended
};

struct KGDrawCommand {
  KGDrawStep step = KGDrawStep::kCharacter;
  plat::Rect destination;
  plat::Rect source;
  bool wholeSource = false;  // the whole picture rather than `source`
  int32_t alpha = 255;
  int32_t tintAmount = 0;
  int32_t tintRed = 0, tintGreen = 0, tintBlue = 0;
  int32_t angle = 0;  // 256 a full turn; 0 none
  int32_t centreX = 0, centreY = 0;
  int32_t level = 0;  // the glow's mask level
};

constexpr int kMaxKGDrawCommands = 6;

struct KGSlotDrawInput {
  const KGSlot* slot = nullptr;
  uint32_t tick = 0;
  int32_t w = 0, h = 0;                  // drawn size of the character picture
  int32_t glowWidth = 0, glowHeight = 0;  // drawn size of the aura picture
  int32_t decoWidth = 0, decoHeight = 0;  // drawn size of the slot's decoration picture
  int32_t decoOffsetX = 0, decoOffsetY = 0;  // the decoration's offset from the bottom centre
  KGScreen screen;
  std::function<uint32_t()> random;  // the shared generator (the shake draws twice)
};

// The commands of one slot, in drawing order; returns how many were written.
int ComputeKGSlotDraws(const KGSlotDrawInput& in, KGDrawCommand out[kMaxKGDrawCommands]);

// Whether the slot's commands can differ from one frame to the next with nothing else changed:
// a transition or a move under way, a shake (the generator) or a glow (its phase).
bool KGSlotDrawsChangeWithTime(const KGSlot& slot);
