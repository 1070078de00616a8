// The complex element loop: the one scalar loop behind every complex-array function whose
// elements are computed by a scalar complex routine, under x87ControlGuard (frame/guard.h), the
// x87 control-word step that those routines need.
//
// A family instantiates the loop with its routine, shape, element type and overflow report:
//   int cosLoop_32fc(const vek32fc* src, vek32fc* dst, int len) {
//     return complexElementLoop<LoopShape::kUnary, cplxCos_64fc, true>(src, nullptr, dst, len);
//   }
//   int powxLoop_64fc(const vek64fc* src, vek64fc value, vek64fc* dst, int len) {
//     return complexElementLoop<LoopShape::kScalarOperand, cplxPow_64fc, true>(src, &value, dst, len);
//   }
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "frame/bits.h"
#include "frame/guard.h"
#include "platform/barrier.h"
#include "platform/fpenv.h"
#include "vekvm.h"

namespace vekvm {

// Routine interface: out = routine(out, in) on pairs of doubles (real part first); the power
// routine takes (out, base, exponent). Routines report no status.
using CplxUnaryRoutine = double* (*)(double* out, const double* in);
using CplxBinaryRoutine = double* (*)(double* out, const double* a, const double* b);

enum class LoopShape { kUnary, kTwoSources, kScalarOperand };

namespace loop_detail {

// A stored part counts for the overflow report when it is finite and nonzero (subnormals count).
using vekvm::finiteNonzero;
using vekvm::isInf;
using vekvm::isSubnormal;

// A subnormal single-precision result is exact or not as the narrowing gave it; the square of
// 2^-126 raises underflow and inexact in MXCSR (and traps if the caller unmasked underflow).
inline void signalUnderflow32() {
  float t = opaque(std::bit_cast<float>(0x00800000u));
  force_eval(t * t);
}

template <class C>
inline void widen(const C& e, double* slot) {
  // Exact; a subnormal float becomes a zero under DAZ. The barriers keep the widening in the
  // vector unit: inlined into a routine that loads the double onto the x87 stack, GCC may
  // otherwise load the float there directly, which ignores DAZ.
  slot[0] = opaque(double(opaque(e.re)));
  slot[1] = opaque(double(opaque(e.im)));
}

}  // namespace loop_detail

// One call of a loop: checks, guard, elements in ascending order, exit step. For kUnary `b` is
// unused (pass nullptr); for kTwoSources it is src2; for kScalarOperand it points at the loop's
// own copy of the scalar operand, which is not checked. C is vek32fc or vek64fc.
template <LoopShape kShape, auto kRoutine, bool kReportsOverflow, class C>
int complexElementLoop(const C* a, std::type_identity_t<const C*> b, C* dst, int len) {
  using T = decltype(C::re);
  static_assert(std::is_same_v<T, float> || std::is_same_v<T, double>);
  if (len < 1) return StatusLengthError;
  if (a == nullptr) return StatusNullPointer;
  if (kShape == LoopShape::kTwoSources && b == nullptr) return StatusNullPointer;
  if (dst == nullptr) return StatusNullPointer;

  x87ControlGuard x87;
  int status = StatusOk;
  for (int i = 0; i < len; ++i) {
    // The arrays need not be aligned to their element type: elements are copied in and out
    // bytewise, never accessed in place.
    C in, ex{};
    std::memcpy(&in, a + i, sizeof in);
    if constexpr (kShape == LoopShape::kTwoSources) std::memcpy(&ex, b + i, sizeof ex);
    if constexpr (kShape == LoopShape::kScalarOperand) std::memcpy(&ex, b, sizeof ex);
    bool flagged = false;
    if constexpr (kReportsOverflow) {
      flagged = loop_detail::finiteNonzero(in.re) && loop_detail::finiteNonzero(in.im);
      if constexpr (kShape != LoopShape::kUnary)
        flagged = flagged && loop_detail::finiteNonzero(ex.re) && loop_detail::finiteNonzero(ex.im);
    }
    double x[2], y[2], r[2];
    loop_detail::widen(in, x);
    if constexpr (kShape == LoopShape::kUnary) {
      kRoutine(r, x);
    } else {
      loop_detail::widen(ex, y);
      kRoutine(r, x, y);
    }
    C out;
    if constexpr (std::is_same_v<T, float>) {
      out.re = float(r[0]);  // MXCSR rounding and flush-to-zero
      out.im = float(r[1]);
      if (loop_detail::isSubnormal(out.re) || loop_detail::isSubnormal(out.im))
        loop_detail::signalUnderflow32();
    } else {
      out.re = r[0];
      out.im = r[1];
    }
    std::memcpy(dst + i, &out, sizeof out);
    if (kReportsOverflow && flagged && (loop_detail::isInf(out.re) || loop_detail::isInf(out.im)))
      status = StatusOverflow;
  }
  x87_clear_exceptions();
  x87.restore();
  fpExitStep(false, 0);  // MXCSR: flags 0-4 cleared, inexact and masks kept
  return status;
}

}  // namespace vekvm
