// The window core on the headless backend: creation order, geometry, queues across threads,
// the frame wait, focus, frames and full-screen modes.
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/window/window_internal.h"
#include "platform/window/window_testing.h"

namespace {

// One call of the window procedure, without the window it was for; tests with two windows tell
// them apart by the parameters.
struct Seen {
  uint32_t message;
  plat::WParam wparam;
  plat::LParam lparam;
};
// Per thread, so a procedure run on another thread would find null and record nothing, and the
// vector needs no lock. It points at the fixture's log_ between SetUp and TearDown.
thread_local std::vector<Seen>* g_log = nullptr;
// What logging_proc answers to the two creation messages. 0 for WM_NCCREATE or -1 for WM_CREATE
// refuses the window; SetUp puts back the accepting values.
thread_local plat::LResult g_nccreate_result = 1;
thread_local plat::LResult g_create_result = 0;
thread_local bool g_pin_moves = false;  // WM_MOVING puts the window at (0, 0)

plat::LResult logging_proc(plat::WindowHandle w, uint32_t m, plat::WParam wp, plat::LParam lp) {
  // Recorded before any answer is given, so a refused creation still leaves its messages in the
  // log.
  if (g_log) g_log->push_back({m, wp, lp});
  if (m == plat::WM_NCCREATE) return g_nccreate_result;
  if (m == plat::WM_CREATE) return g_create_result;
  if (m == plat::WM_MOVING && g_pin_moves) {
    // The lparam leads to the proposed outer rectangle, and writing to it changes where the window
    // goes. Width and height are read before the assignment, so {130, 70, 430, 270} becomes {0, 0,
    // 300, 200}.
    auto* r = reinterpret_cast<plat::Rect*>(lp);
    *r = {0, 0, r->width(), r->height()};
    return 0;
  }
  if (m == plat::WM_PAINT) {
    // The begin and end pair validates the window. Without it WM_PAINT would be offered again on
    // every peek, and the loop in TearDown could not run dry.
    plat::begin_paint(w, nullptr);
    plat::end_paint(w);
    return 0;
  }
  return plat::def_window_proc(w, m, wp, lp);
}

// Gives each test the headless backend, the class "test.window", one display of 1920 by 1080 and
// an empty log. Windows are created on the test's own thread, which makes that thread the owner of
// their queue.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    plat::WindowClass wc;
    wc.name = "test.window";
    wc.proc = logging_proc;
    // One word, so index 0 is valid and index 1 is already out of range; the test of the extra
    // words counts on both.
    wc.extra_words = 1;
    plat::register_class(wc);
    g_log = &log_;
    g_nccreate_result = 1;
    g_create_result = 0;
    // Set again for each test, because some tests replace the displays.
    plat::headless_set_displays({{"main", 0, 0, 1920, 1080, {1920, 1080, 60}, {}}});
  }
  void TearDown() override {
    // The order matters: destroying a window still calls logging_proc, so class and log must be
    // there. Some tests destroy their windows themselves, hence the check.
    for (plat::WindowHandle w : made_)
      if (plat::is_window(w)) plat::destroy_window(w);
    plat::Message m;
    // The queue belongs to the thread, not to the fixture, so a message left here would turn up in
    // the next test.
    while (plat::peek_message(&m, true)) {
    }
    g_log = nullptr;
    plat::unregister_class("test.window");
  }
  // Takes the client size and returns null when creation is refused. Tests that call create_window
  // themselves add the window to made_, so that TearDown destroys it.
  plat::WindowHandle make(int cw = 640, int ch = 480,
                          uint32_t style = plat::WS_OVERLAPPED | plat::WS_CAPTION) {
    plat::Rect r{0, 0, cw, ch};
    plat::adjust_window_rect(&r, style, false, 0);
    plat::CreateStruct cs;
    cs.class_name = "test.window";
    cs.style = style;
    cs.x = 100;
    cs.y = 50;
    // Width and height are used rather than right and bottom, since the frame is added on the left
    // and top sides as well.
    cs.cx = r.width();
    cs.cy = r.height();
    cs.name = u"title";
    plat::WindowHandle w = plat::create_window(cs);
    if (w) made_.push_back(w);
    return w;
  }
  std::vector<uint32_t> messages() const {
    std::vector<uint32_t> out;
    for (const Seen& s : log_) out.push_back(s.message);
    return out;
  }
  std::vector<Seen> log_;
  std::vector<plat::WindowHandle> made_;
};

