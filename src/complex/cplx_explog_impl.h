// Scalar complex exponential, logarithms, power and square root (see cplx_explog.h). All
// long double arithmetic is 80-bit under the control word of x87ControlGuard; the compiler
// neither contracts nor reassociates it (-ffp-contract=off, no fast-math), so the splits and
// compensated sums below do what they say. Each result part is rounded to double once, by the
// x87 store (round to nearest).
//
// The definitions, for inlining: the element loops include this header and call these copies
// directly; cplx_explog.cpp gives them their exported names.
#pragma once
#include "complex/cplx_explog.h"

#include <bit>
#include <cstdint>
#include <type_traits>

#include "complex/cplx_pow_impl.h"
#include "complex/ext_real_impl.h"
#include "complex/ext_trig_impl.h"
#include "complex/prelude.h"
#include "platform/barrier.h"

namespace vekvm::cplx_impl {
namespace {
namespace explog {

namespace {

#define D(b) std::bit_cast<double>(uint64_t{b})

constexpr LD k2p16383 = X(0x7ffe, kIntBit);     // 2^16383: squared, it overflows
constexpr LD k2m16382 = X(0x0001, kIntBit);     // 2^-16382: squared, it underflows
constexpr LD kNearUnit = X(0x3ff9, 0xf5c28f5c28f5c000u);  // 0.03, the double 0.03 widened
constexpr LD kSplit33 = X(0x4020, 0x8000000040000000u);   // 2^33 + 1
constexpr LD k2p33 = X(0x4020, kIntBit);                  // 2^33
constexpr LD kLog10e = X(0x3ffd, 0xde5bd8a937287195u);    // log10(e) = 0.4342944819032518277
constexpr LD kLog10ePi2 = X(0x3ffe, 0xaea3e26597dd0587u); // log10(e)*pi/2 = 0.6821881769209206737

// The angles of the decimal logarithm's special results, log10(e) times pi, pi/2, pi/4 and
// 3pi/4, correctly rounded to double.
constexpr double kLgPi = D(0x3ff5d47c4cb2fba1);    // 1.3643763538418414
constexpr double kLgPi2 = D(0x3fe5d47c4cb2fba1);   // 0.6821881769209207
constexpr double kLgPi4 = D(0x3fd5d47c4cb2fba1);   // 0.34109408846046035
constexpr double kLgPi34 = D(0x3ff05f5d39863cb9);  // 1.0232822653813811
constexpr double kInfD = D(0x7ff0000000000000);

inline LD quiet(double v) { return LD(v) * 1.0L; }  // a NaN made quiet in the x87 unit

inline void twoSum(LD a, LD b, LD& s, LD& e) {
  s = a + b;
  LD bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// (M^2 - 1) + m^2 for doubles M >= m >= 0 with M^2 + m^2 within 0.03 of 1, to the rounding of
// the extended result. Each of M and m is split (Dekker, 2^33 + 1) into a head of at most 32
// bits and a tail of at most 22, so the six partial products below are exact and Mh^2 - 1 is
// exact. Their sum cancels up to ~2^-212 of the terms, beyond a single compensated pass, so the
// terms are distilled: each pass of two-sums keeps the exact sum while moving it into the last
// term, and four passes leave the earlier terms far below one extended ulp of the result.
inline LD nearUnitModulusMinusOne(LD M, LD m) {
  LD Mh = kSplit33 * M - k2p33 * M, Ml = M - Mh;
  LD mh = kSplit33 * m - k2p33 * m, ml = m - mh;
  LD v[6] = {ml * ml, Ml * Ml, 2.0L * mh * ml, 2.0L * Mh * Ml, mh * mh, Mh * Mh - 1.0L};
  // Unrolled, so that the six terms are held in registers rather than in memory (ten-byte
  // stores and reloads at each step): the same sums in the same order.
  VEKVM_LANES for (int pass = 0; pass < 4; ++pass) {
    VEKVM_LANES for (int i = 1; i < 6; ++i) twoSum(v[i], v[i - 1], v[i], v[i - 1]);
  }
  LD rest = v[0];
  VEKVM_LANES for (int i = 1; i < 5; ++i) rest += v[i];
  return v[5] + rest;
}

// The same sum as a pair: the distilled last term and the rounded sum of the others.
inline trig::Pair nearUnitModulusMinusOnePair(LD M, LD m) {
  LD Mh = kSplit33 * M - k2p33 * M, Ml = M - Mh;
  LD mh = kSplit33 * m - k2p33 * m, ml = m - mh;
  LD v[6] = {ml * ml, Ml * Ml, 2.0L * mh * ml, 2.0L * Mh * Ml, mh * mh, Mh * Mh - 1.0L};
  // Unrolled, so that the six terms are held in registers rather than in memory (ten-byte
  // stores and reloads at each step): the same sums in the same order.
  VEKVM_LANES for (int pass = 0; pass < 4; ++pass) {
    VEKVM_LANES for (int i = 1; i < 6; ++i) twoSum(v[i], v[i - 1], v[i], v[i - 1]);
  }
  LD rest = v[0];
  VEKVM_LANES for (int i = 1; i < 5; ++i) rest += v[i];
  return trig::renorm(v[5], rest);
}

// ln(M^2 + m^2) = log1p((M^2 - 1) + m^2) near the unit circle, out of the way of the common case.
[[gnu::noinline]] inline LD lnNearUnit(LD M, LD m) {
  LD t = nearUnitModulusMinusOne(M, m), ln;
  extLog1p(&ln, &t);
  return ln;
}

// Both parts finite: (ln|z|, atan2(y, x)) in extended, ln|z| = 0.5*ln(x^2 + y^2) formed as
// 0.5*log1p((M^2 - 1) + m^2) near the unit circle, where the plain sum would cancel.
inline void lnFinite(double x, double y, LD* re, LD* im) {
  LD a = absScalar_64f(x), b = absScalar_64f(y);
  LD M = a > b ? a : b, m = a > b ? b : a;
  LD h = M * M + m * m;  // in the extended range for every pair of doubles
  LD d = h - 1.0L;
  LD ln;
  if ((d < 0 ? -d : d) <= kNearUnit) {
    ln = lnNearUnit(M, m);
  } else {
    extLn(&ln, &h);
  }
  *re = 0.5L * ln;
  LD yl = y, xl = x;
  extAtan2(im, &yl, &xl);
}

// ---- ln|a| to about 80 bits, for the power ----

// The Dekker split of v into 32-bit halves, and the error of a product p = a*b from the splits
// of a and b: the operations of trig::twoProd, taken apart so that a split shared by two
// products is formed once and each error term can be formed where its operands are at hand.
struct Split {
  LD h, l;
};
inline Split split(LD v) {
  const LD h = dekkerHi(v);
  return {h, v - h};
}
// The same split held in two doubles, for a v whose halves are doubles.
struct SplitD {
  double h, l;
};
inline SplitD splitD(LD v) {
  const double h = double(dekkerHi(v));
  return {h, double(v - LD(h))};
}
template <class A, class B>
inline LD prodError(LD p, A a, B b) {
  return (((LD(a.h) * LD(b.h) - p) + LD(a.h) * LD(b.l)) + LD(a.l) * LD(b.h)) + LD(a.l) * LD(b.l);
}
template <class S>
inline S splitOf(LD v) {
  if constexpr (std::is_same_v<S, SplitD>) {
    return splitD(v);
  } else {
    return split(v);
  }
}

// Whether both halves of the split of v (|v| < 2^1023) are doubles: v = 0 or |v| >= 2^-1011.
inline bool doubleSplits(LD v) {
  constexpr LD kLow = X(0x3c0c, kIntBit);  // 2^-1011
  const LD a = v < 0 ? -v : v;
  return a >= kLow || a == 0;
}

// w = b ln a = (b0 re - b1 im, b0 im + b1 re) for the exponent b = (b0, b1): the four head
// products exact, the tails to first order. Each product's error term is formed right after its
// head and the real part is finished before the imaginary part begins, so that few extended
// values are alive at once; b0 and b1 are read from memory where they are needed.
template <class S>
inline void productW(const double* b, trig::Pair re, trig::Pair im, trig::Pair& wr, trig::Pair& wi) {
  const S sb0 = splitOf<S>(LD(b[0])), sb1 = splitOf<S>(LD(b[1]));
  const S sre = splitOf<S>(re.hi), sim = splitOf<S>(im.hi);
  const LD p0 = LD(b[0]) * re.hi, p0l = prodError(p0, sb0, sre);
  const LD p1 = LD(b[1]) * im.hi, p1l = prodError(p1, sb1, sim);
  wr = trig::twoSum(p0, -p1);
  wr = trig::renorm(wr.hi, wr.lo + ((p0l - p1l) + (LD(b[0]) * re.lo - LD(b[1]) * im.lo)));
  const LD p2 = LD(b[0]) * im.hi, p2l = prodError(p2, sb0, sim);
  const LD p3 = LD(b[1]) * re.hi, p3l = prodError(p3, sb1, sre);
  wi = trig::twoSum(p2, p3);
  const LD wiTail = wi.lo + ((p2l + p3l) + (LD(b[0]) * im.lo + LD(b[1]) * re.lo));
  if (wiTail != 0) wi = trig::renorm(wi.hi, wiTail);
}

// The rare case, out of the way of the common one.
[[gnu::noinline, gnu::cold]] inline void productWExtended(const double* b, trig::Pair re, trig::Pair im, trig::Pair& wr,
                                                          trig::Pair& wi) {
  productW<Split>(b, re, im, wr, wi);
}

// 0.6931471805599436209
constexpr LD kLn2Hi = X(0x3ffe, 0xb17217f7d1cf0000u);  // ln 2 to 48 bits: k*kLn2Hi is exact
constexpr LD kLn2Lo = X(0x3fcd, 0xf35793c7673007e6u);  // ln 2 - kLn2Hi = 1.6885250050761978e-15
// 0.33333333333333333334, 0.20000000000000000
constexpr LD kThird = X(0x3ffd, 0xaaaaaaaaaaaaaaabu), kFifth = X(0x3ffc, 0xcccccccccccccccdu);
// 0.16666666666666666667, 0.14285714285714285714
constexpr LD kSixth = X(0x3ffc, 0xaaaaaaaaaaaaaaabu), kSeventh = X(0x3ffc, 0x9249249249249249u);
constexpr LD kNinth = X(0x3ffb, 0xe38e38e38e38e38eu);  // 0.11111111111111111111

// ln(1 + v) for v = vh + vl, |v| < 2^-8.8, as a pair to about 2^-82 |v|: the v^2/2 term from
// the exact square of vh, the terms v^3/3 ... v^9/9 (v^10/10 < 2^-90) in extended. kFast: the
// sum of vh and -vh^2/2 (|vh| < 2^-8.8, so the first is the larger) by the fast two-sum
// (powform::fastTwoSum, the same exact error).
template <bool kFast = false>
inline trig::Pair log1pSmallPair(LD vh, LD vl) {
  const trig::Pair sq = trig::twoProd(vh, vh);
  const LD v3 = sq.hi * vh;
  const LD rest = v3 * (kThird + vh * (-0.25L + vh * (kFifth + vh * (-kSixth + vh * (kSeventh +
                                                                          vh * (-0.125L + vh * kNinth))))));
  const trig::Pair h = kFast ? powform::fastTwoSum(vh, -0.5L * sq.hi) : trig::twoSum(vh, -0.5L * sq.hi);
  return trig::renorm(h.hi, h.lo + (((vl - vh * vl) - 0.5L * sq.lo) + rest));
}

// ln(hh + hl) for a positive normal hh and |hl| <= ulp(hh): the table step of the extended
// logarithm (an 11-bit reciprocal r of the leading significand bits, -ln r from its hi + lo
// table, r*m - 1 exact on a 32-bit head) with every sum kept as a pair.
// kAwayFromOne, for the callers whose hh + hl lies outside 0.97 ... 1.03: the sums whose order
// of magnitude is known by the fast two-sum (the same exact errors): k ln2hi (0 or at least ln 2
// in magnitude) and the table's -ln r (below 0.7, positive, so its error is never -0), the head
// of k ln 2 - ln r (then at least 0.027 in magnitude) and the series' head (below 2^-8.7); and
// the tail scaled without the test for a zero tail: hl*2^-k is exact (hl is a sum of the
// squares' exact errors, a multiple of 2^-2148, and 2^-k at least 2^-2049), and a -0 from a -0
// tail meets m - sh in a sum where +0 would give the same (m - sh is +0 or nonzero).
template <bool kAwayFromOne = false>
inline trig::Pair lnPair(LD hh, LD hl) {
  const X87Image im = x87_image(hh);
  const unsigned e = im.se & 0x7fff;
  const int k = int(e) - 16383;
  const LD m = real::unitScale(hh, e);
  const LD ml = kAwayFromOne ? real::mulPow2(hl, -k) : hl == 0 ? 0.0L : real::mulPow2(hl, -k);
  const unsigned j = unsigned(im.m >> 55) & 0xff;
  const LD r = extLnRcpTable[j];
  const LD sh = (m + real::kCut32) - real::kCut32, sl = (m - sh) + ml;
  const trig::Pair v = trig::twoSum(r * sh - 1.0L, r * sl);  // r*sh - 1 exact
  const trig::Pair l = log1pSmallPair<kAwayFromOne>(v.hi, v.lo);
  const LD kf = LD(k);
  trig::Pair t, u;
  if constexpr (kAwayFromOne) {
    const LD kl = kf * kLn2Hi, lt = LD(extLnTable[j][0]);
    const LD tHi = kl + lt;
    t = {tHi, lt - (tHi - kl)};  // both exact
    u = powform::fastTwoSum(t.hi, l.hi);
  } else {
    t = trig::twoSum(kf * kLn2Hi, LD(extLnTable[j][0]));  // both exact
    u = trig::twoSum(t.hi, l.hi);
  }
  return trig::renorm(u.hi, u.lo + (t.lo + ((kf * kLn2Lo + LD(extLnTable[j][1])) + l.lo)));
}

// ln(M^2 + m^2) near the unit circle, out of the way of the common case.
[[gnu::noinline]] inline trig::Pair lnNearUnitPair(LD M, LD m) {
  const trig::Pair t = nearUnitModulusMinusOnePair(M, m);
  if ((t.hi < 0 ? -t.hi : t.hi) < X(0x3ff6, kIntBit)) return log1pSmallPair(t.hi, t.lo);  // 2^-9
  const trig::Pair one = trig::twoSum(1.0L, t.hi);
  return lnPair(one.hi, one.lo + t.lo);
}

// ln|x + iy| for finite x, y not both zero. The squares are exact pairs; near the unit circle
// the distilled (M^2 - 1) + m^2 keeps its remainder as the low part and ln(1 + t) is taken by
// the series below 2^-9 (no table cancellation there) or of the pair 1 + t above.
inline trig::Pair lnModulusPair(double x, double y) {
  const LD a = opaque_x87(LD(absScalar_64f(x))), b = opaque_x87(LD(absScalar_64f(y)));
  const LD M = a > b ? a : b, m = a > b ? b : a;
  const trig::Pair M2 = trig::twoProd(M, M), m2 = trig::twoProd(m, m);
  const trig::Pair hs = trig::twoSum(M2.hi, m2.hi);
  const trig::Pair h = trig::renorm(hs.hi, hs.lo + (M2.lo + m2.lo));
  trig::Pair l;
  const LD d = h.hi - 1.0L;
  if ((d < 0 ? -d : d) <= kNearUnit) {
    l = lnNearUnitPair(M, m);
  } else {
    l = lnPair(h.hi, h.lo);
  }
  return {0.5L * l.hi, 0.5L * l.lo};
}

// lnModulusPair for parts that are both normal doubles: the squares' exact errors in the shorter
// form of squareOfDouble (the same values), the larger part by the order of the magnitudes' bits.
// *tableStep tells whether the table step was taken (|x^2 + y^2 - 1| above 0.03, so the result's
// magnitude lies within 0.0147 ... 710).
inline trig::Pair lnModulusPairOfNormals(double x, double y, bool* tableStep) {
  const uint64_t ux = std::bit_cast<uint64_t>(x) & 0x7fffffffffffffffu;
  const uint64_t uy = std::bit_cast<uint64_t>(y) & 0x7fffffffffffffffu;
  const double Md = std::bit_cast<double>(ux > uy ? ux : uy), md = std::bit_cast<double>(ux > uy ? uy : ux);
  const trig::Pair M2 = powform::squareOfDouble(Md), m2 = powform::squareOfDouble(md);
  // M2.hi >= m2.hi > 0, so the error of their sum is exact in the shorter form too (+0 where the
  // sum is exact, as twoSum's).
  const LD hsHi = M2.hi + m2.hi;
  const trig::Pair hs = {hsHi, m2.hi - (hsHi - M2.hi)};
  const trig::Pair h = trig::renorm(hs.hi, hs.lo + (M2.lo + m2.lo));
  trig::Pair l;
  const LD d = h.hi - 1.0L;
  *tableStep = !((d < 0 ? -d : d) <= kNearUnit);
  if (!*tableStep) {
    l = lnNearUnitPair(Md, md);
  } else {
    l = lnPair<true>(h.hi, h.lo);
  }
  return {0.5L * l.hi, 0.5L * l.lo};
}
}  // namespace

inline double* cplxExp_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  const Part px(x), py(y);
  LD xl = x, yl = y;
  if (px.finite() && py.finite()) {
    if (py.zero()) {  // e^x, the imaginary part y itself
      LD e;
      extExp(&e, &xl);
      return store(out, double(e), y);
    }
    if (px.zero()) {
      LD s, c;
      extSinCos(&yl, &s, &c);
      return store(out, double(c), double(s));
    }
    if (px.field() < 0x40a) {  // |x| < 2^11
      // extExp and extSinCos with the widened parts classified from the doubles' bits (the
      // exponential reads only the sign and the exponent field of x: x is finite), so neither is
      // stored in ten bytes for its fields.
      LD e, s, c;
      e = real::expOf(opaque_x87(xl), Bits{kIntBit, (unsigned(px.neg()) << 15) | extField(x)});
      sinCosWidened(yl, y, &s, &c);
      return store(out, double(e * c), double(e * s));
    }
    // |x| >= 2^11: e^x is beyond every double; its infinity or zero is forced with the flag.
    LD F = px.neg() ? opaque(k2m16382) * k2m16382 : opaque(k2p16383) * k2p16383;
    LD s, c;
    extSinCos(&yl, &s, &c);
    if (py.subnormal()) s = yl;
    return store(out, double(F * c), double(F * s));
  }
  double re, im;
  if (py.nan()) {
    if (px.inf() && px.neg()) {
      re = 0.0, im = 0.0;  // e^-Inf is 0 whatever the angle
    } else if (px.inf()) {
      re = kInfD, im = double(quiet(y));
    } else {
      re = im = double(px.nan() ? LD(x) + yl : quiet(y));
    }
  } else if (py.inf()) {
    if (px.nan()) {
      re = im = double(quiet(x));
    } else if (px.inf() && px.neg()) {
      re = 0.0, im = withSign(0.0, py.neg());
    } else if (px.inf()) {
      re = kInfD, im = double(defaultNan());
    } else {
      re = im = double(defaultNan());  // sin and cos of an infinity
    }
  } else if (px.nan()) {  // y finite
    re = double(quiet(x));
    im = py.zero() ? y : re;
  } else {  // x = +-Inf, y finite
    if (py.zero()) {
      re = px.neg() ? 0.0 : kInfD;
      im = y;
    } else {
      LD s, c;
      extSinCos(&yl, &s, &c);
      LD F = px.neg() ? 0.0L : kInf;
      re = double(F * c), im = double(F * s);
    }
  }
  out[0] = re;
  out[1] = im;
  return out;
}

inline double* cplxLn_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  const Part px(x), py(y);
  LD re, im;
  if (px.finite() && py.finite()) {
    lnFinite(x, y, &re, &im);  // a zero runs the scheme: extLn(0) = -1/0
  } else if (px.inf() || py.inf()) {
    LD xl = x, yl = y;
    re = kInf;
    extAtan2(&im, &yl, &xl);  // the angle of the infinity, or a NaN beside a NaN part
  } else {
    re = im = LD(x) + LD(y);  // a NaN part and no infinity
  }
  out[0] = double(re);
  out[1] = double(im);
  return out;
}

inline double* cplxLog10_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  const Part px(x), py(y);
  double re, im;
  if (px.finite() && py.finite() && !(px.zero() && py.zero())) {
    LD lre, lim;
    lnFinite(x, y, &lre, &lim);
    re = double(lre * kLog10e);
    im = px.zero() ? double(withSign(kLog10ePi2, py.neg())) : double(lim * kLog10e);
  } else if (px.zero() && py.zero()) {  // the pole: -Inf with the angle of the zero
    re = -kInfD;
    im = withSign(px.neg() ? kLgPi : 0.0, py.neg());
  } else if (py.inf()) {
    re = kInfD;
    if (px.nan()) {
      im = double(quiet(x));
    } else {
      im = withSign(!px.inf() ? kLgPi2 : px.neg() ? kLgPi34 : kLgPi4, py.neg());
    }
  } else if (px.inf()) {
    re = kInfD;
    im = py.nan() ? double(quiet(y)) : withSign(px.neg() ? kLgPi : 0.0, py.neg());
  } else {
    re = im = double(LD(x) + LD(y));  // a NaN part and no infinity
  }
  out[0] = re;
  out[1] = im;
  return out;
}

// Two elements of cplxLog10_64fc side by side (a lanes routine of the element loop). The loop
// hands over elements with normal parts only; for those, ln(x^2 + y^2) is extLn's table step
// where x^2 + y^2 (a normal extended number) lies outside about 0.969 ... 1.063, and, with the
// parts' exponents at most 12 apart, the angle is extAtan2's table step. Element by element, the
// angle's table step comes first and the logarithm's beside it, then the angle's end: the two
// chains are independent and overlap (taking all the logarithms before all the angles ran 15%
// slower). Any other pair of elements is computed by the routine one element at a time. No step
// touches MXCSR.
struct Log10Lanes {
  static constexpr int kLanes = 2;
  static bool eligible(const double*, const double*) { return true; }
  static void run(double out[][2], const double z[][2], const double (*)[2]) {
    constexpr int N = kLanes;
    LD h[N];
    Atan2Half pl[N];
    bool plain = true;
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      // lnFinite's steps
      const LD a = absScalar_64f(z[l][0]), b = absScalar_64f(z[l][1]);
      const LD M = a > b ? a : b, m = a > b ? b : a;
      h[l] = M * M + m * m;
      const LD d = h[l] - 1.0L;
      // extLn's table step: h is normal and outside the range of its series (about 0.969 ... 1.063)
      const uint32_t K = bits(h[l]).key();
      // 1.9919434, 1.9963379 (the keys as extLn writes them)
      plain = plain && !((d < 0 ? -d : d) <= kNearUnit) && (K < 0x3ffef800 || K > 0x3fff8800) &&
              atan2HalfOfDoubles(z[l][1], z[l][0], &pl[l]);
    }
    if (!plain) {
      for (int l = 0; l < N; ++l) cplxLog10_64fc(out[l], z[l]);
      return;
    }
    for (int l = 0; l < N; ++l) {
      const TableStep ts = atan2HalfStep(pl[l], z[l][1], absScalar_64f(z[l][0]));
      const LD ln = real::lnOfPair(h[l], bits(h[l]), 0.0L, 0, real::LnTable::kLn);
      const LD lim = atan2HalfEnd(pl[l], ts);
      out[l][0] = double((0.5L * ln) * kLog10e);
      out[l][1] = double(lim * kLog10e);
    }
  }
};

