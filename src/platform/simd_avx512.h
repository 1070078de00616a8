// AVX-512 backend of the platform layer (F, CD, DQ, BW, VL; AVX2, FMA, BMI2).
//
// Conventions: arithmetic without a suffix rounds in the caller's mode (MXCSR) and raises its
// flags; `*_r<R>` operations use their own rounding R with all exceptions suppressed. Masks are
// plain integers, one bit per lane, lane 0 in bit 0. min/max keep the x86 rule: the second
// operand is returned when either operand is a NaN (and for +-0 pairs).
#pragma once
#include <immintrin.h>

#include <cstdint>
#include <cstring>

namespace vekvm {

// ---- types -------------------------------------------------------------------------------------
struct f32x16 { __m512 v; };
struct f64x8 { __m512d v; };
struct i32x16 { __m512i v; };
struct i64x8 { __m512i v; };
struct f32x8 { __m256 v; };
struct f64x4 { __m256d v; };
struct i32x8 { __m256i v; };
struct f32x4 { __m128 v; };
struct f64x2 { __m128d v; };
using mask16 = uint16_t;
using mask8 = uint8_t;

// Rounding controls of the `*_r` operations (exceptions suppressed).
enum Rnd : int {
  kNearest = _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC,
  kDown = _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC,
  kUp = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC,
  kZero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC,
};

// ---- constants and bit views -------------------------------------------------------------------
inline f32x16 f32(uint32_t bits) { return {_mm512_castsi512_ps(_mm512_set1_epi32(int(bits)))}; }
inline f64x8 f64(uint64_t bits) { return {_mm512_castsi512_pd(_mm512_set1_epi64(int64_t(bits)))}; }
inline f32x8 f32x8c(uint32_t bits) { return {_mm256_castsi256_ps(_mm256_set1_epi32(int(bits)))}; }
inline f64x4 f64x4c(uint64_t bits) { return {_mm256_castsi256_pd(_mm256_set1_epi64x(int64_t(bits)))}; }
inline f32x16 splat(float x) { return {_mm512_set1_ps(x)}; }
inline f64x8 splat(double x) { return {_mm512_set1_pd(x)}; }
inline i32x16 i32(int32_t x) { return {_mm512_set1_epi32(x)}; }
inline i64x8 i64(int64_t x) { return {_mm512_set1_epi64(x)}; }
inline i32x8 i32x8c(int32_t x) { return {_mm256_set1_epi32(x)}; }

inline i32x16 bits(f32x16 a) { return {_mm512_castps_si512(a.v)}; }
inline i64x8 bits(f64x8 a) { return {_mm512_castpd_si512(a.v)}; }
inline f32x16 from_bits(i32x16 a) { return {_mm512_castsi512_ps(a.v)}; }
inline f64x8 from_bits(i64x8 a) { return {_mm512_castsi512_pd(a.v)}; }
inline i64x8 as_i64(i32x16 a) { return {a.v}; }
inline i32x16 as_i32(i64x8 a) { return {a.v}; }

// ---- loads and stores (unaligned; masked forms never touch memory of dead lanes) ---------------
inline f32x16 load(const float* p) { return {_mm512_loadu_ps(p)}; }
inline f64x8 load(const double* p) { return {_mm512_loadu_pd(p)}; }
inline void store(float* p, f32x16 a) { _mm512_storeu_ps(p, a.v); }
inline void store(double* p, f64x8 a) { _mm512_storeu_pd(p, a.v); }
inline f32x16 mask_load(f32x16 fill, mask16 m, const float* p) {
  return {_mm512_mask_loadu_ps(fill.v, m, p)};
}
inline f64x8 mask_load(f64x8 fill, mask8 m, const double* p) {
  return {_mm512_mask_loadu_pd(fill.v, m, p)};
}
inline void mask_store(float* p, mask16 m, f32x16 a) { _mm512_mask_storeu_ps(p, m, a.v); }
inline void mask_store(double* p, mask8 m, f64x8 a) { _mm512_mask_storeu_pd(p, m, a.v); }
inline i32x16 load_i32(const int32_t* p) { return {_mm512_loadu_si512(p)}; }
inline i64x8 load_i64(const int64_t* p) { return {_mm512_loadu_si512(p)}; }
inline f32x8 load(const float* p, f32x8*) { return {_mm256_loadu_ps(p)}; }

// The first n lanes (0 <= n <= lanes) from memory, the others `fill`.
inline mask16 first_lanes16(int n) { return mask16(n >= 16 ? 0xffff : (1u << n) - 1); }
inline mask8 first_lanes8(int n) { return mask8(n >= 8 ? 0xff : (1u << n) - 1); }

// ---- arithmetic in the caller's rounding mode ----------------------------------------------------
#define VEKVM_BINOPS(T, S)                                                               \
  inline T operator+(T a, T b) { return {_mm512_add_##S(a.v, b.v)}; }                   \
  inline T operator-(T a, T b) { return {_mm512_sub_##S(a.v, b.v)}; }                   \
  inline T operator*(T a, T b) { return {_mm512_mul_##S(a.v, b.v)}; }                   \
  inline T operator/(T a, T b) { return {_mm512_div_##S(a.v, b.v)}; }                   \
  inline T fma(T a, T b, T c) { return {_mm512_fmadd_##S(a.v, b.v, c.v)}; }             \
  inline T fms(T a, T b, T c) { return {_mm512_fmsub_##S(a.v, b.v, c.v)}; }             \
  inline T fnma(T a, T b, T c) { return {_mm512_fnmadd_##S(a.v, b.v, c.v)}; }           \
  inline T fnms(T a, T b, T c) { return {_mm512_fnmsub_##S(a.v, b.v, c.v)}; }           \
  inline T sqrt(T a) { return {_mm512_sqrt_##S(a.v)}; }                                 \
  inline T min(T a, T b) { return {_mm512_min_##S(a.v, b.v)}; }                         \
  inline T max(T a, T b) { return {_mm512_max_##S(a.v, b.v)}; }                         \
  template <int R> inline T add_r(T a, T b) { return {_mm512_add_round_##S(a.v, b.v, R)}; } \
  template <int R> inline T sub_r(T a, T b) { return {_mm512_sub_round_##S(a.v, b.v, R)}; } \
  template <int R> inline T mul_r(T a, T b) { return {_mm512_mul_round_##S(a.v, b.v, R)}; } \
  template <int R> inline T div_r(T a, T b) { return {_mm512_div_round_##S(a.v, b.v, R)}; } \
  template <int R> inline T sqrt_r(T a) { return {_mm512_sqrt_round_##S(a.v, R)}; }     \
  template <int R> inline T fma_r(T a, T b, T c) {                                       \
    return {_mm512_fmadd_round_##S(a.v, b.v, c.v, R)};                                   \
  }                                                                                      \
  template <int R> inline T fms_r(T a, T b, T c) {                                       \
    return {_mm512_fmsub_round_##S(a.v, b.v, c.v, R)};                                   \
  }                                                                                      \
  template <int R> inline T fnma_r(T a, T b, T c) {                                      \
    return {_mm512_fnmadd_round_##S(a.v, b.v, c.v, R)};                                  \
  }
VEKVM_BINOPS(f32x16, ps)
VEKVM_BINOPS(f64x8, pd)
#undef VEKVM_BINOPS

#define VEKVM_BINOPS256(T, S)                                                            \
  inline T operator+(T a, T b) { return {_mm256_add_##S(a.v, b.v)}; }                   \
  inline T operator-(T a, T b) { return {_mm256_sub_##S(a.v, b.v)}; }                   \
  inline T operator*(T a, T b) { return {_mm256_mul_##S(a.v, b.v)}; }                   \
  inline T operator/(T a, T b) { return {_mm256_div_##S(a.v, b.v)}; }                   \
  inline T fma(T a, T b, T c) { return {_mm256_fmadd_##S(a.v, b.v, c.v)}; }             \
  inline T fms(T a, T b, T c) { return {_mm256_fmsub_##S(a.v, b.v, c.v)}; }             \
  inline T fnma(T a, T b, T c) { return {_mm256_fnmadd_##S(a.v, b.v, c.v)}; }           \
  inline T min(T a, T b) { return {_mm256_min_##S(a.v, b.v)}; }                         \
  inline T max(T a, T b) { return {_mm256_max_##S(a.v, b.v)}; }
VEKVM_BINOPS256(f32x8, ps)
VEKVM_BINOPS256(f64x4, pd)
#undef VEKVM_BINOPS256

inline f32x16 operator-(f32x16 a) { return from_bits(i32x16{_mm512_xor_si512(bits(a).v, _mm512_set1_epi32(int(0x80000000u)))}); }
inline f64x8 operator-(f64x8 a) { return from_bits(i64x8{_mm512_xor_si512(bits(a).v, _mm512_set1_epi64(int64_t(0x8000000000000000ull)))}); }

// ---- sign and bitwise operations on floats (exact, no flags) -----------------------------------
inline f32x16 abs(f32x16 a) { return from_bits(i32x16{_mm512_and_si512(bits(a).v, _mm512_set1_epi32(0x7fffffff))}); }
inline f64x8 abs(f64x8 a) { return from_bits(i64x8{_mm512_and_si512(bits(a).v, _mm512_set1_epi64(0x7fffffffffffffff))}); }
#define VEKVM_FBITS(T, I)                                                                        \
  inline T operator&(T a, T b) { return from_bits(I{_mm512_and_si512(bits(a).v, bits(b).v)}); } \
  inline T operator|(T a, T b) { return from_bits(I{_mm512_or_si512(bits(a).v, bits(b).v)}); }  \
  inline T operator^(T a, T b) { return from_bits(I{_mm512_xor_si512(bits(a).v, bits(b).v)}); } \
  inline T andnot(T a, T b) { return from_bits(I{_mm512_andnot_si512(bits(a).v, bits(b).v)}); }
VEKVM_FBITS(f32x16, i32x16)
VEKVM_FBITS(f64x8, i64x8)
#undef VEKVM_FBITS
// The sign bit of a (all other bits zero).
inline f32x16 sign_of(f32x16 a) { return a & f32(0x80000000u); }
inline f64x8 sign_of(f64x8 a) { return a & f64(0x8000000000000000ull); }

// ---- compares (predicates of the x86 compare; ordered predicates are false on NaN) -------------
template <int P> inline mask16 cmp(f32x16 a, f32x16 b) { return _mm512_cmp_ps_mask(a.v, b.v, P); }
template <int P> inline mask8 cmp(f64x8 a, f64x8 b) { return _mm512_cmp_pd_mask(a.v, b.v, P); }
#define VEKVM_CMPS(T, M)                                                                 \
  inline M cmp_eq(T a, T b) { return cmp<_CMP_EQ_OQ>(a, b); }                           \
  inline M cmp_neq(T a, T b) { return cmp<_CMP_NEQ_UQ>(a, b); }                         \
  inline M cmp_lt(T a, T b) { return cmp<_CMP_LT_OQ>(a, b); }                           \
  inline M cmp_le(T a, T b) { return cmp<_CMP_LE_OQ>(a, b); }                           \
  inline M cmp_gt(T a, T b) { return cmp<_CMP_GT_OQ>(a, b); }                           \
  inline M cmp_ge(T a, T b) { return cmp<_CMP_GE_OQ>(a, b); }                           \
  inline M cmp_nlt(T a, T b) { return cmp<_CMP_NLT_UQ>(a, b); }                         \
  inline M cmp_nle(T a, T b) { return cmp<_CMP_NLE_UQ>(a, b); }                         \
  inline M cmp_unord(T a, T b) { return cmp<_CMP_UNORD_Q>(a, b); }                      \
  inline M cmp_ord(T a, T b) { return cmp<_CMP_ORD_Q>(a, b); }                          \
  inline M is_nan(T a) { return cmp<_CMP_UNORD_Q>(a, a); }
VEKVM_CMPS(f32x16, mask16)
VEKVM_CMPS(f64x8, mask8)
#undef VEKVM_CMPS

// Classification without arithmetic (no flags, independent of DAZ).
inline mask16 is_inf_or_nan(f32x16 a) {
  return _mm512_cmpeq_epi32_mask(_mm512_and_si512(bits(a).v, _mm512_set1_epi32(0x7f800000)),
                                 _mm512_set1_epi32(0x7f800000));
}
inline mask8 is_inf_or_nan(f64x8 a) {
  return _mm512_cmpeq_epi64_mask(_mm512_and_si512(bits(a).v, _mm512_set1_epi64(0x7ff0000000000000)),
                                 _mm512_set1_epi64(0x7ff0000000000000));
}

// ---- selection -----------------------------------------------------------------------------------
// m ? a : b, lane by lane.
inline f32x16 select(mask16 m, f32x16 a, f32x16 b) { return {_mm512_mask_blend_ps(m, b.v, a.v)}; }
inline f64x8 select(mask8 m, f64x8 a, f64x8 b) { return {_mm512_mask_blend_pd(m, b.v, a.v)}; }
inline i32x16 select(mask16 m, i32x16 a, i32x16 b) { return {_mm512_mask_blend_epi32(m, b.v, a.v)}; }
inline i64x8 select(mask8 m, i64x8 a, i64x8 b) { return {_mm512_mask_blend_epi64(m, b.v, a.v)}; }

// ---- exponent and mantissa operations --------------------------------------------------------------
// getexp: floor(log2|x|) as a float; -Inf for +-0, +Inf for +-Inf, NaN for NaN.
inline f32x16 getexp(f32x16 a) { return {_mm512_getexp_ps(a.v)}; }
inline f64x8 getexp(f64x8 a) { return {_mm512_getexp_pd(a.v)}; }

// getmant<Interval, Sign>: the significand normalised into an interval, with a sign control.
enum MantInterval : int { kMant1To2 = 0, kMantHalfTo2 = 1, kMantHalfTo1 = 2, kMant3q4To3h2 = 3 };
enum MantSign : int { kSignSrc = 0, kSignZero = 1, kSignNan = 2 };
template <int I, int S>
inline f32x16 getmant(f32x16 a) {
  f32x16 r = {_mm512_getmant_ps(a.v, _MM_MANTISSA_NORM_ENUM(I), _MM_MANTISSA_SIGN_ENUM(S))};
  if constexpr (S == kSignNan) {
    // Every negative number gives the default NaN under this control. The instruction itself
    // returns -1 for -0, and so for a negative subnormal under denormals-are-zero: every pattern
    // from -0 to -Inf (the negative non-NaNs) is replaced.
    mask16 neg = _mm512_cmpge_epu32_mask(bits(a).v, _mm512_set1_epi32(int(0x80000000u))) &
                 _mm512_cmple_epu32_mask(bits(a).v, _mm512_set1_epi32(int(0xff800000u)));
    r = select(neg, f32(0xffc00000u), r);
  }
  return r;
}
template <int I, int S>
inline f64x8 getmant(f64x8 a) {
  f64x8 r = {_mm512_getmant_pd(a.v, _MM_MANTISSA_NORM_ENUM(I), _MM_MANTISSA_SIGN_ENUM(S))};
  if constexpr (S == kSignNan) {
    mask8 neg = _mm512_cmpge_epu64_mask(bits(a).v, _mm512_set1_epi64(int64_t(0x8000000000000000ull))) &
                _mm512_cmple_epu64_mask(bits(a).v, _mm512_set1_epi64(int64_t(0xfff0000000000000ull)));
    r = select(neg, f64(0xfff8000000000000ull), r);
  }
  return r;
}

// scale: a * 2^floor(e). A NaN in either operand always gives a NaN (a's, else e's, quieted):
// the instruction alone gives +-Inf or 0 for a NaN a with an infinite e. The NaN lanes are found
// on the bit patterns and recomputed by an addition under their own mask only, so the other
// lanes raise no flag beyond those of the scaling itself.
namespace avx512_detail {
inline mask16 nanLanes(f32x16 a, f32x16 e) {
  const __m512i abs = _mm512_set1_epi32(0x7fffffff), inf = _mm512_set1_epi32(0x7f800000);
  return _mm512_cmpgt_epu32_mask(_mm512_and_si512(bits(a).v, abs), inf) |
         _mm512_cmpgt_epu32_mask(_mm512_and_si512(bits(e).v, abs), inf);
}
inline mask8 nanLanes(f64x8 a, f64x8 e) {
  const __m512i abs = _mm512_set1_epi64(0x7fffffffffffffff), inf = _mm512_set1_epi64(0x7ff0000000000000);
  return _mm512_cmpgt_epu64_mask(_mm512_and_si512(bits(a).v, abs), inf) |
         _mm512_cmpgt_epu64_mask(_mm512_and_si512(bits(e).v, abs), inf);
}
}  // namespace avx512_detail
inline f32x16 scale(f32x16 a, f32x16 e) {
  f32x16 r = {_mm512_scalef_ps(a.v, e.v)};
  return {_mm512_mask_add_ps(r.v, avx512_detail::nanLanes(a, e), a.v, e.v)};
}
inline f64x8 scale(f64x8 a, f64x8 e) {
  f64x8 r = {_mm512_scalef_pd(a.v, e.v)};
  return {_mm512_mask_add_pd(r.v, avx512_detail::nanLanes(a, e), a.v, e.v)};
}

// roundscale<Imm>: round to 2^-M multiples (M = Imm >> 4); Imm & 3 the direction, bit 2 the
// caller's mode instead, bit 3 suppresses inexact.
template <int Imm> inline f32x16 roundscale(f32x16 a) { return {_mm512_roundscale_ps(a.v, Imm)}; }
template <int Imm> inline f64x8 roundscale(f64x8 a) { return {_mm512_roundscale_pd(a.v, Imm)}; }
inline constexpr int kRsNearest = 0x00, kRsDown = 0x01, kRsUp = 0x02, kRsZero = 0x03,
                     kRsCurrent = 0x04, kRsNoInexact = 0x08;

// ---- approximations --------------------------------------------------------------------------------
// 14-bit reciprocal and reciprocal square root (relative error below 2^-14).
inline f32x16 rcp14(f32x16 a) { return {_mm512_rcp14_ps(a.v)}; }
inline f64x8 rcp14(f64x8 a) { return {_mm512_rcp14_pd(a.v)}; }
inline f32x16 rsqrt14(f32x16 a) { return {_mm512_rsqrt14_ps(a.v)}; }
inline f64x8 rsqrt14(f64x8 a) { return {_mm512_rsqrt14_pd(a.v)}; }

// 28-bit reciprocal: relative error below 2^-28 before the final rounding (here none at all:
// the quotient is rounded once, to nearest), rcp28(1) = 1, +-0 -> +-Inf, +-Inf -> +-0, NaN quiet.
// No flags are raised and the caller's rounding mode does not apply.
inline f32x16 rcp28(f32x16 a) { return div_r<kNearest>(splat(1.0f), a); }
inline f64x8 rcp28(f64x8 a) { return div_r<kNearest>(splat(1.0), a); }

// 28-bit reciprocal square root: +-0 -> +-Inf, +Inf -> +0, negative (and -Inf) -> the default
// NaN, NaN quiet. Single precision is computed in double and rounded once; double with one
// rounded square root and one rounded quotient, about 2^-52 relative.
inline f64x8 rsqrt28(f64x8 a) { return div_r<kNearest>(splat(1.0), sqrt_r<kNearest>(a)); }
f32x16 rsqrt28(f32x16 a);

// Base-2 exponential of single-precision x: relative error below 2^-23; subnormal arguments
// count as zero; results below the smallest normal float are +0; +Inf -> +Inf, -Inf -> +0,
// NaN quiet. No flags are raised.
f32x16 exp2_23(f32x16 a);

// ---- conversions -----------------------------------------------------------------------------------
inline f64x8 cvt_lo_f64(f32x16 a) { return {_mm512_cvtps_pd(_mm512_castps512_ps256(a.v))}; }
inline f64x8 cvt_hi_f64(f32x16 a) {
  return {_mm512_cvtps_pd(_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a.v), 1)))};
}
inline f64x8 cvt_f64(f32x8 a) { return {_mm512_cvtps_pd(a.v)}; }
inline f32x8 cvt_f32(f64x8 a) { return {_mm512_cvtpd_ps(a.v)}; }
template <int R> inline f32x8 cvt_f32_r(f64x8 a) { return {_mm512_cvt_roundpd_ps(a.v, R)}; }
inline f32x16 combine(f32x8 lo, f32x8 hi) {
  return {_mm512_castpd_ps(_mm512_insertf64x4(_mm512_castps_pd(_mm512_castps256_ps512(lo.v)),
                                              _mm256_castps_pd(hi.v), 1))};
}
inline f32x8 lo_half(f32x16 a) { return {_mm512_castps512_ps256(a.v)}; }
inline f32x8 hi_half(f32x16 a) {
  return {_mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a.v), 1))};
}
inline f64x4 lo_half(f64x8 a) { return {_mm512_castpd512_pd256(a.v)}; }
inline f64x4 hi_half(f64x8 a) { return {_mm512_extractf64x4_pd(a.v, 1)}; }
inline f64x8 combine(f64x4 lo, f64x4 hi) {
  return {_mm512_insertf64x4(_mm512_castpd256_pd512(lo.v), hi.v, 1)};
}
// float <-> int32 (cvt: caller's rounding; cvtt: truncation)
inline i32x16 cvt_i32(f32x16 a) { return {_mm512_cvtps_epi32(a.v)}; }
inline i32x16 cvtt_i32(f32x16 a) { return {_mm512_cvttps_epi32(a.v)}; }
inline f32x16 cvt_f32(i32x16 a) { return {_mm512_cvtepi32_ps(a.v)}; }
inline i32x8 cvt_i32(f64x8 a) { return {_mm512_cvtpd_epi32(a.v)}; }
inline i32x8 cvtt_i32(f64x8 a) { return {_mm512_cvttpd_epi32(a.v)}; }
inline f64x8 cvt_f64(i32x8 a) { return {_mm512_cvtepi32_pd(a.v)}; }
inline i64x8 cvt_i64(f64x8 a) { return {_mm512_cvtpd_epi64(a.v)}; }
inline i64x8 cvtt_i64(f64x8 a) { return {_mm512_cvttpd_epi64(a.v)}; }
inline f64x8 cvt_f64(i64x8 a) { return {_mm512_cvtepi64_pd(a.v)}; }

// ---- integer lane operations -----------------------------------------------------------------------
#define VEKVM_IOPS(T, W)                                                                  \
  inline T operator+(T a, T b) { return {_mm512_add_epi##W(a.v, b.v)}; }                  \
  inline T operator-(T a, T b) { return {_mm512_sub_epi##W(a.v, b.v)}; }                  \
  inline T operator&(T a, T b) { return {_mm512_and_si512(a.v, b.v)}; }                   \
  inline T operator|(T a, T b) { return {_mm512_or_si512(a.v, b.v)}; }                    \
  inline T operator^(T a, T b) { return {_mm512_xor_si512(a.v, b.v)}; }                   \
  inline T andnot(T a, T b) { return {_mm512_andnot_si512(a.v, b.v)}; }                   \
  template <int N> inline T sll(T a) { return {_mm512_slli_epi##W(a.v, N)}; }             \
  template <int N> inline T srl(T a) { return {_mm512_srli_epi##W(a.v, N)}; }             \
  template <int N> inline T sra(T a) { return {_mm512_srai_epi##W(a.v, N)}; }             \
  inline T sllv(T a, T n) { return {_mm512_sllv_epi##W(a.v, n.v)}; }                      \
  inline T srlv(T a, T n) { return {_mm512_srlv_epi##W(a.v, n.v)}; }                      \
  inline T srav(T a, T n) { return {_mm512_srav_epi##W(a.v, n.v)}; }                      \
  inline T min(T a, T b) { return {_mm512_min_epi##W(a.v, b.v)}; }                        \
  inline T max(T a, T b) { return {_mm512_max_epi##W(a.v, b.v)}; }                        \
  inline T umin(T a, T b) { return {_mm512_min_epu##W(a.v, b.v)}; }                       \
  inline T umax(T a, T b) { return {_mm512_max_epu##W(a.v, b.v)}; }                       \
  inline T mullo(T a, T b) { return {_mm512_mullo_epi##W(a.v, b.v)}; }                    \
  inline auto cmp_eq(T a, T b) { return _mm512_cmpeq_epi##W##_mask(a.v, b.v); }           \
  inline auto cmp_gt(T a, T b) { return _mm512_cmpgt_epi##W##_mask(a.v, b.v); }           \
  inline auto cmp_lt(T a, T b) { return _mm512_cmplt_epi##W##_mask(a.v, b.v); }           \
  inline auto cmp_ugt(T a, T b) { return _mm512_cmpgt_epu##W##_mask(a.v, b.v); }          \
  inline auto cmp_uge(T a, T b) { return _mm512_cmpge_epu##W##_mask(a.v, b.v); }          \
  inline auto cmp_ult(T a, T b) { return _mm512_cmplt_epu##W##_mask(a.v, b.v); }
VEKVM_IOPS(i32x16, 32)
VEKVM_IOPS(i64x8, 64)
#undef VEKVM_IOPS

// ---- permutes and register tables ------------------------------------------------------------------
// table[idx & 15] (16 floats) / table[idx & 7] (8 doubles): a table held in one register.
inline f32x16 permute(f32x16 table, i32x16 idx) { return {_mm512_permutexvar_ps(idx.v, table.v)}; }
inline f64x8 permute(f64x8 table, i64x8 idx) { return {_mm512_permutexvar_pd(idx.v, table.v)}; }
// (lo, hi)[idx & 31] (32 floats) / (lo, hi)[idx & 15] (16 doubles): a table in two registers.
inline f32x16 permute2(f32x16 lo, i32x16 idx, f32x16 hi) {
  return {_mm512_permutex2var_ps(lo.v, idx.v, hi.v)};
}
inline f64x8 permute2(f64x8 lo, i64x8 idx, f64x8 hi) {
  return {_mm512_permutex2var_pd(lo.v, idx.v, hi.v)};
}
inline i32x16 permute(i32x16 table, i32x16 idx) { return {_mm512_permutexvar_epi32(idx.v, table.v)}; }
// Lane shuffles within 128-bit lanes (complex pairs): imm as for shufps / shufpd.
template <int Imm> inline f32x16 shuffle(f32x16 a, f32x16 b) { return {_mm512_shuffle_ps(a.v, b.v, Imm)}; }
template <int Imm> inline f64x8 shuffle(f64x8 a, f64x8 b) { return {_mm512_shuffle_pd(a.v, b.v, Imm)}; }
// Swap the two floats of every pair / the two doubles of every pair.
inline f32x16 swap_pairs(f32x16 a) { return {_mm512_permute_ps(a.v, 0xb1)}; }
inline f64x8 swap_pairs(f64x8 a) { return {_mm512_permute_pd(a.v, 0x55)}; }
// Even lanes (real parts) and odd lanes (imaginary parts) duplicated.
inline f32x16 dup_even(f32x16 a) { return {_mm512_moveldup_ps(a.v)}; }
inline f32x16 dup_odd(f32x16 a) { return {_mm512_movehdup_ps(a.v)}; }
inline f64x8 dup_even(f64x8 a) { return {_mm512_movedup_pd(a.v)}; }
inline f64x8 dup_odd(f64x8 a) { return {_mm512_permute_pd(a.v, 0xff)}; }

// ---- gathers -------------------------------------------------------------------------------------
inline f32x16 gather(const float* base, i32x16 idx) { return {_mm512_i32gather_ps(idx.v, base, 4)}; }
inline f64x8 gather(const double* base, i32x8 idx) { return {_mm512_i32gather_pd(idx.v, base, 8)}; }
inline f64x8 gather(const double* base, i64x8 idx) { return {_mm512_i64gather_pd(idx.v, base, 8)}; }
inline i32x16 gather(const int32_t* base, i32x16 idx) { return {_mm512_i32gather_epi32(idx.v, base, 4)}; }
inline i64x8 gather(const int64_t* base, i64x8 idx) { return {_mm512_i64gather_epi64(idx.v, base, 8)}; }

// ---- masks ---------------------------------------------------------------------------------------
inline int popcount(uint32_t m) { return __builtin_popcount(m); }
// The bits of x selected by mask, packed towards bit 0 (BMI2 pext).
inline uint32_t extract_bits(uint32_t x, uint32_t mask) { return _pext_u32(x, mask); }
inline int lowest_lane(uint64_t m) { return __builtin_ctzll(m); }

// ---- barriers on vectors ---------------------------------------------------------------------------
inline f32x16 opaque(f32x16 a) { asm volatile("" : "+v"(a.v)); return a; }
inline f64x8 opaque(f64x8 a) { asm volatile("" : "+v"(a.v)); return a; }
inline i32x16 opaque(i32x16 a) { asm volatile("" : "+v"(a.v)); return a; }
inline i64x8 opaque(i64x8 a) { asm volatile("" : "+v"(a.v)); return a; }
inline void force_eval(f32x16 a) { asm volatile("" : : "v"(a.v)); }
inline void force_eval(f64x8 a) { asm volatile("" : : "v"(a.v)); }

// ---- lane access for scalar finishing (through memory, exact) ----------------------------------------
inline float lane(f32x16 a, int i) { alignas(64) float t[16]; store(t, a); return t[i]; }
inline double lane(f64x8 a, int i) { alignas(64) double t[8]; store(t, a); return t[i]; }

// Vector traits used by the kernel frame.
template <class T> struct VecOf;
template <> struct VecOf<float> { using type = f32x16; using mask = mask16; static constexpr int lanes = 16; };
template <> struct VecOf<double> { using type = f64x8; using mask = mask8; static constexpr int lanes = 8; };

// ---- scalar addition in a fixed rounding, no flags --------------------------------------------
template <int R> inline float add_r(float a, float b) {
  return _mm_cvtss_f32(_mm_add_round_ss(_mm_set_ss(a), _mm_set_ss(b), R));
}
template <int R> inline double add_r(double a, double b) {
  return _mm_cvtsd_f64(_mm_add_round_sd(_mm_set_sd(a), _mm_set_sd(b), R));
}

// ---- scalar fused multiply-add in a fixed rounding, no flags ----------------------------------
template <int R> inline double fma_r(double a, double b, double c) {
  return _mm_cvtsd_f64(_mm_fmadd_round_sd(_mm_set_sd(a), _mm_set_sd(b), _mm_set_sd(c), R));
}

}  // namespace vekvm
