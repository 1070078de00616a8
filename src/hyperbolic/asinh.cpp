// asinh x of 32f and 64f arrays in all six classes: ln(|x| + sqrt(1 + x^2)) with the sign of x.
//
// sqrt(1 + x^2) comes from rsqrt28 with fused corrections (carrying the rounding errors of x^2,
// 1 + x^2 and the product in the A21/A24/A50/A53 classes), z = |x| + sqrt(1 + x^2) is kept as a
// head and a tail, and the logarithm reduces z by rcp28 rounded to a few bits (asinh.h).
// Below a small bound an odd series a + a s sigma(s) serves; from 2^63 (2^511) ln(2|x|) comes
// from ln(|x|/8) + 4 ln2, so x^2 is never needed where it would overflow. Only +-Inf and NaN
// lanes are special, finished inline; no element raises a status.
#include "hyperbolic/asinh.h"

#include <bit>

#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "hyperbolic/asinh_tables.inc"
#undef F
#undef D

namespace {

using hyperbolicLog::Form;

inline f32x16 maxFinite(f32x16) { return f32(0x7f7fffffu); }  // 3.4028235e+38
inline f64x8 maxFinite(f64x8) { return f64(0x7fefffffffffffffull); }  // 1.7976931348623157e+308
inline f32x16 largeBound(f32x16) { return f32(0x5f000000u); }  // 2^63
inline f64x8 largeBound(f64x8) { return f64(0x5fe0000000000000ull); }  // 2^511

// The operand of the square s = x^2, and the tail zlo of the logarithm's argument. Small x
// makes s, its error slo and u^2 of the logarithm of 1 + zlo underflow, which is slow on AVX2.
// In round to nearest none of them moves anything that is kept below the bounds here: such
// lanes are small ones, whose result a + a s sigma(s) is a (for |x| < 2^-27, 2^-13 in 32f, the
// term lies below half an ulp of a), and the logarithm computed beside it is discarded (a tail
// zlo below 2^-511, 2^-63 in 32f, only arises there). They are taken as zero in that mode;
// other modes and backends keep them.
inline f32x16 squareBound(f32x16) { return f32(0x39000000u); }  // 2^-13
inline f64x8 squareBound(f64x8) { return f64(0x3e40000000000000ull); }  // 2^-27
inline f32x16 tailBound(f32x16) { return f32(0x20000000u); }  // 2^-63
inline f64x8 tailBound(f64x8) { return f64(0x2000000000000000ull); }  // 2^-511
template <class V>
inline V squareOperand(V x) {
#if defined(VEKVM_SIMD_AVX2)
  if (call_rounds_to_nearest()) return zero_below(x, squareBound(x));
#endif
  return x;
}
template <class V>
inline V tailOperand(V zlo) {
#if defined(VEKVM_SIMD_AVX2)
  if (call_rounds_to_nearest()) return zero_below(zlo, tailBound(zlo));
#endif
  return zlo;
}

template <class E, Form K>
struct AsinhLanes {
  using T = E;
  using V = typename VecOf<T>::type;
  using M = typename VecOf<T>::mask;
  static constexpr int kBlock = 32;
  static constexpr bool kSingle = sizeof(T) == 4;

  using C = decltype(hyperbolicLog::condLt(V{}, V{}));
  // What one vector carries between the stages (StagedBlock): after `first` the lane tests, the
  // square and 1 + x^2 with the reciprocal root y of t; after `second` the logarithm's argument
  // zz + zlo and its rounded reciprocal r.
  struct Lane {
    V a, sgn, s, t, tlo, y, zz, zlo, r;
    C large, small;
  };

  static void first(V x, M& special, Lane& l) {
    const V one = splat(T(1));
    l.a = abs(x);
    l.sgn = x ^ l.a;
    special = cmp_nle(l.a, maxFinite(x));  // +-Inf, NaN
    l.large = hyperbolicLog::condNlt(l.a, largeBound(x));
    l.small = hyperbolicLog::condLt(l.a, hyperbolicLog::Series<T, K>::smallBound());
    const V xs = squareOperand(x);
    l.s = xs * xs;
    l.t = one + l.s;
    if constexpr (K != Form::kShort) {
      const V slo = fms(xs, xs, l.s);  // exact
      l.tlo = slo + (min(one, l.s) - (l.t - max(one, l.s)));
    }
    l.y = rsqrt28(l.t);
  }

