// The proof that no frame is being drawn, the gate that gives it, and the tables of live draw
// resources that can be changed only with it in hand.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>

// Held by the one thread that may change what a frame reads: the game thread once the draw
// thread has finished (DrawGate::Wait, through CQuillon::WaitForDrawThread), or the draw thread
// for the frame it draws (DrawGate::ForFrameInHand). Only the gate makes one, and it can be
// neither copied, moved nor put on the heap: a token lives in the scope that waited, so it
// cannot outlast the frame it was taken for. Frames start only from the game thread's frame
// loop, so a token taken after the wait stays good for the rest of that scope.
class DrawIdle {
 public:
  DrawIdle(const DrawIdle&) = delete;
  DrawIdle& operator=(const DrawIdle&) = delete;
  DrawIdle(DrawIdle&&) = delete;
  DrawIdle& operator=(DrawIdle&&) = delete;
  static void* operator new(size_t) = delete;
  static void* operator new[](size_t) = delete;

 private:
  friend class DrawGate;
  DrawIdle() = default;
};

// Whether a frame is being drawn. The game thread closes the gate just before it hands a frame
// to the draw thread; whoever ends that frame opens it, which publishes everything the frame
// wrote and wakes the waiters. The parts that change what frames read take the gate, not the
// whole application object.
class DrawGate {
 public:
  // Returns once no frame is being drawn, with the token that lets the caller change what
  // frames read until it starts the next frame.
  [[nodiscard]] DrawIdle Wait() const {
    AwaitFrameEnd();
    return DrawIdle();
  }
  // Returns once no frame is being drawn, for a reader of what the last frame wrote (a test, the
  // headless run's frame pictures); it gives no right to change what frames read.
  void AwaitFrameEnd() const {
    while (m_drawBusy.load(std::memory_order_acquire))
      m_drawBusy.wait(true, std::memory_order_acquire);
  }

  bool Busy() const { return m_drawBusy.load(std::memory_order_acquire); }
  void Close() { m_drawBusy.store(true, std::memory_order_release); }
  void Open() {
    m_drawBusy.store(false, std::memory_order_release);
    m_drawBusy.notify_all();
  }

 private:
  // The draw thread's token for the frame it was handed: the gate stays closed until that
  // thread opens it, so no other token exists meanwhile. Only the frame composer draws frames.
  friend class FrameComposer;
  [[nodiscard]] DrawIdle ForFrameInHand() const { return DrawIdle(); }

  std::atomic<bool> m_drawBusy{false};
};

// A fixed table of textures, surfaces or fonts that the draw thread reads while it draws.
// Anyone may read an entry; changing one (loading, releasing, drawing, which sets its state)
// takes the token, so a writer that skipped the wait does not compile.
template <class T, size_t N>
class DrawShared {
 public:
  const T& operator[](size_t i) const { return m_items[i]; }
  T& At(const DrawIdle&, size_t i) { return m_items[i]; }
  std::span<T, N> All(const DrawIdle&) { return m_items; }
  const T* begin() const { return m_items; }
  const T* end() const { return m_items + N; }
  static constexpr size_t size() { return N; }

 private:
  T m_items[N];
};

// One value the draw thread reads while it draws, under the same rule as DrawShared.
template <class T>
class DrawGuarded {
 public:
  const T& operator*() const { return m_value; }
  const T* operator->() const { return &m_value; }
  T& Edit(const DrawIdle&) { return m_value; }

 private:
  T m_value;
};
