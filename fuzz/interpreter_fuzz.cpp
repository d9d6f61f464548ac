// The script interpreter executing commands of any shape inside the whole game: the small
// generated install of a sandbox, started in-process on the headless backend; each input is the command
// lists of two parts (split by a leading 32-bit length, each in the command-list format) that
// a new game runs, over a fixed scene table and a few texts with the text codes. The scenario
// starts as the title's new game starts it, from the settings and global values the game
// started with, so an input plays alike whatever ran before it. The player reads on with the
// page key and clicks while the frames run; once the scenario is over (or the frames are up)
// the game goes back to its title for the next input.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "platform/fs/fs.h"
#include "scenario/scenario_records.h"
#include "scenario/script.h"
#include "screens/logo.h"
#include "screens/title.h"
#include "tests/support/demo_layout.h"
#include "tests/support/in_process_game.h"
#include "tools/fpk/fpk_writer.h"

namespace {

// Rounds of input an input's scenario gets at most: a key each, a click now and then, each held
// for one frame, as the game reads a press and a release from one frame to the next.
constexpr int kRounds = 48;

testenv::Sandbox* g_box = nullptr;
testenv::InProcessGame* g_game = nullptr;
// The settings and global values of the game as it started.
SystemData g_system;
PersistentValues g_persistent;

void Put32(fpktool::Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

fpktool::Bytes Record(int32_t scene, int32_t part, int32_t nextAct, int32_t nextScene,
                      int32_t nextPart) {
  fpktool::Bytes r(kSceneRecordBytes, 0);
  auto set = [&](size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) r[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
  };
  set(0, 0);  // act A
  set(4, scene);
  set(8, part);
  set(12, 0);  // plain
  set(16, 0);
  set(20, nextAct);
  set(24, nextScene);
  for (int k = 0; k < 10; ++k) set(28 + 4 * size_t(k), k == 0 ? nextPart : -1);
  return r;
}

// Texts with a speaker, sizes, ruby, a picture character, variables and a long line.
fpktool::Bytes Texts(fpktool::Bytes* index) {
  const std::vector<std::string> texts = {
      ",Plain narration.",
      "Yuki,$LBig$M and $Ssmall$M words, [lan|tern] light &star; and @playername@.",
      ",A line that is long enough to need breaking more than once across the window, "
      "and then some more words so that it runs over four lines of the page as well.",
      ",$X unknown code, & no end",
      "",
      ",Choice one",
      ",Choice two"};
  fpktool::Bytes block;
  index->assign(16, 0);
  (*index)[4] = uint8_t(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    Put32(*index, uint32_t(i));
    Put32(*index, uint32_t(block.size()));
    Put32(*index, uint32_t(texts[i].size()));
    block.insert(block.end(), texts[i].begin(), texts[i].end());
  }
  return block;
}

void Start() {
  g_game = new testenv::InProcessGame(*g_box);
  if (!g_game->start() || !g_game->run_to_title_menu(600)) std::abort();
  // A frame that would draw what the window already shows is left out, as in a player's game.
  g_game->app().composer().SetReuseUnchangedFrames(true);
  g_system = g_game->app().system;
  g_persistent = g_game->app().persistent;
}

// The title's new game, without the click and its sound: the first part's commands are read,
// the game state starts afresh and the scenario runs over the title. False (the boxes say why)
// when the part does not load.
bool StartScenario(CQuillon& app) {
  app.drawGate.AwaitFrameEnd();
  app.system = g_system;
  app.persistent = g_persistent;
  if (!app.services.loadScript || !app.services.loadScript(0, 0, 0)) return false;
  app.ResetGameState();
  app.buttons.SetEnabled(false);
  app.InitNewGame();
  app.buttons.Clear();
  if (TitleStage* title = FindTitleStage(app)) title->FreeSprites();
  app.game.subState[kStageTitle] = kTitleEnter;
  app.SetGameStage(kStageTitle);
  app.PushGameStage(kStageScript);
  app.SetDrawPaused(true);
  return true;
}

void Press(const char* key) {
  g_game->key_down(key);
  g_game->step();
  g_game->key_up(key);
  g_game->step();
}

void Click(int x, int y) {
  g_game->pointer(x, y);
  g_game->button(0, true);
  g_game->step();
  g_game->button(0, false);
  g_game->step();
}

// The scenario is over once the title runs again (the route's end) or the game quits.
bool Over() { return g_game->quitting() || g_game->app().game.stage == kStageTitle; }

void BackToTitle() {
  CQuillon& app = g_game->app();
  // A part that did not load left the title's menu as it was.
  if (app.game.stage == kStageTitle && app.game.subState[kStageTitle] == kTitleMainMenu &&
      app.game.stageStack.empty())
    return;
  app.drawGate.AwaitFrameEnd();
  app.StopEffect();
  app.buttons.PopAll();
  app.ClearGameStageStack();
  for (int32_t& s : app.game.subState) s = 0;
  app.sound().PlayBGM(-1);
  app.ShowMessageWindow(false);
  app.HideStatusBar();
  // Straight to the title, as the logos hand over to it: the logos themselves were played once.
  app.game.subState[kStageLogo] = kLogoHandOver;
  app.SetGameStage(kStageLogo);
  if (g_game->run_to_title_menu(600)) return;
  // A game that does not find its way back starts afresh.
  delete g_game;
  Start();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzfiles::AnchorPaths(argc, argv);
  // Every new part writes "system.dat" and syncs it, which on a busy disk can take a second:
  // the sandbox lives in memory where there is such a place, so an input costs the game's time.
  struct stat shm {};
  if (stat("/dev/shm", &shm) == 0 && S_ISDIR(shm.st_mode) && access("/dev/shm", W_OK) == 0)
    setenv("TMPDIR", "/dev/shm", 1);
  g_box = new testenv::Sandbox(testenv::Sandbox::Install::generated);
  Start();
  std::atexit([] {
    delete g_game;
    delete g_box;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzfiles::MemoryFile file("interpreter_fuzz");
  uint32_t first = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) first |= uint32_t(*data) << (8 * i);
  const size_t split = first < size ? first : size;

  CQuillon& app = g_game->app();
  CScript* script = GetScript(app);
  const char* language = script->language.GetString() ? script->language.GetString() : "";
  char table[kMemberNameSize], list0[kMemberNameSize], list1[kMemberNameSize],
      txd[kMemberNameSize], ptr[kMemberNameSize];
  SceneTableName(table, 0, language);
  CommandListName(list0, 0, 0, 0);
  CommandListName(list1, 0, 0, 1);
  TextName(txd, 0, language);
  TextIndexName(ptr, 0, language);
  fpktool::Bytes scenes;
  Put32(scenes, 2);
  for (const fpktool::Bytes& r : {Record(0, 0, 0, 0, 1), Record(0, 1, 25, 9999, 0)})
    scenes.insert(scenes.end(), r.begin(), r.end());
  fpktool::Bytes index;
  fpktool::Bytes block = Texts(&index);
  const fpktool::Bytes archive = fpktool::build_archive(
      {{table, scenes},
       {list0, fpktool::Bytes(data, data + split)},
       {list1, fpktool::Bytes(data + split, data + size)},
       {txd, block},
       {ptr, index}},
      fpktool::Layout::kOld, 0);
  file.Write(archive.data(), archive.size());

  // The reader keeps what it holds by name: every input is read afresh.
  app.drawGate.AwaitFrameEnd();
  script->loadedSceneTable.Empty();
  script->loadedSpt.Empty();
  script->loadedText.Empty();
  script->archiveName = file.path().c_str();

  using namespace testenv::demo_layout;
  if (StartScenario(app)) {
    for (int round = 0; round < kRounds && !Over(); ++round) {
      Press(round % 6 == 5 ? "cancel" : "mespg");
      if (round % 8 == 4 && !Over()) Click(kSceneX, kSceneY);
    }
  }
  if (g_game->quitting()) {
    delete g_game;
    Start();
  } else {
    BackToTitle();
  }
  script = GetScript(g_game->app());
  script->archiveName = "data.fpk";
  script->loadedSceneTable.Empty();
  script->loadedSpt.Empty();
  script->loadedText.Empty();
  plat::headless_clear_message_boxes();
  return 0;
}
