// e^x - 1 of 32f and 64f arrays in all six classes, with the special-case routines for the
// elements at the top of the range (overflow, +Inf) and the 16-entry float base-2 exponential
// table that Pow reuses.
//
// Vector schemes: x = k ln2/N + r (N = 32 or 16), U = 2^(k/N) from a table held in registers,
// e^x - 1 = U e^r - 1 = (U - 1) + U (e^r - 1). The plain classes finish with one fused
// multiply-add; A24 and A53 carry the rounding errors of the reduction, of U - 1 and of r U
// separately so that the result rounds once. Negative x never leaves the vector path: below
// about -88 (32f) or -745 (64f) U is tiny or zero and the result is -1.
#include "explog/expm1.h"

#include <bit>
#include <limits>
#include <type_traits>

#include "explog/exp.h"
#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#include "explog/expm1_tables.inc"
#undef F

namespace {

constexpr uint32_t kLimit32 = 0x42ad496bu;                // 86.64339447021484: 125 ln2
constexpr uint64_t kLimit64 = 0x40861da04cbafe44ull;      // 707.7032713517042: 1021 ln2
constexpr uint32_t kLog2e32 = 0x3fb8aa3bu;                // 1.442695: log2 e
constexpr uint64_t kLog2e64 = 0x3ff71547652b82feull;      // 1.4426950408889634
// 0.6931472, -1.9046542e-09
constexpr uint32_t kL1_32 = 0x3f317218u, kL2_32 = 0xb102e308u;  // ln2 = L1 + L2
// 0.6931471805599453, 2.3190468138462996e-17
constexpr uint64_t kL1_64 = 0x3fe62e42fefa39efull, kL2_64 = 0x3c7abc9e3b39803full;

// The sign-and-exponent mask that clears the top exponent bit: a no-op on reduced arguments
// (|r| < 2), it keeps the arithmetic of lanes with infinite or NaN x finite.
inline f32x16 tame(f32x16 r) { return r & f32(0xbfffffffu); }
inline f64x8 tame(f64x8 r) { return r & f64(0xbfffffffffffffffull); }

// The last step of every kernel. The OR with the sign of x keeps -0 for -0 (for other x the
// result has the sign of x already). Beyond that, three repairs for the directed rounding modes,
// no-ops under round-to-nearest:
// - a zero argument gives itself: toward -Inf, 1 - 1 and the sums of zeros come out as -0;
// - the result is at least -1: toward -Inf, U - 1 rounds to -1 for tiny U and a negative U p
//   then takes the sum below -1, a value e^x - 1 never has;
// - -Inf gives -1 exactly: where the scale is clamped, U is not zero for it, and toward +Inf
//   the sum would stop one step above -1.
template <class V>
inline V finish(V x, V y) {
  using S = std::conditional_t<std::is_same_v<V, f32x16>, float, double>;
  const V minus1 = splat(S(-1));
  y = max(minus1, y | sign_of(x));  // the second operand on NaN: a NaN result stays
  y = select(cmp_eq(x, splat(-std::numeric_limits<S>::infinity())), minus1, y);
  return select(cmp_eq(x, splat(S(0))), x, y);
}

// The reduction, with k = N x log2 e rounded to the NEAREST integer in every caller mode: a
// directed rounding would give k = +-1 for tiny x, and then (U - 1) and U (e^r - 1) cancel to
// the tiny result with an absolute error of an ulp of ln2/N, a wrong result in every bit.
template <class V>
struct Reduced {
  V nf;   // k/N
  V r1;   // x - nf L1
  V r;    // x - nf (L1 + L2) rounded (r1 where L2 is not used)
  decltype(bits(V{})) j;  // k mod N in the low bits
};

inline Reduced<f32x16> reduce32(f32x16 x, uint32_t shiftBits, bool twoPart) {
  const f32x16 shift = f32(shiftBits);
  const f32x16 t = fma_r<kNearest>(x, f32(kLog2e32), shift);
  const f32x16 nf = t - shift;
  const f32x16 r1 = fnma(nf, f32(kL1_32), x);
  return {nf, r1, twoPart ? fnma(nf, f32(kL2_32), r1) : r1, bits(t)};
}

inline Reduced<f64x8> reduce64(f64x8 x, bool twoPart) {
  const f64x8 shift = f64(0x42f8000000003ff0ull);  // 1.5*2^48 + 1023: t on a grid of 1/16
  const f64x8 t = fma_r<kNearest>(x, f64(kLog2e64), shift);
  const f64x8 nf = t - shift;
  const f64x8 r1 = fnma(nf, f64(kL1_64), x);
  return {nf, r1, twoPart ? fnma(nf, f64(kL2_64), r1) : r1, bits(t)};
}

// The compensated reconstruction of A24 and A53: q = r^2 A + lo (1 + r) + rlo is the part of
// e^r (1 + lo) - 1 - r beyond r; s = U - 1 and s2 = s + r U with their exact rounding errors
// e1, e2; the result s2 + (e2 + (U q + e1)) rounds once at the end.
template <class V>
inline V compensated(V U, V r, V q, V one) {
  const V s = U - one;
  const auto below = cmp_lt(U, one);
  const V big = select(below, -one, U);
  const V small = select(below, U, -one);
  const V e1 = (big - s) + small;
  const V s2 = fma(r, U, s);
  const V e2 = fms(r, U, s2 - s);
  return s2 + (e2 + fma(U, q, e1));
}

// ---- the inline special code of the 32f A21 and A11 kernels -----------------------------------
// Lanes with x >= 86.64339447021484, where e^x - 1 rounds to e^x: the single-precision scalar
// exponential x = n ln2 + r, a degree-5 polynomial, n added to the exponent field.
int expm1Large_32f(const float* in, float* out) {
  const float x = *in;
  if (((bitsOf(x) >> 23) & 0xff) == 0xff) {  // +Inf (and NaN, which the kernels keep)
    *out = x * x;
    return StatusOk;
  }
  if (x > fbits(0x42b17217u)) {  // 88.72283172607422: above it e^x overflows the float range
    *out = opaque(fbits(0x7f7fffffu)) * fbits(0x7f7fffffu);  // 3.4028235e+38
    return StatusOverflow;
  }
  const float shift = fbits(0x4b400000u);  // 1.5*2^23
  const float y = x * fbits(kLog2e32);
  // n to the nearest integer in every mode, so that |r| <= ln2/2 where the polynomial holds.
  const float s = opaque(add_r<kNearest>(y, shift));
  const int n = int16_t(uint16_t(bitsOf(s)));
  const float nf = s - shift;
  // 0.69314575, 1.4286068e-06
  const float r = (x - nf * fbits(0x3f317200u)) - nf * fbits(0x35bfbe8eu);
  float p = fbits(0x3c0950efu) * r + fbits(0x3d2bb1b6u);  // 0.008381112478673458, 0.041917525231838226
  p = p * r + fbits(0x3e2aa9c6u);                          // 0.166663259267807
  p = p * r + fbits(0x3efffe85u);                          // 0.49998870491981506
  p = p * r + fbits(0x3f800001u);                          // 1.0000001192092896
  p = p * r + fbits(0x3f800001u);                          // 1.0000001
  // n <= 128, and p < 1 whenever n = 128: the exponent field does not overflow.
  *out = std::bit_cast<float>(bitsOf(p) + (uint32_t(n) << 23));
  return StatusOk;
}

}  // namespace

