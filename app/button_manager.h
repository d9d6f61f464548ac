// CButtonManager: the stack of named button contexts of the screens; only the top context is
// live, with its buttons, its optional per-pixel hit map and the per-frame hover/press states.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <mutex>

#include "foundation/hit_test_map.h"
#include "foundation/km_string.h"
#include "foundation/km_string_u.h"
#include "platform/window/window.h"

// The static description of one screen button: 33 words, as the layout tables hold them.
struct ButtonDesc {
  int32_t id;
  plat::Rect hit;
  uint32_t keyBit;                      // input-word bit of the key shortcut; 0 none
  int32_t imageSlot[3];                 // normal, hover, pressed; -1 none
  plat::Rect source[3];
  plat::Rect destination[3];            // left and right both 0: at the hit corner, source size
};
static_assert(sizeof(ButtonDesc) == 33 * sizeof(int32_t), "a description is 33 words");

// A button of one chip sheet whose pressed look is its normal one, pressed by no key, drawn at
// its hit corner.
inline ButtonDesc ChipButtonDesc(int32_t id, plat::Rect hit, int32_t slot, plat::Rect normal,
                                 plat::Rect hover) {
  ButtonDesc d{};
  d.id = id;
  d.hit = hit;
  for (int32_t& s : d.imageSlot) s = slot;
  d.source[0] = normal;
  d.source[1] = hover;
  d.source[2] = normal;
  return d;
}

// A button of a packed chip sheet: its normal and pressed look at the sheet corner given, its
// hover look one chip height below, each the size of the hit rectangle.
inline ButtonDesc SheetButtonDesc(int32_t id, plat::Rect hit, int32_t slot, int32_t sheetX,
                                  int32_t sheetY) {
  const plat::Rect normal{sheetX, sheetY, sheetX + hit.width(), sheetY + hit.height()};
  const plat::Rect hover{normal.left, normal.bottom, normal.right, normal.bottom + hit.height()};
  return ChipButtonDesc(id, hit, slot, normal, hover);
}

// The live button, as the manager updates it and its draw items read it.
struct ButtonRecord {
  int32_t id = 0;
  int32_t state = 1;  // 1 normal, 2 hover, 3 fading back from hover, 4 pressed
  plat::Rect hit;
  int32_t imageSlot[3] = {-1, -1, -1};  // normal, hover, pressed
  plat::Rect source[3];
  plat::Rect destination[3];
  uint8_t clip = 0;
  plat::Rect clipRect;
  uint32_t keyBit = 0;
  CKMStringU text;
  int32_t textX = 0, textY = 0;     // label offset from the chip's corner
  uint32_t textColour = 0xFFFFFF;   // red in the low byte, then green, then blue
  int32_t value = -1;
  uint32_t animationLength = 0;
  uint32_t animationEnd = 0;
};

struct ButtonContext {
  std::list<ButtonRecord> buttons;  // in the order added
  char name[64] = {};
  uint8_t hasMap = 0;
  CKMString mapFile;
  CKMString mapArchive;
  int32_t textOrder = 0;  // 0, 1 or 2: where the snapshot puts the buttons' items
};

class CButtonManager {
 public:
  // Frames of the hover look's fade in and out.
  static constexpr uint32_t kFadeFrames = 30;

  CButtonManager();
  ~CButtonManager();
  CButtonManager(const CButtonManager&) = delete;
  CButtonManager& operator=(const CButtonManager&) = delete;

  bool Init();
  void Push(const char* name);
  void Pop();
  void PopAll();
  void Clear();
  void ClearButtons();
  bool Add(const ButtonDesc* desc);
  void Remove(int32_t id);
  // The first button of the top context with the id; else a record of id -1 that is made anew
  // on every miss, so that what a caller wrote into one miss never shows in the next.
  ButtonRecord* Find(int32_t id);
  int32_t Update(uint32_t now, int32_t x, int32_t y, bool click);
  // Reads the top context's hit map from "data.fpk"; false (and no map) on failure.
  bool Load(const char* mapFile, int32_t unused = 0);

  void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }
  bool IsEnabled() const { return m_enabled != 0; }
  int32_t GetHoverId() const { return m_hoverId; }
  int32_t GetClickedId() const { return m_clickedId; }
  const char* GetTopContextName() const { return m_top->name; }
  void SetTextOrder(int32_t order) { m_top->textOrder = order; }
  int32_t GetTextOrder() const { return m_top->textOrder; }
  // Number of contexts, the root included.
  size_t GetDepth() const;
  // Calls visit for each button of the top context in list order, under the lock.
  void ForEachTopButton(const std::function<void(const ButtonRecord&)>& visit) const;

 private:
  void ResetIds() { m_hoverId = m_clickedId = -1; }

  std::deque<ButtonContext> m_contexts;
  int32_t m_hoverId = -1;
  int32_t m_clickedId = -1;
  CHitTestMap m_hitMap;
  ButtonContext* m_top = nullptr;
  uint8_t m_enabled = 0;
  mutable std::recursive_mutex m_lock;
  ButtonRecord m_missing;
};
