// The real natural logarithm: kernels, special-case routines, the scalar value form, the
// reciprocal-table logarithm and the tables that Log10, Log1p and the complex logarithms reuse.
#pragma once
#include <cstdint>

#include "frame/kernels.h"
#include "platform/simd.h"

namespace vekvm {

// Per mantissa interval i (i = 0..7: [1 + i/16, 1 + (i+1)/16), i = 8..15: [0.75 + (i-8)/32,
// 0.75 + (i-7)/32)): a cubic (A21) or quadratic (A11) in d = m - 1 approximating ln(m)/d.
struct LnCubicTable16_32f {
  float p3[16], p2[16], p1[16], p0[16];
};
struct LnQuadTable16_32f {
  float q2[16], q1[16], q0[16];
};
// hi[j] + lo[j] = t_j with hi on a 2^-15 grid (so hi - E * ln2hi is exact), lo to float.
struct LnSplitTable32_32f {
  float hi[32], lo[32];
};
// hi[k] + lo[k] with hi on a 2^-40 grid.
struct LnSplitTable16_64f {
  double hi[16], lo[16];
};
extern const LnCubicTable16_32f lnIntervalTable16_32f_A21;
// The same coefficients one row per interval: {p3, p2, p1, p0} and {q2, q1, q0, 0}.
extern const float lnIntervalRows16_32f_A21[16][4];
extern const float lnIntervalRows16_32f_A11[16][4];
extern const LnQuadTable16_32f lnIntervalTable16_32f_A11;
extern const LnSplitTable32_32f lnRcpTable32_32f;      // t_j = -ln(1 + j/32)
extern const LnSplitTable32_32f lnRcpHalfTable32_32f;  // t_j = ln 2 - ln(1 + j/32)
// T[k] = -ln q_k, q_k = 1 + k/16 (k < 8) or (1 + k/16)/2 (k >= 8): the reciprocal in [0.75, 1.5).
extern const double lnRcpTable16_64f[16];
extern const LnSplitTable16_64f lnRcpTable16HiLo_64f;  // the same values split
// Rows {a, b, c}: a = round(2^11/(1 + j/64))/2^11, b + c = -ln a, b on a 2^-42 grid; j = 0..64.
extern const double lnSplitTable65[65][3];

// Special-case routines (every class of a type): +-0 -> -Inf (StatusPole), x < 0 and -Inf ->
// the default NaN (StatusDomain), +Inf -> +Inf and NaN -> quiet NaN (0), others ln x (0).
int lnSpecial_32f(const float* in, float* out);
int lnSpecial_64f(const double* in, double* out);

// ln x of one double, the steps and results of lnSpecial_64f without a status.
double lnValue_64f(double x);

// ---- the interval logarithm (A21 and A11 of 32f) ----------------------------------------------
// x = 2^e m with m in [0.75, 1.5): m = getmant(x) (the default NaN for a negative sign) and
// e = getexp(x) - getexp(m). On AVX2 the usual vector, every lane a positive number, takes the
// fields without the checks of the general forms (the same values).
[[gnu::always_inline]] inline void intervalFields_32f(f32x16 x, f32x16& m, f32x16& e) {
#if defined(VEKVM_SIMD_AVX2)
  if (all_positive_normal(x)) {
    m = getmant_normal<kMant3q4To3h2>(x);
    e = getexp_normal(x) - getexp_normal(m);
    return;
  }
  if (all_positive_finite(x) && call_keeps_subnormals()) {  // subnormals among them
    f32x16 ex;
    mant_exp_positive<kMant3q4To3h2>(x, m, ex);
    e = ex - getexp_normal(m);
    return;
  }
#endif
  m = getmant<kMant3q4To3h2, kSignNan>(x);
  e = getexp(x) - getexp(m);
}

// ---- the reciprocal-table logarithm -----------------------------------------------------------
// ln y = K ln2 + T[j] + log1p(u): r is a short reciprocal of the mantissa m (a rounded 14-bit
// approximation), j its leading fraction bits, u = m r - 1 exact (r has at most six significant
// bits and |u| < 2^-5), T[j] = -ln r in a canonical binade. The pieces below are the reduction
// steps of the Ln kernels; Log10 and Log1p run them with their own tables and constants.
namespace reciprocalTableLog {

struct RcpLog32 {
  f32x16 u;  // m r - 1, exact
  i32x16 j;  // table index in the low five bits
  f32x16 K;  // the multiple of ln 2
};

// Fast form: m = y itself. r = rcp14(y) rounded to five fraction bits of its binade; K = -getexp(r),
// T = lnRcpTable32_32f. `inRange` marks lanes where r is a normal float (y positive, finite, and
// neither above about 2^126 nor below about 2^-128).
inline RcpLog32 fast_32f(f32x16 y, mask16& inRange) {
  const f32x16 r0 = rcp14(y);
  // Round to five fraction bits (halves away from zero); a carry may move r into the next binade.
  const f32x16 r = from_bits((bits(r0) + i32(0x00020000)) & i32(int32_t(0xfffc0000u)));
  inRange = mask16(~(cmp_lt(r, f32(0x00800000u)) | cmp_nle(r, f32(0x7f7fffffu))));  // 3.4028235e+38
  return {fms_r<kNearest>(y, r, splat(1.0f)), srl<18>(bits(r)), -getexp(r)};
}

// Wide-range form for any positive y (subnormals included): y = m 2^(ex+1), m in [0.5, 1),
// r = rcp14(m) to the nearest multiple of 1/32 (in [1, 2]), K = ex - getexp(r),
// T = lnRcpHalfTable32_32f. Negative y (and -0, -Inf) give u = NaN.
inline RcpLog32 wide_32f(f32x16 y) {
  const f32x16 m = getmant<kMantHalfTo1, kSignNan>(y);
  const f32x16 r = roundscale<(5 << 4) | kRsNearest | kRsNoInexact>(rcp14(m));
  return {fms(m, r, splat(1.0f)), srl<18>(bits(r)), getexp(y) - getexp(r)};
}

// The final sum of the accurate classes: s = u + H with its exact rounding error,
// y = s + ((p u^2 + L) + err).
inline f32x16 sum_32f(f32x16 u, f32x16 H, f32x16 L, f32x16 p) {
  const f32x16 s = u + H;
  const f32x16 c = s - H;
  const f32x16 err = u - c;
  const f32x16 q = fma(p, u * u, L);
  return s + (q + err);
}

struct RcpLog64 {
  f64x8 u;  // m r - 1, exact; NaN for negative y, -0, -Inf and NaN
  i64x8 k;  // table index in the low four bits
  f64x8 E;  // the multiple of ln 2; +-Inf for zeros and +Inf
  f64x8 r;  // the rounded reciprocal
  f64x8 e;  // getexp(y)
};

// y = m 2^getexp(y), m in [1, 2); r = rcp14(m) to the nearest multiple of 1/32, r = 0.5 + k/32
// (k = 0..16); T = lnRcpTable16_64f with E one higher where r < 0.75.
inline RcpLog64 reduce_64f(f64x8 y) {
#if defined(VEKVM_SIMD_AVX2)
  // The usual vector, every lane a positive normal number: the same values in fewer steps. m is
  // the fraction field under the exponent of 1; 32/m rounds once as 1/m does (32 is a power of
  // two), so its nearest integer over 32 is rcp14(m) to five fraction bits; getexp reads the
  // exponent field; E is chosen by a blend instead of a mask.
  if (all_positive_normal(y)) {
    const f64x8 m = from_bits((bits(y) & i64(0x000fffffffffffff)) | i64(0x3ff0000000000000));  // 1.0
    const f64x8 q = div_r<kNearest>(f64(0x4040000000000000ull), m);                    // 32
    const f64x8 r = roundscale<kRsNearest | kRsNoInexact>(q) * f64(0x3fa0000000000000ull);  // 0.03125
    const f64x8 e = getexp_normal(y);
    const f64x8 E = choose(lane_cond<_CMP_LT_OQ>(r, f64(0x3fe8000000000000ull)), e + splat(1.0), e);  // 0.75
    return {fms(m, r, splat(1.0)), srl<48>(bits(r)), E, r, e};
  }
#endif
  const f64x8 m = getmant<kMant1To2, kSignNan>(y);
  const f64x8 r = roundscale<(5 << 4) | kRsNearest | kRsNoInexact>(rcp14(m));
  const f64x8 e = getexp(y);
  const f64x8 E = select(cmp_lt(r, f64(0x3fe8000000000000ull)), e + splat(1.0), e);  // 0.75
  return {fms(m, r, splat(1.0)), srl<48>(bits(r)), E, r, e};
}

// t[k & 15] of a 16-double table: on AVX2 by gathers, which take fewer instructions there than
// the two-register permute.
inline f64x8 table16(const double* t, i64x8 k) {
#if defined(VEKVM_SIMD_AVX2)
  return lookup16(t, k);
#else
  return permute2(load(t), k, load(t + 8));
#endif
}

// The log1p polynomials P(u) of the kernels above (log1p(u) = u + u^2 P(u)), for the families
// that run the same schemes on other arguments (Log1p): the 32f A24 one, c3 + c4 u + c5 u^2;
// the 64f A50/A53 one, c2 + ... + c9 u^7; the 64f A26 one, c2 + ... + c5 u^3 (u2 = u * u).
inline f32x16 poly_32f(f32x16 u) {
  // -0.2500615, 0.33338255, -0.5
  return fma(fma(f32(0xbe800810u), u, f32(0x3eaab11eu)), u, f32(0xbf000000u));
}
inline f64x8 poly9_64f(f64x8 u, f64x8 u2, f64x8 u4) {
  // 0.11135561406034511, -0.125220000081181, 0.14285690939597326, -0.16666650546695666
  const f64x8 hi4 = fma(fma(f64(0x3fbc81cd309d7c70ull), u, f64(0xbfc007357e93af62ull)), u2,
                        fma(f64(0x3fc249229cee81efull), u, f64(0xbfc55553fb28db06ull)));
  // 0.20000000009280938, -0.2500000000437373, 0.33333333333332005, -0.4999999999999968
  const f64x8 lo4 = fma(fma(f64(0x3fc9999999cc9f5cull), u, f64(0xbfd00000000c05bdull)), u2,
                        fma(f64(0x3fd5555555555466ull), u, f64(0xbfdfffffffffffc6ull)));
  return fma(hi4, u4, lo4);
}
inline f64x8 poly9_64f(f64x8 u, f64x8 u2) { return poly9_64f(u, u2, u2 * u2); }
inline f64x8 poly5_64f(f64x8 u, f64x8 u2) {
  // 0.20024438577708045, -0.2502036072575226, 0.33333322249022734, -0.4999999502783749
  return fma(fma(f64(0x3fc9a19ba80f61abull), u, f64(0xbfd00355fda0c953ull)), u2,
             fma(f64(0x3fd55554de51032aull), u, f64(0xbfdfffffca9c9fafull)));
}

}  // namespace reciprocalTableLog
}  // namespace vekvm
