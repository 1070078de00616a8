// Modf and Frac: the integral part by truncation (inexact suppressed), the fractional part as
// x - int with x's sign bit or-ed in. For finite x the subtraction is exact, so neither part
// raises inexact and the fractional part of a negative x (integral or not) is negative.
// Infinities and NaNs are finished inline: the truncation would keep them, but Inf - Inf is a
// NaN, and a NaN must come out quieted in both parts.
#include <bit>
#include <cstdint>

#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

// Fractional part of an infinity, indexed by its sign bit.
constexpr double signedZeroTable[2] = {std::bit_cast<double>(0x0000000000000000ull),   // +0
                                       std::bit_cast<double>(0x8000000000000000ull)};  // -0

template <class T>
struct ModfVector {
  using V = typename VecOf<T>::type;
  V whole, frac;
  static uint32_t compute(const T* s, int n, ModfVector& o) {
    const V x = loadN(s, n, splat(T(1)));
    o.whole = roundscale<kRsZero | kRsNoInexact>(x);
    o.frac = (x - o.whole) | sign_of(x);
    // Special: exponent field all ones (for doubles, (hi & 0x7ff00000) == 0x7ff00000).
    return is_inf_or_nan(x);
  }
};

// One infinite or NaN element, in double (float elements are widened first and narrowed back:
// both conversions keep an infinity, and a NaN's sign and payload).
inline void finishInline(double x, double& whole, double& frac) {
  const uint64_t u = std::bit_cast<uint64_t>(x);
  if ((u & 0x000fffffffffffffull) == 0) {
    whole = x;
    frac = signedZeroTable[u >> 63];
  } else {
    whole = x + x;  // quiet, sign and payload kept
    frac = whole;
  }
}

template <class TT>
struct ModfPolicy {
  using T = TT;
  using Src = T;
  using Dst = T;
  using Dst2 = T;
  static constexpr int kBlock = 32;
  static constexpr int kStep = VecOf<T>::lanes;
  using Out = ModfVector<T>;
  static uint32_t compute(const T* s, int n, Out& o) { return Out::compute(s, n, o); }
  static void store(T* d1, T* d2, int n, const Out& o) {
    storeN(d1, n, o.whole);
    storeN(d2, n, o.frac);
  }
  static int special(const T* in, T* whole, T* frac) {
    double w, f;
    finishInline(double(*in), w, f);
    *whole = T(w);
    *frac = T(f);
    return 0;
  }
};

template <class TT>
struct FracPolicy {
  using T = TT;
  using Src = T;
  using Dst = T;
  static constexpr int kBlock = 32;
  static constexpr int kStep = VecOf<T>::lanes;
  using Out = ModfVector<T>;
  static uint32_t compute(const T* s, int n, Out& o) { return Out::compute(s, n, o); }
  static void store(T* d, int n, const Out& o) { storeN(d, n, o.frac); }
  static int special(const T* in, T* frac) {
    double w, f;
    finishInline(double(*in), w, f);
    *frac = T(f);
    return 0;
  }
};

}  // namespace

VEKVM_KERNEL(modfKernel_32f, TWOOUT, 32f, runTwoOut<ModfPolicy<float>>)
VEKVM_KERNEL(modfKernel_64f, TWOOUT, 64f, runTwoOut<ModfPolicy<double>>)
VEKVM_KERNEL(fracKernel_32f, UNARY, 32f, runUnary<FracPolicy<float>>)
VEKVM_KERNEL(fracKernel_64f, UNARY, 64f, runUnary<FracPolicy<double>>)

}  // namespace vekvm
