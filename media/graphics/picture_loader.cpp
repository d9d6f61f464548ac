// The picture loader's thread and cache: one process-wide set, locked, so that every application
// object and every surface load reach the same pictures.
#include "media/graphics/picture_loader.h"

#include <condition_variable>
#include <cstring>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/kg.h"
#include "media/graphics/dd9_surface.h"
#include "platform/image/image.h"

namespace {

enum class PictureState { kQueued, kDecoding, kReady, kFailed };

struct Picture {
  std::string member;  // what is read; the fallback once the member asked for failed
  std::string asked;   // the member asked for
  std::string fallback;
  std::string archive;
  PictureKind kind = PictureKind::kImage;
  PictureState state = PictureState::kQueued;
  DecodedPicture picture;
  uint64_t bytes = 0;
};

struct Loader {
  std::mutex lock;
  std::condition_variable wake;  // the thread: a request or the stop
  std::condition_variable done;  // takers: a decode ended
  // Oldest first; a list, so that the one being decoded stays where it is while others go.
  std::list<Picture> pictures;
  std::thread thread;
  int scopes = 0;
  bool stopping = false;
  uint64_t decodes = 0;
  uint64_t takes = 0;
};

// Never destroyed: a program that ends through exit() while a scope lives (a fatal error box, a
// death test's child) must not run the destructor of a thread that is still joinable.
Loader& Shared() {
  static Loader* const loader = new Loader;
  return *loader;
}

uint64_t HeldBytesLocked(const Loader& l) {
  uint64_t sum = 0;
  for (const Picture& p : l.pictures) sum += p.bytes;
  return sum;
}

// Drops the oldest picture not being decoded other than `keep`; false when there is none.
bool DropOldestLocked(Loader& l, const Picture* keep) {
  for (auto it = l.pictures.begin(); it != l.pictures.end(); ++it) {
    if (&*it == keep || it->state == PictureState::kDecoding) continue;
    l.pictures.erase(it);
    return true;
  }
  return false;
}

// Rows of 16-byte multiples as a surface lays them out, zeroed; false beyond the loader's bytes.
bool AllocateRows(uint32_t w, uint32_t h, DecodedPicture* out) {
  const uint32_t pitch = (w * 4 + 15) & ~15u;
  if (uint64_t(pitch) * h > CPictureLoader::kMaxBytes) return false;
  out->bytes.assign(size_t(pitch) * h, 0);
  out->width = w;
  out->height = h;
  out->pitch = pitch;
  return true;
}

void MarkOpaque(DecodedPicture* out) {
  out->opaque = true;
  for (uint32_t y = 0; y < out->height && out->opaque; ++y) {
    const uint32_t* row =
        reinterpret_cast<const uint32_t*>(out->bytes.data() + size_t(y) * out->pitch);
    for (uint32_t x = 0; x < out->width; ++x)
      if (row[x] >> 24 != 0xFF) {
        out->opaque = false;
        break;
      }
  }
}

// The sheet's rows as the texture's own decode writes them: a row that overruns its data ends
// transparent and the sheet still loads.
bool DecodeKG(const std::string& member, const std::string& archive, DecodedPicture* out) {
  CKG kg;
  if (!kg.Load(member.c_str(), archive.c_str())) return false;
  if (!AllocateRows(kg.width, kg.height, out)) return false;
  KGDecode(kg, reinterpret_cast<uint32_t*>(out->bytes.data()), out->pitch / 4);
  MarkOpaque(out);
  return true;
}

bool Decode(const std::string& member, const std::string& archive, PictureKind kind,
            DecodedPicture* out) {
  if (kind == PictureKind::kKG) return DecodeKG(member, archive, out);
  std::vector<uint8_t> file;
  if (!ReadArchiveMember(member.c_str(), archive.c_str(), &file)) return false;
  plat::ImageInfo info;
  if (!plat::read_image_info(file.data(), file.size(), &info)) return false;
  if (!AllocateRows(uint32_t(info.width), uint32_t(info.height), out)) return false;
  const plat::PixelTarget target{reinterpret_cast<uint32_t*>(out->bytes.data()), info.width,
                                 info.height, int(out->pitch / 4)};
  if (!plat::decode_image_into(file.data(), file.size(), target)) return false;
  MarkOpaque(out);
  return true;
}

Picture* FindLocked(Loader& l, const char* member, const char* archive, PictureKind kind) {
  for (Picture& p : l.pictures)
    if (p.member == member && p.archive == archive && p.kind == kind) return &p;
  return nullptr;
}

void Run(Loader& l) {
  std::unique_lock<std::mutex> hold(l.lock);
  for (;;) {
    Picture* next = nullptr;
    for (Picture& p : l.pictures)
      if (p.state == PictureState::kQueued) {
        next = &p;
        break;
      }
    if (!next) {
      if (l.stopping) return;
      l.wake.wait(hold);
      continue;
    }
    // Nothing drops a picture being decoded: `next` stays valid while the lock is let go.
    next->state = PictureState::kDecoding;
    hold.unlock();
    DecodedPicture picture;
    bool ok = Decode(next->member, next->archive, next->kind, &picture);
    hold.lock();
    if (!ok && !next->fallback.empty() &&
        !FindLocked(l, next->fallback.c_str(), next->archive.c_str(), next->kind)) {
      // Held under the fallback from here on: a taker of the member asked for finds nothing
      // and fails its own read as before.
      next->member = std::move(next->fallback);
      next->fallback.clear();
      l.done.notify_all();
      hold.unlock();
      picture = DecodedPicture();
      ok = Decode(next->member, next->archive, next->kind, &picture);
      hold.lock();
    }
    ++l.decodes;
    if (ok) {
      next->picture = std::move(picture);
      next->bytes = next->picture.bytes.size();
      next->state = PictureState::kReady;
      while (HeldBytesLocked(l) > CPictureLoader::kMaxBytes && DropOldestLocked(l, next)) {
      }
    } else {
      next->state = PictureState::kFailed;
    }
    l.done.notify_all();
  }
}

void EraseLocked(Loader& l, const Picture* picture) {
  for (auto it = l.pictures.begin(); it != l.pictures.end(); ++it)
    if (&*it == picture) {
      l.pictures.erase(it);
      return;
    }
}

}  // namespace

