// SST: the special-scene table, 50 named integers with five integer lists and the append items,
// read from "specialscene.txt" of the base data and then of every installed DLC, each file
// overriding or extending the one before. The extras screens and the new-game start read it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/startup_definition.h"

// One reminiscence entry a DLC adds: the record keeps the cell before the picture.
struct AppendItem {
  int32_t item = 0;  // 0-based
  int32_t cell = 0;
  int32_t picture = 0;
  int32_t act = 0;  // 0..25
  int32_t scene = 0;
  int32_t part = 0;
};

class SST {
 public:
  static constexpr int kValueCount = 50;
  // A count line may name any number; the CG masks list holds at most this many entries, the
  // rest read as past the end.
  static constexpr size_t kMaxCGMasks = 4096;

  // Defaults, the three character lists and the append items emptied, the name map built. The
  // mask lists stay: the count lines resize them.
  void Init();
  bool IsInitialised() const { return m_initialised; }
  // One file's text over the table.
  void Parse(const char* text);
  // Start-up: "specialscene.txt" of "data.fpk", then of every DLC marked present; files that
  // cannot be read are skipped, the patch archive's copy is never read.
  void LoadFiles(const ContentTables& content, const uint32_t (&dlcPresent)[kDlcSlots]);

  // Initialise on first use; -1 outside 0..49.
  int32_t GetValue(int32_t index);
  // 0..49, or 50 for a name that is not in the table (any letter case).
  int32_t FindVariable(const char* name);
  // -1 for an empty text or one that is no number; "0" is the only text that gives 0.
  static int32_t ParseNumber(const char* text);
  int32_t GetCGMask(int32_t index) const { return At(cgMasks, index); }
  int32_t GetRemiMask(int32_t index) const { return At(remiMasks, index); }
  // The script flag that unlocks side story index, -1 none.
  int32_t GetSSMask(int32_t index) const { return At(ssMasks, index); }
  // Appends the items of that item number (0-based) in file order; returns how many.
  int32_t GetAppendItems(int32_t item, std::vector<AppendItem>& out) const;

  std::vector<int32_t> remiCharacters, remiMasks, cgMasks, ssCharacters, ssMasks;
  std::vector<AppendItem> appendItems;

 private:
  static int32_t At(const std::vector<int32_t>& list, int32_t index);
  void ParseLine(const std::string& line);
  void SetValue(int32_t index, const std::string& value);
  void ParseCount(const std::string& value, int32_t index, std::vector<int32_t>& list,
                  std::vector<int32_t>& masks);
  static void ParseMasks(const std::string& value, size_t count, std::vector<int32_t>& masks);
  void ParseAppendItem(const std::string& value);

  int32_t m_values[kValueCount] = {};
  std::unordered_map<std::string, int32_t> m_names;
  bool m_initialised = false;
};
