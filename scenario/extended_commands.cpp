// The sub-operations of the extended command, one function for each group they act on.
#include "scenario/extended_commands.h"

#include <cstdio>
#include <optional>

#include "app/image_slots.h"
#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/util.h"
#include "scenario/interpreter_state.h"
#include "scenario/particles.h"
#include "scenario/screen_effects.h"
#include "scenario/script_opcodes.h"
#include "scenario/status_bar.h"

namespace {

using X = ExtendedOp;

constexpr uint32_t kAuraPeriod = 60;
// Bounds the script's own index; a system flag number outside 0 to 999 is ignored for both reading
// and writing.
constexpr int32_t kSystemFlagCount = 1000;
constexpr int32_t kPresetChoiceCount = 8;
// The character-effect marks of the game state, bits that a loaded game restores; a character
// may shake and glow at once.
constexpr int32_t kMarkVibration = 0x1;
constexpr int32_t kMarkAura = 0x2;

// Script numbers reach GetFlag and SetFlag only after this check where the script itself names the
// flag.
bool InFlagRange(int32_t b) { return b >= 0 && b < kScriptFlagCount; }

// The box of a literal text with one number.
void ShowLiteral(CQuillon& app, const char* format, int32_t value) {
  char text[256];
  // The format must hold exactly one %d; a text longer than 255 bytes is cut.
  std::snprintf(text, sizeof text, format, value);
  app.errors().Show(text);
}

// The slot of a sub-operation on a standing character, or -1 after its report.
int StandingSlotOrReport(CQuillon& app, X subOperation, int32_t b) {
  // Each operation reports a missing character with its own message, and the caller then has to
  // give up on -1.
  const int slot = FindStandingSlot(app, b);
  if (slot >= 0) return slot;
  switch (subOperation) {
    case X::kVibrateOn:
      app.errors().ShowByKey("scrKGVibeOnNoKG");
      break;
    case X::kVibrateOff:
      app.errors().ShowByKey("scrKGVibeOffNoKG");
      break;
    case X::kJolt:
      app.errors().ShowByKey("scrKGVVibeNoKG");
      break;
    case X::kLongJolt:
      app.errors().ShowByKey("scrKGVVibe2NoKG");
      break;
    case X::kFadeOutCharacter:
      app.errors().Show("指定位置には立ちキャラがありません");
      break;
    case X::kKnockOut:
      app.errors().ShowByKey("scrKGKONoKG");
      break;
    default:
      app.errors().ShowByKey("scrNoKGDesignatedPos");
      break;
  }
  return -1;
}

// Replaces whatever transition the slot had and restarts its clock: at tick 1000 with 20 frames it
// runs to tick 1020.
void StartMotion(CQuillon& app, int slot, int32_t kind, int32_t frames) {
  KGSlot& s = app.standing().Slots()[slot];
  s.transition = kind;
  s.startFrame = app.tick;
  s.endFrame = app.tick + uint32_t(frames);
}

void StandingEffect(CQuillon& app, X subOperation, int32_t b) {
  const int i = StandingSlotOrReport(app, subOperation, b);
  if (i < 0) return;
  KGSlot& s = app.standing().Slots()[i];
  switch (subOperation) {
    case X::kVibrateOn:
      s.shake = 1;
      // The slot drives the running effect, while the mark in the game state lets a load bring it
      // back, so both have to change together.
      app.game.kgFlags[i] |= kMarkVibration;
      break;
    case X::kVibrateOff:
      s.shake = 0;
      // Clears one bit and keeps the other: marks 0x3 become 0x2, and the glow goes on.
      app.game.kgFlags[i] &= ~kMarkVibration;
      break;
    case X::kJolt:
      StartMotion(app, i, 1, app.standing().ScaleForQuickEffects(20));
      break;
    case X::kLongJolt:
      StartMotion(app, i, 2, app.standing().ScaleForQuickEffects(30));
      break;
    case X::kFadeOutCharacter:
      // A pending change keeps its frames: the character fades out while it still moves.
      if (s.targetPosition == -1) {
        StartMotion(app, i, kTransitionFadeOut, 30);
      } else {
        s.transition = kTransitionFadeOut;
      }
      break;
    case X::kKnockOut:
      StartMotion(app, i, kTransitionFall, 60);
      break;
    case X::kAuraOn:
      s.glow = 1;
      s.glowStart = app.tick;
      s.glowPeriod = kAuraPeriod;
      app.game.kgFlags[i] |= kMarkAura;
      app.loaders().LoadImageSlot("kiaiyuge.kg", kAuraImageSlot, nullptr);
      app.loaders().LoadImageSlot("kiaiyuge_mask.kg", kGlowMaskSlot, nullptr);
      break;
    case X::kAuraOff: {
      if (!s.glow) {
        app.errors().ShowByKey("scrKGFXNoFX");
        break;
      }
      s.glow = 0;
      app.game.kgFlags[i] &= ~kMarkAura;
      // The pictures are the aura of every glowing character: they go with the last one.
      bool stillGlowing = false;
      // This slot's glow is already off here, so the loop finds only other characters. A slot not
      // in use doesn't count, even if its glow is still set.
      for (const KGSlot& k : app.standing().Slots())
        stillGlowing = stillGlowing || (k.used && k.glow);
      if (stillGlowing) break;
      // The draw thread may still be using the pictures; the wait yields the DrawIdle that access
      // to the slots requires.
      const DrawIdle idle = app.WaitForDrawThread();
      app.images.At(idle, kAuraImageSlot).Release();
      app.images.At(idle, kGlowMaskSlot).Release();
      break;
    }
    default:
      break;
  }
}

void Decoration(CQuillon& app, X subOperation, int32_t b, int32_t a) {
  static const char* const kField[] = {"", "(offsetx)", "(offsety)", "(scale)", "(rotation)"};
  // The distance from kDecoration indexes kField, so the five decoration operations must stay
  // consecutive and in that order: 0 is the decoration itself, 1 the x offset, 4 the rotation.
  const int field = int(subOperation) - int(X::kDecoration);
  const int i = FindStandingSlot(app, b);
  if (i < 0) {
    char format[160];
    // Formatted in two passes: this one inserts the field name and turns %%d into %d, which
    // ShowLiteral then fills with the position.
    std::snprintf(format, sizeof format, "立ちキャラ飾り%s: 指定位置には立ちキャラがありません(%%d)",
                  kField[field]);
    ShowLiteral(app, format, b);
    return;
  }
  KGSlot& s = app.standing().Slots()[i];
  if (field == 0) {
    // An argument of -1 removes the decoration. Each standing slot has a decoration picture slot
    // of its own, so the others keep theirs.
    if (a == -1) {
      s.decoId = -1;
      app.images.At(app.WaitForDrawThread(), size_t(kDecorationImageSlot + i)).Release();
      return;
    }
    // Looked up before anything changes, so an unknown number leaves the present decoration as it
    // was.
    const DecorationDef* d = FindDecoration(app.decorations, a);
    if (!d) {
      ShowLiteral(app, "立ちキャラ飾り: 指定の飾りが見つかりません(%d)", a);
      return;
    }
    s.decoId = d->id;
    // The definition supplies the starting placement. Naming a decoration again therefore discards
    // offsets, scale and angle set by the other operations.
    s.decoOffsetX = d->offsetx;
    s.decoOffsetY = d->offsety;
    s.decoScale = d->scale;
    s.decoAngle = d->angle;
    s.decoAnchor = d->anchor;
    app.standing().LoadDecorationImage(i, a);
    return;
  }
  // The remaining operations adjust a decoration that is already there; without one they report
  // and stop.
  if (s.decoId == -1) {
    char format[160];
    std::snprintf(format, sizeof format, "立ちキャラ飾り%s: 指定位置には飾りがありません(%%d)",
                  kField[field]);
    ShowLiteral(app, format, b);
    return;
  }
  switch (subOperation) {
    case X::kDecorationX: s.decoOffsetX = a; break;
    case X::kDecorationY: s.decoOffsetY = a; break;
    // The script gives the scale in thousandths: 1500 becomes 1.5.
    case X::kDecorationScale: s.decoScale = float(a / 1000.0); break;
    default: s.decoAngle = a; break;
  }
}

void ShowWindowButtonsBySetting(CQuillon& app) {
  // The player's setting decides here, so showing the window again need not bring its buttons
  // back.
  const bool always = app.system.messageButtonsShown != 0;
  app.buttons.SetEnabled(always);
  app.messageWindow.buttonsShown = always ? 1 : 0;
}

void StartDateChange(CQuillon& app, X subOperation, int32_t b) {
  const DateChangeDates d = ExtendedDateChange(app.game.flags[kFlagMonth],
                                               app.game.flags[kFlagDay], int32_t(subOperation), b);
  // Without the interlude there is no stage to push: the date stays.
  if (!app.services.setDateChange) return;
  // The date is handed over before the push because the page reads it in its first step.
  app.services.setDateChange(d.to, d.from);
  app.PushGameStage(kStageDateChange);
}

// The replay of a scene ends here, back on the screen that started it.
CommandFlow EndReplay(CQuillon& app) {
  app.ClearMessageText();
  app.SetMessageLayerVisible(true);
  ShowWindowButtonsBySetting(app);
  // The interpreter's sub-state returns to its entry, so a later run doesn't resume in the middle
  // of this script.
  app.game.subState[kStageScript] = 0;
  app.buttons.Pop();
  app.PopGameStage();
  app.SetDrawPaused(true);
  // With the preset mode cleared, a further end-of-replay operation does nothing. Auto and skip
  // are switched off too, so neither carries over from the replay.
  app.presetChoices = 0;
  app.noQuickSave = 0;
  app.replayMode = 0;
  app.autoMode = 0;
  app.skipMode = 0;
  return CommandFlow::kStop;
}

// A replay that goes on as a normal game from here.
void LeavePresetMode(CQuillon& app) {
  app.presetChoices = 0;
  app.noQuickSave = 0;
  app.replayMode = 0;
  // Unlike EndReplay, this keeps the stage and the script running. The replay's buttons come off
  // the stack before the message buttons are set.
  app.restartAtRouteEnd = 1;
  app.buttons.Pop();
  app.SetMessageButtons();
}

}  // namespace

