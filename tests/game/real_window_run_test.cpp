// The demo in a real window on a display of the test's own, driven by a real pointer and real
// keys (xdotool): a pointer moved without a button shows a title button's hover look and the
// message window's button label as the headless run draws them, a Tab held as a player holds
// it opens the backlog and leaves it open, a box's button takes a click when the pointer jumps
// onto it in one step, also under a window manager (and the game under the box keeps no hover
// afterwards), a second start shows its box in the locale's language in the game's own font,
// and a display that goes away ends the game, whose next start then succeeds (its output free
// of the sound library's noise).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/font/font.h"
#include "platform/window/window.h"
#include "tests/support/demo_layout.h"
#include "tests/support/game_run.h"
#include "tests/support/window_text.h"
#include "tests/support/x_display.h"

namespace {

using namespace testenv::demo_layout;
using testenv::Frame;
using testenv::GameRun;
using testenv::GameScript;
using testenv::Sandbox;
using testenv::XDisplay;
using testenv::XWindow;

constexpr const char* kTitle = "^Quillon Demo";
// The title's first button, whole.
constexpr int kButtonLeft = 70, kButtonTop = 605, kButtonRight = 256, kButtonBottom = 668;

bool TitleShown(const Frame& f) {
  return f.width >= 1280 && f.height >= 720 &&
         (f.at(kTitleSkyX, kTitleSkyY) & 0xFFFFFF) == (kTitleSky & 0xFFFFFF);
}

// Where the pixels of a rectangle differ from the reference; empty when they agree.
std::string Difference(const Frame& seen, const Frame& want, int left, int top, int right,
                       int bottom) {
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if ((seen.at(x, y) & 0xFFFFFF) != (want.at(x, y) & 0xFFFFFF))
        return "at " + std::to_string(x) + "," + std::to_string(y);
  return "";
}
std::string ButtonDifference(const Frame& seen, const Frame& want) {
  return Difference(seen, want, kButtonLeft, kButtonTop, kButtonRight, kButtonBottom);
}
// The label the message window shows for the button under the pointer, below its lines.
std::string LabelDifference(const Frame& seen, const Frame& want) {
  return Difference(seen, want, 330, 694, 560, 720);
}

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A left click as a hand makes it: the button stays down for a few frames.
void Click(XDisplay& x, const XWindow& w, int lx, int ly) {
  x.xdotool("mousemove " + std::to_string(w.x + lx) + " " + std::to_string(w.y + ly));
  Sleep(100);
  x.xdotool("mousedown 1");
  Sleep(120);
  x.xdotool("mouseup 1");
}

GameRun& InWindow(GameRun& run, const XDisplay& x) {
  return run.env("DISPLAY", x.name()).env("QUILLON_BACKEND", "sdl");
}

TEST(RealWindowRun, ThePointerShowsHoverLooksAndAHeldTabOpensTheBacklog) {
  Sandbox box{Sandbox::Install::demo};
  box.skip_logos();
  // What the headless run draws with the pointer resting on the first title button.
  GameScript s;
  s.wait(120).pointer(kNewGameX, kTitleMenuY).wait(30);
  const int hovered = s.frame() - 2;
  // And on the second page, with the pointer on the message window's save button.
  s.click(kNewGameX, kTitleMenuY).wait(200).click(kSceneX, kSceneY).wait(200);
  s.pointer(kWindowSaveX, kWindowButtonY).wait(30);
  const int onSave = s.frame() - 2;
  GameRun reference(box);
  reference.script(s.close().answer_query(true))
      .frames(std::to_string(hovered) + "," + std::to_string(onSave));
  ASSERT_EQ(reference.run(), 0) << reference.report();
  const Frame want = reference.frame(hovered);
  const Frame wantOnSave = reference.frame(onSave);

  XDisplay x;
  if (!x.ok()) GTEST_SKIP() << x.error();
  GameRun run(box);
  InWindow(run, x).start();
  XWindow w;
  ASSERT_TRUE(x.wait_window(kTitle, &w)) << run.report();
  Frame f;
  ASSERT_TRUE(x.wait_for(w, TitleShown, &f)) << run.report();
  EXPECT_NE(ButtonDifference(f, want), "") << "the button shows its hover look before the pointer";

  // The pointer moves onto the button without any button pressed.
  x.xdotool("mousemove " + std::to_string(w.x + kNewGameX - 20) + " " +
            std::to_string(w.y + kTitleMenuY));
  Sleep(100);
  x.xdotool("mousemove " + std::to_string(w.x + kNewGameX) + " " +
            std::to_string(w.y + kTitleMenuY));
  EXPECT_TRUE(x.wait_for(w, [&](const Frame& g) { return ButtonDifference(g, want).empty(); }, &f,
                         std::chrono::seconds(20)))
      << "the button " << ButtonDifference(f, want) << " is not drawn as the headless hover";
  // Out of the window the button is drawn as before the pointer came.
  x.xdotool("mousemove 2 2");
  EXPECT_TRUE(x.wait_for(w, [&](const Frame& g) { return !ButtonDifference(g, want).empty(); },
                         &f, std::chrono::seconds(20)))
      << "the hover look stays after the pointer left the window";

  // A new game; the second page is read, then Tab goes down and up as a player's key does.
  Click(x, w, kNewGameX, kTitleMenuY);
  auto text = [](const Frame& g) { return !testenv::window_text(g).empty(); };
  ASSERT_TRUE(x.wait_for(w, text, &f)) << run.report();
  const Frame first = f;
  Sleep(3000);
  Click(x, w, kSceneX, kSceneY);
  ASSERT_TRUE(x.wait_for(
      w, [&](const Frame& g) { return text(g) && !testenv::same_page(first, g); }, &f))
      << run.report();
  Sleep(3000);
  // The pointer on the window's save button brings up its label, as in the headless run.
  ASSERT_TRUE(x.shot(w, &f));
  EXPECT_NE(LabelDifference(f, wantOnSave), "") << "the label shows before the pointer comes";
  x.xdotool("mousemove " + std::to_string(w.x + kWindowSaveX - 10) + " " +
            std::to_string(w.y + kWindowButtonY));
  Sleep(100);
  x.xdotool("mousemove " + std::to_string(w.x + kWindowSaveX) + " " +
            std::to_string(w.y + kWindowButtonY));
  EXPECT_TRUE(x.wait_for(
      w, [&](const Frame& g) { return LabelDifference(g, wantOnSave).empty(); }, &f,
      std::chrono::seconds(20)))
      << "the save button's label " << LabelDifference(f, wantOnSave)
      << " is not drawn as in the headless run";
  Frame page;
  ASSERT_TRUE(x.shot(w, &page));
  x.xdotool("keydown Tab");
  Sleep(200);
  x.xdotool("keyup Tab");
  Sleep(1500);
  ASSERT_TRUE(x.shot(w, &f));
  EXPECT_NE(f.at(kWindowX, kWindowY), page.at(kWindowX, kWindowY))
      << "the backlog is not open a moment after Tab was let go";
  x.kill();
  run.wait();
}

// Whether two shots differ anywhere inside a rectangle.
bool Differs(const Frame& a, const Frame& b, int left, int top, int right, int bottom) {
  return !Difference(a, b, left, top, right, bottom).empty();
}

TEST(RealWindowRun, InTheScaledFullScreenThePointerIsTakenIntoTheLetterboxedPicture) {
  Sandbox box{Sandbox::Install::demo};
  box.skip_logos();
  constexpr int kScreenW = 1600, kScreenH = 1000;
  XDisplay x(kScreenW, kScreenH);
  if (!x.ok()) GTEST_SKIP() << x.error();
  GameRun run(box);
  InWindow(run, x).start();
  XWindow w;
  ASSERT_TRUE(x.wait_window(kTitle, &w)) << run.report();
  Frame f;
  ASSERT_TRUE(x.wait_for(w, TitleShown, &f)) << run.report();
  // The screen-mode key takes the game to the borderless window over the whole screen, the
  // 1280x720 picture scaled into it between black bars.
  x.xdotool("mousemove " + std::to_string(w.x + 640) + " " + std::to_string(w.y + 300));
  x.xdotool("keydown F1");
  Sleep(150);
  x.xdotool("keyup F1");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((w.width != kScreenW || w.height != kScreenH) && std::chrono::steady_clock::now() < end) {
    Sleep(200);
    x.wait_window(kTitle, &w);
  }
  ASSERT_EQ(w.width, kScreenW) << run.report();
  const double scale = double(kScreenW) / 1280;
  const int top = (kScreenH - int(720 * scale)) / 2;
  auto sx = [&](int lx) { return int(lx * scale); };
  auto sy = [&](int ly) { return top + int(ly * scale); };
  Sleep(1000);
  Frame before;
  ASSERT_TRUE(x.shot(w, &before));
  x.xdotool("mousemove " + std::to_string(sx(kNewGameX) - 20) + " " + std::to_string(sy(kTitleMenuY)));
  Sleep(100);
  x.xdotool("mousemove " + std::to_string(sx(kNewGameX)) + " " + std::to_string(sy(kTitleMenuY)));
  EXPECT_TRUE(x.wait_for(
      w,
      [&](const Frame& g) {
        return Differs(g, before, sx(kButtonLeft), sy(kButtonTop), sx(kButtonRight),
                       sy(kButtonBottom));
      },
      &f, std::chrono::seconds(20)))
      << "the first button shows no hover look under the pointer";
  // The next button, under no pointer, keeps its look.
  EXPECT_EQ(Difference(f, before, sx(kLoadX - 10), sy(kButtonTop), sx(kLoadX + 10),
                       sy(kButtonBottom)), "");
  x.kill();
  run.wait();
}

// Where the line, drawn by the font layer as the dialog kit draws a box's label (black on the
// light face), lies in the frame; false when no place of the frame shows it.
bool FindLine(const Frame& f, const std::u16string& line, plat::Point* at) {
  plat::FontRequest req;
  req.face = "MS Shell Dlg";
  req.height = -11;
  req.charset = plat::kShiftJisCharset;
  std::unique_ptr<plat::Font> font = plat::Font::open(req);
  if (!font) return false;
  const int w = font->extent(line).cx, h = font->metrics().height;
  std::vector<uint32_t> want(size_t(w) * size_t(h), 0xFFF0F0F0);
  plat::draw_line(*font, line, 0, 0, 0xFF000000, plat::Canvas{want.data(), w, h, w});
  std::vector<std::pair<int, int>> ink;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (want[size_t(y) * size_t(w) + size_t(x)] != 0xFFF0F0F0) ink.push_back({x, y});
  if (ink.size() < 20) return false;
  for (int oy = 0; oy + h <= f.height; ++oy)
    for (int ox = 0; ox + w <= f.width; ++ox) {
      bool all = true;
      for (const auto& [x, y] : ink)
        if ((f.at(ox + x, oy + y) & 0xFFFFFF) != (want[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF)) {
          all = false;
          break;
        }
      if (all) {
        *at = {ox, oy};
        return true;
      }
    }
  return false;
}

// The default button of a box the dialog kit draws (its blue border), in the window's pixels;
// false when no box is up.
bool FindDefaultButton(const Frame& f, plat::Rect* r) {
  int l = f.width, t = f.height, rr = -1, b = -1;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if ((f.at(x, y) & 0xFFFFFF) == 0x0078D7) {
        l = std::min(l, x);
        t = std::min(t, y);
        rr = std::max(rr, x + 1);
        b = std::max(b, y + 1);
      }
  if (rr < 0 || rr - l < 20 || b - t < 10) return false;
  *r = {l, t, rr, b};
  return true;
}

// A second start's box, in the locale's language: the words the game has always shown for
// Japanese, English ones for an English player.
TEST(RealWindowRun, ASecondStartShowsItsBoxInTheLocalesLanguageInTheGamesFontAndEnds) {
  const struct {
    const char* locale;
    const char* caption;
    std::u16string first, second;
  } kCases[] = {
      {"ja_JP.UTF-8", "多重起動エラー", u"は既に実行されています", u"複数起動することはできません"},
      {"en_US.UTF-8", "Already running", u"is already running.", u"It cannot be started twice."},
  };
  Sandbox box{Sandbox::Install::demo};
  box.skip_logos();
  XDisplay x;
  if (!x.ok()) GTEST_SKIP() << x.error();
  GameRun first(box);
  InWindow(first, x).start();
  XWindow w;
  ASSERT_TRUE(x.wait_window(kTitle, &w)) << first.report();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.locale);
    GameRun second(box);
    InWindow(second, x).env("LANG", c.locale).start();
    // The second start has no game window: its box comes in a window of its own, captioned.
    XWindow b;
    ASSERT_TRUE(x.wait_window(c.caption, &b)) << second.report();
    Frame f;
    plat::Point at;
    EXPECT_TRUE(x.wait_for(
        b, [&](const Frame& g) { return FindLine(g, c.first, &at); }, &f,
        std::chrono::seconds(20)))
        << "the box does not show its line in the game's font";
    EXPECT_TRUE(FindLine(f, c.second, &at));
    // One jump onto its OK and a click answer it.
    plat::Rect ok;
    ASSERT_TRUE(FindDefaultButton(f, &ok));
    x.xdotool("mousemove " + std::to_string(b.x + (ok.left + ok.right) / 2) + " " +
              std::to_string(b.y + (ok.top + ok.bottom) / 2) + " click 1");
    EXPECT_GT(second.wait(), 0) << "a refused start ends with a failure status\n" << second.report();
  }
  x.kill();
  first.wait();
}

