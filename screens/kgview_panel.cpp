// The character viewer's sprites: the four characters in their most-recent order, the panel
// with its marker, counters and hint lines, and the character buttons' looks.
#include <cstdlib>

#include "app/quillon.h"
#include "foundation/km_string_u.h"
#include "screens/kgview.h"

namespace {

// Turns the viewer's state into sprites, recording each one in the handle table so that the next
// redraw can free it. RefreshKGViewPanel drives layer 1: it allocates the panel, clears the hint,
// places the marker, then redraws the counters and the message window. PlaceKGViewCharacters fills
// layer 0 on its own. Both read uiShown, so a change of that switch needs both calls.
constexpr plat::Rect kMarkerSource{0, 776, 108, 852};
constexpr int32_t kMarkerX = 1168;
constexpr int32_t kMarkerY[5] = {131, 212, 291, 371, 453};
constexpr int32_t kCounterX = 210;
constexpr int32_t kCounterY[5] = {96, 138, 180, 222, 264};
constexpr int32_t kDigitStep = 17;
constexpr int32_t kBlankDigit = 10;
constexpr int32_t kHintFont = 1;
constexpr int32_t kHintX = 835, kHintY = 24, kHintStep = 20;
constexpr int32_t kDarkened = 128;

KGViewState::Handle& Entry(KGViewState& v, int32_t entry) { return v.sprites[entry]; }

// Frees the entry's sprite and allocates the first free one of layer at or after first.
int32_t Renew(CQuillon& app, KGViewState& v, int32_t entry, int32_t layer, int32_t first) {
  // Freeing comes first, so the search may hand back the same sprite. After a failed search the
  // entry holds -1 twice and a later free skips it.
  FreeKGViewSprite(app, v, entry);
  KGViewState::Handle& h = Entry(v, entry);
  h.index = app.AllocSprite(layer, first);
  h.layer = h.index == -1 ? -1 : layer;
  return h.index;
}

}  // namespace

void FreeKGViewSprite(CQuillon& app, KGViewState& v, int32_t entry) {
  KGViewState::Handle& h = Entry(v, entry);
  if (h.index != -1) app.FreeSprite(h.index, h.layer);
  h = KGViewState::Handle{};
}

// Digits come out lowest first and unused places stay blank: index 11 counts as 12 and gives 2, 1,
// blank. With three places, index 999 gives 0, 0, 0.
KGViewDigits KGViewCounterDigits(int32_t index) {
  KGViewDigits d{{kBlankDigit, kBlankDigit, kBlankDigit}};
  int32_t value = index + 1;
  for (int i = 0; i < 3; ++i) {
    d.digit[i] = value % 10;
    if (value / 10 == 0) break;
    value /= 10;
  }
  return d;
}

plat::Rect KGViewDigitRect(int32_t digit) {
  // The blank digit 10 ends here with an empty rectangle; digit 3 would span x 419 to 437.
  if (digit < 0 || digit > 9) return plat::Rect{0, 0, 0, 0};
  return plat::Rect{365 + 18 * digit, 170, 383 + 18 * digit, 194};
}

KGViewHintLines SplitKGViewHint(std::string_view text) {
  // Only the first '$' cuts: "a$b$c" gives "a" and "b$c".
  const size_t cut = text.find('$');
  if (cut == std::string_view::npos) return {std::string(text), std::string()};
  return {std::string(text.substr(0, cut)), std::string(text.substr(cut + 1))};
}

void PlaceKGViewCharacters(CQuillon& app, KGViewState& v) {
  for (int k = 0; k < KGViewState::kCharacters; ++k) {
    // Runs from the back of the order to its front: {2, 0, 1, 3} is placed as 3, 1, 0, 2.
    const int32_t c = v.order[3 - k];
    const int32_t index = Renew(app, v, KGViewState::kCharacterSprite + k, 0, 0);
    if (index == -1) continue;
    const int32_t slot = kKGViewCharacterSlot + c;
    // A hidden character still takes a sprite, kept invisible by alpha 0.
    if (!v.shown[c]) {
      app.SetImageSprite(0, index, slot, 0, 0, nullptr);
      Sprite* s = app.GetSprite(0, index);
      s->alpha = 0;
      s->red = s->green = s->blue = 0;
      continue;
    }
    const CDD9Texture& picture = app.images[slot];
    const int32_t w = picture.GetDisplayWidth(), h = picture.GetDisplayHeight();
    const plat::Rect source{0, 0, w, h};
    // The position is the middle of the picture's bottom edge: 400 by 700 at (640, 720) puts the
    // corner at (440, 20).
    app.SetImageSprite(0, index, slot, v.position[c].x - w / 2, v.position[c].y - h, &source);
    // The photo clears uiShown before placing, so no character is darkened for it.
    if (c != v.current && v.uiShown) app.GetSprite(0, index)->tintAmount = kDarkened;
    // Overwritten on each pass, so the size left is that of the last shown character that got a
    // sprite.
    v.placedWidth = w;
    v.placedHeight = h;
  }
}

