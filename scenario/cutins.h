// The KG cut-in (a standing-character picture that comes in over the scene in one of six ways
// and rests at the top centre), the two-band cut-in animation, and their attachment to the
// frame, the stage dispatcher and the game-state resets.
#pragma once

#include <cstdint>

#include "app/draw_idle.h"
#include "app/floor_parts.h"
#include "app/stage.h"
#include "scenario/cutin_state.h"
#include "scenario/flag_commands.h"
#include "scenario/scenario_records.h"

class CQuillon;
class CScript;

// Frames of the KG cut-in's entry and of the whole cut-in animation.
constexpr int32_t kKGCutInEntryFrames = 30;
constexpr int32_t kCutInAnimationFrames = 270;

// The keyframes of one part of the cut-in animation, ended by a start of -1.
const SpriteKeyframe* CutInAnimationKeyframes(int part);

// Opcode 27: the picture argument comes in with mode valueA from side valueB, and the script
// waits in stage 14 for its entry; -1 takes the cut-in away. Ends the batch.
CommandFlow ShowKGCutInCommand(CQuillon& app, CScript& script, const ScriptCommand& c);

// Stage 14: the KG cut-in's entry, which the script waits for, and its drawing once it rests.
// Image slot 14 is shared with the cut-in animation and the date-change page, so a date change
// takes a resting KG cut-in's picture away until a load brings it back.
class KGCutInStage : public Stage {
 public:
  explicit KGCutInStage(CQuillon& app) : m_app(app) {}
  // Keeps the picture, mode and side; the size is that of the picture now in slot 14. The
  // cut-in is not drawn until the stage starts its entry (or the resume switches it on).
  void Set(int32_t imageId, int32_t mode, int32_t direction);
  void RunFrame() override;
  // The snapshot's upper draw items of the KG cut-in at the snapshot's frame.
  void Draw(const DrawIdle& idle);
  const KGCutIn& State() const { return m_state; }

 private:
  CQuillon& m_app;
  KGCutIn m_state;
};

// The two-band cut-in animation the interpreter waits for.
class CutInAnimationPlayer : public FloorPart {
 public:
  explicit CutInAnimationPlayer(CQuillon& app) : m_app(app) {}
  // Pictures first 0..49 and second 0..49, or -1 for one band; false changes nothing.
  bool Start(int32_t first, int32_t second);
  // Applies the keyframes at the frames since the start; true once the animation has ended (or
  // none runs).
  bool Step();
  void Stop();
  const CutInAnimation& State() const { return m_state; }

 private:
  CQuillon& m_app;
  CutInAnimation m_state;
};

// Registers stage 14 and the cut-in animation, and fills the entries of the snapshot's drawing,
// the animation's start, step and stop for the interpreter's wait, and the restore of a loaded
// game.
void AttachCutIns(CQuillon& app);
// The KG cut-in's stage and the cut-in animation registered; a bare application object (a
// test's) gets them attached on first use.
KGCutInStage& KGCutInOf(CQuillon& app);
CutInAnimationPlayer& CutInAnimationOf(CQuillon& app);