CPictureLoader::Scope::Scope() {
  Loader& l = Shared();
  std::lock_guard<std::mutex> hold(l.lock);
  if (l.scopes++ > 0) return;
  l.stopping = false;
  l.thread = std::thread([&l] { Run(l); });
}

CPictureLoader::Scope::~Scope() {
  Loader& l = Shared();
  std::thread thread;
  {
    std::lock_guard<std::mutex> hold(l.lock);
    if (--l.scopes > 0) return;
    l.stopping = true;
    // Nothing new starts: only a decode under way is waited for.
    for (auto it = l.pictures.begin(); it != l.pictures.end();)
      it = it->state == PictureState::kDecoding ? std::next(it) : l.pictures.erase(it);
    thread = std::move(l.thread);
  }
  l.wake.notify_all();
  if (thread.joinable()) thread.join();
  std::lock_guard<std::mutex> hold(l.lock);
  l.pictures.clear();
  l.done.notify_all();
}

void CPictureLoader::Request(const char* member, const char* archive, PictureKind kind,
                             const char* fallback) {
  if (!member || !member[0]) return;
  if (!archive) archive = "";
  if (fallback && std::strcmp(fallback, member) == 0) fallback = nullptr;
  Loader& l = Shared();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    if (l.scopes == 0 || l.stopping) return;
    for (const Picture& p : l.pictures)
      if (p.archive == archive && p.kind == kind && (p.asked == member || p.member == member))
        return;
    while (l.pictures.size() >= kMaxPictures)
      if (!DropOldestLocked(l, nullptr)) return;
    Picture p;
    p.member = member;
    p.asked = member;
    if (fallback) p.fallback = fallback;
    p.archive = archive;
    p.kind = kind;
    l.pictures.push_back(std::move(p));
  }
  l.wake.notify_one();
}

bool CPictureLoader::Take(const char* member, const char* archive, DecodedPicture* out,
                          PictureKind kind) {
  if (!member || !out) return false;
  if (!archive) archive = "";
  Loader& l = Shared();
  std::unique_lock<std::mutex> hold(l.lock);
  for (;;) {
    Picture* p = FindLocked(l, member, archive, kind);
    if (!p) return false;
    switch (p->state) {
      case PictureState::kDecoding:
        l.done.wait(hold);
        continue;
      case PictureState::kReady:
        *out = std::move(p->picture);
        EraseLocked(l, p);
        ++l.takes;
        return true;
      case PictureState::kQueued:
      case PictureState::kFailed:
        EraseLocked(l, p);
        return false;
    }
  }
}

void CPictureLoader::Clear() {
  Loader& l = Shared();
  std::lock_guard<std::mutex> hold(l.lock);
  for (auto it = l.pictures.begin(); it != l.pictures.end();)
    it = it->state == PictureState::kDecoding ? std::next(it) : l.pictures.erase(it);
}

size_t CPictureLoader::HeldCount() {
  Loader& l = Shared();
  std::lock_guard<std::mutex> hold(l.lock);
  return l.pictures.size();
}

uint64_t CPictureLoader::HeldBytes() {
  Loader& l = Shared();
  std::lock_guard<std::mutex> hold(l.lock);
  return HeldBytesLocked(l);
}

uint64_t CPictureLoader::DecodeCount() {
  Loader& l = Shared();
  std::lock_guard<std::mutex> hold(l.lock);
  return l.decodes;
}

uint64_t CPictureLoader::TakeCount() {
  Loader& l = Shared();
  std::lock_guard<std::mutex> hold(l.lock);
  return l.takes;
}

bool CPictureLoader::Idle() {
  Loader& l = Shared();
  std::lock_guard<std::mutex> hold(l.lock);
  for (const Picture& p : l.pictures)
    if (p.state == PictureState::kQueued || p.state == PictureState::kDecoding) return false;
  return true;
}
