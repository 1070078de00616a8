// InvSqrt kernels and their special-case routines (see inv_sqrt.h).
#include "power/inv_sqrt.h"

#include <bit>
#include <cstdint>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define SEED(b) std::bit_cast<double>(static_cast<uint64_t>(b##ULL))
constinit const double invSqrtSeedTable65[65] = {
#include "power/inv_sqrt_seed_table65.inc"
};
#undef SEED

namespace {


constexpr uint64_t kExpMask = 0x7ff0000000000000ull;
constexpr uint64_t kFracMask = 0x000fffffffffffffull;
constexpr uint64_t kTwo27 = 0x41a0000000000000ull;     // 2^27: splits off a 26-bit head
constexpr uint64_t kIndexShift = 0x42e0000000000020ull;  // 2^47 + 1: ulp 1/32, rounds 32 (m - 1)

// (1 - eps)^(-1/2) = 1 + eps/2 + c2 eps^2 + ... + c8 eps^8, the coefficients of the binomial
// series 3/8, 5/16, 35/128, ... adjusted for the truncation after eps^8.
constexpr uint64_t kC2 = 0x3fd8000000000001ull;  // 0.37500000000000006
constexpr uint64_t kC3 = 0x3fd400000000138bull;  // 0.3125000000002777
constexpr uint64_t kC4 = 0x3fd17ffffffe2a26ull;  // 0.273437499993323
constexpr uint64_t kC5 = 0x3fcf7fffec1426e4ull;  // 0.24609374072343038
constexpr uint64_t kC6 = 0x3fcce000c07a3b3eull;  // 0.2255860271293048
constexpr uint64_t kC7 = 0x3fcad28a9e3226dfull;  // 0.20955021595391707
constexpr uint64_t kC8 = 0x3fc91a80bfbf8b2aull;  // 0.19612130511003417

// y = yh + yl with yh on 26 (or, just above a power of two, 27) significant bits.
inline void split27(double y, double& yh, double& yl) {
  const double c = y * dbits(kTwo27);
  yh = c - (c - y);
  yl = y - yh;
}

// 1/sqrt(d) for a positive double d with a nonzero exponent field.
double invSqrtPositive(double d) {
  const uint64_t db = bitsOf(d);
  const int e = int(db >> 52) - 1023;
  const int p = e & 1;
  const int h = (e - p) >> 1;  // exact: e - p is even
  // d = y 2^(2h) with y = m 2^p in [1, 4).
  const double m = dbits((db & kFracMask) | 0x3ff0000000000000ull);
  const double y = dbits((db & kFracMask) | (uint64_t(1023 + p) << 52));
  // The nearest node 1 + i/32 to m: the sum's last six bits count 32nds. The sum is rounded to
  // NEAREST whatever the caller's mode: a directed rounding would take the node below or above,
  // leave |eps| up to 1/32 instead of 1/64, and the degree-8 series (fitted for the nearest
  // node) would be off by some 25 ulp.
  const double t = add_r<kNearest>(m, dbits(kIndexShift));
  const int i = int(bitsOf(t) & 63);
  const double T = invSqrtSeedTable65[i + 32 * p];
  // eps = 1 - T^2 y; T^2 (26 bits) and T^2 yh (53 bits) are exact, so is A (Sterbenz).
  double yh, yl;
  split27(y, yh, yl);
  const double TT = T * T;
  const double A = 1.0 - TT * yh;
  const double B = yl * TT;
  const double eps = A - B;
  // 1/sqrt(y) = T (1 - eps)^(-1/2) = T + T eps/2 + T Q.
  double q = dbits(kC8) * eps + dbits(kC7);
  q = q * eps + dbits(kC6);
  q = q * eps + dbits(kC5);
  q = q * eps + dbits(kC4);
  q = q * eps + dbits(kC3);
  q = q * eps + dbits(kC2);
  const double Q = q * eps * eps;
  // T eps/2 = (T/2) Ah + (T/2) (Al - B): the first product is exact and joins T in a
  // compensated sum; the rest joins Q in the tail.
  double Ah, Al;
  split27(A, Ah, Al);
  const double lo = Q - (B - Al) * 0.5;
  const double halfT = 0.5 * T;
  const double S = T + halfT * Ah;
  const double sErr = (T - S) + halfT * Ah;
  return ((sErr + T * lo) + S) * pow2(-h);
}

// The routine's steps on a double; the 32f routine runs them on the widened element.
double invSqrtScalar(double x, int& status) {
  status = StatusOk;
  const uint64_t b = bitsOf(x);
  if ((b & kExpMask) == kExpMask) {
    if (b & kFracMask) return x / x;  // NaN: quiet, payload kept
    if (b >> 63) {
      status = StatusDomain;
      return x / x;  // -Inf: Inf/Inf, the default NaN
    }
    return opaque(0.0) / x;  // +Inf: +0
  }
  double d = x;
  double post = 1.0;
  if ((b & kExpMask) == 0) {
    // Zero or subnormal: lift into the normal range, 1/sqrt(x) = 2^30 / sqrt(x 2^60). With
    // denormals-are-zero the product, and so the test below, sees a zero.
    d = d * pow2(60);
    post = pow2(30);
  }
  if (d < 0.0) {
    status = StatusDomain;
    return opaque(0.0) / 0.0;  // the default NaN
  }
  if (d == 0.0) {
    status = StatusPole;
    return 1.0 / x;  // +-Inf with the sign of the zero
  }
  return invSqrtPositive(d) * post;
}

// ---- vector paths -------------------------------------------------------------------------------
// Range tests on the bit pattern: an unsigned difference from the lowest admitted pattern
// selects the positive patterns in [lo, hi]; zeros, negatives, subnormals, infinities and NaNs
// fall outside.
struct InvSqrt32 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    // [2^-126, FLT_MAX]: every positive normal float.
    special = cmp_ugt(bits(x) - i32(0x00800000), i32(0x7f7fffff - 0x00800000));  // 3.4028235e+38
    return rsqrt28(x);
  }
  static int special(const float* in, float* out) { return invSqrtSpecial_32f(in, out); }
};

