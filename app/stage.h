// A game stage that a later floor handles (a screen of screens/ or of scenario/): an object behind
// this small interface, its state its own members, registered in the application object's table
// of stages by the floor that owns it, so that adding a screen touches no file of app/.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "app/game_state.h"

class Stage {
 public:
  virtual ~Stage() = default;
  // One frame while the stage is current. Its sub-state says where it is: 0 enters it, and it
  // leaves by making another stage current.
  virtual void RunFrame() = 0;
  // Lays out the stage's buttons for a mode of its own (a page, a tab); a stage with one
  // layout, or none, keeps this default, which adds nothing.
  virtual void SetButtons(int32_t /*mode*/) {}
};

// The stages by number, each handled by the one object registered for it.
class StageTable {
 public:
  // The handler of stage 0..32, in place of the one before; the object registered, for the floor
  // (and the tests) to reach its state. Outside the table nothing is kept and null returned.
  template <typename T>
  T* Register(int32_t stage, std::unique_ptr<T> handler) {
    if (stage < 0 || stage >= kStageCount) return nullptr;
    T* kept = handler.get();
    m_stages[stage] = std::move(handler);
    return kept;
  }
  // The stage's handler; null when none was registered or the number lies outside the table.
  Stage* Find(int32_t stage) const {
    return stage >= 0 && stage < kStageCount ? m_stages[stage].get() : nullptr;
  }

 private:
  std::unique_ptr<Stage> m_stages[kStageCount];
};
