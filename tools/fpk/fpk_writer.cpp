// The FPK encoders and the directory layouts.
#include "tools/fpk/fpk_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace fpktool {
namespace {

// Packs data as ZLC2 or RLE0 and builds the FPK directory in its three layouts, with integers
// written low byte first. Both encoders take input in pieces through feed and pass packed bytes to
// a sink; finish must follow the last piece, because the end of the input is held back until then.
// Once a sink returns false, nothing more is sent to it. Head and tail are the parts before and
// after the member data, and their size functions let a caller plan offsets before any entry
// exists.
void put32(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 24));
}

// Overwrites four bytes that must already exist, where put32 appends.
void set32(Bytes& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
  out[at + 2] = uint8_t(v >> 16);
  out[at + 3] = uint8_t(v >> 24);
}

constexpr int kWindow = 4096;
// A reference takes two bytes, so three is the shortest match that saves anything.
constexpr int kMinMatch = 3;
// The length field has four bits and counts from three: 3 + 15 = 18.
constexpr int kMaxMatch = 18;
constexpr int kHashBits = 14;
// Limits the candidates tried at one position, so repetitive input cannot make the search very
// slow.
constexpr int kMaxChain = 256;
// The ring holds the window behind the current position and the input ahead of it; positions
// are absolute (the 4096 zero bytes of history are positions 0..4095, the data starts at 4096).
constexpr int64_t kRing = 2 * kWindow;
// Works as a remainder because the ring's size, 8192, is a power of two.
constexpr int64_t kRingMask = kRing - 1;
// Input needed ahead of a position before it is encoded: a whole match, and the two bytes after
// its last position that hashing that position reads.
constexpr int64_t kLookahead = kMaxMatch + kMinMatch - 1;

// The sink holds a reference, so the vector must outlive it.
Sink vector_sink(Bytes& out) {
  return [&out](const uint8_t* p, size_t n) {
    out.insert(out.end(), p, p + n);
    return true;
  };
}

}  // namespace

// In head_ and prev_ a -1 means that no earlier position exists; 0 would not do, being a real
// position in the zero history.
Zlc2Encoder::Zlc2Encoder(uint32_t unpackedSize, Sink sink)
    : sink_(std::move(sink)),
      unpackedSize_(unpackedSize),
      ring_(size_t(kRing), 0),
      head_(size_t(1) << kHashBits, -1),
      prev_(size_t(kRing), -1),
      pos_(kWindow),
      avail_(kWindow) {}

// The header goes out once, on the first feed or finish, so empty input gets one too.
bool Zlc2Encoder::start() {
  if (started_) return ok_;
  started_ = true;
  Bytes header = {'Z', 'L', 'C', '2'};
  put32(header, unpackedSize_);
  ok_ = sink_(header.data(), header.size());
  return ok_;
}

// Puts the positions before `limit` into the hash chains; a position whose three bytes run past
// `end` is never a match start and stays out.
void Zlc2Encoder::insert_until(int64_t limit, int64_t end) {
  for (; inserted_ < limit; ++inserted_) {
    const int64_t p = inserted_;
    if (p + kMinMatch > end) continue;
    const uint32_t v = uint32_t(ring_[size_t(p & kRingMask)]) |
                       uint32_t(ring_[size_t((p + 1) & kRingMask)]) << 8 |
                       uint32_t(ring_[size_t((p + 2) & kRingMask)]) << 16;
    // The top 14 bits of the product index head_; encode_one must compute the same expression to
    // find the chain.
    const uint32_t h = (v * 2654435761u) >> (32 - kHashBits);
    // Links to the previous position with this hash, newest first. A slot is reused only 8192
    // positions later, and the search stops at distance 4096, so it never follows an overwritten
    // link.
    prev_[size_t(p & kRingMask)] = head_[h];
    head_[h] = p;
  }
}

// Groups hold up to eight items behind one flag byte, the first item in the top bit: a reference
// as third item sets 0x80 >> 2 = 0x20. The group is kept back until full because its flag byte
// comes first.
void Zlc2Encoder::begin_item(bool reference) {
  if (items_ == 8) {
    flush_group();
    group_.assign(1, 0);
    items_ = 0;
  }
  if (reference) group_[0] |= uint8_t(0x80 >> items_);
  ++items_;
}

