// What the extras screens (the CG gallery, the reminiscence and the lists after them) share:
// their sprites, the percentage digits and page glyphs of the common parts sheet, completion
// marks, the portrait's arrival and departure, page stepping over the unlocked groups, the
// keyboard focus that carries the pointer, and the replay of a scene over a screen.
#pragma once

#include <cstdint>
#include <functional>

#include "screens/extras_state.h"
#include "app/game_state.h"
#include "app/image_slots.h"
#include "platform/window/window.h"

class CQuillon;

// Sub-states of the CG gallery and the reminiscence: entry, the portrait animation, leaving.
constexpr int32_t kExtrasEnter = 0;
constexpr int32_t kExtrasPageBuild = 50;
constexpr int32_t kExtrasArrive = 60;      // the fade-in runs
constexpr int32_t kExtrasArriveMove = 65;  // the shadow slides right
constexpr int32_t kExtrasDepart = 80;      // a page change was asked for
constexpr int32_t kExtrasDepartMove = 85;  // the shadow slides back left
constexpr int32_t kExtrasDepartFade = 87;  // shadow and portrait fade out
constexpr int32_t kExtrasRunning = 100;
constexpr int32_t kExtrasLeave = 900;

// The function buttons of both pages: the other of the two screens, the music mode, back, quit
// and the page steps; the slot buttons follow them.
constexpr int32_t kExtrasToOther = 21, kExtrasToMusic = 22, kExtrasBack = 24, kExtrasQuit = 26,
                  kExtrasPrevPage = 27, kExtrasNextPage = 28;
// The key that switches between the two screens.
constexpr uint32_t kExtrasSwitchKey = kInputHideKey;
// Both screens' music and the click of their buttons.
constexpr int32_t kExtrasBgm = 1;
constexpr int32_t kExtrasClickSound = 0;

// --- sprites
// A picture sprite of an image slot at (x, y); source null: the slot's whole picture. The
// record is -1 when the layer has no free sprite.
int32_t AddExtrasSprite(CQuillon& app, ExtrasSprite& sprite, int32_t layer, int32_t slot,
                        int32_t x, int32_t y, const plat::Rect* source);
// Frees the sprite (nothing for -1) and sets the record to -1.
void FreeExtrasSprite(CQuillon& app, ExtrasSprite& sprite);

// --- digits and completion
// seen * 100 / total rounded down and held to 0..100; 0 when total is 0 or less.
int32_t CompletionPercent(int64_t seen, int64_t total);
// Hundreds, tens and ones of a percentage (held to 0..100); a leading zero of the hundreds and
// then of the tens place is -1 (blank). 5: -1 -1 5, 50: -1 5 0, 100: 1 0 0, 0: -1 -1 0.
struct PercentDigits {
  int32_t digit[3];
};
PercentDigits SplitPercent(int32_t percent);
// The percentage digit's rectangle of the parts sheet; -1 an empty one.
plat::Rect PercentDigitRect(int32_t digit);
// The page glyph of n 1..9 of the parts sheet; any other n an empty rectangle.
plat::Rect PageGlyphRect(int32_t n);
// The three digit sprites of layer 0 at the top right corner, from the parts sheet.
void MakePercentSprites(CQuillon& app, int32_t percent, ExtrasSprite digits[3]);
// A screen's completion bit (1 the CG gallery, 2 the reminiscence) joins script flag 17; once
// both are in, flags 18 and 15 become 1.
void MarkCompletion(CQuillon& app, int32_t bit);

// --- the page's sprites
// Slot s's place on a page (its frame's corner): three columns of three rows.
plat::Point ExtrasSlotPosition(int32_t s);
// The group's portrait picture: image slot and source rectangle (the CG gallery's portraits; a
// screen with portraits of its own passes them to MakePageSprites).
struct PortraitLook {
  int32_t slot;
  plat::Rect source;
};
PortraitLook GalleryPortrait(int32_t group);
// Frees every sprite of the page but the percentage digits.
void FreePageSprites(CQuillon& app, ExtrasPageSprites& s);
// Frees every sprite of the page, the digits too.
void FreeAllPageSprites(CQuillon& app, ExtrasPageSprites& s);
// The page number and total (glyphs of page + 1 and pages), the portrait (arriving: with its
// fade-in), the label, the group's name plate and tab highlight, all from the parts sheet.
void MakePageSprites(CQuillon& app, ExtrasPageSprites& s, int32_t group, int32_t page,
                     int32_t pages, const PortraitLook& portrait, bool arriving);
