// Hypot kernels. Per class, with a = src1[i], b = src2[i]:
//   A21, A26  s = fma(b, b, a*a), y ~ 1/sqrt(s), result s*y;
//   A50       h = s*y corrected by one Newton step: h + (s - h^2) * y/2;
//   A24, A53  S = a^2 + b^2 with its error lo (exact products, a two-sum), then the Newton step
//             on S + lo;
//   A11       s*y with y = 0 where s = 0, no special path.
// On the vector path of the other classes the larger magnitude lies in [2^-62, 2^63) (64f:
// [2^-510, 2^511)), so s is a normal number and the result cannot overflow or underflow.
#include "power/hypot.h"

#include "arith/abs.h"
#include "arith/hypot.h"
#include "frame/frame.h"

namespace vekvm {
namespace {

enum class Scheme { kPlain, kNewton, kCompensated, kZeroGuarded };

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
    const V half = splat(T(0.5));
    if constexpr (S == Scheme::kCompensated) {
      const V A2 = a * a;
      const V B2 = b * b;
      const V s = A2 + B2;
      const V aErr = fms(a, a, A2);
      const V bErr = fms(b, b, B2);
      const V sErr = min(A2, B2) - (s - max(A2, B2));
      const V lo = sErr + (aErr + bErr);
      const V y = rsqrt28(s);
      const V h = s * y;
      const V d = fnma(h, h, s) + lo;
      return fma(d, y * half, h);
    } else {
      const V s = fma(b, b, a * a);
      V y = rsqrt28(s);
      if constexpr (S == Scheme::kZeroGuarded) {
        // Two zeros: 0 * (1/sqrt(0)) would be 0 * Inf; y = 0 gives +0.
        const V zero = splat(T(0));
        y = select(cmp_eq(s, zero), zero, y);
      }
      const V h = s * y;
      if constexpr (S == Scheme::kNewton) return fma(fnma(h, h, s), y * half, h);
      return h;
    }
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

int hypotKernel_32f_A21(const float* src1, const float* src2, float* dst, int len) {
  return runBinary<Lanewise<HypotWithRoutine<float, Scheme::kPlain>>>(src1, src2, dst, len);
}
int hypotKernel_32f_A24(const float* src1, const float* src2, float* dst, int len) {
  return runBinary<Lanewise<HypotWithRoutine<float, Scheme::kCompensated>>>(src1, src2, dst, len);
}
int hypotKernel_32f_A11(const float* src1, const float* src2, float* dst, int len) {
  return runBinary<Lanewise<HypotVector<float, Scheme::kZeroGuarded>>>(src1, src2, dst, len);
}
int hypotKernel_64f_A50(const double* src1, const double* src2, double* dst, int len) {
  return runBinary<Lanewise<HypotWithRoutine<double, Scheme::kNewton>>>(src1, src2, dst, len);
}
int hypotKernel_64f_A53(const double* src1, const double* src2, double* dst, int len) {
  return runBinary<Lanewise<HypotWithRoutine<double, Scheme::kCompensated>>>(src1, src2, dst, len);
}
int hypotKernel_64f_A26(const double* src1, const double* src2, double* dst, int len) {
  return runBinary<Lanewise<HypotWithRoutine<double, Scheme::kPlain>>>(src1, src2, dst, len);
}

}  // namespace vekvm
