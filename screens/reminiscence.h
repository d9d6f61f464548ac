// The scene reminiscence, game stage 21: per character group, pages of nine thumbnails of the
// scenes the player has seen and of the scenes content archives append, each replayed with the
// interpreter and coming back to the page when it ends; the CG gallery's twin.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "app/stage.h"
#include "screens/gallery_state.h"

class CQuillon;

// Where scene i of group g lies and which system flag marks it seen (IsSystemFlagOn),
// by the special-scene values.
struct ReminiscenceScene {
  int32_t act, scene, part;
  int64_t seenFlag;
};
ReminiscenceScene RegularScene(CQuillon& app, int32_t group, int32_t index);

// The groups, scene counts, page counts and completion as entering the screen finds them.
void CountReminiscence(CQuillon& app, ReminiscenceState& r);

// Stage 21: one frame of the reminiscence: its pages, the scenes replayed and the ways out.
class ReminiscenceStage : public Stage {
 public:
  explicit ReminiscenceStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  // Adds the function buttons and the group tabs but group page's to the top context (pushes
  // none: the screen's entry pushed it).
  void SetButtons(int32_t page) override;
  const ReminiscenceState& State() const { return m_state; }

 private:
  CQuillon& m_app;
  ReminiscenceState m_state;
};

// Registers the reminiscence as the handler of stage 21; the object registered.
ReminiscenceStage& AttachReminiscenceScreen(CQuillon& app);
