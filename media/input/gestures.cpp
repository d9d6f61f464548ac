// The three gesture recognisers and the gesture manager.
#include "media/input/gestures.h"

#include <cstdlib>

#include "platform/time/time.h"

namespace {

// Milliseconds from then to now, right across the wrap of the 32-bit clock.
uint32_t Elapsed(uint32_t now, uint32_t then) {
  // Unsigned subtraction wraps: then = 0xFFFFFFF0 and now = 0x10 give 32.
  return now - then;
}

// Tests each axis on its own, so the range is a square: from (100, 100) the point (150, 150) is
// still inside and (151, 100) is not. Widening before the subtraction keeps extreme coordinates
// from overflowing.
bool InTapRange(const TouchPoint& p, int32_t x, int32_t y) {
  return std::abs(int64_t(p.x) - x) <= kTapRange && std::abs(int64_t(p.y) - y) <= kTapRange;
}

// Finds a finger by id instead of by index; null means that finger is no longer among the points.
const TouchPoint* FindPoint(const TouchPoint* points, int32_t id) {
  for (int i = 0; i < kTouchPointCount; ++i)
    if (points[i].id != -1 && points[i].id == id) return &points[i];
  return nullptr;
}

}  // namespace

// --- base ---------------------------------------------------------------------------------------

void GESTURERECOGNIZER::SetRecognized() {
  recognized = 1;
  recognitionTime = plat::tick_count_ms();
}

// Keeps a result readable after the fingers are gone. While it returns true, the recognisers'
// Update methods leave at once and ignore all touches. At 1000 ms the result still stands; at 1001
// ms the virtual Reset clears the derived state too, and the same Update call goes on from idle.
bool GESTURERECOGNIZER::HoldRecognition(uint32_t now) {
  if (recognized && Elapsed(now, recognitionTime) > kRecognitionLifetimeMs) Reset();
  return recognized != 0;
}

void GESTURERECOGNIZER::ResetBase() {
  recognized = 0;
  state = 0;
}

// --- one-finger tap -----------------------------------------------------------------------------

void GESTURERECOGNIZERTAP::Reset() {
  ResetBase();
  tracking = 0;
  cancelled = 0;
}

// Follows the finger in points[0] and recognises the tap when it lifts, not when it lands.
void GESTURERECOGNIZERTAP::Update(uint32_t now, int32_t count, const TouchPoint* points) {
  if (HoldRecognition(now)) return;
  const TouchPoint& p = points[0];
  if (tracking && !cancelled) {
    // A second finger, a different id or leaving the range spoils the tap. The cancelled flag then
    // blocks a new start until a frame without fingers clears it, so the remaining finger cannot
    // begin another tap.
    if (count > 1 || (count == 1 && (p.id != startId || !InTapRange(p, startX, startY)))) {
      tracking = 0;
      cancelled = 1;
    } else if (count == 0) {
      SetRecognized();
      tracking = 0;
    }
    return;
  }
  if (count == 0) {
    cancelled = 0;
  } else if (count == 1 && p.id != -1 && !cancelled) {
    tracking = 1;
    startId = p.id;
    startTime = now;
    startX = p.x;
    startY = p.y;
  }
}

// --- two-finger tap -----------------------------------------------------------------------------

void GESTURERECOGNIZERDTAP::Reset() {
  ResetBase();
  for (Finger& f : fingers) f = {0, 0, -1, 0, 0, 0};
}

void GESTURERECOGNIZERDTAP::Enter(Finger& f, const TouchPoint& p, uint32_t now) {
  f = {1, 0, p.id, now, p.x, p.y};
}

int GESTURERECOGNIZERDTAP::DownCount() const {
  return fingers[0].down + fingers[1].down;
}

