// The save and load screen, game stage 17: one page of eight slots with captions, dates, route
// and latest marks, the hovered slot's saved screen behind the page, the play time, hints, and
// the ways to the configuration, the title and the quit question.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "platform/window/window.h"
#include "screens/save_load_state.h"

class CQuillon;
class DrawIdle;

// Chip rectangles of "SLChip.kg".
plat::Rect SaveDateDigitRect(int32_t digit);
plat::Rect PlayTimeDigitRect(int32_t digit);
// The route mark of flag 50's value k: 1..8 a mark, 0 an empty rectangle; false for others.
bool RouteMarkRect(int32_t k, plat::Rect* out);

// Hours, minutes and seconds shown for a play time; 100 hours or more show 99:59:59.
struct PlayTimeDigits {
  int32_t hours, minutes, seconds;
};
PlayTimeDigits ShownPlayTime(uint32_t totalSeconds);

// Steps the operations share with the screen.
void FreeSaveLoadSprites(CQuillon& app);
void ReleaseSaveLoadPictures(CQuillon& app, const DrawIdle& idle);
// Pops "SAVELOAD", and "Message" when that is then on top.
void PopSaveLoadContext(CQuillon& app);
// Everything the screen holds let go, the game reset and the title current from its start.
void LeaveSaveLoadForTitle(CQuillon& app);
// The copy (9), move (10) or delete (11) button of "SAVELOAD" again; other ids add nothing.
void AddSaveOperationButton(CQuillon& app, int32_t id);

// Makes RunSaveLoadStage the handler of stage 17.
void AttachSaveLoadScreen(CQuillon& app);
