// The ending list, game stage 23: the reached endings as buttons with their own hover pictures,
// the movies as plates (a title and a picture once reached, a locked plate before), each
// replayed with preset choices and without quick saves, after which the list is rebuilt.
#pragma once

#include <cstdint>

#include "app/game_state.h"
#include "app/image_slots.h"
#include "app/stage.h"
#include "platform/window/window.h"
#include "screens/list_screens_state.h"

class CQuillon;

// Sub-states of stage 23.
constexpr int32_t kEndListEnter = 0;
constexpr int32_t kEndListBuild = 50;
constexpr int32_t kEndListRunning = 100;
constexpr int32_t kEndListBack = 300;
constexpr int32_t kEndListLeave = 900;

// Where movie k's plate and picture lie (k below six) and what of the parts sheet they show.
struct MoviePlate {
  int32_t plateX, plateY, pictureX, pictureY;
  plat::Rect title, picture;
};
MoviePlate MoviePlateOf(int32_t k);
constexpr plat::Rect kLockedPlate{0, 0, 309, 42};

// The list's buttons in a context of their own: its function buttons, then the endings and
// movies whose system flags the special-scene table's values name.
void AddEndListButtons(CQuillon& app);

// Stage 23: one frame of the ending list, the endings and movies it replays and the way back.
class EndListStage : public Stage {
 public:
  explicit EndListStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  void SetButtons(int32_t) override { AddEndListButtons(m_app); }

 private:
  CQuillon& m_app;
  EndListState m_state;
};

// Registers the ending list as the handler of stage 23; the object registered.
EndListStage& AttachEndListScreen(CQuillon& app);