  // sqrt(1 + x^2) ~ g + c and z = a + sqrt(1 + x^2) ~ z + zlo.
  static void second(Lane& l) {
    const V one = splat(T(1)), half = splat(T(0.5));
    const V a = l.a, t = l.t, y = l.y;
    V z, zlo;
    if constexpr (K != Form::kShort) {
      const V g = t * y;
      const V glo = fma(y, l.tlo, fms(t, y, g));
      const V e = fnma(y, glo, fnma(y, g, one));  // (1 - y g) - y glo
      const V ge = g * e;
      V c;
      if constexpr (kSingle) c = fma(ge, half, glo);
      else c = fma(fma(e, splat(T(0.375)), half), ge, glo);
      const V h = a + g;
      z = h + c;
      zlo = (a - (h - g)) + (c - (z - h));  // the errors of both sums (g > a, h > |c|)
    } else {
      const V g = t * y;
      if constexpr (kSingle) {
        z = a + g;
      } else {
        const V e = fnma(y, g, one);
        z = fma(g * e, half, a + g);
      }
      zlo = splat(T(0));
    }
    // Large lanes: ln(a/8) + 4 ln2; a/8 stays below 2^125 (2^1021), so rcp28 of it is normal.
    l.zz = hyperbolicLog::choose(l.large, a * splat(T(0.125)), z);
    l.zlo = hyperbolicLog::choose(l.large, splat(T(0)), tailOperand(zlo));
    l.r = hyperbolicLog::logReciprocal(l.zz);
  }

  static V third(const Lane& l, bool finite) {
    const V ln = hyperbolicLog::logFinish<K>(l.zz, l.zlo, l.r, l.large, finite);
    const V series = fma(l.a, l.s * hyperbolicLog::Series<T, K>::sigma(l.s), l.a);
    // Both results are non-negative; the sign bit is cleared before the sign of x is set, so
    // that a zero sum coming out as -0 (rounding toward -Inf) cannot flip the sign of +-0.
    return abs(hyperbolicLog::choose(l.small, series, ln)) | l.sgn;
  }

  static V apply(V x, M& special) {
    Lane l;
    first(x, special, l);
    second(l);
    return third(l, false);
  }

  // +-Inf gives itself, a NaN x*x (quiet, its payload kept); no status.
  static int special(const T* in, T* out) {
    const T x = *in;
    const uint64_t b = std::bit_cast<uint64_t>(double(x));  // 32f: classified as a double
    const bool nan = ((b >> 52) & 0x7ff) == 0x7ff && (b & 0x000fffffffffffffull) != 0;
    *out = nan ? x * x : x;
    return StatusOk;
  }
};

// 64f on AVX2: the block in stages (StagedBlock), the same operations per lane.
#if defined(VEKVM_SIMD_AVX2)
template <Form K>
using Asinh64 = hyperbolicLog::StagedBlock<AsinhLanes<double, K>>;
#else
template <Form K>
using Asinh64 = LanewiseSteps<AsinhLanes<double, K>>;
#endif

}  // namespace

VEKVM_KERNEL(asinhKernel_32f_A21, UNARY, 32f, runUnary<LanewiseSteps<AsinhLanes<float, Form::kSplit>>>)
VEKVM_KERNEL(asinhKernel_32f_A24, UNARY, 32f,
             runUnary<LanewiseSteps<AsinhLanes<float, Form::kCompensated>>>)
VEKVM_KERNEL(asinhKernel_32f_A11, UNARY, 32f, runUnary<LanewiseSteps<AsinhLanes<float, Form::kShort>>>)
VEKVM_KERNEL(asinhKernel_64f_A50, UNARY, 64f, runUnary<Asinh64<Form::kSplit>>)
VEKVM_KERNEL(asinhKernel_64f_A53, UNARY, 64f, runUnary<Asinh64<Form::kCompensated>>)
VEKVM_KERNEL(asinhKernel_64f_A26, UNARY, 64f, runUnary<Asinh64<Form::kShort>>)

}  // namespace vekvm
