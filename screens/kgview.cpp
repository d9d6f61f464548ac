// The character viewer's stage: set-up, the panel's buttons, the selection rules, the drag, the
// way back to the title through the question, and leaving.
#include "screens/kgview.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

#include "app/quillon.h"
#include "app/sound_policy.h"
#include "platform/input/input.h"
#include "screens/hint_lines.h"
#include "screens/kgview_conf.h"

// Runs the character viewer as a state machine: RunFrame looks at the stage's sub-state each frame
// and calls the matching step. SetUp loads definition, pictures, sprites and buttons; RunPanel
// then passes each click to Act, which changes the state and reloads what depends on it. The
// current character's size, clothes and emotion are edited in selection and kept per character in
// record, from which the character pictures are loaded, so the two must be copied in step. Both
// ways back to another stage go through LeaveKGView and leave the sub-state at set-up for the next
// visit.
const char kKGViewDefinitionFailure[] = "定義ファイルの読み込みが失敗しました";
const char kKGViewNoDocumentsFolder[] = "ドキュメントフォルダを取得できませんでした";

namespace {

constexpr char kContext[] = "KGView";
constexpr char kCharacterArchive[] = "kg.fpk";
constexpr char kBackgroundArchive[] = "cg.fpk";
constexpr char kFaceArchive[] = "fcg.fpk";
constexpr int32_t kViewerBgm = 1;
constexpr int32_t kClickSound = 0;
constexpr int32_t kQueryBackToTitle = 0;
constexpr int32_t kQuestionBackToTitle = 6;

// The hit rectangle is in screen pixels, the other two are cut from the chip picture and have its
// size: the exit button is 643 - 596 = 47 wide, as is 146 - 99.
struct PlainButton {
  int32_t id;
  plat::Rect hit, normal, hover;
  const char* hint;
};
constexpr PlainButton kPlainButtons[] = {
    {kKGViewExit, {596, 15, 643, 63}, {99, 306, 146, 354}, {99, 354, 146, 402}, "kgvExit"},
    {kKGViewTitle, {656, 15, 703, 63}, {146, 306, 193, 354}, {146, 354, 193, 402}, "kgvTitle"},
    {kKGViewReturn, {716, 15, 763, 63}, {193, 306, 240, 354}, {193, 354, 240, 402}, "kgvBack"},
    {kKGViewHide, {9, 352, 166, 385}, {0, 240, 157, 273}, {0, 273, 157, 306}, "kgvHide"},
    {kKGViewPhotoButton, {9, 394, 166, 427}, {157, 240, 314, 273}, {157, 273, 314, 306},
     "kgvPhoto"},
    {kKGViewReset, {9, 436, 166, 469}, {314, 240, 471, 273}, {314, 273, 471, 306}, "kgvDefault"},
    {kKGViewText, {1112, 672, 1211, 707}, {0, 306, 99, 341}, {0, 341, 99, 376}, "kgvText"},
};
constexpr int32_t kCharButtonY[5] = {131, 212, 291, 371, 453};

// The choice grid: columns step by -10, -1, +1, +10; rows change size, clothes, emotion,
// background and face.
constexpr int32_t kGridX[4] = {113, 145, 232, 265};
constexpr int32_t kGridSourceX[4] = {261, 287, 313, 339};
constexpr int32_t kGridStep[4] = {-10, -1, 1, 10};
constexpr int32_t kGridY[5] = {97, 139, 181, 223, 265};
// Rows are the choice levels 0 to 4 and columns follow kGridStep, so id 16, at row 2 and column 2,
// moves the emotion one forward.
constexpr int32_t kGridIds[5][4] = {
    {19, 7, 13, 25}, {21, 9, 15, 27}, {22, 10, 16, 28}, {23, 11, 17, 29}, {24, 12, 18, 30}};
constexpr const char* kGridHints[5] = {"kgvSize", "kgvClothes", "kgvEmotion", "kgvBackground",
                                       "kgvFace"};

// The result refers to the stored sub-state itself: assigning to it decides which step RunFrame
// takes next frame.
int32_t& SubState(CQuillon& app) { return app.game.subState[kStageKGView]; }

KGViewDefinition& Def(KGViewState& v) { return v.definition; }

// A grid button's row and column; false for any other id.
bool GridCell(int32_t id, int* row, int* column) {
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c)
      if (kGridIds[r][c] == id) {
        *row = r;
        *column = c;
        return true;
      }
  return false;
}

