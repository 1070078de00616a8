// The real natural logarithm of 32f and 64f arrays in all six classes, with the two special-case
// routines (zeros, negatives, infinities, NaN), the scalar value form and the tables that Log10,
// Log1p and the complex logarithms reuse.
//
// Vector schemes: x = 2^e m; either a low-degree polynomial per mantissa interval (A21, A11) or
// the reciprocal-table logarithm (A24 and the double classes), ln x = K ln2 + T[j] + log1p(u).
// Tables have at most 32 entries per array and are read by register permutes.
#include "explog/ln.h"

#include <bit>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "explog/ln_tables.inc"
#undef F
#undef D

namespace {

// ---- the scalar double logarithm ----------------------------------------------------------------
// Near 1 a series in u0 = x - 1 (exact there); elsewhere x = 2^e m, m = m_hi + m_lo, and with the
// short reciprocal a of row j = round(64 (m - 1)): ln x = e ln2 - ln a + log1p(m a - 1), where
// m_hi a - 1 and e ln2hi - ln a's head are exact so that the only roundings are in the tail.
constexpr uint64_t kLn2Hi = 0x3fe62e42fefa3800ull;  // 0.6931471805598903, a multiple of 2^-42
constexpr uint64_t kLn2Lo = 0x3d2ef35793c76730ull;  // 5.497923018708371e-14
constexpr uint64_t kP[7] = {
    0xbfe0000000000000ull,  // c2 -0.5
    0x3fd5555555555613ull,  // c3 0.33333333333334386
    0xbfd0000000000262ull,  // c4 -0.25000000000003386
    0x3fc9999997b36c81ull,  // c5 0.19999999911565072
    0xbfc555555228b38full,  // c6 -0.1666666651884978
    0x3fc249c02481059dull,  // c7 0.1428756883852146
    0xbfc000b405a2836dull,  // c8 -0.1250214602960357
};

// c2 + c3 u + ... + c8 u^6 by Horner's rule.
inline double lnPoly(double u) {
  double p = dbits(kP[6]);
  for (int i = 5; i >= 0; --i) p = p * u + dbits(kP[i]);
  return p;
}

// ln(x) of a double: special operands, a subnormal x scaled by 2^60, the series alone near 1,
// else x = 2^e m split by the 65-row table into a head and a small u with the series on u.
// kNarrow selects the float routine's last product P(u) * (u * u).
template <bool kNarrow>
inline double lnScalar(double x, int& status) {
  status = StatusOk;
  const uint64_t b = bitsOf(x);
  if (((b >> 52) & 0x7ff) == 0x7ff) {
    if (b == 0xfff0000000000000ull) {
      status = StatusDomain;
      return opaque(0.0) / 0.0;
    }
    return x * x;
  }
  int f = 0;
  if (((b >> 52) & 0x7ff) == 0) {
    x = x * dbits(0x43b0000000000000ull);  // 2^60
    f = -60;
  }
  if (!(x > 0.0)) {
    if (x == 0.0) {
      status = StatusPole;
      return -1.0 / opaque(0.0);
    }
    status = StatusDomain;
    return opaque(0.0) / 0.0;
  }
  const double u0 = x - 1.0;
  if (!(u0 > dbits(0x3f84000000000000ull) || u0 < -dbits(0x3f84000000000000ull))) {  // 1.25*2^-7
    // |u0| <= 0.009765625: u0 is exact and the series alone is accurate.
    const double p = lnPoly(u0);
    return u0 + (kNarrow ? p * (u0 * u0) : (p * u0) * u0);
  }
  const uint64_t xb = bitsOf(x);
  const double ef = double(int((xb >> 52) & 0x7ff) - 1023 + f);
  const double m = std::bit_cast<double>((xb & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
  // j = 64 (m - 1) to an integer (0..64 in every rounding mode) from the low bits of m + 2^46 + 1.
  const int j = int(bitsOf(opaque(m + dbits(0x42d0000000000040ull))) & 127);  // 70368744177665.0
  const double two21 = dbits(0x4140000000000000ull);  // 2^21: m_hi on a 2^-31 grid
  const double mHi = opaque(m + two21) - two21;
  const double mLo = m - mHi;
  const double a = lnSplitTable65[j][0];
  const double t = mHi * a - 1.0;  // exact
  const double hi = (ef * dbits(kLn2Hi) + lnSplitTable65[j][1]) + t;
  const double u = t + mLo * a;
  const double lo = mLo * a + (ef * dbits(kLn2Lo) + lnSplitTable65[j][2]);
  const double p = lnPoly(u);
  return hi + (lo + (kNarrow ? p * (u * u) : (p * u) * u));
}

}  // namespace

int lnSpecial_64f(const double* in, double* out) {
  int status;
  *out = lnScalar<false>(*in, status);
  return status;
}

double lnValue_64f(double x) {
  int status;
  return lnScalar<false>(x, status);
}

int lnSpecial_32f(const float* in, float* out) {
  const float x = *in;
  const uint32_t b = bitsOf(x);
  if (((b >> 23) & 0xff) == 0xff) {
    if (b == 0xff800000u) {
      *out = opaque(0.0f) / 0.0f;
      return StatusDomain;
    }
    *out = x * x;
    return StatusOk;
  }
  int status;
  *out = float(lnScalar<true>(double(x), status));
  return status;
}

namespace {

namespace rtl = reciprocalTableLog;

// ---- vector kernels -----------------------------------------------------------------------------
// A21 / A11: m in [0.75, 1.5), e = getexp(x) - getexp(m), a polynomial in d = m - 1 per interval.
template <bool kCubic>
struct LnInterval {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    f32x16 m, e;
    intervalFields_32f(x, m, e);
    const f32x16 d = m - splat(1.0f);
    const i32x16 i = srl<19>(bits(m));  // the top four fraction bits of m
    const f32x16 t = e * f32(0x3f317218u);  // 0.6931472
    f32x16 y;
    if constexpr (kCubic) {
      const auto& c = lnIntervalTable16_32f_A21;
      f32x16 p = fma(permute(load(c.p3), i), d, permute(load(c.p2), i));
      p = fma(p, d, permute(load(c.p1), i));
      p = fma(p, d, permute(load(c.p0), i));
      y = fma(p, d, t);
      const f32x16 tt = t - t;  // NaN for t = +-Inf or NaN: zeros, infinities, negatives, NaN
      special = cmp_unord(tt, tt);
    } else {
      const auto& c = lnIntervalTable16_32f_A11;
      f32x16 p = fma(permute(load(c.q2), i), d, permute(load(c.q1), i));
      p = fma(p, d, permute(load(c.q0), i));
      y = fma(p, d, t);
      special = is_nan(t);  // negatives (-0 included), -Inf, NaN; +0 and +Inf stay here
    }
    return y;
  }
  static int special(const float* in, float* out) { return lnSpecial_32f(in, out); }
};

#if defined(VEKVM_SIMD_AVX2)
// A21 and A11 on AVX2: a whole vector of positive normal numbers reads its coefficients as one row
// per lane, the row number being the top four fraction bits of the element (those of m), taken
// from the source array; the permutes of the general form are slow on some processors. Anything
// else takes the general form.
template <bool kCubic>
struct LnRows : LnInterval<kCubic> {
  using Src = float;
  using Dst = float;
  static constexpr int kStep = 16;
  struct Out {
    f32x16 y;
  };
  static mask16 compute(const float* s, int n, Out& o) {
    const f32x16 x = loadN(s, n, splat(1.0f));
    if (n == 16 && all_positive_normal(x)) {
      const f32x16 m = getmant_normal<kMant3q4To3h2>(x);
      // getexp(x) - getexp(m) from the difference of the exponent fields; the subtraction of
      // zero gives a zero difference the sign that subtracting two equal numbers gives.
      const f32x16 e = cvt_f32(srl<23>(bits(x)) - srl<23>(bits(m))) - splat(0.0f);
      const f32x16 d = m - splat(1.0f);
      const f32x16 t = e * f32(0x3f317218u);  // 0.6931472
      const float* rows = kCubic ? lnIntervalRows16_32f_A21[0] : lnIntervalRows16_32f_A11[0];
      f32x16 c[4];
      gather_rows_by_bits<4, 4, 19, 15>(rows, s, c);
      f32x16 p = fma(c[0], d, c[1]);
      p = fma(p, d, c[2]);
      if constexpr (kCubic) p = fma(p, d, c[3]);
      o.y = fma(p, d, t);
      return 0;  // no special lanes among positive normal numbers
    }
    mask16 sp = 0;
    o.y = LnInterval<kCubic>::apply(x, sp);
    return sp;
  }
  static void store(float* d, int n, const Out& o) { storeN(d, n, o.y); }
};
#endif

// A24: two vectors per step, so that a block of 32 that holds an out-of-range element is
// recomputed whole by the wide-range form.
struct LnA24 {
  using Src = float;
  using Dst = float;
  static constexpr int kBlock = 32;
  static constexpr int kStep = 32;
  struct Out {
    f32x16 y0, y1;
  };
  static f32x16 poly(f32x16 u) {
    // -0.2500615, 0.33338255, -0.5
    return fma(fma(f32(0xbe800810u), u, f32(0x3eaab11eu)), u, f32(0xbf000000u));
  }
  static f32x16 fast(const rtl::RcpLog32& v) {
    const auto& t = lnRcpTable32_32f;
    const f32x16 hi = permute2(load(t.hi), v.j, load(t.hi + 16));
    const f32x16 lo = permute2(load(t.lo), v.j, load(t.lo + 16));
    // K = -getexp(r): H = hi - E ln2hi (exact), L = lo - E ln2lo.
    const f32x16 H = fma(v.K, f32(0x3f317200u), hi);  // 0.69314575
    const f32x16 L = fma(v.K, f32(0x35bfbe8eu), lo);  // 1.4286068e-06
    return rtl::sum_32f(v.u, H, L, poly(v.u));
  }
  static f32x16 wide(f32x16 x) {
    const rtl::RcpLog32 v = rtl::wide_32f(x);
    const auto& t = lnRcpHalfTable32_32f;
    // 0.69314575
    const f32x16 H = fma(v.K, f32(0x3f317200u), permute2(load(t.hi), v.j, load(t.hi + 16)));
    // 1.4286068e-06
    const f32x16 L = fma(v.K, f32(0x35bfbe8eu), permute2(load(t.lo), v.j, load(t.lo + 16)));
    return rtl::sum_32f(v.u, H, L, poly(v.u));
  }
  static mask16 isSpecial(f32x16 x) {
    return mask16(cmp_le(x, splat(0.0f)) | cmp_nle(x, f32(0x7f7fffffu)));  // 3.4028235e+38
  }
#if defined(VEKVM_SIMD_AVX2)
  // The fast form's reduction where the call rounds to nearest with its flags unseen: the
  // fixed-rounding steps as the plain operations, and getexp(r) from the exponent field (a lane
  // whose r is not a normal number sends its block to the wide-range form, which recomputes it).
  static rtl::RcpLog32 fastNearest(f32x16 y, mask16& inRange) {
    const f32x16 r0 = splat(1.0f) / y;
    const f32x16 r = from_bits((bits(r0) + i32(0x00020000)) & i32(int32_t(0xfffc0000u)));
    inRange = mask16(~(cmp_lt(r, f32(0x00800000u)) | cmp_nle(r, f32(0x7f7fffffu))));  // 3.4028235e+38
    return {fms(y, r, splat(1.0f)), srl<18>(bits(r)), -getexp_normal(r)};
  }
#endif
  static uint32_t compute(const float* s, int n, Out& o) {
    const f32x16 one = splat(1.0f);  // dead lanes: in range, ln 1 = 0
    const f32x16 x0 = loadN(s, n, one);
    const f32x16 x1 = n > 16 ? loadN(s + 16, n - 16, one) : one;
    mask16 in0, in1;
#if defined(VEKVM_SIMD_AVX2)
    const bool nearest = call_rounds_to_nearest_unseen();
    const rtl::RcpLog32 v0 = nearest ? fastNearest(x0, in0) : rtl::fast_32f(x0, in0);
    const rtl::RcpLog32 v1 = nearest ? fastNearest(x1, in1) : rtl::fast_32f(x1, in1);
#else
    const rtl::RcpLog32 v0 = rtl::fast_32f(x0, in0);
    const rtl::RcpLog32 v1 = rtl::fast_32f(x1, in1);
#endif
    if (__builtin_expect((in0 & in1) == 0xffff, 1)) {
      o.y0 = fast(v0);
      o.y1 = fast(v1);
      return 0;
    }
    o.y0 = wide(x0);
    o.y1 = wide(x1);
    return uint32_t(isSpecial(x0)) | (uint32_t(isSpecial(x1)) << 16);
  }
  static void store(float* d, int n, const Out& o) {
    storeN(d, n < 16 ? n : 16, o.y0);
    if (n > 16) storeN(d + 16, n - 16, o.y1);
  }
  static int special(const float* in, float* out) { return lnSpecial_32f(in, out); }
};

enum class Ln64 { kA50, kA53, kA26 };

template <Ln64 C>
struct Ln64Lanes {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    const rtl::RcpLog64 v = rtl::reduce_64f(x);
    const f64x8 u = v.u, E = v.E;
    const f64x8 u2 = u * u;
    f64x8 P;
    if constexpr (C == Ln64::kA26) {
      // 0.20024438577708045, -0.2502036072575226, 0.33333322249022734, -0.4999999502783749
      P = fma(fma(f64(0x3fc9a19ba80f61abull), u, f64(0xbfd00355fda0c953ull)), u2,
              fma(f64(0x3fd55554de51032aull), u, f64(0xbfdfffffca9c9fafull)));
    } else {
      const f64x8 u4 = u2 * u2;
      // 0.11135561406034511, -0.125220000081181, 0.14285690939597326, -0.16666650546695666
      const f64x8 hi4 = fma(fma(f64(0x3fbc81cd309d7c70ull), u, f64(0xbfc007357e93af62ull)), u2,
                            fma(f64(0x3fc249229cee81efull), u, f64(0xbfc55553fb28db06ull)));
      // 0.20000000009280938, -0.2500000000437373, 0.33333333333332005, -0.4999999999999968
      const f64x8 lo4 = fma(fma(f64(0x3fc9999999cc9f5cull), u, f64(0xbfd00000000c05bdull)), u2,
                            fma(f64(0x3fd5555555555466ull), u, f64(0xbfdfffffffffffc6ull)));
      P = fma(hi4, u4, lo4);
    }
    if constexpr (C == Ln64::kA53) {
      const auto& t = lnRcpTable16HiLo_64f;
      // 0.6931471805582987
      const f64x8 H = fma(E, f64(0x3fe62e42fefa0000ull), rtl::table16(t.hi, v.k));
      const f64x8 s = u + H;
      const f64x8 c = s - H;
      const f64x8 err = u - c;
      // 1.6465949582866463e-12
      const f64x8 L = fma(E, f64(0x3d7cf79abc9e0000ull), rtl::table16(t.lo, v.k));
      const f64x8 q = fma(P, u2, err);
      special = is_nan(err);  // H or u not finite
      return s + (L + q);
    } else {
      const f64x8 T = rtl::table16(lnRcpTable16_64f, v.k);
      const f64x8 lp = fma(P, u2, u);
      const f64x8 z = u + (E - E);  // NaN for E = +-Inf (zeros, +Inf) or u NaN (negatives, NaN)
      special = is_nan(z);
      return fma(E, f64(0x3fe62e42fefa39efull), T + lp);  // 0.6931471805599453
    }
  }
  static int special(const double* in, double* out) { return lnSpecial_64f(in, out); }
};

}  // namespace

#if defined(VEKVM_SIMD_AVX2)
VEKVM_KERNEL(lnKernel_32f_A21, UNARY, 32f, runUnary<LnRows<true>>)
VEKVM_KERNEL(lnKernel_32f_A11, UNARY, 32f, runUnary<LnRows<false>>)
#else
VEKVM_KERNEL(lnKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<LnInterval<true>>>)
VEKVM_KERNEL(lnKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<LnInterval<false>>>)
#endif
VEKVM_KERNEL(lnKernel_32f_A24, UNARY, 32f, runUnary<LnA24>)
VEKVM_KERNEL(lnKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Ln64Lanes<Ln64::kA50>>>)
VEKVM_KERNEL(lnKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Ln64Lanes<Ln64::kA53>>>)
VEKVM_KERNEL(lnKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Ln64Lanes<Ln64::kA26>>>)

}  // namespace vekvm
