// Opening the yes/no question and reading its answer; the question's screen is stage 12.
#include "app/quillon.h"

void CQuillon::OpenQuery(int32_t type, int32_t question) {
  PushGameStage(kStageQuery);
  game.subState[kStageQuery] = 0;
  query.type = type;
  query.question = question;
  query.result = -1;
}
