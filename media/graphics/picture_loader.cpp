// The picture loader's thread and cache: one process-wide set, locked, so that every application
// object and every surface load reach the same pictures.
#include "media/graphics/picture_loader.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "media/graphics/dd9_surface.h"
#include "platform/image/image.h"

namespace {

enum class PictureState { kQueued, kDecoding, kReady, kFailed };

struct Picture {
  std::string member;
  std::string archive;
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

bool Decode(const std::string& member, const std::string& archive, DecodedPicture* out) {
  std::vector<uint8_t> file;
  if (!ReadArchiveMember(member.c_str(), archive.c_str(), &file)) return false;
  plat::ImageInfo info;
  if (!plat::read_image_info(file.data(), file.size(), &info)) return false;
  const uint32_t w = uint32_t(info.width), h = uint32_t(info.height);
  const uint32_t pitch = (w * 4 + 15) & ~15u;
  if (uint64_t(pitch) * h > CPictureLoader::kMaxBytes) return false;
  out->bytes.assign(size_t(pitch) * h, 0);
  const plat::PixelTarget target{reinterpret_cast<uint32_t*>(out->bytes.data()), int(w), int(h),
                                 int(pitch / 4)};
  if (!plat::decode_image_into(file.data(), file.size(), target)) return false;
  out->width = w;
  out->height = h;
  out->pitch = pitch;
  out->opaque = true;
  for (uint32_t y = 0; y < h && out->opaque; ++y) {
    const uint32_t* row = target.pixels + size_t(y) * (pitch / 4);
    for (uint32_t x = 0; x < w; ++x)
      if (row[x] >> 24 != 0xFF) {
        out->opaque = false;
        break;
      }
  }
  return true;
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
    const bool ok = Decode(next->member, next->archive, &picture);
    hold.lock();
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

Picture* FindLocked(Loader& l, const char* member, const char* archive) {
  for (Picture& p : l.pictures)
    if (p.member == member && p.archive == archive) return &p;
  return nullptr;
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

void CPictureLoader::Request(const char* member, const char* archive) {
  if (!member || !member[0]) return;
  if (!archive) archive = "";
  Loader& l = Shared();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    if (l.scopes == 0 || l.stopping || FindLocked(l, member, archive)) return;
    while (l.pictures.size() >= kMaxPictures)
      if (!DropOldestLocked(l, nullptr)) return;
    Picture p;
    p.member = member;
    p.archive = archive;
    l.pictures.push_back(std::move(p));
  }
  l.wake.notify_one();
}

bool CPictureLoader::Take(const char* member, const char* archive, DecodedPicture* out) {
  if (!member || !out) return false;
  if (!archive) archive = "";
  Loader& l = Shared();
  std::unique_lock<std::mutex> hold(l.lock);
  for (;;) {
    Picture* p = FindLocked(l, member, archive);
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