// Searches the saved game state rather than the drawing slots. An image of -1 marks an empty
// place, whose old position must not match; the lowest matching slot wins.
int FindStandingSlot(const CQuillon& app, int32_t position) {
  for (int i = 0; i < kKGSlotCount; ++i)
    if (app.game.kgImage[i] != -1 && app.game.kgPosition[i] == position) return i;
  return -1;
}

DateChangeDates ExtendedDateChange(int32_t month, int32_t day, int32_t subOperation, int32_t b) {
  const int64_t old = int64_t(month) * 100 + day;
  // kChangeDate takes b as the new MMDD, any other operation adds it: 7 and 30 with b = 3 gives
  // 733, which is left to the normalisation. The sum is made in 64 bits so that a large b cannot
  // overflow.
  const int64_t next = subOperation == int32_t(X::kChangeDate) ? b : old + b;
  auto clamp = [](int64_t v) {
    // Beyond 8999 is "no date" to the normalisation, whatever the size.
    return int32_t(v > 9000 ? 9000 : v < -9000000 ? -9000000 : v);
  };
  // Both dates are clamped first, so that they fit 32 bits before they are normalised.
  return {NormalizeMonthDay(clamp(old)), NormalizeMonthDay(clamp(next))};
}

namespace {

// One sub-operation's numbers; B and A are plain numbers, never flags.
struct Extended {
  X op;
  int32_t b, a;
};

// Each group runs the sub-operations it owns and says how the batch goes on; nullopt for a
// sub-operation of another group.
using Group = std::optional<CommandFlow> (*)(CQuillon& app, const Extended& x);

// The auto and skip switches, random numbers, the system flags and the route check.
std::optional<CommandFlow> PlayAndFlags(CQuillon& app, const Extended& x) {
  const int32_t b = x.b;
  switch (x.op) {
    case X::kRandom: {
      const int32_t r = int32_t(Random() & 0xFFFF);
      // A positive b gives 0 to b - 1; zero or a negative b gives the raw number, 0 to 65535, and
      // avoids a division by zero.
      app.SetAccumulator(b > 0 ? r % b : r);
      break;
    }
    case X::kAutoSkipOff:
      // 0 switches both off, 1 only skip, 2 only auto. Another value changes neither, though the
      // buttons are still refreshed.
      if (b == 0) {
        app.autoMode = 0;
        app.skipMode = 0;
      } else if (b == 1) {
        app.skipMode = 0;
      } else if (b == 2) {
        app.autoMode = 0;
      }
      app.UpdateThumbButtons();
      break;
    case X::kStoreAutoSkip:
      // Packs both modes into one flag, auto as 2 and skip as 1, so both together store 3.
      // kRestoreAutoSkip unpacks the same bits.
      if (InFlagRange(b)) app.SetFlag(b, (app.autoMode ? 2 : 0) + (app.skipMode ? 1 : 0));
      break;
    case X::kRestoreAutoSkip:
      if (InFlagRange(b)) {
        const int32_t v = app.GetFlag(b);
        app.skipMode = (v & 1) ? 1 : 0;
        app.autoMode = (v & 2) ? 1 : 0;
        app.UpdateThumbButtons();
      }
      break;
    case X::kSetSystemFlag:
      if (b >= 0 && b < kSystemFlagCount) app.persistent.systemFlags[size_t(b)] = 1;
      break;
    case X::kGetSystemFlag:
      // An index out of range leaves the accumulator with its previous value.
      if (b >= 0 && b < kSystemFlagCount) app.SetAccumulator(app.persistent.systemFlags[size_t(b)]);
      break;
    case X::kCheckRoutes:
    case X::kCheckRoutes2: {
      bool all = true;
      // Every route flag must be exactly 1. The answer goes to the accumulator first and is then
      // copied from there into two script flags.
      for (int32_t i = 0; i < kSystemFlagRouteCount; ++i)
        all = all && app.persistent.systemFlags[size_t(kSystemFlagFirstRoute + i)] == 1;
      app.SetAccumulator(all ? 1 : 0);
      app.SetFlag(kFlagAllRoutes, app.game.accumulator);
      app.SetFlag(kFlagLastRouteSeen, app.game.accumulator);
      return CommandFlow::kContinue;
    }
    default:
      return std::nullopt;
  }
  return CommandFlow::kEndBatch;
}

// The replay of a scene: its preset choices and its end.
std::optional<CommandFlow> Replay(CQuillon& app, const Extended& x) {
  switch (x.op) {
    case X::kEndReplay:
      // In a normal game the operation does nothing and the batch runs on, so a scene can carry it
      // for both uses.
      if (!app.presetChoices) return CommandFlow::kContinue;
      return EndReplay(app);
    case X::kPresetChoice:
      if (x.b >= 0 && x.b < kPresetChoiceCount) app.presetChoiceList[x.b] = x.a;
      break;
    case X::kLeavePreset:
      if (app.presetChoices) LeavePresetMode(app);
      break;
    default:
      return std::nullopt;
  }
  return CommandFlow::kEndBatch;
}

// The scene effects: particles, waves, special effects, bullets, spotlights and the viewport.
std::optional<CommandFlow> Effects(CQuillon& app, const Extended& x) {
  const int32_t b = x.b, a = x.a;
  const int32_t op = int32_t(x.op);
  switch (x.op) {
    case X::kStartStars: ParticlesOf(app).StartStars(b); break;
    case X::kStopStars: ParticlesOf(app).StopStars(); break;
    case X::kStartPetals: ParticlesOf(app).StartPetals(0); break;
    case X::kStopPetals: ParticlesOf(app).StopPetals(); break;
    case X::kStartWave:
      EffectsOf(app).StartWave(b);
      break;
    case X::kStopSceneEffect:
    case X::kStopSpecialEffect: app.StopSceneEffect(); break;
    case X::kSpecialEffectCycling:
      // Numbers outside 0 to 99 are ignored without a report. The last argument is all that
      // separates the cycling form from the still one.
      if (b >= 0 && b <= 99) EffectsOf(app).StartSpecialEffect(b, 1);
      break;
    case X::kSpecialEffectStill:
      if (b >= 0 && b <= 99) EffectsOf(app).StartSpecialEffect(b, 0);
      break;
    case X::kStartBullet:
      EffectsOf(app).StartBullet(b);
      break;
    case X::kSpotlight0: case X::kSpotlight1: case X::kSpotlight2: case X::kSpotlight3:
      // The distance from the first enumerator is the light's number, 0 to 3, so each group of
      // four must stay consecutive. The Alt group makes the same call; the variant group passes 1
      // as its second argument.
      EffectsOf(app).StartSpotlight(op - int32_t(X::kSpotlight0), 0, b, a);
      break;
    case X::kSpotlightAlt0: case X::kSpotlightAlt1: case X::kSpotlightAlt2:
    case X::kSpotlightAlt3:
      EffectsOf(app).StartSpotlight(op - int32_t(X::kSpotlightAlt0), 0, b, a);
      break;
    case X::kVariantSpotlight0: case X::kVariantSpotlight1: case X::kVariantSpotlight2:
    case X::kVariantSpotlight3:
      EffectsOf(app).StartSpotlight(op - int32_t(X::kVariantSpotlight0), 1, b, a);
      break;
    case X::kViewport:
      // The batch is marked only when the call succeeds, so a refused viewport does not count as
      // set.
      if (app.viewports().SetByFlag(b)) app.scriptBatch->viewportSet = true;
      break;
    case X::kAnimateViewport:
      if (app.viewports().AnimateByFlag(b, a)) app.scriptBatch->viewportSet = true;
      break;
    default:
      return std::nullopt;
  }
  return CommandFlow::kEndBatch;
}

// The standing characters: clearing them, their motions and glow, and their decorations.
std::optional<CommandFlow> StandingCharacters(CQuillon& app, const Extended& x) {
  switch (x.op) {
    case X::kClearCharacters:
      for (int i = 0; i < kKGSlotCount; ++i) app.standing().ClearKGSlot(i);
      break;
    case X::kVibrateOn: case X::kVibrateOff: case X::kJolt: case X::kLongJolt:
    case X::kFadeOutCharacter: case X::kKnockOut: case X::kAuraOn: case X::kAuraOff:
      StandingEffect(app, x.op, x.b);
      break;
    case X::kDecoration: case X::kDecorationX: case X::kDecorationY: case X::kDecorationScale:
    case X::kDecorationRotation:
      Decoration(app, x.op, x.b, x.a);
      break;
    default:
      return std::nullopt;
  }
  return CommandFlow::kEndBatch;
}

// The cut-in animation, waited for in its own sub-state.
std::optional<CommandFlow> CutIns(CQuillon& app, const Extended& x) {
  if (x.op != X::kCutInAnimation) return std::nullopt;
  // The start's result is not used here. The step that follows at once applies the first keyframes
  // in this same frame, and the sub-state then makes the interpreter wait while the batch stops.
  if (app.services.startCutInAnimation) app.services.startCutInAnimation(x.b, x.a);
  CallService(app.services.stepCutInAnimation);
  app.game.subState[kStageScript] = kScriptCutInWait;
  return CommandFlow::kStop;
}

std::optional<CommandFlow> Sound(CQuillon& app, const Extended& x) {
  switch (x.op) {
    case X::kStopVoice:
      app.sound().StopCV();
      break;
    case X::kStopBGCV:
      app.sound().StopBGCV();
      break;
    case X::kCharacterVoice:
      app.sound().PlayCV(x.b, x.a, false);
      break;
    default:
      return std::nullopt;
  }
  return CommandFlow::kEndBatch;
}

// The message window's visibility and modes, the count mark, the date and the status bar.
std::optional<CommandFlow> Window(CQuillon& app, const Extended& x) {
  const int32_t b = x.b;
  switch (x.op) {
    case X::kHideMessageWindow:
      app.ClearMessageText();
      app.SetMessageLayerVisible(false);
      app.buttons.SetEnabled(false);
      app.messageWindow.buttonsShown = 0;
      // The page end keeps the buttons away until the script shows the window again.
      app.messageWindow.buttonsLocked = 1;
      app.messageWindow.scriptHidden = 1;
      // Hiding and showing the window let the batch go on, unlike most operations of this group,
      // which end it.
      return CommandFlow::kContinue;
    case X::kShowMessageWindow:
      app.ClearMessageText();
      app.SetMessageLayerVisible(true);
      app.messageWindow.buttonsLocked = 0;
      app.messageWindow.scriptHidden = 0;
      ShowWindowButtonsBySetting(app);
      return CommandFlow::kContinue;
    case X::kNovelMode:
      // The old page is cleared in both directions. A nonzero b also becomes the text mode, and
      // the novel text is reset only when the mode is switched on.
      app.ClearNovelText();
      app.lineContinues = 0;
      if (b == 0) {
        app.game.novelMode = 0;
      } else {
        app.game.novelMode = 1;
        app.textMode = b;
        app.ResetNovelText();
      }
      return CommandFlow::kContinue;
    case X::kClearNovelPage:
      app.ClearNovelText();
      app.ResetNovelText();
      app.lineContinues = 0;
      return CommandFlow::kContinue;
    case X::kNovelContinue:
      // Switches novel mode on without clearing the page, so the text already there stays.
      app.game.novelMode = 1;
      app.lineContinues = 1;
      return CommandFlow::kContinue;
    case X::kCounterMark: app.game.windowValue = b; break;
    case X::kChangeDate: case X::kAdvanceDate: StartDateChange(app, x.op, b); break;
    case X::kSetPlace: app.SetStatusPlace(b); break;
    case X::kSetTimeOfDay: app.SetStatusTime(b); break;
    case X::kMessageStyle:
      // Only 0 to 3 are accepted; another number is reported and the flag keeps its old style.
      if (b >= 0 && b <= 3) {
        app.game.flags[kFlagMessageStyle] = b;
        if (app.game.flags[kFlagStatusBar]) app.ShowStatusBar(true);
        app.ApplyMessageStyle();
      } else {
        app.errors().ShowByKey("scrInvalidMsgType", b);
      }
      break;
    case X::kWindowNotice: app.ShowWindowNotice(); break;
    case X::kExtraButton:
      if (b == 0 || b == 1) {
        app.game.flags[kFlagExtraButton] = b;
        app.ShowExtraMessageButton(b == 1);
      } else {
        app.errors().ShowByKey("scrInvalidParamC76", b);
      }
      break;
    default:
      return std::nullopt;
  }
  return CommandFlow::kEndBatch;
}

// A new operation has to be handled in one of these groups, or it ends the batch without any
// effect or report.
constexpr Group kGroups[] = {&PlayAndFlags, &Replay,  &Effects, &StandingCharacters,
                             &CutIns,       &Sound,   &Window};

}  // namespace

// Offers the operation to each group in turn and takes the first answer that isn't nullopt. valueB
// becomes b and valueA becomes a, the order in which the groups read them. The cast is unchecked,
// so a number without an enumerator simply falls through every group's default.
CommandFlow ExtendedCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  const Extended x{X(c.argument), c.valueB, c.valueA};
  for (Group group : kGroups)
    if (std::optional<CommandFlow> flow = group(app, x)) return *flow;
  return CommandFlow::kEndBatch;  // Nothing and every unknown sub-operation: nothing
}
