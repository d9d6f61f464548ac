// The entries of the extras' lists as the special-scene values place them.
#include "screens/list_parts.h"

#include <algorithm>

#include "app/quillon.h"
#include "app/script_flags.h"
#include "foundation/format.h"

namespace {


// Act values hold the letter's character code.
int32_t ActOf(int32_t letter) {
  // Acts count from 0: 'A' (65) gives 0 and 'C' (67) gives 2.
  return letter - 'A';
}

// The k-th entry of a list whose values share a prefix: act, scene, part base and step, and
// (when flagBase is given) the seen flag's base and step.
ListPart PrefixedPart(CQuillon& app, const char* act, const char* scene, const char* partBase,
                      const char* partStep, int32_t k, const char* flagBase = nullptr,
                      const char* flagStep = nullptr) {
  ListPart p;
  p.act = ActOf(SpecialValue(app, act));
  p.scene = SpecialValue(app, scene);
  // Only the part moves with k: base 10 and step 2 give part 16 for k = 3, while act and scene are
  // the same for the whole list.
  p.part = SpecialValue(app, partBase) + SpecialValue(app, partStep) * k;
  // Both values are widened before the arithmetic, so a large step cannot wrap into a valid flag
  // number. Lists without a flag base keep -1, which IsSystemFlagOn reports as off.
  if (flagBase)
    p.flag = int64_t(SpecialValue(app, flagBase)) + int64_t(SpecialValue(app, flagStep)) * k;
  return p;
}

}  // namespace

int32_t SpecialValue(CQuillon& app, const char* name) {
  return app.specialScenes.GetValue(app.specialScenes.FindVariable(name));
}

bool IsSystemFlagOn(const CQuillon& app, int64_t index) {
  const auto& flags = app.persistent.systemFlags;
  // The range is tested on the wide number before it is narrowed to size_t. Only the value 1
  // counts as on.
  return index >= 0 && index < int64_t(flags.size()) && flags[size_t(index)] == 1;
}

int32_t TutorialCount(const CQuillon& app) {
  const int32_t opened = app.persistent.globalFlags[kFlagTutorial];
  // A value below 1 still offers the first tutorial.
  return opened >= 2 ? 3 : opened == 1 ? 2 : 1;
}

ListPart TutorialPart(CQuillon& app, int32_t k) {
  return PrefixedPart(app, "tutact", "tutscene", "tutchapterbase", "tutchapterparitem", k);
}

ListPart EndingPart(CQuillon& app, int32_t k) {
  return PrefixedPart(app, "endingact", "endingscenebase", "endingchapterbase",
                      "endingchapterparitem", k, "endingflagbase", "endingflagparitem");
}

ListPart MoviePart(CQuillon& app, int32_t k) {
  return PrefixedPart(app, "movieact", "moviescenebase", "moviechapterbase",
                      "moviechapterparitem", k, "movieflagbase", "movieflagparitem");
}

ListPart AppendPart(CQuillon& app, int32_t k) {
  return PrefixedPart(app, "appendact", "appendscenebase", "appendchapterbase",
                      "appendchapterparitem", k);
}

int32_t StoryTabCount(CQuillon& app) {
  // Limits the file's number to the tabs that have buttons: 9 becomes 6 and a negative one 0.
  return std::clamp(SpecialValue(app, "sscount"), 0, kStoryTabs);
}

int32_t StoryCount(CQuillon& app, int32_t tab) {
  if (tab < 0 || tab >= StoryTabCount(app)) return 0;
  const std::vector<int32_t>& counts = app.specialScenes.ssCharacters;
  // The tab count and this table are separate values, so a tab can be counted and yet have no
  // entry here; it then has no stories.
  if (size_t(tab) >= counts.size()) return 0;
  return std::clamp(counts[size_t(tab)], 0, kStoriesPerTab);
}

bool StoryTabOffered(CQuillon& app, int32_t tab) {
  const int32_t flag = app.specialScenes.GetSSMask(tab);
  // A mask of -1 means the tab has no condition.
  return flag == -1 || app.GetFlag(flag) == 1;
}

ListPart GroupedPart(CQuillon& app, const std::string& prefix, int32_t group, int32_t index) {
  auto value = [&](const char* name) { return SpecialValue(app, (prefix + name).c_str()); };
  ListPart p;
  p.act = ActOf(value("act"));
  p.scene = value("scenebase") + value("sceneparchar") * group;
  // The part depends on the index alone; the group selects the scene and shifts the flag.
  p.part = value("chapterbase") + value("chapterparitem") * index;
  // With base 100, 60 per group and 1 per item, group 2 and index 5 give flag 100 + 120 + 5 = 225.
  p.flag = int64_t(value("flagbase")) + int64_t(value("flagparchar")) * group +
           int64_t(value("flagparitem")) * index;
  return p;
}

ListPart StoryPart(CQuillon& app, int32_t tab, int32_t story) {
  return GroupedPart(app, "ss", tab, story);
}

std::string StoryCaptionKey(int32_t tab, int32_t id) {
  char key[32];
  if (id == 1) return "ssExit";
  if (id == 2) return "ssGameEnd";
  // Tab buttons are numbered from 3, their captions from 1: id 3 gives "ssTab1".
  if (id >= 3 && id <= 22) {
    FormatString(key, sizeof key, "ssTab%d", id - 2);
    return key;
  }
  if (id == 23) return "ssDisable";
  if (id >= kFirstStoryId && id < kFirstStoryId + kStoriesPerTab) {
    // Both numbers start at 1 and have at least two digits: tab 0 with id 24 gives "ssItem0101",
    // tab 5 with id 83 gives "ssItem0660".
    FormatString(key, sizeof key, "ssItem%02d%02d", tab + 1, id - 23);
    return key;
  }
  return "";
}
