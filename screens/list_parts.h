// What the tutorial list, the ending list, the side-story select and the append-scenario select
// start: the scenario part of each entry from the special-scene values, the seen and unlock
// marks of the system-wide flags, and the side stories' caption keys.
#pragma once

#include <cstdint>
#include <string>

class CQuillon;

// A scenario part an entry starts, and the system-wide flag that marks it reached or unlocked
// (-1 none). The flag number is kept wide: a flag base and step from the file may overflow.
struct ListPart {
  int32_t act = 0, scene = 0, part = 0;
  int64_t flag = -1;
};

// Entry n of the system-wide flags (the extras' seen and unlock marks) is 1; an n outside the
// table is never on.
bool IsSystemFlagOn(const CQuillon& app, int64_t n);

// A special-scene value by its name in "specialscene.txt" (its default when the file has none).
int32_t SpecialValue(CQuillon& app, const char* name);

// Entry index of group g of a list grouped by character, whose values are the prefix followed by
// "act", "scenebase", "sceneparchar", "chapterbase", "chapterparitem", "flagbase",
// "flagparchar" and "flagparitem": the side stories ("ss") and the reminiscence ("remi").
ListPart GroupedPart(CQuillon& app, const std::string& prefix, int32_t group, int32_t index);

// Tutorials offered: 1, 2 with the persistent copy of flag 2 at 1, 3 from 2 on.
int32_t TutorialCount(const CQuillon& app);
ListPart TutorialPart(CQuillon& app, int32_t k);
ListPart EndingPart(CQuillon& app, int32_t k);
ListPart MoviePart(CQuillon& app, int32_t k);
ListPart AppendPart(CQuillon& app, int32_t k);

// Side stories. Only the first six tabs and the first 60 stories of each have buttons and
// captions.
constexpr int32_t kStoryTabs = 6;
constexpr int32_t kStoriesPerTab = 60;
constexpr int32_t kFirstStoryId = 24;
int32_t StoryTabCount(CQuillon& app);
int32_t StoryCount(CQuillon& app, int32_t tab);
// The tab's button is offered: no mask, or the mask's script flag is 1.
bool StoryTabOffered(CQuillon& app, int32_t tab);
ListPart StoryPart(CQuillon& app, int32_t tab, int32_t story);
// The hint key of the button pointed at ("" for none or an id without a caption).
std::string StoryCaptionKey(int32_t tab, int32_t id);
