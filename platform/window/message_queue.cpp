// The message queues: one per thread, posted and sent messages, quit, the waits that pump the
// backend, dispatch and the default window procedure.
#include <algorithm>
#include <condition_variable>
#include <map>

#include "platform/window/window.h"
#include "platform/window/window_core_internal.h"

namespace plat {

namespace {

// Gives each thread a queue and moves messages between threads through it. Posting appends to the
// owner's queue and wakes waiters; sending from another thread queues a SentCall and blocks on
// g_sent_cv until the owner runs it in process_sent. peek_message pumps the backend, serves sent
// calls, then picks a posted message, quit or paint, and the waiting functions repeat that around
// wait_for_input. All queues are guarded by the state lock, which is released around window
// procedures because they may call back into this code.
std::condition_variable_any g_sent_cv;
// Adding a queue for another thread moves neither map nodes nor the queues they own, so a
// ThreadQueue reference stays valid after the lock is released.
std::map<std::thread::id, std::unique_ptr<ThreadQueue>> g_queues;

// Handles messages other threads sent to this thread's windows.
void process_sent() {
  Lock lock(state_mutex());
  ThreadQueue& q = queue_of_locked(std::this_thread::get_id());
  while (!q.sent.empty()) {
    SentCall* call = q.sent.front();
    // Taken off before the procedure runs: a procedure that pumps messages itself would otherwise
    // meet the same call again.
    q.sent.pop_front();
    WindowProc proc = nullptr;
    // A window that died meanwhile leaves proc null; the call is still finished, with result 0, so
    // its sender wakes.
    if (is_live_locked(call->msg.window)) proc = call->msg.window->proc;
    lock.unlock();
    LResult r =
        proc ? proc(call->msg.window, call->msg.message, call->msg.wparam, call->msg.lparam) : 0;
    lock.lock();
    call->result = r;
    // The SentCall is on the sender's stack and may vanish once done is seen, so the result is
    // written first and the call is not touched after the lock is released.
    call->done = true;
    // All senders share one condition variable, so all are woken and each checks its own done
    // flag.
    g_sent_cv.notify_all();
  }
}

void pump_native() {
  current_backend().pump();
}

}  // namespace

ThreadQueue& queue_of_locked(std::thread::id tid) {
  auto& q = g_queues[tid];
  if (!q) {
    q = std::make_unique<ThreadQueue>();
    q->tid = tid;
  }
  return *q;
}

// Tells whether peek_message would find something: a queued message, a sent call, quit, or a
// visible window of this thread that needs painting. The caller holds the state lock.
bool has_pending_locked(ThreadQueue& q) {
  if (!q.posted.empty() || !q.sent.empty() || q.quit) return true;
  for (WindowHandle w : live_set_locked())
    if (w->owner == q.tid && w->needs_paint && w->visible && !w->destroying) return true;
  return false;
}

// Searches every thread's queue, not just the owner's, and leaves sent calls in place because
// their senders are waiting for an answer.
void drop_posted_locked(WindowHandle w) {
  for (auto& [tid, q] : g_queues) {
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(),
                                   [w](const Message& m) { return m.window == w; }),
                    q->posted.end());
  }
}

ThreadQueue& my_queue() {
  Lock lock(state_mutex());
  return queue_of_locked(std::this_thread::get_id());
}

void queue_input(WindowHandle w, uint32_t message, WParam wp, LParam lp) {
  post_message(w, message, wp, lp);
}

// --- messages ----------------------------------------------------------------------------------

bool post_message(WindowHandle w, uint32_t message, WParam wp, LParam lp) {
  {
    Lock lock(state_mutex());
    // Without a window the message goes to the calling thread's own queue.
    std::thread::id tid = std::this_thread::get_id();
    if (w) {
      if (!is_live_locked(w) || w->destroying) return false;
      tid = w->owner;
    }
    queue_of_locked(tid).posted.push_back({w, message, wp, lp, tick_count_ms()});
  }
  pulse_wake();
  return true;
}

