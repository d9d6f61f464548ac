// The yes/no question every operation asks before it goes ahead (game stage 12): its picture
// types, the questions with their do-not-ask switches, and the open question's state.
#pragma once

#include <cstdint>

// Which question picture the query shows.
enum QueryType : int32_t {
  kQueryTitle = 0,      // back to the title
  kQueryQuit = 1,       // quit the game
  kQuerySave = 2,
  kQueryLoad = 3,
  kQueryOverwrite = 4,  // overwrite a saved slot
  kQueryConfirm = 5,    // copy, move, delete, defaults, initialise, backlog jump, map destination
  kQueryUnused = 6,
  kQueryReturn = 7,     // return to the previous decision
  kQueryTypeCount = 8,
};

// The question asked; 1..14 index the do-not-ask switches of the system data (noQuery).
enum QuestionId : int32_t {
  kQuestionNone = 0,  // no switch: the query offers no do-not-ask box
  kQuestionSaveEmpty = 1,
  kQuestionLoad = 2,
  kQuestionQuickSave = 3,
  kQuestionQuickLoad = 4,
  kQuestionOverwrite = 5,
  kQuestionTitle = 6,
  kQuestionQuit = 7,
  kQuestionDefaults = 8,
  kQuestionCopy = 9,
  kQuestionMove = 10,
  kQuestionDelete = 11,
  kQuestionInitialise = 12,
  kQuestionJumpBack = 13,
  kQuestionReturn = 14,
  kQuestionCount = 15,
};

// The open (or last) question. The result is set once per question and stays readable until
// the next one is opened.
struct QueryState {
  int32_t type = kQueryConfirm;
  int32_t question = kQuestionNone;
  int32_t result = -1;  // 1 yes, 0 no, -1 not answered
  // Layer-1 sprites of the screen, -1 none.
  int32_t captureSprite = -1, panelSprite = -1, questionSprite = -1;
  uint8_t savedButtonsEnabled = 0;
  int32_t savedCursor = 0;
  // This question pushed the "Query" context: only then does leaving pop it (the build can fail
  // after the push, and the box form never pushes).
  uint8_t pushedContext = 0;
};
