// Falling petals and twinkling stars: the petal record operations and the attachment of both
// effects to the frame and to the effect stop.
#pragma once

#include <cstdint>

#include "app/floor_parts.h"
#include "platform/window/window.h"
#include "scenario/particle_state.h"

class CQuillon;

// The picture cell of a petal group (variant + 3 * layer) in animation frame f (0..4), in
// "hanachip.kg".
plat::Rect PetalCell(int32_t group, int32_t f);

// Five records of one layer, idle and without a sprite.
void InitParticles(PetalParticle* records, int32_t layer);
// Frees the sprites of all ten petal records; their other fields are kept.
void ReleaseParticles(CQuillon& app, ParticleRecords& records);
// Starts an idle record on layer when a sprite of that layer is free.
void SpawnParticle(CQuillon& app, PetalParticle& record, int32_t layer);
// Shows the record's pose at now, or retires it once it is off the screen.
void MoveParticle(CQuillon& app, PetalParticle& record, uint32_t now);

// The petals and the stars of the scene: their records and whether each runs. Both draw from
// image slots of their own and record themselves in flags 45 and 46 so that a resumed game starts
// them again.
class SceneParticles : public FloorPart {
 public:
  explicit SceneParticles(CQuillon& app) : m_app(app) {}

  // Frees the petals' sprites (falling records go on unseen) and loads "hanachip.kg"; the
  // load's result, the petals run either way.
  bool StartPetals(int32_t argument);
  void UpdatePetals();
  void StopPetals();
  // Position modes 0, 5, 1, 6, 2 from left to right; any other mode shows nothing.
  void StartStars(int32_t mode);
  void UpdateStars();
  void StopStars();
  bool PetalsRunning() const { return m_petalsActive != 0; }
  bool StarsRunning() const { return m_starsActive != 0; }
  ParticleRecords& Records() { return m_records; }
  const ParticleRecords& Records() const { return m_records; }

 private:
  CQuillon& m_app;
  ParticleRecords m_records;
  uint8_t m_petalsActive = 0;
  uint8_t m_starsActive = 0;
};

// Registers the particles with the application object and fills its entries for them: the
// frame's step and the effect stop, each of which does nothing while its particles do not run.
SceneParticles& AttachParticles(CQuillon& app);
// The particles registered; a bare application object (a test's) gets them attached on first use.
SceneParticles& ParticlesOf(CQuillon& app);
