// Abs: |x| of real arrays, and |z| = sqrt(re^2 + im^2) of complex arrays into real arrays.
//
// Real: the sign bit cleared, then +0.0 added: numbers are unchanged (-0 -> +0, -Inf -> +Inf),
// a signalling NaN comes out quiet and the caller's denormals-are-zero setting applies.
//
// Complex: the pairs are separated into real-part and imaginary-part vectors with in-register
// permutes, then per class the magnitude scheme of abs.h: A21 and A26 plain, A50 Newton, A24 and
// A53 compensated, A11 zero-guarded with no special path (an infinite part gives Inf*0, the
// default NaN).
// The other classes send extreme exponents, zeros, infinities and NaN real parts to the
// hypotenuse routine (see abs.h for the test).
#include "arith/abs.h"

#include "arith/hypot.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

// ---- real ----------------------------------------------------------------------------------------
template <class TT>
struct RealAbs {
  using T = TT;
  static constexpr int kBlock = 32;
  template <class V, class M>
  static V apply(V x, M&) { return abs(x) + opaque(splat(T(0))); }
};

// ---- complex -------------------------------------------------------------------------------------
using Scheme = MagnitudeScheme;

#if defined(VEKVM_SIMD_AVX2)
// The compensated magnitude of floats rounding to nearest, by a shorter route to the same bits.
// That scheme's value z (a Newton step on s + s_lo from the 24-bit reciprocal square root) lies
// within about 2^-43.6 of sqrt(re^2 + im^2) when both parts lie in [2^-30, 2^63) (no step
// underflows there by more than 2^-123, nothing overflows), so it rounds to the float nearest
// the true magnitude unless that lies within 2^-43 of a midpoint between two floats. Here
// r0 = sqrt(s) (within an ulp and a half of the magnitude), rho = (s - r0^2) + s_lo (to about
// 2^-46 s) and w = r0 + rho h with h = 0.5 / r0 (the divider is idle in this loop): w lies
// within 2^-19 ulp of the magnitude, and y = fma(rho, h, r0) rounds it once. Where w - y, the
// part rounded away, keeps more than 2^-16 of the smaller half-spacing beside y from a
// midpoint, y is the scheme's result; otherwise (rarely) the caller computes the scheme.
inline bool nearestMagnitude(f32x16 re, f32x16 im, f32x16& y) {
  const f32x16 P = re * re;
  const f32x16 Q = im * im;
  const f32x16 Pe = fms(re, re, P);
  const f32x16 Qe = fms(im, im, Q);
  const f32x16 s = Q + P;
  const f32x16 e = min(Q, P) - (s - max(Q, P));
  const f32x16 sLo = e + (Qe + Pe);
  const f32x16 r0 = sqrt(s);
  const f32x16 h = splat(0.5f) / r0;
  const f32x16 rho = fnma(r0, r0, s) + sLo;
  y = fma(rho, h, r0);
  const f32x16 w = fma(rho, h, r0 - y);  // r0 - y exact (Sterbenz)
  // The half-spacing below y (the smaller of the two beside it) less 2^-16 of it, as a pattern:
  // the exponent field of the float below y, less 25, with the fraction of 1 - 2^-16.
  const i32x16 lim = ((bits(y) - i32(1)) & i32(0x7f800000)) + i32(0x007fff00 - (25 << 23));
  const i32x16 near = cmp_gt_lanes(bits(w) & i32(0x7fffffff), lim - i32(1));
  return sign_mask(near) == 0;
}
#endif

template <class C, Scheme S, int Block, bool kSpecialPath>
struct ComplexAbsVector {
  using L = ComplexStep<C>;
  using Src = C;
  using Dst = typename L::T;
  using V = typename L::V;
  static constexpr int kBlock = Block;
  static constexpr int kStep = L::kStep;
  struct Out {
    V y;
  };
  static uint32_t compute(const C* s, int n, Out& o) {
    V re, im;
#if defined(VEKVM_SIMD_AVX2)
    if constexpr (sizeof(typename L::T) == 8) {
      // Parts separated by in-lane interleaves, in the element order 0, 2, 1, 3 of each half;
      // the magnitudes put back in order by one permute per half, the special bits by a swap.
      f64x8 x0, x1;
      loadStep(s, n, 4, splat(1.0), x0, x1);
      re = combine(unpack_lo(lo_half(x0), hi_half(x0)), unpack_lo(lo_half(x1), hi_half(x1)));
      im = combine(unpack_hi(lo_half(x0), hi_half(x0)), unpack_hi(lo_half(x1), hi_half(x1)));
      o.y = inner_order(magnitude<S>(re, im));
      if constexpr (kSpecialPath) {
        const uint32_t m = absSpecialLanes(re, im);
        return (m & 0x99u) | ((m & 0x22u) << 1) | ((m & 0x44u) >> 1);
      }
      return 0;
    } else {
      // The same for floats: one in-lane shuffle per part leaves the elements 0, 1, 4, 5, 2, 3,
      // 6, 7 of each half, put back by one permute of the magnitudes.
      f32x16 x0, x1;
      loadStep(s, n, 8, splat(1.0f), x0, x1);
      re = inner_order_split<0x88>(x0, x1);
      im = inner_order_split<0xdd>(x0, x1);
      if constexpr (S == Scheme::kCompensated) {
        // Rounding to nearest, both parts of every element in [2^-30, 2^63).
        f32x16 y;
        const bool inRange = all_magnitudes_within<0x30800000, 0x5effffff>(re, im);  // 2^-30, 9.223371487098962e+18
        if (call_rounds_to_nearest_unseen() && inRange && nearestMagnitude(re, im, y)) [[likely]] {
          o.y = inner_order(y);
          return 0;
        }
      }
      o.y = inner_order(magnitude<S>(re, im));
      if constexpr (kSpecialPath) {
        const uint32_t m = absSpecialLanes(re, im);
        return (m & 0xc3c3u) | ((m & 0x0c0cu) << 2) | ((m & 0x3030u) >> 2);
      }
      return 0;
    }
#endif
    loadParts(s, n, splat(typename L::T(1)), re, im);
    o.y = magnitude<S>(re, im);
    if constexpr (kSpecialPath) return absSpecialLanes(re, im);
    return 0;
  }
  static void store(Dst* d, int n, const Out& o) { storeN(d, n, o.y); }
};