bool Zlc2Encoder::flush_group() {
  if (!group_.empty() && ok_) ok_ = sink_(group_.data(), group_.size());
  group_.clear();
  return ok_;
}

void Zlc2Encoder::encode_one(int64_t end) {
  auto byte = [&](int64_t p) { return ring_[size_t(p & kRingMask)]; };
  int bestLen = 0, bestDist = 0;
  // Near the end of the input the match is cut short so that it does not run past the data.
  const int maxLen = int(std::min<int64_t>(kMaxMatch, end - pos_));
  if (maxLen >= kMinMatch) {
    const uint32_t v =
        uint32_t(byte(pos_)) | uint32_t(byte(pos_ + 1)) << 8 | uint32_t(byte(pos_ + 2)) << 16;
    int chain = kMaxChain;
    for (int64_t cand = head_[(v * 2654435761u) >> (32 - kHashBits)]; cand >= 0 && chain-- > 0;
         cand = prev_[size_t(cand & kRingMask)]) {
      const int64_t dist = pos_ - cand;
      // The chain only leads to older positions, so all later candidates would be too far away as
      // well.
      if (dist > kWindow) break;
      if (dist <= 0) continue;
      int len = 0;
      // Overlapping copies repeat the pattern, exactly as the decoder's byte-wise copy does.
      while (len < maxLen && byte(cand + len) == byte(pos_ + len)) ++len;
      // Strictly longer is required, so among equal lengths the nearest candidate stays.
      if (len > bestLen) {
        bestLen = len;
        bestDist = int(dist);
        if (len == maxLen) break;
      }
    }
  }
  if (bestLen >= kMinMatch) {
    begin_item(true);
    // Distance 4096 does not fit in twelve bits and is written as 0, a value no real distance has.
    const int d = bestDist == kWindow ? 0 : bestDist;
    group_.push_back(uint8_t(d & 0xFF));
    // Distance 300 (0x12C) with length 5 gives the bytes 0x2C and 0x12: the high distance bits
    // above, length minus 3 below.
    group_.push_back(uint8_t(((d >> 8) << 4) | (bestLen - kMinMatch)));
    // The positions skipped here enter the hash chains at the next insert_until.
    pos_ += bestLen;
  } else {
    begin_item(false);
    group_.push_back(byte(pos_));
    ++pos_;
  }
}

bool Zlc2Encoder::feed(const uint8_t* data, size_t size) {
  if (!start()) return false;
  fed_ += size;
  while (size > 0 && ok_) {
    // A byte written at position q replaces position q - kRing, which must lie behind the window.
    const size_t room = size_t(pos_ + kWindow - avail_);
    // Fewer than 20 bytes are left unencoded after each round, so room is at least 4077 and the
    // loop moves on.
    const size_t n = std::min(room, size);
    for (size_t k = 0; k < n; ++k) ring_[size_t((avail_ + int64_t(k)) & kRingMask)] = data[k];
    avail_ += int64_t(n);
    data += n;
    size -= n;
    while (pos_ + kLookahead <= avail_) {
      insert_until(pos_, avail_);
      encode_one(avail_);
    }
  }
  return ok_;
}

bool Zlc2Encoder::finish() {
  if (!start()) return false;
  // Encodes the bytes feed held back; no more input will come, so matches may now end at the last
  // byte.
  while (pos_ < avail_) {
    insert_until(pos_, avail_);
    encode_one(avail_);
  }
  flush_group();
  // The header has already stated the size, so a different number of bytes fed counts as failure.
  return ok_ && fed_ == unpackedSize_;
}

void Rle0Encoder::emit(const uint8_t* data, size_t size) {
  if (ok_) ok_ = sink_(data, size);
}

// An op below 64 announces that many literal bytes, with 0 standing for 64: 70 bytes become 0 and
// 64 bytes, then 6 and 6 bytes.
void Rle0Encoder::flush_literals(uint64_t upTo) {
  while (litStart_ < upTo) {
    const size_t count = size_t(std::min<uint64_t>(64, upTo - litStart_));
    const uint8_t op = uint8_t(count == 64 ? 0 : count);
    emit(&op, 1);
    emit(&buf_[size_t(litStart_ - base_)], count);
    litStart_ += count;
  }
}

