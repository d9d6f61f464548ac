// Hand-assembled FPK archives and packed members for the reader's tests. Written separately from
// the fpk tool's writer so that a misreading of the format does not hide in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fpkfix {

inline void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
}
inline void put16(std::string& s, uint16_t v) {
  s.push_back(char(v));
  s.push_back(char(v >> 8));
}

struct Entry {
  std::string name;  // up to 24 bytes, NUL-padded
  std::string data;
  int32_t hash = -1;          // -1: the name's real hash
  uint32_t sizeOverride = 0;  // non-zero: the stored size written into the directory
};

inline uint16_t name_hash(const std::string& name) {
  int sum = 0;
  for (size_t i = 0; i < name.size() && i < 23; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    sum += static_cast<signed char>(c) * int(i + 1);
  }
  return uint16_t(sum);
}

inline std::string name_field(const std::string& name) {
  std::string f = name.substr(0, 24);
  f.resize(24, '\0');
  return f;
}

// Old layout: count, 32-byte entries, then the data.
inline std::string old_archive(const std::vector<Entry>& entries) {
  std::string out;
  put32(out, uint32_t(entries.size()));
  uint32_t offset = 4 + 32 * uint32_t(entries.size());
  for (const Entry& e : entries) {
    put32(out, offset);
    put32(out, e.sizeOverride ? e.sizeOverride : uint32_t(e.data.size()));
    out += name_field(e.name);
    offset += uint32_t(e.data.size());
  }
  for (const Entry& e : entries) out += e.data;
  return out;
}

// New layout: first word, the data, the directory, the trailer. With hashed set the entries are
// masked (the caller orders them); flagBits are or-ed into the first word.
inline std::string new_archive(const std::vector<Entry>& entries, bool hashed, uint32_t mask,
                               uint32_t flagBits = 0x01000000u) {
  std::string out;
  put32(out, uint32_t(entries.size()) | (hashed ? 0x80000000u : flagBits));
  std::vector<uint32_t> offsets;
  for (const Entry& e : entries) {
    offsets.push_back(uint32_t(out.size()));
    out += e.data;
  }
  uint32_t dir = uint32_t(out.size());
  std::string d;
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    put32(d, offsets[i]);
    put32(d, e.sizeOverride ? e.sizeOverride : uint32_t(e.data.size()));
    d += name_field(e.name);
    put16(d, e.hash >= 0 ? uint16_t(e.hash) : name_hash(e.name));
    put16(d, 0);
  }
  if (hashed) {
    for (size_t w = 0; w + 4 <= d.size(); w += 4) {
      for (int b = 0; b < 4; ++b) d[w + b] = char(uint8_t(d[w + b]) ^ uint8_t(mask >> (8 * b)));
    }
  }
  out += d;
  put32(out, mask);
  put32(out, dir);
  return out;
}

// A ZLC2 member assembled item by item.
class Zlc2 {
 public:
  explicit Zlc2(uint32_t unpacked) { put32(head_, unpacked); }
  Zlc2& lit(uint8_t b) {
    begin(false);
    body_.push_back(char(b));
    return *this;
  }
  // dist 1..4096 (4096 is written as 0), len 3..18.
  Zlc2& ref(uint32_t dist, uint32_t len) {
    begin(true);
    uint32_t d = dist & 0xFFF;
    body_.push_back(char(d & 0xFF));
    body_.push_back(char(((d >> 8) << 4) | (len - 3)));
    return *this;
  }
  // Raw bytes appended to the stream (for damaged streams).
  Zlc2& raw(const std::string& bytes) {
    body_ += bytes;
    return *this;
  }
  std::string bytes() const { return "ZLC2" + head_ + body_; }

 private:
  void begin(bool isRef) {
    if (items_ == 8) {
      flagAt_ = body_.size();
      body_.push_back('\0');
      items_ = 0;
    }
    if (isRef) body_[flagAt_] = char(uint8_t(body_[flagAt_]) | (0x80 >> items_));
    ++items_;
  }
  std::string head_;
  std::string body_;
  size_t flagAt_ = 0;
  int items_ = 8;
};

inline std::string rle0(uint32_t packed, uint32_t unpacked, uint32_t mode,
                        const std::string& payload) {
  std::string out = "RLE0";
  put32(out, 0);
  put32(out, packed);
  put32(out, unpacked);
  put32(out, mode);
  put32(out, 0);
  return out + payload;
}

}  // namespace fpkfix
