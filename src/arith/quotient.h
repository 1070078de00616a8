// The normalised quotient: a / b computed without a division and without a range test.
//
// The operands are split into significand and exponent: ma = getmant(a) and mb = getmant(b) in
// [1, 2) with their signs, and n = getexp(a) - getexp(b). The quotient of the significands
// lies in (1/2, 2), where the reciprocal approximation and the fused multiply-add correction
// below can neither overflow nor underflow; scale(q1, n) then puts the exponent back with a
// single rounding. Steps, lane by lane, every operation in the caller's rounding mode:
//
//   r  = rcp28(mb)                          reciprocal approximation, relative error < 2^-28
//   r1 = fma(fma(-r, mb, 1), r, r)          double precision only (one Newton step);
//                                           single precision uses r1 = r
//   q0 = ma * r
//   e  = fma(-mb, q0, ma)                   the residual ma - mb * q0, exact
//   q1 = fma(e, r1, q0)                     the corrected significand quotient
//   result = scale(q1, n)
//
// With r1 within half an ulp of 1/mb and q0 within an ulp of ma/mb, the correction rounds
// q1 correctly in every rounding mode (our rcp28 is correctly rounded, so this holds for
// nearly every operand pair); results are within one ulp in any case. A result below the
// normal range is rounded a second time in scale and may be one subnormal ulp off.
//
// Special operands need no test, the exponent arithmetic handles them:
//   a finite nonzero, b infinite   n = -Inf            -> a zero with the sign of a*b
//   a infinite, b finite nonzero   n = +Inf            -> an infinity with the sign of a*b
//   a = +-0, b nonzero             getexp(0) = -Inf    -> a zero with the sign of a*b
//   a, b both infinite             n = Inf - Inf = NaN -> NaN
//   a NaN or b NaN                                      -> NaN
//   b = +-0                        a NaN, or +-Inf for a = +-Inf (not the IEEE quotient for a
//                                  finite a, so callers send zero divisors to an exact division)
// Quotients beyond the format overflow to +-Inf inside scale, tiny ones become subnormals or
// zero there; neither is reported. The caller's denormals-are-zero setting applies to the
// getmant/getexp of subnormal operands.
//
// The dividend-1 forms are the same steps with ma = 1 (q0 = r, e = fma(-mb, r, 1),
// n = 0 - getexp(b)); they give the same bits as the general form with a = 1, NaNs included
// (n is a subtraction, not a negation, so a NaN operand keeps its sign and payload).
#pragma once
#include "platform/simd.h"