// ---- special-case routines ----------------------------------------------------------------------
// The kernels send x >= 86.64339447021484 (32f A24) or x >= 707.7032713517042 (64f); there
// e^x - 1 rounds to e^x, which the scalar exponential gives with its overflow status.
int expm1Special_32f(const float* in, float* out) {
  if (*in < 0.0f) {
    *out = -1.0f;
    return StatusOk;
  }
  return expSpecial_32f_A24(in, out);
}

int expm1Special_64f(const double* in, double* out) {
  if (*in < 0.0) {
    *out = -1.0;
    return StatusOk;
  }
  return expSpecial_64f(in, out);
}

namespace {

// ---- vector kernels -----------------------------------------------------------------------------
// 32f A21 and A11: grid 1/32 with exp2Table32_32f; p approximates e^r (1 + lo) - 1 (A21) or
// e^r - 1 (A11), and the result is U p + (U - 1).
template <bool kA21>
struct Expm1Plain32 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
    special = cmp_ge(x, f32(kLimit32));  // ordered: NaN and every negative x stay here
    const Reduced<f32x16> v = reduce32(x, 0x48c00000u, kA21);  // 1.5*2^18: grid 1/32
    const f32x16 r = tame(v.r);
    const f32x16 hi = permute2(load(exp2Table32_32f.hi), v.j, load(exp2Table32_32f.hi + 16));
    const f32x16 U = scaleTable(hi, v.nf);
    const f32x16 r2 = mul_r<kNearest>(r, r);
    f32x16 p;
    if constexpr (kA21) {
      const f32x16 lo = permute2(load(exp2Table32_32f.lo), v.j, load(exp2Table32_32f.lo + 16));
      p = r + fma(fma(f32(0x3e2aabf3u), r, f32(0x3f0000f6u)), r2, lo);  // 0.16667155921459198, 0.5000146627426147
    } else {
      p = fma(r2, f32(0x3f000148u), r);  // 0.5000195503234863
    }
    return finish(x, fma(U, p, U - splat(1.0f)));
  }
  static int special(const float* in, float* out) { return expm1Large_32f(in, out); }
};