LResult send_message(WindowHandle w, uint32_t message, WParam wp, LParam lp) {
  Lock lock(state_mutex());
  if (!is_live_locked(w)) return 0;
  WindowProc proc = w->proc;
  // A window of the calling thread is called directly, past the queue; waiting for oneself would
  // never end.
  if (w->owner == std::this_thread::get_id()) {
    lock.unlock();
    return proc ? proc(w, message, wp, lp) : 0;
  }
  SentCall call;
  call.msg = {w, message, wp, lp, tick_count_ms()};
  queue_of_locked(w->owner).sent.push_back(&call);
  lock.unlock();
  pulse_wake();
  lock.lock();
  // The wait releases the state lock, which the owner needs in order to take the call and store
  // its result.
  g_sent_cv.wait(lock, [&] { return call.done; });
  return call.result;
}

void post_quit_message(int exit_code) {
  {
    Lock lock(state_mutex());
    ThreadQueue& q = queue_of_locked(std::this_thread::get_id());
    q.quit = true;
    q.quit_code = exit_code;
  }
  pulse_wake();
}

bool peek_message(Message* msg, bool remove) {
  pump_native();
  process_sent();
  Lock lock(state_mutex());
  ThreadQueue& q = queue_of_locked(std::this_thread::get_id());
  Message m;
  // Posted messages come first, then quit, then painting. Messages posted before a quit are thus
  // still delivered, and repaints wait until the queue is empty.
  if (!q.posted.empty()) {
    m = q.posted.front();
    if (remove) q.posted.pop_front();
  } else if (q.quit) {
    m = {nullptr, WM_QUIT, WParam(intptr_t(q.quit_code)), 0, tick_count_ms()};
    if (remove) q.quit = false;
  } else {
    WindowHandle paint = nullptr;
    // WM_PAINT is made up from the needs_paint flag, which stays set here even with remove; it is
    // reported again until something clears the flag.
    for (WindowHandle w : live_set_locked())
      if (w->owner == q.tid && w->needs_paint && w->visible && !w->destroying) {
        paint = w;
        break;
      }
    if (!paint) return false;
    m = {paint, WM_PAINT, 0, 0, tick_count_ms()};
  }
  if (msg) *msg = m;
  return true;
}

namespace {

// Blocks until something for this thread is queued, the event fires, or the time runs out.
// Returns the wait_any_or_wake result.
int wait_for_input(Event* event, uint32_t timeout_ms) {
  ThreadQueue* q = &my_queue();
  auto pending = [q] {
    // The frame notice is atomic and read without the state lock; it ends the wait so that the
    // next pump can show the frame.
    if (q->frames_pending.load()) return true;
    Lock lock(state_mutex());
    return has_pending_locked(*q);
  };
  Event* events[1] = {event};
  return wait_any_or_wake(events, event ? 1 : 0, timeout_ms, pending);
}

}  // namespace

int get_message(Message* msg) {
  for (;;) {
    if (peek_message(msg, true)) return msg->message == WM_QUIT ? 0 : 1;
    // A backend that needs polling does not wake the wait for native input, so the thread looks
    // again every 4 ms.
    wait_for_input(nullptr, current_backend().needs_polling() ? 4 : kInfinite);
  }
}

