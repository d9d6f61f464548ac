// CPictureLoader: picture files decoded ahead of the frame that first shows them, on a thread of
// its own, into a small cache keyed by member and archive that the surface loads take from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A picture the loader decoded: rows of 0xAARRGGBB words as the decoder writes them into a
// surface, each the width's four bytes rounded up to 16 (a surface's own layout, so that a
// surface can take the rows over as they are).
struct DecodedPicture {
  uint32_t width = 0, height = 0;
  uint32_t pitch = 0;   // bytes from one row to the next
  bool opaque = false;  // every alpha is 0xFF: a surface without alpha keeps the words unchanged
  std::vector<uint8_t> bytes;
};

// How the loader reads a member: as a picture file (PNG, JPEG, BMP...) for a surface or
// texture, or as a KG sheet for a texture. A picture is taken only as the kind it was asked
// for, so that no load takes rows that its own reading would not have made.
enum class PictureKind : uint8_t { kImage, kKG };

class CPictureLoader {
 public:
  // At most this many pictures asked for, being decoded or decoded and not taken yet, holding
  // together at most this many bytes of pixels (four sheets of 1024 x 1024, as the map screen
  // loads a full-screen picture and three): beyond them the oldest not being decoded makes
  // room, and a picture that alone exceeds the bytes is left to the frame that shows it.
  static constexpr size_t kMaxPictures = 4;
  static constexpr uint64_t kMaxBytes = uint64_t(1024) * 1024 * 4 * 4;

  // The loader runs while at least one scope lives (the application object holds one): the first
  // starts its thread, the last stops it (a decode under way finishes first) and drops every
  // picture held.
  class Scope {
   public:
    Scope();
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
  };

  // Has that member of that archive (a path; empty: a plain file) decoded on the loader's thread
  // unless it is held already. Ignored while no scope lives. With a fallback, a member that
  // cannot be read or decoded is replaced by the fallback, as a load that tries a localized
  // name and then the plain one reads them: the picture is then held under the fallback.
  static void Request(const char* member, const char* archive,
                      PictureKind kind = PictureKind::kImage, const char* fallback = nullptr);
  // Takes the decoded picture of exactly that member, archive and kind into *out: waits while
  // it is being decoded. False when it was not asked for, had not been started (it is then
  // forgotten), or could not be read or decoded: the caller then loads it as it would have
  // without the loader, which gives the same error.
  static bool Take(const char* member, const char* archive, DecodedPicture* out,
                   PictureKind kind = PictureKind::kImage);
  // Drops every picture held but the one being decoded.
  static void Clear();

  // For tests: pictures held (asked for, being decoded or ready), decodes finished, pictures
  // taken decoded, and whether no picture waits for the thread or is being decoded.
  static size_t HeldCount();
  static uint64_t HeldBytes();
  static uint64_t DecodeCount();
  static uint64_t TakeCount();
  static bool Idle();
};
