// ScreenHolder: one screen's private state, owned by the application object but defined in the
// screen's own files, which app/ cannot include. The object sees only a declared type.
#pragma once

template <typename T>
class ScreenHolder {
 public:
  ScreenHolder() = default;
  ScreenHolder(const ScreenHolder&) = delete;
  ScreenHolder& operator=(const ScreenHolder&) = delete;
  // Destroyed by the function recorded when it was made, so this needs no complete T.
  ~ScreenHolder() {
    if (m_state) m_destroy(m_state);
  }

  // The state, made with its defaults on first use. Only the screen's files (and tests) use
  // these, where T is complete; a state nobody touched stays unmade.
  T& operator*() const {
    if (!m_state) {
      m_state = new T();
      m_destroy = [](T* state) { delete state; };
    }
    return *m_state;
  }
  T* operator->() const { return &**this; }

 private:
  mutable T* m_state = nullptr;
  mutable void (*m_destroy)(T*) = nullptr;
};