// Returns which came first: the event, a message (left in the queue for the caller) or the
// timeout. An event already set wins over waiting messages.
int wait_event_or_message(Event* event, uint32_t timeout_ms) {
  const uint32_t start = tick_count_ms();
  const bool polling = current_backend().needs_polling();
  for (;;) {
    pump_native();
    process_sent();
    if (event && event->try_wait()) return kWaitEvent;
    {
      Lock lock(state_mutex());
      // my_queue locks the state mutex again while it is held here, which works because that mutex
      // is recursive.
      if (has_pending_locked(my_queue())) return kWaitMessage;
    }
    uint32_t slice = timeout_ms;
    if (timeout_ms != kInfinite) {
      // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is 32
      // ms.
      uint32_t spent = tick_count_ms() - start;
      if (spent >= timeout_ms) return kWaitTimeout;
      slice = timeout_ms - spent;
    }
    // Native input is looked at whenever the wait ends, and on its own only when no event
    // would end the wait: the frame loop reads input once a frame, right after its tick, so
    // looking in between would wake the thread for nothing.
    if (polling && !event) slice = std::min<uint32_t>(slice, 4);
    int r = wait_for_input(event, slice);
    if (r == 0) {
      // What came in while the event was awaited is read before the caller's frame.
      if (polling) pump_native();
      return kWaitEvent;
    }
    // Other results go round again: a wake is sorted out at the top of the loop, and a 4 ms slice
    // that ran out is not the caller's timeout.
    if (r == kWaitTimeout && !polling && timeout_ms != kInfinite) {
      if (tick_count_ms() - start >= timeout_ms) return kWaitTimeout;
    }
  }
}

// Copies the procedure under the lock and calls it without the lock. A message for a window that
// has died since it was queued gives 0.
LResult dispatch_message(const Message& msg) {
  WindowProc proc;
  {
    Lock lock(state_mutex());
    if (!is_live_locked(msg.window)) return 0;
    proc = msg.window->proc;
  }
  return proc ? proc(msg.window, msg.message, msg.wparam, msg.lparam) : 0;
}

// Only reports whether the message is a key press. No WM_CHAR is made here; the SDL backend queues
// characters itself.
bool translate_message(const Message& msg) {
  return msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
}

LResult def_window_proc(WindowHandle w, uint32_t message, WParam wp, LParam lp) {
  switch (message) {
    case WM_NCCREATE:
      return 1;
    case WM_CLOSE:
      destroy_window(w);
      return 0;
    case WM_PAINT:
      validate_rect(w, nullptr);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT:
      return set_window_text(
                 w, lp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : std::u16string())
                 ? 1
                 : 0;
    case WM_GETTEXTLENGTH:
      return LResult(get_window_text(w).size());
    case WM_GETTEXT: {
      if (!lp || wp == 0) return 0;
      std::u16string t = get_window_text(w);
      // wp counts the terminator too: with room for 5 and a text of 8 characters, 4 are copied, a
      // zero follows, and 4 is returned.
      size_t n = std::min<size_t>(t.size(), wp - 1);
      auto* out = reinterpret_cast<char16_t*>(lp);
      std::copy_n(t.data(), n, out);
      out[n] = 0;
      return LResult(n);
    }
    case WM_SETICON: {
      Lock lock(state_mutex());
      if (!is_live_locked(w)) return 0;
      // wp 1 means the big icon, anything else the small one. The previous handle is returned.
      WParam& slot = wp == 1 ? w->icon_big : w->icon_small;
      WParam old = slot;
      slot = WParam(lp);
      return LResult(old);
    }
    case WM_GETICON: {
      Lock lock(state_mutex());
      if (!is_live_locked(w)) return 0;
      return LResult(wp == 1 ? w->icon_big : w->icon_small);
    }
    case WM_SETFONT: {
      Lock lock(state_mutex());
      if (is_live_locked(w)) w->font = wp;
      return 0;
    }
    case WM_GETFONT: {
      Lock lock(state_mutex());
      return is_live_locked(w) ? LResult(w->font) : 0;
    }
    case WM_SYSCOMMAND:
      // The low four bits are not part of the command, so 0xF063 is handled like 0xF060.
      switch (wp & 0xFFF0) {
        case SC_CLOSE:
          send_message(w, WM_CLOSE, 0, 0);
          break;
        case SC_MINIMIZE:
          show_window(w, SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          show_window(w, SW_SHOWMAXIMIZED);
          break;
        case SC_RESTORE:
          show_window(w, SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_SYSKEYDOWN:
      // Bit 29 of lp says that Alt is held; the SDL backend's key_event sets it.
      if (wp == 0x73 && (lp & (LParam(1) << 29)))  // Alt+F4
        post_message(w, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    default:
      return 0;
  }
}

}  // namespace plat