// Runs a state machine: idle, one down, both down, one lifted, done. The tap counts once both
// tracked fingers have lifted without leaving their ranges; any failure goes straight to done.
void GESTURERECOGNIZERDTAP::Update(uint32_t now, int32_t count, const TouchPoint* points) {
  if (HoldRecognition(now)) return;
  switch (state) {
    case kIdle: {
      if (count < 1) break;
      for (int i = 0; i < kTouchPointCount; ++i) {
        if (points[i].id == -1) continue;
        // Both fingers may land in the same frame, in which case the one-down state is skipped.
        // Further fingers find no free entry and are ignored.
        Finger* free = !fingers[0].down ? &fingers[0] : !fingers[1].down ? &fingers[1] : nullptr;
        if (!free) break;
        Enter(*free, points[i], now);
      }
      int down = DownCount();
      if (down == 1) state = kOneDown;
      if (down == 2) state = kBothDown;
      break;
    }
    case kOneDown: {
      Finger& first = fingers[0].down ? fingers[0] : fingers[1];
      // With the first touch at 1000, a second finger is accepted up to 1100 and the gesture fails
      // at 1101. A lift of the first finger is not examined in this state; the timeout or the
      // both-down state deals with it.
      if (Elapsed(now, first.touchTime) > kSecondFingerWaitMs) {
        first.failed = 1;
        state = kDone;
        break;
      }
      for (int i = 0; i < kTouchPointCount; ++i) {
        const TouchPoint& p = points[i];
        if (p.id == -1) continue;
        Finger* tracked = nullptr;
        // Match by id first, otherwise the finger already tracked would be entered again as the
        // second one.
        for (Finger& f : fingers)
          if (f.down && f.id == p.id) tracked = &f;
        if (tracked) {
          if (!tracked->failed && !InTapRange(p, tracked->startX, tracked->startY)) {
            tracked->failed = 1;
            state = kDone;
          }
        } else if (Finger* free = !fingers[0].down   ? &fingers[0]
                                  : !fingers[1].down ? &fingers[1]
                                                     : nullptr) {
          Enter(*free, p, now);
        }
      }
      // A finger that failed above keeps the gesture failed even when the second one arrived
      // in the same frame: only the done state starts it afresh once every finger is lifted.
      if (state == kOneDown && DownCount() == 2) state = kBothDown;
      break;
    }
    case kBothDown:
    case kOneLifted: {
      for (Finger& f : fingers) {
        if (!f.down || f.failed) continue;
        const TouchPoint* p = FindPoint(points, f.id);
        // An id missing from the points means that finger has lifted. Fingers that arrive now are
        // not entered, so they cannot replace a lifted one.
        if (!p) {
          f.down = 0;
          f.failed = 0;
        } else if (!InTapRange(*p, f.startX, f.startY)) {
          f.failed = 1;
          state = kDone;
        }
      }
      if (state == kDone) break;
      // Two lifts in one frame give 2 and recognise directly from both-down, without passing
      // through one-lifted.
      int lifted = 2 - DownCount();
      if (lifted == 2) {
        SetRecognized();
        state = kDone;
      } else if (lifted == 1 && state == kBothDown) {
        state = kOneLifted;
      }
      break;
    }
    case kDone:
      // After a failure, fingers still resting on the screen must not start a new attempt, so only
      // an empty frame resets. After a success, HoldRecognition resets instead when the lifetime
      // ends.
      if (count == 0) Reset();
      break;
    default:
      break;
  }
}

// --- swipe --------------------------------------------------------------------------------------

int32_t GetPanDirection(int32_t dx, int32_t dy) {
  // For example, (-80, 70) gives left, while (80, -80) is a tie and gives up.
  if (std::abs(int64_t(dx)) > std::abs(int64_t(dy)))
    return dx <= 0 ? GESTURERECOGNIZERPAN::kLeft : GESTURERECOGNIZERPAN::kRight;
  return dy <= 0 ? GESTURERECOGNIZERPAN::kUp : GESTURERECOGNIZERPAN::kDown;
}

