// Counts the bytes the program holds through operator new, for tests of what a load keeps or
// passes through. It replaces the allocation operators of the whole test program: include it in
// one source file of that program only.
#pragma once

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime defines the allocation operators itself, so it cannot count them.
#if defined(__SANITIZE_THREAD__)
#define ALLOCATIONS_COUNTED 0
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ALLOCATIONS_COUNTED 0
#endif
#endif
#ifndef ALLOCATIONS_COUNTED
#define ALLOCATIONS_COUNTED 1
#endif

namespace counted_allocations {

inline std::atomic<int64_t> g_live{0};
inline std::atomic<int64_t> g_peak{0};

// Out of line, so that the compiler never pairs a free() here with a new it sees inlined.
[[gnu::noinline]] inline void* counted(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) return nullptr;
  const int64_t now = g_live.fetch_add(int64_t(malloc_usable_size(p))) +
                      int64_t(malloc_usable_size(p));
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return p;
}

[[gnu::noinline]] inline void uncounted(void* p) {
  if (!p) return;
  g_live.fetch_sub(int64_t(malloc_usable_size(p)));
  std::free(p);
}

}  // namespace counted_allocations

#if ALLOCATIONS_COUNTED
void* operator new(size_t n) {
  if (void* p = counted_allocations::counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) {
  if (void* p = counted_allocations::counted(n)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  return counted_allocations::counted(n);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  return counted_allocations::counted(n);
}
void operator delete(void* p) noexcept {
  counted_allocations::uncounted(p);
}
void operator delete[](void* p) noexcept {
  counted_allocations::uncounted(p);
}
void operator delete(void* p, size_t) noexcept {
  counted_allocations::uncounted(p);
}
void operator delete[](void* p, size_t) noexcept {
  counted_allocations::uncounted(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  counted_allocations::uncounted(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  counted_allocations::uncounted(p);
}
#endif

namespace counted_allocations {

// What is held now, and the most held since the last Mark().
inline int64_t Live() {
  return g_live.load();
}
inline int64_t Peak() {
  return g_peak.load();
}
inline void Mark() {
  g_peak.store(g_live.load());
}

}  // namespace counted_allocations
