// Looking ahead of the cursor for the pictures of the next commands.
#include "scenario/picture_lookahead.h"

#include <cstdio>
#include <cstring>

#include "app/game_state.h"
#include "app/quillon.h"
#include "app/script_flags.h"
#include "media/graphics/picture_loader.h"
#include "scenario/date_change.h"
#include "scenario/extended_commands.h"
#include "scenario/script.h"
#include "scenario/script_opcodes.h"

namespace {

// Pictures of the next commands held at once: enough for a part that changes its background
// at every effect, and few enough that pictures are not held long before they show. A command
// that loads more (the date page) has them all, as far as the loader keeps them.
constexpr size_t kPicturesAhead = 2;
constexpr size_t kPicturesHeld = CPictureLoader::kMaxPictures;
constexpr uint32_t kCommandsAhead = 256;
constexpr size_t kNameSize = 32;

// One picture a command loads when it runs: a background by its image id, a KG sheet of an
// image slot or a picture of the chip archive by its name.
struct Wanted {
  enum Kind { kBackground, kSheet, kChipPicture } kind = kBackground;
  int32_t id = -1;
  char name[kNameSize] = {};

  bool operator==(const Wanted& o) const {
    return kind == o.kind && (kind == kBackground ? id == o.id : std::strcmp(name, o.name) == 0);
  }
};

struct Ahead {
  Wanted wanted[kPicturesHeld];
  size_t found = 0;
  uint32_t scanned = 0;
  size_t limit = kPicturesAhead;

  bool Full() const { return found >= limit || scanned >= kCommandsAhead; }
  void Add(const Wanted& w) {
    if (found >= kPicturesHeld) return;
    for (size_t k = 0; k < found; ++k)
      if (wanted[k] == w) return;
    wanted[found++] = w;
  }
  void Background(int32_t id) {
    if (id < 0) return;
    Wanted w;
    w.id = id;
    Add(w);
  }
  void Named(Wanted::Kind kind, const char* name) {
    Wanted w;
    w.kind = kind;
    std::snprintf(w.name, sizeof w.name, "%s", name);
    Add(w);
  }

  // The pictures the command loads when it runs, as its own code names them. A jump may skip
  // the command: a picture decoded for nothing only costs the loader's thread its time.
  void Command(const CQuillon& app, const ScriptCommand& c) {
    switch (ScriptOpcode(c.opcode)) {
      case ScriptOpcode::kShowImage:
      case ScriptOpcode::kCrossFadeImage:
      case ScriptOpcode::kCrossFadeImage2:
        Background(c.argument);
        return;
      case ScriptOpcode::kChangeBackground:
        if (c.argument == 0) return;  // kind 0 starts nothing and loads nothing
        if (c.argument >= 20 && c.argument <= 29) {
          char name[kNameSize];
          std::snprintf(name, sizeof name, "Mask%02d.KG", int(c.argument - 20));
          Named(Wanted::kSheet, name);
        }
        Background(c.valueB);
        return;
      case ScriptOpcode::kPlayBridgeMovie:
        Background(c.valueA);  // shown when the movie ends
        return;
      case ScriptOpcode::kStartScreenEffect:
        if (c.argument == 10) Named(Wanted::kSheet, "rad2.kg");
        if (c.argument == 11) Named(Wanted::kSheet, "ray.kg");
        return;
      case ScriptOpcode::kExtended:
        Extended(app, c);
        return;
      default:
        return;
    }
  }

