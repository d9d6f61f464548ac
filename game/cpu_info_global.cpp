// The processor-information object of the running game: built during static initialisation,
// it holds start-up for its one-second clock measurement, so no test binary may link it.
#include "foundation/cpu_info.h"

CCPUInfo g_cpuInfo;
