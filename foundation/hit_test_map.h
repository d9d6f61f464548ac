// CHitTestMap: a ".hmp" hit map (one region byte per pixel) loaded from an archive member.
#pragma once

#include <cstdint>

class CHitTestMap {
 public:
  CHitTestMap();
  virtual ~CHitTestMap();
  CHitTestMap(const CHitTestMap&) = delete;
  CHitTestMap& operator=(const CHitTestMap&) = delete;

  void Free();
  bool Load(const char* member, const char* archivePath);
  // The region id at (x, y), 0..255; -1 outside the map or when no map is loaded.
  int32_t HitTest(int32_t x, int32_t y) const;

  uint8_t* ids = nullptr;  // width x height bytes, row by row
  uint32_t width = 0;
  uint32_t height = 0;
};
