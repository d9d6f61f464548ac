// The map screen, game stage 6: a map scene's destinations as buttons over "map.bmp", the
// automatic save, the question before a destination is taken, and the popup behind the menu
// button.
#pragma once

#include <cstdint>

#include "app/button_manager.h"
#include "app/image_slots.h"
#include "app/map_params.h"
#include "app/stage.h"
#include "screens/map_screen_state.h"

class CQuillon;

// Sub-states of stage 6.
constexpr int32_t kMapEnter = 0;
constexpr int32_t kMapAutoSave = 50;
constexpr int32_t kMapRunning = 100;
constexpr int32_t kMapBackFromPopup = 300;
constexpr int32_t kMapAnswer = 400;
constexpr int32_t kMapLeaving = 800;
constexpr int32_t kMapLeave = 900;

// Button ids of context "MAP2": the menu, then the places of destinations 0..4.
constexpr int32_t kMapMenuButton = 1;
constexpr int32_t kMapFirstPlaceButton = 5;
constexpr int kMapPlaceButtons = 5;

// The button set a map type shows; only 0, 1 and 2 have one of their own, any other type shows
// type 0's.
int32_t MapButtonSet(int32_t mapType);
// The menu button, and the place button of destination 0..4 in a map type's set.
const ButtonDesc& MapMenuButton();
const ButtonDesc& MapPlaceButton(int32_t mapType, int32_t destination);
// The destination a place button id chooses: the first used one, of all ten, whose part's tens
// digit is the place (id - 4); -1 when none is.
int32_t MapDestinationOf(const MapParams& params, int32_t id);

// Stage 6: one frame of the map: its set-up, the pending automatic save, the running map, the way
// back from the popup, the destination's question and the leave for the scenario.
class MapStage : public Stage {
 public:
  explicit MapStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  MapScreenState& State() { return m_state; }

 private:
  CQuillon& m_app;
  MapScreenState m_state;
};

// Registers the map as the handler of stage 6; the object registered.
MapStage& AttachMapScreen(CQuillon& app);
