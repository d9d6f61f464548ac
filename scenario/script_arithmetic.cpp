// SCFUNC and SCCOMP arithmetic: computed in unsigned 32 bits so that wrapping is defined.
#include "scenario/script_arithmetic.h"

#include <limits>

namespace {

ArithmeticResult Ok(uint32_t v) {
  return ArithmeticResult{ArithmeticStatus::kOk, int32_t(v)};
}

}  // namespace

ArithmeticResult ApplyScriptFunction(int32_t op, int32_t a, int32_t b) {
  const uint32_t ua = uint32_t(a), ub = uint32_t(b);
  switch (op) {
    case kFnAdd:
      return Ok(ua + ub);
    case kFnSub:
      return Ok(ua - ub);
    case kFnMul:
      return Ok(ua * ub);
    case kFnDiv:
      if (b == 0) return ArithmeticResult{ArithmeticStatus::kDivideByZero, 0};
      // The one quotient that does not fit wraps back to the dividend.
      if (a == std::numeric_limits<int32_t>::min() && b == -1) return Ok(ua);
      return Ok(uint32_t(a / b));
    default:
      return ArithmeticResult{ArithmeticStatus::kUndefined, 0};
  }
}

ArithmeticResult ApplyScriptComparison(int32_t op, int32_t a, int32_t b) {
  bool holds = false;
  switch (op) {
    case 0:
      holds = a == b;
      break;
    case 1:
      holds = a < b;
      break;
    case 2:
      holds = a > b;
      break;
    case 3:
      holds = a <= b;
      break;
    case 4:
      holds = a >= b;
      break;
    case 5:
      holds = a != b;
      break;
    default:
      return ArithmeticResult{ArithmeticStatus::kUndefined, 0};
  }
  return Ok(holds ? 1u : 0u);
}
