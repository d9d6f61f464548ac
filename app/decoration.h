// Decorations drawn with standing characters: their definitions from "def.json", where one sits
// relative to the standing picture, and loading its picture into the character's image slot.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "app/image_slots.h"
#include "foundation/km_string.h"

struct DecorationDef {
  int32_t id = -1;
  int32_t offsetx = 0;
  int32_t offsety = 0;
  float scale = 1.0f;
  int32_t angle = 0;
  int32_t anchor = 0;  // 0..8: the point of the standing picture the offset is measured from
  char texture[64] = {};
};

constexpr int32_t kDecorationStandingSlots = 6;

// Appends the records of a JSON array text to the list, in file order. A text that is no JSON,
// or whose top level is not an array, adds nothing and gives false.
bool ParseDecorationDefs(std::vector<DecorationDef>& list, const char* text);
// The same over an archive member (empty archive name: a plain file); false also when the
// member cannot be read.
bool LoadDecorationDefs(std::vector<DecorationDef>& list, const char* member, const char* archive);

// The first record with the id (ids need not be unique), or null.
const DecorationDef* FindDecoration(const std::vector<DecorationDef>& list, int32_t id);

// Loads the picture of decoration id for standing slot 0..5 through load(texture, image slot,
// archive). False for another slot (before the list is looked at), an id without a record, or a
// failed load.
using DecorationPictureLoader =
    std::function<bool(const char* texture, int32_t imageSlot, const char* archive)>;
bool LoadDecorationImage(const std::vector<DecorationDef>& list, int32_t slot, int32_t id,
                         const DecorationPictureLoader& load);

struct DecorationOffset {
  int32_t x = 0, y = 0;
};
// Where the decoration sits relative to the standing picture of width x height; the drawing adds
// it to the character's bottom centre. A null record sits at (0, 0).
DecorationOffset GetDecorationOffset(const DecorationDef* record, int32_t width, int32_t height);

namespace imageLayer {

// A layer list that the program builds and destroys but never fills or reads.
struct LayerRecord {
  int32_t id = 0;
  std::vector<int32_t> first, second;
  CKMString name;
};

class ImageLayers {
 public:
  virtual ~ImageLayers() = default;
  std::list<LayerRecord> layers;
};

}  // namespace imageLayer
