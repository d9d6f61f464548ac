// The names of the scenario commands and of the extended command's sub-operations, and which
// command fields each mnemonic writes, shared by the compiler and the disassembler.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "scenario/script_opcodes.h"

namespace scenariotool {

// The fields of a command that a source statement may fill.
enum class Field { kCharacter, kKindA, kKindB, kValueA, kValueB, kArgument };

// How one argument of a mnemonic is written in the source.
enum class Arg {
  kNumber,       // a number (or a defined name)
  kImage,        // an image id: 0..7999 or one of the two colour ids
  kImageOrNone,  // an image id or -1
  kSpeaker,      // an optional number before the text; the narrator when left out
  kText,         // a text with its translations, or "id N"
  kKeyword,      // optional "keyword N", 0 when left out
  kSwitch,       // optional "keyword": 1 when given, 0 when not
  kFlag,         // a flag 0..999, as N or fN
  kCondition,    // a flag 0..999 or the accumulator: fN, N or acc
  kPartA,        // a part operand into kindA/valueA: N, - (-1), fN or acc
  kPartB,        // the same into kindB/valueB
  kLabel,        // a jump target: a label, a position or - (-1)
  kMilliseconds  // a number of milliseconds
};

struct ArgSpec {
  Arg arg;
  Field field;
  const char* keyword = nullptr;  // kKeyword and kSwitch
};

struct OpSpec {
  uint32_t opcode;
  const char* name;
  std::vector<ArgSpec> args;
};

constexpr uint32_t Op(ScriptOpcode op) { return uint32_t(op); }
constexpr uint32_t kOpShowMessage = Op(ScriptOpcode::kShowMessage);
constexpr uint32_t kOpExtended = Op(ScriptOpcode::kExtended);
constexpr uint32_t kOpJumpPartIf = Op(ScriptOpcode::kJumpPartIf);
constexpr uint32_t kOpGotoIf = Op(ScriptOpcode::kGotoIf);
constexpr uint32_t kOpNop = Op(ScriptOpcode::kNop);
constexpr uint32_t kOpScfunc = Op(ScriptOpcode::kScfunc);
constexpr uint32_t kOpSccomp = Op(ScriptOpcode::kSccomp);
constexpr uint32_t kOpWait = Op(ScriptOpcode::kWait);

// Every opcode 1..43 except 20, 39 and 40, which have forms of their own.
const std::vector<OpSpec>& OpSpecs();
const OpSpec* FindOp(std::string_view name);
const OpSpec* FindOp(uint32_t opcode);

// Sub-operations of the extended command: name by number and back (-1 / null when none).
int32_t ExtendedByName(std::string_view name);
const char* ExtendedName(int32_t subop);

// SCFUNC operations (mov add sub mul div) and SCCOMP comparisons (eq lt gt le ge ne).
int32_t ScfuncByName(std::string_view name);
const char* ScfuncName(int32_t op);
int32_t SccompByName(std::string_view name);
const char* SccompName(int32_t op);

// The two image ids of plain black and plain white backgrounds.
constexpr uint32_t kBlackImage = 0x80000000u;
constexpr uint32_t kWhiteImage = 0x80000001u;
constexpr int32_t kLastImage = 7999;
// The longest wait the engine's millisecond-to-frame arithmetic takes without overflow.
constexpr int64_t kLongestWait = 357913941;

}  // namespace scenariotool
