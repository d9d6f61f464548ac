// The arithmetic and the comparisons of the script's SCFUNC and SCCOMP commands on 32-bit
// numbers: every result wraps as two's complement, none overflows.
#pragma once

#include <cstdint>

// SCFUNC operations; 0 moves the second operand into the first (a flag or the accumulator).
enum ScriptFunctionOp : int32_t {
  kFnMov = 0,
  kFnAdd = 1,
  kFnSub = 2,
  kFnMul = 3,
  kFnDiv = 4,
};

enum class ArithmeticStatus { kOk, kDivideByZero, kUndefined };

struct ArithmeticResult {
  ArithmeticStatus status = ArithmeticStatus::kOk;
  int32_t value = 0;  // only when kOk
};

// Add, subtract, multiply, divide (truncating towards zero; the smallest number by -1 is the
// smallest number). The move and any other operation are kUndefined here.
ArithmeticResult ApplyScriptFunction(int32_t op, int32_t a, int32_t b);
// 0 ==, 1 <, 2 >, 3 <=, 4 >=, 5 != on signed values: 1 when it holds, 0 when not.
ArithmeticResult ApplyScriptComparison(int32_t op, int32_t a, int32_t b);