template <class C, Scheme S, int Block>
struct ComplexAbs : ComplexAbsVector<C, S, Block, true> {
  static int special(const C* in, typename ComplexStep<C>::T* out) {
    if constexpr (sizeof(typename ComplexStep<C>::T) == 4) {
      return hypotSpecial_32f(reinterpret_cast<const float*>(in), out);
    } else {
      return hypotSpecial_64f(reinterpret_cast<const double*>(in), out);
    }
  }
};

#if defined(VEKVM_SIMD_AVX2)
// The 32fc kernels on AVX2 in a loop of their own: where the call rounds to nearest with its
// flags unseen, a block of 32 elements runs as two steps whose results stay in registers and go
// straight to the destination, and a block whose elements all lie in the range where the short
// form holds needs no special-lane test or finish. Any other block (a part outside the range, a
// lane the short form cannot settle, another rounding) runs the frame's block as before, which
// reads the block's elements again: nothing of the block is stored until it is settled, so the
// results do not depend on which way a block goes, in place or not.
//
// The plain magnitude (A21, and A11, whose zero guard is idle there) where s = fma(re, re, im^2)
// lies in [2^-122, 2^78] in every lane: then both parts are finite and the larger magnitude lies
// in (2^-62, 2^40) (s is at most twice its square, to a rounding, and at least that square), so
// no element is special, and s lies where rsqrt28_in_range gives rsqrt28's floats. A NaN or
// negative pattern, zero or an infinite part put s outside. One step of 16 elements after the
// other, so that few values are live at a time.
inline f32x16 plainStepInRange(const float* p, i32x8& range, i32x16& unsure) {
  const f32x16 x0 = load(p), x1 = load(p + 16);
  const f32x16 re = inner_order_split<0x88>(x0, x1), im = inner_order_split<0xdd>(x0, x1);
  const f32x16 s = fma(re, re, im * im);
  range = pattern_offsets<0x02800000>(s);  // 2^-122
  return inner_order(s * rsqrt28_in_range(s, unsure));
}
inline bool plainBlockInRange(const float* p, f32x16& r0, f32x16& r1) {
  i32x8 range0, range1;
  i32x16 unsure = bits(f32(0u));
  r0 = plainStepInRange(p, range0, unsure);
  r1 = plainStepInRange(p + 32, range1, unsure);
  return pattern_offsets_within_and_clear<0x02800000, 0x66800000>(range0, range1, unsure);  // 2^-122, 2^78
}
// nearestMagnitude's result without the divider: from the processor's estimate y0 of 1/sqrt(s) (relative
// error below 1.5 2^-12) one coupled step g = s y0 (1 + eps), h = y0/2 (1 + eps), eps = 1/2 -
// s y0^2 / 2, gives g within about 2^-21.7 of sqrt(s) and h of 1/(2 sqrt(s)); then
// rho = (s - g^2) + s_lo and y = fma(rho, h, g), whose unrounded value lies within about 2^-42 of
// the magnitude (the product of the two steps' errors, rho^2 / (8 g^3), the roundings of rho).
// Where w, the part rounded away, keeps more than 2^-15 of the smaller half-spacing beside y
// (at least 2^-39 of the magnitude) from a midpoint, both the magnitude and the scheme's value
// round to y.
inline f32x16 estimatedMagnitude(f32x16 re, f32x16 im, i32x16& unsure) {
  const f32x16 P = re * re;
  const f32x16 Q = im * im;
  const f32x16 Pe = fms(re, re, P);
  const f32x16 Qe = fms(im, im, Q);
  const f32x16 s = Q + P;
  const f32x16 e = min(Q, P) - (s - max(Q, P));
  const f32x16 sLo = e + (Qe + Pe);
  const f32x16 y0 = rsqrt_estimate(s);
  const f32x16 g0 = s * y0;
  const f32x16 h0 = from_bits(bits(y0) - i32(1 << 23));  // y0 / 2, a normal number
  const f32x16 eps = fnma(g0, h0, splat(0.5f));
  const f32x16 g = fma(g0, eps, g0);
  const f32x16 h = fma(h0, eps, h0);
  const f32x16 rho = fnma(g, g, s) + sLo;
  const f32x16 y = fma(rho, h, g);
  const f32x16 w = fma(rho, h, g - y);  // g - y exact (Sterbenz)
  // The half-spacing below y less 2^-15 of it, as a pattern: the exponent field of the float
  // below y, less 25, with the fraction of 1 - 2^-14.
  const i32x16 lim = ((bits(y) - i32(1)) & i32(0x7f800000)) + i32(0x007ffe00 - (25 << 23));
  unsure = unsure | cmp_gt_lanes(bits(w) & i32(0x7fffffff), lim - i32(1));
  return y;
}

