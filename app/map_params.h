// MapParams: the 41-word block a map scene hands to the map screen (map type, then ten
// destinations of used / act / scene / part).
#pragma once

#include <cstdint>

constexpr int kMapDestinationCount = 10;
constexpr int kMapParamWords = 1 + 4 * kMapDestinationCount;

struct MapParams {
  int32_t words[kMapParamWords] = {};

  int32_t MapType() const { return words[0]; }
  // Only the low byte of the "used" word carries meaning.
  bool IsUsed(int i) const { return (words[1 + 4 * i] & 0xFF) != 0; }
  int32_t Act(int i) const { return words[2 + 4 * i]; }
  int32_t Scene(int i) const { return words[3 + 4 * i]; }
  int32_t Part(int i) const { return words[4 + 4 * i]; }
  void SetDestination(int i, bool used, int32_t act, int32_t scene, int32_t part) {
    words[1 + 4 * i] = used ? 1 : 0;
    words[2 + 4 * i] = act;
    words[3 + 4 * i] = scene;
    words[4 + 4 * i] = part;
  }
};
static_assert(sizeof(MapParams) == 4 * kMapParamWords);