// cplxLn_64fc(L, z) for a z whose parts are both normal, by the steps that Log10Lanes takes for
// one element: where x^2 + y^2 lies outside about 0.969 ... 1.063 and the parts' exponents are at
// most 12 apart, extLn's and extAtan2's table steps, the angle's step beside the logarithm's
// (then true); else nothing stored (false). No step touches MXCSR.
inline bool lnOfNormalParts(double* L, const double* z) {
  const LD a = absScalar_64f(z[0]), b = absScalar_64f(z[1]);
  const LD M = a > b ? a : b, m = a > b ? b : a;
  const LD h = M * M + m * m;
  const LD d = h - 1.0L;
  const Bits bh = bits(h);
  const uint32_t K = bh.key();
  Atan2Half pl;
  // 1.9919434, 1.9963379 (the keys as extLn writes them)
  if ((d < 0 ? -d : d) <= kNearUnit || !(K < 0x3ffef800 || K > 0x3fff8800) || !atan2HalfOfDoubles(z[1], z[0], &pl))
    return false;
  const TableStep ts = atan2HalfStep(pl, z[1], absScalar_64f(z[0]));
  const LD ln = real::lnOfPair(h, bh, 0.0L, 0, real::LnTable::kLn);
  const LD lim = atan2HalfEnd(pl, ts);
  L[0] = double(0.5L * ln);
  L[1] = double(lim);
  return true;
}