// The compensated magnitude: estimatedMagnitude on both steps, parts in [2^-30, 2^63).
inline f32x16 compensatedStep(const float* p, i32x8& range, i32x16& unsure) {
  const f32x16 x0 = load(p), x1 = load(p + 16);
  const f32x16 re = inner_order_split<0x88>(x0, x1), im = inner_order_split<0xdd>(x0, x1);
  range = magnitude_offsets<0x30800000>(re, im);  // 2^-30
  return inner_order(estimatedMagnitude(re, im, unsure));
}
inline bool compensatedBlockInRange(const float* p, f32x16& r0, f32x16& r1) {
  i32x8 range0, range1;
  i32x16 unsure = bits(f32(0u));
  r0 = compensatedStep(p, range0, unsure);
  r1 = compensatedStep(p + 32, range1, unsure);
  return magnitude_offsets_within_and_clear<0x30800000, 0x5effffff>(range0, range1, unsure);  // 2^-30, 9.223371487098962e+18
}

template <class K>
[[gnu::noinline]] void frameBlock(const vek32fc* s, float* d, int& status) {
  frame_detail::runBlock<K, true>(std::tuple<const vek32fc*>{s}, std::tuple<float*>{d}, K::kBlock, status);
}

template <class K, bool kCompensated>
int absBlocks32fc(const vek32fc* src, float* dst, int len) {
  static_assert(K::kBlock == 32);
  if (len < 1) return StatusLengthError;
  if (src == nullptr || dst == nullptr) return StatusNullPointer;
  FpEnvironmentGuard guard;
  int status = StatusOk;
  const int64_t n = len;
  int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    f32x16 r0, r1;
    const float* p = reinterpret_cast<const float*>(src + i);
    const bool done = call_rounds_to_nearest_unseen() &&
                      (kCompensated ? compensatedBlockInRange(p, r0, r1) : plainBlockInRange(p, r0, r1));
    if (done) [[likely]] {
      store(dst + i, r0);
      store(dst + i + 16, r1);
      continue;
    }
    frameBlock<K>(src + i, dst + i, status);
  }
  for (; i < n; ++i)
    frame_detail::runTailBlock<K>(std::tuple<const vek32fc*>{src + i}, std::tuple<float*>{dst + i}, 1, status);
  return status;
}
#endif

}  // namespace

VEKVM_KERNEL(absKernel_32f, UNARY, 32f, runUnary<Lanewise<RealAbs<float>>>)
VEKVM_KERNEL(absKernel_64f, UNARY, 64f, runUnary<Lanewise<RealAbs<double>>>)

#if defined(VEKVM_SIMD_AVX2)
VEKVM_KERNEL(absKernel_32fc_A21, C2R, 32fc, (absBlocks32fc<ComplexAbs<vek32fc, Scheme::kPlain, 32>, false>))
VEKVM_KERNEL(absKernel_32fc_A24, C2R, 32fc, (absBlocks32fc<ComplexAbs<vek32fc, Scheme::kCompensated, 32>, true>))
VEKVM_KERNEL(absKernel_32fc_A11, C2R, 32fc,
             (absBlocks32fc<ComplexAbsVector<vek32fc, Scheme::kZeroGuarded, 32, false>, false>))
#else
VEKVM_KERNEL(absKernel_32fc_A21, C2R, 32fc, runUnary<ComplexAbs<vek32fc, Scheme::kPlain, 32>>)
VEKVM_KERNEL(absKernel_32fc_A24, C2R, 32fc, runUnary<ComplexAbs<vek32fc, Scheme::kCompensated, 32>>)
VEKVM_KERNEL(absKernel_32fc_A11, C2R, 32fc,
             runUnary<ComplexAbsVector<vek32fc, Scheme::kZeroGuarded, 32, false>>)
#endif
VEKVM_KERNEL(absKernel_64fc_A50, C2R, 64fc, runUnary<ComplexAbs<vek64fc, Scheme::kNewton, 32>>)
VEKVM_KERNEL(absKernel_64fc_A53, C2R, 64fc, runUnary<ComplexAbs<vek64fc, Scheme::kCompensated, 32>>)
VEKVM_KERNEL(absKernel_64fc_A26, C2R, 64fc, runUnary<ComplexAbs<vek64fc, Scheme::kPlain, 16>>)

}  // namespace vekvm
