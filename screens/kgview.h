// The character viewer, game stage 25: up to four characters posed, dressed and dragged over a
// background, a message window with a speaker, a face and three lines, and a photo of it all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_state.h"
#include "app/image_slots.h"
#include "platform/time/time.h"
#include "platform/window/window.h"
#include "screens/kgview_state.h"

class CQuillon;

// Sub-states of stage 25.
constexpr int32_t kKGViewSetUp = 0;
constexpr int32_t kKGViewRunning = 100;
constexpr int32_t kKGViewDragging = 300;
constexpr int32_t kKGViewPhoto = 400;
constexpr int32_t kKGViewTitleAnswer = 800;
constexpr int32_t kKGViewToTitle = 810;
constexpr int32_t kKGViewBack = 900;

// Button ids.
constexpr int32_t kKGViewExit = 1, kKGViewTitle = 2, kKGViewReturn = 3, kKGViewHide = 4,
                  kKGViewPhotoButton = 5, kKGViewReset = 6, kKGViewText = 31,
                  kKGViewWindowSwitch = 32, kKGViewFirstCharButton = 33, kKGViewLastCharButton = 37;

// The texts the viewer shows as they are, in every language.
extern const char kKGViewDefinitionFailure[];
extern const char kKGViewNoDocumentsFolder[];

// --- the stage (kgview.cpp)
void ResetKGView(CQuillon& app);
void LoadKGViewCharacter(CQuillon& app, int32_t c);
void LoadKGViewBackground(CQuillon& app);
void LoadKGViewFace(CQuillon& app);
int32_t GetKGViewChoiceCount(CQuillon& app, int32_t k);
void ClampKGViewChoices(CQuillon& app, int32_t k);
void KGViewChoiceDown(CQuillon& app, int32_t k);
void KGViewChoiceUp(CQuillon& app, int32_t k);
void KGViewChoiceDown10(CQuillon& app, int32_t k);
void KGViewChoiceUp10(CQuillon& app, int32_t k);
void LeaveKGView(CQuillon& app);
// The hint key of a button id; "" for an id without one.
const char* KGViewHintKey(int32_t id);

// --- pictures and panel (kgview_panel.cpp)
void PlaceKGViewCharacters(CQuillon& app);
void RefreshKGViewPanel(CQuillon& app);
void ShowKGViewCounter(CQuillon& app, int32_t k);
void ShowKGViewHint(CQuillon& app, int32_t id);
void UpdateKGViewCharButton(CQuillon& app, int32_t c);
// Frees one entry of the handle table (nothing for -1).
void FreeKGViewSprite(CQuillon& app, int32_t entry);

// The digit pictures of a counter showing choice index `index`: digits[j] is the j-th place from
// the right (0..9, 10 blank).
struct KGViewDigits {
  int32_t digit[3];
};
KGViewDigits KGViewCounterDigits(int32_t index);
plat::Rect KGViewDigitRect(int32_t digit);
// The two hint lines of a text: split at its first "$".
struct KGViewHintLines {
  std::string first, second;
};
KGViewHintLines SplitKGViewHint(std::string_view text);

// --- message window and text dialog (kgview_window.cpp)
void ShowKGViewMessageWindow(CQuillon& app);
void SwitchKGViewMessageWindow(CQuillon& app);
// The text dialog of button 31: the speaker and the text, taken when OK passes the check.
void EditKGViewText(CQuillon& app);
// The lines of a message text, split at line feeds (carriage returns kept).
void SplitKGViewText(const std::string& text, std::string lines[3]);
// The check of a typed text (UTF-16): 0 when it passes, else the string-table id of its message.
int32_t CheckKGViewText(std::u16string_view text);

// What the text dialog works on: the offered names and their speaker, the text.
struct KGViewTextDialogData {
  const std::vector<std::string>* names = nullptr;  // UTF-8
  int32_t speaker = 0;
  std::string text;  // UTF-8
};
intptr_t KGViewTextDlgProc(plat::WindowHandle dialog, uint32_t message, plat::WParam wParam,
                           plat::LParam lParam);

// --- the photo (kgview_photo.cpp)
// The click frame: panel off, watermark on, buttons disabled, sub-state 400.
void StartKGViewPhoto(CQuillon& app);
// Sub-state 400: the capture, the save dialog and the write, then the panel back.
void TakeKGViewPhoto(CQuillon& app);
// The proposed file name of a photo taken at that local time (UTF-8).
std::string KGViewPhotoFileName(const plat::LocalTime& t);
// True when the chosen name ends in ".png" (any letter case): written as PNG, else as JPEG.
bool KGViewPhotoIsPng(std::string_view path);

// Makes RunKGViewStage the handler of stage 25.
void AttachKGViewScreen(CQuillon& app);
