// Square root of single-precision complex arrays.
//
// For z = a + ib, t = sqrt((|a| + |z|)/2) and u = |b|/(2t); the root is (t, u) with the sign of
// b on u when the sign bit of a is clear, and (u, t) with the sign of b on t when it is set
// (so a = -0 takes the second form). |a| enters with a plus sign: nothing cancels.
//
// A21 (and A11), single precision: both parts are scaled by 2^(-2k), k the half exponent of the
// larger part (the smaller part is dropped where it is more than 2^34 times smaller and cannot
// reach the rounding of |z|), so that the squares stay normal; the scaled t and 1/(2t) are
// brought back by 2^k and 2^-k. Zero, subnormal, infinite and NaN parts go to the special path.
// A24: the parts widened to double, where neither square can overflow or underflow; only
// (0, 0) and an infinite or NaN imaginary part go to the special path.
#include <bit>
#include <cmath>
#include <cstdint>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"
#include "power/sqrt.h"

namespace vekvm {

// ---- the special elements ---------------------------------------------------------------------
vek32fc sqrtSpecial_32fc(vek32fc z) {
  // The multiplications quiet a signalling NaN and apply the caller's flush-to-zero and
  // denormals-are-zero settings to subnormal parts.
  const float one = opaque(1.0f);
  const float a = z.re * one;
  const float b = z.im * one;
  const uint32_t ua = std::bit_cast<uint32_t>(a), ub = std::bit_cast<uint32_t>(b);
  const uint32_t sb = ub & 0x80000000u;
  const bool aNeg = (ua >> 31) != 0;
  auto signedB = [sb](float v) { return std::bit_cast<float>(std::bit_cast<uint32_t>(v) | sb); };
  const float inf = std::bit_cast<float>(0x7f800000u);
  const float zero = std::bit_cast<float>(0u);
  const uint32_t ma = ua & 0x7fffffffu, mb = ub & 0x7fffffffu;

  if (mb == 0x7f800000u) return {inf, b};  // (x, +-Inf) -> (+Inf, +-Inf), whatever x
  if (mb > 0x7f800000u) {                  // b a NaN
    if (ua == 0x7f800000u) return {inf, b};
    if (ua == 0xff800000u) return {b, inf};
    return {b, b};
  }
  if (ma > 0x7f800000u) return {a, signedB(a)};  // a a NaN, b finite
  if (ma == 0x7f800000u) return aNeg ? vek32fc{zero, signedB(inf)} : vek32fc{inf, signedB(zero)};

  const double sign = std::bit_cast<double>(0x7fffffffffffffffull);
  auto absd = [sign](double v) {
    return std::bit_cast<double>(std::bit_cast<uint64_t>(v) & std::bit_cast<uint64_t>(sign));
  };
  const double A = double(a), B = double(b);
  if (b == 0.0f) {
    const float r = float(sqrtValue_64f(absd(A)));
    return aNeg ? vek32fc{zero, signedB(r)} : vek32fc{r, signedB(zero)};
  }
  if (a == 0.0f) {
    const float t = float(sqrtValue_64f(0.5 * absd(B)));
    return {t, signedB(t)};
  }
  const double M = sqrtValue_64f(A * A + B * B);
  const double Q = 0.5 * (M + absd(A));
  const double t = sqrtValue_64f(Q);
  const double u = (0.5 * absd(B)) / t;
  const float tf = float(t), uf = float(u);
  return aNeg ? vek32fc{uf, signedB(tf)} : vek32fc{tf, signedB(uf)};
}

namespace {

// One register of 8 pairs: real parts to lanes 0-7, imaginary parts to lanes 8-15, and back.
alignas(64) constexpr int32_t kSplit8[16] = {0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15};
alignas(64) constexpr int32_t kZip8[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};

struct FinishInline {
  static int special(const vek32fc* in, vek32fc* out) {
    *out = sqrtSpecial_32fc(*in);
    return StatusOk;
  }
};

// 16 elements per step: two registers of interleaved pairs in, 16 real and 16 imaginary parts.
struct Single32fc : FinishInline {
  using Src = vek32fc;
  using Dst = vek32fc;
  static constexpr int kBlock = 16;
  static constexpr int kStep = 16;
  struct Out {
    f32x16 lo, hi;
  };
  static uint32_t compute(const vek32fc* s, int n, Out& o) {
    f32x16 a, b;
    loadParts(s, n, splat(1.0f), a, b);
    const f32x16 absA = abs(a), absB = abs(b);
    const i32x16 expMask = i32(0x7f800000);
    // Zero, subnormal, infinite or NaN: |p| + 0x7f800000 leaves the negative range.
    const i32x16 bound = i32(int32_t(0xfeffffffu));
    const uint32_t special = uint32_t(cmp_gt(bits(absA) + expMask, bound)) |
                             uint32_t(cmp_gt(bits(absB) + expMask, bound));
    // Half exponents floor((E - 127)/2) and the dominance of one part.
    const i32x16 one = i32(0x3f800000);
    const i32x16 ha = sra<24>((bits(a) & expMask) - one);
    const i32x16 hb = sra<24>((bits(b) & expMask) - one);
    const i32x16 delta = ha - hb;
    const mask16 dropB = cmp_gt(delta, i32(17));
    const mask16 dropA = cmp_lt(delta, i32(-17));
    const f32x16 zero = splat(0.0f);
    const f32x16 B0 = select(dropB, zero, absB);
    const f32x16 A0 = select(dropA, zero, absA);
    const i32x16 k = select(dropA, hb, ha);
    // 2^(-2k), 2^k, 2^-k from their exponent fields (k in -63 ... 63 on ordinary elements).
    const f32x16 S = from_bits(one - sll<24>(k));
    const f32x16 U = from_bits(one + sll<23>(k));
    const f32x16 V = from_bits(one - sll<23>(k));
    const f32x16 A = A0 * S;
    const f32x16 B = B0 * S;
    const f32x16 M = sqrt(fma(B, B, A * A));
    const f32x16 half = f32(0x3f000000u);
    const f32x16 Q = half * (M + A);
    const f32x16 R = splat(1.0f) / sqrt(Q);
    const f32x16 t = (Q * R) * U;
    const f32x16 u = absB * ((half * R) * V);
    const mask16 aNeg = cmp_lt(bits(a), i32(0));
    const f32x16 re = select(aNeg, u, t);
    const f32x16 im = select(aNeg, t, u) | sign_of(b);
    joinPairs(re, im, o.lo, o.hi);
    return special;
  }
  static void store(vek32fc* d, int n, const Out& o) {
    storeStep(d, n, 8, o.lo, o.hi);
  }
};

// 8 elements per step, computed in double.
struct Double32fc : FinishInline {
  using Src = vek32fc;
  using Dst = vek32fc;
  static constexpr int kBlock = 16;
  static constexpr int kStep = 8;
  struct Out {
    f32x16 y;
  };
  static uint32_t compute(const vek32fc* s, int n, Out& o) {
    const f32x16 v = permute(loadN(s, n, splat(1.0f)), load_i32(kSplit8));  // re | im
    const uint32_t zero = cmp_eq(v, splat(0.0f));
    const uint32_t odd = cmp_eq(bits(v) & i32(0x7f800000), i32(0x7f800000));
    const uint32_t special = ((zero & (zero >> 8)) | (odd >> 8)) & 0xffu;
    const f64x8 a = cvt_lo_f64(v);
    const f64x8 b = cvt_hi_f64(v);
    const f64x8 M = sqrt(fma(b, b, a * a));
    const f64x8 half = f64(0x3fe0000000000000ull);
    const f64x8 Q = half * (M + abs(a));
    const f64x8 t = sqrt(Q);
    const f64x8 u = (half * abs(b)) / t;
    const f32x8 tf = cvt_f32(t), uf = cvt_f32(u);
    // Lanes 0-7 the real parts, 8-15 the imaginary parts; swapped where a has its sign bit set.
    const uint32_t aNeg = uint32_t(cmp_lt(bits(v), i32(0))) & 0xffu;
    f32x16 y = select(mask16(aNeg | (aNeg << 8)), combine(uf, tf), combine(tf, uf));
    y = y | select(mask16(0xff00u), sign_of(v), splat(0.0f));
    o.y = permute(y, load_i32(kZip8));
    return special;
  }
  static void store(vek32fc* d, int n, const Out& o) { storeN(d, n, o.y); }
};

}  // namespace

VEKVM_KERNEL(sqrtKernel_32fc_A21, UNARY, 32fc, runUnary<Single32fc>)
VEKVM_KERNEL(sqrtKernel_32fc_A24, UNARY, 32fc, runUnary<Double32fc>)

}  // namespace vekvm
