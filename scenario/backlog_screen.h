// The backlog screen, game stage 16: the newest message pages four at a time, newest at the
// bottom, with their voices replayed and a jump back to a chosen page.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "app/stage.h"
#include "foundation/km_string_u.h"
#include "scenario/backlog_screen_state.h"

class CQuillon;

// Sub-states of stage 16.
constexpr int32_t kBacklogEnter = 0;
constexpr int32_t kBacklogRebuild = 50;
constexpr int32_t kBacklogRunning = 100;
constexpr int32_t kBacklogAsked = 400;
constexpr int32_t kBacklogJump = 410;
constexpr int32_t kBacklogJumpFailed = 440;
constexpr int32_t kBacklogLeave = 900;

// Buttons of the "BACKLOG" context; the rows' voice and jump buttons add the row number.
constexpr int32_t kBacklogClose = 1;
constexpr int32_t kBacklogOlder = 2;
constexpr int32_t kBacklogNewer = 3;
constexpr int32_t kBacklogVoiceButton = 6;
constexpr int32_t kBacklogJumpButton = 1000;

// The top of row r (0 at the bottom) and the scroll thumb's y at a position of count entries.
int32_t BacklogRowTop(int32_t row);
int32_t BacklogThumbY(int32_t position, int32_t count);
// The position a drag of the thumb to pointer y gives (y held to the track 97..627).
int32_t BacklogDragPosition(int32_t y, int32_t count);

// The text without "$" codes: each '$' goes with the character after it, but "$$" gives '$'.
CKMStringU StripControlCodes(const CKMStringU& text);

// Stage 16: one frame of the screen by its sub-state.
class BacklogStage : public Stage {
 public:
  explicit BacklogStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  const BacklogScreenState& State() const { return m_state; }

 private:
  CQuillon& m_app;
  BacklogScreenState m_state;
};

// Registers the backlog screen as the handler of stage 16; the object registered.
BacklogStage& AttachBacklogScreen(CQuillon& app);
