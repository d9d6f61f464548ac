// The main window on the headless window layer: its title, the thumbnail-button flags, the
// drag clamp, the letterbox bars, the command queue and the window procedure's messages.
#include "app/main_wnd.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "app/quillon.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window_testing.h"

namespace {

// Screen-mode changes the window asks for: (windowed, scaled, force).
using ModeCall = std::tuple<bool, bool, bool>;

// Runs the real window procedure on a window of the headless backend. Screen-mode changes and the
// clean-up are replaced by recorders, so a test sends a message and then reads modeCalls, cleanups
// and the application's own fields.
class MainWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    // One monitor with its corner at 0,0 gives the dragging test known edges to clamp against.
    plat::headless_set_displays({{"main", 0, 0, 1920, 1080, {1920, 1080, 60}, {}}});
    // The list of boxes outlives a single test, so it is emptied for the tests that count them.
    plat::headless_clear_message_boxes();
    app.services.changeScreenMode = [this](bool windowed, bool scaled, bool force) {
      // Answering true reports a successful change, so the handlers go on to store the new display
      // mode.
      modeCalls.emplace_back(windowed, scaled, force);
      return true;
    };
    app.services.cleanup = [this] { ++cleanups; };
    // Title and version are set before the window is created because its caption is built from
    // them.
    app.env.displayTitle = "Game";
    app.env.version = "1.0";
    ASSERT_TRUE(app.CreateMainWindow());
    w = app.mainWindow;
    ASSERT_EQ(w, app.mainWnd.GetHwnd());
  }
  void TearDown() override {
    // A test may already have destroyed the window itself.
    if (plat::is_window(w)) plat::destroy_window(w);
    plat::Message m;
    // Destroying the window posts a quit message. Left in the queue, it would turn up in the next
    // test.
    while (plat::peek_message(&m, true)) {
    }
    // Done after the window is gone, so that the next SetUp can register the class afresh.
    plat::unregister_class("KMWndClassU");
  }
  // Calls the window procedure directly and hands back its result, so these tests need no message
  // loop.
  plat::LResult Send(uint32_t message, plat::WParam wp = 0, plat::LParam lp = 0) {
    return plat::send_message(w, message, wp, lp);
  }

  CQuillon app;
  // A copy of the handle, because destruction sets app.mainWindow to null while TearDown still has
  // to ask about the window.
  plat::WindowHandle w = nullptr;
  std::vector<ModeCall> modeCalls;
  int cleanups = 0;
};

// --- title -------------------------------------------------------------------------------------

TEST(MainWndTitle, VersionDataVersionAndPatchLevel) {
  // "テスト" and a data version with a full-width "Ｖ", both as stored: CP932.
  const char* title = "\x83\x65\x83\x58\x83\x67";
  // The literal is split because a hex escape takes in every hex digit that follows, so an
  // unbroken "\x752" would be read as one escape.
  const char* version = "\x82\x75" "2";
  // The patch level is in hundredths with two decimals: 103 gives 1.03, 5 gives 0.05 and 1200
  // gives 12.00. Zero or a negative level leaves the patch part out.
  struct Case {
    int32_t patch;
    const char* expected;  // UTF-8
  } cases[] = {
      {0, "テスト Version: 1.2.3.4 [data ver:Ｖ2]"},
      {-5, "テスト Version: 1.2.3.4 [data ver:Ｖ2]"},
      {103, "テスト Version: 1.2.3.4 [data ver:Ｖ2] Patch 1.03"},
      {5, "テスト Version: 1.2.3.4 [data ver:Ｖ2] Patch 0.05"},
      {1200, "テスト Version: 1.2.3.4 [data ver:Ｖ2] Patch 12.00"},
  };
  for (const Case& c : cases) {
    // The program version is packed with its first part in the lowest byte, so 0x04030201 reads
    // 1.2.3.4. The CP932 input must come out as UTF-16.
    EXPECT_EQ(MakeWindowTitle(title, version, 0x04030201, c.patch), plat::utf8_to_utf16(c.expected))
        << c.patch;
  }
}

TEST_F(MainWndTest, TheNewWindowCarriesTheTitleAndTheClientSize) {
  EXPECT_EQ(plat::get_window_text(w), u"Game Version: 1.0.0.0 [data ver:1.0]");
  plat::Rect client;
  ASSERT_TRUE(plat::get_client_rect(w, &client));
  EXPECT_EQ(client.width(), 1280);
  EXPECT_EQ(client.height(), 720);
  const uint32_t style = plat::get_window_style(w);
  EXPECT_NE(style & plat::WS_MINIMIZEBOX, 0u);
  EXPECT_NE(style & plat::WS_MAXIMIZEBOX, 0u);
  EXPECT_EQ(plat::get_parent(w), nullptr);
}