// 32f A24: grid 1/16 with exp2Table16_32f, the compensated reconstruction.
struct Expm1A24 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
    special = cmp_ge(x, f32(kLimit32));
    const Reduced<f32x16> v = reduce32(x, 0x49400000u, true);  // 1.5*2^19: grid 1/16
    const f32x16 r = tame(v.r);
    const f32x16 rlo = tame(fnma(f32(kL2_32), v.nf, v.r1 - v.r));  // the rounding error of r
    // Clamped at 2^-64 so that U stays normal: below -64 ln2 the result is -1 either way. The
    // operand order keeps a NaN nf (max returns its second operand on NaN).
    const f32x16 U = scale(permute(load(exp2Table16_32f.hi), v.j), max(f32(0xc2800000u), v.nf));
    const f32x16 lo = permute(load(exp2Table16_32f.lo), v.j);
    const f32x16 r2 = mul_r<kNearest>(r, r);
    // A = 0.5 + c3 r + c4 r^2, c3 = 0.16668230295181274, c4 = c3/4.
    // 0.041670576
    const f32x16 A = fma(fma(f32(0x3d2aaec4u), r, f32(0x3e2aaec4u)), r, splat(0.5f));
    const f32x16 q = fma(A, r2, fma(lo, r, lo + rlo));
    return finish(x, compensated(U, r, q, splat(1.0f)));
  }
  static int special(const float* in, float* out) { return expm1Special_32f(in, out); }
};

enum class Expm1_64 { kA50, kA53, kA26 };

// The A50 reconstruction: U (r + P) + (U - 1), P the part of e^r (1 + lo) - 1 beyond r.
template <bool kGather = false>
inline f64x8 plainA50(f64x8 U, f64x8 r, f64x8 r2, i64x8 j) {
  const auto& tab = exp2Table16_64f;
  const f64x8 lo = kGather ? gather(tab.lo, j & i64(15)) : permute2(load(tab.lo), j, load(tab.lo + 8));
  // 0.00019842433548021245, 0.001388970348078399, 0.008333333317559734, 0.04166666659022593,
  // 0.1666666666666738, 0.500000000000018
  const f64x8 P = fma(fma(fma(fma(f64(0x3f2a020410303d8aull), r, f64(0x3f56c1c38e164a2full)), r2,
                              fma(f64(0x3f81111110865214ull), r, f64(0x3fa5555554ad3d06ull))),
                          r2, fma(f64(0x3fc5555555555656ull), r, f64(0x3fe00000000000a2ull))),
                      r2, lo);
  return fma(U, r + P, U - splat(1.0));
}

