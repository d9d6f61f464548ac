// The configuration screen, game stage 8, step by step: entry with the sounds stopped, the set-up
// of the visit, each page's set-up and running frames (common buttons, options, switches,
// sliders, hints, focus), Default with its question, and the ways out: closing (or the save
// and load screen) with the settings written and the screen below given back what it had, and
// the return to the title.
#include "screens/config_screen.h"

#include <cstddef>
#include <cstring>

#include "app/quillon.h"
#include "screens/config_pages.h"
#include "screens/config_settings.h"
#include "screens/hint_lines.h"
#include "screens/save_slots.h"

namespace {

// A tab's id is its page number plus 1: id 3 opens page 2, Sound.
constexpr int32_t kGeneral = 0, kText = 1, kSound = 2, kShortcut = 3;
constexpr int32_t kClickSound = 0;
constexpr int32_t kLayer = 1;

// Common button ids (the tabs are 1..4).
constexpr int32_t kDefault = 5, kSave = 6, kLoad = 7, kClose = 8,
                  kTitle = 9, kQuit = 10;
constexpr int32_t kFontPrevious = 21, kFontNext = 22;

constexpr const char* kPagePictures[ConfigScreenState::kPages] = {"CFGGen.kg", "CFGTxt.kg",
                                                                   "CFGSnd.kg", "CFGSht.kg"};
// The order in which a press is offered to the sliders of a page.
constexpr int32_t kTextSliders[] = {0, 2, 1, 3, 4};
constexpr int32_t kSoundSliders[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A reference into the game's state: assigning to it picks the step that the next call of
// RunConfigStage runs.
int32_t& SubState(CQuillon& app) { return app.game.subState[kStageConfig]; }

// Overwrites the indices and frees nothing, so it belongs at the start of a visit. With sprites
// still on screen, their indices would be lost and nothing could release them.
void ForgetSprites(ConfigScreenState& c) {
  c.pageSprite = -1;
  c.hintSprites[0] = c.hintSprites[1] = -1;
  for (int32_t& k : c.sliderKnob) k = -1;
  for (auto& digits : c.sliderDigits)
    for (int32_t& d : digits) d = -1;
  c.fontNameSprite = c.previewWindowSprite = c.previewTextSprite = c.previewShadowSprite = -1;
}

// Goes through the sliders of both pages, so the caller need not know which page was shown before.
void FreeSliderSprites(CQuillon& app) {
  ConfigScreenState& c = *app.configScreen;
  for (int s = 0; s < ConfigScreenState::kSliders; ++s) {
    app.ReleaseSprite(&c.sliderKnob[s], kLayer);
    for (int32_t& d : c.sliderDigits[s]) app.ReleaseSprite(&d, kLayer);
  }
}

// Draws from the stored setting, so a new value must be written before this is called. Sprites
// that could not be allocated are skipped and the rest is still drawn.
void ShowSliderValue(CQuillon& app, int32_t slider) {
  ConfigScreenState& c = *app.configScreen;
  const ConfigSliderDef& def = kConfigSliders[slider];
  const int32_t value = ReadSetting(app.system, def.offset, SettingWidth::kInt);
  if (app.GetSprite(kLayer, c.sliderKnob[slider])) {
    const plat::Rect source =
        c.dragSlider == slider ? kConfigKnobDraggedSource : kConfigKnobSource;
    // At offset 0 the knob's picture begins 9 pixels left of the track, the same margin
    // BeginConfigSliderDrag allows for a press.
    app.SetImageSprite(kLayer, c.sliderKnob[slider], kScreenChipSlot,
                       def.track.left - 9 + ConfigKnobOffset(slider, value), def.track.top,
                       &source);
  }
  int32_t digits[ConfigScreenState::kDigits];
  ConfigDigits(value, digits);
  for (int i = 0; i < ConfigScreenState::kDigits; ++i) {
    const int32_t index = c.sliderDigits[slider][i];
    if (!app.GetSprite(kLayer, index)) continue;
    // A negative digit is a blank place. It borrows the source of digit 0 so that the rectangle is
    // valid, and loses its picture below.
    const plat::Rect source = ConfigDigitSource(digits[i] < 0 ? 0 : digits[i]);
    app.SetImageSprite(kLayer, index, kScreenChipSlot, def.digitX + kConfigDigitWidth * i,
                       def.digitY, &source);
    // A blank place keeps its sprite, without a picture, so the value can grow into it.
    if (digits[i] < 0) app.GetSprite(kLayer, index)->image = -1;
  }
}

// The new indices overwrite the old ones, so the previous page's slider sprites have to be freed
// first, as SetUpPage does.
void BuildSliders(CQuillon& app, int32_t page) {
  ConfigScreenState& c = *app.configScreen;
  for (const ConfigSliderDef& def : kConfigSliders) {
    if (def.page != page) continue;
    c.sliderKnob[def.slider] = app.AllocSprite(kLayer, 0);
    for (int32_t& d : c.sliderDigits[def.slider]) d = app.AllocSprite(kLayer, 0);
    ShowSliderValue(app, def.slider);
  }
}

// Null means that the list has no current face, while a face without a string gives "". The
// pointer refers to the list's own name, so it must not be used after configFonts is emptied.
const char* CurrentFace(const CQuillon& app) {
  const ConfigFontList& f = *app.configFonts;
  if (f.current < 0 || size_t(f.current) >= f.names.size()) return nullptr;
  const char* face = f.names[size_t(f.current)].GetString();
  return face ? face : "";
}

// Sets the current face again, unchanged, after settings that the message fonts depend on were
// stored. Without a current face nothing happens.
void RebuildFonts(CQuillon& app) {
  if (const char* face = CurrentFace(app)) app.fontMaker().SetMessageFace(face, true);
}

void Enter(CQuillon& app) {
  ConfigScreenState& c = *app.configScreen;
  // Drawing stays paused through the set-up steps until SetUpPage has built the first page.
  app.SetDrawPaused(true);
  app.sound().StopCV();
  // Read before the effects are stopped; Leave starts this loop again unless it is -1.
  c.savedSeLoop = app.game.loopSeId;
  app.sound().StopSE();
  c.page = kText;
  SubState(app) = kConfigSetUp;
}

void SetUp(CQuillon& app) {
  ConfigScreenState& c = *app.configScreen;
  app.layerFlags[kLayerCharacter] = 1;
  app.StopEffect();
  app.UpdateThumbButtons();

  // Must come before anything below allocates a sprite or shows a page.
  ForgetSprites(c);
  c.testVoice = -1;
  c.dragSlider = -1;
  c.lastHover = -1;
  c.leaveTo = 0;
  c.previewSample = 0;
  // LetGo pops a button context only when this is set, which matters if the visit ends before the
  // push below.
  c.contextPushed = false;

  BuildConfigFontList(app);
  app.LoadConfigHints();

  // Leave compares the settings with this copy to decide what to reload. It is taken after
  // BuildConfigFontList, which may itself have set another message face.
  c.entryCopy = app.system;
  // The id is kept before the voice is stopped, for Leave to play again.
  c.savedBgcv = app.game.bgcvId;
  app.sound().StopBGCV();

  app.loaders().LoadImageSlot("CfgChip.kg", kScreenChipSlot, nullptr);
  app.buttons.SetEnabled(false);

  const int32_t first = ConfigFirstFocus(app.noQuickSave != 0, app.saveLoadScreen.fromTitle != 0);
  // The focus rests one place before the first position, and each page starts from there until
  // ChangePage stores another place for it.
  c.focus = first - 1;
  for (int32_t& f : c.pageFocus) f = first - 1;

  // Without a usable face the visit ends here. No context was pushed, and CurrentFace gives null,
  // so Leave neither pops one nor sets a face.
  if (app.configFonts->current == -1) {
    app.errors().Show(app.GetMessageText("cfgNoFontAvailable").GetString());
    SubState(app) = kConfigLeave;
    return;
  }
  // The page set-up replaces this context by the page's own.
  app.buttons.Push(nullptr);
  c.contextPushed = true;
  SubState(app) = ConfigPageSetUp(c.page);
}

// Runs on entry, after a tab change, after a reset to defaults and after a declined question, so
// it clears whatever an earlier page may have left before it builds.
void SetUpPage(CQuillon& app) {
  ConfigScreenState& c = *app.configScreen;
  const int32_t page = c.page;
  FreeConfigTextPage(app);
  app.loaders().LoadImageSlot(kPagePictures[page], kConfigPageSlot, nullptr);
  int32_t layer = kLayer;
  if (app.ReallocateSprite(&c.pageSprite, &layer, kLayer) != -1)
    app.SetImageSprite(kLayer, c.pageSprite, kConfigPageSlot, 0, 0, nullptr);

  // SetConfigButtons pushes a context of its own. Popping first keeps the screen at one context
  // however often pages change, which the single pop in LetGo relies on.
  app.buttons.Pop();
  app.ReleaseConfigMarks();
  app.SetConfigButtons(page);
  app.buttons.SetEnabled(true);

  // Has to precede BuildSliders, which overwrites the indices of the page's sliders.
  FreeSliderSprites(app);
  c.dragSlider = -1;
  BuildSliders(app, page);
  if (page == kText) {
    ShowConfigFontName(app);
    StartTextPreview(app);
  }
  // Returns to the place ChangePage stored when this page was last left.
  c.focus = c.pageFocus[page];
  app.SetDrawPaused(false);
  if (page == kShortcut) app.ClearConfigHint();
  SubState(app) = ConfigPageRunning(page);
}

// The pointer is moved onto the focused control, so the keys work through hovering: RunPage has
// already updated the buttons in this frame, and the hint follows in the next one.
void MoveFocus(CQuillon& app, int32_t step) {
  ConfigScreenState& c = *app.configScreen;
  const int32_t first = ConfigFirstFocus(app.noQuickSave != 0, app.saveLoadScreen.fromTitle != 0);
  c.focus = ConfigStepFocus(c.page, c.focus, step, first);
  const plat::Point p = ConfigFocusPoint(c.page, c.focus);
  app.input().WarpPointer(p.x, p.y);
}

void ChangePage(CQuillon& app, int32_t page) {
  ConfigScreenState& c = *app.configScreen;
  app.SetDrawPaused(true);
  // Stored before c.page changes, or the old page's focus would be filed under the new page.
  c.pageFocus[c.page] = c.focus;
  c.page = page;
  SubState(app) = ConfigPageSetUp(page);
}

// Common buttons; false for any other id.
bool ClickCommon(CQuillon& app, int32_t id) {
  ConfigScreenState& c = *app.configScreen;
  int32_t& sub = SubState(app);
  switch (id) {
    case 1:
    case 2:
    case 3:
    case 4:
      app.sound().PlaySystemSE(kClickSound);
      // The tab of the page already shown makes its sound but sets nothing up again.
      if (id - 1 != c.page) ChangePage(app, id - 1);
      return true;
    case kDefault:
      // A set noQuery byte means that the question is not asked, so the reset follows directly.
      sub = app.system.noQuery[kQuestionDefaults] ? kConfigDefaultReset : kConfigDefaultAsk;
      return true;
    case kSave:
    case kLoad:
      app.SetDrawPaused(true);
      app.saveLoadScreen.saveMode = id == kSave ? 1 : 0;
      // A stage other than 0 makes Leave go there instead of returning to the screen below.
      c.leaveTo = kStageSaveLoad;
      sub = kConfigLeave;
      return true;
    case kClose:
      app.sound().PlaySystemSE(kClickSound);
      app.SetDrawPaused(true);
      sub = kConfigLeave;
      return true;
    case kTitle:
      if (app.system.noQuery[kQuestionTitle]) {
        sub = kConfigToTitle;
      } else {
        // The question opens at once and its answer is read in a later step; the one for Default
        // is opened by a step of its own in RunConfigStage.
        app.OpenQuery(kQueryTitle, kQuestionTitle);
        sub = kConfigTitleAnswer;
      }
      return true;
    case kQuit:
      app.sound().PlaySystemSE(kClickSound);
      app.RequestQuit(false);
      return true;
    default:
      return false;
  }
}

// A control of an option group of the General or Text page; false for any other id.
bool ClickOption(CQuillon& app, int32_t id) {
  const int32_t page = app.configScreen->page;
  if (page != kGeneral && page != kText) return false;
  const ConfigOption* o = FindConfigOption(page, id);
  if (!o) return false;
  app.sound().PlaySystemSE(kClickSound);
  // Without a windowed display mode neither screen-mode control can change anything.
  if (o->effect == SettingEffect::kScreenMode && !app.env.windowModeAvailable) return true;
  // MarkConfigOption places an option's marker by its id and not by the stored value, so storing
  // after it shows the same picture.
  const bool storeAfterMarking = o->offset == int32_t(offsetof(SystemData, rightButtonAction));
  auto store = [&] {
    WriteSetting(app.system, o->offset, o->width, o->value);
    // An option may set a second, byte-wide setting; a negative alsoOffset means it has none.
    if (o->alsoOffset >= 0) WriteSetting(app.system, o->alsoOffset, SettingWidth::kByte, o->alsoValue);
  };
  if (!storeAfterMarking) store();
  app.buttons.Remove(id);
  app.MarkConfigOption(page, id);
  if (storeAfterMarking) store();
  switch (o->effect) {
    case SettingEffect::kScreenMode:
      app.env.windowed = 1;
      // The option was stored above, so the service receives scaledWindow as it stands after the
      // click.
      CallService(app.services.changeScreenMode, true, app.system.scaledWindow != 0, false);
      break;
    case SettingEffect::kMessageFonts:
      RebuildFonts(app);
      // Comes after the store, so the fonts are set with the new value in place.
      break;
    default:
      break;
  }
  return true;
}

// A question switch of the General page; false for any other id.
bool ClickQuestionSwitch(CQuillon& app, int32_t id) {
  if (app.configScreen->page != kGeneral) return false;
  const ConfigSwitch* s = FindConfigSwitch(kGeneral, id);
  if (!s) return false;
  app.sound().PlaySystemSE(kClickSound);
  const int32_t v = ReadSetting(app.system, s->offset, SettingWidth::kByte);
  // Any value other than 0 becomes 0, and 0 becomes 1.
  WriteSetting(app.system, s->offset, SettingWidth::kByte, v ? 0 : 1);
  // Must follow the write: for a switch, MarkConfigOption picks the picture from the stored byte.
  app.MarkConfigOption(kGeneral, id);
  return true;
}

// True means that the click was used up, which keeps RunPage from also offering the press to the
// sliders.
bool ClickPageControl(CQuillon& app, int32_t id) {
  const int32_t page = app.configScreen->page;
  if (ClickOption(app, id) || ClickQuestionSwitch(app, id)) return true;
  if (page == kText && (id == kFontPrevious || id == kFontNext)) {
    ClickConfigFontArrow(app, id);
    return true;
  }
  if (page == kSound) return ClickConfigSoundControl(app, id);
  return false;
}

// The page's sliders are offered the press in their order; the first that takes it is dragged.
bool StartSliderDrag(CQuillon& app) {
  const int32_t page = app.configScreen->page;
  if (page == kText) {
    for (int32_t s : kTextSliders)
      if (app.BeginConfigSliderDrag(s)) return true;
  } else if (page == kSound) {
    for (int32_t s : kSoundSliders)
      if (app.BeginConfigSliderDrag(s)) return true;
  }
  return false;
}

void RunPage(CQuillon& app) {
  ConfigScreenState& c = *app.configScreen;
  int32_t& sub = SubState(app);
  // sub is a reference that a click may change. Comparing it with this copy later tells whether
  // the page is still running.
  const int32_t running = sub;
  int32_t clicked = app.UpdateButtons();
  const int32_t hovered = app.buttons.GetHoverId();
  // The hint is rebuilt when the hovered control changes, not in every frame; -1 leaves it
  // cleared.
  if (hovered != c.lastHover) {
    c.lastHover = hovered;
    app.ClearConfigHint();
    if (hovered != -1) app.ShowConfigHint(hovered);
  }
  // Replaces any button clicked in the same frame, so closing wins.
  if (app.input().Released(kInputRight) || app.input().Pressed(kInputCancel)) clicked = kClose;
  if (app.input().Pressed(kInputUpKey)) MoveFocus(app, -1);
  if (app.input().Pressed(kInputDownKey)) MoveFocus(app, 1);
  // Returns before the click is handled, so a click in this frame is dropped.
  if (app.input().Pressed(kInputBoss)) {
    app.PushGameStage(kStageBossKey);
    return;
  }
  bool handled = false;
  if (clicked != -1) handled = ClickCommon(app, clicked) || ClickPageControl(app, clicked);
  // A press that a control took, or that already led to another step, must not start a drag as
  // well.
  if (!handled && sub == running && StartSliderDrag(app))
    sub = c.page == kText ? kConfigTextDrag : kConfigSoundDrag;
  // Skipped once a click has chosen another step, such as leaving or a page set-up.
  if (c.page == kText && (sub == running || sub == kConfigTextDrag)) StepTextPreview(app);
}

void RunDrag(CQuillon& app) {
  ConfigScreenState& c = *app.configScreen;
  // Copied because dragSlider is cleared on release while the slider still has to be redrawn.
  const int32_t slider = c.dragSlider;
  if (slider >= 0 && slider < kConfigSliderCount)
    app.SetConfigSliderValue(slider, app.input().CursorX());
  // The value was already taken from the cursor above, so the position at the moment of release
  // counts too.
  if (!app.input().Held(kInputLeft | kInputTouch)) {
    c.dragSlider = -1;
    // With dragSlider now -1, this redraw gives the knob its ordinary picture back.
    if (slider >= 0 && slider < kConfigSliderCount) ShowSliderValue(app, slider);
    app.ClearConfigHint();
    SubState(app) = ConfigPageRunning(c.page);
  }
  // The preview reads its speeds from the settings, so it follows a slider while that is being
  // dragged.
  if (c.page == kText) StepTextPreview(app);
}

void ResetToDefaults(CQuillon& app) {
  app.ResetConfigValues();
  app.sound().PlayBGM(app.game.bgmId);
  RebuildFonts(app);
  // Setting the page up again redraws its options, switches and sliders from the reset values.
  SubState(app) = ConfigPageSetUp(app.configScreen->page);
}

// What both ways out let go of: the hint, the context, the settings written, the sprites.
void LetGo(CQuillon& app) {
  ConfigScreenState& c = *app.configScreen;
  app.ClearConfigHint();
  // Cleared after the pop, so a further call cannot take away a context that belongs to another
  // screen.
  if (c.contextPushed) app.buttons.Pop();
  c.contextPushed = false;
  app.buttons.SetEnabled(false);
  // Leave sets a changed face before it calls LetGo, so the settings are written after that.
  app.saves().WriteSystemData();
  app.ReleaseConfigMarks();
  FreeSliderSprites(app);
  FreeConfigTextPage(app);
  app.ReleaseSprite(&c.pageSprite, kLayer);
  app.ReleaseSprite(&c.fontNameSprite, kLayer);
  app.ReleaseSprite(&c.previewWindowSprite, kLayer);
  app.ReleaseSprite(&c.previewTextSprite, kLayer);
  app.ReleaseSprite(&c.previewShadowSprite, kLayer);
}

void RestoreMessageWindowSizes(CQuillon& app) {
  app.loaders().LoadImageSlot("MesChip.kg", kMessageChipSlot, nullptr);
  // A size of 28 gives heights 14, 28 and 56; an odd 27 gives 13, 27 and 54, as the half is
  // rounded down.
  const int32_t size = app.currentLanguage ? app.currentLanguage->fontsize : 28;
  app.messageWindow.sizeHeight[0] = size / 2;
  app.messageWindow.sizeHeight[1] = size;
  app.messageWindow.sizeHeight[2] = size * 2;
}

void Leave(CQuillon& app) {
  ConfigScreenState& c = *app.configScreen;
  // A reference to the entry copy, so c.entryCopy has to stay untouched until the tables are
  // compared below.
  const SystemData& before = c.entryCopy;
  const SystemData& now = app.system;
  if (const char* face = CurrentFace(app)) {
    // The length limit keeps the comparison inside the fixed-size field.
    const bool faceChanged =
        std::strncmp(face, before.messageFontFace, sizeof before.messageFontFace) != 0;
    if (faceChanged || now.antialias != before.antialias || now.textShadow != before.textShadow ||
        now.textEdge != before.textEdge)
      app.fontMaker().SetMessageFace(face, true);
  }
  LetGo(app);

  const TableSelectionChange tables = CompareTableSelections(before, now);
  // The tables are loaded first, so that the background and the music, asked for again by the same
  // ids, are found through the new ones.
  if (tables.any) {
    app.tables().LoadTables();
    if (tables.images && app.game.backgroundId != -1)
      app.loaders().LoadCG(app.game.backgroundId, 0);
    if (tables.bgm && app.game.bgmId != -1) {
      app.sound().StopBGM();
      app.sound().PlayBGM(app.game.bgmId);
    }
  }
  RestoreMessageWindowSizes(app);
  if (c.savedSeLoop != -1) app.sound().PlaySELoop(c.savedSeLoop);
  app.sound().PlayBGCV(c.savedBgcv, true);

  // Comes after the last use of face, which points into this list.
  app.configFonts->Empty();
  c.hints.Clear();
  app.layerFlags[kLayerCharacter] = 0;

  // Reset before the stage changes, so the next visit begins with Enter again.
  SubState(app) = kConfigEnter;
  if (c.leaveTo == 0) app.PopGameStage();
  else app.SetGameStage(c.leaveTo);
  app.SetDrawPaused(true);
}

// Shares LetGo with Leave but compares no settings and restores no sounds, as the game state is
// reset.
void ToTitle(CQuillon& app) {
  LetGo(app);
  app.loaders().LoadImageSlot("MesChip.kg", kMessageChipSlot, nullptr);
  app.configFonts->Empty();
  app.configScreen->hints.Clear();
  app.ResetGameState();
  app.SetGameStage(kStageTitle);
  // Puts these three stages back to step 0, whatever step they had reached.
  for (int32_t stage : {kStageTitle, kStageConfig, kStagePopup}) app.game.subState[stage] = 0;
}

}  // namespace

bool CQuillon::LoadConfigHints() {
  CKMString text;
  // On failure the hints stay as they were; SetUp ignores the result, so the screen opens all the
  // same.
  if (!LoadHintText(*this, text)) return false;
  configScreen->hints.Parse(text.GetString() ? text.GetString() : "");
  return true;
}

void CQuillon::ClearConfigHint() {
  for (int32_t& h : configScreen->hintSprites) ReleaseSprite(&h, kLayer);
}

void CQuillon::ShowConfigHint(int32_t id) {
  ConfigScreenState& c = *configScreen;
  // The same sprite indices are used again for the new lines, so the old ones are released first.
  ClearConfigHint();
  // The key is made from page and id together, as pages use the same ids for different controls.
  ShowHintLines(*this, c.hintSprites, c.hints.Get(ConfigHintKey(c.page, id)));
}

bool CQuillon::BeginConfigSliderDrag(int32_t slider) {
  ConfigScreenState& c = *configScreen;
  // One drag at a time: a slider is refused while another is held.
  if (slider < 0 || slider >= kConfigSliderCount || c.dragSlider != -1) return false;
  const plat::Rect& t = kConfigSliders[slider].track;
  const int32_t x = input().CursorX(), y = input().CursorY();
  // The track is widened by 9 pixels at both ends, so a knob at an end can be gripped. A track
  // from 100 to 200 takes x from 91 to 208.
  if (x < t.left - 9 || x >= t.right + 9 || y < t.top || y >= t.bottom) return false;
  // Asks for a new press, so a button already held while the pointer moves onto the track starts
  // nothing.
  if (!input().Pressed(kInputLeft | kInputTouch)) return false;
  c.dragSlider = slider;
  ShowSliderValue(*this, slider);
  return true;
}

void CQuillon::SetConfigSliderValue(int32_t slider, int32_t x) {
  if (slider < 0 || slider >= kConfigSliderCount) return;
  // x is the raw cursor position, which may lie beyond the track during a drag.
  WriteSetting(system, kConfigSliders[slider].offset, SettingWidth::kInt,
               ConfigSliderValue(slider, x));
  // Called after the write, so the volume setter finds the new value in the settings.
  if (kConfigSliders[slider].page == kSound) ApplyConfigSoundSlider(*this, slider);
  ShowSliderValue(*this, slider);
}

void CQuillon::RunConfigStage() {
  // The steps called below change this same value, and what they set runs at the next call.
  int32_t& s = SubState(*this);
  switch (s) {
    case kConfigEnter:
      Enter(*this);
      break;
    case kConfigSetUp:
      SetUp(*this);
      break;
    case 100:
    case 200:
    case 300:
    case 400:
      SetUpPage(*this);
      break;
    case 150:
    case 250:
    case 350:
    case 450:
      RunPage(*this);
      break;
    case kConfigTextDrag:
    case kConfigSoundDrag:
      RunDrag(*this);
      break;
    case kConfigDefaultAsk:
      OpenQuery(kQueryConfirm, kQuestionDefaults);
      s = kConfigDefaultAnswer;
      break;
    case kConfigDefaultAnswer:
      // Answer 0 returns to the page, which is set up anew; any other answer goes on to the reset.
      s = GetQueryResult() == 0 ? ConfigPageSetUp(configScreen->page) : kConfigDefaultReset;
      break;
    case kConfigDefaultReset:
      ResetToDefaults(*this);
      break;
    case kConfigLeave:
      Leave(*this);
      break;
    case kConfigTitleAnswer:
      s = GetQueryResult() == 0 ? ConfigPageSetUp(configScreen->page) : kConfigToTitle;
      break;
    case kConfigToTitle:
      ToTitle(*this);
      break;
    default:
      break;
  }
}

void AttachConfigScreen(CQuillon& app) {
  // The handler keeps a reference to app, so app must outlive it.
  app.services.stageHandlers[kStageConfig] = [&app] { app.RunConfigStage(); };
}