namespace vekvm {

namespace quotient_detail {

inline f32x16 mantissa(f32x16 x) { return getmant<kMant1To2, kSignSrc>(x); }
inline f64x8 mantissa(f64x8 x) { return getmant<kMant1To2, kSignSrc>(x); }

// The reciprocal of the significand that the correction step multiplies by.
inline f32x16 correctionReciprocal(f32x16 r, f32x16) { return r; }
inline f64x8 correctionReciprocal(f64x8 r, f64x8 mb) {
  const f64x8 one = f64(0x3ff0000000000000ull);  // 1.0
  return fma(fnma(r, mb, one), r, r);
}

// The corrected significand quotient q1 (in (1/2, 2), before the exponent is put back).
template <class V>
inline V significandQuotient(V ma, V mb) {
  const V r = rcp28(mb);
  const V r1 = correctionReciprocal(r, mb);
  const V q0 = ma * r;
  const V e = fnma(mb, q0, ma);
  return fma(e, r1, q0);
}

// In round to nearest significandQuotient(ma, mb) is RN(ma / mb) for every pair of significands
// (p = 24 or 53 bits, u = 2^-p, ma, mb in [1, 2) with their signs; by symmetry both positive),
// so where the exponent is put back without a rounding the normalised quotient is the IEEE
// quotient. Write x = ma / mb, r = RN(1/mb) with d = |r - 1/mb| < u/2 (1/mb is no midpoint),
// theta = mb r - 1 (|theta| = mb d). In double precision r1 = r: r1 rounds r (1 - theta) =
// (1 - theta^2) / mb, which lies within theta^2 / mb < u^2 / mb of 1/mb, and every midpoint lies
// at least u^2 / mb from 1/mb (1 - mb m is a nonzero multiple of u^2). With q0 = RN(ma r), e the
// residual and V = q0 + e r the value q1 rounds, V - x = (q0 - x) theta while e is exact, and
// for a midpoint m between floats near x, V - m has the sign of D + e theta, D = ma - mb m
// (D is a nonzero multiple of 2u^2 for x in [1, 2), of u^2 for x in (1/2, 1)). q1 = RN(x)
// whenever |e theta| < |D|, and no float or midpoint far from x can matter (V is within 4u^2
// of x, every midpoint beyond the nearest ones at least u/4).
//  - x in [1, 2): |ma r - x| = ma d < u, so |q0 - x| < 2u (q0 = 1 - u only for x = 1) and e is
//    exact (a multiple of 4u^2 below 4u, or mb u). |e theta| < mb^2 2u d < 4u^2 <= |D| for
//    |D| >= 4u^2; for |D| = 2u^2, x lies within 2u^2 of m and q0 is m -+ u, so |e theta| <=
//    mb (u + 2u^2) mb u/2 < 2u^2 as mb <= 2 - 2u.
//  - x in (1/2, 1), q0 one of the two floats around x: |e| < mb u < 2u, exact. |e theta| <
//    mb u mb d < 2u^2 <= |D| for |D| >= 2u^2; for |D| = u^2, |q0 - x| <= u/2 + u^2 and |e theta|
//    <= mb^2 (u/2 + u^2) u/2 < u^2.
//  - x in (1/2, 1), q0 beyond them: ma r = x + s (|s| = ma d < u) crossed the midpoint beyond
//    the float f nearest x, so |x - f| < |s| - u/2 and x lies more than u - |s| from every
//    midpoint; |q0 - x| < 3u/2, e rounds by at most 2u^2, and |V - x| < 3u^2/2 + 2u^2. That
//    reaches u - |s| only where ma d > u - 7u^2/2, ma > 2 - 7u: the three pairs with ma < mb
//    among the significands 2 - 6u, 2 - 4u, 2 - 2u, which give RN(x) as well (tested).
// Flags differ: q0 or q1 raises inexact wherever mb != 1, exact quotients included.
template <class V>
inline V quotient(V ma, V mb, V n) {
  return scale(significandQuotient(ma, mb), n);
}

}  // namespace quotient_detail

// a / b for every lane, single precision (no Newton step on the reciprocal).
inline f32x16 normalisedQuotient(f32x16 a, f32x16 b) {
  using namespace quotient_detail;
  return quotient(mantissa(a), mantissa(b), getexp(a) - getexp(b));
}

// a / b for every lane, double precision (reciprocal refined by one Newton step).
inline f64x8 normalisedQuotient(f64x8 a, f64x8 b) {
  using namespace quotient_detail;
  return quotient(mantissa(a), mantissa(b), getexp(a) - getexp(b));
}

// 1 / b for every lane, single precision.
inline f32x16 normalisedReciprocal(f32x16 b) {
  using namespace quotient_detail;
  const f32x16 mb = mantissa(b);
  const f32x16 r = rcp28(mb);
  const f32x16 e = fnma(mb, r, f32(0x3f800000u));  // 1 - mb * r
  return scale(fma(e, r, r), f32(0) - getexp(b));
}

// 1 / b for every lane, double precision.
inline f64x8 normalisedReciprocal(f64x8 b) {
  using namespace quotient_detail;
  const f64x8 one = f64(0x3ff0000000000000ull);  // 1.0
#if defined(VEKVM_SIMD_AVX2)
  // An exponent field in [2, 2043] in every lane (n = 1023 - field in [-1020, 1021]), taken from
  // the upper words as 32-bit lanes (the odd ones): the significand from the bit pattern and the
  // scaling as the product by 2^n, the same operations as below.
  const i32x16 eb = srl<20>(as_i32(bits(b))) & i32(0x7ff);
  if (extract_bits(cmp_ugt(eb - i32(2), i32(2041)), 0xaaaau) == 0) [[likely]] {
    const f64x8 mb = from_bits((bits(b) & i64(int64_t(0x800fffffffffffffull))) | i64(0x3ff0000000000000));
    const f64x8 r = rcp28(mb);
    const f64x8 r1 = correctionReciprocal(r, mb);
    const f64x8 e = fnma(mb, r, one);  // 1 - mb * r
    const i64x8 p = as_i64(sll<20>(i32(2046) - eb)) & i64(int64_t(0xffffffff00000000ull));  // 2^n
    return fma(e, r1, r) * from_bits(p);
  }
#endif
  const f64x8 mb = mantissa(b);
  const f64x8 r = rcp28(mb);
  const f64x8 r1 = correctionReciprocal(r, mb);
  const f64x8 e = fnma(mb, r, one);  // 1 - mb * r
  return scale(fma(e, r1, r), f64(0) - getexp(b));
}

// 1 / b for every lane, double precision, with the bits and flags of normalisedReciprocal (for
// the AVX2 kernels): the lanes with an exponent field in [2, 2043] take one IEEE division,
// which gives the same: there r = rcp28(m) = RN(1/m) leaves the exact residual e = 1 - m r,
// |e| <= m 2^-54, and the normalised form rounds r + e r1, which lies within |e| |r1 - 1/m| <= m^2 2^-107
// (1 + 2^-52) / m of 1/m (m 2^-108 (1 + 2^-53) in round to nearest). For m in [1, 2) that is
// less than the distance from 1/m to the nearest double, at least 2^-105 / m, and to the nearest
// midpoint, at least 2^-106 / m (1 - m q is a nonzero multiple of 2^-105, 2^-106): the form is
// the reciprocal correctly rounded in every mode, inexact exactly when the division is.
#if defined(VEKVM_SIMD_AVX2)
inline f64x8 reciprocal(f64x8 b) {
  const i32x16 eb = srl<20>(as_i32(bits(b))) & i32(0x7ff);
  if (extract_bits(cmp_ugt(eb - i32(2), i32(2041)), 0xaaaau) == 0) [[likely]]
    return f64(0x3ff0000000000000ull) / b;  // 1.0
  return normalisedReciprocal(b);
}
#endif

}  // namespace vekvm
