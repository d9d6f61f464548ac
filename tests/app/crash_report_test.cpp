// The crash report: a guarded child process faults, the report is appended in the documents
// folder (or where the folder choice falls) and the "Exception" box is shown.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/crash_report.h"
#include "tests/app/app_fixture.h"

namespace {

using apptest::AppTest;
using apptest::ScopedEnv;

// The write to address 16 raises SIGSEGV. If it ever went through, the 5 would become the child's
// exit code and fail the tests that expect 0.
int FaultBody(void*) {
  // An address the compiler cannot see through, in the unmapped first page.
  volatile uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
  return 5;
}

[[noreturn]] void Throw() {
  throw std::runtime_error("escaped");
}

// An exception cannot leave a noexcept function, so std::terminate runs here instead of the stack
// unwinding into the guard. This gives the tests a second way to crash besides a bad write.
int UncaughtBody(void*) noexcept {
  Throw();
}

// The fault hits the new thread while the guarded one waits in join. A clean return would exit
// with 0, which the test tells apart from death by a signal.
int FaultOnAnotherThreadBody(void*) {
  std::thread t([] { FaultBody(nullptr); });
  t.join();
  return 0;
}

int QuietBody(void* arg) {
  return *static_cast<int*>(arg);
}

// Splits at CR LF. A closing CR LF adds no empty entry, while a blank line does: "a\r\n\r\n" gives
// {"a", ""}. Text after the last CR LF is kept as a line of its own.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(text.substr(at));
      break;
    }
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// Crashes happen in child processes, so nothing they hold in memory comes back. The tests judge
// them by the exit code, the report file and the box log, all of which outlive the child.
class CrashReportTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Both variables must be set before a child starts, since it inherits them. They are held as
    // members so that they last for the whole test.
    log_ = std::make_unique<ScopedEnv>("QUILLON_MESSAGEBOX_LOG", (tmp_ / "boxes.log").c_str());
    backend_ = std::make_unique<ScopedEnv>("QUILLON_BACKEND", "headless");
    std::filesystem::create_directories(home() / "Documents");
  }
  // Runs the guard in a child process that faults with body; the child must end with 0.
  void CrashChild(int (*body)(void*), const char* title) {
    // The statement runs only in the child, so the title set there does not reach this process or
    // the next child. A null title skips the call and leaves the title unset. The empty pattern
    // accepts any error output.
    EXPECT_EXIT(
        {
          if (title) CrashReport::SetDisplayTitle(title);
          std::exit(RunWithCrashGuard(body, nullptr));
        },
        ::testing::ExitedWithCode(0), "");
  }
  std::string Report(const std::filesystem::path& folder) {
    return testenv::read_file(folder / CrashReport::kFileName);
  }
  // One entry for each box shown. Line breaks inside a box's text are logged as a backslash and an
  // n, so a box stays on one line.
  std::vector<std::string> BoxLog() {
    std::vector<std::string> out;
    std::istringstream in(testenv::read_file(tmp_ / "boxes.log"));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // Checks one report against the layout; returns the number of lines it took.
  static size_t CheckReport(const std::vector<std::string>& lines, size_t at,
                            const std::string& title) {
    // Before the title come 29 equal signs, a space, 8 characters of date, a space, 12 of time and
    // a space: 52 in all.
    const std::regex header("={29} \\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (.*)");
    std::smatch m;
    EXPECT_LT(at, lines.size());
    // EXPECT_LT does not stop the function, so this check keeps lines[at] in range. The 0 tells
    // the caller that no report was found.
    if (at >= lines.size()) return 0;
    EXPECT_TRUE(std::regex_match(lines[at], m, header)) << lines[at];
    // A failed match leaves m without groups, so the title is compared only after a match.
    if (m.size() > 1) {
      EXPECT_EQ(m[1].str(), title + " ver 1.0.0.0");
    }
    size_t i = at + 1;
    EXPECT_TRUE(std::regex_match(
        lines[i], std::regex("rax=[0-9A-F]{16} rbx=[0-9A-F]{16} rcx=[0-9A-F]{16} rdx=[0-9A-F]{16} "
                             "rsi=[0-9A-F]{16} rdi=[0-9A-F]{16} rbp=[0-9A-F]{16} "
                             "rsp=[0-9A-F]{16} rip=[0-9A-F]{16}")))
        << lines[i];
    ++i;
    EXPECT_EQ(lines[i++], "Stack Dump");
    size_t stack = 0;
    // Each line holds 8 words of 16 digits, so the 64 words of stack make 8 lines.
    const std::regex words("[0-9A-F]{16}( [0-9A-F]{16}){7}");
    while (i < lines.size() && std::regex_match(lines[i], words)) ++i, ++stack;
    EXPECT_EQ(stack, 8u);  // the faulting thread's stack is readable for 64 words
    EXPECT_EQ(lines[i].rfind("FramePtr", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find("Param#10"), std::string::npos);
    EXPECT_NE(lines[i].find("MachineCode"), std::string::npos);
    ++i;
    // Twelve words, each with a space after it, then eight code bytes that may be absent. A line
    // without them ends in the space after the twelfth word.
    const std::regex frame("([0-9A-F]{16} ){12}([0-9A-F]{2}( [0-9A-F]{2}){7})?");
    while (i < lines.size() && !lines[i].empty()) {
      EXPECT_TRUE(std::regex_match(lines[i], frame)) << lines[i];
      ++i;
    }
    // The blank line after the frames and the two of the close.
    for (int k = 0; k < 3; ++k, ++i) {
      EXPECT_LT(i, lines.size());
      if (i < lines.size()) {
        EXPECT_EQ(lines[i], "");
      }
    }
    // The count includes the three blank lines, so at plus the result is where the next report
    // starts.
    return i - at;
  }

  std::unique_ptr<ScopedEnv> log_, backend_;
};

TEST_F(CrashReportTest, TwoCrashesAppendTwoReportsAndShowTheBoxEachTime) {
  CrashChild(FaultBody, "The Game");
  CrashChild(UncaughtBody, "The Game");
  const std::string text = Report(home() / "Documents");
  const std::vector<std::string> lines = Lines(text);
  const size_t first = CheckReport(lines, 0, "The Game");
  // Must hold before going on: with 0 the second check would read the first report's place again.
  ASSERT_GT(first, 0u);
  const size_t second = CheckReport(lines, first, "The Game");
  // The two reports together use up every line, so nothing stands after them and the second crash
  // did not overwrite the first.
  EXPECT_EQ(first + second, lines.size());
  // Checked on the raw text because Lines gives the same result with or without a CR LF after a
  // last non-empty line.
  EXPECT_EQ(text.substr(text.size() - 4), "\r\n\r\n");

  const std::string box =
      "Exception\tBecause of application error, 'The Game' has stopped.\\n\\nPlease check the "
      "information in 'DUVARURIDAZOdump.txt'\t0x1010\t1\tmain\tOK";
  EXPECT_EQ(BoxLog(), (std::vector<std::string>{box, box}));
}

// The box speaks the locale's language: the message table may be what broke.
TEST_F(CrashReportTest, TheBoxSpeaksTheLocalesLanguage) {
  // LC_ALL overrides the other locale variables, and the child inherits it.
  ScopedEnv locale("LC_ALL", "ja_JP.UTF-8");
  CrashChild(FaultBody, "The Game");
  const std::vector<std::string> boxes = BoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 tests for a prefix, so the rest of the message is left open.
  EXPECT_EQ(boxes[0].rfind("例外\tアプリケーションのエラーのため 'The Game' は停止しました。", 0), 0u)
      << boxes[0];
}

TEST_F(CrashReportTest, ACrashBeforeTheTitleIsKnown) {
  CrashChild(FaultBody, nullptr);
  const std::vector<std::string> lines = Lines(Report(home() / "Documents"));
  ASSERT_FALSE(lines.empty());
  // The 52 characters of the row and the time, then the empty title.
  ASSERT_GT(lines[0].size(), 52u);
  EXPECT_EQ(lines[0].substr(52), " ver 1.0.0.0") << lines[0];
}

// With 300 characters the title alone overfills the line, so the cut leaves 255 of them and the
// version text drops off the end.
TEST_F(CrashReportTest, AVeryLongTitleIsCutButReportAndBoxAreProduced) {
  const std::string title(300, 't');
  CrashChild(FaultBody, title.c_str());
  const std::vector<std::string> lines = Lines(Report(home() / "Documents"));
  ASSERT_FALSE(lines.empty());
  const size_t pos = lines[0].find("ttt");
  ASSERT_NE(pos, std::string::npos);
  EXPECT_EQ(lines[0].size() - pos, 255u);  // the application line is cut at 255 bytes
  const auto boxes = BoxLog();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Exception\tBecause of application error, 'ttt", 0), 0u);
}

// Papers exists in every case but is expected only when user-dirs.dirs names it. In that case
// Documents and Desktop exist too, so the named folder must win over both.
TEST_F(CrashReportTest, FolderChoice) {
  const std::filesystem::path cwd = tmp_ / "cwd";
  const struct {
    const char* what;
    bool documents, desktop;
    const char* userDirs;  // contents of user-dirs.dirs, or null
    std::filesystem::path expected;
  } kCases[] = {
      {"documents", true, true, nullptr, home() / "Documents"},
      {"desktop when there are no documents", false, true, nullptr, home() / "Desktop"},
      {"the current folder when there is neither", false, false, nullptr, cwd},
      {"the folder the user's directories name", true, true,
       "# made by the desktop\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n", home() / "Papers"},
  };
  for (const auto& c : kCases) {
    // Also removes the Documents folder made by SetUp, which would otherwise decide the cases
    // meant to lack it.
    std::filesystem::remove_all(home());
    std::filesystem::create_directories(home() / "Papers");
    std::filesystem::create_directories(cwd);
    if (c.documents) std::filesystem::create_directories(home() / "Documents");
    if (c.desktop) std::filesystem::create_directories(home() / "Desktop");
    if (c.userDirs) {
      std::filesystem::create_directories(home() / ".config");
      testenv::write_file(home() / ".config" / "user-dirs.dirs", c.userDirs);
    }
    // The child inherits the current folder, which the third case needs for its report.
    std::filesystem::current_path(cwd);
    CrashChild(FaultBody, "G");
    EXPECT_FALSE(Report(c.expected).empty()) << c.what;
    std::filesystem::remove(c.expected / CrashReport::kFileName);
  }
}

// The guard covers the thread that called it. A fault elsewhere takes the process down by SIGSEGV,
// with neither report nor box.
TEST_F(CrashReportTest, AFaultOnAnotherThreadEndsTheProcessWithoutAReport) {
  EXPECT_EXIT(std::exit(RunWithCrashGuard(FaultOnAnotherThreadBody, nullptr)),
              ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_FALSE(std::filesystem::exists(home() / "Documents" / CrashReport::kFileName));
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "boxes.log"));
}

