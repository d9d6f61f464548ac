// The later floors' parts that are no stage (the scene's petals and stars, its screen effects):
// objects a floor registers with the application object and finds again by their type, so that
// app/ declares none of them and adding one touches no file of app/.
#pragma once

#include <memory>
#include <utility>
#include <vector>

class FloorPart {
 public:
  virtual ~FloorPart() = default;
};

class FloorParts {
 public:
  FloorParts() = default;
  FloorParts(const FloorParts&) = delete;
  FloorParts& operator=(const FloorParts&) = delete;

  // The part of type T, in place of one registered before; the object registered. The one
  // before is destroyed only after the new one is in, so nothing finds a part half gone.
  template <typename T>
  T& Register(std::unique_ptr<T> part) {
    T& kept = *part;
    for (Entry& e : m_parts) {
      if (e.key != KeyOf<T>()) continue;
      std::unique_ptr<FloorPart> old = std::move(e.part);
      e.part = std::move(part);
      return kept;
    }
    m_parts.push_back(Entry{KeyOf<T>(), std::move(part)});
    return kept;
  }
  // The part of type T; null when none was registered.
  template <typename T>
  T* Find() const {
    for (const Entry& e : m_parts)
      if (e.key == KeyOf<T>()) return static_cast<T*>(e.part.get());
    return nullptr;
  }

 private:
  // One address per type, the same in every translation unit.
  template <typename T>
  static const void* KeyOf() {
    static const char key = 0;
    return &key;
  }
  struct Entry {
    const void* key;
    std::unique_ptr<FloorPart> part;
  };
  std::vector<Entry> m_parts;
};
