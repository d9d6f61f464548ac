// CKMWnd and CKMWndU on the headless window layer: class registration, placement, the binding
// of object and window, message routing to the virtual handlers and the window texts.
#include "foundation/km_wnd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "platform/window/window_testing.h"

namespace {

// Runs the window classes on the headless backend, with one 1920x1080 display set up afresh for
// each test. The recording subclasses note what reaches their handlers, and the tests compare
// those notes, or what the window layer reports, with what they expect. A typical test calls
// Create first, then acts on the window and reads the state back. Windows are locals of the test
// body, so they are gone before TearDown empties the queue and unregisters the two classes.
class KMWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    plat::headless_set_displays({{"main", 0, 0, 1920, 1080, {1920, 1080, 60}, {}}});
    plat::headless_clear_message_boxes();
  }
  void TearDown() override {
    plat::Message m;
    // Also removes a quit message left by a destroyed window, which would otherwise end the
    // message loop of a later test.
    while (plat::peek_message(&m, true)) {
    }
    // The wide window refuses to be created while its class is registered, so a class left over
    // would break the next test.
    plat::unregister_class("KMWndClass");
    plat::unregister_class("KMWndClassU");
  }
};

// Records what reaches the object's handlers.
class RecordingWnd : public CKMWnd {
 public:
  // Destroys the window while this part of the object still exists, because the messages sent on
  // the way still arrive in WindowProc and are added to seen. The is_window check is needed since
  // m_hWnd keeps its value after DestroyWindow.
  ~RecordingWnd() override {
    if (plat::is_window(m_hWnd)) plat::destroy_window(m_hWnd);
  }
  plat::LResult WindowProc(uint32_t m, plat::WParam wp, plat::LParam lp) override {
    // Noted before the base class runs, so the order in seen is the order of arrival even if a
    // handler causes further messages.
    seen.push_back(m);
    return CKMWnd::WindowProc(m, wp, lp);
  }
  int OnCreate(KMCreateStructA* cs) override {
    createParams = cs ? cs->createParams : nullptr;
    // The name may be null, and a std::string must not be built from null.
    createTitle = cs && cs->name ? cs->name : "";
    return CKMWnd::OnCreate(cs);
  }
  void OnPaint(void* dc) override { paintDc = dc; }
  void PreRegisterClass(KMWndClassA* wc) override { registeredExtra = wc->windowExtra; }
  std::vector<uint32_t> seen;
  void* createParams = nullptr;
  std::string createTitle;
  void* paintDc = nullptr;
  // Stays -1 until PreRegisterClass runs, which differs from a class registered with no extra
  // bytes.
  int registeredExtra = -1;
};

class RecordingWndU : public CKMWndU {
 public:
  ~RecordingWndU() override {
    if (plat::is_window(m_hWnd)) plat::destroy_window(m_hWnd);
  }
  // Returning 0 lets the creation go on; for WM_CREATE, -1 would make it fail.
  int OnCreateW(KMCreateStructW* cs) override {
    created = true;
    className = cs && cs->className ? cs->className : u"";
    return 0;
  }
  // Must not be reached for a wide window; the flag shows it if it is.
  int OnCreate(KMCreateStructA*) override {
    narrowCreate = true;
    return 0;
  }
  // Adds a style bit before the window exists; the routing test reads it back from the finished
  // window.
  void PreCreateWindowW(KMCreateStructW* cs) override { cs->style |= plat::WS_MAXIMIZEBOX; }
  bool created = false, narrowCreate = false;
  std::u16string className;
};

TEST_F(KMWndTest, TwoWindowsShareTheClassRegisteredByTheFirst) {
  RecordingWnd a, b;
  ASSERT_NE(a.Create(nullptr, 320, 240), nullptr);
  // The class is already registered by now, and the narrow window accepts that.
  ASSERT_NE(b.Create(nullptr, 320, 240), nullptr);
  EXPECT_NE(a.GetHwnd(), b.GetHwnd());
  EXPECT_EQ(plat::get_class_name(a.GetHwnd()), "KMWndClass");
  // The extra bytes have room for one pointer, the object's address, which a later test reads back
  // at offset 0.
  EXPECT_EQ(a.registeredExtra, int(sizeof(void*)));
  // Creating again returns the window it has.
  plat::WindowHandle h = a.GetHwnd();
  EXPECT_EQ(a.Create(nullptr, 100, 100), h);
}

