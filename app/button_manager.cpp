// The button contexts, their hit maps and the per-frame hover and press state machine.
#include "app/button_manager.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kRootContext[] = "ROOT CONTEXT";
constexpr char kMapArchive[] = "data.fpk";

// The right and bottom edges are outside, so of two buttons that share an edge at y = 162 only the
// lower one is hit there.
bool Inside(const plat::Rect& r, int32_t x, int32_t y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

CButtonManager::CButtonManager() { m_missing.id = -1; }

CButtonManager::~CButtonManager() {
  // PopAll takes this lock again on the same thread, which works because the mutex is recursive.
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  PopAll();
  m_contexts.clear();
  m_top = nullptr;
  m_hitMap.Free();
  ResetIds();
  m_enabled = 0;
}

bool CButtonManager::Init() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_contexts.clear();
  m_contexts.emplace_back();
  m_top = &m_contexts.back();
  std::strcpy(m_top->name, kRootContext);
  ResetIds();
  m_enabled = 1;
  return true;
}

void CButtonManager::Push(const char* name) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_contexts.emplace_back();
  m_top = &m_contexts.back();
  if (name) {
    std::strncpy(m_top->name, name, sizeof m_top->name - 1);
    // strncpy writes no terminator when it cuts a name, so names longer than 63 characters need
    // this one.
    m_top->name[sizeof m_top->name - 1] = '\0';
  }
  m_hitMap.Free();
  ResetIds();
}

void CButtonManager::Pop() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  if (m_contexts.size() <= 1) return;
  m_contexts.pop_back();
  m_top = &m_contexts.back();
  // There is one hit map for the whole stack, the top context's, so uncovering a context means
  // reading its map again from the recorded names.
  m_hitMap.Free();
  // A map that cannot be read again leaves the rectangle tests.
  if (m_top->hasMap)
    m_hitMap.Load(m_top->mapFile.GetString(), m_top->mapArchive.GetString());
  ResetIds();
  m_enabled = 1;
}

void CButtonManager::PopAll() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  while (m_contexts.size() > 1) m_contexts.pop_back();
  // The stack is empty if Init never ran, and the destructor comes through here in that case too.
  if (!m_contexts.empty()) m_top = &m_contexts.back();
  m_hitMap.Free();
  ResetIds();
}

void CButtonManager::Clear() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_top->buttons.clear();
  m_top->hasMap = 0;
  m_top->textOrder = 0;
  m_hitMap.Free();
  ResetIds();
}

// Unlike Clear, keeps the context's hit map and text order, so new buttons can be added under the
// same map.
void CButtonManager::ClearButtons() {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  m_top->buttons.clear();
  ResetIds();
}

bool CButtonManager::Add(const ButtonDesc* desc) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  ButtonRecord& b = m_top->buttons.emplace_back();
  b.id = desc->id;
  b.state = 1;
  b.hit = desc->hit;
  b.keyBit = desc->keyBit;
  for (int i = 0; i < 3; ++i) {
    b.imageSlot[i] = desc->imageSlot[i];
    b.source[i] = desc->source[i];
    b.destination[i] = desc->destination[i];
    // Done for each look apart: a hit corner of (563, 697) and a 57 x 20 source give the
    // destination (563, 697)-(620, 717).
    if (b.destination[i].left == 0 && b.destination[i].right == 0) {
      b.destination[i] = plat::Rect{desc->hit.left, desc->hit.top,
                                    desc->hit.left + desc->source[i].width(),
                                    desc->hit.top + desc->source[i].height()};
    }
  }
  return true;
}

void CButtonManager::Remove(int32_t id) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  auto& list = m_top->buttons;
  auto it = std::find_if(list.begin(), list.end(), [id](const ButtonRecord& b) { return b.id == id; });
  if (it != list.end()) list.erase(it);
}

ButtonRecord* CButtonManager::Find(int32_t id) {
  for (ButtonRecord& b : m_top->buttons)
    if (b.id == id) return &b;
  m_missing = ButtonRecord{};
  m_missing.id = -1;
  return &m_missing;
}

// Steps every button of the top context by one frame. click is the held state, not an edge:
// holding it over a button presses it, and letting go there makes it the clicked one, while
// leaving first only starts the fade. The ids are reset on each call, so a click can be read only
// until the next update. The return value is always 0; callers read GetClickedId.
int32_t CButtonManager::Update(uint32_t now, int32_t x, int32_t y, bool click) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  ResetIds();
  if (!m_enabled) return 0;
  const int32_t mapValue = m_top->hasMap ? m_hitMap.HitTest(x, y) : -1;
  for (ButtonRecord& b : m_top->buttons) {
    bool hit;
    if (b.clip && !Inside(b.clipRect, x, y)) {
      hit = false;
    } else if (m_top->hasMap) {
      // The -1 test keeps a point without a map value from matching a button whose id is -1.
      hit = mapValue != -1 && mapValue == b.id;
    } else {
      hit = Inside(b.hit, x, y);
    }
    auto hover = [&] {
      b.state = 2;
      b.animationLength = kFadeFrames;
      b.animationEnd = now + kFadeFrames;
    };
    auto fade = [&] {
      b.state = 3;
      b.animationEnd = now + kFadeFrames;
    };
    switch (b.state) {
      case 1:
        if (!hit) continue;
        hover();
        break;
      case 2:
        if (!hit) {
          fade();
          continue;
        }
        break;
      case 3:
        if (hit) {
          hover();
        } else {
          // A fade begun at frame 100 ends at 130, the first frame that finds the button normal
          // again.
          if (now >= b.animationEnd) b.state = 1;
          continue;
        }
        break;
      case 4:
        if (!hit) {
          fade();
          continue;
        }
        // Released over the button: it returns to hover, and the code after the switch still
        // records it as hovered.
        if (!click) {
          hover();
          m_clickedId = b.id;
        }
        break;
      default:
        break;
    }
    if (!hit) continue;
    if (click) b.state = 4;
    // Where hit areas overlap, the button added last wins.
    m_hoverId = b.id;
  }
  return 0;
}

bool CButtonManager::Load(const char* mapFile, int32_t) {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  // Cleared first, so a failed load leaves the context on its hit rectangles.
  m_top->hasMap = 0;
  if (!mapFile || !m_hitMap.Load(mapFile, kMapArchive)) return false;
  m_top->hasMap = 1;
  m_top->mapFile = CKMString(mapFile);
  m_top->mapArchive = CKMString(kMapArchive);
  return true;
}

size_t CButtonManager::GetDepth() const {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  return m_contexts.size();
}

// The visitor may call the manager again on this thread, but must not remove the button it is
// given, since the loop still stands on it.
void CButtonManager::ForEachTopButton(const std::function<void(const ButtonRecord&)>& visit) const {
  std::lock_guard<std::recursive_mutex> hold(m_lock);
  for (const ButtonRecord& b : m_top->buttons) visit(b);
}