// a^b with b*ln a formed in double, each product rounded: the power of the 32fc loops, whose
// results are rounded to single precision, and of the special values (a zero base, a part
// infinite or NaN) of the 64fc power below.
inline double* cplxPowDoubleExponent_64fc(double* out, const double* a, const double* b) {
  double L[2];
  if (!(Part(a[0]).field() - 1u < 0x7feu && Part(a[1]).field() - 1u < 0x7feu && lnOfNormalParts(L, a)))
    cplxLn_64fc(L, a);
  // b * ln a in double arithmetic: four products, a difference and a sum, each rounded. The
  // barriers keep the products apart: GCC 12's vectoriser otherwise fuses them into an
  // fmaddsub despite -ffp-contract=off. A NaN exponent part meets a NaN ln a part (a NaN base
  // part) in a product: the product and the sum take their NaN in the written order.
  const double p0 = mulInOrder(b[0], L[0]), p1 = mulInOrder(b[1], L[1]);
  const double p2 = mulInOrder(b[0], L[1]), p3 = mulInOrder(b[1], L[0]);
  const double w[2] = {p0 - p1, addInOrder(p2, p3)};
  return cplxExp_64fc(out, w);
}

// a^b for 64fc. An error d in w = b ln a moves the result by the factor e^d, so w must be
// known to far better than the double (or even extended) rounding of its parts once |w| is
// large: the angle Im w to about 2^-63 absolute keeps a part as small as 2^-10 |a^b| within an
// ulp. ln a is therefore formed as two pairs (about 80 bits each), the products with b exactly,
// and the exponential of the pair w = wh + wl is e^wh (cos wh, sin wh) corrected to first order
// in wl (|wl| <= ulp(wh) / 2). A zero base and infinite or NaN parts keep the special values of
// cplxPowDoubleExponent_64fc. Inlined into the element loops (the loop's one call site): the call
// and its register saves per element cost more than the larger loop.
[[gnu::always_inline]] inline double* cplxPow_64fc(double* out, const double* a, const double* b) {
  const Part pa0(a[0]), pa1(a[1]), pb0(b[0]), pb1(b[1]);
  if (!(pa0.finite() && pa1.finite() && pb0.finite() && pb1.finite()) || (pa0.zero() && pa1.zero()))
    return cplxPowDoubleExponent_64fc(out, a, b);
  // For a base with normal parts, ln|a| and arg a in the shorter forms for double operands (the
  // same values), which tell whether their table steps were taken: then the parts of ln a are
  // known to lie in 2^-15 ... 710 in magnitude.
  trig::Pair re, im;
  bool known = false;
  if (powform::normalField(pa0.field()) && powform::normalField(pa1.field())) {
    bool reStep, imStep;
    re = lnModulusPairOfNormals(a[0], a[1], &reStep);
    im = powform::atan2PairOfDoubles(a[1], a[0], &imStep);
    known = reStep && imStep;
  } else {
    re = lnModulusPair(a[0], a[1]);
    im = atan2Pair(opaque_x87(LD(a[1])), opaque_x87(LD(a[0])));
  }
  // The halves of the splits are exact doubles for the exponent's parts below 2^1023 (the head
  // of a larger part may round up to 2^1024) and for parts of ln a of at least 2^-1011 in
  // magnitude, or zero (the tail is a multiple of 2^-63 |v|): held as doubles, they are
  // reloaded in eight bytes rather than ten.
  trig::Pair wr, wi;
  if (pb0.field() < 0x7fe && pb1.field() < 0x7fe && (known || (doubleSplits(re.hi) && doubleSplits(im.hi)))) {
    productW<SplitD>(b, re, im, wr, wi);
  } else {
    productWExtended(b, re, im, wr, wi);
  }
  // An exact zero angle (such as a positive real base with a real exponent) keeps the sign of
  // the sum of its products, and the result is e^wr beside it.
  const Bits bw = bits(wr.hi);
  if (wi.hi == 0) {
    const LD e = real::expOf(wr.hi, bw);
    return store(out, double(e + e * wr.lo), double(wi.hi));
  }
  // The magnitude e^wr first, then the angle: the two are independent, and the sine and cosine
  // then run with only e and wi.lo kept beside them.
  LD e;
  const bool finiteScale = bw.e() < 0x400a;  // |wr| < 2^11
  if (finiteScale) {
    e = real::expOf(wr.hi, bw);
    e = e + e * wr.lo;
  } else {
    // |wr| >= 2^11: e^wr is beyond every double; its infinity or zero is forced with the flag.
    e = wr.hi < 0 ? opaque(k2m16382) * k2m16382 : opaque(k2p16383) * k2p16383;
  }
  LD s, c;
  extSinCos(&wi.hi, &s, &c);
  const LD cs = c - s * wi.lo, sn = s + c * wi.lo;
  return store(out, double(e * cs), double(e * sn));
}