enum class Scheme64 { kPlain, kNewton, kShortSeed };

template <Scheme64 S>
struct InvSqrt64 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    // A50, A26: [2^-1020, 2^1022). A53: [2^-970, 2^1022). Above, y^2 would fall below the
    // normal range.
    constexpr int64_t lo = S == Scheme64::kShortSeed ? 0x0350000000000000ll : 0x0030000000000000ll;
    constexpr int64_t hi = 0x7fcfffffffffffffll;  // 4.4942328371557893e+307
    special = cmp_ugt(bits(x) - i64(lo), i64(hi - lo));
    const f64x8 one = splat(1.0);
    const f64x8 y = rsqrt28(x);
    if constexpr (S == Scheme64::kPlain) {
      return y;
    } else if constexpr (S == Scheme64::kNewton) {
      const f64x8 eps = fnma(y * y, x, one);
      return fma(splat(0.5) * eps, y, y);
    } else {
      // y0 on 26 significant bits: y0^2 is exact and eps = 1 - x y0^2 carries one rounding.
      const f64x8 y0 = from_bits(bits(y) & i64(int64_t(0xfffffffff8000000ull)));
      const f64x8 eps = fnma(y0 * y0, x, one);
      const f64x8 p = fma(splat(0.375), eps, splat(0.5));
      return fma(p * eps, y0, y0);
    }
  }
  static int special(const double* in, double* out) { return invSqrtSpecial_64f(in, out); }
};

}  // namespace

int invSqrtSpecial_64f(const double* in, double* out) {
  int status;
  *out = invSqrtScalar(*in, status);
  return status;
}

int invSqrtSpecial_32f(const float* in, float* out) {
  int status;
  *out = float(invSqrtScalar(double(*in), status));  // one more rounding, in the caller's mode
  return status;
}

VEKVM_KERNEL(invSqrtKernel_32f, UNARY, 32f, runUnary<Lanewise<InvSqrt32>>)
VEKVM_KERNEL(invSqrtKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<InvSqrt64<Scheme64::kNewton>>>)
VEKVM_KERNEL(invSqrtKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<InvSqrt64<Scheme64::kShortSeed>>>)
VEKVM_KERNEL(invSqrtKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<InvSqrt64<Scheme64::kPlain>>>)

}  // namespace vekvm
