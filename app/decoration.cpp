// Decoration definitions from JSON, the decoration offset by anchor, and the picture
// load of a standing character's decoration through the loader it is given.
#include "app/decoration.h"

#include <cfloat>
#include <cstring>
#include <limits>

#include "platform/json/json.h"

namespace {

int32_t IntField(const plat::JsonValue& element, const char* key, int32_t fallback) {
  plat::JsonValue value;
  return element.Member(key, &value) ? value.AsInt() : fallback;
}

DecorationDef ReadRecord(const plat::JsonValue& element) {
  // An element that is no object has none of the keys: every field keeps its default.
  DecorationDef d;
  d.id = IntField(element, "id", d.id);
  d.offsetx = IntField(element, "offsetx", d.offsetx);
  d.offsety = IntField(element, "offsety", d.offsety);
  plat::JsonValue value;
  if (element.Member("scale", &value)) {
    // Beyond the float range the scale is infinite rather than an undefined conversion.
    const double v = value.AsDouble();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    d.scale = v > FLT_MAX ? kInf : v < -FLT_MAX ? -kInf : static_cast<float>(v);
  }
  d.angle = IntField(element, "angle", d.angle);
  d.anchor = IntField(element, "anchor", d.anchor);
  if (element.Member("texture", &value)) {
    // A longer name is cut so that the record always holds its terminator.
    const char* text = value.AsString();
    const size_t n = text ? strnlen(text, sizeof d.texture - 1) : 0;
    if (n) std::memcpy(d.texture, text, n);
    d.texture[n] = 0;
  }
  return d;
}

// The anchor's horizontal and vertical steps (0, half, whole); values outside 0..8 act as 1.
struct AnchorSteps {
  int ax, ay;
};
constexpr AnchorSteps kAnchors[9] = {{1, 1}, {0, 0}, {1, 0}, {2, 0}, {0, 1},
                                     {2, 1}, {0, 2}, {1, 2}, {2, 2}};

int64_t Step(int steps, int32_t size) {
  return steps == 0 ? 0 : steps == 1 ? size / 2 : size;
}

}  // namespace

bool ParseDecorationDefs(std::vector<DecorationDef>& list, const char* text) {
  if (!text) return false;
  const plat::JsonDocument document(text);
  const plat::JsonValue root = document.Root();
  if (!root.IsArray()) return false;
  const size_t count = root.ArrayLength();
  for (size_t i = 0; i < count; ++i) {
    // A null element is skipped; any other value is a record (a non-object has no keys).
    if (const plat::JsonValue element = root.At(i)) list.push_back(ReadRecord(element));
  }
  return true;
}

bool LoadDecorationDefs(std::vector<DecorationDef>& list, const char* member, const char* archive) {
  CKMString text;
  if (!text.LoadFromArchive(member, archive ? archive : "")) return false;
  return ParseDecorationDefs(list, text.GetString());
}

const DecorationDef* FindDecoration(const std::vector<DecorationDef>& list, int32_t id) {
  for (const DecorationDef& d : list)
    if (d.id == id) return &d;
  return nullptr;
}

bool LoadDecorationImage(const std::vector<DecorationDef>& list, int32_t slot, int32_t id,
                         const DecorationPictureLoader& load) {
  // Compared unsigned: a negative slot from a script or a save record is out of range too.
  if (static_cast<uint32_t>(slot) >= static_cast<uint32_t>(kDecorationStandingSlots)) return false;
  const DecorationDef* d = FindDecoration(list, id);
  if (!d || !load) return false;
  return load(d->texture, kDecorationImageSlot + slot, "kgdeco.fpk");
}

DecorationOffset GetDecorationOffset(const DecorationDef* record, int32_t width, int32_t height) {
  if (!record) return {};
  const AnchorSteps a =
      record->anchor >= 0 && record->anchor <= 8 ? kAnchors[record->anchor] : kAnchors[1];
  // In 64 bits: offsets from the file may be anywhere in the 32-bit range.
  const int64_t x = int64_t(record->offsetx) - width / 2 + Step(a.ax, width);
  const int64_t y = int64_t(record->offsety) - height + Step(a.ay, height);
  return {static_cast<int32_t>(x), static_cast<int32_t>(y)};
}
