// Steps the extras' lists share: starting a listed scenario part, putting a finished scenario's
// sounds and layers away, and the main window's end after a confirmed quit.
#pragma once

#include <cstdint>

#include "screens/list_parts.h"

class CQuillon;

// A new game with the part loaded; false when the part cannot be loaded (its box was shown).
bool LoadListPart(CQuillon& app, const ListPart& part);
// The BGM, the voice and the sound effects (the looped one forgotten) stopped.
void StopScenarioSounds(CQuillon& app);
// The message window hidden and the standing-character and cut-in layers off.
void HideScenarioLayers(CQuillon& app);
// Destroys the main window unless it is gone already: the quit sequence closes it on "yes", and
// the clean-up is never run twice.
void DestroyMainWindowOnce(CQuillon& app);
