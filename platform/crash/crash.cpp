// The fault guard over POSIX signals: handlers on an alternate stack, a jump back into the
// guarded call, and readability tests through a pipe (the kernel reports an unreadable source
// as an error instead of faulting).
#include "platform/crash/crash.h"

#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>

namespace plat {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Static, so that a fault caused by an exhausted stack or a broken heap can still be handled.
alignas(16) char g_altStack[256 * 1024];
struct sigaction g_previous[kSignalCount];
stack_t g_previousStack;
sigjmp_buf g_jump;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_inHandler = 0;
volatile pid_t g_thread = 0;
FaultHandler g_handler = nullptr;
void* g_user = nullptr;
int g_pipe[2] = {-1, -1};
long g_utcOffset = 0;  // seconds east of UTC

pid_t current_thread() {
  return static_cast<pid_t>(::syscall(SYS_gettid));
}

void end_by_default(int sig) {
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // Blocked while the handler runs: the default action follows as soon as it returns. A fault
  // that re-executes also ends there.
  ::raise(sig);
}

void fill_context(FaultContext* c, int sig, void* uc) {
  c->signal = sig;
#if defined(__x86_64__)
  const mcontext_t& m = static_cast<ucontext_t*>(uc)->uc_mcontext;
  c->rax = uint64_t(m.gregs[REG_RAX]);
  c->rbx = uint64_t(m.gregs[REG_RBX]);
  c->rcx = uint64_t(m.gregs[REG_RCX]);
  c->rdx = uint64_t(m.gregs[REG_RDX]);
  c->rsi = uint64_t(m.gregs[REG_RSI]);
  c->rdi = uint64_t(m.gregs[REG_RDI]);
  c->rbp = uint64_t(m.gregs[REG_RBP]);
  c->rsp = uint64_t(m.gregs[REG_RSP]);
  c->rip = uint64_t(m.gregs[REG_RIP]);
#else
  (void)uc;
#endif
}

void on_fault(int sig, siginfo_t*, void* uc) {
  if (!g_active || g_inHandler || current_thread() != g_thread) {
    end_by_default(sig);
    return;
  }
  g_inHandler = 1;
  FaultContext context;
  fill_context(&context, sig, uc);
  if (g_handler) g_handler(context, g_user);
  siglongjmp(g_jump, 1);
}

void install() {
  stack_t st = {};
  st.ss_sp = g_altStack;
  st.ss_size = sizeof g_altStack;
  st.ss_flags = 0;
  ::sigaltstack(&st, &g_previousStack);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction sa = {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    ::sigemptyset(&sa.sa_mask);
    ::sigaction(kSignals[i], &sa, &g_previous[i]);
  }
}

void uninstall() {
  for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  ::sigaltstack(&g_previousStack, nullptr);
}

}  // namespace

int run_fault_guarded(int (*body)(void*), void* arg, FaultHandler handler, void* user,
                      bool* faulted) {
  if (faulted) *faulted = false;
  if (!body) return 0;
  time_t now = ::time(nullptr);
  struct tm local;
  g_utcOffset = ::localtime_r(&now, &local) ? local.tm_gmtoff : 0;
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  g_handler = handler;
  g_user = user;
  g_thread = current_thread();
  g_inHandler = 0;
  install();
  if (sigsetjmp(g_jump, 1) != 0) {
    g_active = 0;
    uninstall();
    if (faulted) *faulted = true;
    return 0;
  }
  g_active = 1;
  const int result = body(arg);
  g_active = 0;
  uninstall();
  return result;
}

bool fault_safe_read(void* out, const void* address, size_t size) {
  if (size == 0) return true;
  if (!out || !address || size > 4096 || g_pipe[1] < 0) return false;
  ssize_t w;
  do {
    // The system call itself, not the library's write: a sanitizer's wrapper would check the
    // source and report the very memory this test is there to look at.
    w = static_cast<ssize_t>(::syscall(SYS_write, g_pipe[1], address, size));
  } while (w < 0 && errno == EINTR);
  if (w < 0) return false;
  size_t got = 0;
  while (got < size_t(w)) {
    ssize_t r = static_cast<ssize_t>(
        ::syscall(SYS_read, g_pipe[0], static_cast<char*>(out) + got, size_t(w) - got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got += size_t(r);
  }
  return size_t(w) == size;
}

int fault_safe_open_append(const char* os_path) {
  if (!os_path || !*os_path) return -1;
  return ::open(os_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

void fault_safe_write(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (fd >= 0 && size > 0) {
    ssize_t w = ::write(fd, p, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    size -= size_t(w);
  }
}

void fault_safe_close(int fd) {
  if (fd >= 0) ::close(fd);
}

WallClock fault_safe_local_time() {
  struct timespec ts = {};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  int64_t secs = int64_t(ts.tv_sec) + g_utcOffset;
  int64_t days = secs / 86400;
  int64_t rem = secs % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  // Civil date from the day count (Howard Hinnant's algorithm).
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  WallClock w;
  w.year = int(y);
  w.month = int(m);
  w.day = int(d);
  w.hour = int(rem / 3600);
  w.minute = int(rem / 60 % 60);
  w.second = int(rem % 60);
  w.millisecond = int(ts.tv_nsec / 1000000);
  return w;
}

}  // namespace plat