// An index outside the list, negative ones included, gives null, so a walk through nested lists
// can stop at the first level that has no such entry. The pointer leads into the list and lasts
// only until the list changes.
template <typename List>
const typename List::value_type* At(const List& list, int32_t i) {
  return i >= 0 && size_t(i) < list.size() ? &list[size_t(i)] : nullptr;
}

void AddButtons(CQuillon& app, KGViewState& v) {
  for (const PlainButton& b : kPlainButtons) {
    const ButtonDesc d = ChipButtonDesc(b.id, b.hit, kScreenChipSlot, b.normal, b.hover);
    app.AddButton(&d);
  }
  for (int n = 0; n < 5; ++n) {
    const int32_t y = kCharButtonY[n];
    // The test of n comes first, so that shown is not read past its end for a button without a
    // character.
    const bool shown = n < KGViewState::kCharacters && v.shown[n];
    // A shown character uses the pictures from 472 down, a hidden one those from 624, with the
    // hover picture 76 lower. Button 2 of a shown character is cut at x 216 to 324, y 472, and at
    // y 548 under the pointer.
    const int32_t top = shown ? 472 : 624;
    const ButtonDesc d =
        ChipButtonDesc(kKGViewFirstCharButton + n, {1168, y, 1276, y + 76}, kScreenChipSlot,
                       {108 * n, top, 108 * n + 108, top + 76},
                       {108 * n, top + 76, 108 * n + 108, top + 152});
    app.AddButton(&d);
  }
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 4; ++c) {
      const int32_t x = kGridX[c], y = kGridY[r], sx = kGridSourceX[c];
      const ButtonDesc d = ChipButtonDesc(kGridIds[r][c], {x, y, x + 26, y + 25}, kScreenChipSlot,
                                          {sx, 170, sx + 26, 195}, {sx, 195, sx + 26, 220});
      app.AddButton(&d);
    }
  const int32_t top = v.messageWindowShown ? 376 : 424;
  const ButtonDesc d = ChipButtonDesc(kKGViewWindowSwitch, {1229, 679, 1253, 703},
                                      kScreenChipSlot, {0, top, 24, top + 24},
                                      {0, top + 24, 24, top + 48});
  app.AddButton(&d);
}

void SetUp(CQuillon& app, KGViewState& v) {
  // The wait comes before pictures are touched, and its result is the token that images.At asks
  // for.
  const DrawIdle idle = app.WaitForDrawThread();
  // The table is blanked before anything can fail, because the failure path also ends in
  // LeaveKGView, which walks all of it.
  for (KGViewState::Handle& h : v.sprites) h = KGViewState::Handle{};
  if (!LoadKGViewDefinition(app, v.definition)) {
    app.errors().Show(kKGViewDefinitionFailure);
    // The next frame takes the ordinary way out to the title, so no clean-up is needed here.
    SubState(app) = kKGViewToTitle;
    return;
  }
  CKMString hintText;
  if (LoadHintText(app, hintText))
    v.hints.Parse(hintText.GetString() ? hintText.GetString() : "");
  app.loaders().LoadImageSlot("kgbase.kg", kKGViewBaseSlot, nullptr);
  app.loaders().LoadImageSlot("kgchip.kg", kScreenChipSlot, nullptr);
  app.loaders().LoadImageSlot("kgwatermark.kg", kKGViewWatermarkSlot, nullptr);
  app.images.At(idle, kFaceSlot).Release();
  // The first face of the first speaker exists because a successful load has filled in the
  // defaults. It matches the zero speaker and face choice that ResetKGView sets below.
  app.loaders().LoadImageSlot(Def(v).faces[0][0].c_str(), kFaceSlot, kFaceArchive);
  // -1 stands for no button, so the first button the pointer meets counts as a change and gets its
  // hint.
  v.lastHover = -1;
  v.uiShown = 1;
  v.messageWindowShown = 0;
  ResetKGView(app, v);
  // The viewer opens with its first character on the stage, so that the screen shows at once
  // what it is for; the Reset button still clears the stage as it always did.
  v.shown[v.current] = 1;
  // Must follow ResetKGView, since the loader picks each picture by the character's record.
  for (int c = 0; c < KGViewState::kCharacters; ++c) {
    LoadKGViewCharacter(app, v, c);
    KGViewState::Handle& h = v.sprites[KGViewState::kCharacterSprite + c];
    h.index = app.AllocSprite(0, 0);
    h.layer = 0;
    if (h.index != -1) {
      app.SetImageSprite(0, h.index, kKGViewCharacterSlot + c, 0, 0, nullptr);
      // Sprites start fully transparent, and placing waits until the loop has dealt with all
      // characters.
      app.GetSprite(0, h.index)->alpha = 0;
    }
  }
  LoadKGViewBackground(app, v);
  PlaceKGViewCharacters(app, v);
  RefreshKGViewPanel(app, v);
  for (int k = 0; k < 5; ++k) ShowKGViewCounter(app, v, k);
  app.SetUpperItemLayerVisible(v.uiShown != 0);
  // Pushed only when the viewer's context is not on top already, so that the buttons added next
  // land in it and one Pop on leaving is enough.
  if (std::strcmp(app.buttons.GetTopContextName(), kContext) != 0) app.buttons.Push(kContext);
  app.buttons.SetEnabled(true);
  AddButtons(app, v);
  // Music already marked as playing under this id is not started again.
  if (app.game.bgmId != kViewerBgm) app.sound().PlayBGM(kViewerBgm);
  CallService(app.services.playSystemVoice, kSystemVoiceCharacterViewer);
  app.SetDrawPaused(false);
  SubState(app) = kKGViewRunning;
}