TEST_F(KMWndTest, ClientSizeIsExactAndTheWindowIsCentredOnThePrimaryScreen) {
  struct Case {
    int screenW, screenH;
  };
  // The second screen is no larger than the client area. If the outer width were 1286, left would
  // be (1280 - 1286) / 2 = -3: the window stays centred and is not shrunk or moved to fit.
  for (Case c : {Case{1920, 1080}, Case{1280, 720}, Case{1366, 768}}) {
    plat::headless_set_displays(
        {{"s", 0, 0, c.screenW, c.screenH, {c.screenW, c.screenH, 60}, {}}});
    RecordingWndU w;
    ASSERT_NE(w.Create(nullptr, 1280, 720), nullptr);
    plat::Rect client, outer;
    ASSERT_TRUE(w.GetClientRect(&client));
    ASSERT_TRUE(w.GetWindowRect(&outer));
    EXPECT_EQ(client.width(), 1280);
    EXPECT_EQ(client.height(), 720);
    EXPECT_EQ(outer.left, (c.screenW - outer.width()) / 2);
    EXPECT_EQ(outer.top, (c.screenH - outer.height()) / 2);
    // Both steps are needed before the next round: the window has to go before its class, and the
    // class before the next Create, which registers it again. The destructor then finds no window
    // and does nothing.
    w.DestroyWindow();
    plat::unregister_class("KMWndClassU");
  }
}

TEST_F(KMWndTest, DefaultSizeUsesTheSystemPlacement) {
  RecordingWnd w;
  // The default marker is passed as the width. The size is then the system's choice, so only a
  // positive client width can be checked.
  ASSERT_NE(w.Create(nullptr, plat::CW_USEDEFAULT, 0), nullptr);
  plat::Rect client;
  w.GetClientRect(&client);
  EXPECT_GT(client.width(), 0);
}

TEST_F(KMWndTest, TheObjectSeesEveryMessageFromNcCreateOnAndNoneBefore) {
  RecordingWnd w;
  ASSERT_NE(w.Create(nullptr, 200, 100), nullptr);
  // Guards the two index accesses below.
  ASSERT_GE(w.seen.size(), 2u);
  EXPECT_EQ(w.seen[0], plat::WM_NCCREATE);  // WM_GETMINMAXINFO went to the default procedure
  EXPECT_EQ(w.seen[1], plat::WM_CREATE);
  // The object's address travels as the creation parameter, and the same value is in the window's
  // extra bytes afterwards.
  EXPECT_EQ(w.createParams, &w);
  EXPECT_EQ(plat::get_window_long(w.GetHwnd(), 0), reinterpret_cast<intptr_t>(&w));
  // Sending runs the window procedure before it returns, so seen can be checked without emptying
  // the queue.
  w.SendMessage(plat::WM_APP + 3, 11, 22);
  EXPECT_EQ(w.seen.back(), plat::WM_APP + 3);
}

TEST_F(KMWndTest, PaintGoesToOnPaintAndDestroyEndsTheLoop) {
  RecordingWnd w;
  ASSERT_NE(w.Create(nullptr, 200, 100), nullptr);
  w.ShowWindow(plat::SW_SHOW);
  // Paints at once, with no message loop running.
  w.UpdateWindow();
  EXPECT_NE(w.paintDc, nullptr);
  plat::Message m;
  // Has to be checked before DestroyWindow, which puts the quit message into the queue. Passing
  // false looks without removing.
  EXPECT_FALSE(plat::peek_message(&m, false));  // validated by the paint
  ASSERT_EQ(w.DestroyWindow(), 1);
  // A handle that is not null therefore does not prove that the window still exists.
  EXPECT_NE(w.GetHwnd(), nullptr);      // the handle field stays as it was
  EXPECT_EQ(plat::get_message(&m), 0);  // OnDestroy posted the quit message
}

