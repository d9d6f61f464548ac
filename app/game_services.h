// GameServices: the operations of the other parts of the program that the frame, the stages
// handled inline and the game-state resets call. Each part fills in its entries when it is
// attached to the application object; an entry left empty leaves its call out, and a step that
// cannot do its work without an entry is skipped as a whole. Tests fill them with recorders;
// the program as started leaves none empty that a step calls (EmptyServiceEntries names them).
// A part attaches in the application object's constructor (quillon.cpp), one line per entry:
//   services.pollInput = [this] { inputControl.Poll(); };
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/draw_idle.h"
#include "app/game_state.h"

class StageTable;

class CDD9Texture;

// Where the scenario stands, as a save records it: the current scene record's act, scene, part
// and caption (UTF-8) and the command cursor (the index of the next command).
struct ScriptPosition {
  int32_t act = 0, scene = 0, part = 0;
  int32_t commandIndex = 0;
  char caption[80] = {};
};

struct GameServices {
  // --- input
  std::function<void()> pollInput;
  // Shows cursor 0 (normal), 1 (push) or 2 (cross); -1 hides it.
  std::function<void(int index)> setCursor;

  // --- graphics and drawing
  std::function<bool(bool windowed, bool scaled, bool force)> changeScreenMode;
  // The device's cooperative-level test: 0 ready, 1 can be reset, anything else lost.
  std::function<int()> testDevice;
  std::function<void(const DrawIdle& idle)> snapshotFrame;
  std::function<bool(const DrawIdle& idle)> buildFonts;
  // Starts the draw thread, which opens the draw gate as its last act; false when it cannot
  // start.
  std::function<bool(const DrawIdle& idle)> startDrawThread;
  // The frame snapshot's collaborator: the KG cut-in's items.
  std::function<void(const DrawIdle& idle)> drawKgCutIn;
  // The cut-in animation the interpreter waits for: one step (true once it has finished) and
  // its end.
  std::function<bool()> stepCutInAnimation;
  std::function<void()> stopCutInAnimation;
  // Its start with two picture numbers: false when nothing starts.
  std::function<bool(int32_t first, int32_t second)> startCutInAnimation;
  // The date-change interlude from the current date to the new one (both MMDD), which the
  // caller then pushes as stage 15.
  std::function<void(int32_t newMonthDay, int32_t currentMonthDay)> setDateChange;
  // The draw thread's collaborators: the novel-mode page (count -1: all) and the picture of a
  // picture-character keyword (null: none).
  std::function<void(const DrawIdle& idle, int32_t count)> drawNovelText;
  std::function<CDD9Texture*(const char* keyword)> findPictureCharacter;

  // --- sound
  std::function<void(int index)> playSystemVoice;

  // --- movies
  std::function<void()> pauseMovie;
  std::function<void()> playMovie;
  // The movie background of the reader still plays.
  std::function<bool()> readerPlaying;

  // --- scenario engine and screens
  // Stage handlers by stage number, for the stages no object of the stage table (stage.h)
  // handles; an empty one runs nothing.
  std::function<void()> stageHandlers[kStageCount];
  std::function<void()> updateStars, updatePetals;
  std::function<void()> stopStars, stopPetals;
  std::function<void()> clearMessageText;
  std::function<void()> hideStatusBar;
  std::function<void(bool shown)> showStatusBar;
  std::function<void(int32_t id, int slide, int direction)> setKgCutIn;
  // The scenario data: where it stands (false while no scene is loaded), loading a scene part
  // (its command cursor at 0) and moving the command cursor.
  std::function<bool(ScriptPosition* out)> scriptPosition;
  std::function<bool(int32_t act, int32_t scene, int32_t part)> loadScript;
  std::function<void(int32_t index)> setCommandIndex;
  // Has the map screen's pictures decoded ahead while the scenario comes to a map.
  std::function<void()> prefetchMapPictures;
  // The start-up reads of the gallery definition and of the bullet table.
  std::function<void()> loadCgDefinition;
  std::function<void()> loadBulletTable;

  // --- program
  std::function<void()> cleanup;
  std::function<void()> destroyMainWindow;
  std::function<void()> minimiseMainWindow;
  // After each frame of the run loop (headless runs: wait for the draw, keep the frames asked
  // for, follow the input script).
  std::function<void()> frameFinished;
};

// Whether the game-stage dispatcher hands a stage to its entry of stageHandlers (the stages it
// runs itself and the numbers without a screen have none).
bool StageRunsHandler(int32_t stage);

// The names of the entries that a step calls and that nobody filled in ("stageHandlers[N]" for a
// stage that neither an entry nor an object of the table handles); the program as started leaves
// none empty.
std::vector<std::string> EmptyServiceEntries(const GameServices& services,
                                             const StageTable* stages = nullptr);

// Calls an entry when it is filled in.
template <typename F, typename... Args>
void CallService(const F& entry, Args&&... args) {
  if (entry) entry(std::forward<Args>(args)...);
}
// The answer of a yes/no entry; false when it is not filled in.
inline bool AskService(const std::function<bool()>& entry) {
  return entry && entry();
}
