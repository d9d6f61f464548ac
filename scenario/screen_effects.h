// The scene's screen effects: the effects that leave the background as it is, the background
// transitions (transitions.cpp), the bullet table (bullet_table.cpp), and the script's
// screen-effect command.
#pragma once

#include <cstdint>
#include <vector>

#include "app/effect_state.h"
#include "app/floor_parts.h"
#include "scenario/flag_commands.h"
#include "scenario/scenario_records.h"

class CQuillon;
class CScript;

// The starters of the framework's one running effect and the bullet table they fly from. Each
// starter stops a running effect first; W x H is the logical screen.
class SceneEffects : public FloorPart {
 public:
  explicit SceneEffects(CQuillon& app) : m_app(app) {}

  // axis 1: vertical only, 0: both axes.
  void StartShake(int32_t axis);
  void StartWhiteFlash();
  void StartScreenFlash();
  void StartNegative();
  void StartRadialBurst();
  void StartLightBurst();
  void StartZoomEcho();
  void StartZoomFlash();
  void StartZoomFlashToWhite();
  // Pictures 0..3; any other number starts nothing, like a picture that does not load.
  void StartWave(int32_t n);
  // False when the picture or its mask does not load.
  bool StartSpecialEffect(int32_t n, int32_t mode);
  // A number outside the table flies from (0, 0) with size 0.
  void StartBullet(int32_t n);
  void StartSpotlight(int32_t kind, int32_t variant, int32_t cx, int32_t cy);

  // The background transitions (transitions.cpp): each makes imageId the pending background at
  // its end (-1: none).
  void StartCrossFade(int32_t imageId);
  // Variant 1 slides 20 columns away, 2 slides 12 rows; another variant draws nothing.
  void StartBlinds(int32_t variant, int32_t imageId);
  // Direction 0 down, 1 up, 2 right, 3 left; the old background is a copy in work surface 2.
  void StartPushSlide(int32_t direction, int32_t imageId);
  // Direction 0 reveals left to right, 1 right to left, 2 top to bottom, 3 bottom to top.
  void StartSoftWipe(int32_t direction, int32_t imageId);
  // Dissolves the capture through "Mask%02d.KG" of maskNumber.
  void StartMaskTransition(int32_t maskNumber, int32_t imageId);

  // "bfx.txt" of "data.fpk" (bullet_table.cpp); false (with its message, the table emptied)
  // when it cannot be read.
  bool LoadBulletTable();
  std::vector<BulletDef>& Bullets() { return m_bullets; }

 private:
  CQuillon& m_app;
  std::vector<BulletDef> m_bullets;
};

// Registers the screen effects with the application object and fills its entry for the bullet
// table's start-up read.
SceneEffects& AttachSceneEffects(CQuillon& app);
// The screen effects registered; a bare application object (a test's) gets them attached on
// first use.
SceneEffects& EffectsOf(CQuillon& app);

// Opcode 18: screen effect kind argument (0, 1, 2, 3, 4, 5, 10, 11, 20, 21, 22; any other kind
// starts nothing). Every kind ends the batch; the flashes, the negative and the zooms set
// scriptBatch.effectStarted, so the script waits for them.
CommandFlow StartScreenEffectCommand(CQuillon& app, CScript& script, const ScriptCommand& c);