// Other threads still run after a fault: nothing is destroyed on the way out, so the first
// report and box are all there is.
TEST_F(CrashReportTest, AfterTheBoxTheProcessEndsWithoutRunningDestructors) {
  const std::filesystem::path marker = tmp_ / "destroyed";
  // std::exit runs static destructors, so a guard that returned after the fault would leave the
  // marker file. The added 1 also turns a returned 0 into exit code 1, which fails the
  // expectation.
  EXPECT_EXIT(
      {
        struct Marker {
          std::string path;
          ~Marker() { std::ofstream(path) << "destroyed"; }
        };
        static Marker m{marker.string()};
        std::exit(RunWithCrashGuard(FaultBody, nullptr) + 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(BoxLog().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(CrashReportTest, WithoutAFaultTheBodysResultComesBackAndTheHandlersAreRestored) {
  struct sigaction before = {};
  // With a null new action sigaction only reads the current one. The guard runs in this process
  // here, so the handlers before and after can be compared directly.
  sigaction(SIGSEGV, nullptr, &before);
  int value = 42;
  EXPECT_EQ(RunWithCrashGuard(QuietBody, &value), 42);
  struct sigaction after = {};
  sigaction(SIGSEGV, nullptr, &after);
  EXPECT_EQ(before.sa_sigaction, after.sa_sigaction);
  EXPECT_FALSE(std::filesystem::exists(home() / "Documents" / CrashReport::kFileName));
  EXPECT_FALSE(std::filesystem::exists(tmp_ / "boxes.log"));
}

// The frame chain is followed only through readable memory and for at most 80 frames.
struct ChainCase {
  uint64_t rsp, rbp;
  // The line counts expected in the report, for the stack dump and for the frames.
  size_t stackLines, frameLines;
};

// Writes a report from made-up registers, with no real fault. Open and Close must enclose
// WriteContext.
int WriteChain(void* arg) {
  auto* c = static_cast<ChainCase*>(arg);
  plat::FaultContext context;
  context.rsp = c->rsp;
  context.rbp = c->rbp;
  CrashReport::Open("chain");
  CrashReport::WriteContext(context);
  CrashReport::Close();
  return 0;
}

TEST_F(CrashReportTest, FrameChainStopsAtUnreadableMemoryOrAfter80Frames) {
  CrashReport::Prepare();
  static uint64_t loop[12];
  // This chain never ends by itself, so only the limit of 80 stops it.
  loop[0] = reinterpret_cast<uint64_t>(&loop[0]);  // a frame whose saved pointer is itself
  loop[1] = reinterpret_cast<uint64_t>(&WriteChain);
  // The saved pointer 16 lies in the unmapped first page: the first frame is written, the step to
  // the second fails, and one line results.
  static uint64_t last[12] = {16, 0};  // one readable frame, then an unreadable one
  static uint64_t stack[64] = {};      // the 64 words the dump shows
  ChainCase cases[] = {
      {reinterpret_cast<uint64_t>(stack), reinterpret_cast<uint64_t>(loop), 8, 80},
      {reinterpret_cast<uint64_t>(stack), reinterpret_cast<uint64_t>(last), 8, 1},
      {16, 16, 0, 0},
  };
  for (ChainCase& c : cases) {
    // Reports are appended, so an old one would be counted in place of this case's.
    std::filesystem::remove(home() / "Documents" / CrashReport::kFileName);
    // Starts as true so that the check below passes only if the call clears it.
    bool faulted = true;
    plat::run_fault_guarded(WriteChain, &c, nullptr, nullptr, &faulted);
    EXPECT_FALSE(faulted);
    const std::vector<std::string> lines = Lines(Report(home() / "Documents"));
    size_t i = 0;
    while (i < lines.size() && lines[i] != "Stack Dump") ++i;
    size_t stackLines = 0;
    // Steps over the "Stack Dump" heading, then counts up to the frame heading. The next loop does
    // the same from there to the blank line.
    for (++i; i < lines.size() && lines[i].rfind("FramePtr", 0) != 0; ++i) ++stackLines;
    size_t frameLines = 0;
    for (++i; i < lines.size() && !lines[i].empty(); ++i) ++frameLines;
    EXPECT_EQ(stackLines, c.stackLines);
    EXPECT_EQ(frameLines, c.frameLines);
  }
}

}  // namespace
