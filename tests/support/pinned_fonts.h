// A fontconfig configuration of the test machine's own font folders only (Debian's DejaVu and
// IPA Gothic, and for the font choice also WenQuanYi Micro Hei), so that tests of which families
// are installed do not depend on what else the machine or the user has installed.
#pragma once

namespace testenv {

// Points FONTCONFIG_FILE at that configuration for the rest of the process. Call it before the
// first font query of the process (fontconfig reads its configuration once); repeated calls do
// nothing.
void pin_fontconfig();
// The same with the folder of fonts-wqy-microhei too (its two families support GB2312).
void pin_fontconfig_with_chinese();

}  // namespace testenv