TEST_F(KMWndTest, WideWindowRoutesCreateToOnCreateWAndRefusesARegisteredClassInCreateEx) {
  RecordingWndU a;
  ASSERT_NE(a.Create(nullptr, 640, 480), nullptr);
  EXPECT_TRUE(a.created);
  EXPECT_FALSE(a.narrowCreate);
  // The name comes from the creation structure, so this also shows that the structure reached the
  // wide handler.
  EXPECT_EQ(a.className, u"KMWndClassU");
  EXPECT_EQ(plat::get_window_style(a.GetHwnd()) & plat::WS_MAXIMIZEBOX, plat::WS_MAXIMIZEBOX);
  RecordingWndU b;
  EXPECT_EQ(b.Create(nullptr, 640, 480), nullptr);  // CreateExW registers or fails
}

TEST_F(KMWndTest, TitleFormatsOnlyTheArgumentsGiven) {
  RecordingWnd w;
  ASSERT_NE(w.Create(nullptr, 200, 100), nullptr);
  struct Case {
    const char* format;
    const char* arg;
    const char16_t* title;
  };
  const Case cases[] = {
      {"%s", "100% done %d %s %n", u"100% done %d %s %n"},  // data passed as data
      {"v%s", "1.0", u"v1.0"},
      {nullptr, "x", u""},  // no format: empty title
  };
  for (const Case& c : cases) {
    // The argument's own percent signs must reach the title unchanged. A null format still counts
    // as success and clears the title.
    EXPECT_EQ(w.SetWindowText(c.format, c.arg), 1);
    EXPECT_EQ(plat::get_window_text(w.GetHwnd()), c.title);
  }
  // A format that asks for more than it was given writes nothing for the missing ones.
  w.SetWindowText("a%sb%dc");
  EXPECT_EQ(plat::get_window_text(w.GetHwnd()), u"abc");
}

TEST_F(KMWndTest, WideTitleFormatsAndReadsBackWithinTheBuffer) {
  RecordingWndU w;
  ASSERT_NE(w.Create(nullptr, 200, 100), nullptr);
  EXPECT_EQ(w.SetWindowTextW(u"%s", u"進捗 50% %s"), 1);
  char16_t buf[64];
  // Two kanji, a space, "50%", a space and "%s" make 2 + 1 + 3 + 1 + 2 = 9 units, without the
  // terminator.
  EXPECT_EQ(w.GetWindowTextW(buf, 64), 9);
  EXPECT_EQ(std::u16string(buf), u"進捗 50% %s");
  EXPECT_EQ(w.GetWindowTextLength(), 9);
  // The size includes the terminator, so 3 leaves room for two units.
  EXPECT_EQ(w.GetWindowTextW(buf, 3), 2);
  EXPECT_EQ(std::u16string(buf), u"進捗");
  w.SetWindowTextW(nullptr);
  EXPECT_EQ(w.GetWindowTextLength(), 0);
}

TEST_F(KMWndTest, NarrowTitleIsCp932AndIsNeverCutInsideACharacter) {
  RecordingWnd w;
  ASSERT_NE(w.Create(nullptr, 200, 100), nullptr);
  const std::string nihon = plat::utf8_to_cp932("日本");
  ASSERT_EQ(nihon.size(), 4u);
  w.SetWindowText("%s", nihon.c_str());
  EXPECT_EQ(plat::get_window_text(w.GetHwnd()), u"日本");
  // The narrow length counts code page 932 bytes, two for each character, not characters.
  EXPECT_EQ(w.GetWindowTextLength(), 4);
  char buf[8];
  std::memset(buf, 'X', sizeof buf);
  // The second character would need bytes 3 and 4, one more than there is room for, so the copy
  // stops after the first.
  EXPECT_EQ(w.GetWindowText(buf, 4), 2);  // room for 3 bytes: one character fits
  EXPECT_EQ(std::string(buf), nihon.substr(0, 2));
  // The first byte past the given size must stay untouched.
  EXPECT_EQ(buf[4], 'X');
}

