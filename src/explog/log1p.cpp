// ln(1 + x) of 32f and 64f arrays in all six classes, with the special-case routines (x <= -1,
// infinities, NaN, and x >= 2^127 in the 32f A21 and A11 kernels) and the float table of the
// single-precision routine.
//
// Every kernel forms s = 1 + x with its exact rounding error err (1 + x = s + err) and carries
// err into the reduced argument, so that tiny x and x where 1 + x is not representable keep
// their full accuracy. 32f A21 and A11 reduce s to [2/3, 4/3) on its bit pattern; 32f A24 and
// the double kernels are the reciprocal-table logarithm of s.
#include "explog/log1p.h"

#include <bit>

#include "explog/ln.h"
#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#include "explog/log1p_tables.inc"
#undef F

namespace {

namespace rtl = reciprocalTableLog;

// s = 1 + x and its rounding error: a = max(1, x), b = min(1, x) (both x when x is NaN),
// err = b + (a - s) (kFirst) or b - (s - a). The three steps round to NEAREST whatever the
// caller's mode: only then is the error of s representable and found exactly; under a directed
// mode a tiny negative x (toward +Inf: a tiny positive one) would lose all its bits to s.
template <class V>
struct ExactSum {
  V s, err;
};
template <bool kFirst, class V>
inline ExactSum<V> exactSum(V x, V one) {
  const V a = max(one, x), b = min(one, x);
  const V s = add_r<kNearest>(one, x);
  const V err = kFirst ? add_r<kNearest>(b, sub_r<kNearest>(a, s)) : sub_r<kNearest>(b, sub_r<kNearest>(s, a));
  return {s, err};
}

// The last step of every kernel: the sign of x on the result (-0 gives -0), and a zero argument
// gives itself (under rounding toward -Inf the sums of zeros on the way come out as -0).
inline f32x16 finish(f32x16 x, f32x16 y) { return select(cmp_eq(x, splat(0.0f)), x, y | sign_of(x)); }
inline f64x8 finish(f64x8 x, f64x8 y) {
#if defined(VEKVM_SIMD_AVX2)
  return choose(lane_cond<_CMP_EQ_OQ>(x, splat(0.0)), x, y | sign_of(x));  // the same choice without a mask
#else
  return select(cmp_eq(x, splat(0.0)), x, y | sign_of(x));
#endif
}

// c2 + c3 u + ... + c8 u^6 of the float routine, by Horner's rule.
inline float routinePoly(float u) {
  float p = fbits(0xbe0005a0u);      // c8 -0.12502145767211914
  p = p * u + fbits(0x3e124e01u);    // c7 0.14287568628787994
  p = p * u + fbits(0xbe2aaaabu);    // c6 -0.1666666716337204
  p = p * u + fbits(0x3e4ccccdu);    // c5 0.20000000298023224
  p = p * u + fbits(0xbe800000u);    // c4 -0.25
  p = p * u + fbits(0x3eaaaaabu);    // c3 0.3333333432674408
  return p * u + fbits(0xbf000000u);  // c2 -0.5
}

}  // namespace

// ---- special-case routines ----------------------------------------------------------------------
// Float arithmetic on s = x + 1: near 1 a series in s - 1; elsewhere s = 2^e m and, with the
// short reciprocal a of row j = round(64 (m - 1)), ln s = e ln2 - ln a + log1p(m a - 1), where
// m_hi a - 1 and the heads are exact so that only the tail rounds.
int log1pSpecial_32f(const float* in, float* out) {
  // The sum rounds to nearest whatever the caller's mode: the A21 and A11 kernels send x >= 2^127
  // here, where s = x exactly, and rounding upward 1 + FLT_MAX would become +Inf.
  const float s = add_r<kNearest>(*in, 1.0f);
  const uint32_t b = bitsOf(s);
  if (((b >> 23) & 0xff) == 0xff) {
    if (b == 0xff800000u) {
      *out = opaque(0.0f) / 0.0f;
      return StatusDomain;
    }
    *out = s * s;
    return StatusOk;
  }
  if (!(s > 0.0f)) {
    if (s == 0.0f) {
      *out = -1.0f / opaque(0.0f);
      return StatusPole;
    }
    *out = opaque(0.0f) / 0.0f;
    return StatusDomain;
  }
  const float u0 = s - 1.0f;
  if (!(u0 > fbits(0x3c200000u) || u0 < -fbits(0x3c200000u))) {  // |u0| <= 0.009765625
    *out = u0 + (routinePoly(u0) * u0) * u0;
    return StatusOk;
  }
  const float ef = float(int((b >> 23) & 0xff) - 127);
  const float m = std::bit_cast<float>((b & 0x007fffffu) | 0x3f800000u);
  // j = 64 (m - 1) to an integer (0..64 in every mode) from the low bits of m + 2^17 + 1.
  const int j = int(bitsOf(opaque(m + fbits(0x48000040u))) & 127);  // 131073.0
  const float two13 = fbits(0x46000000u);  // 2^13: m_hi on a 2^-10 grid
  const float mHi = opaque(m + two13) - two13;
  const float mLo = m - mHi;
  const float* row = lnSplitTable65_32f[j];
  const float t = mHi * row[0] - 1.0f;  // exact
  const float hi = t + (ef * fbits(0x3f317200u) + row[1]);  // 0.69314575
  const float u = t + mLo * row[0];
  const float lo = mLo * row[0] + (ef * fbits(0x35bfbe8eu) + row[2]);  // 1.4286068e-06
  *out = hi + (lo + (u * routinePoly(u)) * u);
  return StatusOk;
}

