// The side-story select, game stage 32: tabs of short stories, each selectable once its
// system-wide flag is set and started as a new game whose route's end starts the game over; the
// button under the pointer explains itself in a two-line caption.
#pragma once

#include <cstdint>

#include "app/game_state.h"
#include "app/image_slots.h"
#include "app/stage.h"
#include "platform/window/window.h"
#include "screens/list_screens_state.h"

class CQuillon;

// Sub-states of stage 32.
constexpr int32_t kStoryEnter = 0;
constexpr int32_t kStoryBuild = 50;
constexpr int32_t kStoryRunning = 100;
constexpr int32_t kStoryQuitAnswer = 400;
constexpr int32_t kStoryLeave = 900;
constexpr int32_t kStoryClosed = 999;

// A tab with more stories than this has its fourth column on the second label sheet.
constexpr int32_t kStoriesOnFirstSheet = 45;

// Story j's place on the screen, its label sheet's slot and its normal and hover looks.
struct StoryPlace {
  plat::Rect hit;
  int32_t slot;
  plat::Rect normal, hover;
};
StoryPlace StoryPlaceOf(int32_t story);
constexpr plat::Rect kStoryLockedLook{0, 384, 312, 418};

// Stage 32: one frame of the select: the tab's stories, their captions, the story started and
// the way back.
class StorySelectStage : public Stage {
 public:
  explicit StorySelectStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  // Pushes the select's context with its tab buttons (all but tab story's), leave and quit; a
  // tab outside the six pushes nothing.
  void SetButtons(int32_t story) override;
  StorySelectState& State() { return m_state; }

 private:
  CQuillon& m_app;
  StorySelectState m_state;
};

// Registers the side-story select as the handler of stage 32; the object registered.
StorySelectStage& AttachStorySelectScreen(CQuillon& app);
