// The real hyperbolic cosine of 32f and 64f arrays in all six classes, with the special-case
// routines for large magnitudes, infinities and NaNs. Every kernel works on a = |x|, so
// cosh(-x) and cosh(x) are the same bits.
//
// 32f A21 and A11: e^a/2 + e^-a/2 = 2^(y-1) + 2^(-1-y), y = a log2 e, from the base-2 exponential
// approximation, kept at or above 1. The other classes reduce as the hyperbolic sine does
// (a log2 e = n/N + f, U = 2^(n/N)/2, V = 2^(-n/N)/2, S = U + V, D = U - V) and evaluate
// cosh a = S cosh r + D sinh r = S + (S ch1(r) + D sh(r)); the tables, the reduction's layout
// and the large-argument evaluation are the hyperbolic sine's.
#include "hyperbolic/cosh.h"

#include <bit>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "hyperbolic/sinh.h"
#include "platform/barrier.h"

namespace vekvm {
namespace {

constexpr uint32_t kLog2e32 = 0x3fb8aa3bu;            // 1.4426950216293335
constexpr uint32_t kLog2eLo32 = 0x32a57060u;          // 1.925963033500011e-08: log2 e - head
constexpr uint64_t kLog2e64 = 0x3ff71547652b82feull;  // 1.4426950408889634
constexpr uint32_t kShift32 = 0x48c00000u;            // 393216.0: grid 1/32
constexpr uint64_t kShift16 = 0x42f8000000000000ull;  // 422212465065984.0: grid 1/16

// ---- 32f A21 and A11: three (two) base-2 exponentials, no reduction ------------------------
template <bool kA11>
struct Cosh32Exp2 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
#if defined(VEKVM_SIMD_AVX2)
  // The common vector, rounding to nearest with the flags unseen and no special lane, takes the
  // shortest road from x alone (its values live only here); every other vector, and one that
  // road leaves unsure, the general one.
  [[gnu::always_inline]] static f32x16 apply(f32x16 x, mask16& special) {
    if (call_rounds_to_nearest_unseen()) {
      const f32x16 a = abs(x);
      // 87.336525
      special = cmp_gt(bits(a), i32(0x42aeac4d));  // a >= 87.33653259277344; NaN and Inf included
      // The lanes from the vector limit to the overflow threshold stay in the vector as the
      // general road keeps them under round to nearest (e^a/2 rounded once).
      if (special == 0 || cmp_gt(bits(a), i32(0x42b2d4fc)) == 0) {  // 89.41598510742188: Inf, NaN above
        const f32x16 y = f32(kLog2e32) * a;
        const f32x16 up = y + splat(-1.0f), down = splat(-1.0f) - y;
        const f32x16 from = f32(0x42f9fffdu);  // 124.99997711181641
        f32x16 eu, ew, ed;
        if constexpr (!kA11) {
          const f32x16 w = fma(a, f32(kLog2eLo32), fms(f32(kLog2e32), a, y));
          if (special == 0 ? exp2_23_cosh_fast<true>(up, down, w, eu, ew, ed)
                           : exp2_23_cosh_fast_from<true>(up, down, w, from, eu, ew, ed)) {
            special = 0;
            return max(fma(eu, ew, ed), splat(1.0f));
          }
        } else {
          if (special == 0 ? exp2_23_cosh_fast<false>(up, down, up, eu, ew, ed)
                           : exp2_23_cosh_fast_from<false>(up, down, fma(a, f32(kLog2eLo32), fms(f32(kLog2e32), a, y)),
                                                           from, eu, ew, ed)) {
            special = 0;
            return max(ed + eu, splat(1.0f));
          }
        }
      }
    }
    return applyGeneral(x, special);
  }
  // called, the vectors of this backend pass through memory
  [[gnu::noinline]] static f32x16 applyGeneral(f32x16 x, mask16& special) {
#else
  static f32x16 apply(f32x16 x, mask16& special) {
#endif
    const f32x16 a = abs(x);
    // 87.336525
    special = cmp_gt(bits(a), i32(0x42aeac4d));  // a >= 87.33653259277344; NaN and Inf included
    const f32x16 y = mul_r<kNearest>(f32(kLog2e32), a);
    const f32x16 up = y + splat(-1.0f), down = splat(-1.0f) - y;
    f32x16 c;
    if constexpr (!kA11) {
      const f32x16 e = fms(f32(kLog2e32), a, y);  // the exact error of y
      const f32x16 w = fma(a, f32(kLog2eLo32), e);  // y + w = a log2 e to about 2^-48
#if defined(VEKVM_SIMD_AVX2)
      // |w| <= ulp(y)/2 + a |log2 e - head| < 2^-17 on the kernel's lanes, where the short
      // form of the base-2 exponential gives the same floats at a quarter of the cost. On them
      // up lies below 125 and down above -127, where exp2_23_mid keeps to its short form; so do
      // the special lanes (finished apart) but NaN, with up clamped to 126 (a NaN up too).
      if (rounds_to_nearest()) {
        // Under round to nearest the lanes from the vector limit up to the overflow threshold
        // stay here: the special routine gives them e^a/2 = 2^(up + w) rounded once, which the
        // short form reaches with w as the low part of its argument (up below 128, the value
        // below FLT_MAX); their w is then replaced by 0 and their down lies below -126, so that
        // the sum below is that value alone. up >= 124.99998 holds on exactly these lanes and
        // the special ones. Only lanes the short form leaves unsure go to the routine, and
        // those from the threshold on (89.4159927368164: the overflow), Inf and NaN. e^-a/2 is
        // taken from the pieces of e^a/2 (one reduction for both): in double precision first,
        // and where that leaves a lane unsure by the single-precision road (a quotient).
        f32x16 eu, ew, ed;
        bool unsure = false;
        const f32x16 upc = min(up, f32(0x43000000u)), from = f32(0x42f9fffdu);  // 128.0, 124.99997711181641
        // (no lane reaches `from` where none is special)
        const bool quick = special == 0 ? exp2_23_cosh_quick<false>(upc, down, w, from, eu, ew, ed)
                                        : exp2_23_cosh_quick<true>(upc, down, w, from, eu, ew, ed);
        if (!quick) exp2_23_cosh_parts(y, upc, down, w, from, eu, ew, ed, unsure);
        c = fma(eu, ew, ed);
        const mask16 above = cmp_gt(bits(a), i32(0x42b2d4fc));  // 89.41598510742188: Inf, NaN above
        special = unsure ? special : above;
        return max(c, splat(1.0f));
      }
      const f32x16 upc = min(up, f32(0x42fc0000u));  // 126.0
      f32x16 eu, ed;
      if (!exp2_23_pair_quick(upc, down, eu, ed)) eu = exp2_23_mid(upc), ed = exp2_23_mid(down);
      c = fma(eu, exp2_23_small(w), ed);
#else
      c = fma(exp2_23(up), exp2_23(w), exp2_23(down));
#endif
    } else {
#if defined(VEKVM_SIMD_AVX2)
      f32x16 eu, ed;
      // Under round to nearest, once the flags raised can no longer be seen (the routine's
      // inexact), the lanes from the vector limit to the overflow threshold stay here as in A21
      // (e^a/2 rounded once, e^-a/2 = +0) where the test leaves them sure.
      if (special != 0 && call_rounds_to_nearest_unseen() &&
          exp2_23_pair_quick_from(a, y, min(up, f32(0x43000000u)), down, f32(0x42f9fffdu), eu, ed)) {  // 128.0, 124.99997711181641
        special = cmp_gt(bits(a), i32(0x42b2d4fc));  // 89.41598510742188: Inf, NaN above
        return max(ed + eu, splat(1.0f));
      }
      const f32x16 upc = min(up, f32(0x42fc0000u));  // 126.0
      if (!exp2_23_pair_quick(upc, down, eu, ed)) eu = exp2_23_mid(upc), ed = exp2_23_mid(down);
      c = ed + eu;
#else
      c = exp2_23(down) + exp2_23(up);
#endif
    }
    return max(c, splat(1.0f));
  }
  static int special(const float* in, float* out) { return coshSpecial_32f(in, out); }
};

// The grid point of a log2 e, rounded to nearest whatever the caller's mode: the polynomials
// are fitted for |r| <= ln2/(2N), and a directed rounding would pick the neighbour and leave r
// anywhere in [0, ln2/N) or (-ln2/N, 0], where they lose up to a few ulps (64f A53: 2.6).
inline f32x16 gridPoint(f32x16 a) { return fma_r<kNearest>(f32(kLog2e32), a, f32(kShift32)); }
inline f64x8 gridPoint(f64x8 a) { return fma_r<kNearest>(f64(kLog2e64), a, f64(kShift16)); }

// ---- 32f A24: N = 32 -----------------------------------------------------------------------------
struct Cosh32A24 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
    const auto& tb = sinhCoshSplit32_32f;
    const f32x16 a = abs(x);
    special = cmp_gt(bits(a), i32(0x42aeac4d));  // 87.336525: a >= 87.33653259277344
    const f32x16 t = gridPoint(a);
    const f32x16 nf = t - f32(kShift32);
    const i32x16 j = bits(t);                                  // the permute reads its low 5 bits
    const i32x16 M = sll<18>(bits(t)) & i32(0x7f800000);       // m * 2^23
    f32x16 r = fnma(nf, f32(0x3f317000u), a);                  // ln2 head 0.693115234375
    r = fnma(nf, f32(0x3805fdf4u), r);                         // 3.1946183e-05: ln2 - head
    const f32x16 r2 = r * r;
    const f32x16 Uh = from_bits(bits(permute2(load(tb.uHi), j, load(tb.uHi + 16))) + M);
    const f32x16 Vh = from_bits(bits(permute2(load(tb.vHi), j, load(tb.vHi + 16))) - M);
    const f32x16 S = Uh + Vh, Dv = Uh - Vh;
    const f32x16 sh = fma(r2 * f32(0x3e2aaacdu), r, r);  // c3 = 0.166667178273201
    const f32x16 ch1 = r2 * f32(0x3f00010fu);             // c2 = 0.5000161528587341
    const f32x16 Ul = from_bits(bits(permute2(load(tb.uLo), j, load(tb.uLo + 16))) + M);
    return Uh + (Vh + fma(sh, Dv, fma(ch1, S, Ul)));
  }
  static int special(const float* in, float* out) { return coshSpecial_32f(in, out); }
};