  void Extended(const CQuillon& app, const ScriptCommand& c) {
    static const char* const kWaves[] = {"wav.kg", "wav01.kg", "wav02.kg", "wav03.kg"};
    using X = ExtendedOp;
    const int32_t op = c.argument, b = c.valueB;
    char name[kNameSize];
    if (op == int32_t(X::kStartWave)) {
      if (b >= 0 && b <= 3) Named(Wanted::kSheet, kWaves[b]);
    } else if (op == int32_t(X::kSpecialEffectCycling) || op == int32_t(X::kSpecialEffectStill)) {
      if (b < 0 || b > 99) return;
      std::snprintf(name, sizeof name, "speffect%02d.kg", int(b));
      Named(Wanted::kSheet, name);
      std::snprintf(name, sizeof name, "speffect%02dm.kg", int(b));
      Named(Wanted::kSheet, name);
    } else if (op == int32_t(X::kStartBullet)) {
      Named(Wanted::kSheet, "bullet.kg");
    } else if ((op >= int32_t(X::kSpotlight0) && op <= int32_t(X::kSpotlight3)) ||
               (op >= int32_t(X::kSpotlightAlt0) && op <= int32_t(X::kVariantSpotlight3))) {
      Named(Wanted::kSheet, "mask.kg");
    } else if (op == int32_t(X::kChangeDate) || op == int32_t(X::kAdvanceDate)) {
      // The month the page will show, from the date as it stands (a second change further on
      // may guess wrong: the page then reads its own).
      const int32_t to =
          ExtendedDateChange(app.game.flags[kFlagMonth], app.game.flags[kFlagDay], op, b).to;
      const int32_t month = to / 100;
      if (month >= 1 && month <= 12) {
        std::snprintf(name, sizeof name, "DCBase%d.bmp", int(month));
        Named(Wanted::kChipPicture, name);
      }
      Named(Wanted::kSheet, "DCChip1.kg");
      // A chosen illustration is known; a random one is drawn when the page starts.
      DateIllustration art;
      if (app.game.flags[kFlagDateChangePicture] != 0 &&
          FindDateIllustration(app.game.flags[kFlagDateChangePicture], &art))
        Named(Wanted::kSheet, art.picture);
    }
  }

  void Scan(const CQuillon& app, const ScriptCommand* commands, uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end && !Full(); ++i, ++scanned) Command(app, commands[i]);
  }

  void Request(CQuillon& app) const {
    for (size_t k = 0; k < found; ++k) {
      const Wanted& w = wanted[k];
      switch (w.kind) {
        case Wanted::kBackground:
          app.loaders().PrefetchCG(w.id);
          break;
        case Wanted::kSheet:
          app.loaders().PrefetchImageSlot(w.name, nullptr);
          break;
        case Wanted::kChipPicture:
          app.loaders().PrefetchChipPicture(w.name, nullptr);
          break;
      }
    }
  }
};

// The record of the current record's i-th successor when it lies in the same act; null else.
const SceneRecord* Successor(CScript& script, int i) {
  const SceneRecord* record = script.GetCurrentScene();
  if (!record) return nullptr;
  const SceneRecord& current = *record;
  if (current.nextParts[i] == -1 || current.nextAct != current.act) return nullptr;
  for (int32_t k = 0; k < script.sceneCount; ++k) {
    const SceneRecord& r = script.sceneTable[k];
    if (r.act == current.nextAct && r.scene == current.nextScene && r.part == current.nextParts[i])
      return &r;
  }
  return nullptr;
}

}  // namespace

void PrefetchPicturesAhead(CQuillon& app, CScript& script, bool screenLoaded) {
  const int32_t stage = app.game.stage;
  if (!screenLoaded && (stage == kStageMap || stage == kStageDateChange)) {
    // Read now, on the part's light first frame, for the screen's own call: not on the frame
    // that loads the screen's pictures.
    script.PeekNextPartCommands();
    return;
  }
  Ahead ahead;
  if (script.cursor >= 0 && uint32_t(script.cursor) < script.commandCount)
    ahead.Scan(app, script.commands.get(), uint32_t(script.cursor), script.commandCount);
  ahead.Request(app);
  if (ahead.Full()) return;
  // The part this one ends in: the map screen's pictures when it goes to a map (the map asks for
  // its destinations' once its own are loaded), else the first pictures of each part that may
  // follow, as many as the loader keeps beside this part's own (a map's ten destinations would
  // push those out).
  size_t room = kPicturesHeld - ahead.found;
  const SceneRecord* current = script.GetCurrentScene();
  const SceneRecord* next = current && current->nextParts[1] == -1 ? Successor(script, 0) : nullptr;
  if (ahead.found == 0 && app.services.prefetchMapPictures && next && next->type == kPartMap) {
    app.services.prefetchMapPictures();
    return;
  }
  for (const std::vector<ScriptCommand>& next : script.PeekNextPartCommands()) {
    if (room == 0) break;
    Ahead first;
    first.limit = 1;
    first.Scan(app, next.data(), 0, uint32_t(next.size()));
    if (first.found == 0) continue;
    if (first.found > room) break;
    first.Request(app);
    room -= first.found;
  }
}