// --- thumbnail buttons -------------------------------------------------------------------------

TEST(ThumbButtons, FlagsByStagePlayModesAndOperation) {
  // When adding in stages 4 to 6, a running mode disables its own button and enables stop. When
  // updating in stage 4, either mode disables both auto and skip. In the other stages listed, all
  // three buttons are disabled.
  constexpr uint32_t D = kThumbDisabled, E = kThumbDismissOnClick;
  struct Case {
    int32_t stage;
    bool autoMode, skipMode, adding;
    uint32_t auto_, skip, stop;
  } cases[] = {
      // Adding: interpreter, choice and map.
      {4, false, false, true, E, E, D},
      {5, true, false, true, D, E, E},
      {6, false, true, true, E, D, E},
      {4, true, true, true, D, D, E},
      {3, false, false, true, D, D, D},
      {7, true, false, true, D, D, D},
      // Updating: the interpreter only.
      {4, false, false, false, E, E, D},
      {4, true, false, false, D, D, E},
      {4, false, true, false, D, D, E},
      {5, false, false, false, D, D, D},
      {6, true, false, false, D, D, D},
  };
  for (const Case& c : cases) {
    // Left uninitialised on purpose of the check: ThumbButtonFlags has to fill all three entries,
    // in the order auto, skip, stop.
    uint32_t flags[kThumbButtonCount];
    ThumbButtonFlags(c.stage, c.autoMode, c.skipMode, c.adding, flags);
    EXPECT_EQ(flags[0], c.auto_) << c.stage << c.autoMode << c.skipMode << c.adding;
    EXPECT_EQ(flags[1], c.skip) << c.stage << c.autoMode << c.skipMode << c.adding;
    EXPECT_EQ(flags[2], c.stop) << c.stage << c.autoMode << c.skipMode << c.adding;
  }
}

TEST_F(MainWndTest, AddingAndUpdatingTheButtonsDropQueuedCommands) {
  app.messages.Parse("tbAuto=Auto play\ntbSkip=Skip\n");
  app.game.stage = 4;
  for (bool adding : {true, false}) {
    // Queues a command ahead of each call; the 0 popped afterwards shows that the call emptied the
    // queue.
    Send(plat::WM_COMMAND, kCommandSkip);
    adding ? app.AddThumbButtons() : app.UpdateThumbButtons();
    EXPECT_EQ(app.mainWnd.PopWindowCommand(), 0) << adding;
    const ThumbButton* b = app.thumbButtons;
    EXPECT_EQ(b[0].id, kCommandAuto);
    EXPECT_EQ(b[1].id, kCommandSkip);
    EXPECT_EQ(b[2].id, kCommandStop);
    EXPECT_EQ(b[0].tooltip, u"Auto play");
    EXPECT_EQ(b[2].tooltip, u"tbStop");  // missing from the table: the key itself
    // Adding marks the icon field as valid and updating the bitmap field, not both, so the next
    // check picks its field by the same flag.
    EXPECT_EQ(b[1].mask & (kThumbMaskIcon | kThumbMaskBitmap),
              adding ? kThumbMaskIcon : kThumbMaskBitmap);
    EXPECT_EQ(adding ? b[2].icon : int32_t(b[2].bitmap), adding ? 117 : 2);
  }
}

TEST_F(MainWndTest, ALongTooltipIsCutTo259UnitsWithoutSplittingAPair) {
  std::string text(258, 'a');
  text += "\xF0\x9F\x98\x80";  // one character of two UTF-16 units at 258..259
  app.messages.Parse(("tbAuto=" + text + "\n").c_str());
  app.UpdateThumbButtons();
  // A plain cut at 259 units would keep unit 258, the first half of the pair, without its partner.
  // The cut therefore moves back by one to 258.
  EXPECT_EQ(app.thumbButtons[0].tooltip, std::u16string(258, u'a'));
}

// --- command queue -----------------------------------------------------------------------------

TEST_F(MainWndTest, CommandsComeOutInOrderAndZeroWhenEmpty) {
  // Zero stands for an empty queue, so it cannot serve as a command id.
  EXPECT_EQ(app.mainWnd.PopWindowCommand(), 0);
  // Only the low word of wParam is the command.
  EXPECT_EQ(Send(plat::WM_COMMAND, kCommandAuto | (1u << 16)), 0);
  EXPECT_EQ(Send(plat::WM_COMMAND, kCommandStop), 0);
  EXPECT_EQ(app.mainWnd.PopWindowCommand(), kCommandAuto);
  EXPECT_EQ(app.mainWnd.PopWindowCommand(), kCommandStop);
  EXPECT_EQ(app.mainWnd.PopWindowCommand(), 0);
  // The queue has just been emptied, and it must still take new commands.
  Send(plat::WM_COMMAND, kCommandSkip);
  EXPECT_EQ(app.mainWnd.PopWindowCommand(), kCommandSkip);
}

