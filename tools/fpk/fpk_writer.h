// Writing FPK archives: the ZLC2 and RLE0 encoders and the three directory layouts. Kept apart
// from the reader's code so that a misunderstanding of the format cannot hide in both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fpktool {

using Bytes = std::vector<uint8_t>;

enum class Layout { kOld, kNew, kHashed };
enum class Packing { kStored, kZlc2, kRle0 };

// "ZLC2", the unpacked size and an LZSS stream over a 4096-byte window whose history starts as
// zeros.
Bytes encode_zlc2(const Bytes& data);
// The 24-byte "RLE0" header and the payload: runs of 1, 2 or 3 repeated bytes and literal
// stretches (mode 1), or the bytes as they are (mode 0) when runs would not make them smaller.
Bytes encode_rle0(const Bytes& data);

// The hash that a masked, hash-sorted directory is sorted and searched by (CP932 name).
uint16_t hash_name(const std::string& name);

struct Member {
  std::string name;  // CP932, at most 23 bytes
  Bytes payload;     // as stored in the archive (already packed)
};

// The whole archive file. The new layouts put the data first, then the directory, then the
// trailer (mask, directory offset); the hashed layout sorts the directory by name hash and
// masks it with the mask value.
Bytes build_archive(const std::vector<Member>& members, Layout layout, uint32_t mask);

}  // namespace fpktool