// Slot s's frame; with a thumbnail (cell of the sheet in thumbSlot, -1 none) also its
// thumbnail and a bar filled seen / count of the way (full when all are seen).
void MakeSlotSprites(CQuillon& app, ExtrasPageSprites& s, int32_t slot, int32_t thumbSlot,
                     int32_t cell, int64_t seen, int64_t count);
// The view button 31 + s of the gallery or 29 + s of the reminiscence over slot s: no normal
// picture, the hover frame of the parts sheet.
void AddSlotButton(CQuillon& app, int32_t id, int32_t slot);
// The function buttons and then the first tabs (held to 0..9) of the gallery's or the
// reminiscence's table, leaving out the current page's tab, the switch to the reminiscence until
// the persistent copy of flag 10 is set and the music mode until that of flag 5 is 1; the
// reminiscence's switch to the gallery has a look of its own.
void AddGalleryButtons(CQuillon& app, int32_t page, int32_t tabs, bool gallery);

// --- the portrait
// Shadow and portrait of (slot, source) at their place; arriving: both fade in over 10 frames
// (the portrait from white), else at rest with the shadow 20 pixels right.
void MakePortrait(CQuillon& app, PortraitSprites& p, int32_t slot, const plat::Rect& source,
                  bool arriving);
// One frame of sub-states 60 and 65: the sub-state for the next frame (100 once at rest).
int32_t StepPortraitArrival(CQuillon& app, PortraitSprites& p, int32_t subState);
// One frame of sub-states 80, 85 and 87: the next sub-state, 50 when the page is to be built.
// Without a group change the page is built at once.
int32_t StepPortraitDeparture(CQuillon& app, PortraitSprites& p, bool groupChanged,
                              int32_t subState);

// --- page stepping over the groups a screen may show
// pagesOf(g): the page count of group g. The previous page, else the last page of the previous
// unlocked group (searching down, wrapping); the next page, else page 0 of the next unlocked
// group. At most groupCount groups are searched: when none is unlocked the cursor stays.
using PagesOfGroup = std::function<int32_t(int32_t group)>;
void StepPageBack(PageCursor& c, int32_t groupCount, const bool* unlocked,
                  const PagesOfGroup& pagesOf);
void StepPageForward(PageCursor& c, int32_t groupCount, const bool* unlocked,
                     const PagesOfGroup& pagesOf);

// --- keyboard focus
// The "up" and "down" keys move focus back or on over 0..count - 1 (wrapping; from no focus
// back gives the last), passing over indexes at or after pointCount, and put the pointer on the
// focus point. True when it moved.
bool MoveExtrasFocus(CQuillon& app, int32_t& focus, int32_t count, const plat::Point* points,
                     int32_t pointCount);
// A running page's frame of input: the buttons updated and the id they give, replaced (the later
// one winning) by back for the right button released or "cancel" pressed, by the other screen
// for the switch key, by the page steps for the "left" and "right" keys; the focus keys move the
// focus as MoveExtrasFocus does.
int32_t ExtrasPageInput(CQuillon& app, int32_t& focus, int32_t count, const plat::Point* points,
                        int32_t pointCount);

// --- replaying a scene over a screen
// The music stopped, a new game, the scene part loaded. A part that does not load leaves the
// screen as it is (its loader has shown why) with the music off: false. Otherwise the replay
// is on (presetChoices and noQuickSave for a scene replayed with its preset choices, both off
// for one played through), the route's end comes back to the screen, the scene runs as stage 4
// over the current stage and "DUMMY" holds the screen's buttons.
bool StartSceneReplay(CQuillon& app, int32_t act, int32_t scene, int32_t part, bool preset);
// Back on the screen: the play switches as a screen wants them, "DUMMY" gone, the buttons
// enabled, music, voice and effects stopped, the message window and the character and cut-in
// layers hidden. The screen then loads its pictures and builds its page again.
void FinishSceneReplay(CQuillon& app);
