// The real decimal logarithm of 32f and 64f arrays in all six classes, with the two special-case
// routines (zeros, negatives, infinities, NaN) and the tables of the decimal constants.
//
// The schemes are the natural logarithm's: x = 2^e m with a cubic (A21) or quadratic (A11) per
// mantissa interval, or the reciprocal-table logarithm (A24 and the double classes),
// log10 x = K log10(2) + T[j] + log10(1 + u), whose reduction steps come from ln.h.
#include "explog/log10.h"

#include <bit>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "explog/log10_tables.inc"
#undef F
#undef D

namespace {

// log10 e split for the routines' positive path: hi to double, lo the rest.
constexpr uint64_t kLog10eHi = 0x3fdbcb7b1526e50eull;  // 0.4342944819032518
constexpr uint64_t kLog10eLo = 0x3c695355baaafad3ull;  // 1.098319650216765e-17

// log10 x of a positive finite double from the natural logarithm (within about 2 ulp). The
// kernels never send such an element; it keeps the routines sound on every input.
inline double log10Positive(double x) {
  const double l = lnValue_64f(x);
  return l * dbits(kLog10eHi) + l * dbits(kLog10eLo);
}

}  // namespace

int log10Special_32f(const float* in, float* out) {
  float x = *in;
  const uint32_t b = bitsOf(x);
  if (((b >> 23) & 0xff) == 0xff) {
    if (b == 0xff800000u) {
      *out = opaque(0.0f) / 0.0f;
      return StatusDomain;
    }
    *out = x * x;  // +Inf, and NaN made quiet
    return StatusOk;
  }
  // Zeros stay zeros; under denormals-are-zero a subnormal becomes a zero here too.
  if (((b >> 23) & 0xff) == 0) x = x * fbits(0x53800000u);  // 2^40
  if (x == 0.0f) {
    *out = -1.0f / opaque(0.0f);
    return StatusPole;
  }
  if (x < 0.0f) {
    *out = opaque(0.0f) / 0.0f;
    return StatusDomain;
  }
  *out = float(log10Positive(double(*in)));
  return StatusOk;
}

int log10Special_64f(const double* in, double* out) {
  double x = *in;
  const uint64_t b = bitsOf(x);
  if (((b >> 52) & 0x7ff) == 0x7ff) {
    if (b == 0xfff0000000000000ull) {
      *out = opaque(0.0) / 0.0;
      return StatusDomain;
    }
    *out = x * x;
    return StatusOk;
  }
  if (((b >> 52) & 0x7ff) == 0) x = x * dbits(0x43b0000000000000ull);  // 2^60
  if (x == 0.0) {
    *out = -1.0 / opaque(0.0);
    return StatusPole;
  }
  if (x < 0.0) {
    *out = opaque(0.0) / 0.0;
    return StatusDomain;
  }
  *out = log10Positive(*in);
  return StatusOk;
}

namespace {

namespace rtl = reciprocalTableLog;

// ---- vector kernels -----------------------------------------------------------------------------
// A21 / A11: m in [0.75, 1.5), e = getexp(x) - getexp(m), a polynomial in d = m - 1 per interval,
// t = e log10(2). Both classes send +-0, +-Inf, negatives and NaN (t - t is NaN) to the routine.
template <bool kCubic>
struct Log10Interval {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    f32x16 m, e;
    intervalFields_32f(x, m, e);
    const f32x16 d = m - splat(1.0f);
    const i32x16 i = srl<19>(bits(m));  // the top four fraction bits of m
    const f32x16 t = e * f32(0x3e9a209bu);  // 0.30103: log10 2
    f32x16 p;
    if constexpr (kCubic) {
      const auto& c = log10IntervalTable16_32f_A21;
      p = fma(permute(load(c.p3), i), d, permute(load(c.p2), i));
      p = fma(p, d, permute(load(c.p1), i));
      p = fma(p, d, permute(load(c.p0), i));
    } else {
      const auto& c = log10IntervalTable16_32f_A11;
      p = fma(permute(load(c.q2), i), d, permute(load(c.q1), i));
      p = fma(p, d, permute(load(c.q0), i));
    }
    const f32x16 tt = t - t;  // NaN for t = +-Inf or NaN
    special = cmp_unord(tt, tt);
    return fma(p, d, t);
  }
  static int special(const float* in, float* out) { return log10Special_32f(in, out); }
};

