// The single-instance lock between processes: held while the holder runs, free once it ends.
#include "platform/instance/instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_env.h"

namespace {

class InstanceTest : public ::testing::Test {
 protected:
  // The folder is new for every test, so no lock file from elsewhere can be in the way; forked
  // children inherit the variable and look in the same place.
  void SetUp() override { setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }
  testenv::TempDir dir_;
};

// A child that takes the lock, reports through the pipe and waits to be killed.
pid_t start_holder(const std::string& name) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    plat::InstanceLock lock;
    char ok = lock.acquire(name) == plat::InstanceLockResult::acquired ? 'y' : 'n';
    (void)!write(fds[1], &ok, 1);
    // The child must not leave this loop: returning would run the rest of the test in a second
    // process and destroy the lock.
    for (;;) pause();
  }
  // With this end closed, a child that dies before reporting gives end of file, so ok stays 0 and
  // the read does not block.
  close(fds[1]);
  char ok = 0;
  (void)!read(fds[0], &ok, 1);
  close(fds[0]);
  if (ok != 'y') {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

TEST_F(InstanceTest, SecondProcessIsRefusedWhileTheFirstRunsAndAllowedAfterItEnds) {
  pid_t holder = start_holder("DUVARURIDAZO");
  ASSERT_GT(holder, 0);
  plat::InstanceLock second;
  EXPECT_EQ(second.acquire("DUVARURIDAZO"), plat::InstanceLockResult::already_held);
  EXPECT_FALSE(second.held());
  plat::InstanceLock other;
  EXPECT_EQ(other.acquire("AnotherGame"), plat::InstanceLockResult::acquired);
  kill(holder, SIGKILL);  // even a crash releases it
  // kill only sends the signal; waiting makes sure the process is gone before the lock is tried
  // again.
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(second.acquire("DUVARURIDAZO"), plat::InstanceLockResult::acquired);
  EXPECT_TRUE(second.held());
  // Without this the next child would be refused, report 'n', and start_holder would return -1.
  second.release();
  pid_t again = start_holder("DUVARURIDAZO");
  EXPECT_GT(again, 0);
  if (again > 0) {
    kill(again, SIGKILL);
    waitpid(again, nullptr, 0);
  }
}

TEST_F(InstanceTest, NamesCannotReachOutsideTheRuntimeFolder) {
  for (const char* name : {"../../etc/passwd", "a/b", "..", "", "x y\n"}) {
    std::string path = plat::instance_lock_path(name);
    EXPECT_EQ(path.rfind(dir_.path().string() + "/", 0), 0u) << name;
    // No slash after the folder's own means the file lies directly in it.
    EXPECT_EQ(path.find('/', dir_.path().string().size() + 1), std::string::npos) << name;
    std::string file = path.substr(dir_.path().string().size() + 1);
    EXPECT_EQ(
        file.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-"),
        std::string::npos)
        << name;
    EXPECT_NE(file, ".lock");
  }
  // Merely replacing the slash with an underscore would make these two names share one lock.
  EXPECT_NE(plat::instance_lock_path("a/b"), plat::instance_lock_path("a_b"));
}

}  // namespace