template <Expm1_64 C>
struct Expm1Lanes64 {
  using T = double;
  static constexpr int kBlock = 32;
  static constexpr double kFill = 0.0;
  static f64x8 apply(f64x8 x, mask8& special) {
#if defined(VEKVM_SIMD_AVX2)
    if constexpr (C == Expm1_64::kA50) {
      if (call_rounds_to_nearest_unseen()) return nearestA50(x, special);
    }
#endif
    special = cmp_ge(x, f64(kLimit64));
    const Reduced<f64x8> v = reduce64(x, C != Expm1_64::kA26);
    const f64x8 r = tame(v.r);
    const auto& tab = exp2Table16_64f;
    const f64x8 hi = permute2(load(tab.hi), v.j, load(tab.hi + 8));
    // A50 and A53 clamp the scale at 2^-128 (U stays normal; the result is -1 below it).
    const f64x8 e = C == Expm1_64::kA26 ? v.nf : max(f64(0xc060000000000000ull), v.nf);
    // (A26 keeps the scale unclamped: its subnormal and zero U take the two-step form.)
    const f64x8 U = C == Expm1_64::kA26 ? scaleTable(hi, e) : scale(hi, e);
    const f64x8 r2 = mul_r<kNearest>(r, r);
    f64x8 y;
    if constexpr (C == Expm1_64::kA53) {
      const f64x8 rlo = tame(fnma(f64(kL2_64), v.nf, v.r1 - v.r));
      const f64x8 lo = permute2(load(tab.lo), v.j, load(tab.lo + 8));
      // A = 0.5 + c3 r + ... + c8 r^6.
      // 2.4802880303830418e-05, 0.00019842304240775933, 0.0013888888868262008,
      // 0.008333333321199928, 0.04166666666666792, 0.1666666666666712
      const f64x8 A =
          fma(fma(fma(fma(f64(0x3efa01f8f4be0bb2ull), r, f64(0x3f2a01f8f4b129c3ull)), r2,
                      fma(f64(0x3f56c16c16304601ull), r, f64(0x3f81111110a65711ull))),
                  r2, fma(f64(0x3fa555555555560aull), r, f64(0x3fc55555555555f9ull))),
              r, splat(0.5));
      const f64x8 q = fma(A, r2, fma(lo, r, lo + rlo));
      y = compensated(U, r, q, splat(1.0));
    } else if constexpr (C == Expm1_64::kA50) {
      y = plainA50(U, r, r2, v.j);
    } else {
      // 0.008333985011595046, 0.04166992506106506, 0.16666666609881575, 0.49999999847116894
      const f64x8 p = fma(fma(fma(f64(0x3f811168888fad60ull), r, f64(0x3fa555c2aaba6423ull)), r2,
                              fma(f64(0x3fc55555541d276cull), r, f64(0x3fdffffffe5bc214ull))),
                          r2, r);
      y = fma(U, p, U - splat(1.0));
    }
    return finish(x, y);
  }
#if defined(VEKVM_SIMD_AVX2)
  // A50 where the call rounds to nearest and its flags can no longer be seen: the steps fixed to
  // nearest are the plain operations, and U = hi 2^floor(max(nf, -128)) is formed from t's
  // pattern, whose low bits hold 16 (1023 + floor(nf)) + (k mod 16): with t clamped at the
  // shifter's value for -128 first, 895 <= 1023 + floor(e) <= 2046 on every lane that is not
  // finished apart, a normal power of two, and the product is exact, as the scale operation's.
  // A NaN x leaves r finite (tame) and nf the NaN, which the scale operation returns for U.
  static f64x8 nearestA50(f64x8 x, mask8& special) {
    special = cmp_ge(x, f64(kLimit64));
    const f64x8 shift = f64(0x42f8000000003ff0ull);  // 1.5*2^48 + 1023: t on a grid of 1/16
    const f64x8 t = fma(x, f64(kLog2e64), shift);
    const f64x8 nf = t - shift;
    const f64x8 r = tame(fnma(nf, f64(kL2_64), fnma(nf, f64(kL1_64), x)));
    const i64x8 j = bits(t);
    const auto& tab = exp2Table16_64f;
    const f64x8 hi = gather(tab.hi, j & i64(15));
    // 1.5*2^48 + 1023 - 128: t for nf = -128 (the second operand, so that a NaN t takes it).
    const f64x8 te = max(t, f64(0x42f80000000037f0ull));  // 422212465066879.0
    const f64x8 U = choose(lane_cond<_CMP_UNORD_Q>(nf, nf), nf, hi * from_bits(sll<52>(srl<4>(bits(te)))));
    // Of finish the sign of x and the zero argument (under denormals-are-zero a subnormal x
    // compares equal to zero and gives itself): its other repairs are no-ops under round to
    // nearest. The sum is at least -1 (U - 1 rounds by at most 2^-54 and U (1 + r + P) > 0,
    // also for the masked r of -Inf), and -Inf gives -1 from U = 2^-128.
    const f64x8 y = plainA50<true>(U, r, r * r, j) | sign_of(x);
    return select(cmp_eq(x, splat(0.0)), x, y);
  }
#endif
  static int special(const double* in, double* out) { return expm1Special_64f(in, out); }
};

}  // namespace

VEKVM_KERNEL(expm1Kernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Expm1Plain32<true>>>)
VEKVM_KERNEL(expm1Kernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Expm1A24>>)
VEKVM_KERNEL(expm1Kernel_32f_A11, UNARY, 32f, runUnary<Lanewise<Expm1Plain32<false>>>)
VEKVM_KERNEL(expm1Kernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Expm1Lanes64<Expm1_64::kA50>>>)
VEKVM_KERNEL(expm1Kernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Expm1Lanes64<Expm1_64::kA53>>>)
VEKVM_KERNEL(expm1Kernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Expm1Lanes64<Expm1_64::kA26>>>)

}  // namespace vekvm
