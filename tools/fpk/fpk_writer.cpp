// The FPK encoders and archive builder.
#include "tools/fpk/fpk_writer.h"

#include <algorithm>
#include <cstring>

namespace fpktool {
namespace {

void put32(Bytes& out, uint32_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v >> 16));
  out.push_back(uint8_t(v >> 24));
}

void set32(Bytes& out, size_t at, uint32_t v) {
  out[at] = uint8_t(v);
  out[at + 1] = uint8_t(v >> 8);
  out[at + 2] = uint8_t(v >> 16);
  out[at + 3] = uint8_t(v >> 24);
}

constexpr int kWindow = 4096;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr int kHashBits = 14;
constexpr int kMaxChain = 256;

}  // namespace

Bytes encode_zlc2(const Bytes& data) {
  Bytes out = {'Z', 'L', 'C', '2'};
  put32(out, static_cast<uint32_t>(data.size()));

  // The input seen with the 4096 zero bytes of initial history in front of it.
  const int n = static_cast<int>(data.size());
  std::vector<uint8_t> buf(size_t(kWindow) + data.size() + kMaxMatch, 0);
  std::copy(data.begin(), data.end(), buf.begin() + kWindow);
  const int end = kWindow + n;
  std::vector<int> head(1 << kHashBits, -1);
  std::vector<int> prev(buf.size(), -1);
  auto hash3 = [&](int p) {
    uint32_t v = uint32_t(buf[p]) | uint32_t(buf[p + 1]) << 8 | uint32_t(buf[p + 2]) << 16;
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  auto insert = [&](int p) {
    if (p + kMinMatch > end) return;
    uint32_t h = hash3(p);
    prev[p] = head[h];
    head[h] = p;
  };
  // The zero history can be referenced: index the positions whose three bytes lie inside it or
  // run into the data.
  for (int p = 0; p < kWindow; ++p) insert(p);

  size_t flagAt = 0;
  int items = 8;
  auto begin_item = [&](bool ref) {
    if (items == 8) {
      flagAt = out.size();
      out.push_back(0);
      items = 0;
    }
    if (ref) out[flagAt] |= uint8_t(0x80 >> items);
    ++items;
  };

  int pos = kWindow;
  while (pos < end) {
    int bestLen = 0, bestDist = 0;
    const int maxLen = std::min(kMaxMatch, end - pos);
    if (maxLen >= kMinMatch) {
      int chain = kMaxChain;
      for (int cand = head[hash3(pos)]; cand >= 0 && chain-- > 0; cand = prev[cand]) {
        int dist = pos - cand;
        if (dist > kWindow) break;
        if (dist <= 0) continue;
        int len = 0;
        // Overlapping copies repeat the pattern, exactly as the decoder's byte-wise copy does.
        while (len < maxLen && buf[cand + len] == buf[pos + len]) ++len;
        if (len > bestLen) {
          bestLen = len;
          bestDist = dist;
          if (len == maxLen) break;
        }
      }
    }
    if (bestLen >= kMinMatch) {
      begin_item(true);
      int d = bestDist == kWindow ? 0 : bestDist;
      out.push_back(uint8_t(d & 0xFF));
      out.push_back(uint8_t(((d >> 8) << 4) | (bestLen - kMinMatch)));
      for (int i = 0; i < bestLen; ++i) insert(pos + i);
      pos += bestLen;
    } else {
      begin_item(false);
      out.push_back(buf[pos]);
      insert(pos);
      ++pos;
    }
  }
  return out;
}

Bytes encode_rle0(const Bytes& data) {
  Bytes payload;
  const size_t n = data.size();
  size_t litStart = 0;
  auto flush_literals = [&](size_t upTo) {
    while (litStart < upTo) {
      size_t count = std::min<size_t>(64, upTo - litStart);
      payload.push_back(uint8_t(count == 64 ? 0 : count));
      payload.insert(payload.end(), data.begin() + litStart, data.begin() + litStart + count);
      litStart += count;
    }
  };
  // Repeats (at most 65) of the unit of width w starting at i.
  auto repeats = [&](size_t i, size_t w) {
    if (i + w > n) return size_t(0);
    size_t r = 1;
    while (r < 65 && i + (r + 1) * w <= n && std::memcmp(&data[i], &data[i + r * w], w) == 0) {
      ++r;
    }
    return r;
  };
  size_t i = 0;
  while (i < n) {
    size_t bestWidth = 0, bestReps = 0, bestGain = 0;
    for (size_t w = 1; w <= 3; ++w) {
      size_t r = repeats(i, w);
      if (r < 2) continue;
      size_t covered = r * w, cost = 1 + w;
      if (covered > cost && covered - cost > bestGain) {
        bestGain = covered - cost;
        bestWidth = w;
        bestReps = r;
      }
    }
    if (!bestWidth) {
      ++i;
      if (i - litStart == 64) flush_literals(i);
      continue;
    }
    flush_literals(i);
    size_t nfield = bestReps - 1;  // 1..64, 64 written as 0
    payload.push_back(uint8_t((bestWidth << 6) | (nfield == 64 ? 0 : nfield)));
    payload.insert(payload.end(), data.begin() + i, data.begin() + i + bestWidth);
    i += bestReps * bestWidth;
    litStart = i;
  }
  flush_literals(n);

  uint32_t mode = 1;
  if (payload.size() >= n) {
    payload = data;
    mode = 0;
  }
  Bytes out = {'R', 'L', 'E', '0'};
  put32(out, 0);
  put32(out, static_cast<uint32_t>(payload.size()));
  put32(out, static_cast<uint32_t>(n));
  put32(out, mode);
  put32(out, 0);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

uint16_t hash_name(const std::string& name) {
  uint32_t h = 0;
  size_t len = std::min<size_t>(name.size(), 23);
  for (size_t i = 0; i < len && name[i]; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    h += uint32_t(int32_t(static_cast<signed char>(c)) * int32_t(i + 1));
  }
  return uint16_t(h);
}

Bytes build_archive(const std::vector<Member>& members, Layout layout, uint32_t mask) {
  Bytes out;
  const uint32_t count = static_cast<uint32_t>(members.size());
  std::vector<uint32_t> offsets(members.size());
  if (layout == Layout::kOld) {
    put32(out, count);
    out.resize(4 + size_t(count) * 32, 0);
  } else {
    put32(out, count | (layout == Layout::kHashed ? 0x80000000u : 0x01000000u));
  }
  for (size_t i = 0; i < members.size(); ++i) {
    offsets[i] = static_cast<uint32_t>(out.size());
    out.insert(out.end(), members[i].payload.begin(), members[i].payload.end());
  }
  auto entry_bytes = [&](size_t i, bool withHash) {
    Bytes e;
    put32(e, offsets[i]);
    put32(e, static_cast<uint32_t>(members[i].payload.size()));
    e.resize(8 + 24, 0);
    std::memcpy(&e[8], members[i].name.data(), std::min<size_t>(members[i].name.size(), 24));
    if (withHash) {
      uint16_t h = hash_name(members[i].name);
      e.push_back(uint8_t(h));
      e.push_back(uint8_t(h >> 8));
      e.push_back(0);
      e.push_back(0);
    }
    return e;
  };
  if (layout == Layout::kOld) {
    for (size_t i = 0; i < members.size(); ++i) {
      Bytes e = entry_bytes(i, false);
      std::copy(e.begin(), e.end(), out.begin() + 4 + i * 32);
    }
    return out;
  }
  const uint32_t dirOffset = static_cast<uint32_t>(out.size());
  std::vector<size_t> order(members.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (layout == Layout::kHashed) {
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return hash_name(members[a].name) < hash_name(members[b].name);
    });
  }
  Bytes dir;
  for (size_t i : order) {
    Bytes e = entry_bytes(i, true);
    if (layout == Layout::kNew) std::fill(e.begin() + 32, e.end(), 0);
    dir.insert(dir.end(), e.begin(), e.end());
  }
  if (layout == Layout::kHashed) {
    for (size_t w = 0; w + 4 <= dir.size(); w += 4) {
      uint32_t v = uint32_t(dir[w]) | uint32_t(dir[w + 1]) << 8 | uint32_t(dir[w + 2]) << 16 |
                   uint32_t(dir[w + 3]) << 24;
      set32(dir, w, v ^ mask);
    }
  }
  out.insert(out.end(), dir.begin(), dir.end());
  put32(out, layout == Layout::kHashed ? mask : 0);
  put32(out, dirOffset);
  return out;
}

}  // namespace fpktool
