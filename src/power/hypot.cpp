// Hypot kernels: with a = src1[i], b = src2[i], the magnitude of the complex number (b, a) by
// the schemes of arith/abs.h: A21 and A26 plain, A50 Newton, A24 and A53 compensated, A11
// zero-guarded with no special path.
// On the vector path of the other classes the larger magnitude lies in [2^-62, 2^63) (64f:
// [2^-510, 2^511)), so s is a normal number and the result cannot overflow or underflow.
#include "power/hypot.h"

#include "arith/abs.h"
#include "arith/hypot.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

using Scheme = MagnitudeScheme;

template <class TT, Scheme S>
struct HypotVector {
  using T = TT;
  static constexpr int kBlock = 32;

  template <class V, class M>
  static V apply(V a, V b, M& special) {
    // The lane test of the complex magnitude with (re, im) = (b, a): e = max(getexp(a),
    // getexp(b)) returns getexp(b) when either is a NaN, so a NaN in src2 goes to the routine
    // and a NaN in src1 beside a finite src2 stays here (and gives a NaN).
    if constexpr (S != Scheme::kZeroGuarded) special = absSpecialLanes(b, a);
    return magnitude<S>(b, a);
  }
};

template <class T, Scheme S>
struct HypotWithRoutine : HypotVector<T, S> {
  static int special(const T* a, const T* b, T* out) {
    if constexpr (sizeof(T) == 4) {
      return hypotSpecial_32f(a, b, out);
    } else {
      return hypotSpecial_64f(a, b, out);
    }
  }
};

}  // namespace

VEKVM_KERNEL(hypotKernel_32f_A21, BINARY, 32f,
             runBinary<Lanewise<HypotWithRoutine<float, Scheme::kPlain>>>)
VEKVM_KERNEL(hypotKernel_32f_A24, BINARY, 32f,
             runBinary<Lanewise<HypotWithRoutine<float, Scheme::kCompensated>>>)
VEKVM_KERNEL(hypotKernel_32f_A11, BINARY, 32f,
             runBinary<Lanewise<HypotVector<float, Scheme::kZeroGuarded>>>)
VEKVM_KERNEL(hypotKernel_64f_A50, BINARY, 64f,
             runBinary<Lanewise<HypotWithRoutine<double, Scheme::kNewton>>>)
VEKVM_KERNEL(hypotKernel_64f_A53, BINARY, 64f,
             runBinary<Lanewise<HypotWithRoutine<double, Scheme::kCompensated>>>)
VEKVM_KERNEL(hypotKernel_64f_A26, BINARY, 64f,
             runBinary<Lanewise<HypotWithRoutine<double, Scheme::kPlain>>>)

}  // namespace vekvm