TEST_F(WindowTest, RegisteringTwiceMeetsTheExistingClass) {
  plat::WindowClass wc;
  wc.name = "test.window";
  wc.proc = logging_proc;
  EXPECT_EQ(plat::register_class(wc), plat::RegisterResult::already_exists);
  // A class without a name is refused outright, which is a different answer from that for a name
  // already taken.
  wc.name = "";
  EXPECT_EQ(plat::register_class(wc), plat::RegisterResult::failed);
}

TEST_F(WindowTest, CreationSendsMinMaxThenNcCreateThenCreateWithTheCallersStructure) {
  // Only the address counts: create_window's second argument is passed on untouched as the lparam
  // of both creation messages, and logging_proc does not read through it.
  int marker = 0;
  plat::CreateStruct cs;
  cs.class_name = "test.window";
  cs.cx = 300;
  cs.cy = 200;
  plat::WindowHandle w = plat::create_window(cs, &marker);
  ASSERT_NE(w, nullptr);
  made_.push_back(w);
  ASSERT_EQ(messages(),
            (std::vector<uint32_t>{plat::WM_GETMINMAXINFO, plat::WM_NCCREATE, plat::WM_CREATE}));
  EXPECT_EQ(log_[1].lparam, plat::LParam(&marker));
  EXPECT_EQ(log_[2].lparam, plat::LParam(&marker));
}

TEST_F(WindowTest, RefusedCreationLeavesNoWindow) {
  struct Case {
    plat::LResult nc, create;
    bool destroy_sent;
  };
  // In the first case WM_NCCREATE is refused, so WM_CREATE is not reached and no WM_DESTROY is
  // due. In the second, WM_CREATE answers -1, and the window goes through WM_DESTROY first. Both
  // end with WM_NCDESTROY.
  for (Case c : {Case{0, 0, false}, Case{1, -1, true}}) {
    log_.clear();
    g_nccreate_result = c.nc;
    g_create_result = c.create;
    EXPECT_EQ(make(), nullptr);
    bool destroyed = false;
    for (uint32_t m : messages()) destroyed = destroyed || m == plat::WM_DESTROY;
    EXPECT_EQ(destroyed, c.destroy_sent);
    EXPECT_EQ(messages().back(), plat::WM_NCDESTROY);
  }
}

TEST_F(WindowTest, ACreationTheDesktopRefusesMakesNoWindowAndSendsNoCreate) {
  // Refuses one creation. The size limits are asked for before the desktop is, so WM_GETMINMAXINFO
  // is the one message sent by then.
  plat::headless_fail_window_creation(1);
  EXPECT_EQ(make(), nullptr);
  EXPECT_EQ(messages(), std::vector<uint32_t>{plat::WM_GETMINMAXINFO});
  EXPECT_NE(make(), nullptr);  // only the next one was refused
}

TEST_F(WindowTest, ACaptionedWindowIsNoLargerThanTheDesktopWithItsFrame) {
  const std::vector<plat::DisplayInfo> before = plat::displays();
  // For a captioned window the limit is the display plus the frame. Of a client area of 1280 by
  // 720 the width is cut to 1024, while the height, below 768, stays.
  plat::headless_set_displays({{"narrow", 0, 0, 1024, 768, {1024, 768, 60}, {{1024, 768, 60}}}});
  const struct {
    uint32_t style;
    int clientWidth, clientHeight;
  } kCases[] = {
      {plat::WS_OVERLAPPED | plat::WS_CAPTION, 1024, 720},  // only the width is too large
      {plat::WS_POPUP, 1280, 720},                          // no caption: the size asked for
  };
  for (const auto& c : kCases) {
    plat::WindowHandle w = make(1280, 720, c.style);
    ASSERT_NE(w, nullptr);
    plat::Rect client;
    plat::get_client_rect(w, &client);
    EXPECT_EQ(client.width(), c.clientWidth) << c.style;
    EXPECT_EQ(client.height(), c.clientHeight) << c.style;
  }
  plat::headless_set_displays(before);
}

