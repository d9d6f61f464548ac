// Falling petals and twinkling stars: the petal record operations and the attachment of both
// effects to the frame and to the effect stop.
#pragma once

#include <cstdint>

#include "scenario/particle_state.h"
#include "platform/window/window.h"

class CQuillon;

// The picture cell of a petal group (variant + 3 * layer) in animation frame f (0..4), in
// "hanachip.kg".
plat::Rect PetalCell(int32_t group, int32_t f);

// Five records of one layer, idle and without a sprite.
void InitParticles(PetalParticle* records, int32_t layer);
// Frees the sprites of all ten petal records; their other fields are kept.
void ReleaseParticles(CQuillon& app);
// Starts an idle record on layer when a sprite of that layer is free.
void SpawnParticle(CQuillon& app, PetalParticle& record, int32_t layer);
// Shows the record's pose at now, or retires it once it is off the screen.
void MoveParticle(CQuillon& app, PetalParticle& record, uint32_t now);

// Fills the application object's entries for the particles: running, step and stop.
void AttachParticles(CQuillon& app);