// Puts only the current character back: hidden, at the bottom centre, first choices. Selection is
// zeroed along with record so that they stay equal; the background, the face, the drawing order
// and the message text are left alone.
void ResetCurrentCharacter(CQuillon& app, KGViewState& v) {
  const int32_t c = v.current;
  v.shown[c] = 0;
  v.position[c] = {app.env.screenWidth / 2, app.env.screenHeight};
  for (int32_t& r : v.record[c]) r = 0;
  for (int k = 0; k < 3; ++k) v.selection[k] = 0;
}

void Reset(CQuillon& app, KGViewState& v) {
  // Either Shift key turns the button into a reset of the whole viewer, text and background
  // included.
  const bool shift = app.input().keyboard().IsKeyDown(plat::scan::left_shift) ||
                     app.input().keyboard().IsKeyDown(plat::scan::right_shift);
  if (shift) ResetKGView(app, v);
  else ResetCurrentCharacter(app, v);
  // All characters are reloaded, because the full reset zeroes every record and not just the
  // current one.
  for (int c = 0; c < KGViewState::kCharacters; ++c) {
    LoadKGViewCharacter(app, v, c);
    UpdateKGViewCharButton(app, v, c);
  }
  LoadKGViewBackground(app, v);
  PlaceKGViewCharacters(app, v);
  LoadKGViewFace(app, v);
  RefreshKGViewPanel(app, v);
}

// A click on the current character only shows or hides it. A click on another makes that one
// current, shows it if it was hidden and moves it to the front of the order.
void ClickCharacter(CQuillon& app, KGViewState& v, int32_t n) {
  if (n == v.current) {
    v.shown[n] = v.shown[n] ? 0 : 1;
    UpdateKGViewCharButton(app, v, n);
    PlaceKGViewCharacters(app, v);
    return;
  }
  // Saved before current changes; afterwards the old character's choices would go into the new
  // one's record.
  for (int k = 0; k < 3; ++k) v.record[v.current][k] = v.selection[k];
  v.current = n;
  if (!v.shown[n]) {
    v.shown[n] = 1;
    UpdateKGViewCharButton(app, v, n);
  }
  int32_t* at = std::find(std::begin(v.order), std::end(v.order), n);
  // Moves n to the front and the ones before it one place back: 0 1 2 3 with n = 2 becomes 2 0 1
  // 3. The search finds n because ResetKGView puts each index into order once and rotation keeps
  // them all.
  std::rotate(std::begin(v.order), at, at + 1);
  for (int k = 0; k < 3; ++k) v.selection[k] = v.record[n][k];
  RefreshKGViewPanel(app, v);
  PlaceKGViewCharacters(app, v);
}

