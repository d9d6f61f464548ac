// Scenario files written byte by byte, independent of the scenario tool, so that a misreading
// of the formats cannot hide in both the tool and the reader.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/foundation/fpk_fixture.h"

namespace scenfix {

using fpkfix::put32;

struct Rec {
  int32_t act = 0, scene = 0, part = 0, type = 0, parameter = 0;
  int32_t nextAct = 25, nextScene = 9999;
  std::vector<int32_t> next = {};  // the rest of the ten entries is -1
  std::string caption = "";
};

inline std::string record(const Rec& r) {
  std::string s = r.caption.substr(0, 80);
  s.resize(80, '\0');
  s += std::string(8, '\0');
  for (int32_t v : {r.act, r.scene, r.part, r.type, r.parameter, r.nextAct, r.nextScene})
    put32(s, uint32_t(v));
  for (size_t i = 0; i < 10; ++i) put32(s, uint32_t(i < r.next.size() ? r.next[i] : -1));
  return s;
}

// count: the count word written (-1: the number of records).
inline std::string table(const std::vector<Rec>& records, int64_t count = -1) {
  std::string s;
  put32(s, uint32_t(count < 0 ? int64_t(records.size()) : count));
  for (const Rec& r : records) s += record(r);
  return s;
}

struct Cmd {
  uint32_t opcode = 38;
  int32_t character = 0, kindA = 0, kindB = 0, valueA = 0, valueB = 0;
  uint32_t reserved = 0;
  int32_t argument = 0;
};

inline std::string commands(const std::vector<Cmd>& list, int64_t count = -1) {
  std::string s;
  put32(s, uint32_t(count < 0 ? int64_t(list.size()) : count));
  for (const Cmd& c : list) {
    put32(s, c.opcode);
    for (int32_t v : {c.character, c.kindA, c.kindB, c.valueA, c.valueB}) put32(s, uint32_t(v));
    put32(s, c.reserved);
    put32(s, uint32_t(c.argument));
  }
  return s;
}

struct Index {
  uint32_t id, offset, length;
};

// fill: the three unread words of the head (the tool writes 0).
inline std::string text_index(const std::vector<Index>& list, int64_t count = -1,
                              uint32_t fill = 0xDEADBEEF) {
  std::string s;
  put32(s, fill);
  put32(s, uint32_t(count < 0 ? int64_t(list.size()) : count));
  put32(s, fill);
  put32(s, fill);
  for (const Index& i : list) {
    put32(s, i.id);
    put32(s, i.offset);
    put32(s, i.length);
  }
  return s;
}

using Members = std::map<std::string, std::string>;

// One act-A scene with one part of two commands and one text, in language "EN".
inline Members minimal_act() {
  return {
      {"ACT_A_EN.DAT", table({Rec{.caption = "Start"}})},
      {"ACT_A_EN.TXD", "Hello"},
      {"ACT_A_EN.PTR", text_index({{1, 0, 5}})},
      {"A0000_00.spt", commands({Cmd{.opcode = 1, .argument = 1}, Cmd{.opcode = 36}})},
  };
}

}  // namespace scenfix