TEST_F(WindowTest, ClientAreaIsExactlyTheSizeAskedFor) {
  plat::WindowHandle w = make(1280, 720);
  ASSERT_NE(w, nullptr);
  plat::Rect c, r;
  ASSERT_TRUE(plat::get_client_rect(w, &c));
  ASSERT_TRUE(plat::get_window_rect(w, &r));
  EXPECT_EQ(c.width(), 1280);
  EXPECT_EQ(c.height(), 720);
  EXPECT_GT(r.width(), 1280);
  EXPECT_GT(r.height(), 720);
  // The client origin lies inside the outer rectangle, right of the border and below the caption.
  // Converting the point back must give (0, 0) again.
  plat::Point p{0, 0};
  ASSERT_TRUE(plat::client_to_screen(w, &p));
  EXPECT_GT(p.x, r.left);
  EXPECT_GT(p.y, r.top);
  ASSERT_TRUE(plat::screen_to_client(w, &p));
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST_F(WindowTest, MessagesPostedFromAnotherThreadArriveInOrderThenQuit) {
  plat::WindowHandle w = make();
  std::thread t([w] {
    for (int i = 0; i < 100; ++i) plat::post_message(w, plat::WM_APP + 1, plat::WParam(i), 0);
  });
  // get_message blocks until something is there, so this loop may start before the other thread
  // has posted anything.
  for (int i = 0; i < 100; ++i) {
    plat::Message m;
    ASSERT_EQ(plat::get_message(&m), 1);
    EXPECT_EQ(m.message, plat::WM_APP + 1);
    EXPECT_EQ(m.wparam, plat::WParam(i));
    EXPECT_EQ(m.window, w);
  }
  t.join();
  plat::post_quit_message(7);
  plat::Message m;
  // get_message answers 0 for WM_QUIT, with the exit code in wparam. The message is delivered
  // once; the peek afterwards finds nothing.
  EXPECT_EQ(plat::get_message(&m), 0);
  EXPECT_EQ(m.message, plat::WM_QUIT);
  EXPECT_EQ(m.wparam, 7u);
  EXPECT_FALSE(plat::peek_message(&m, true));
}

TEST_F(WindowTest, SendFromAnotherThreadRunsOnTheOwnerAndReturnsItsResult) {
  plat::WindowHandle w = make();
  // Zero stands for "no answer yet", which works because the expected length is 5. The sender is
  // held until this thread handles its message, so joining before the loop would hang both.
  std::atomic<plat::LResult> result{0};
  std::thread t([&] { result = plat::send_message(w, plat::WM_GETTEXTLENGTH, 0, 0); });
  // The owner handles the sent message inside its wait.
  while (result.load() == 0) plat::wait_event_or_message(nullptr, 5);
  t.join();
  EXPECT_EQ(result.load(), 5);  // "title"
}

TEST_F(WindowTest, WaitReturnsForTheEventForAMessageOrAfterTheTimeOut) {
  plat::WindowHandle w = make();
  plat::Event tick;
  // A hidden window asks for no painting, so there is neither event nor message and the wait runs
  // its 10 ms.
  EXPECT_EQ(plat::wait_event_or_message(&tick, 10), plat::kWaitTimeout);
  std::thread t([&] { tick.set(); });
  EXPECT_EQ(plat::wait_event_or_message(&tick, plat::kInfinite), plat::kWaitEvent);
  t.join();
  std::thread t2([w] { plat::post_message(w, plat::WM_APP, 0, 0); });
  // Had the event stayed set after the wait before, it would win here. So a wait that returns for
  // the event also resets it, while one that returns for a message leaves the message queued.
  EXPECT_EQ(plat::wait_event_or_message(&tick, plat::kInfinite), plat::kWaitMessage);
  t2.join();
  // The event wins when both are there, as the frame loop expects.
  tick.set();
  // The message from t2 is still in the queue. The first wait takes the event; the second then
  // finds that message.
  EXPECT_EQ(plat::wait_event_or_message(&tick, 0), plat::kWaitEvent);
  EXPECT_EQ(plat::wait_event_or_message(&tick, 0), plat::kWaitMessage);
}

TEST_F(WindowTest, PeekOnAnEmptyQueueReturnsAtOnce) {
  plat::Message m;
  EXPECT_FALSE(plat::peek_message(&m, true));
  EXPECT_FALSE(plat::peek_message(&m, false));
}

TEST_F(WindowTest, DesktopFocusChangesBecomeActivationAndFocusMessages) {
  plat::WindowHandle a = make(), b = make();
  // Gives a the focus before the log is cleared, so that only the change from a to b is recorded.
  plat::headless_set_focus(a);
  log_.clear();
  plat::headless_set_focus(b);
  // a loses (WM_ACTIVATE inactive, WM_KILLFOCUS), b gains (WM_ACTIVATE active, WM_SETFOCUS).
  std::vector<Seen> want = {{plat::WM_ACTIVATE, plat::WA_INACTIVE, plat::LParam(b)},
                            {plat::WM_ACTIVATE, plat::WA_ACTIVE, plat::LParam(a)},
                            {plat::WM_KILLFOCUS, plat::WParam(b), 0},
                            {plat::WM_SETFOCUS, plat::WParam(a), 0}};
  ASSERT_EQ(log_.size(), want.size());
  // Both activation messages come before both focus messages. Each names the other window, in
  // lparam for activation and in wparam for focus.
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(log_[i].message, want[i].message) << i;
    EXPECT_EQ(log_[i].wparam, want[i].wparam) << i;
    EXPECT_EQ(log_[i].lparam, want[i].lparam) << i;
  }
  EXPECT_EQ(plat::get_focus(), b);
  EXPECT_EQ(plat::get_active_window(), b);
  log_.clear();
  plat::headless_set_focus(nullptr);
  // No window gains anything here, so only the two messages of the losing window are sent.
  EXPECT_EQ(messages(), (std::vector<uint32_t>{plat::WM_ACTIVATE, plat::WM_KILLFOCUS}));
  EXPECT_EQ(plat::get_focus(), nullptr);
}