// --- dragging and the bars ---------------------------------------------------------------------

TEST(MainWndMoving, ClampByDisplayModeAndMoveLimit) {
  const plat::Rect monitor{0, 0, 1920, 1080};
  // In modes 1 and 2 the rectangle goes to the monitor's corner. In mode 0 it is shifted only with
  // the limit on, and its size is kept: a right edge of 1986 is 66 too far, so left goes from 700
  // to 634, and a bottom of 1155 is 75 too far, so top goes from 400 to 325.
  struct Case {
    int32_t displayMode;
    bool limit;
    plat::Rect in, out;
  } cases[] = {
      {2, true, {300, 200, 1586, 955}, {0, 0, 1286, 755}},
      {1, false, {-40, 20, 1246, 775}, {0, 0, 1286, 755}},
      {0, false, {-40, -20, 1246, 735}, {-40, -20, 1246, 735}},
      {0, true, {100, 100, 1386, 855}, {100, 100, 1386, 855}},
      {0, true, {-40, 20, 1246, 775}, {0, 20, 1286, 775}},
      {0, true, {700, 400, 1986, 1155}, {634, 325, 1920, 1080}},
      {0, true, {10, -30, 1296, 725}, {10, 0, 1296, 755}},
      // Wider than the monitor and out on both sides: the right edge wins.
      {0, true, {-100, 0, 2000, 700}, {-180, 0, 1920, 700}},
  };
  for (const Case& c : cases) {
    // ClampMovingRect changes the rectangle in place, so it works on a copy and the case's input
    // stays readable for the failure text.
    plat::Rect r = c.in;
    ClampMovingRect(&r, c.displayMode, c.limit, monitor);
    EXPECT_EQ(r.left, c.out.left) << c.displayMode << c.limit << c.in.left;
    EXPECT_EQ(r.top, c.out.top) << c.displayMode << c.limit << c.in.left;
    EXPECT_EQ(r.right, c.out.right) << c.displayMode << c.limit << c.in.left;
    EXPECT_EQ(r.bottom, c.out.bottom) << c.displayMode << c.limit << c.in.left;
  }
}

TEST_F(MainWndTest, TheWindowProcedureClampsTheDraggedRectangle) {
  app.system.displayMode = 2;
  plat::Rect r{50, 60, 1336, 815};
  // WM_MOVING carries a pointer to the proposed rectangle in lParam, and the procedure answers by
  // changing it. The size of 1286 by 755 stays the same.
  EXPECT_EQ(Send(plat::WM_MOVING, 0, reinterpret_cast<plat::LParam>(&r)), 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 1286);
  EXPECT_EQ(r.bottom, 755);
}

// The function returns the number of bars, 0 or 2, and fills the array to match. Bars above and
// below have the client's full width, and bars at the sides its full height.
TEST(MainWndBars, BesideOrAboveAndBelowThePicture) {
  const plat::Rect client{0, 0, 1920, 1200};
  plat::Rect bars[2];
  ASSERT_EQ(LetterboxBars(client, {0, 60, 1920, 1140}, bars), 2);
  EXPECT_EQ(bars[0].bottom, 60);
  EXPECT_EQ(bars[0].right, 1920);
  EXPECT_EQ(bars[1].top, 1140);
  EXPECT_EQ(bars[1].bottom, 1200);
  // The picture fills the client area, so there are no bars and the array entries are not looked
  // at.
  ASSERT_EQ(LetterboxBars({0, 0, 1600, 900}, {0, 0, 1600, 900}, bars), 0);
  // The picture takes 1280 of the 1440 columns, which leaves 80 on each side.
  ASSERT_EQ(LetterboxBars({0, 0, 1440, 900}, {80, 0, 1360, 900}, bars), 2);
  EXPECT_EQ(bars[0].left, 0);
  EXPECT_EQ(bars[0].right, 80);
  EXPECT_EQ(bars[0].bottom, 900);
  EXPECT_EQ(bars[1].left, 1360);
  EXPECT_EQ(bars[1].right, 1440);
}