inline double* cplxSqrt_64fc(double* out, const double* z) {
  const double x = z[0], y = z[1];
  const Part px(x), py(y);
  double re, im;
  if (py.inf()) {  // +Inf +- i Inf whatever x, a NaN included
    re = kInfD, im = y;
  } else if (py.nan()) {
    if (px.inf() && !px.neg()) {
      re = kInfD, im = double(quiet(y));
    } else if (px.inf()) {
      re = double(quiet(y)), im = kInfD;
    } else {
      re = im = double(px.nan() ? LD(x) + LD(y) : quiet(y));
    }
  } else if (px.nan()) {
    re = im = double(quiet(x));
  } else if (px.inf()) {
    re = px.neg() ? 0.0 : kInfD;
    im = withSign(px.neg() ? kInfD : 0.0, py.neg());
  } else if (px.zero()) {
    LD h = 0.5L * LD(absScalar_64f(y)), t;
    extSqrt(&t, &h);
    re = double(t), im = double(withSign(t, py.neg()));
  } else if (py.zero()) {
    LD ax = absScalar_64f(x), t;
    extSqrt(&t, &ax);
    if (px.neg()) {
      re = 0.0, im = double(withSign(t, py.neg()));
    } else {
      re = double(t), im = y;
    }
  } else {
    LD xl = x, yl = y;
    LD s = xl * xl + yl * yl, r;  // no overflow or underflow in the extended range
    extSqrt(&r, &s);
    LD q = px.neg() ? 0.5L * (r - xl) : 0.5L * (r + xl), t;
    extSqrt(&t, &q);
    LD u = 0.5L * yl / t;
    if (px.neg()) {
      re = double(u < 0 ? -u : u), im = double(withSign(t, py.neg()));
    } else {
      re = double(t), im = double(u);
    }
  }
  out[0] = re;
  out[1] = im;
  return out;
}

