// The demo's configuration screen sheets.
#pragma once

#include <cstdint>
#include <string>

// Colours the whole-program runs look for.
constexpr uint32_t kConfigArtMarker = 0xFF3CAA5Au;       // an option group's marker
constexpr uint32_t kConfigArtKnob = 0xFFF0F0FAu;         // a slider knob at rest
constexpr uint32_t kConfigArtKnobDragged = 0xFFFFA028u;  // a slider knob being dragged
constexpr uint32_t kConfigArtDigit = 0xFFF8F0D0u;        // the value digits
constexpr uint32_t kConfigArtTextPage = 0xFF322850u;     // the Text page's ground
constexpr uint32_t kConfigArtGeneralPage = 0xFF283250u;  // the General page's ground

// Writes into dir (ending in '/'): "CfgChip.png" (every button, marker, switch,
// knob and digit look of the screen, and the text preview's sample window) and the page
// pictures "CFGGen.png", "CFGTxt.png", "CFGSnd.png", "CFGSht.png" (1280 x 720). False when one
// cannot be written; the others are still tried.
bool SaveConfigArt(const std::string& dir);
