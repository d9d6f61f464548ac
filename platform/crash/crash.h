// Guarding one thread against faults (invalid memory access, bus error, illegal instruction,
// arithmetic fault, abort from an uncaught exception), and the few calls a fault handler may
// make: none of them allocates or takes a lock.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat {

// The processor state at the fault (x86-64 names; zero on other processors).
struct FaultContext {
  int signal = 0;
  uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0, rip = 0;
};

// Runs inside the signal handler, on an alternate stack: only calls that are safe there.
using FaultHandler = void (*)(const FaultContext& context, void* user);

// Guards the calling thread while body(arg) runs. When a fault happens on this thread, handler
// runs and the body is abandoned: *faulted becomes true and the result is 0. Otherwise the
// body's result, *faulted false. A fault on any other thread ends the process by the default
// action. One guarded call at a time.
int run_fault_guarded(int (*body)(void*), void* arg, FaultHandler handler, void* user,
                      bool* faulted);

// Copies size bytes (at most 4096) from address; false, without faulting, when any of them
// cannot be read. Only while a guard is installed.
bool fault_safe_read(void* out, const void* address, size_t size);

// Plain file calls on OS paths: open for appending (created when missing; -1 on failure),
// write (errors ignored), close.
int fault_safe_open_append(const char* os_path);
void fault_safe_write(int fd, const void* data, size_t size);
void fault_safe_close(int fd);

struct WallClock {
  int year, month, day, hour, minute, second, millisecond;
};
// The local time, by the offset from UTC noted when the guard was installed (the time-zone
// database cannot be read safely inside a fault handler).
WallClock fault_safe_local_time();

}  // namespace plat
