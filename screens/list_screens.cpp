// The steps the tutorial and ending lists, the side-story select and the append select share.
#include "screens/list_screens.h"

#include "app/quillon.h"
#include "platform/window/window.h"

bool LoadListPart(CQuillon& app, const ListPart& part) {
  app.InitNewGame();
  return app.services.loadScript && app.services.loadScript(part.act, part.scene, part.part);
}

void StopScenarioSounds(CQuillon& app) {
  app.sound().StopBGM();
  app.sound().StopCV();
  app.sound().StopSE();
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
