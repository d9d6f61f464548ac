// SCFUNC arithmetic and SCCOMP comparisons over the edges of 32-bit numbers.
#include <gtest/gtest.h>

#include <limits>

#include "scenario/script_arithmetic.h"

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr ArithmeticStatus kOk = ArithmeticStatus::kOk;
constexpr ArithmeticStatus kByZero = ArithmeticStatus::kDivideByZero;
constexpr ArithmeticStatus kUndefined = ArithmeticStatus::kUndefined;

// One call and its outcome. `value` counts only when `status` is kOk, so the 0 in the failing rows
// claims nothing about the result.
struct Case {
  int32_t op, a, b;
  ArithmeticStatus status;
  int32_t value;
};

// Results are the true ones reduced to 32 bits: kMax * 2 is 4294967294, which reads as -2, and
// 65536 * 65536 is 2^32, which leaves 0. kMin / -1 would be 2147483648, one above kMax, and is
// expected to wrap to kMin; a plain int32_t division there is undefined in C++.
TEST(ScriptArithmetic, OperationsWrapAndDivideTowardsZero) {
  const Case cases[] = {
      {kFnAdd, 1, 2, kOk, 3},
      {kFnAdd, kMax, 1, kOk, kMin},
      {kFnAdd, kMin, -1, kOk, kMax},
      {kFnSub, 7, 10, kOk, -3},
      {kFnSub, kMin, 1, kOk, kMax},
      {kFnSub, 0, kMin, kOk, kMin},
      {kFnMul, -3, 4, kOk, -12},
      {kFnMul, 65536, 65536, kOk, 0},
      {kFnMul, kMax, 2, kOk, -2},
      {kFnMul, kMin, -1, kOk, kMin},
      {kFnDiv, -7, 2, kOk, -3},
      {kFnDiv, 7, -2, kOk, -3},
      {kFnDiv, kMin, -1, kOk, kMin},
      {kFnDiv, kMin, 1, kOk, kMin},
      {kFnDiv, 5, 0, kByZero, 0},
      {kFnDiv, 0, 0, kByZero, 0},
      {kFnMov, 1, 2, kUndefined, 0},  // a move is the command's, not arithmetic
      {5, 1, 2, kUndefined, 0},
      {-1, 1, 2, kUndefined, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " " << c.a << " " << c.b);
    const ArithmeticResult r = ApplyScriptFunction(c.op, c.a, c.b);
    EXPECT_EQ(r.status, c.status);
    if (c.status == kOk) {
      EXPECT_EQ(r.value, c.value);
    }
  }
}

TEST(ScriptArithmetic, ComparisonsAreSigned) {
  // Each comparison over a < b, a == b, and the extremes (signed: kMin < kMax).
  struct Row {
    int32_t op;
    // The extremes column repeats the less column in each row. Compared as unsigned, kMin would be
    // 0x80000000 and above kMax, and op 1 would give 0 there instead of 1.
    int32_t less, equal, extremes;
  } rows[] = {{0, 0, 1, 0}, {1, 1, 0, 1}, {2, 0, 0, 0}, {3, 1, 1, 1}, {4, 0, 1, 0}, {5, 1, 0, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.op);
    EXPECT_EQ(ApplyScriptComparison(r.op, 1, 2).value, r.less);
    EXPECT_EQ(ApplyScriptComparison(r.op, 2, 2).value, r.equal);
    EXPECT_EQ(ApplyScriptComparison(r.op, kMin, kMax).value, r.extremes);
    EXPECT_EQ(ApplyScriptComparison(r.op, 1, 2).status, kOk);
  }
  // Valid ops are 0 to 5; 6 is the first one past them.
  for (int32_t op : {6, -1, 100}) EXPECT_EQ(ApplyScriptComparison(op, 1, 1).status, kUndefined);
}

}  // namespace