TEST(RealWindowRun, ALostDisplayEndsTheGameAndTheNextStartSucceeds) {
  Sandbox box{Sandbox::Install::demo};
  box.skip_logos();
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt == 0 ? "first start" : "the start after the lost display");
    XDisplay x;
    if (!x.ok()) GTEST_SKIP() << x.error();
    GameRun run(box);
    InWindow(run, x).watchdog(std::chrono::seconds(40)).start();
    XWindow w;
    ASSERT_TRUE(x.wait_window(kTitle, &w)) << run.report();
    Frame f;
    ASSERT_TRUE(x.wait_for(w, TitleShown, &f)) << run.report();
    x.kill();
    EXPECT_EQ(run.wait(), 1) << run.report();
    EXPECT_NE(run.output().find("the display went away"), std::string::npos) << run.output();
    // A machine without sound says so in one line of its own, without the sound library's.
    EXPECT_EQ(run.output().find("ALSA lib"), std::string::npos) << run.output();
  }
  EXPECT_EQ(box.save_files().count("system.dat"), 1u);
}


// The quick-save question in a box over the page, four times: the pointer rests on the window's
// save button (its label shows), jumps onto the box's OK in one step and clicks, with and without
// a pause after the box came, as one click or as a held button; on a bare display and under a
// window manager, which frames the game's window and gives it the focus.
void BoxButtonTakesAJumpClick(bool windowManager) {
  Sandbox box{Sandbox::Install::demo};
  box.skip_logos();
  box.use_query_boxes();
  XDisplay x;
  if (!x.ok()) GTEST_SKIP() << x.error();
  if (windowManager && !x.start_window_manager()) GTEST_SKIP() << x.error();
  GameRun run(box);
  InWindow(run, x).start();
  XWindow w;
  ASSERT_TRUE(x.wait_window(kTitle, &w)) << run.report();
  Frame f;
  ASSERT_TRUE(x.wait_for(w, TitleShown, &f)) << run.report();
  Click(x, w, kNewGameX, kTitleMenuY);
  auto text = [](const Frame& g) { return !testenv::window_text(g).empty(); };
  ASSERT_TRUE(x.wait_for(w, text, &f)) << run.report();
  Sleep(2000);
  Frame plain;
  x.xdotool("mousemove " + std::to_string(w.x + 60) + " " + std::to_string(w.y + 60));
  Sleep(500);
  ASSERT_TRUE(x.shot(w, &plain));
  plat::Rect ok;
  int ignored = 0, dead = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The pointer rests on the window's save button, whose label shows.
    x.xdotool("mousemove " + std::to_string(w.x + kWindowSaveX - 10) + " " +
              std::to_string(w.y + kWindowButtonY));
    Sleep(100);
    x.xdotool("mousemove " + std::to_string(w.x + kWindowSaveX) + " " +
              std::to_string(w.y + kWindowButtonY));
    EXPECT_TRUE(x.wait_for(w, [&](const Frame& g) { return !LabelDifference(g, plain).empty(); },
                           &f, std::chrono::seconds(10)));
    x.xdotool("keydown F3");
    Sleep(150);
    x.xdotool("keyup F3");
    ASSERT_TRUE(x.wait_for(w, [&](const Frame& g) { return FindDefaultButton(g, &ok); }, &f,
                           std::chrono::seconds(20)))
        << run.report();
    Sleep(round / 2 * 300);
    // One jump onto the button and a click, no motion in between.
    x.xdotool("mousemove " + std::to_string(w.x + (ok.left + ok.right) / 2) + " " +
              std::to_string(w.y + (ok.top + ok.bottom) / 2) + (round % 2 ? " click 1" : ""));
    if (round % 2 == 0) {
      x.xdotool("mousedown 1");
      Sleep(100);
      x.xdotool("mouseup 1");
    }
    if (!x.wait_for(w, [&](const Frame& g) { return !FindDefaultButton(g, &ok); }, &f,
                    std::chrono::seconds(5))) {
      ++ignored;
      x.xdotool("key Return");
    }
    if (!x.wait_for(w, [&](const Frame& g) { return LabelDifference(g, plain).empty(); }, &f,
                    std::chrono::seconds(5)))
      ++dead;
  }
  EXPECT_EQ(ignored, 0) << "clicks on the box's OK that left the box up";
  EXPECT_EQ(dead, 0) << "boxes after which the save button's label stayed without the pointer";
  x.kill();
  run.wait();
}

TEST(RealWindowRun, ABoxsButtonTakesAClickWhenThePointerJumpsOntoIt) {
  BoxButtonTakesAJumpClick(false);
}

TEST(RealWindowRun, UnderAWindowManagerABoxsButtonTakesAClickWhenThePointerJumpsOntoIt) {
  BoxButtonTakesAJumpClick(true);
}

}  // namespace
