// Entry point of the game executable: the headless mode's set-up when asked for, then WinMain.
#include <cstdio>

#include "app/crash_report.h"
#include "app/quillon.h"
#include "game/entry.h"
#include "platform/window/window.h"

namespace {

struct EntryArguments {
  void* instance;
  void* previous;
  char* commandLine;
  int show;
};

int RunGame(void* arg) {
  const EntryArguments& a = *static_cast<const EntryArguments*>(arg);
  // The system's object services need no initialisation here; the run is the whole entry.
  return GetApp()->Run(a.instance, a.previous, a.commandLine, a.show);
}

}  // namespace

int WinMain(void* instance, void* previous, char* commandLine, int show) {
  EntryArguments args{instance, previous, commandLine, show};
  // A fault ends the process inside the guard, after its report and box.
  return RunWithCrashGuard(RunGame, &args);
}

int main() {
  DestroyAtExit();
  static HeadlessRun headless;
  if (plat::backend() == plat::Backend::headless) {
    std::string error;
    if (!headless.Configure(&error)) {
      std::fprintf(stderr, "quillon: %s\n", error.c_str());
      return 2;
    }
    headless.Start(*GetApp());
  }
  static char commandLine[] = "";
  return WinMain(nullptr, nullptr, commandLine, plat::SW_SHOWDEFAULT);
}
