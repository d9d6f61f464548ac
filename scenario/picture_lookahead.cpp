// Looking ahead of the cursor for the background pictures of the next commands.
#include "scenario/picture_lookahead.h"

#include "app/quillon.h"
#include "media/graphics/picture_loader.h"
#include "scenario/script.h"
#include "scenario/script_opcodes.h"

namespace {

// Enough for the next two changes of a part that changes its background at every effect, and
// little enough that pictures are not held long before they show (the loader keeps four).
constexpr int kPicturesAhead = 2;
constexpr uint32_t kCommandsAhead = 256;

// The image id the command makes the background, or -1. A jump may skip it: a picture decoded
// for nothing only costs the loader's thread its time.
int32_t BackgroundOf(const ScriptCommand& c) {
  switch (ScriptOpcode(c.opcode)) {
    case ScriptOpcode::kShowImage:
    case ScriptOpcode::kCrossFadeImage:
    case ScriptOpcode::kCrossFadeImage2:
      return c.argument;
    case ScriptOpcode::kChangeBackground:
      return c.argument != 0 ? c.valueB : -1;  // kind 0 starts nothing and loads nothing
    default:
      return -1;
  }
}

struct Ahead {
  int32_t ids[kPicturesAhead] = {};
  int found = 0;
  uint32_t scanned = 0;

  bool Full() const { return found == kPicturesAhead || scanned >= kCommandsAhead; }
  void Scan(const ScriptCommand* commands, uint32_t begin, uint32_t end) {
    for (uint32_t i = begin; i < end && !Full(); ++i, ++scanned) {
      const int32_t id = BackgroundOf(commands[i]);
      if (id < 0) continue;
      bool seen = false;
      for (int k = 0; k < found; ++k) seen = seen || ids[k] == id;
      if (!seen) ids[found++] = id;
    }
  }
};

}  // namespace

void PrefetchPicturesAhead(CQuillon& app, CScript& script) {
  Ahead ahead;
  if (script.cursor >= 0 && uint32_t(script.cursor) < script.commandCount)
    ahead.Scan(script.commands.get(), uint32_t(script.cursor), script.commandCount);
  for (int k = 0; k < ahead.found; ++k) app.loaders().PrefetchCG(ahead.ids[k]);
  if (ahead.Full()) return;
  // The part this one ends in: the first background of each that may follow, as many as the
  // loader keeps beside this part's own (a map's ten destinations would push those out).
  size_t room = CPictureLoader::kMaxPictures - size_t(ahead.found);
  for (const std::vector<ScriptCommand>& next : script.PeekNextPartCommands()) {
    if (room == 0) break;
    Ahead first;
    first.Scan(next.data(), 0, uint32_t(next.size()));
    if (first.found == 0) continue;
    app.loaders().PrefetchCG(first.ids[0]);
    --room;
  }
}
