// What the font files share inside the seam: the fontconfig lock and start-up, and the language
// that stands for a character set.
#pragma once

#include <mutex>

namespace plat {

// fontconfig's configuration is process-wide; every query goes through this lock.
std::mutex& fc_mutex();
// Starts fontconfig once; false when it cannot start. Call with fc_mutex held.
bool fc_ready();
// fontconfig's language for a GDI character set ("ja" for 128...), null for one without.
const char* language_for(int charset);

}  // namespace plat
