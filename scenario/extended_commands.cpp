// The sub-operations of opcode 20.
#include "scenario/extended_commands.h"

#include <cstdio>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/util.h"
#include "scenario/status_bar.h"

namespace {

constexpr int32_t kStageDateChange = 15;
constexpr int32_t kAuraMaskSlot = 13;
constexpr uint32_t kAuraPeriod = 60;
constexpr int32_t kSystemFlagCount = 1000;
constexpr int32_t kPresetChoiceCount = 8;
// The character-effect marks of the game state, bits that a loaded game restores; a character
// may shake and glow at once.
constexpr int32_t kMarkVibration = 0x1;
constexpr int32_t kMarkAura = 0x2;

bool InFlagRange(int32_t b) { return b >= 0 && b < kScriptFlagCount; }

// The box of a literal text with one number.
void ShowLiteral(CQuillon& app, const char* format, int32_t value) {
  char text[256];
  std::snprintf(text, sizeof text, format, value);
  app.ShowSystemError(text);
}

// The slot of a sub-operation on a standing character, or -1 after its report.
int StandingSlotOrReport(CQuillon& app, int32_t subOperation, int32_t b) {
  const int slot = FindStandingSlot(app, b);
  if (slot >= 0) return slot;
  switch (subOperation) {
    case 40: app.ShowSystemErrorByKey("scrKGVibeOnNoKG"); break;
    case 41: app.ShowSystemErrorByKey("scrKGVibeOffNoKG"); break;
    case 42: app.ShowSystemErrorByKey("scrKGVVibeNoKG"); break;
    case 43: app.ShowSystemErrorByKey("scrKGVVibe2NoKG"); break;
    case 44: app.ShowSystemError("指定位置には立ちキャラがありません"); break;
    case 45: app.ShowSystemErrorByKey("scrKGKONoKG"); break;
    default: app.ShowSystemErrorByKey("scrNoKGDesignatedPos"); break;
  }
  return -1;
}

void StartMotion(CQuillon& app, int slot, int32_t kind, int32_t frames) {
  KGSlot& s = app.kgSlots[slot];
  s.transition = kind;
  s.startFrame = app.tick;
  s.endFrame = app.tick + uint32_t(frames);
}

void StandingEffect(CQuillon& app, int32_t subOperation, int32_t b) {
  const int i = StandingSlotOrReport(app, subOperation, b);
  if (i < 0) return;
  KGSlot& s = app.kgSlots[i];
  switch (subOperation) {
    case 40:
      s.shake = 1;
      app.game.kgFlags[i] |= kMarkVibration;
      break;
    case 41:
      s.shake = 0;
      app.game.kgFlags[i] &= ~kMarkVibration;
      break;
    case 42:
      StartMotion(app, i, 1, app.ScaleForQuickEffects(20));
      break;
    case 43:
      StartMotion(app, i, 2, app.ScaleForQuickEffects(30));
      break;
    case 44:
      // A pending change keeps its frames: the character fades out while it still moves.
      if (s.targetPosition == -1) {
        StartMotion(app, i, kTransitionFadeOut, 30);
      } else {
        s.transition = kTransitionFadeOut;
      }
      break;
    case 45:
      StartMotion(app, i, kTransitionFall, 60);
      break;
    case 46:
      s.glow = 1;
      s.glowStart = app.tick;
      s.glowPeriod = kAuraPeriod;
      app.game.kgFlags[i] |= kMarkAura;
      app.LoadImageSlot("kiaiyuge.kg", kEffectPictureSlot, nullptr);
      app.LoadImageSlot("kiaiyuge_mask.kg", kAuraMaskSlot, nullptr);
      break;
    case 47:
      if (!s.glow) {
        app.ShowSystemErrorByKey("scrKGFXNoFX");
        break;
      }
      s.glow = 0;
      app.game.kgFlags[i] &= ~kMarkAura;
      app.WaitForDrawThread();
      app.images[kEffectPictureSlot].Release();
      app.images[kAuraMaskSlot].Release();
      break;
    default:
      break;
  }
}

void Decoration(CQuillon& app, int32_t subOperation, int32_t b, int32_t a) {
  static const char* const kField[] = {"", "(offsetx)", "(offsety)", "(scale)", "(rotation)"};
  const int field = subOperation - 200;
  const int i = FindStandingSlot(app, b);
  if (i < 0) {
    char format[160];
    std::snprintf(format, sizeof format, "立ちキャラ飾り%s: 指定位置には立ちキャラがありません(%%d)",
                  kField[field]);
    ShowLiteral(app, format, b);
    return;
  }
  KGSlot& s = app.kgSlots[i];
  if (field == 0) {
    if (a == -1) {
      s.decoId = -1;
      app.WaitForDrawThread();
      app.images[kDecorationImageSlot + i].Release();
      return;
    }
    const DecorationDef* d = FindDecoration(app.decorations, a);
    if (!d) {
      ShowLiteral(app, "立ちキャラ飾り: 指定の飾りが見つかりません(%d)", a);
      return;
    }
    s.decoId = d->id;
    s.decoOffsetX = d->offsetx;
    s.decoOffsetY = d->offsety;
    s.decoScale = d->scale;
    s.decoAngle = d->angle;
    s.decoAnchor = d->anchor;
    app.WaitForDrawThread();
    app.LoadDecorationImage(i, a);
    return;
  }
  if (s.decoId == -1) {
    char format[160];
    std::snprintf(format, sizeof format, "立ちキャラ飾り%s: 指定位置には飾りがありません(%%d)",
                  kField[field]);
    ShowLiteral(app, format, b);
    return;
  }
  switch (field) {
    case 1: s.decoOffsetX = a; break;
    case 2: s.decoOffsetY = a; break;
    case 3: s.decoScale = float(a / 1000.0); break;
    default: s.decoAngle = a; break;
  }
}

void ShowWindowButtonsBySetting(CQuillon& app) {
  const bool always = app.system.messageButtonsShown != 0;
  app.buttons.SetEnabled(always);
  app.messageWindow.buttonsShown = always ? 1 : 0;
}

void StartDateChange(CQuillon& app, int32_t subOperation, int32_t b) {
  const DateChangeDates d = ExtendedDateChange(app.game.flags[kFlagMonth],
                                               app.game.flags[kFlagDay], subOperation, b);
  // Without the interlude there is no stage to push: the date stays.
  if (!app.services.setDateChange) return;
  app.services.setDateChange(d.to, d.from);
  app.PushGameStage(kStageDateChange);
}

// The replay of a scene ends here, back on the screen that started it.
CommandFlow EndReplay(CQuillon& app) {
  app.ClearMessageText();
  app.SetMessageLayerVisible(true);
  ShowWindowButtonsBySetting(app);
  app.game.subState[kStageScript] = 0;
  app.buttons.Pop();
  app.PopGameStage();
  app.SetDrawPaused(true);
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
  app.normalPlay = 1;
  app.WaitForDrawThread();
  app.buttons.Pop();
  app.SetMessageButtons();
}

}  // namespace

