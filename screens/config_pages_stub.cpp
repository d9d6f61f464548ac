// Stand-ins for the Text page's font list and preview and the Sound page's controls, until
// their own files replace this one: the list offers only the stored face, so the screen opens.
#include <cstring>

#include "app/quillon.h"
#include "screens/config_pages.h"

void BuildConfigFontList(CQuillon& app) {
  ConfigFontList& list = app.configFonts;
  list.Empty();
  const CKMString face = app.StoredMessageFace();
  list.names.push_back(face);
  list.current = 0;
}
void ShowConfigFontName(CQuillon&) {}
void StartTextPreview(CQuillon&) {}
void StepTextPreview(CQuillon&) {}
void FreeConfigTextPage(CQuillon&) {}
void ClickConfigFontArrow(CQuillon& app, int32_t) { app.PlaySystemSE(0); }
bool ClickConfigSoundControl(CQuillon&, int32_t) { return false; }
void ApplyConfigSoundSlider(CQuillon&, int32_t) {}