// Runs of a unit of 1..3 bytes repeated up to 65 times need 195 bytes ahead; until the end of the
// input is known, only positions with that much input after them are decided.
void Rle0Encoder::encode(bool atEnd) {
  const uint64_t n = base_ + buf_.size();
  constexpr uint64_t kAhead = 65 * 3;
  auto repeats = [&](uint64_t i, uint64_t w) {
    if (i + w > n) return uint64_t(0);
    uint64_t r = 1;
    while (r < 65 && i + (r + 1) * w <= n &&
           std::memcmp(&buf_[size_t(i - base_)], &buf_[size_t(i + r * w - base_)], size_t(w)) ==
               0) {
      ++r;
    }
    return r;
  };
  while (i_ < n && (atEnd || i_ + kAhead <= n)) {
    uint64_t bestWidth = 0, bestReps = 0, bestGain = 0;
    for (uint64_t w = 1; w <= 3; ++w) {
      const uint64_t r = repeats(i_, w);
      if (r < 2) continue;
      const uint64_t covered = r * w, cost = 1 + w;
      // A run costs its op and one unit. "ababab" as three times "ab" covers 6 for 3, a gain of 3;
      // "aa" covers 2 for 2 and stays literal. On equal gains the narrower unit wins.
      if (covered > cost && covered - cost > bestGain) {
        bestGain = covered - cost;
        bestWidth = w;
        bestReps = r;
      }
    }
    if (!bestWidth) {
      ++i_;
      if (i_ - litStart_ == 64) flush_literals(i_);
      continue;
    }
    // Pending literals must go out before the run to keep the data in order.
    flush_literals(i_);
    const uint64_t nfield = bestReps - 1;  // 1..64, 64 written as 0
    // The width sits in the top two bits, never 0 for a run, which sets it apart from a literal
    // op; three times "ab" gives 2 << 6 | 2 = 0x82.
    const uint8_t op = uint8_t((bestWidth << 6) | (nfield == 64 ? 0 : nfield));
    emit(&op, 1);
    emit(&buf_[size_t(i_ - base_)], size_t(bestWidth));
    i_ += bestReps * bestWidth;
    litStart_ = i_;
  }
  if (atEnd) flush_literals(n);
  // Drop what no literal stretch or run can still refer to.
  const uint64_t keep = std::min(litStart_, i_);
  // Erasing from the front moves all that remains, so it waits for 64 KiB. Positions stay
  // absolute, and base_ turns them into buffer indexes.
  if (keep - base_ >= 65536 || (atEnd && keep > base_)) {
    buf_.erase(buf_.begin(), buf_.begin() + std::ptrdiff_t(keep - base_));
    base_ = keep;
  }
}

bool Rle0Encoder::feed(const uint8_t* data, size_t size) {
  buf_.insert(buf_.end(), data, data + size);
  encode(false);
  return ok_;
}

bool Rle0Encoder::finish() {
  encode(true);
  return ok_;
}

// 24 bytes in all; mode 1 marks a payload of runs, mode 0 the plain bytes.
Bytes rle0_header(uint32_t packedSize, uint32_t unpackedSize, uint32_t mode) {
  Bytes out = {'R', 'L', 'E', '0'};
  put32(out, 0);
  put32(out, packedSize);
  put32(out, unpackedSize);
  put32(out, mode);
  put32(out, 0);
  return out;
}

Bytes encode_zlc2(const Bytes& data) {
  Bytes out;
  Zlc2Encoder enc(uint32_t(data.size()), vector_sink(out));
  enc.feed(data.data(), data.size());
  enc.finish();
  return out;
}

