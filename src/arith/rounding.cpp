// Floor, Ceil, Trunc, Rint, NearbyInt and Round of real arrays. The results are exact; no
// element is special. Each kernel is one round-to-integral operation per element, except Round,
// which rounds |x| to nearest-even and moves the halfway cases that went down back up.
#include "frame/frame.h"

namespace vekvm {
namespace {

// One round-to-integral with a fixed control: direction (or the caller's mode) and whether
// inexact is signalled. Zeros, infinities and integral values come back unchanged, a
// signalling NaN comes back quiet.
template <class TT, int Imm>
struct RoundToIntegral {
  using T = TT;
  static constexpr int kBlock = 32;
  template <class V, class M>
  static V apply(V x, M&) { return roundscale<Imm>(x); }
};

// Nearest, ties away from zero, the same in every caller rounding mode: r = |x| rounded to
// nearest-even, d = |x| - r is exact, and d == 0.5 marks a tie that went down.
template <class TT>
struct RoundHalfAway {
  using T = TT;
  static constexpr int kBlock = 32;
  template <class V, class M>
  static V apply(V x, M&) {
    const V half = splat(T(0.5));
    const V one = splat(T(1));
    const V a = abs(x);
    V r = roundscale<kRsNearest>(a);
    const V d = a - r;
    r = r + select(cmp_eq(d, half), one, splat(T(0)));
    return r | sign_of(x);
  }
};

template <class P>
using K = Lanewise<P>;

}  // namespace

int floorKernel_32f(const float* src, float* dst, int len) {
  return runUnary<K<RoundToIntegral<float, kRsDown>>>(src, dst, len);
}
int floorKernel_64f(const double* src, double* dst, int len) {
  return runUnary<K<RoundToIntegral<double, kRsDown>>>(src, dst, len);
}
int ceilKernel_32f(const float* src, float* dst, int len) {
  return runUnary<K<RoundToIntegral<float, kRsUp>>>(src, dst, len);
}
int ceilKernel_64f(const double* src, double* dst, int len) {
  return runUnary<K<RoundToIntegral<double, kRsUp>>>(src, dst, len);
}
int truncKernel_32f(const float* src, float* dst, int len) {
  return runUnary<K<RoundToIntegral<float, kRsZero>>>(src, dst, len);
}
int truncKernel_64f(const double* src, double* dst, int len) {
  return runUnary<K<RoundToIntegral<double, kRsZero>>>(src, dst, len);
}
int rintKernel_32f(const float* src, float* dst, int len) {
  return runUnary<K<RoundToIntegral<float, kRsCurrent>>>(src, dst, len);
}
int rintKernel_64f(const double* src, double* dst, int len) {
  return runUnary<K<RoundToIntegral<double, kRsCurrent>>>(src, dst, len);
}
int nearbyIntKernel_32f(const float* src, float* dst, int len) {
  return runUnary<K<RoundToIntegral<float, kRsCurrent | kRsNoInexact>>>(src, dst, len);
}
int nearbyIntKernel_64f(const double* src, double* dst, int len) {
  return runUnary<K<RoundToIntegral<double, kRsCurrent | kRsNoInexact>>>(src, dst, len);
}

int roundKernel_32f(const float* src, float* dst, int len) {
  return runUnary<K<RoundHalfAway<float>>>(src, dst, len);
}
int roundKernel_64f(const double* src, double* dst, int len) {
  return runUnary<K<RoundHalfAway<double>>>(src, dst, len);
}

}  // namespace vekvm
