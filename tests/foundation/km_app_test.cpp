// CApp: the pumps and their quit flag, the run loops, and the single-instance refusal between
// processes.
#include "foundation/km_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "foundation/km_wnd.h"
#include "platform/dialog/dialog_testing.h"
#include "platform/text/text.h"
#include "tests/support/test_env.h"

namespace {

// Runs CApp against the headless backend, through a subclass that counts pumps, idle calls and
// exits and can make the start fail. A run loop calls InitInstance, then pumps messages until the
// quit flag is set, then calls ExitInstance. When a window is attached, InitInstance creates it
// and queues its close message, so the loop ends without outside input. The instance tests hold a
// name in one app and try to start others with the same name, in this process and in forked
// children.
class TestApp : public CApp {
 public:
  explicit TestApp(const char* name = "QuillonTestApp") {
    std::snprintf(m_appName, sizeof m_appName, "%s", name);
    std::snprintf(m_mutexName, sizeof m_mutexName, "%s", name);
  }
  bool InitInstance(void* i, void* p, char* c, int s) override {
    if (failInit) return false;
    if (!CApp::InitInstance(i, p, c, s)) return false;
    if (window && !window->Create(nullptr, 320, 200)) return false;
    // The message is posted after Create, since it needs a live window, and it waits in the queue
    // until the run loop starts pumping.
    if (window) window->PostMessage(plat::WM_CLOSE, 0, 0);
    return true;
  }
  int ExitInstance() override {
    ++exits;
    return CApp::ExitInstance();
  }
  bool PumpGetMessage() override {
    ++pumps;
    return CApp::PumpGetMessage();
  }
  bool PumpPeekMessage() override {
    ++pumps;
    return CApp::PumpPeekMessage();
  }
  void OnIdle() override { ++idles; }
  bool failInit = false;
  CKMWnd* window = nullptr;
  int exits = 0, pumps = 0, idles = 0;
};

class KMAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(plat::set_backend(plat::Backend::headless));
    plat::headless_clear_message_boxes();
    // A private runtime folder keeps these tests from meeting instances that run elsewhere on the
    // machine.
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_RUNTIME_DIR");
    plat::Message m;
    // The queue outlives a test, so messages left over, a quit message above all, would reach the
    // next test's pump.
    while (plat::peek_message(&m, true)) {
    }
    plat::unregister_class("KMWndClass");
  }
  testenv::TempDir dir_;
};

TEST_F(KMAppTest, PeekPumpReturnsFalseOnAnEmptyQueueAndSetsTheFlagOnQuit) {
  TestApp app;
  EXPECT_FALSE(app.PumpPeekMessage());
  EXPECT_FALSE(app.IsQuitting());
  plat::post_quit_message(0);
  EXPECT_TRUE(app.PumpPeekMessage());
  EXPECT_TRUE(app.IsQuitting());
  // The quit message is consumed by the pump that saw it, so the queue is empty again while the
  // flag stays set.
  EXPECT_FALSE(app.PumpPeekMessage());
}

TEST_F(KMAppTest, FailedStartReturnsMinusOneWithoutPumpingOrExiting) {
  for (bool peek : {false, true}) {
    TestApp app;
    app.failInit = true;
    int r = peek ? app.RunWithPeekMessage(nullptr, nullptr, nullptr, 0)
                 : app.RunWithGetMessage(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(r, -1);
    // A failed start must skip the loop and ExitInstance alike, so callers cannot rely on
    // ExitInstance to clean up after it.
    EXPECT_EQ(app.pumps, 0);
    EXPECT_EQ(app.exits, 0);
  }
}

TEST_F(KMAppTest, ClosingTheMainWindowEndsEitherRunLoop) {
  for (bool peek : {false, true}) {
    CKMWnd window;
    TestApp app;
    app.window = &window;
    int r = peek ? app.RunWithPeekMessage(nullptr, nullptr, nullptr, 0)
                 : app.RunWithGetMessage(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(app.IsQuitting());
    EXPECT_EQ(app.exits, 1);
    EXPECT_EQ(app.idles, app.pumps);  // one idle call per pass
    EXPECT_FALSE(plat::is_window(window.GetHwnd()));
  }
}

// Runs InitInstance in a child process; its exit status says whether it started.
int StartInChild(const char* name) {
  // A child process is needed to test refusal between processes; it inherits the environment, so
  // it looks in the same runtime folder.
  pid_t pid = fork();
  if (pid == 0) {
    TestApp app(name);
    // _exit ends the child without running destructors or exit handlers, which would otherwise
    // repeat the test program's own shutdown.
    _exit(app.InitInstance(nullptr, nullptr, nullptr, 0) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(KMAppTest, SecondInstanceIsRefusedWithTheBoxUntilTheFirstExits) {
  TestApp first("DUVARURIDAZO");
  ASSERT_TRUE(first.InitInstance(nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(StartInChild("DUVARURIDAZO"), 1);
  EXPECT_EQ(StartInChild("SomethingElse"), 0);

  TestApp second("DUVARURIDAZO");
  EXPECT_FALSE(second.InitInstance(nullptr, nullptr, nullptr, 0));
  auto boxes = plat::headless_message_boxes();
  // The refused child recorded its box in its own copy of memory, so the one box here comes from
  // second.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, u"DUVARURIDAZO\nは既に実行されています\n複数起動することはできません");
  EXPECT_EQ(boxes[0].caption, u"多重起動エラー");
  EXPECT_EQ(boxes[0].type, plat::MB_ICONHAND | plat::MB_SETFOREGROUND);
  EXPECT_EQ(boxes[0].owner, nullptr);

  first.ExitInstance();
  EXPECT_EQ(StartInChild("DUVARURIDAZO"), 0);
  // A refused app object can be started again once the name is free.
  EXPECT_TRUE(second.InitInstance(nullptr, nullptr, nullptr, 0));
}

TEST_F(KMAppTest, LongApplicationNameIsCutToTheBox) {
  std::string name(400, 'N');
  TestApp first(name.c_str());
  ASSERT_TRUE(first.InitInstance(nullptr, nullptr, nullptr, 0));
  // Both names pass through the same snprintf cut, so they stay equal and the second start is
  // still refused.
  TestApp second(name.c_str());
  EXPECT_FALSE(second.InitInstance(nullptr, nullptr, nullptr, 0));
  auto boxes = plat::headless_message_boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_LE(boxes[0].text.size(), 259u);
  EXPECT_EQ(boxes[0].text.substr(0, 10), u"NNNNNNNNNN");
}

}  // namespace