TEST_F(WindowTest, DestroySendsDestroyThenNcDestroyAndDropsQueuedMessages) {
  plat::WindowHandle w = make();
  plat::post_message(w, plat::WM_APP, 0, 0);
  log_.clear();
  ASSERT_TRUE(plat::destroy_window(w));
  EXPECT_EQ(messages(), (std::vector<uint32_t>{plat::WM_DESTROY, plat::WM_NCDESTROY}));
  EXPECT_FALSE(plat::is_window(w));
  plat::Message m;
  // The message posted before the window was destroyed went with it. After that, posting fails and
  // sending gives 0.
  EXPECT_FALSE(plat::peek_message(&m, true));
  EXPECT_FALSE(plat::post_message(w, plat::WM_APP, 0, 0));
  EXPECT_EQ(plat::send_message(w, plat::WM_APP, 0, 0), 0);
}

TEST_F(WindowTest, CloseByDefaultDestroysTheWindow) {
  plat::WindowHandle w = make();
  plat::post_message(w, plat::WM_SYSCOMMAND, plat::SC_CLOSE, 0);
  plat::Message m;
  ASSERT_TRUE(plat::peek_message(&m, true));
  // One dispatch is enough: the default procedure turns the system command into a close and the
  // close into the destruction, all within this call.
  plat::dispatch_message(m);
  EXPECT_FALSE(plat::is_window(w));
}

