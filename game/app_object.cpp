// The process-wide objects of the running game, built by static initialisation in the order
// they stand here before main runs, and destroyed at exit, the application object first. No
// library that tests link may hold them: the processor measurement alone holds start-up for a
// second.
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/quillon.h"
#include "foundation/cpu_info.h"
#include "game/entry.h"
#include "screens/game_parts.h"

namespace {

// A headless run has no real second to spare or to measure against: its processor measurement
// counts off one second of milliseconds that pass as they are read.
CPUProbe StartupProbe() {
  CPUProbe probe = CPUProbe::System();
  const char* backend = std::getenv("QUILLON_BACKEND");
  if (backend && std::strcmp(backend, "headless") == 0) {
    probe.milliseconds = [counted = uint32_t(0)]() mutable { return counted++; };
  }
  return probe;
}

}  // namespace

CCPUInfo g_cpuInfo{StartupProbe()};

namespace {

[[maybe_unused]] const bool g_cpuMeasured = g_cpuInfo.Detect();

}  // namespace

namespace {

// The application object, built here in static storage. Its destruction is registered by main
// (DestroyAtExit): an exit handler registered then runs before the destructors of every static
// object of the libraries, whose state the object's members still release.
alignas(CQuillon) unsigned char g_quillonStorage[sizeof(CQuillon)];
CQuillon* const g_quillon = new (g_quillonStorage) CQuillon;

[[maybe_unused]] const bool g_appSet = (SetApp(g_quillon), true);

// The later parts of the program join the object.
[[maybe_unused]] const bool g_partsAttached = (AttachGameParts(*g_quillon), true);

void DestroyApplicationObject() {
  SetApp(nullptr);
  g_quillon->~CQuillon();
}

}  // namespace

void DestroyAtExit() {
  std::atexit(DestroyApplicationObject);
}
