// The seams between the configuration screen's frame and two of its pages.
//
// Whose file is whose:
//   screens/config_screen.cpp   (helper "config")   the stage, its sub-states, common buttons,
//                                                   General and Text options, sliders, hints,
//                                                   focus; it calls the functions below.
//   screens/config_font.cpp     (helper "fontsnd")  the font list and the text preview of the
//                                                   Text page: the first six functions.
//   screens/config_sound.cpp    (helper "fontsnd")  the Sound page's controls and the live
//                                                   volumes: the last two functions.
//   screens/config_pages_stub.cpp                   stand-ins until those two files exist;
//                                                   deleted when they land.
#pragma once

#include <cstdint>

class CQuillon;

// Set-up: rebuilds app.configFonts for the stored message face; an empty list (current -1)
// makes the screen report "cfgNoFontAvailable" and close.
void BuildConfigFontList(CQuillon& app);
// Text page set-up, and after each change of the current face: the face name sprite.
void ShowConfigFontName(CQuillon& app);
// Text page set-up: the preview starts its sample at this frame and takes its first step.
void StartTextPreview(CQuillon& app);
// Every frame the Text page runs or one of its sliders is dragged.
void StepTextPreview(CQuillon& app);
// The Text page is left (a tab, Close, Default's rebuild, leaving the screen): the face name
// and the preview sprites are freed.
void FreeConfigTextPage(CQuillon& app);
// The font arrows 21 and 22.
void ClickConfigFontArrow(CQuillon& app, int32_t id);

// A click on the Sound page; false when id is none of the page's own controls.
bool ClickConfigSoundControl(CQuillon& app, int32_t id);
// Sliders 5..15 after their value was stored: the setter that makes it heard.
void ApplyConfigSoundSlider(CQuillon& app, int32_t slider);
