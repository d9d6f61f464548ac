// Gesture recognisers over the touch points (one-finger tap, two-finger tap, one-finger swipe)
// and the manager that feeds them once a frame.
#pragma once

#include <cstdint>

#include "media/input/touch_ctrl.h"

class GESTURERECOGNIZER {
 public:
  virtual ~GESTURERECOGNIZER() = default;
  // now in milliseconds of the platform clock; count = points in use.
  virtual void Update(uint32_t now, int32_t count, const TouchPoint* points) = 0;
  virtual void Reset() = 0;
  bool IsRecognized() const { return recognized != 0; }
  void SetRecognized();
  uint32_t GetState() const { return state; }

 protected:
  // Ends a recognition that nobody consumed within its lifetime; true while it still stands.
  bool HoldRecognition(uint32_t now);
  void ResetBase();

  uint8_t recognized = 0;
  uint32_t state = 0;
  uint32_t recognitionTime = 0;
};

// A tap range: each axis within 50 px of the start.
constexpr int32_t kTapRange = 50;
// The second finger of a two-finger tap comes within this of the first.
constexpr uint32_t kSecondFingerWaitMs = 100;
// A swipe goes further than 100 px (squared distance at least this) within 500 ms.
constexpr int32_t kSwipeDistanceSquared = 10001;
constexpr uint32_t kSwipeTimeMs = 500;
constexpr uint32_t kRecognitionLifetimeMs = 1000;

class GESTURERECOGNIZERTAP : public GESTURERECOGNIZER {
 public:
  GESTURERECOGNIZERTAP() { Reset(); }
  void Update(uint32_t now, int32_t count, const TouchPoint* points) override;
  void Reset() override;

 private:
  uint8_t tracking = 0;
  uint8_t cancelled = 0;
  int32_t startId = -1;
  uint32_t startTime = 0;
  int32_t startX = 0, startY = 0;
};

class GESTURERECOGNIZERDTAP : public GESTURERECOGNIZER {
 public:
  enum : uint32_t { kIdle = 0, kOneDown = 1, kBothDown = 2, kOneLifted = 3, kDone = 4 };

  GESTURERECOGNIZERDTAP() { Reset(); }
  void Update(uint32_t now, int32_t count, const TouchPoint* points) override;
  void Reset() override;

 private:
  struct Finger {
    uint8_t down;
    uint8_t failed;
    int32_t id;  // -1 = none
    uint32_t touchTime;
    int32_t startX, startY;
  };
  void Enter(Finger& f, const TouchPoint& p, uint32_t now);
  int DownCount() const;

  Finger fingers[2];
};

class GESTURERECOGNIZERPAN : public GESTURERECOGNIZER {
 public:
  enum : int32_t { kNone = 0, kUp = 1, kDown = 2, kLeft = 3, kRight = 4 };

  GESTURERECOGNIZERPAN() { Reset(); }
  void Update(uint32_t now, int32_t count, const TouchPoint* points) override;
  void Reset() override;
  int32_t GetDirection() const { return direction; }

 private:
  uint8_t tracking = 0;
  uint8_t failed = 0;
  int32_t startId = -1;
  uint32_t startTime = 0;
  int32_t startX = 0, startY = 0;
  int32_t direction = kNone;
};

// 0 none, 1 up, 2 down, 3 left, 4 right for a movement (y grows downward); the larger axis
// decides, a tie goes vertical.
int32_t GetPanDirection(int32_t dx, int32_t dy);

class GestureManager {
 public:
  enum { kSlotTap = 0, kSlotDoubleTap = 1, kSlotPan = 3, kSlotCount = 7 };

  GestureManager();

  int32_t SetSource(CTouchCtrl* source);
  void ClearSource() { m_source = nullptr; }
  // Feeds the source's points to every recogniser; -1 without a source.
  int32_t Update();
  // One slot 0..6, or all with -1; empty slots and other indices do nothing.
  void Reset(int slot);
  bool IsPan(int32_t direction) const;
  // The recogniser in a slot; null for an empty slot or another index.
  GESTURERECOGNIZER* GetRecognizer(int slot) const;

 private:
  CTouchCtrl* m_source = nullptr;
  GESTURERECOGNIZER* m_slots[kSlotCount] = {};
  GESTURERECOGNIZERTAP m_tap;
  GESTURERECOGNIZERDTAP m_doubleTap;
  GESTURERECOGNIZERPAN m_pan;
};
