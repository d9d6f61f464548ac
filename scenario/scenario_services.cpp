// The scenario engine's service entries of the application object.
#include "scenario/scenario_services.h"

#include "app/quillon.h"
#include "scenario/cutins.h"
#include "scenario/date_change.h"
#include "scenario/novel_text.h"
#include "scenario/particles.h"
#include "scenario/screen_effects.h"
#include "scenario/script.h"

// Fills four service entries with lambdas that forward to the application object, then runs the
// attach steps of the script, particles, effects, cut-ins and date page; the lambdas hold the
// object by reference and must not outlive it.
void AttachScenarioServices(CQuillon& app) {
  GameServices& s = app.services;
  s.clearMessageText = [&app] { app.ClearMessageText(); };
  s.showStatusBar = [&app](bool shown) { app.ShowStatusBar(shown); };
  s.hideStatusBar = [&app] { app.HideStatusBar(); };
  s.drawNovelText = [&app](const DrawIdle& idle, int32_t count) {
    DrawNovelText(app, idle, count);
  };
  AttachScript(app);
  AttachParticles(app);
  AttachSceneEffects(app);
  AttachCutIns(app);
  AttachDateChange(app);
}
