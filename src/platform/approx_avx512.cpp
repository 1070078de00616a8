// The approximations that the target processor provides in hardware and this one does not:
// computed so that they meet the stated bounds, with no flags and in a fixed rounding.
#include "platform/simd.h"

#if defined(VEKVM_SIMD_AVX512)
namespace vekvm {

f32x16 rsqrt28(f32x16 a) {
  // In double the square root and the quotient add about 2^-52 relative error; the one
  // rounding to float is the only one that shows.
  // The widening runs with exceptions suppressed: a signalling NaN or a subnormal raises nothing.
  f64x8 lo = rsqrt28(f64x8{_mm512_cvt_roundps_pd(_mm512_castps512_ps256(a.v), _MM_FROUND_NO_EXC)});
  f64x8 hi = rsqrt28(f64x8{_mm512_cvt_roundps_pd(
      _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(a.v), 1)), _MM_FROUND_NO_EXC)});
  return combine(cvt_f32_r<kNearest>(lo), cvt_f32_r<kNearest>(hi));
}

namespace {

// 2^r on [-1/2, 1/2] by the Taylor series of e^(r ln 2) to degree 10: truncation error below
// 2^-37 relative, far inside the 2^-24 left after the final rounding to float.
f64x8 exp2Reduced(f64x8 r) {
  f64x8 p = f64(0x3e3e4cf5158b8ecaull);            // 7.054911620801123e-09: ln2^10/10!
  p = fma_r<kNearest>(p, r, f64(0x3e7b5253d395e7c4ull));  // 1.01780860092397e-07: ln2^9/9!
  p = fma_r<kNearest>(p, r, f64(0x3eb62c0223a5c824ull));  // 1.321548679014431e-06: ln2^8/8!
  p = fma_r<kNearest>(p, r, f64(0x3eeffcbfc588b0c7ull));  // 1.5252733804059841e-05: ln2^7/7!
  p = fma_r<kNearest>(p, r, f64(0x3f2430912f86c787ull));  // 0.0001540353039338161: ln2^6/6!
  p = fma_r<kNearest>(p, r, f64(0x3f55d87fe78a6731ull));  // 0.0013333558146428443: ln2^5/5!
  p = fma_r<kNearest>(p, r, f64(0x3f83b2ab6fba4e77ull));  // 0.009618129107628477: ln2^4/4!
  p = fma_r<kNearest>(p, r, f64(0x3fac6b08d704a0c0ull));  // 0.05550410866482158: ln2^3/3!
  p = fma_r<kNearest>(p, r, f64(0x3fcebfbdff82c58full));  // 0.24022650695910072: ln2^2/2!
  p = fma_r<kNearest>(p, r, f64(0x3fe62e42fefa39efull));  // 0.6931471805599453: ln2
  return fma_r<kNearest>(p, r, f64(0x3ff0000000000000ull));
}

f32x8 exp2Half(f64x8 x) {
  // x is finite or infinite here, never NaN (NaN lanes were replaced). Clamp so that the
  // reduction stays finite: below
  // -150 the result is 0 either way, above 129 it is +Inf either way.
  f64x8 xc = min(max(x, f64(0xc062c00000000000ull) /* -150 */), f64(0x4060200000000000ull) /* 129 */);
  f64x8 n = roundscale<kRsNearest | kRsNoInexact>(xc);
  f64x8 r = sub_r<kNearest>(xc, n);  // exact
  f64x8 y = {_mm512_scalef_round_pd(exp2Reduced(r).v, n.v, kNearest)};
  return cvt_f32_r<kNearest>(y);
}

}  // namespace

f32x16 exp2_23(f32x16 a) {
  // Classified on the bit patterns, so that nothing raises a flag: subnormal arguments count as
  // zero (the result is then exactly 1), and NaN lanes compute on zero and are replaced below.
  __m512i mag = _mm512_and_si512(bits(a).v, _mm512_set1_epi32(0x7fffffff));
  mask16 tiny = _mm512_cmplt_epu32_mask(mag, _mm512_set1_epi32(0x00800000));
  mask16 nan = _mm512_cmpgt_epu32_mask(mag, _mm512_set1_epi32(0x7f800000));
  f32x16 x = select(mask16(tiny | nan), f32(0), a);
  f32x16 y = combine(exp2Half(cvt_lo_f64(x)), exp2Half(cvt_hi_f64(x)));
  // Results below the smallest normal float come out as +0 (x < -126).
  y = select(cmp_lt(x, f32(0xc2fc0000u) /* -126 */), f32(0), y);
  // A NaN comes back quiet, payload kept.
  return select(nan, a | f32(0x00400000u), y);
}

}  // namespace vekvm
#endif
