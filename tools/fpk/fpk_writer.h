// Writing FPK archives: the ZLC2 and RLE0 encoders and the three directory layouts. Kept apart
// from the reader's code so that a misunderstanding of the format cannot hide in both. The
// encoders stream: they take the input in pieces and hand their output to a sink as it is made,
// so packing a large file needs only a few kilobytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fpktool {

using Bytes = std::vector<uint8_t>;
// Receives encoded bytes; false stops the encoder (the output could not be written).
using Sink = std::function<bool(const uint8_t* data, size_t size)>;

enum class Layout { kOld, kNew, kHashed };
enum class Packing { kStored, kZlc2, kRle0 };

// "ZLC2", the unpacked size and an LZSS stream over a 4096-byte window whose history starts as
// zeros. finish() fails when the bytes fed differ from the size announced.
class Zlc2Encoder {
 public:
  Zlc2Encoder(uint32_t unpackedSize, Sink sink);
  bool feed(const uint8_t* data, size_t size);
  bool finish();

 private:
  void insert_until(int64_t limit, int64_t end);
  void encode_one(int64_t end);
  void begin_item(bool reference);
  bool flush_group();
  bool start();

  Sink sink_;
  uint32_t unpackedSize_;
  uint64_t fed_ = 0;
  std::vector<uint8_t> ring_;
  std::vector<int64_t> head_, prev_;
  int64_t pos_, avail_, inserted_ = 0;
  Bytes group_;
  int items_ = 8;
  bool started_ = false, ok_ = true;
};

// The RLE0 payload (runs of 1, 2 or 3 repeated bytes and literal stretches), without its header.
class Rle0Encoder {
 public:
  explicit Rle0Encoder(Sink sink) : sink_(std::move(sink)) {}
  bool feed(const uint8_t* data, size_t size);
  bool finish();

 private:
  void encode(bool atEnd);
  void flush_literals(uint64_t upTo);
  void emit(const uint8_t* data, size_t size);
  uint8_t at(uint64_t i) const { return buf_[size_t(i - base_)]; }

  Sink sink_;
  Bytes buf_;          // input from absolute position base_ on
  uint64_t base_ = 0;  // absolute position of buf_[0]
  uint64_t i_ = 0, litStart_ = 0;
  bool ok_ = true;
};

// The 24-byte "RLE0" header: mode 1 for runs, mode 0 when the payload is the bytes as they are.
Bytes rle0_header(uint32_t packedSize, uint32_t unpackedSize, uint32_t mode);

// Whole-buffer forms of the encoders. encode_rle0 stores the bytes as they are (mode 0) when
// runs would not make them smaller.
Bytes encode_zlc2(const Bytes& data);
Bytes encode_rle0(const Bytes& data);

// The hash that a masked, hash-sorted directory is sorted and searched by (CP932 name).
uint16_t hash_name(const std::string& name);

// One directory entry: CP932 name of 1 to 23 bytes, where its stored bytes are and how many.
struct Entry {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Bytes before the first member: the count word, and in the old layout the directory.
uint64_t head_size(Layout layout, size_t count);
// What goes at the start of the file once every entry is known (head_size bytes).
Bytes head_bytes(Layout layout, const std::vector<Entry>& entries);
// What follows the members in the new layouts (directory, then mask and directory offset); the
// hashed layout sorts the directory by name hash and masks it. Empty for the old layout.
Bytes tail_bytes(Layout layout, const std::vector<Entry>& entries, uint32_t mask,
                 uint32_t dirOffset);
// Bytes after the members, known before writing: what tail_bytes will return.
uint64_t tail_size(Layout layout, size_t count);

struct Member {
  std::string name;  // CP932, at most 23 bytes
  Bytes payload;     // as stored in the archive (already packed)
};

// A whole archive in memory (benchmarks and fuzz seeds).
Bytes build_archive(const std::vector<Member>& members, Layout layout, uint32_t mask);

}  // namespace fpktool
