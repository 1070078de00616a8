// Composite forms of the complex power's logarithm for a base whose parts are both normal
// doubles: ln|a| and arg a as pairs with the steps that are exact for double operands taken in
// shorter forms. Every value these forms produce is the value of the general forms
// (lnModulusPair, atan2Pair) bit for bit: where a step is replaced, the step's result is exact by
// construction in both (an exact product, a product's exact error, a known +0), so the same
// value, and every rounded operation is kept with its operands and its order. All long double
// arithmetic runs under x87ControlGuard (round to nearest, 64-bit significands).
#pragma once
#include <bit>
#include <cstdint>

#include "complex/ext_real_impl.h"
#include "complex/ext_trig_impl.h"
#include "complex/prelude.h"

namespace vekvm::cplx_impl {
namespace {
namespace powform {

using trig::Pair;

// a + b = s + e exactly where a = 0 or the exponent of a is at least that of b (Fast2Sum): the
// exact error of the sum, as twoSum's, and +0 where it is zero (twoSum's error is never -0 in
// round to nearest; this one would be for b = -0, so +0 is added).
inline Pair fastTwoSum(LD a, LD b) {
  const LD s = a + b;
  return {s, (b - (s - a)) + 0.0L};
}

// Both parts of v normal (neither zero, subnormal, infinite nor NaN).
inline bool normalField(unsigned field) { return field - 1u < 0x7feu; }

// v*v = p + e exactly for a positive normal double v. v is cut by its bits into a head H of its
// leading 32 bits and the rest L (at most 21 bits, below 2^(E-31) for 2^E <= v < 2^(E+1)):
// H*H, 2H*L and L*L are exact, H*H - p is exact (H*H and p = v*v rounded lie within a factor of
// two), and (H*H - p) + 2H*L = (v*v - p) - L*L is a multiple of 2^(2E-104) below 2^(2E-61), so
// exact too; the last sum is the representable v*v - p. Dekker's split of twoProd gives the same
// exact error, and both give +0 where it is zero.
inline Pair squareOfDouble(double v) {
  const double vh = std::bit_cast<double>(std::bit_cast<uint64_t>(v) & ~uint64_t{0x1fffff});
  const LD V = v, H = vh, L = V - H;
  const LD p = V * V;
  return {p, ((H * H - p) + (H + H) * L) + L * L};
}

// The arc tangent's table step for normal doubles 0 < num <= den. c = i/128 has at most 8
// significant bits, so c*den and c*num are exact and the two products' error terms are +0 (an
// exact difference cancelled by its own negation, never -0); then the numerator's renormalisation
// and the division's renormalisation of that numerator give the numerator itself with a +0 tail,
// and adding the +0 tail of c*num leaves the denominator's tail (never -0) as it is. What is left
// are the step's rounded operations, in its order.
inline trig::TableStep tableStepOfDoubles(double numD, double denD) {
  const LD num = numD, den = denD;
  const trig::Grid128 n = trig::nearestGrid128(num / den);
  const LD c = n.c;
  const LD nh = num - c * den;  // exact
  const LD cn = c * num;
  const LD s = den + cn;
  const Pair dd = trig::renorm(s, cn - (s - den));
  // The division of nh + 0 by dd, with its one correction step.
  const LD y = 1.0L / dd.hi;
  const LD q0 = nh * y;
  const Pair p = trig::twoProd(q0, dd.hi);
  const LD rem = ((nh - p.hi) - p.lo) + (0.0L - q0 * dd.lo);
  return {n.i, trig::renorm(q0, rem * y)};
}

// atanTail's operations, inlined where the angle is finished: the call would pass t in a ten-byte
// store.
[[gnu::always_inline]] inline LD atanTailInline(LD t) {
  const double (*k)[2] = opaque(trig::kAtanPairs);
  LD t2 = t * t;
  return (t2 * t) *
         (pairSum(k[0]) + t2 * (pairSum(k[1]) + t2 * (pairSum(k[2]) + t2 * pairSum(k[3]))));
}

// atan2 of the general form, out of the way of the common case.
[[gnu::noinline]] inline Pair atan2PairApart(double y, double x) {
  return trig::atan2Pair(opaque_x87(LD(y)), opaque_x87(LD(x)));
}

// atan2(y, x) as atan2Pair gives it, for normal doubles y and x: their extended exponents differ
// as the doubles' fields do and lie far inside the range that needs no rescaling, |x| <= |y| is the
// order of the magnitudes' bits, and the sign factor +-1 is a sign flip (the same value). Parts
// more than 12 binades apart take the general form; *tableStep tells whether the table step was
// taken (then |y|/|x| or |x|/|y| is at least 2^-13, so the angle's magnitude lies within
// 2^-15 ... 4).
inline Pair atan2PairOfDoubles(double y, double x, bool* tableStep) {
  const uint64_t by = std::bit_cast<uint64_t>(y), bx = std::bit_cast<uint64_t>(x);
  const int ey = int(by >> 52) & 0x7ff, ex = int(bx >> 52) & 0x7ff;
  const bool yneg = by >> 63, xneg = bx >> 63;
  const double ay = std::bit_cast<double>(by & 0x7fffffffffffffffu);
  const double ax = std::bit_cast<double>(bx & 0x7fffffffffffffffu);
  // base + sign*(t + atan tail of t), renormalised, as atan2Pair forms it.
  auto plus = [&](Pair th, Pair t, bool minus) {
    const LD tail = atanTailInline(t.hi);
    const LD thi = minus ? -t.hi : t.hi, tl = minus ? -t.lo : t.lo, tt = minus ? -tail : tail;
    // The table angle th.hi is 0 or at least 0.0078 (exponent -8), |t.hi| at most about 2^-8.
    const Pair s = fastTwoSum(th.hi, thi);
    const Pair r = trig::renorm(s.hi, s.lo + (th.lo + (tl + tt)));
    return yneg ? Pair{-r.hi, -r.lo} : r;
  };
  *tableStep = false;
  if ((bx << 1) <= (by << 1)) {
    if (ey - ex > 12) return atan2PairApart(y, x);
    *tableStep = true;
    const trig::TableStep ts = tableStepOfDoubles(ax, ay);
    return plus(xneg ? trig::theta(256 + ts.i) : trig::theta(256 - ts.i), ts.t, !xneg);
  }
  if (ex - ey > 12) return atan2PairApart(y, x);
  *tableStep = true;
  const trig::TableStep ts = tableStepOfDoubles(ay, ax);
  return plus(xneg ? trig::theta(512 - ts.i) : trig::theta(ts.i), ts.t, xneg);
}

}  // namespace powform
}  // namespace
}  // namespace vekvm::cplx_impl