// ---- 64f: N = 16 ----------------------------------------------------------------------------------
enum class Cosh64 { kA50, kA53, kA26 };

template <Cosh64 C>
struct Cosh64Lanes {
  using T = double;
  static constexpr int kBlock = 32;
  static constexpr double kFill = 0.0;
  static f64x8 apply(f64x8 x, mask8& special) {
    const auto& tb = sinhCoshSplit16_64f;
    const f64x8 a = abs(x);
    // upper word of 707.69970703125
    special = cmp_gt(srl<32>(bits(a)), i64(0x40861d99));  // a >= 707.7001953125
    const f64x8 t = gridPoint(a);
    const f64x8 nf = t - f64(kShift16);
    const i64x8 j = bits(t);
    const i64x8 M = sll<48>(bits(t)) & i64(0x7ff0000000000000ll);  // m * 2^52
    f64x8 r;
    if constexpr (C == Cosh64::kA53) {
      // ln2 = head (below ln2, 37 bits) + positive tail
      r = fnma(nf, f64(0x3fe62e42fefa0000ull), a);  // 0.6931471805582987
      r = fnma(nf, f64(0x3d7cf79abc9e3b3aull), r);  // 1.6465949582897082e-12
    } else {
      // ln2 = head (above ln2, 36 bits) + negative tail
      r = fnma(nf, f64(0x3fe62e42fefc0000ull), a);  // 0.6931471805728506
      r = fnma(nf, f64(0xbdac610ca86c3899ull), r);  // -1.2905320270077144e-11
    }
    const f64x8 r2 = r * r;
    const f64x8 Uh = from_bits(bits(permute2(load(tb.uHi), j, load(tb.uHi + 8))) + M);
    const f64x8 Vh = from_bits(bits(permute2(load(tb.vHi), j, load(tb.vHi + 8))) - M);
    const f64x8 S = Uh + Vh, Dv = Uh - Vh;
    // 0.16666666666666616, 0.008333333335987646
    const f64x8 c3 = f64(0x3fc5555555555543ull), c5 = f64(0x3f81111111286a0cull);
    // 0.5000000000000004, 0.04166666666074408
    const f64x8 c2 = f64(0x3fe0000000000004ull), c4 = f64(0x3fa5555555484f37ull);
    f64x8 sh, ch1;
    if constexpr (C == Cosh64::kA26) {
      sh = fma(fma(c5, r2, c3) * r2, r, r);
      ch1 = fma(c4, r2, c2) * r2;
    } else {
      // 0.00019841052874272521
      sh = fma(fma(fma(f64(0x3f2a018d76da03daull), r2, c5), r2, c3) * r2, r, r);
      ch1 = fma(fma(f64(0x3f56c183da08f116ull), r2, c4), r2, c2) * r2;  // 0.001388911019730326
    }
    if constexpr (C == Cosh64::kA53) {
      const f64x8 Ul = from_bits(bits(permute2(load(tb.uLo), j, load(tb.uLo + 8))) + M);
      return Uh + (Vh + fma(sh, Dv, fma(ch1, S, Ul)));
    } else {
      return fma(sh, Dv, fma(ch1, S, S));
    }
  }
  static int special(const double* in, double* out) { return coshSpecial_64f(in, out); }
};