// The scalar double logarithm on s = 1 + x, with its statuses.
int log1pSpecial_64f(const double* in, double* out) {
  const double s = 1.0 + *in;
  return lnSpecial_64f(&s, out);
}

namespace {

// ---- vector kernels -----------------------------------------------------------------------------
// 32f A21 / A11: s = m 2^k with m in [2/3, 4/3) by integer arithmetic on the bit pattern;
// g = f + err 2^-k is the reduced argument with the rounding error of s, ln(1 + x) = k ln2 +
// log1p(g) by a polynomial of degree 9 (A21) or 5 (A11).
template <bool kA21>
struct Log1pBits32 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
    const f32x16 one = splat(1.0f);
    const ExactSum<f32x16> e = exactSum<true>(x, one);
    const i32x16 sb = bits(e.s);
    // Special unless s is a positive normal number below 2^127 (the sum wraps for the rest).
    special = cmp_lt(sb + i32(0x01000000), i32(0x01800000));
    // 0.6666667
    const i32x16 D = sb - i32(0x3f2aaaab);  // 0x3f2aaaab: the smallest float of [2/3, 4/3)
    const i32x16 k = sra<23>(D);
    const f32x16 m = from_bits((D & i32(0x007fffff)) + i32(0x3f2aaaab));  // 0.6666667
    const f32x16 f = m - one;                             // exact
    const f32x16 sc = from_bits(i32(0x3f800000) - sll<23>(k));  // 2^-k (0 for k = 127)
    const f32x16 g = sc * e.err + f;
    f32x16 q;
    if constexpr (kA21) {
      q = fma(f32(0x3e0d84edu), g, f32(0xbe1ad9e3u));  // c9 0.13820238411426544, c8 -0.15122179687023163
      q = fma(q, g, f32(0x3e0fcb12u));                  // c7 0.14042308926582336
      q = fma(q, g, f32(0xbe28ad37u));                  // c6 -0.1647232621908188
      q = fma(q, g, f32(0x3e4ce190u));                  // c5 0.20007920265197754
      q = fma(q, g, f32(0xbe80058eu));                  // c4 -0.2500423789024353
      q = fma(q, g, f32(0x3eaaaa94u));                  // c3 0.3333326578140259
      q = fma(q, g, f32(0xbf000000u));                  // c2 -0.5
    } else {
      q = fma(f32(0x3e612933u), g, f32(0xbe88e8feu));  // c5 0.2198837250471115, c4 -0.2674025893211365
      q = fma(q, g, f32(0x3eaa7160u));                  // c3 0.33289623260498047
      q = fma(q, g, f32(0xbf000000u));                  // c2 -0.5
    }
    const f32x16 t = fma(q * g, g, g);
    return finish(x, fma(cvt_f32(k), f32(0x3f317218u), t));  // 0.6931472
  }
  static int special(const float* in, float* out) { return log1pSpecial_32f(in, out); }
};

// 32f A24: the reciprocal-table logarithm of s, m in [1, 2), r = rcp14(m) to a multiple of 1/64
// (r = (1 + j/32)/2), T = lnRcpHalfTable32_32f. The error of s, scaled like m, enters as
// v = r err 2^-E, added to u with its own rounding error v'.
struct Log1pA24 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
    const f32x16 one = splat(1.0f);
    const ExactSum<f32x16> e = exactSum<false>(x, one);
    const f32x16 m = getmant<kMant1To2, kSignNan>(e.s);
    const f32x16 E = getexp(e.s);
    const f32x16 r = roundscale<(6 << 4) | kRsNearest | kRsNoInexact>(rcp14(m));
    const f32x16 errs = scale(e.err, -E);  // NaN for s = +0 (0 * 2^+Inf) and s infinite
    const f32x16 u = fms(m, r, one);        // exact
    const f32x16 v = r * errs;
    const f32x16 w = u + v;
    const f32x16 vr = v - (w - u);
    const i32x16 j = srl<18>(bits(r));        // the five fraction bits of r
    const f32x16 K = (E - one) - getexp(r);  // E for r < 1, E - 1 for r = 1
    const auto& t = lnRcpHalfTable32_32f;
    // 0.69314575
    const f32x16 H = fma(K, f32(0x3f317200u), permute2(load(t.hi), j, load(t.hi + 16)));  // exact
    // 1.4286068e-06
    const f32x16 L = fma(K, f32(0x35bfbe8eu), permute2(load(t.lo), j, load(t.lo + 16)) + vr);
    const f32x16 s2 = H + w;
    const f32x16 c = s2 - H;
    const f32x16 err2 = w - c;
    const f32x16 q = fma(rtl::poly_32f(w), w * w, L) + err2;
    special = is_nan(err2);  // s = +0, negative, infinite or NaN
    return finish(x, s2 + q);
  }
  static int special(const float* in, float* out) { return log1pSpecial_32f(in, out); }
};

