// What a frame draws, copied on the game thread before the draw thread starts: the draw item,
// the message-window page, the button record the items are built from, and RenderSnapshot.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "app/game_state.h"
#include "app/image_slots.h"
#include "app/sprite.h"
#include "foundation/km_string_u.h"
#include "platform/window/window.h"

// One thing to draw.
struct DrawItem {
  uint8_t valid = 0;
  int32_t layer = 0;
  // Picture: image slot, or mask slot x 65536 + slot for a masked picture; text: game font
  // 0..5; surface copy: work surface.
  int32_t image = 0;
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;  // absolute values are used
  int32_t alpha = 0;              // clamped when drawn: a cross-fade can give 256
  int32_t tintAmount = 0;
  int32_t red = 0, green = 0, blue = 0;
  int32_t angle = 0;
  int32_t centreX = 0, centreY = 0;
  // A text item keeps its outline colour here: red in left, blue in top, green in right.
  plat::Rect source;
  uint8_t clip = 0;
  plat::Rect clipRect;
  int32_t kind = 0;   // 0 picture, 1 text, 2 work-surface copy
  int32_t blend = 0;  // picture: blend mode (0 alpha blending); text: outline on
  CKMStringU text;

  bool operator==(const DrawItem&) const = default;
};

// The current values of a sprite without motion, and of a moving one at frame now.
void CopySpriteValues(const Sprite* sprite, DrawItem* item);
void InterpolateSpriteValues(const Sprite* sprite, DrawItem* item, uint32_t now);
// Appends the items of the sprite at frame now (two while a cross-fade runs; none to a null
// list); false when the sprite is null, free, or has no picture.
bool AppendSpriteDrawItems(const Sprite* sprite, uint32_t now, std::vector<DrawItem>* items);

// The ruby of a run of characters. charIndex counts 1 per character and 2 per control code or
// picture character.
struct RubyTag {
  CKMStringU text;
  int32_t charIndex = 0;
  int32_t line = 0;  // 0..3
  int32_t rubyLength = 0;
  int32_t baseLength = 0;

  bool operator==(const RubyTag&) const = default;
};

constexpr int kMessageLines = 4;
// Status labels the snapshot puts on the copied page.
constexpr int32_t kStatusLabelAuto = 19;
constexpr int32_t kStatusLabelSkip = 20;

// The message-window page as far as drawing reads it: everything the snapshot copies.
struct MessageWindowPage {
  uint8_t shown = 0;
  int32_t windowSlot = kMessageChipSlot;
  uint32_t textColour = 0xFFFFFF;  // COLORREF: red in the low byte
  uint32_t shadowColour = 0x0B0B38;
  uint32_t outlineColour = 0;
  uint8_t tintRed = 0xF3, tintGreen = 0xAE, tintBlue = 0x36;
  int32_t tintAmount = 148;
  int32_t windowX = 0, windowY = 554;
  int32_t elementWidth = 0, elementHeight = 0;
  int32_t textOffsetX = 247, textOffsetY = 17;
  int32_t nameX = 325, nameY = -32;  // name plate, relative to the window
  int32_t penX = 0, penY = 0;  // layout pen (draw-thread scratch)
  uint8_t frameVisible = 1;
  uint8_t buttonsShown = 0;
  uint8_t scriptHidden = 0;  // the script's hide switch
  CKMStringU lines[kMessageLines];
  int32_t lineSize[kMessageLines] = {1, 1, 1, 1};  // largest size class of each line
  int32_t sizeHeight[4] = {14, 28, 56, 12};        // cell height by size class
  int32_t charCount = 0;  // characters the page reveals, its markup counted
  uint8_t alreadyRead = 0;
  std::list<RubyTag> rubyList;
  uint8_t pageComplete = 0;
  int32_t charIndex = 0, lineIndex = 0;  // layout position (scratch)
  uint32_t pageStartTick = 0;  // frame the page's reveal started
  uint32_t animTick = 0;       // frame the wait indicator's animation started
  CKMStringU speakerName;
  CKMStringU plateName;  // the speaker's name as the plate shows it: cut with "…" to fit
  int32_t sizeClass = 1, vAlign = 1;  // scratch
  int32_t waitIconStep = 0;           // 0..17
  int32_t revealed = 0;
  int32_t nameOffsetX = 0;
  int32_t statusLabel = -1;  // 1..20; -1 or 0 none
  plat::Rect elementSource;
  uint8_t voiceLine = 0;  // the page is a spoken line of a character
  uint8_t faceShown = 0;
  int32_t indicator = 0;  // 1..10

  bool operator==(const MessageWindowPage&) const = default;
};

// The live page and its copy. Assignment copies the page only: the cut-in switch stays live.
struct MessageWindowState : MessageWindowPage {
  // Appends the ruby tags of a line as written (with its bracketed groups) to rubyList.
  // Defined with the message window's logic in the scenario engine.
  void ParseLineTags(const char16_t* text, int32_t line);

  MessageWindowState() = default;
  MessageWindowState(const MessageWindowState&) = default;
  MessageWindowState& operator=(const MessageWindowState& other) {
    static_cast<MessageWindowPage&>(*this) = other;
    return *this;
  }
  uint8_t cutInShown = 0;
  // Set by the script: the window buttons stay hidden at a page end, wherever the pointer is.
  uint8_t buttonsLocked = 0;
  int32_t cutInSlot = kCutInSlot;  // the image slot the KG cut-in's picture is loaded into

  bool operator==(const MessageWindowState&) const = default;
};

// The values the draw thread would otherwise read live from the application object while the
// game thread may change them; copied when the draw starts.
struct DrawSettings {
  uint8_t layerFlags[kLayerCount] = {};
  bool movieShown = false;
  bool movieStageShown = false;
  bool backgroundIsMovie = false;
  bool novelText = false;  // novel mode with the shown lines in text mode 1
  bool lineContinues = false;  // the novel page's next text continues its last line
  int32_t windowOpacity = 85;
  bool textShadow = false;
  int32_t textEdge = 0;
  bool showCount = false;
  int32_t lineSpacing = 0;
  int32_t copyMethod = 0;
  plat::Rect viewport;
  bool customViewport = false;

  bool operator==(const DrawSettings&) const = default;
};

struct RenderSnapshot {
  uint32_t tick = 0;
  KGSlot kgSlots[kKGSlotCount];
  MessageWindowState messageWindow;
  GameState game;
  std::vector<DrawItem> lowerItems;
  std::vector<DrawItem> upperItems;
  // Draw side's button-fade switch: the hover fade of buttons runs only while set.
  bool buttonFade = false;
  DrawSettings settings;
  // The shake's two draws of the shared generator for each slot, taken while the snapshot is
  // made (see SnapshotFrame).
  uint32_t shakeDraws[kKGSlotCount][2] = {};

  bool operator==(const RenderSnapshot&) const = default;
};
