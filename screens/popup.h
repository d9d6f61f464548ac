// The system popup, game stage 9: save, load, configuration, title, quit and close sliding in
// at the right edge over a frozen copy of the map.
#pragma once

#include <cstdint>

#include "app/button_manager.h"
#include "app/image_slots.h"
#include "app/stage.h"
#include "screens/map_screen_state.h"

class CQuillon;

// Sub-states of stage 9.
constexpr int32_t kPopupEnter = 0;
constexpr int32_t kPopupSliding = 100;
constexpr int32_t kPopupRunning = 200;
constexpr int32_t kPopupTitleChosen = 800;
constexpr int32_t kPopupTitleAsked = 810;
constexpr int32_t kPopupToTitle = 820;
constexpr int32_t kPopupBackFromConfig = 850;
constexpr int32_t kPopupClosing = 900;
constexpr int32_t kPopupToSaveLoad = 910;

// The buttons are cut from the message window's sheet, or from the popup's own sheet when the
// game has one: the cells lie at the same places on either, and on the window's sheet they share
// their pixels with the window's other pictures.
constexpr const char* kPopupOwnSheet = "popupchip.kg";

// Button ids of context "Popup".
constexpr int32_t kPopupCloseButton = 1;
constexpr int32_t kPopupSaveButton = 2;
constexpr int32_t kPopupLoadButton = 3;
constexpr int32_t kPopupConfigButton = 4;
constexpr int32_t kPopupTitleButton = 5;
constexpr int32_t kPopupQuitButton = 6;

// Frames the buttons take to slide in from the right edge.
constexpr uint32_t kPopupSlideFrames = 6;
// Where the buttons start their slide.
constexpr int32_t kPopupSlideStartX = 1280;

constexpr int kPopupButtonCount = 6;

// Stage 9: one frame of the popup: the frozen frame and the slide-in, the running menu, and the
// ways out to the map, the save and load screen, the configuration and the title.
class PopupStage : public Stage {
 public:
  explicit PopupStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  PopupState& State() { return m_state; }

 private:
  CQuillon& m_app;
  PopupState m_state;
};

// Registers the popup as the handler of stage 9; the object registered.
PopupStage& AttachPopup(CQuillon& app);