// A24: the wide-range reduction for every element (subnormals included), x = m 2^(ex+1),
// m in [0.5, 1), r in [1, 2] a multiple of 1/32, T[j] = log10 2 - log10(1 + j/32).
// log10(1 + u) = c1 u + (c1lo u + c2 u^2 + c3 u^3 + c4 u^4), with s + err = c1 u + H held exactly
// but for the last rounding of err.
struct Log10A24 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    const rtl::RcpLog32 v = rtl::wide_32f(x);
    const f32x16 u = v.u;
    const auto& t = log10RcpHalfTable32_32f;
    // K log10(2)hi has at most 20 significant bits on the 2^-14 grid of hi[j]: H is exact.
    // 0.3010254
    const f32x16 H = fma(v.K, f32(0x3e9a2000u), permute2(load(t.hi), v.j, load(t.hi + 16)));
    // 4.605039e-06
    const f32x16 L = fma(v.K, f32(0x369a84fcu), permute2(load(t.lo), v.j, load(t.lo + 16)));
    const f32x16 c1 = f32(0x3ede5bd9u);  // log10 e, 0.4342944920063019
    const f32x16 s = fma(c1, u, H);
    special = mask16(cmp_le(x, splat(0.0f)) | cmp_nle(x, f32(0x7f7fffffu)));  // 3.4028235e+38
    const f32x16 c = select(special, splat(0.0f), s - H);  // no Inf - Inf in special lanes
    const f32x16 err = fms(u, c1, c);
    // -0.10860034, 0.14478621, -0.21714725, -1.0760516e-08
    const f32x16 q = fma(fma(f32(0xbdde69dbu), u, f32(0x3e1442d6u)), u * u,  // c4, c3
                         fma(f32(0xbe5e5bd9u), u, f32(0xb238dd40u)));        // c2, c1lo
    return s + (err + fma(q, u, L));
  }
  static int special(const float* in, float* out) { return log10Special_32f(in, out); }
};

enum class Log10_64 { kA50, kA53, kA26 };

// The double classes: x = m 2^getexp(x), m in [1, 2), r = 0.5 + k/32, E one higher where
// r < 0.75; log10(1 + u) = c1 u + u^2 P(u).
template <Log10_64 C>
struct Log10Lanes64 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    const rtl::RcpLog64 v = rtl::reduce_64f(x);
    const f64x8 u = v.u, E = v.E;
    const f64x8 u2 = u * u;
    f64x8 P;
    if constexpr (C == Log10_64::kA26) {
      // 0.08696544718960665, -0.10866239200109816, 0.1447647787850942, -0.21714721918851432
      P = fma(fma(f64(0x3fb6435e178fb651ull), u, f64(0xbfbbd14c6bf32947ull)), u2,
              fma(f64(0x3fc287a6fb3f50d4ull), u, f64(0xbfcbcb7ae66a7f64ull)));
    } else {
      const f64x8 u4 = u2 * u2;
      // 0.04836154453005903, -0.054382729112418954, 0.06204196665719165, -0.07238234309339653
      const f64x8 hi4 = fma(fma(f64(0x3fa8c2d828480370ull), u, f64(0xbfabd80d96029814ull)), u2,
                            fma(f64(0x3fafc3f6f38b58a2ull), u, f64(0xbfb287a63464dc80ull)));
      // 0.08685889642143198, -0.10857362049503165, 0.1447648273010781, -0.2171472409516245
      const f64x8 lo4 = fma(fma(f64(0x3fb63c62777f27d9ull), u, f64(0xbfbbcb7b153c06a3ull)), u2,
                            fma(f64(0x3fc287a7636f428cull), u, f64(0xbfcbcb7b1526e4dbull)));
      P = fma(hi4, u4, lo4);
    }
    if constexpr (C == Log10_64::kA53) {
      const auto& t = log10RcpTable16HiLo_64f;
      const f64x8 c1 = f64(0x3fdbcb7b1526e50eull);  // 0.4342944819032518: log10 e
      // E log10(2)hi (37 significant bits, a multiple of 2^-38) plus hi[k] on 2^-40: exact.
      // 0.30102999566224753
      const f64x8 H = fma(E, f64(0x3fd34413509f0000ull), rtl::table16(t.hi, v.k));
      const f64x8 s = fma(u, c1, H);
      const f64x8 c = s - H;
      const f64x8 err = fms(u, c1, c);
      // 1.7336659603752853e-12
      const f64x8 L = fma(E, f64(0x3d7e7fbcc47c4acdull), rtl::table16(t.lo, v.k));
      const f64x8 Q = fma(P, u, f64(0x3c69a5fdaaf11825ull));  // 1.112322122975008e-17: c1lo
      special = is_nan(err);  // H or u not finite
      return s + fma(Q, u, err + L);
    } else {
      // 0.4342944819069112, 0.4342944819032518
      const f64x8 c1 = f64(C == Log10_64::kA26 ? 0x3fdbcb7b1527e690ull : 0x3fdbcb7b1526e50eull);
      const f64x8 T = rtl::table16(log10RcpTable16_64f, v.k);
      const f64x8 z = u + (E - E);  // NaN for E = +-Inf (zeros, +Inf) or u NaN (negatives, NaN)
      special = is_nan(z);
      return fma(E, f64(0x3fd34413509f79ffull), fma(u, fma(P, u, c1), T));  // 0.3010299956639812
    }
  }
  static int special(const double* in, double* out) { return log10Special_64f(in, out); }
};

}  // namespace

VEKVM_KERNEL(log10Kernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Log10Interval<true>>>)
VEKVM_KERNEL(log10Kernel_32f_A11, UNARY, 32f, runUnary<Lanewise<Log10Interval<false>>>)
VEKVM_KERNEL(log10Kernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Log10A24>>)
VEKVM_KERNEL(log10Kernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Log10Lanes64<Log10_64::kA50>>>)
VEKVM_KERNEL(log10Kernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Log10Lanes64<Log10_64::kA53>>>)
VEKVM_KERNEL(log10Kernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Log10Lanes64<Log10_64::kA26>>>)

}  // namespace vekvm
