// The choice screen, game stage 5: one button per choice over the question's page, picked with
// the pointer, the keys or a timeout, with the message window's functions beside them; the
// chosen part is loaded and the scenario goes on in stage 4.
#pragma once

#include <cstdint>

#include "app/stage.h"
#include "scenario/choice_screen_state.h"

class CQuillon;

// Sub-states of stage 5.
constexpr int32_t kChoiceEnter = 0;
constexpr int32_t kChoiceRunning = 100;  // untimed
constexpr int32_t kChoiceTimed = 150;
constexpr int32_t kChoiceShow = 200;
constexpr int32_t kChoiceStart = 210;  // the automatic save, then the running state
constexpr int32_t kChoiceChosen = 500;
constexpr int32_t kChoiceQuickSaveAsked = 700;
constexpr int32_t kChoiceQuickSave = 710;
constexpr int32_t kChoiceQuickLoadAsked = 750;
constexpr int32_t kChoiceQuickLoad = 760;
constexpr int32_t kChoiceBacklog = 800;
constexpr int32_t kChoiceConfig = 820;
constexpr int32_t kChoiceHide = 830;
constexpr int32_t kChoiceHidden = 835;
constexpr int32_t kChoiceSaveLoad = 845;
constexpr int32_t kChoiceBack = 850;  // back from another screen or the hidden window
constexpr int32_t kChoiceLeave = 900;

// SetButtons' modes: the message window's functions beside the choices, and those functions
// without the quick save and load (a timed choice).
constexpr int32_t kChoiceWindowButtons = 1;
constexpr int32_t kChoiceRestricted = 2;

// The "SELECT" context: one button per choice shown, in the layout the question asks for, and
// the message window's functions when asked.
void AddChoiceButtons(CQuillon& app, const ChoiceState& c, bool withWindowButtons, bool restricted);

// Stage 5: one step of the choice screen; it holds the question the interpreter hands over.
class ChoiceStage : public Stage {
 public:
  explicit ChoiceStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  void SetButtons(int32_t mode) override {
    AddChoiceButtons(m_app, m_choice, (mode & kChoiceWindowButtons) != 0,
                     (mode & kChoiceRestricted) != 0);
  }
  ChoiceState& Choice() { return m_choice; }
  const ChoiceScreenState& Screen() const { return m_screen; }

 private:
  CQuillon& m_app;
  ChoiceState m_choice;
  ChoiceScreenState m_screen;
};

// Registers the choice screen as the handler of stage 5; the object registered.
ChoiceStage& AttachChoiceScreen(CQuillon& app);
// The choice screen registered; a bare application object (a test's) gets it attached on first
// use.
ChoiceStage& ChoiceOf(CQuillon& app);