// The fixture never sets up graphics, so a paint can arrive before there is a device. It must then
// get by without bars and without a frame.
TEST_F(MainWndTest, WithoutADeviceAPaintDrawsNothing) {
  plat::invalidate_rect(w, nullptr, false);
  plat::update_window(w);
  EXPECT_TRUE(plat::black_fills(w).empty());
  EXPECT_EQ(plat::presented_frame_count(w), 0u);
}

// --- the window procedure ----------------------------------------------------------------------

TEST_F(MainWndTest, CloseAsksToQuitAndKeepsTheWindow) {
  app.ResetGameState();
  app.game.stage = 3;
  // The result 0 means the close was handled here. The default handling would go on to destroy the
  // window, but the game has to quit by way of its own stage.
  EXPECT_EQ(Send(plat::WM_SYSCOMMAND, plat::SC_CLOSE), 0);
  EXPECT_TRUE(plat::is_window(w));
  EXPECT_EQ(app.game.stage, kStageQuit);
  EXPECT_TRUE(app.quitPending);
  // While the yes/no query is open a close does nothing.
  app.quitPending = false;
  app.game.stage = kStageQuery;
  // Removes whatever the first close left on the stack, so the second half starts from the query
  // stage alone.
  app.game.stageStack.clear();
  EXPECT_EQ(Send(plat::WM_CLOSE), 0);
  EXPECT_EQ(app.game.stage, kStageQuery);
  EXPECT_FALSE(app.quitPending);
  EXPECT_TRUE(plat::is_window(w));
}