// One step of level k by delta (-10, -1, +1, +10) within 0 .. count - 1.
void StepChoice(CQuillon& app, KGViewState& v, int32_t k, int32_t delta) {
  const KGViewDefinition& def = Def(v);
  if (k < 0 || k > 4) return;
  // Size, clothes and emotion are locked while the current character is hidden; background and
  // face are not.
  if (k <= KGViewState::kEmotion && !v.shown[v.current]) return;
  int32_t count = 0;
  if (k <= KGViewState::kEmotion) count = GetKGViewChoiceCount(v, k);
  else if (k == KGViewState::kBackground) count = int32_t(def.backgrounds.size());
  else if (const auto* faces = At(def.faces, v.speaker)) count = int32_t(faces->size());
  int32_t& value = v.selection[k];
  // An empty list gives 0 here, so the choice cannot go below the first entry.
  const int32_t last = std::max(count - 1, 0);
  if (delta < 0) value = std::max(value + delta, 0);
  else if (value < last) value = std::min(value + delta, last);
  if (k <= KGViewState::kEmotion) {
    ShowKGViewCounter(app, v, k);
    // A new size may offer fewer clothes, and new clothes fewer emotions. The lower levels are
    // therefore clamped before the copy to record, which the loader reads next.
    ClampKGViewChoices(app, v, k);
    for (int j = 0; j < 3; ++j) v.record[v.current][j] = v.selection[j];
    LoadKGViewCharacter(app, v, v.current);
    PlaceKGViewCharacters(app, v);
  } else if (k == KGViewState::kBackground) {
    ShowKGViewCounter(app, v, k);
    LoadKGViewBackground(app, v);
  } else {
    LoadKGViewFace(app, v);
    ShowKGViewCounter(app, v, k);
  }
}

void Act(CQuillon& app, KGViewState& v, int32_t clicked) {
  int row = 0, column = 0;
  switch (clicked) {
    case kKGViewExit:
      app.sound().PlaySystemSE(kClickSound);
      app.RequestQuit(false);
      return;
    case kKGViewTitle:
      app.sound().PlaySystemSE(kClickSound);
      // A nonzero noQuery entry skips the question and leaves at once.
      if (app.system.noQuery[kQuestionBackToTitle] == 0) {
        app.OpenQuery(kQueryBackToTitle, kQuestionBackToTitle);
        SubState(app) = kKGViewTitleAnswer;
      } else {
        SubState(app) = kKGViewToTitle;
      }
      return;
    case kKGViewReturn:
      app.sound().PlaySystemSE(kClickSound);
      SubState(app) = kKGViewBack;
      return;
    case kKGViewHide:
      v.uiShown = v.uiShown ? 0 : 1;
      RefreshKGViewPanel(app, v);
      app.buttons.SetEnabled(v.uiShown != 0);
      return;
    case kKGViewPhotoButton:
      StartKGViewPhoto(app, v);
      return;
    case kKGViewReset:
      Reset(app, v);
      return;
    case kKGViewText:
      EditKGViewText(app, v);
      return;
    case kKGViewWindowSwitch:
      SwitchKGViewMessageWindow(app, v);
      return;
    default:
      break;
  }
  // The fifth character button has no character behind it.
  if (clicked >= kKGViewFirstCharButton && clicked < kKGViewLastCharButton) {
    // Ids 33 to 36 become characters 0 to 3.
    ClickCharacter(app, v, clicked - kKGViewFirstCharButton);
    return;
  }
  if (GridCell(clicked, &row, &column)) {
    StepChoice(app, v, row, kGridStep[column]);
    return;
  }
  // No action: a new left press on empty space picks up the current character.
  const int32_t hover = app.buttons.GetHoverId();
  if (hover == -1 && v.uiShown && v.shown[v.current] && app.input().Pressed(kInputLeft)) {
    // The press point and the character's place at that moment are kept for the whole drag, as
    // Drag measures from them.
    v.pressX = app.input().CursorX();
    v.pressY = app.input().CursorY();
    v.startX = v.position[v.current].x;
    v.startY = v.position[v.current].y;
    SubState(app) = kKGViewDragging;
  }
}

void RunPanel(CQuillon& app, KGViewState& v) {
  int32_t clicked = app.UpdateButtons();
  const int32_t hover = app.buttons.GetHoverId();
  // The hint sprites are rebuilt only when the pointer moves to another button or off one, not
  // each frame.
  if (hover != v.lastHover) {
    ShowKGViewHint(app, v, hover);
    v.lastHover = hover;
  }
  // The right button brings the panel back even while its buttons are disabled.
  if (app.input().Released(kInputRight)) clicked = kKGViewHide;
  Act(app, v, clicked);
}

