// Floor, Ceil, Trunc, Rint, NearbyInt and Round of real arrays. The results are exact; no
// element is special. Each kernel is one round-to-integral operation per element, except Round,
// which rounds |x| to nearest-even and moves the halfway cases that went down back up.
#include "frame/frame.h"
#include "frame/kernels.h"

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

VEKVM_KERNEL(floorKernel_32f, UNARY, 32f, runUnary<K<RoundToIntegral<float, kRsDown>>>)
VEKVM_KERNEL(floorKernel_64f, UNARY, 64f, runUnary<K<RoundToIntegral<double, kRsDown>>>)
VEKVM_KERNEL(ceilKernel_32f, UNARY, 32f, runUnary<K<RoundToIntegral<float, kRsUp>>>)
VEKVM_KERNEL(ceilKernel_64f, UNARY, 64f, runUnary<K<RoundToIntegral<double, kRsUp>>>)
VEKVM_KERNEL(truncKernel_32f, UNARY, 32f, runUnary<K<RoundToIntegral<float, kRsZero>>>)
VEKVM_KERNEL(truncKernel_64f, UNARY, 64f, runUnary<K<RoundToIntegral<double, kRsZero>>>)
VEKVM_KERNEL(rintKernel_32f, UNARY, 32f, runUnary<K<RoundToIntegral<float, kRsCurrent>>>)
VEKVM_KERNEL(rintKernel_64f, UNARY, 64f, runUnary<K<RoundToIntegral<double, kRsCurrent>>>)
VEKVM_KERNEL(nearbyIntKernel_32f, UNARY, 32f,
             runUnary<K<RoundToIntegral<float, kRsCurrent | kRsNoInexact>>>)
VEKVM_KERNEL(nearbyIntKernel_64f, UNARY, 64f,
             runUnary<K<RoundToIntegral<double, kRsCurrent | kRsNoInexact>>>)

VEKVM_KERNEL(roundKernel_32f, UNARY, 32f, runUnary<K<RoundHalfAway<float>>>)
VEKVM_KERNEL(roundKernel_64f, UNARY, 64f, runUnary<K<RoundHalfAway<double>>>)

}  // namespace vekvm