// Destruction runs the clean-up once and clears both copies of the handle, in mainWnd and in the
// application, so that neither refers to a dead window.
TEST_F(MainWndTest, DestructionCleansUpAndPostsTheQuitMessage) {
  ASSERT_TRUE(plat::destroy_window(w));
  EXPECT_EQ(cleanups, 1);
  EXPECT_EQ(app.mainWnd.GetHwnd(), nullptr);
  EXPECT_EQ(app.mainWindow, nullptr);
  // The whole queue is read, since other messages may stand before the quit message.
  plat::Message m;
  bool quit = false;
  while (plat::peek_message(&m, true)) quit = quit || m.message == plat::WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(MainWndTest, AltEnterByStageAndDisplayMode) {
  // Bit 29 of lParam tells that Alt was held down when the character was typed.
  constexpr plat::LParam kAlt = plat::LParam(1) << 29;
  // Mode 0 goes to the scaled window, mode 2, while modes 1 and 2 go back to 0. Mode 3 and the
  // stages 8, 9, 12, 19 and 24 ignore the key and leave both fields alone.
  struct Case {
    int32_t stage, displayMode;
    plat::LParam lp;
    plat::WParam key;
    bool called, scaled;
    int32_t modeAfter;
    uint8_t scaledAfter;
  } cases[] = {
      {4, 0, kAlt, 13, true, true, 2, 1},
      {4, 1, kAlt, 13, true, false, 0, 0},
      {4, 2, kAlt, 13, true, false, 0, 0},
      {4, 3, kAlt, 13, false, false, 3, 1},
      {29, 0, kAlt, 13, true, true, 2, 1},  // honoured where the mode key is not
      {8, 0, kAlt, 13, false, false, 0, 1},
      {9, 2, kAlt, 13, false, false, 2, 1},
      {12, 0, kAlt, 13, false, false, 0, 1},
      {19, 0, kAlt, 13, false, false, 0, 1},
      {24, 2, kAlt, 13, false, false, 2, 1},
      {4, 0, 0, 13, false, false, 0, 1},     // Enter without Alt
      {4, 0, kAlt, 'x', false, false, 0, 1},  // another Alt character
  };
  for (const Case& c : cases) {
    modeCalls.clear();
    app.game.stage = c.stage;
    app.system.displayMode = c.displayMode;
    // Starting from 1 makes the change to 0 visible when the framed window returns, and shows that
    // an ignored key leaves the flag as it was.
    app.system.scaledWindow = 1;
    EXPECT_EQ(Send(plat::WM_SYSCHAR, c.key, c.lp), 0);
    ASSERT_EQ(modeCalls.size(), c.called ? 1u : 0u) << c.stage << " " << c.displayMode;
    if (c.called) {
      // The first value is true in both directions: Alt+Enter moves between two kinds of window
      // and does not ask for the exclusive screen.
      EXPECT_EQ(modeCalls[0], ModeCall(true, c.scaled, false));
    }
    EXPECT_EQ(app.system.displayMode, c.modeAfter) << c.stage << " " << c.displayMode;
    EXPECT_EQ(app.system.scaledWindow, c.scaledAfter) << c.stage << " " << c.displayMode;
  }
}

TEST_F(MainWndTest, MaximisingSwitchesToTheScaledWindowOutsideTheBlockedStages) {
  for (int32_t stage : {3, 29, 8, 12}) {
    modeCalls.clear();
    app.game.stage = stage;
    app.env.windowed = 0;
    app.system.displayMode = 0;
    // The system uses the low four bits of a WM_SYSCOMMAND wParam for itself. The added 2 makes
    // sure they are masked off before the command is compared.
    EXPECT_EQ(Send(plat::WM_SYSCOMMAND, plat::SC_MAXIMIZE | 0x2), 0);
    const bool blocked = stage == 8 || stage == 12;
    ASSERT_EQ(modeCalls.size(), blocked ? 0u : 1u) << stage;
    if (!blocked) {
      EXPECT_EQ(modeCalls[0], ModeCall(true, true, false));
    }
    // windowed started at 0, so a 1 here was set by the handler. In a blocked stage both fields
    // keep their values.
    EXPECT_EQ(app.env.windowed, blocked ? 0 : 1) << stage;
    EXPECT_EQ(app.system.displayMode, blocked ? 0 : 2) << stage;
    EXPECT_FALSE(plat::is_zoomed(w)) << stage;  // the mode change, not the desktop, sizes it
  }
}

TEST_F(MainWndTest, RestoringTakesTheExclusiveScreenBackOnlyWhenItWasOn) {
  for (uint8_t windowed : {0, 1}) {
    for (uint8_t scaled : {0, 1}) {
      modeCalls.clear();
      app.env.windowed = windowed;
      app.system.scaledWindow = scaled;
      // The window is really minimised first, since the restore must bring it back as well as deal
      // with the screen mode.
      plat::show_window(w, plat::SW_MINIMIZE);
      ASSERT_TRUE(plat::is_iconic(w));
      EXPECT_EQ(Send(plat::WM_SYSCOMMAND, plat::SC_RESTORE), 0);
      EXPECT_FALSE(plat::is_iconic(w));
      if (windowed) {
        EXPECT_TRUE(modeCalls.empty());
      } else {
        ASSERT_EQ(modeCalls.size(), 1u);
        // The exclusive screen is asked for again with the stored scaledWindow flag, so the mode
        // from before minimising returns.
        EXPECT_EQ(modeCalls[0], ModeCall(false, scaled != 0, false));
      }
    }
  }
}

// A command without special treatment must still reach the default procedure, which does the
// minimising.
TEST_F(MainWndTest, OtherSystemCommandsKeepTheirDefaultHandling) {
  EXPECT_EQ(Send(plat::WM_SYSCOMMAND, plat::SC_MINIMIZE), 0);
  EXPECT_TRUE(plat::is_iconic(w));
  EXPECT_TRUE(modeCalls.empty());
}

TEST_F(MainWndTest, ActivationAcquiresAndLosingItReleasesTheDevices) {
  plat::headless_set_focus(w);
  // Both devices are tied to this window, which was given the focus just before.
  ASSERT_TRUE(app.input().keyboard().Init(w));
  ASSERT_TRUE(app.input().mouse().Init(w));
  Send(plat::WM_ACTIVATE, plat::WA_ACTIVE);
  EXPECT_TRUE(app.input().keyboard().IsAcquired());
  EXPECT_TRUE(app.input().mouse().IsAcquired());
  Send(plat::WM_ACTIVATE, plat::WA_INACTIVE);
  EXPECT_FALSE(app.input().keyboard().IsAcquired());
  EXPECT_FALSE(app.input().mouse().IsAcquired());
  // A click activation leaves them to acquire again at their next poll.
  Send(plat::WM_ACTIVATE, plat::WA_CLICKACTIVE);
  EXPECT_FALSE(app.input().keyboard().IsAcquired());
  EXPECT_FALSE(app.input().mouse().IsAcquired());
  // Only the low word says how the window was activated.
  Send(plat::WM_ACTIVATE, plat::WA_ACTIVE | (1u << 16));
  EXPECT_TRUE(app.input().keyboard().IsAcquired());
  EXPECT_TRUE(app.input().mouse().IsAcquired());
  // Released while the window they were initialised with still exists; TearDown destroys it next.
  app.input().keyboard().Release();
  app.input().mouse().Release();
}

TEST_F(MainWndTest, ErrorBoxesBelongToTheWindowOnceItExists) {
  EXPECT_EQ(app.errors().Show("boom"), 1);
  const auto boxes = plat::headless_message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // SetUp created the window before the box was shown, so the box is owned by it.
  EXPECT_EQ(boxes[0].owner, w);
}

}  // namespace