int FindStandingSlot(const CQuillon& app, int32_t position) {
  for (int i = 0; i < kKGSlotCount; ++i)
    if (app.game.kgImage[i] != -1 && app.game.kgPosition[i] == position) return i;
  return -1;
}

DateChangeDates ExtendedDateChange(int32_t month, int32_t day, int32_t subOperation, int32_t b) {
  const int64_t old = int64_t(month) * 100 + day;
  const int64_t next = subOperation == 70 ? b : old + b;
  auto clamp = [](int64_t v) {
    // Beyond 8999 is "no date" to the normalisation, whatever the size.
    return int32_t(v > 9000 ? 9000 : v < -9000000 ? -9000000 : v);
  };
  return {NormalizeMonthDay(clamp(old)), NormalizeMonthDay(clamp(next))};
}

CommandFlow ExtendedCommand(CQuillon& app, CScript&, const ScriptCommand& c) {
  const int32_t op = c.argument;
  const int32_t b = c.valueB;
  const int32_t a = c.valueA;
  switch (op) {
    case 10: {
      const int32_t r = int32_t(Random() & 0xFFFF);
      app.SetAccumulator(b > 0 ? r % b : r);
      break;
    }
    case 11:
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
    case 12:
      if (InFlagRange(b)) app.SetFlag(b, (app.autoMode ? 2 : 0) + (app.skipMode ? 1 : 0));
      break;
    case 13:
      if (InFlagRange(b)) {
        const int32_t v = app.GetFlag(b);
        app.skipMode = (v & 1) ? 1 : 0;
        app.autoMode = (v & 2) ? 1 : 0;
        app.UpdateThumbButtons();
      }
      break;
    case 21: app.StartStars(b); break;
    case 22: app.StopStars(); break;
    case 30:
      for (int i = 0; i < kKGSlotCount; ++i) app.ClearKGSlot(i);
      break;
    case 31: app.StopCV(); break;
    case 32: app.StopBGCV(); break;
    case 40: case 41: case 42: case 43: case 44: case 45: case 46: case 47:
      StandingEffect(app, op, b);
      break;
    case 50: app.StartPetals(0); break;
    case 51: app.StopPetals(); break;
    case 52: app.StartWave(b); break;
    case 53: case 57: app.StopSceneEffect(); break;
    case 55:
      if (app.services.startCutInAnimation) app.services.startCutInAnimation(b, a);
      CallService(app.services.stepCutInAnimation);
      app.game.subState[kStageScript] = kScriptCutInWait;
      return CommandFlow::kStop;
    case 56:
      if (b >= 0 && b <= 99) app.StartSpecialEffect(b, 1);
      break;
    case 58:
      if (b >= 0 && b <= 99) app.StartSpecialEffect(b, 0);
      break;
    case 59: app.StartBullet(b); break;
    case 60:
      app.ClearMessageText();
      app.SetMessageLayerVisible(false);
      app.buttons.SetEnabled(false);
      app.messageWindow.buttonsShown = 0;
      // The page end keeps the buttons away until the script shows the window again.
      app.messageWindow.buttonsLocked = 1;
      app.messageWindow.scriptHidden = 1;
      return CommandFlow::kContinue;
    case 61:
      app.ClearMessageText();
      app.SetMessageLayerVisible(true);
      app.messageWindow.buttonsLocked = 0;
      app.messageWindow.scriptHidden = 0;
      ShowWindowButtonsBySetting(app);
      return CommandFlow::kContinue;
    case 62:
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
    case 63:
      app.ClearNovelText();
      app.ResetNovelText();
      app.lineContinues = 0;
      return CommandFlow::kContinue;
    case 64:
      app.game.novelMode = 1;
      app.lineContinues = 1;
      return CommandFlow::kContinue;
    case 65: app.game.windowValue = b; break;
    case 70: case 71: StartDateChange(app, op, b); break;
    case 72: app.SetStatusPlace(b); break;
    case 73: app.SetStatusTime(b); break;
    case 74:
      if (b >= 0 && b <= 3) {
        app.game.flags[kFlagMessageStyle] = b;
        if (app.game.flags[kFlagStatusBar]) app.ShowStatusBar(true);
        app.ApplyMessageStyle();
      } else {
        app.ShowSystemErrorByKey("scrInvalidMsgType", b);
      }
      break;
    case 75: app.ShowWindowNotice(); break;
    case 76:
      if (b == 0 || b == 1) {
        app.game.flags[kFlagExtraButton] = b;
        app.ShowExtraMessageButton(b == 1);
      } else {
        app.ShowSystemErrorByKey("scrInvalidParamC76", b);
      }
      break;
    case 80: case 81: case 82: case 83: app.StartSpotlight(op - 80, 0, b, a); break;
    case 110: case 111: case 112: case 113: app.StartSpotlight(op - 110, 0, b, a); break;
    case 114: case 115: case 116: case 117: app.StartSpotlight(op - 114, 1, b, a); break;
    case 85:
      if (app.SetViewportByFlag(b)) app.scriptBatch.viewportSet = true;
      break;
    case 86:
      if (app.AnimateViewportByFlag(b, a)) app.scriptBatch.viewportSet = true;
      break;
    case 90:
      if (b >= 0 && b < kSystemFlagCount) app.persistent.systemFlags[size_t(b)] = 1;
      break;
    case 91:
      if (!app.presetChoices) return CommandFlow::kContinue;
      return EndReplay(app);
    case 92:
      if (b >= 0 && b < kPresetChoiceCount) app.presetChoiceList[b] = a;
      break;
    case 93:
      if (app.presetChoices) LeavePresetMode(app);
      break;
    case 94:
      if (b >= 0 && b < kSystemFlagCount) app.SetAccumulator(app.persistent.systemFlags[size_t(b)]);
      break;
    case 100: case 101: {
      bool all = true;
      for (int i = 0; i < 5; ++i) all = all && app.persistent.systemFlags[size_t(i)] == 1;
      app.SetAccumulator(all ? 1 : 0);
      app.SetFlag(5, app.game.accumulator);
      app.SetFlag(14, app.game.accumulator);
      return CommandFlow::kContinue;
    }
    case 200: case 201: case 202: case 203: case 204:
      Decoration(app, op, b, a);
      break;
    case 500: app.PlayCV(b, a, false); break;
    default:
      break;  // 120 and every unknown sub-operation: nothing
  }
  return CommandFlow::kEndBatch;
}
