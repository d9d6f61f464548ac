// The steps the tutorial and ending lists, the side-story select and the append select share.
#include "screens/list_screens.h"

#include "app/quillon.h"
#include "platform/window/window.h"

bool LoadListPart(CQuillon& app, const ListPart& part) {
  app.InitNewGame();
  return app.services.loadScript && app.services.loadScript(part.act, part.scene, part.part);
}

void StopScenarioSounds(CQuillon& app) {
  app.StopBGM();
  app.StopCV();
  app.StopSE();
}

void HideScenarioLayers(CQuillon& app) {
  app.ShowMessageWindow(false);
  app.SetCharacterLayerVisible(false);
  app.SetCutInLayerVisible(false);
}

void DestroyMainWindowOnce(CQuillon& app) {
  const plat::WindowHandle wnd = app.mainWnd.GetHwnd();
  if (!wnd || !plat::is_window(wnd)) return;
  if (app.services.destroyMainWindow) app.services.destroyMainWindow();
}

void FreeHeldSprite(CQuillon& app, int32_t& holder, int32_t layer) {
  if (holder != -1) app.FreeSprite(holder, layer);
  holder = -1;
}

void StepFocus(CQuillon& app, int32_t& focus, const FocusPoint* points, int32_t count) {
  bool moved = false;
  if (app.IsInputPressed(kInputUpKey)) {
    focus = focus <= 0 ? count - 1 : focus - 1;
    moved = true;
  }
  if (app.IsInputPressed(kInputDownKey)) {
    focus = focus >= count - 1 ? 0 : focus + 1;
    moved = true;
  }
  if (moved) app.WarpPointer(points[focus].x, points[focus].y);
}
