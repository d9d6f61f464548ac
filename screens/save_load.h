// The save and load screen, game stage 17: one page of eight slots with captions, dates, route
// and latest marks, the hovered slot's saved screen behind the page, the play time, hints, and
// the ways to the configuration, the title and the quit question.
#pragma once

#include <cstdint>

#include "app/image_slots.h"
#include "app/stage.h"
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

// The screen's buttons: pushes "SAVELOAD" with the function buttons, the page tabs but tab's and
// the mode switch (none when the screen, opened from the title, only loads).
void SetSaveLoadButtons(CQuillon& app, bool saveMode, int32_t tab);
// Row button 33 + row again, its protect switch gone; rows outside 0..7 add nothing.
void ResetSaveRowButtons(CQuillon& app, int32_t row);
// The row's protect switch 45 + row in its unprotected (0) or protected (1) look.
void AddSaveRowButton(CQuillon& app, int32_t row, int32_t templ);

// Steps the operations share with the screen.
void FreeSaveLoadSprites(CQuillon& app, SaveLoadScreenState& sl);
void ReleaseSaveLoadPictures(CQuillon& app, const DrawIdle& idle);
// Pops "SAVELOAD", and "Message" when that is then on top.
void PopSaveLoadContext(CQuillon& app);
// Everything the screen holds let go, the game reset and the title current from its start.
void LeaveSaveLoadForTitle(CQuillon& app, SaveLoadScreenState& sl);
// The copy (9), move (10) or delete (11) button of "SAVELOAD" again; other ids add nothing.
void AddSaveOperationButton(CQuillon& app, int32_t id);

// Stage 17: one frame of the screen: its set-up, the page build, the running page, the
// operations' answers and the ways out.
class SaveLoadStage : public Stage {
 public:
  explicit SaveLoadStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  // SetSaveLoadButtons in the screen's current mode.
  void SetButtons(int32_t tab) override;
  // The two hint lines of button id (-1: none shown; ids outside 0..56 count as 0).
  void ShowHint(int32_t id);
  // Frees every sprite the screen holds (FreeSaveLoadSprites).
  void FreeSprites();
  SaveLoadScreenState& State() { return m_state; }

 private:
  CQuillon& m_app;
  SaveLoadScreenState m_state;
};

// Registers the save and load screen as the handler of stage 17; the object registered.
SaveLoadStage& AttachSaveLoadScreen(CQuillon& app);