constexpr uint64_t kDblMax = 0x7fefffffffffffffull;  // 1.7976931348623157e+308
constexpr uint64_t kOvf32 = 0x40565a9fa0000000ull;  // 89.4159927368164: cosh above FLT_MAX
constexpr uint64_t kOvf64 = 0x408633ce8fb9f87eull;  // 710.475860073944: cosh above DBL_MAX

}  // namespace

int coshSpecial_64f(const double* in, double* out) {
  const double x = *in;
  const uint64_t b = bitsOf(x);
  if ((b & 0x7ff0000000000000ull) == 0x7ff0000000000000ull) {
    *out = x * x;  // NaN quiet with its payload, +-Inf -> +Inf
    return StatusOk;
  }
  const double a = dbits(b & 0x7fffffffffffffffull);
  if (a >= dbits(kOvf64)) {
    *out = opaque(dbits(kDblMax)) * dbits(kDblMax);
    return StatusOverflow;
  }
  *out = sinhCoshHalfExp(a);
  return StatusOk;
}

int coshSpecial_32f(const float* in, float* out) {
  const float x = *in;
  const uint32_t b = bitsOf(x);
  if ((b & 0x7f800000u) == 0x7f800000u) {
    *out = x * x;
    return StatusOk;
  }
  const double a = double(fbits(b & 0x7fffffffu));
  if (a >= dbits(kOvf32)) {
    *out = float(opaque(dbits(kDblMax)) * dbits(kDblMax));
    return StatusOverflow;
  }
  *out = float(sinhCoshHalfExp(a));
  return StatusOk;
}

// One vector per step on AVX2 as well: measured faster for the exponential-sum classes.
VEKVM_KERNEL(coshKernel_32f_A21, UNARY, 32f, runUnary<LanewiseSteps<Cosh32Exp2<false>>>)
VEKVM_KERNEL(coshKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Cosh32A24>>)
VEKVM_KERNEL(coshKernel_32f_A11, UNARY, 32f, runUnary<LanewiseSteps<Cosh32Exp2<true>>>)
VEKVM_KERNEL(coshKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Cosh64Lanes<Cosh64::kA50>>>)
VEKVM_KERNEL(coshKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Cosh64Lanes<Cosh64::kA53>>>)
VEKVM_KERNEL(coshKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Cosh64Lanes<Cosh64::kA26>>>)

}  // namespace vekvm