void Drag(CQuillon& app, KGViewState& v) {
  // Letting go ends the drag; the character stays where the last frame put it.
  if (!app.input().Held(kInputLeft)) {
    SubState(app) = kKGViewRunning;
    return;
  }
  const int32_t w = app.env.screenWidth, h = app.env.screenHeight;
  // The offset is taken from the press point rather than the last frame, so a pointer that went
  // past a limit and returns is met at the right place. With a screen of 1280 by 720 and a placed
  // size of 400 by 900, x runs from -200 to 1480 and y from 720 to 1620. The placed sizes must not
  // be negative, as clamp needs its limits in order.
  const int32_t x = std::clamp(v.startX + app.input().CursorX() - v.pressX, -v.placedWidth / 2,
                               w + v.placedWidth / 2);
  const int32_t y = std::clamp(v.startY + app.input().CursorY() - v.pressY, h, h + v.placedHeight);
  v.position[v.current] = {x, y};
  PlaceKGViewCharacters(app, v);
}

void LeaveToTitle(CQuillon& app, KGViewState& v) {
  LeaveKGView(app, v);
  app.PopGameStage();
  // Stored now so that the next entry into the viewer loads everything afresh.
  SubState(app) = kKGViewSetUp;
  app.game.subState[kStageTitle] = 0;
  app.SetGameStage(kStageTitle);
  app.sound().StopBGM();
  // Marks that no music is playing, so that the check in SetUp starts the viewer's music next
  // time.
  app.game.bgmId = -1;
}

// Goes back to the stage underneath without touching its sub-state or the music, and with drawing
// paused, unlike LeaveToTitle.
void LeaveBack(CQuillon& app, KGViewState& v) {
  LeaveKGView(app, v);
  app.SetDrawPaused(true);
  app.PopGameStage();
  SubState(app) = kKGViewSetUp;
}

}  // namespace

// Changes the state only: callers reload the pictures and refresh the panel afterwards. The
// definition must be loaded first, because the name shown is taken from it.
void ResetKGView(CQuillon& app, KGViewState& v) {
  for (int c = 0; c < KGViewState::kCharacters; ++c) {
    v.shown[c] = 0;
    v.order[c] = c;
    v.position[c] = {app.env.screenWidth / 2, app.env.screenHeight};
    for (int32_t& r : v.record[c]) r = 0;
  }
  v.current = 0;
  for (int32_t& s : v.selection) s = 0;
  v.speaker = 0;
  v.name = Def(v).names.empty() ? std::string() : Def(v).names[0];
  v.text.clear();
  // The three lines are derived from text and must be split again whenever it changes.
  SplitKGViewText(v.text, v.lines);
}

void LoadKGViewCharacter(CQuillon& app, KGViewState& v, int32_t c) {
  const DrawIdle idle = app.WaitForDrawThread();
  if (c < 0 || c >= KGViewState::kCharacters) return;
  CDD9Texture& slot = app.images.At(idle, size_t(kKGViewCharacterSlot + c));
  // Emptied before the lookup, so a choice without a picture leaves the slot empty instead of
  // keeping the former picture.
  slot.Release();
  // Walks character, size, clothes and emotion by the character's record, not by selection, so
  // this also works for characters other than the current one.
  const auto* character = At(Def(v).characters, c);
  const auto* size = character ? At(*character, v.record[c][0]) : nullptr;
  const auto* clothes = size ? At(*size, v.record[c][1]) : nullptr;
  const std::string* picture = clothes ? At(*clothes, v.record[c][2]) : nullptr;
  if (picture)
    app.loaders().LoadImageSlot(picture->c_str(), kKGViewCharacterSlot + c, kCharacterArchive);
}

void LoadKGViewBackground(CQuillon& app, KGViewState& v) {
  // A choice outside the list hands a null name to the loader.
  const std::string* name =
      At(Def(v).backgrounds, v.selection[KGViewState::kBackground]);
  app.loaders().LoadChipPicture(name ? name->c_str() : nullptr, kBackgroundArchive);
}

void LoadKGViewFace(CQuillon& app, KGViewState& v) {
  // The wait's result is a temporary that lives to the end of this statement, long enough for the
  // release.
  app.images.At(app.WaitForDrawThread(), kFaceSlot).Release();
  const auto* faces = At(Def(v).faces, v.speaker);
  const std::string* face = faces ? At(*faces, v.selection[KGViewState::kFace]) : nullptr;
  if (face) app.loaders().LoadImageSlot(face->c_str(), kFaceSlot, kFaceArchive);
}

