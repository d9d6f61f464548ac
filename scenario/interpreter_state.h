// The script interpreter's own values: those of the one batch of commands that runs in a frame,
// and those it keeps from frame to frame (not saved with a game).
#pragma once

#include <cstdint>

// Sub-states of the running scenario, game stage 4.
constexpr int32_t kScriptEnter = 0;         // enter the message screen
constexpr int32_t kScriptReenter = 10;      // re-enter after a jump into another part
constexpr int32_t kScriptSoundWait = 50;    // start the wait for the system sound
constexpr int32_t kScriptSoundWaiting = 55;
constexpr int32_t kScriptStartPart = 60;    // start the current part by its type
constexpr int32_t kScriptBatch = 100;       // run one batch of commands
constexpr int32_t kScriptEffectWait = 105;  // the effect the batch started
constexpr int32_t kScriptKGWait = 106;      // no standing-character change runs
constexpr int32_t kScriptPage = 110;        // lay the page of a ShowMessage out
constexpr int32_t kScriptPageWait = 200;    // wait for the player without a new page
constexpr int32_t kScriptPartEnd = 500;     // end of the part: succession
constexpr int32_t kScriptTimedWait = 1000;
constexpr int32_t kScriptCutInWait = 1200;  // the cut-in animation runs
constexpr int32_t kScriptNameWait = 2000;   // waits like 106, then asks for the name
constexpr int32_t kScriptNameEntry = 2010;

// The longest the system sound may hold the start of a part.
constexpr uint32_t kSystemSoundWaitMs = 10000;

// The working values of one batch; cleared when a batch starts. A command row reads and sets
// them through CQuillon::scriptBatch.
struct ScriptBatch {
  bool effectStarted = false;  // a command started a screen effect or a transition
  bool viewportSet = false;    // a command set the viewport, which a new background keeps
  bool soundPlayed = false;    // a sound effect was started: no second one in this batch
  bool stop = false;           // the sub-state was changed: no effect wait at the batch end
  bool continueMark = false;   // the running command lets the next one follow in this frame
};

// What the interpreter keeps across frames.
struct ScriptInterpreterState {
  bool enteredByJump = false;  // the message screen was entered through sub-state 10
  int32_t sceneEffectKind = 0;   // copies of flags 48 and 49 taken on entry
  int32_t sceneEffectParam = 0;
  int32_t sceneParticles = 0;  // copies of flags 45 and 46
  int32_t sceneStarMode = 0;
  // The timed wait of the Wait command.
  uint32_t waitDeadline = 0;  // frame counter value the wait must pass
  bool waitHasDeadline = false;
  bool waitInterruptible = false;
  uint32_t soundWaitEnd = 0;  // millisecond clock at which the system-sound wait gives up
};