TEST_F(WindowTest, ShownWindowIsPaintedUntilValidated) {
  plat::WindowHandle w = make();
  plat::Message m;
  EXPECT_FALSE(plat::peek_message(&m, false));  // hidden: nothing to paint
  plat::show_window(w, plat::SW_SHOW);
  // WM_PAINT is offered for as long as the window needs painting, so taking it off with true does
  // not settle it. The dispatch does, through the paint pair in logging_proc.
  ASSERT_TRUE(plat::peek_message(&m, true));
  EXPECT_EQ(m.message, plat::WM_PAINT);
  plat::dispatch_message(m);
  EXPECT_FALSE(plat::peek_message(&m, true));
  plat::invalidate_rect(w, nullptr, false);
  ASSERT_TRUE(plat::peek_message(&m, true));
  EXPECT_EQ(m.message, plat::WM_PAINT);
  plat::dispatch_message(m);
}

TEST_F(WindowTest, FramePresentedFromAnotherThreadIsKeptAsPresented) {
  plat::WindowHandle w = make(1280, 720);
  // Three pixels take 12 bytes of a row of 16, so row 1 starts at px[4]. px[3] and px[7] keep
  // their 0xEE bytes and must not appear in the stored frame.
  const int width = 3, height = 2, pitch = 16;  // rows padded beyond the pixels
  std::vector<uint8_t> bytes(size_t(pitch) * height, 0xEE);
  auto* px = reinterpret_cast<uint32_t*>(bytes.data());
  px[0] = 0x00112233;
  px[1] = 0x00445566;
  px[2] = 0x00778899;
  px[4] = 0x00AABBCC;
  px[5] = 0x00DDEEFF;
  px[6] = 0x00010203;
  std::thread t([&] {
    // The last four numbers are left, top, width and height of the target, so it reaches from 40
    // down to 680. The second, equal frame still counts as presented.
    plat::present_frame(w, bytes.data(), width, height, pitch, 0, 40, 1280, 640);
    plat::present_frame(w, bytes.data(), width, height, pitch, 0, 40, 1280, 640);
  });
  t.join();
  std::vector<uint32_t> got;
  int gw = 0, gh = 0;
  ASSERT_TRUE(plat::last_presented_frame(w, got, gw, gh));
  EXPECT_EQ(gw, 3);
  EXPECT_EQ(gh, 2);
  EXPECT_EQ(got, (std::vector<uint32_t>{0x00112233, 0x00445566, 0x00778899, 0x00AABBCC, 0x00DDEEFF,
                                        0x00010203}));
  EXPECT_EQ(plat::presented_frame_count(w), 2u);
  plat::Rect dest;
  ASSERT_TRUE(plat::last_presented_rect(w, &dest));
  EXPECT_EQ(dest.top, 40);
  EXPECT_EQ(dest.height(), 640);
}