// The count at a level depends on the choices above it: clothes are counted within the chosen
// size, emotions within the chosen clothes. It is 0 when a choice above has no entry, and for
// background and face.
int32_t GetKGViewChoiceCount(const KGViewState& v, int32_t k) {
  const auto* character = At(v.definition.characters, v.current);
  if (!character) return 0;
  if (k == 0) return int32_t(character->size());
  const auto* size = At(*character, v.selection[0]);
  if (!size) return 0;
  if (k == 1) return int32_t(size->size());
  const auto* clothes = At(*size, v.selection[1]);
  if (!clothes) return 0;
  return k == 2 ? int32_t(clothes->size()) : 0;
}

void ClampKGViewChoices(CQuillon& app, KGViewState& v, int32_t k) {
  // Goes from the upper level down, because each count rests on the choice just corrected. If a
  // new size has 3 clothes and choice 4 was set, it becomes 2, and the emotions are then counted
  // for clothes 2.
  for (int32_t j = k + 1; j <= KGViewState::kEmotion; ++j) {
    const int32_t last = std::max(GetKGViewChoiceCount(v, j) - 1, 0);
    if (v.selection[j] > last) {
      v.selection[j] = last;
      ShowKGViewCounter(app, v, j);
    }
  }
}

// These four open StepChoice, which is local to this file, to other callers; a k outside 0 to 4
// does nothing.
void KGViewChoiceDown(CQuillon& app, KGViewState& v, int32_t k) { StepChoice(app, v, k, -1); }
void KGViewChoiceUp(CQuillon& app, KGViewState& v, int32_t k) { StepChoice(app, v, k, 1); }
void KGViewChoiceDown10(CQuillon& app, KGViewState& v, int32_t k) { StepChoice(app, v, k, -10); }
void KGViewChoiceUp10(CQuillon& app, KGViewState& v, int32_t k) { StepChoice(app, v, k, 10); }

void LeaveKGView(CQuillon& app, KGViewState& v) {
  const DrawIdle idle = app.WaitForDrawThread();
  if (std::strcmp(app.buttons.GetTopContextName(), kContext) == 0) app.buttons.Pop();
  // Sprites are freed before the picture slots they draw from.
  for (int e = 0; e < KGViewState::kSpriteHandles; ++e) FreeKGViewSprite(app, v, e);
  for (int32_t slot : {kScreenChipSlot, kKGViewBaseSlot, 22, 23, 24, 25, kFaceSlot,
                       kKGViewWatermarkSlot})
    app.images.At(idle, size_t(slot)).Release();
  // Characters and names stay until the next load, which begins with a blank definition.
  Def(v).backgrounds.clear();
  Def(v).faces.clear();
  v.hints.Clear();
}

const char* KGViewHintKey(int32_t id) {
  for (const PlainButton& b : kPlainButtons)
    if (b.id == id) return b.hint;
  if (id == kKGViewWindowSwitch) return "kgvMesWindow";
  // The last id is included here, unlike in Act: the button without a character still has a hint.
  if (id >= kKGViewFirstCharButton && id <= kKGViewLastCharButton) return "kgvChar";
  int row = 0, column = 0;
  if (GridCell(id, &row, &column)) return kGridHints[row];
  return "";
}

void KGViewStage::RunFrame() {
  CQuillon& app = m_app;
  KGViewState& v = m_state;
  // One step runs per frame, so a sub-state set inside a step takes effect on the next one.
  switch (SubState(app)) {
    case kKGViewSetUp:
      SetUp(app, v);
      break;
    case kKGViewRunning:
      RunPanel(app, v);
      break;
    case kKGViewDragging:
      Drag(app, v);
      break;
    case kKGViewPhoto:
      TakeKGViewPhoto(app, v);
      break;
    case kKGViewTitleAnswer:
      // Answer 0 returns to the panel; any other value leaves for the title.
      if (app.GetQueryResult() == 0) SubState(app) = kKGViewRunning;
      else LeaveToTitle(app, v);
      break;
    case kKGViewToTitle:
      LeaveToTitle(app, v);
      break;
    case kKGViewBack:
      LeaveBack(app, v);
      break;
    default:
      break;
  }
}

KGViewStage& AttachKGViewScreen(CQuillon& app) {
  return *app.stages().Register(kStageKGView, std::make_unique<KGViewStage>(app));
}