void GESTURERECOGNIZERPAN::Reset() {
  ResetBase();
  tracking = 0;
  startId = -1;
  direction = kNone;
}

// State 0 waits for a single finger, state 1 measures its movement, and state 2 waits until no
// finger is left. The swipe is recognised while the finger is still down.
void GESTURERECOGNIZERPAN::Update(uint32_t now, int32_t count, const TouchPoint* points) {
  if (HoldRecognition(now)) return;
  switch (state) {
    case 0:
      if (count != 1) break;
      for (int i = 0; i < kTouchPointCount; ++i) {
        if (points[i].id == -1) continue;
        tracking = 1;
        startId = points[i].id;
        startTime = now;
        startX = points[i].x;
        startY = points[i].y;
        state = 1;
        break;
      }
      break;
    case 1: {
      // A second finger or an early lift ends the attempt.
      if (count != 1) {
        state = 2;
        break;
      }
      const TouchPoint* p = FindPoint(points, startId);
      if (!p) break;
      // Checked before the distance, so a finger that gets far enough too late still fails:
      // started at 1000, it may succeed at 1500 but not at 1501.
      if (Elapsed(now, startTime) > kSwipeTimeMs) {
        failed = 1;
        state = 2;
        break;
      }
      // 64-bit: positions far outside the window must not overflow the square.
      int64_t dx = int64_t(p->x) - startX, dy = int64_t(p->y) - startY;
      // Comparing squares avoids a root: (100, 0) gives 10000 and is too short, (100, 1) gives
      // 10001 and counts.
      if (dx * dx + dy * dy >= kSwipeDistanceSquared) {
        direction = GetPanDirection(int32_t(dx), int32_t(dy));
        // Back to idle at once; HoldRecognition blocks a new start while the result stands. A
        // finger kept down beyond that can begin another swipe from its position then.
        state = 0;
        SetRecognized();
      }
      break;
    }
    case 2:
      if (count == 0) Reset();
      break;
    default:
      break;
  }
}

// --- manager ------------------------------------------------------------------------------------

GestureManager::GestureManager() {
  m_tap.Reset();
  m_doubleTap.Reset();
  m_pan.Reset();
  // The slots point at this object's own members. Slots 2 and 4 to 6 stay null, which is why the
  // loops test each pointer.
  m_slots[kSlotTap] = &m_tap;
  m_slots[kSlotDoubleTap] = &m_doubleTap;
  m_slots[kSlotPan] = &m_pan;
}

int32_t GestureManager::SetSource(CTouchCtrl* source) {
  // Only the pointer is kept and it is never deleted here, so the source must stay alive until it
  // is replaced or cleared.
  m_source = source;
  return source ? 0 : -1;
}

int32_t GestureManager::Update() {
  if (!m_source) return -1;
  uint32_t now = plat::tick_count_ms();
  int32_t count = m_source->GetCount();
  TouchPoint points[kTouchPointCount];
  // GetPoints writes nothing when touch is unavailable, so the array must already read as free.
  for (TouchPoint& p : points) p = {-1, 0, 0};
  m_source->GetPoints(points);
  for (GESTURERECOGNIZER* r : m_slots)
    if (r) r->Update(now, count, points);
  return 0;
}

void GestureManager::Reset(int slot) {
  if (slot == -1) {
    for (GESTURERECOGNIZER* r : m_slots)
      if (r) r->Reset();
    return;
  }
  if (GESTURERECOGNIZER* r = GetRecognizer(slot)) r->Reset();
}

bool GestureManager::IsPan(int32_t direction) const {
  // Asking does not consume the swipe: the answer stays true in later frames until the lifetime
  // ends or Reset is called.
  return m_pan.IsRecognized() && m_pan.GetDirection() == direction;
}

GESTURERECOGNIZER* GestureManager::GetRecognizer(int slot) const {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  return m_slots[slot];
}