// Each frame is compared with the last one row by row: only changed rows are sent on to the
// backend, and a frame like the last one in the same place is reported as showing nothing new.
TEST_F(WindowTest, AFrameLikeTheLastShowsNothingNewAndOnlyChangedRowsAreSentOn) {
  plat::WindowHandle w = make(1280, 720);
  struct Step {
    const char* what;
    int width, height;
    int changed_row;  // -1: the rows of the step before; else that row gets a new pixel
    int dest_top;
    bool changed;
    int dirty_top, dirty_bottom;  // rows waiting for the backend afterwards
  } steps[] = {
      {"the first frame", 4, 3, -1, 40, true, 0, 3},
      {"the same again", 4, 3, -1, 40, false, 0, 3},
      {"one row changed", 4, 3, 1, 40, true, 0, 3},
      {"another size", 2, 3, -1, 40, true, 0, 3},
      {"the same, moved", 2, 3, -1, 50, true, 0, 3},
  };
  // Enough for the largest step, 4 by 3. The steps of 2 by 3 use the first six pixels with a pitch
  // of 8 bytes.
  std::vector<uint32_t> pixels(12, 0x00102030);
  uint32_t colour = 0x00405060;
  uint64_t number = 0;
  for (const Step& s : steps) {
    // For row 1 of width 4 this is pixel 5, the second of its row. The colour goes up each time,
    // so the new pixel differs from the old one.
    if (s.changed_row >= 0) pixels[size_t(s.changed_row) * size_t(s.width) + 1] = colour++;
    const plat::PresentResult r =
        plat::present_frame(w, pixels.data(), s.width, s.height, s.width * 4, 0, s.dest_top, 1280,
                            640);
    // The number goes up even for a frame that shows nothing new; changed alone tells the two
    // apart.
    EXPECT_EQ(r.number, ++number) << s.what;
    EXPECT_EQ(r.changed, s.changed) << s.what;
    EXPECT_EQ(plat::presented_frame_count(w), number) << s.what;
    std::vector<uint32_t> got;
    int gw = 0, gh = 0;
    ASSERT_TRUE(plat::last_presented_frame(w, got, gw, gh)) << s.what;
    EXPECT_EQ(got, std::vector<uint32_t>(pixels.begin(), pixels.begin() + s.width * s.height))
        << s.what;
  }
  // The headless backend never shows a frame, so the rows of every frame above wait still.
  {
    // The frame data is read under its mutex. The inner block gives the mutex up before
    // present_frame is called again.
    std::lock_guard<std::mutex> lock(w->frames->mu);
    EXPECT_EQ(w->frames->data.dirty_top, 0);
    EXPECT_EQ(w->frames->data.dirty_bottom, 3);
  }
  // Once shown, a change of one row leaves only that row to send.
  {
    std::lock_guard<std::mutex> lock(w->frames->mu);
    // Stands in for a backend that has shown the frame: nothing pending, and an empty range of
    // rows, since top equals bottom.
    w->frames->data.pending = false;
    w->frames->data.dirty_top = w->frames->data.dirty_bottom = 0;
  }
  // With a width of 2 this is the first pixel of row 2. Size and place equal those of the last
  // step, so only that row differs; the range 2 to 3 excludes its end.
  pixels[2 * 2] = 0x00FFFFFF;
  EXPECT_TRUE(plat::present_frame(w, pixels.data(), 2, 3, 8, 0, 50, 1280, 640).changed);
  std::lock_guard<std::mutex> lock(w->frames->mu);
  EXPECT_EQ(w->frames->data.dirty_top, 2);
  EXPECT_EQ(w->frames->data.dirty_bottom, 3);
}

TEST_F(WindowTest, ADesktopMoveGoesWhereTheWindowProcedureKeepsIt) {
  plat::WindowHandle w = make(640, 480);
  plat::Rect before, after;
  ASSERT_TRUE(plat::get_window_rect(w, &before));
  // native_moved takes the screen position of the client area, not of the frame. Adding 30 and 20
  // to the client origin therefore has to move the outer rectangle by the same amounts.
  plat::Point origin{0, 0};
  plat::client_to_screen(w, &origin);
  // Unchanged by the procedure: the window is where the desktop put it.
  plat::native_moved(w, origin.x + 30, origin.y + 20);
  ASSERT_TRUE(plat::get_window_rect(w, &after));
  EXPECT_EQ(after.left, before.left + 30);
  EXPECT_EQ(after.top, before.top + 20);
  EXPECT_EQ(after.width(), before.width());
  g_pin_moves = true;
  log_.clear();
  plat::native_moved(w, origin.x + 70, origin.y + 90);
  // SetUp does not reset this flag, so it is cleared at once, before an assertion can leave the
  // test.
  g_pin_moves = false;
  ASSERT_TRUE(plat::get_window_rect(w, &after));
  EXPECT_EQ(after.left, 0);
  EXPECT_EQ(after.top, 0);
  EXPECT_EQ(after.width(), before.width());
  EXPECT_EQ(after.height(), before.height());
  ASSERT_GE(messages().size(), 2u);
  EXPECT_EQ(messages()[0], plat::WM_MOVING);
  EXPECT_EQ(messages()[1], plat::WM_MOVE);
}

