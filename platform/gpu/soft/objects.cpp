// Reference counting, surfaces, textures and vertex buffers of the software device.
#include <cstring>

#include "platform/gpu/soft/soft.h"

namespace plat::gpu {

namespace {
// Starts at 1 and only goes up, so a cached 0 can stand for "nothing seen yet".
std::atomic<uint64_t> g_content_generation{1};
}  // namespace

// The counter is process-wide and says that something may have changed, not what. The image
// loaders bump it before checking their arguments, so a new number does not prove new pixels.
void note_content_change() {
  g_content_generation.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t content_generation() {
  return g_content_generation.load(std::memory_order_acquire);
}

Object::~Object() = default;

uint32_t Object::add_ref() {
  return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
}

// The acquire-release decrement makes writes by threads that dropped earlier references visible to
// the one that deletes. The result comes from a local because the object may be gone by the
// return.
uint32_t Object::release() {
  const uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    note_content_change();
    delete this;
  }
  return left;
}

// --- surfaces ------------------------------------------------------------------------------------

Surface::Surface(Store* store, Object* container) : store_(store), container_(container) {}

// A surface inside a container leaves the store alone; ~Texture deletes it.
Surface::~Surface() {
  if (!container_) delete store_;
}

// A contained surface keeps no count of its own: holding it holds the container, and its last
// release destroys both.
uint32_t Surface::add_ref() {
  return container_ ? container_->add_ref() : Object::add_ref();
}
uint32_t Surface::release() {
  return container_ ? container_->release() : Object::release();
}

Result Surface::get_desc(SurfaceDesc* out) const {
  if (!out) return kInvalidCall;
  out->format = store_->format;
  out->type = kResourceSurface;
  out->usage = store_->usage;
  out->pool = store_->pool;
  out->width = store_->width;
  out->height = store_->height;
  return kOk;
}

Result Surface::lock_rect(LockedRect* out, const Rect* rect, uint32_t flags) {
  if (!out) return kInvalidCall;
  Store& s = *store_;
  if (!s.lockable) return kInvalidCall;
  Rect r{0, 0, int(s.width), int(s.height)};
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right > int(s.width) ||
        rect->bottom > int(s.height) || rect->left >= rect->right || rect->top >= rect->bottom)
      return kInvalidCall;
    r = *rect;
  }
  // Draws recorded over these pixels, or reading them, run before the caller sees them.
  if (DrawList* pending = s.pending.load(std::memory_order_acquire)) pending->flush_locked();
  std::lock_guard<std::mutex> g(s.lock_mutex);
  if (s.locked) return kInvalidCall;
  s.locked = true;
  // The caller may write any bytes.
  if (!(flags & kLockReadOnly)) {
    // Cleared for the whole store, even when only a small rectangle is locked.
    s.unused_bits_set.store(false, std::memory_order_relaxed);
    note_content_change();
  }
  out->pitch = s.pitch;
  // The pitch stays that of the full surface, so adding it moves down one row in the same column.
  // With left = 3 in a 4-byte format, bits starts 12 bytes into row top.
  out->bits = s.row(uint32_t(r.top)) + size_t(r.left) * size_t(format_bytes(s.format));
  return kOk;
}

Result Surface::unlock_rect() {
  std::lock_guard<std::mutex> g(store_->lock_mutex);
  if (!store_->locked) return kInvalidCall;
  store_->locked = false;
  // The bump at lock time precedes the caller's writes; this one covers a reader that took the
  // generation in between. Read-only locks bump here too, since their flags are not kept.
  note_content_change();
  return kOk;
}

// --- textures ------------------------------------------------------------------------------------

Texture::Texture(Surface::Store* store) : level_(new Surface(store, this)) {}

Texture::~Texture() {
  Surface::Store* store = level_->store();
  // Deleted directly: release() would forward to this texture, whose count has already run out.
  // The store pointer is fetched first because level_ is gone afterwards.
  delete level_;
  delete store;
}

Result Texture::get_level_desc(uint32_t level, SurfaceDesc* out) const {
  if (level != 0 || !out) return kInvalidCall;
  level_->get_desc(out);
  out->type = kResourceTexture;
  return kOk;
}

Result Texture::get_surface_level(uint32_t level, Surface** out) {
  if (level != 0 || !out) return kInvalidCall;
  add_ref();
  *out = level_;
  return kOk;
}

Result Texture::lock_rect(uint32_t level, LockedRect* out, const Rect* rect, uint32_t flags) {
  if (level != 0) return kInvalidCall;
  return level_->lock_rect(out, rect, flags);
}

Result Texture::unlock_rect(uint32_t level) {
  if (level != 0) return kInvalidCall;
  return level_->unlock_rect();
}

// --- vertex buffers ------------------------------------------------------------------------------

VertexBuffer::VertexBuffer(uint32_t length, uint32_t fvf) : data_(length, 0), fvf_(fvf) {}
VertexBuffer::~VertexBuffer() = default;

Result VertexBuffer::lock(uint32_t offset, uint32_t size, void** out, uint32_t /*flags*/) {
  if (!out) return kInvalidCall;
  // Offset and size 0 lock the whole buffer.
  if (size == 0 && offset == 0) size = length();
  // Subtracting avoids wrap-around: offset 16 with size 0xFFFFFFF8 would add up to 8 and pass.
  if (offset > length() || size > length() - offset) return kInvalidCall;
  bool expected = false;
  // Claimed only after the range checks, so a rejected range leaves the buffer unlocked.
  if (!locked_.compare_exchange_strong(expected, true)) return kInvalidCall;
  note_content_change();
  *out = data_.data() + offset;
  return kOk;
}

Result VertexBuffer::unlock() {
  bool expected = true;
  note_content_change();
  return locked_.compare_exchange_strong(expected, false) ? kOk : kInvalidCall;
}

}  // namespace plat::gpu
