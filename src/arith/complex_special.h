// Pieces shared by the special-case routines and kernels of complex Mul, MulByConj and Div: the
// default and propagated NaNs, the decision lists for products and quotients with infinite, NaN
// or zero parts, the range tests of the double-precision kernels, the split of a double into
// significand and exponent and the rebuild of a scaled result part (normal, subnormal, zero or
// overflowed) from its significand and exponent. The bit-level views come from frame/bits.h, the
// complex lane split from the frame.
#pragma once
#include <cstdint>

#include "frame/bits.h"
#include "frame/frame.h"
#include "platform/simd.h"

namespace vekvm {
namespace cplx {

// ---- formats (frame/bits.h) -------------------------------------------------------------------
using vekvm::bitsOf;
using vekvm::Fmt;
using vekvm::fromBits;
using vekvm::isInf;
using vekvm::isNaN;
using vekvm::isNonFinite;

template <class T>
inline T defaultNaN() {
  return fromBits<T>(Fmt<T>::kDefaultNaN);
}
template <class T>
inline T plusInf() {
  return fromBits<T>(Fmt<T>::kExp);
}
// The NaN with its quiet bit set (sign and payload kept).
template <class T>
inline T quieted(T x) {
  return fromBits<T>(bitsOf(x) | Fmt<T>::kQuiet);
}
// copysign(1, x) if x is infinite, else copysign(0, x) (also for a NaN x).
template <class T>
inline T unitOrZero(T x) {
  const auto u = bitsOf(x);
  return fromBits<T>((u & Fmt<T>::kSign) | (isInf(x) ? Fmt<T>::kOne : 0));
}

// The first NaN of four parts, quiet; the caller knows one of them is a NaN.
template <class T>
inline T firstNaN(T p, T q, T r, T s) {
  return quieted(isNaN(p) ? p : isNaN(q) ? q : isNaN(r) ? r : s);
}

// ---- products with an infinite or NaN part ------------------------------------------------------
// x = a + ib times y = c + id (kConj: times conj(y)) when at least one part is +-Inf or NaN,
// in the element's precision. A zero operand against an infinite one is invalid; a NaN
// operand (NaN part, no infinite part) makes the product NaN; otherwise every infinite
// operand is reduced to its direction (unit and zero parts) and the product of directions is
// scaled back to infinity, a zero bracket giving Inf * 0, the default NaN.
template <class T, bool kConj>
inline void productOfSpecials(T a, T b, T c, T d, T& re, T& im) {
  const bool anyNaN = isNaN(a) || isNaN(b) || isNaN(c) || isNaN(d);
  const bool zeroX = a == T(0) && b == T(0);  // ordered compares: a NaN part is not zero
  const bool zeroY = c == T(0) && d == T(0);
  const bool infX = isInf(a) || isInf(b);
  const bool infY = isInf(c) || isInf(d);
  const bool nanX = !infX && (isNaN(a) || isNaN(b));
  const bool nanY = !infY && (isNaN(c) || isNaN(d));
  if ((zeroX || zeroY) && !anyNaN) {
    re = im = defaultNaN<T>();
    return;
  }
  if (zeroX || zeroY || nanX || nanY) {
    // The real part takes the first NaN of c, a, b, d and the imaginary part of b, c, a, d.
    re = firstNaN(c, a, b, d);
    im = firstNaN(b, c, a, d);
    return;
  }
  if (infX) {
    a = unitOrZero(a);
    b = unitOrZero(b);
  }
  if (infY) {
    c = unitOrZero(c);
    d = unitOrZero(d);
  }
  const T inf = plusInf<T>();
  if constexpr (kConj) {
    re = (a * c + b * d) * inf;
    im = (b * c - a * d) * inf;
  } else {
    re = (a * c - b * d) * inf;
    im = (b * c + a * d) * inf;
  }
}

// ---- quotients with a zero divisor or an infinite or NaN part ----------------------------------
// Parts of magnitude 2^(threshold - bias) and more are scaled down by 2^-step before they meet
// an infinite divisor in both parts, so that a c + b d cannot overflow on the way to its zero.
template <class T>
struct QuotientScaling;
template <>
struct QuotientScaling<float> {
  static constexpr int kThreshold = 0xd0;  // 2^81
  static constexpr int kStep = 48;
  static constexpr int kMantBits = 23;
};
template <>
struct QuotientScaling<double> {
  static constexpr int kThreshold = 1942;  // 2^919
  static constexpr int kStep = 106;
  static constexpr int kMantBits = 52;
};

template <class T>
inline int biasedExponent(T x) {
  return int((cplx::bitsOf(x) & cplx::Fmt<T>::kExp) >> QuotientScaling<T>::kMantBits);
}
template <class T>
inline T lowerExponent(T x, int k) {
  return cplx::fromBits<T>(cplx::bitsOf(x) - (typename cplx::Fmt<T>::U(k) << QuotientScaling<T>::kMantBits));
}

// 0 * s for the bracket s of an infinite divisor: a zero with the sign of s. The scaling above
// keeps s finite in round-to-nearest; in a directed rounding a part near the top of the range
// beside one below the threshold can still round s up to +-Inf, and the quotient is a zero
// all the same, never 0 * Inf.
template <class T>
inline T zeroWithSignOf(T s) {
  if (isInf(s)) s = unitOrZero(s);
  return T(0) * s;
}

// A NaN result where the list asks only for "NaN": the first NaN among the parts, quiet, or
// the default NaN when the NaN comes from infinities alone.
template <class T>
inline T nanOf(T a, T b, T c, T d) {
  if (isNaN(a) || isNaN(b) || isNaN(c) || isNaN(d)) return cplx::firstNaN(a, b, c, d);
  return cplx::defaultNaN<T>();
}

// Elements with a zero divisor or a non-finite part. Returns false for the finite elements
// (c and d not both zero), which the caller computes.
template <class T>
inline bool quotientOfSpecials(T a, T b, T c, T d, T& re, T& im) {
  using F = cplx::Fmt<T>;
  if (c == T(0) && d == T(0)) {
    const T t = cplx::fromBits<T>((cplx::bitsOf(c) & F::kSign) | F::kExp);  // copysign(Inf, c)
    if (isInf(a) || isInf(b) || (!isNaN(a) && !isNaN(b) && !(a == T(0) && b == T(0)))) {
      re = a * t;
      im = b * t;
    } else {
      re = im = (a == T(0) && b == T(0)) ? a * t : a * b;  // 0 * Inf, or the NaN part's NaN
    }
    return true;
  }
  if (!isNonFinite(a) && !isNonFinite(b) && !isNonFinite(c) && !isNonFinite(d)) return false;
  if (isInf(c) || isInf(d)) {
    if (isNonFinite(a) || isNonFinite(b)) {
      re = im = nanOf(a, b, c, d);
      return true;
    }
    const T cu = cplx::unitOrZero(c), du = cplx::unitOrZero(d);
    if (isInf(c) && isInf(d) && biasedExponent(a) >= QuotientScaling<T>::kThreshold &&
        biasedExponent(b) >= QuotientScaling<T>::kThreshold) {
      a = lowerExponent(a, QuotientScaling<T>::kStep);
      b = lowerExponent(b, QuotientScaling<T>::kStep);
    }
    re = zeroWithSignOf(a * cu + b * du);
    im = zeroWithSignOf(b * cu - a * du);
    return true;
  }
  if (isInf(a) || isInf(b)) {
    if (isNaN(c) || isNaN(d)) {
      re = im = nanOf(a, b, c, d);
      return true;
    }
    const T au = cplx::unitOrZero(a), bu = cplx::unitOrZero(b);
    const T inf = cplx::plusInf<T>();
    re = inf * (c * au + d * bu);
    im = inf * (c * bu - d * au);
    return true;
  }
  re = im = nanOf(a, b, c, d);
  return true;
}

// ---- range tests of the double-precision kernels ------------------------------------------------
// Per lane: the upper word of |v| lies outside [lo, hi]. Zeros, subnormals, infinities and
// NaNs all lie outside the ranges used.
inline mask8 upperWordOutside(f64x8 v, int64_t lo, int64_t hi) {
  const i64x8 h = srl<32>(bits(v)) & i64(0x7fffffff);
  return mask8(cmp_lt(h, i64(lo)) | cmp_gt(h, i64(hi)));
}
// Mul and MulByConj: 2^-459 <= |v| < 0x5fd6a09e00000000 (just below 2^510.5), where every
// product of two parts is normal with a representable error and no sum of two overflows.
// upper word of 4.740371477504551e+153
inline mask8 outsideProductRange(f64x8 v) { return upperWordOutside(v, 0x23400000, 0x5fd6a09d); }
// Div: 2^-459 <= |v| < 0x5d6306fe00000000 (about 2^471.25), where c^2 + d^2 and its
// reciprocal are normal as well.
// upper word of 7.250786116408526e+141
inline mask8 outsideQuotientRange(f64x8 v) { return upperWordOutside(v, 0x23400000, 0x5d6306fd); }

// The element masks of four parts at once: an element is out of range when any of its parts is.
// On AVX2 the upper words are tested as 32-bit lanes, h - lo unsigned above hi - lo, and the
// four parts joined by their maximum before the one conversion to a mask.
template <int64_t kLo, int64_t kHi>
inline mask8 anyUpperWordOutside(f64x8 a, f64x8 b, f64x8 c, f64x8 d) {
#if defined(VEKVM_SIMD_AVX2)
  auto offset = [](f64x8 v) { return (as_i32(bits(v)) & i32(0x7fffffff)) - i32(int32_t(kLo)); };
  const i32x16 m = umax(umax(offset(a), offset(b)), umax(offset(c), offset(d)));
  return mask8(extract_bits(cmp_ugt(m, i32(int32_t(kHi - kLo))), 0xaaaau));
#else
  return mask8(upperWordOutside(a, kLo, kHi) | upperWordOutside(b, kLo, kHi) |
               upperWordOutside(c, kLo, kHi) | upperWordOutside(d, kLo, kHi));
#endif
}
#if defined(VEKVM_SIMD_AVX2)
// The same tests on four elements as (re, im) pairs of x and y, one bit per element (either
// upper word of its two pairs out of range).
template <int64_t kLo, int64_t kHi>
inline uint32_t pairsUpperWordOutside(f64x8 x, f64x8 y) {
  auto offset = [](f64x8 v) { return (as_i32(bits(v)) & i32(0x7fffffff)) - i32(int32_t(kLo)); };
  const uint32_t lanes = cmp_ugt(umax(offset(x), offset(y)), i32(int32_t(kHi - kLo)));
  return extract_bits(lanes | (lanes >> 2), 0x2222u);  // the upper words of each element
}
// Whether all parts of the pairs x0, y0, x1, y1 lie in the product (quotient) range: the test
// of a whole step, the element masks above only when it fails.
inline bool pairsInsideProductRange(f64x8 x0, f64x8 y0, f64x8 x1, f64x8 y1) {
  // upper words of 2^-459, 4.740371477504551e+153
  return all_upper_words_within<0x23400000, 0x5fd6a09d>(x0, y0, x1, y1);
}
inline bool pairsInsideQuotientRange(f64x8 x0, f64x8 y0, f64x8 x1, f64x8 y1) {
  // upper words of 2^-459, 7.250786116408526e+141
  return all_upper_words_within<0x23400000, 0x5d6306fd>(x0, y0, x1, y1);
}
inline uint32_t pairsOutsideProductRange(f64x8 x, f64x8 y) {
  // upper words of 2^-459, 4.740371477504551e+153
  return pairsUpperWordOutside<0x23400000, 0x5fd6a09d>(x, y);
}
inline uint32_t pairsOutsideQuotientRange(f64x8 x, f64x8 y) {
  // upper words of 2^-459, 7.250786116408526e+141
  return pairsUpperWordOutside<0x23400000, 0x5d6306fd>(x, y);
}
#endif
inline mask8 outsideProductRange(f64x8 a, f64x8 b, f64x8 c, f64x8 d) {
  // upper words of 2^-459, 4.740371477504551e+153
  return anyUpperWordOutside<0x23400000, 0x5fd6a09d>(a, b, c, d);
}
inline mask8 outsideQuotientRange(f64x8 a, f64x8 b, f64x8 c, f64x8 d) {
  // upper words of 2^-459, 7.250786116408526e+141
  return anyUpperWordOutside<0x23400000, 0x5d6306fd>(a, b, c, d);
}

// ---- significand and exponent of doubles --------------------------------------------------------
using vekvm::pow2;  // 2^k for -1022 <= k <= 1023, exactly
// The unbiased exponent of a normal double.
inline int exponentOf(double x) { return int((bitsOf(x) >> 52) & 0x7ff) - 1023; }
// x with its exponent field replaced by the biased exponent be (sign and fraction kept).
inline double withExponent(double x, int be) {
  return fromBits<double>((bitsOf(x) & ~Fmt<double>::kExp) | (uint64_t(be & 0x7ff) << 52));
}
// v = m * 2^E with |m| in [1, 2) carrying the sign of v, for finite nonzero v; a subnormal v
// is first scaled by 2^53 (exactly).
inline void splitExponent(double v, double& m, int& e) {
  int be = int((bitsOf(v) >> 52) & 0x7ff);
  int bias = 1023;
  if (be == 0) {
    v = v * pow2(53);
    be = int((bitsOf(v) >> 52) & 0x7ff);
    bias = 1076;
  }
  e = be - bias;
  m = withExponent(v, 0x3ff);
}

// A result part from z (|z| in [1, 2)) = hi + lo, hi carrying only the upper half of the
// significand, and the exponent x: z * 2^x rounded once where possible. Below the normal range
// the exact hi term and the rounded lo term are scaled separately so the final addition is the
// only rounding into the subnormal range; below 2^-1035 hi alone no longer fits and z is
// rounded once. The scale factor 2^(x+53) is built in the exponent field of 1.0. Sets overflow
// when x >= 1024 (the part is +-Inf in round-to-nearest, the largest finite value in the
// directed roundings that point towards zero).
inline double rebuildPart(double z, double hi, double lo, int x, bool& overflow) {
  const double down53 = pow2(-53);
  if (x >= 1024) {
    overflow = true;
    return z * pow2(1023) * pow2(1023);
  }
  if (x >= -1022) return withExponent(z, x + 1023);
  const double f = withExponent(1.0, (x - 972) & 0x7ff);  // 2^(x+53)
  if (x >= -1035) return (hi * f) * down53 + (lo * f) * down53;
  if (x >= -1075) return (z * f) * down53;
  return z * pow2(-1022) * pow2(-1022);
}

}  // namespace cplx
}  // namespace vekvm