TEST_F(KMWndTest, CallsWithoutAWindowDoNothing) {
  // No window was created, so each call below has to notice the null handle and return 0.
  CKMWnd w;
  plat::Rect r;
  plat::Point p;
  char buf[4] = "abc";
  EXPECT_EQ(w.GetHwnd(), nullptr);
  EXPECT_EQ(w.ShowWindow(plat::SW_SHOW), 0);
  EXPECT_EQ(w.MoveWindow(0, 0, 1, 1, 1), 0);
  EXPECT_EQ(w.GetClientRect(&r), 0);
  EXPECT_EQ(w.ClientToScreen(&p), 0);
  EXPECT_EQ(w.PostMessage(plat::WM_APP, 0, 0), 0);
  EXPECT_EQ(w.SendMessage(plat::WM_APP, 0, 0), 0);
  EXPECT_EQ(w.GetWindowText(buf, 4), 0);
  EXPECT_EQ(w.SetWindowText("%s", "x"), 0);
  EXPECT_EQ(w.CenterWindow(), 0);
  EXPECT_EQ(w.MessageBox("t", "c", 0), 0);
  EXPECT_EQ(w.DestroyWindow(), 0);
  EXPECT_EQ(w.Attach(nullptr), 0);
  EXPECT_EQ(w.GetHwnd(), nullptr);
  // The 0 from MessageBox could also be an answer, so the list confirms that no box was opened.
  EXPECT_TRUE(plat::headless_message_boxes().empty());
}

TEST_F(KMWndTest, CentringUsesTheWorkAreaWithoutTheCaption) {
  RecordingWnd w;
  ASSERT_NE(w.Create(nullptr, 400, 300), nullptr);
  ASSERT_EQ(w.CenterWindow(), 1);
  plat::Rect r;
  w.GetWindowRect(&r);
  EXPECT_EQ(r.left, (1920 - r.width()) / 2);
  // Taking off the caption height puts the window half a caption higher than Create does, which
  // centres on the full screen height.
  EXPECT_EQ(r.top, (1080 - plat::caption_height() - r.height()) / 2);
}

TEST_F(KMWndTest, RectConversionsMoveBothCorners) {
  RecordingWnd w;
  ASSERT_NE(w.Create(nullptr, 400, 300), nullptr);
  // The client origin on the screen depends on the placement and the frame, so it is measured and
  // the expected corners are built from it.
  plat::Point origin{0, 0};
  w.ClientToScreen(&origin);
  plat::Rect r{10, 20, 30, 40};
  ASSERT_EQ(w.ClientToScreenRect(&r), 1);
  EXPECT_EQ(r.left, origin.x + 10);
  EXPECT_EQ(r.bottom, origin.y + 40);
  // Converting back has to restore the starting values exactly.
  ASSERT_EQ(w.ScreenToClientRect(&r), 1);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 40);
}

TEST_F(KMWndTest, BoxesAreOwnedByTheWindowAndConvertedFromCp932) {
  RecordingWndU w;
  ASSERT_NE(w.Create(nullptr, 200, 100), nullptr);
  // Only one answer is queued; the second box has none waiting and returns IDOK.
  plat::headless_queue_message_box_answers({plat::IDCANCEL});
  EXPECT_EQ(w.MessageBox(plat::utf8_to_cp932("警告").c_str(), "cap", plat::MB_OKCANCEL),
            plat::IDCANCEL);
  EXPECT_EQ(w.MessageBoxW(u"text", u"caption", plat::MB_OK), plat::IDOK);
  auto boxes = plat::headless_message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  // Boxes are listed in the order they were shown.
  EXPECT_EQ(boxes[0].owner, w.GetHwnd());
  EXPECT_EQ(boxes[0].text, u"警告");
  EXPECT_EQ(boxes[1].caption, u"caption");
}

TEST_F(KMWndTest, IconsAndFontsTravelAsMessages) {
  RecordingWnd w;
  ASSERT_NE(w.Create(nullptr, 200, 100), nullptr);
  // Only the addresses matter: they serve as three different handles, and the test reads nothing
  // through them.
  int big = 0, small = 0, font = 0;
  w.SetIcon(&big, 1);
  w.SetIcon(&small, 0);
  // The icons can be read back at once, unlike the font below. The second argument keeps the two
  // icons apart.
  EXPECT_EQ(w.GetIcon(1), &big);
  EXPECT_EQ(w.GetIcon(0), &small);
  EXPECT_EQ(w.SetFont(&font, 1), 1);
  EXPECT_EQ(w.GetFont(), nullptr);  // posted, not yet handled
  plat::Message m;
  while (plat::peek_message(&m, true)) plat::dispatch_message(m);
  EXPECT_EQ(w.GetFont(), &font);
}

}  // namespace