void RefreshKGViewPanel(CQuillon& app, KGViewState& v) {
  if (v.uiShown) {
    const int32_t panel = Renew(app, v, KGViewState::kPanelSprite, 1, 0);
    if (panel != -1) app.SetImageSprite(1, panel, kKGViewBaseSlot, 0, 0, nullptr);
    ShowKGViewHint(app, v, -1);
    KGViewState::Handle& marker = Entry(v, KGViewState::kMarkerSprite);
    int32_t layer = 1;
    if (app.ReallocateSprite(&marker.index, &layer, 1) != -1) {
      marker.layer = 1;
      app.SetImageSprite(1, marker.index, kScreenChipSlot, kMarkerX, kMarkerY[v.current],
                         &kMarkerSource);
    } else {
      marker.layer = -1;
    }
  } else {
    FreeKGViewSprite(app, v, KGViewState::kPanelSprite);
    FreeKGViewSprite(app, v, KGViewState::kMarkerSprite);
  }
  // Needed with the panel hidden too, since this call then frees the digits.
  for (int k = 0; k < 5; ++k) ShowKGViewCounter(app, v, k);
  ShowKGViewMessageWindow(app, v);
}

void ShowKGViewCounter(CQuillon& app, KGViewState& v, int32_t k) {
  if (k < 0 || k > 4) return;
  const int32_t first = KGViewState::kCounterSprite + 3 * k;
  if (!v.uiShown) {
    for (int j = 0; j < 3; ++j) FreeKGViewSprite(app, v, first + j);
    return;
  }
  const KGViewDigits digits = KGViewCounterDigits(v.selection[k]);
  const int32_t panel = Entry(v, KGViewState::kPanelSprite).index;
  for (int j = 0; j < 3; ++j) {
    // The panel's own index is taken, so a search from there gives the digit a higher one; this is
    // why the panel is allocated before the counters.
    const int32_t index = Renew(app, v, first + j, 1, panel == -1 ? 0 : panel);
    if (index == -1) continue;
    const plat::Rect source = KGViewDigitRect(digits.digit[j]);
    app.SetImageSprite(1, index, kScreenChipSlot, kCounterX - kDigitStep * j, kCounterY[k],
                       &source);
  }
}

void ShowKGViewHint(CQuillon& app, KGViewState& v, int32_t id) {
  if (!v.uiShown || id == -1) {
    for (int j = 0; j < 2; ++j) FreeKGViewSprite(app, v, KGViewState::kHintSprite + j);
    return;
  }
  const char* text = v.hints.Get(KGViewHintKey(id));
  const KGViewHintLines lines = SplitKGViewHint(text ? text : "");
  for (int j = 0; j < 2; ++j) {
    const int32_t index = Renew(app, v, KGViewState::kHintSprite + j, 1, 0);
    if (index == -1) continue;
    char16_t* wide = MultiByteToWide(j == 0 ? lines.first.c_str() : lines.second.c_str(),
                                     kCodePageUtf8);
    app.SetTextSprite(1, index, kHintFont, kHintX, kHintY + kHintStep * j, wide ? wide : u"");
    std::free(wide);
    Sprite* s = app.GetSprite(1, index);
    s->blend = 1;  // the edge, in black (the source words carry its colour)
    s->source = plat::Rect{0, 0, 0, 0};
    s->red = s->green = s->blue = 255;
    s->alpha = 255;
  }
}

void UpdateKGViewCharButton(CQuillon& app, KGViewState& v, int32_t c) {
  ButtonRecord* b = app.buttons.Find(kKGViewFirstCharButton + c);
  if (!b || b->id == -1) return;
  const bool shown = c >= 0 && c < KGViewState::kCharacters && v.shown[c];
  // Shown looks start at y 472, hidden ones at 624, each with its hover look 76 below. Button 2,
  // shown, takes x 216 to 324 and y 472 to 548.
  const int32_t top = shown ? 472 : 624;
  const plat::Rect normal{108 * c, top, 108 * c + 108, top + 76};
  const plat::Rect hover{108 * c, top + 76, 108 * c + 108, top + 152};
  b->source[0] = normal;
  b->source[1] = hover;
  b->source[2] = normal;
}