// N elements of cplxSqrt_64fc side by side where all take its general path (both parts finite
// and nonzero): there x^2 + y^2 and (r +- x)/2 are normal, positive and finite, so both square
// roots of each element are extSqrt's main path, taken for the N elements at once.
template <int N>
struct SqrtLanes {
  static constexpr int kLanes = N;
  static bool eligible(const double* z, const double*) {
    const Part px(z[0]), py(z[1]);
    return px.finite() && py.finite() && !px.zero() && !py.zero();
  }
  static void run(double out[][2], const double z[][2], const double (*)[2]) {
    LD xl[N], yl[N], s[N], r[N], q[N], t[N];
    VEKVM_LANES for (int l = 0; l < N; ++l) xl[l] = z[l][0], yl[l] = z[l][1];
    VEKVM_LANES for (int l = 0; l < N; ++l) s[l] = xl[l] * xl[l] + yl[l] * yl[l];
    extSqrtNormalN<N>(r, s);
    VEKVM_LANES for (int l = 0; l < N; ++l) q[l] = Part(z[l][0]).neg() ? 0.5L * (r[l] - xl[l]) : 0.5L * (r[l] + xl[l]);
    extSqrtNormalN<N>(t, q);
    VEKVM_LANES for (int l = 0; l < N; ++l) {
      LD u = 0.5L * yl[l] / t[l];
      if (Part(z[l][0]).neg()) {
        out[l][0] = double(u < 0 ? -u : u), out[l][1] = double(withSign(t[l], Part(z[l][1]).neg()));
      } else {
        out[l][0] = double(t[l]), out[l][1] = double(u);
      }
    }
  }
};

#undef D

}  // namespace explog

using explog::cplxExp_64fc;
using explog::cplxLn_64fc;
using explog::cplxLog10_64fc;
using explog::cplxPow_64fc;
using explog::cplxPowDoubleExponent_64fc;
using explog::cplxSqrt_64fc;
using explog::SqrtLanes;
using explog::Log10Lanes;

}  // namespace
}  // namespace vekvm::cplx_impl
