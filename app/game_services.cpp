// The names of the service entries, so that a check of the program as started can say which
// entry no part filled in.
#include "app/game_services.h"

#include <iterator>
#include <string>
#include <vector>

#include "app/stage.h"

namespace {

struct NamedEntry {
  const char* name;
  bool (*filled)(const GameServices&);
};

#define QUILLON_ENTRY(member) {#member, [](const GameServices& s) { return bool(s.member); }}

// Every entry but the stage handlers, in the order of the struct.
constexpr NamedEntry kEntries[] = {
    QUILLON_ENTRY(pollInput),
    QUILLON_ENTRY(setCursor),
    QUILLON_ENTRY(changeScreenMode),
    QUILLON_ENTRY(testDevice),
    QUILLON_ENTRY(snapshotFrame),
    QUILLON_ENTRY(buildFonts),
    QUILLON_ENTRY(startDrawThread),
    QUILLON_ENTRY(drawKgCutIn),
    QUILLON_ENTRY(stepCutInAnimation),
    QUILLON_ENTRY(stopCutInAnimation),
    QUILLON_ENTRY(startCutInAnimation),
    QUILLON_ENTRY(setDateChange),
    QUILLON_ENTRY(drawNovelText),
    QUILLON_ENTRY(findPictureCharacter),
    QUILLON_ENTRY(playSystemVoice),
    QUILLON_ENTRY(pauseMovie),
    QUILLON_ENTRY(playMovie),
    QUILLON_ENTRY(readerPlaying),
    QUILLON_ENTRY(updateStars),
    QUILLON_ENTRY(updatePetals),
    QUILLON_ENTRY(stopStars),
    QUILLON_ENTRY(stopPetals),
    QUILLON_ENTRY(clearMessageText),
    QUILLON_ENTRY(hideStatusBar),
    QUILLON_ENTRY(showStatusBar),
    QUILLON_ENTRY(setKgCutIn),
    QUILLON_ENTRY(scriptPosition),
    QUILLON_ENTRY(loadScript),
    QUILLON_ENTRY(setCommandIndex),
    QUILLON_ENTRY(prefetchMapPictures),
    QUILLON_ENTRY(loadCgDefinition),
    QUILLON_ENTRY(loadBulletTable),
    QUILLON_ENTRY(cleanup),
    QUILLON_ENTRY(destroyMainWindow),
    QUILLON_ENTRY(minimiseMainWindow),
    QUILLON_ENTRY(frameFinished),
};

#undef QUILLON_ENTRY

// An entry added to the struct without a name here would escape the check: every entry is a
// std::function of the same size, so the count shows it.
static_assert(sizeof(GameServices) ==
                  (std::size(kEntries) + kStageCount) * sizeof(std::function<void()>),
              "every entry of GameServices needs its name in kEntries");

// The hook after each frame serves the headless runs alone; a windowed run has nothing to do
// there.
bool Optional(const char* name) { return std::string(name) == "frameFinished"; }

}  // namespace

std::vector<std::string> EmptyServiceEntries(const GameServices& s, const StageTable* stages) {
  std::vector<std::string> empty;
  for (const NamedEntry& e : kEntries)
    if (!Optional(e.name) && !e.filled(s)) empty.push_back(e.name);
  for (int32_t stage = 0; stage < kStageCount; ++stage)
    if (StageRunsHandler(stage) && !s.stageHandlers[stage] && !(stages && stages->Find(stage)))
      empty.push_back("stageHandlers[" + std::to_string(stage) + "]");
  return empty;
}
