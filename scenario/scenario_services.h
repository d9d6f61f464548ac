// Attaches the scenario engine's operations to the application object's service entries, so
// that the frame and the game-state resets of the application core reach them.
#pragma once

class CQuillon;

void AttachScenarioServices(CQuillon& app);