TEST_F(WindowTest, BlackFillsLastUntilTheNextFrame) {
  plat::WindowHandle w = make(1280, 720);
  plat::fill_client_black(w, {0, 0, 1280, 40});
  plat::fill_client_black(w, {0, 680, 1280, 720});
  plat::fill_client_black(w, {0, 0, 1280, 40});  // painted again: kept once
  plat::fill_client_black(w, {5, 5, 5, 9});       // empty: nothing
  std::vector<plat::Rect> fills = plat::black_fills(w);
  // Two of the four calls leave something behind: the repeated rectangle is kept once, and the one
  // from 5 to 5 has no width.
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[1].top, 680);
  const uint32_t pixel = 0x00FFFFFF;
  plat::present_frame(w, &pixel, 1, 1, 4, 0, 40, 1280, 640);
  EXPECT_TRUE(plat::black_fills(w).empty());
}

TEST_F(WindowTest, HeadlessDisplaysCanBeReplaced) {
  std::vector<plat::DisplayInfo> d = plat::displays();
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].width, 1920);
  EXPECT_EQ(d[0].current.refresh_hz, 60);
  plat::headless_set_displays({{"small", 0, 0, 1024, 768, {1024, 768, 75}, {{1024, 768, 75}}},
                               {"side", 1024, 0, 800, 600, {800, 600, 60}, {}}});
  d = plat::displays();
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].width, 1024);
  // The work area is that of the first display. Both together would reach to 1824.
  EXPECT_EQ(plat::work_area().right, 1024);
}

TEST_F(WindowTest, FullScreenModesCoverTheDisplayAndWindowedModeRestoresTheFrame) {
  plat::WindowHandle w = make(1280, 720, plat::WS_OVERLAPPED | plat::WS_CAPTION | plat::WS_SYSMENU);
  plat::Rect c, r;
  // Mode 2 ignores the size passed in: the client area becomes the whole display of 1920 by 1080,
  // and the caption style is taken off.
  ASSERT_TRUE(plat::set_fullscreen(w, 2, 1280, 720));
  plat::get_client_rect(w, &c);
  plat::get_window_rect(w, &r);
  EXPECT_EQ(c.width(), 1920);
  EXPECT_EQ(c.height(), 1080);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(plat::get_window_style(w) & plat::WS_CAPTION, 0u);
  ASSERT_TRUE(plat::set_fullscreen(w, 1, 1280, 720));
  plat::get_client_rect(w, &c);
  EXPECT_EQ(c.width(), 1280);
  // Mode 0 has to bring back both the asked client size and the caption that full screen removed.
  // A mode of 3 is refused.
  ASSERT_TRUE(plat::set_fullscreen(w, 0, 1280, 720));
  plat::get_client_rect(w, &c);
  EXPECT_EQ(c.width(), 1280);
  EXPECT_EQ(c.height(), 720);
  EXPECT_EQ(plat::get_window_style(w) & plat::WS_CAPTION, plat::WS_CAPTION);
  EXPECT_FALSE(plat::set_fullscreen(w, 3, 1280, 720));
}

TEST_F(WindowTest, ExtraWordsAndUserDataAreSeparate) {
  plat::WindowHandle w = make();
  // set_window_long returns the value it replaces, here the initial 0. An index out of range also
  // gives 0, but stores nothing.
  EXPECT_EQ(plat::set_window_long(w, 0, 42), 0);
  EXPECT_EQ(plat::set_window_long(w, plat::GWLP_USERDATA, 7), 0);
  EXPECT_EQ(plat::get_window_long(w, 0), 42);
  EXPECT_EQ(plat::get_window_long(w, plat::GWLP_USERDATA), 7);
  EXPECT_EQ(plat::set_window_long(w, 1, 5), 0);  // beyond the class's one word
  EXPECT_EQ(plat::get_window_long(w, 1), 0);
}

}  // namespace
