// Abs of complex elements: the magnitude schemes and the special-element test, shared by the
// complex Abs kernels and the Hypot kernels (which compute the same schemes on two arrays, with
// (re, im) = (src2, src1)).
//
// Magnitude of (re, im) per scheme:
//   kPlain        s = fma(re, re, im*im), y ~ 1/sqrt(s) (28-bit), result s*y;
//   kNewton       the same r = s*y corrected by one Newton step: r + (s - r^2) * y/2;
//   kCompensated  s with its error s_lo from exact products and a two-sum, then the Newton step
//                 on s + s_lo;
//   kZeroGuarded  s*y with y = 0 where s = 0 (two zeros give +0 rather than 0 * Inf).
//
// Special-element test:
//
// t = max(getexp(im), getexp(re)); the vector maximum returns its second operand when either
// is a NaN, so a NaN imaginary part yields getexp(re). The element is special when |t|, as an
// integer bit pattern, is at least 63.0f (511.0 for doubles): the larger part has an exponent
// of +-63 (+-511) or beyond (both parts zero included: getexp(0) = -Inf), a part is infinite,
// or the real part is a NaN. A NaN imaginary part beside an ordinary real part stays on the
// vector path, which gives a quiet NaN.
#pragma once
#include "platform/simd.h"

namespace vekvm {

enum class MagnitudeScheme { kPlain, kNewton, kCompensated, kZeroGuarded };

template <class V> struct MagnitudeLane;
template <> struct MagnitudeLane<f32x16> { using type = float; };
template <> struct MagnitudeLane<f64x8> { using type = double; };

template <MagnitudeScheme S, class V>
inline V magnitude(V re, V im) {
  using T = typename MagnitudeLane<V>::type;
  const V half = splat(T(0.5));
  if constexpr (S == MagnitudeScheme::kCompensated) {
    const V P = re * re;
    const V Q = im * im;
    const V Pe = fms(re, re, P);
    const V Qe = fms(im, im, Q);
    const V s = Q + P;
    const V e = min(Q, P) - (s - max(Q, P));
    const V sLo = e + (Qe + Pe);
    const V y = rsqrt28(s);
    const V r = s * y;
    const V d = fnma(r, r, s) + sLo;
    return fma(d, half * y, r);
  } else {
    const V s = fma(re, re, im * im);
    V y = rsqrt28(s);
    if constexpr (S == MagnitudeScheme::kZeroGuarded) {
      const V zero = splat(T(0));
      y = select(cmp_eq(s, zero), zero, y);
    }
    const V r = s * y;
    if constexpr (S == MagnitudeScheme::kNewton) {
      const V d = fnma(r, r, s);
      return fma(d, half * y, r);
    }
    return r;
  }
}

inline mask16 absSpecialLanes(f32x16 re, f32x16 im) {
#if defined(VEKVM_SIMD_AVX2)
  // getexp grows with the magnitude, so t is getexp of the larger magnitude (of |re| alone
  // when im is a NaN), and |t| >= 63 says that magnitude lies outside [2^-62, 2^63) or is a
  // NaN: the same test on the magnitudes' bit patterns m, as integers, special when m less the
  // pattern of 2^-62 is negative or not below the width of the range (a NaN re is above it).
  // First the common case, every magnitude in [2^-62, 2^63), where no lane is special:
  // 2^-62, 9.223371487098962e+18
  if (all_magnitudes_within<0x20800000, 0x5effffff>(re, im)) [[likely]] return 0;
  const i32x16 mag = i32(0x7fffffff);
  const i32x16 ar = bits(re) & mag, ai = bits(im) & mag;
  const i32x16 m = umax(ar, andnot(cmp_gt_lanes(ai, i32(0x7f800000)), ai)) - i32(0x20800000);  // 2^-62
  const i32x16 span = i32(int32_t(0x5f000000u - 0x20800000u - 1u));  // 2^63, 2^-62
  return mask16(sign_mask(m | cmp_gt_lanes(m, span)));
#endif
  const f32x16 t = max(getexp(im), getexp(re));
  return cmp_uge(bits(abs(t)), i32(0x427c0000));  // 63.0f
}
inline mask8 absSpecialLanes(f64x8 re, f64x8 im) {
#if defined(VEKVM_SIMD_AVX2)
  // As in single precision, on the upper words as 32-bit lanes (the odd ones): fields in
  // [1, 2046], special for a larger field m outside [1023 - 510, 1023 + 510]. First the common
  // case, every field in [513, 1533], where no lane is special:
  // upper words of 2^-510, 6.703900768300783e+153
  if (all_upper_words_within<0x20100000, 0x5fdfffff>(re, im, re, im)) [[likely]] return 0;
  const i32x16 fr = srl<20>(as_i32(bits(re))) & i32(0x7ff), fi = srl<20>(as_i32(bits(im))) & i32(0x7ff);
  const i32x16 one = i32(1);
  if (extract_bits(cmp_ugt(umax(fr - one, fi - one), i32(2045)), 0xaaaau) == 0) [[likely]]
    return mask8(extract_bits(cmp_ugt(max(fr, fi) - i32(513), i32(1020)), 0xaaaau));
#endif
  const f64x8 t = max(getexp(im), getexp(re));
  return cmp_uge(bits(abs(t)), i64(0x407ff00000000000ll));  // 511.0
}

}  // namespace vekvm