Bytes encode_rle0(const Bytes& data) {
  Bytes payload;
  Rle0Encoder enc(vector_sink(payload));
  enc.feed(data.data(), data.size());
  enc.finish();
  const uint32_t n = uint32_t(data.size());
  // The same choice as write_member in the packer makes; the two must agree for equal output.
  const bool runs = payload.size() < data.size();
  Bytes out = rle0_header(runs ? uint32_t(payload.size()) : n, n, runs ? 1 : 0);
  const Bytes& body = runs ? payload : data;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Sums each upper-cased byte times its place, counted from 1: "Ab" gives 65 * 1 + 66 * 2 = 197.
// Only 23 bytes count, and a zero ends the name.
uint16_t hash_name(const std::string& name) {
  uint32_t h = 0;
  size_t len = std::min<size_t>(name.size(), 23);
  for (size_t i = 0; i < len && name[i]; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    // Bytes from 0x80 up count as negative, so the signed cast changes the result for Japanese
    // names.
    h += uint32_t(int32_t(static_cast<signed char>(c)) * int32_t(i + 1));
  }
  return uint16_t(h);
}

namespace {

Bytes entry_bytes(const Entry& e, bool withHash) {
  Bytes out;
  put32(out, e.offset);
  put32(out, e.size);
  // Fills the name field with zeros first, so a shorter name is padded.
  out.resize(8 + 24, 0);
  std::memcpy(&out[8], e.name.data(), std::min<size_t>(e.name.size(), 24));
  if (withHash) {
    const uint16_t h = hash_name(e.name);
    out.push_back(uint8_t(h));
    out.push_back(uint8_t(h >> 8));
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

}  // namespace

uint64_t head_size(Layout layout, size_t count) {
  return layout == Layout::kOld ? 4 + uint64_t(count) * 32 : 4;
}

uint64_t tail_size(Layout layout, size_t count) {
  return layout == Layout::kOld ? 0 : uint64_t(count) * 36 + 8;
}

Bytes head_bytes(Layout layout, const std::vector<Entry>& entries) {
  Bytes out;
  const uint32_t count = uint32_t(entries.size());
  if (layout != Layout::kOld) {
    // The flag shares the word with the count, which must therefore stay below 0x01000000.
    put32(out, count | (layout == Layout::kHashed ? 0x80000000u : 0x01000000u));
    return out;
  }
  put32(out, count);
  for (const Entry& e : entries) {
    Bytes b = entry_bytes(e, false);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes tail_bytes(Layout layout, const std::vector<Entry>& entries, uint32_t mask,
                 uint32_t dirOffset) {
  Bytes dir;
  if (layout == Layout::kOld) return dir;
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (layout == Layout::kHashed) {
    // Only the directory is sorted; the data stays put, as each entry carries its own offset.
    // Equal hashes keep their input order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return hash_name(entries[a].name) < hash_name(entries[b].name);
    });
  }
  for (size_t i : order) {
    Bytes e = entry_bytes(entries[i], true);
    // This layout keeps the 36-byte entry but leaves the hash field zero.
    if (layout == Layout::kNew) std::fill(e.begin() + 32, e.end(), 0);
    dir.insert(dir.end(), e.begin(), e.end());
  }
  if (layout == Layout::kHashed) {
    // Entries are 36 bytes, a multiple of four, so whole words cover the entire directory.
    for (size_t w = 0; w + 4 <= dir.size(); w += 4) {
      uint32_t v = uint32_t(dir[w]) | uint32_t(dir[w + 1]) << 8 | uint32_t(dir[w + 2]) << 16 |
                   uint32_t(dir[w + 3]) << 24;
      set32(dir, w, v ^ mask);
    }
  }
  // Added after the masking, so the mask itself stays readable; with the directory's offset it
  // forms the last eight bytes of the archive.
  put32(dir, layout == Layout::kHashed ? mask : 0);
  put32(dir, dirOffset);
  return dir;
}

Bytes build_archive(const std::vector<Member>& members, Layout layout, uint32_t mask) {
  std::vector<Entry> entries;
  Bytes data;
  // Offsets start after the head and grow by each payload, which is copied as given; at the end
  // `at` is where the directory begins.
  uint64_t at = head_size(layout, members.size());
  for (const Member& m : members) {
    entries.push_back({m.name, uint32_t(at), uint32_t(m.payload.size())});
    data.insert(data.end(), m.payload.begin(), m.payload.end());
    at += m.payload.size();
  }
  Bytes out = head_bytes(layout, entries);
  out.insert(out.end(), data.begin(), data.end());
  Bytes tail = tail_bytes(layout, entries, mask, uint32_t(at));
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

}  // namespace fpktool
