// The character viewer, game stage 25: up to four characters posed, dressed and dragged over a
// background, a message window with a speaker, a face and three lines, and a photo of it all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/game_state.h"
#include "app/image_slots.h"
#include "app/stage.h"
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
void ResetKGView(CQuillon& app, KGViewState& v);
void LoadKGViewCharacter(CQuillon& app, KGViewState& v, int32_t c);
void LoadKGViewBackground(CQuillon& app, KGViewState& v);
void LoadKGViewFace(CQuillon& app, KGViewState& v);
int32_t GetKGViewChoiceCount(const KGViewState& v, int32_t k);
void ClampKGViewChoices(CQuillon& app, KGViewState& v, int32_t k);
void KGViewChoiceDown(CQuillon& app, KGViewState& v, int32_t k);
void KGViewChoiceUp(CQuillon& app, KGViewState& v, int32_t k);
void KGViewChoiceDown10(CQuillon& app, KGViewState& v, int32_t k);
void KGViewChoiceUp10(CQuillon& app, KGViewState& v, int32_t k);
void LeaveKGView(CQuillon& app, KGViewState& v);
// The hint key of a button id; "" for an id without one.
const char* KGViewHintKey(int32_t id);

// --- pictures and panel (kgview_panel.cpp)
void PlaceKGViewCharacters(CQuillon& app, KGViewState& v);
void RefreshKGViewPanel(CQuillon& app, KGViewState& v);
void ShowKGViewCounter(CQuillon& app, KGViewState& v, int32_t k);
void ShowKGViewHint(CQuillon& app, KGViewState& v, int32_t id);
void UpdateKGViewCharButton(CQuillon& app, KGViewState& v, int32_t c);
// Frees one entry of the handle table (nothing for -1).
void FreeKGViewSprite(CQuillon& app, KGViewState& v, int32_t entry);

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
void ShowKGViewMessageWindow(CQuillon& app, KGViewState& v);
void SwitchKGViewMessageWindow(CQuillon& app, KGViewState& v);
// The text dialog of button 31: the speaker and the text, taken when OK passes the check.
void EditKGViewText(CQuillon& app, KGViewState& v);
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
void StartKGViewPhoto(CQuillon& app, KGViewState& v);
// Sub-state 400: the capture, the save dialog and the write, then the panel back.
void TakeKGViewPhoto(CQuillon& app, KGViewState& v);
// The proposed file name of a photo taken at that local time (UTF-8).
std::string KGViewPhotoFileName(const plat::LocalTime& t);
// True when the chosen name ends in ".png" (any letter case): written as PNG, else as JPEG.
bool KGViewPhotoIsPng(std::string_view path);

// Stage 25: one frame of the viewer: its set-up, the running panel, the drag, the photo, the
// question and the ways out.
class KGViewStage : public Stage {
 public:
  explicit KGViewStage(CQuillon& app) : m_app(app) {}
  void RunFrame() override;
  KGViewState& State() { return m_state; }

 private:
  CQuillon& m_app;
  KGViewState m_state;
};

// Registers the viewer as the handler of stage 25; the object registered.
KGViewStage& AttachKGViewScreen(CQuillon& app);
