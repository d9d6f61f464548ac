// The demo's yes/no question: a veil with a panel over the frozen screen, and one sheet with the
// question pictures (a row each in its own colour, with its question in words), the Yes and No
// buttons and the do-not-ask box. The backlog's background is a dark veil that keeps the scene
// faintly visible behind the lines.
#include "tools/demoart/query_art.h"

#include <cstdint>

#include "tools/demoart/art_sheet.h"
#include "tools/demoart/art_text.h"

namespace {

constexpr uint32_t kInk = ArtArgb(255, 40, 36, 60);
constexpr uint32_t kPaper = ArtArgb(255, 236, 230, 214);
constexpr uint32_t kLit = ArtArgb(255, 255, 214, 120);

// The panel's place on the screen: around the question picture at (507, 234) and the buttons
// below it (Yes at x 515, No at x 675, the do-not-ask box down to y 348).
constexpr int kPanelLeft = 487, kPanelTop = 214, kPanelRight = 793, kPanelBottom = 362;

ArtSheet Base() {
  ArtSheet s(1280, 720);
  s.Fill(0, 0, 1280, 720, ArtArgb(120, 0, 0, 16));
  s.Fill(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, ArtArgb(240, 44, 52, 92));
  s.Frame(kPanelLeft, kPanelTop, kPanelRight, kPanelBottom, ArtArgb(255, 200, 190, 150));
  return s;
}

ArtSheet Chips() {
  ArtSheet s(438, 410);
  // Question pictures 0..7, 267 x 26 from y 144, each in its own colour. The right end of each
  // row stays clear of words: whole-program runs tell the pictures apart by it.
  const char* const questions[8] = {"Save here?",          "Load this game?",
                                    "Are you sure?",       "Back to the title?",
                                    "Quit the game?",      "Overwrite this slot?",
                                    "Go on?",              "Back to the last choice?"};
  for (int k = 0; k < 8; ++k) {
    const int top = 144 + 26 * k;
    s.Cell(0, top, 267, top + 26, ArtArgb(255, 70 + 20 * k, 90, 200 - 15 * k), kPaper);
    ArtLabel(s, 8, top, 196, top + 26, questions[k], kPaper, {16, true, ArtAlign::kLeft});
  }
  // Yes (81 x 32) and No (90 x 32): normal above, hover below; the words stay clear of the
  // buttons' top-left corners, where runs look for the looks.
  for (int hover = 0; hover < 2; ++hover) {
    const int top = 144 + 32 * hover;
    const uint32_t fill = hover ? kLit : kPaper;
    s.Cell(267, top, 348, top + 32, fill, kInk);
    ArtLabel(s, 267, top + 4, 348, top + 32, "Yes", ArtArgb(255, 30, 110, 50), {18, true});
    s.Cell(348, top, 438, top + 32, fill, kInk);
    ArtLabel(s, 348, top + 4, 438, top + 32, "No", ArtArgb(255, 170, 40, 40), {18, true});
  }
  // The do-not-ask box, 172 x 29: clear on the left, ticked on the right; hover below.
  for (int hover = 0; hover < 2; ++hover) {
    const int top = 352 + 29 * hover;
    for (int ticked = 0; ticked < 2; ++ticked) {
      const int left = 172 * ticked;
      s.Cell(left, top, left + 172, top + 29, hover ? kLit : kPaper, kInk);
      s.Frame(left + 8, top + 6, left + 25, top + 23, kInk);
      if (ticked) s.Fill(left + 12, top + 10, left + 21, top + 19, ArtArgb(255, 40, 140, 60));
      ArtLabel(s, left + 30, top, left + 170, top + 29, "Do not ask again", kInk,
               {14, true, ArtAlign::kLeft});
    }
  }
  return s;
}

ArtSheet BacklogBack() {
  ArtSheet s(1280, 720);
  s.Fill(0, 0, 1280, 720, ArtArgb(200, 8, 10, 24));
  s.Frame(0, 0, 1280, 720, ArtArgb(255, 120, 120, 150));
  return s;
}

}  // namespace

bool SaveQueryArt(const std::string& dir) {
  bool ok = SaveArtPng(dir + "querychip.png", Chips());
  ok = SaveArtPng(dir + "querybase.png", Base()) && ok;
  ok = SaveArtPng(dir + "histback.png", BacklogBack()) && ok;
  return ok;
}