enum class Log1p64 { kA50, kA53, kA26 };

// w^2 and w^4 of the reduced argument. Tiny x (half the binades) makes them underflow, which is
// slow on AVX2. In round to nearest a square below 2^-1022 moves nothing it enters: w^2 meets
// P w^2 + w (w below 2^-511 in magnitude, |P w^2| far below half an ulp of w) and sums with the
// polynomial's terms near 0.5; w^4 meets only such sums. Those lanes therefore square zero in
// that mode, with the same results; the other modes keep the plain products, whose rounding
// (and whether they vanish) shows in the last bit.
[[gnu::always_inline]] inline void squares(f64x8 w, f64x8& w2, f64x8& w4) {
#if defined(VEKVM_SIMD_AVX2)
  if (call_rounds_to_nearest()) {
    const f64x8 wz = zero_below(w, f64(0x2000000000000000ull));  // 2^-511
    w2 = wz * wz;
    const f64x8 w2z = zero_below(w2, f64(0x2000000000000000ull));
    w4 = w2z * w2z;
    return;
  }
#endif
  w2 = w * w;
  w4 = w2 * w2;
}

// 64f: the reciprocal-table logarithm of s (m in [1, 2), r = 0.5 + k/32, lnRcpTable16_64f or its
// split form), with err 2^-E r folded into u (A50, A26) or carried beside it (A53).
template <Log1p64 C>
struct Log1pLanes64 {
  using T = double;
  static constexpr int kBlock = 32;
  static constexpr double kFill = 0.0;
  static f64x8 apply(f64x8 x, mask8& special) {
    const f64x8 one = splat(1.0);
    const ExactSum<f64x8> e = exactSum<false>(x, one);
    const rtl::RcpLog64 v = rtl::reduce_64f(e.s);  // u = m r - 1, index k', E' = E (+1 below 0.75)
    const f64x8 r = v.r;
#if defined(VEKVM_SIMD_AVX2)
    // With s in [2^-1021, 2^1022) in every lane, scale's factor 2^-e is a normal number and the
    // scaling its one multiplication: the factor is built directly.
    const f64x8 errs = all_in(e.s, f64(0x0020000000000000ull), f64(0x7fd0000000000000ull))  // 2^-1021, 2^1022
                           ? e.err * exp2_int(-v.e)
                           : scale(e.err, -v.e);
#else
    const f64x8 errs = scale(e.err, -v.e);  // NaN for s = +0 and s infinite
#endif
    if constexpr (C == Log1p64::kA53) {
      const f64x8 vv = r * errs;
      const f64x8 w = v.u + vv;
      const f64x8 vr = vv - (w - v.u);
      f64x8 w2, w4;
      squares(w, w2, w4);
      const f64x8 P = rtl::poly9_64f(w, w2, w4);
      const auto& t = lnRcpTable16HiLo_64f;
      // 0.6931471805582987
      const f64x8 H = fma(v.E, f64(0x3fe62e42fefa0000ull), rtl::table16(t.hi, v.k));
      const f64x8 s2 = H + w;
      const f64x8 c = s2 - H;
      const f64x8 err2 = w - c;
      // 1.6465949582866463e-12
      const f64x8 L = fma(v.E, f64(0x3d7cf79abc9e0000ull), rtl::table16(t.lo, v.k) + vr);
      const f64x8 q = fma(P, w2, err2);
      special = is_nan(err2);
      return finish(x, s2 + (L + q));
    } else {
      const f64x8 g = fma(errs, r, v.u);
      f64x8 g2, g4;
      squares(g, g2, g4);
      const f64x8 P = C == Log1p64::kA50 ? rtl::poly9_64f(g, g2, g4) : rtl::poly5_64f(g, g2);
      const f64x8 lp = fma(P, g2, g);
      const f64x8 T = rtl::table16(lnRcpTable16_64f, v.k);
      special = is_nan(g);
      return finish(x, fma(v.E, f64(0x3fe62e42fefa39efull), lp + T));  // 0.6931471805599453
    }
  }
  static int special(const double* in, double* out) { return log1pSpecial_64f(in, out); }
};

}  // namespace

VEKVM_KERNEL(log1pKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Log1pBits32<true>>>)
VEKVM_KERNEL(log1pKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Log1pA24>>)
VEKVM_KERNEL(log1pKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<Log1pBits32<false>>>)
VEKVM_KERNEL(log1pKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Log1pLanes64<Log1p64::kA50>>>)
VEKVM_KERNEL(log1pKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Log1pLanes64<Log1p64::kA53>>>)
VEKVM_KERNEL(log1pKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Log1pLanes64<Log1p64::kA26>>>)

}  // namespace vekvm
