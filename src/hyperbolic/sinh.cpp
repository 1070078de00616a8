// The real hyperbolic sine of 32f and 64f arrays in all six classes, the special-case routines
// that finish large magnitudes, infinities and NaNs, and the tables and large-argument
// evaluation that the hyperbolic cosine shares.
//
// Vector scheme, on a = |x|: a log2 e = n/N + f, r = a - (n/N) ln2, U = 2^(n/N)/2 and
// V = 2^(-n/N)/2 from register tables moved along the exponent field by integer arithmetic,
// D = U - V, S = U + V, and sinh a = D cosh r + S sinh r = D + (S sh(r) + D ch1(r)) with an odd
// polynomial sh for sinh r and an even one ch1 for cosh r - 1. The sign of x goes back at the end.
#include "hyperbolic/sinh.h"

#include <bit>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "hyperbolic/sinh_tables.inc"
#undef F
#undef D

namespace {

// Reduction constants.
constexpr uint32_t kLog2e32 = 0x3fb8aa3bu;              // 1.4426950216293335
constexpr uint32_t kLn2Hi32 = 0x3f317000u;              // 0.693115234375, 12 significant bits
constexpr uint32_t kLn2Lo32 = 0x3805fdf4u;              // 3.194618329871446e-05
constexpr uint64_t kLog2e64 = 0x3ff71547652b82feull;    // 1.4426950408889634
constexpr uint64_t kLn2Hi64 = 0x3fe62e42fefa0000ull;    // 0.6931471805582987, 37 significant bits
constexpr uint64_t kLn2Lo64 = 0x3d7cf79abc9e3b3aull;    // 1.6465949582897082e-12

// The shifters 1.5 * 2^q whose last place is 1/N: t = a log2 e + SH holds n in its low bits.
constexpr uint32_t kShift1 = 0x4b400000u;               // 12582912.0, N = 1
constexpr uint32_t kShift32 = 0x48c00000u;              // 393216.0, N = 32
constexpr uint64_t kShift128 = 0x42c8000000000000ull;   // 52776558133248.0, N = 128
constexpr uint64_t kShift16 = 0x42f8000000000000ull;    // 422212465065984.0, N = 16

// The grid point of a log2 e, rounded to the nearest point whatever the caller's rounding mode:
// the polynomials are fitted on |r| <= ln2/(2N), and a directed rounding of this sum would leave
// r anywhere in [0, ln2/N) or (-ln2/N, 0], where they lose most of their accuracy.
inline f32x16 gridPoint(f32x16 a, uint32_t shift) { return fma_r<kNearest>(a, f32(kLog2e32), f32(shift)); }
inline f64x8 gridPoint(f64x8 a, uint64_t shift) { return fma_r<kNearest>(a, f64(kLog2e64), f64(shift)); }

inline f32x16 reduce(f32x16 a, f32x16 nf) {
  const f32x16 r = fnma(nf, f32(kLn2Hi32), a);
  return fnma(nf, f32(kLn2Lo32), r);
}
inline f64x8 reduce(f64x8 a, f64x8 nf) {
  const f64x8 r = fnma(nf, f64(kLn2Hi64), a);
  return fnma(nf, f64(kLn2Lo64), r);
}

// sinh a >= 0 for a = |x|; the sign of x is put in by OR. The result's own sign bit is cleared
// first: under rounding down the zero of a = +0 comes out as -0 (0.5 - 0.5 = -0 there).
inline f32x16 withSign(f32x16 y, f32x16 s) { return abs(y) | s; }
inline f64x8 withSign(f64x8 y, f64x8 s) { return abs(y) | s; }

// ---- 32f A21 and A11: N = 1, U and V built from the exponent alone ----------------------------
template <bool kA11>
struct Sinh32Small {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
    const f32x16 s = sign_of(x);
    const f32x16 a = abs(x);
    special = cmp_gt(bits(a), i32(0x42aeac4e));  // 87.33653259277344; NaN and Inf included
    const f32x16 t = gridPoint(a, kShift1);
    const f32x16 nf = t - f32(kShift1);
    const f32x16 r = reduce(a, nf);
    const f32x16 r2 = r * r;
    const i32x16 tb = sll<23>(bits(t));                 // n * 2^23, 0 <= n <= 126 on the fast path
    const f32x16 U = from_bits(i32(0x3f000000) + tb);   // 2^(n-1)
    const f32x16 V = from_bits(i32(0x3f000000) - tb);   // 2^(-n-1); +0 at n = 126
    const f32x16 S = U + V, Dv = U - V;
    f32x16 y;
    if constexpr (!kA11) {
      // 0.008366675, 0.16666542
      const f32x16 sh = fma(fma(f32(0x3c091461u), r2, f32(0x3e2aaa57u)) * r2, r, r);  // c5, c3
      // 0.0013935756, 0.041666456
      const f32x16 ch1 = fma(fma(f32(0x3ab6a8a3u), r2, f32(0x3d2aaa72u)), r2, splat(0.5f)) * r2;
      y = fma(S, sh, Dv * ch1) + Dv;
    } else {
      // sinh r ~ r s1, cosh r - 1 ~ r2 h; c1 = 0.9999356865882874 is not 1.
      const f32x16 s1 = fma(r2, f32(0x3e2ccd2eu), f32(0x3f7ffbc9u));  // 0.16875145: c3, c1
      // 0.04214819, 0.49996325
      const f32x16 h = fma(r2, f32(0x3d2ca395u), f32(0x3efffb2fu));   // c4, c2
      y = fma(r, fma(h * Dv, r, s1 * S), Dv);
    }
    return withSign(y, s);
  }
  static int special(const float* in, float* out) { return sinhSpecial_32f(in, out); }
};

// ---- 32f A24 (N = 32) and 64f A53 (N = 16): heads and tails of U and V --------------------------
struct Sinh32A24 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
    const auto& tb = sinhCoshSplit32_32f;
    const f32x16 s = sign_of(x);
    const f32x16 a = abs(x);
    special = cmp_gt(bits(a), i32(0x42aeac4f));  // 87.33654022216797
    f32x16 t = gridPoint(a, kShift32);
    // n = 1 is evaluated as n = 0: below about 3 ln2/64 the polynomial at r = a alone rounds
    // better than the difference of D and a negative S sh.
    t = select(cmp_eq(bits(t), i32(kShift32 + 1)), f32(kShift32), t);
    const f32x16 nf = t - f32(kShift32);
    const i32x16 j = bits(t) & i32(31);
    const i32x16 M = sll<18>(bits(t) ^ j);  // m * 2^23
    const f32x16 r = reduce(a, nf);
    const f32x16 r2 = r * r;
    const f32x16 Uh = from_bits(bits(permute2(load(tb.uHi), j, load(tb.uHi + 16))) + M);
    const f32x16 Vh = from_bits(bits(permute2(load(tb.vHi), j, load(tb.vHi + 16))) - M);
    const f32x16 Dv = Uh - Vh, S = Uh + Vh;
    const f32x16 e = Vh + (Dv - Uh);  // the rounding error of D, negated
    const f32x16 Ul = from_bits(bits(permute2(load(tb.uLo), j, load(tb.uLo + 16))) + M);
    const f32x16 vlo = permute2(load(tb.vLo), j, load(tb.vLo + 16));
    // v_lo moved down by m only where it stays a number of its own sign; else it is negligible.
    const f32x16 Vl = select(cmp_lt(abs(vlo), from_bits(M)), splat(0.0f), from_bits(bits(vlo) - M));
    const f32x16 Dl = (Ul - e) - Vl;
    const f32x16 sh = fma(r2 * f32(0x3e2aaab5u), r, r);  // c3 = 0.16666682064533234
    const f32x16 ch1 = r2 * f32(0x3f000044u);             // c2 = 0.5000040531158447
    const f32x16 y = fma(S, sh, fma(ch1, Dv, Dl)) + Dv;
    return withSign(y, s);
  }
  static int special(const float* in, float* out) { return sinhSpecial_32f(in, out); }
};

inline mask8 upperAbove(f64x8 a, int64_t hi) { return cmp_gt(srl<32>(bits(a)), i64(hi)); }

struct Sinh64A53 {
  using T = double;
  static constexpr int kBlock = 32;
  static constexpr double kFill = 0.0;
  static f64x8 apply(f64x8 x, mask8& special) {
    const auto& tb = sinhCoshSplit16_64f;
    const f64x8 s = sign_of(x);
    const f64x8 a = abs(x);
    special = upperAbove(a, 0x4084ee33);  // upper word of 669.77490234375: a >= 669.775390625
    f64x8 t = gridPoint(a, kShift16);
    t = select(cmp_eq(bits(t), i64(int64_t(kShift16 + 1))), f64(kShift16), t);  // n = 1 -> 0
    const f64x8 nf = t - f64(kShift16);
    const i64x8 j = bits(t) & i64(15);
    const i64x8 M = sll<48>(bits(t) ^ j);  // m * 2^52
    const f64x8 r = reduce(a, nf);
    const f64x8 r2 = r * r;
    const f64x8 Uh = from_bits(bits(permute2(load(tb.uHi), j, load(tb.uHi + 8))) + M);
    const f64x8 Vh = from_bits(bits(permute2(load(tb.vHi), j, load(tb.vHi + 8))) - M);
    const f64x8 Dv = Uh - Vh, S = Uh + Vh;
    const f64x8 e = Vh + (Dv - Uh);
    const f64x8 Ul = from_bits(bits(permute2(load(tb.uLo), j, load(tb.uLo + 8))) + M);
    const f64x8 vlo = permute2(load(tb.vLo), j, load(tb.vLo + 8));
    const f64x8 Vl = select(cmp_lt(abs(vlo), from_bits(M)), splat(0.0), from_bits(bits(vlo) - M));
    const f64x8 Dl = (Ul - e) - Vl;
    // 0.0001984365544582726, 0.008333333269141919, 0.16666666666671864
    const f64x8 sh = fma(fma(fma(f64(0x3f2a026d06015ec6ull), r2, f64(0x3f8111110edc6edaull)), r2,
                             f64(0x3fc5555555555ca6ull)) * r2, r, r);  // c7, c5, c3
    // 2.4801762009559563e-05, 0.0013888888970874393, 0.04166666666664884
    const f64x8 ch1 = fma(fma(fma(f64(0x3efa01ac1b806259ull), r2, f64(0x3f56c16c1902580bull)), r2,
                              f64(0x3fa5555555554b4cull)), r2, splat(0.5)) * r2;  // c8, c6, c4
    const f64x8 y = fma(S, sh, fma(ch1, Dv, Dl)) + Dv;
    return withSign(y, s);
  }
  static int special(const double* in, double* out) { return sinhSpecial_64f(in, out); }
};

// ---- 64f A26: N = 16, heads only, D inside the last fused operation -----------------------------
struct Sinh64A26 {
  using T = double;
  static constexpr int kBlock = 32;
  static constexpr double kFill = 0.0;
  static f64x8 apply(f64x8 x, mask8& special) {
    const auto& tb = sinhCoshSplit16_64f;
    const f64x8 s = sign_of(x);
    const f64x8 a = abs(x);
    special = upperAbove(a, 0x4084ee33);  // upper word of 669.77490234375
    const f64x8 t = gridPoint(a, kShift16);
    const f64x8 nf = t - f64(kShift16);
    const i64x8 j = bits(t) & i64(15);
    const i64x8 M = sll<48>(bits(t) ^ j);
    const f64x8 r = reduce(a, nf);
    const f64x8 r2 = r * r;
    const f64x8 Uh = from_bits(bits(permute2(load(tb.uHi), j, load(tb.uHi + 8))) + M);
    const f64x8 Vh = from_bits(bits(permute2(load(tb.vHi), j, load(tb.vHi + 8))) - M);
    const f64x8 Dv = Uh - Vh, S = Uh + Vh;
    // 0.008333333269141919, 0.16666666666671864
    const f64x8 sh = fma(fma(f64(0x3f8111110edc6edaull), r2, f64(0x3fc5555555555ca6ull)) * r2, r, r);
    const f64x8 ch1 = fma(f64(0x3fa5555555554b4cull), r2, splat(0.5)) * r2;  // 0.04166666666664884
    const f64x8 y = fma(sh, S, fma(ch1, Dv, Dv));
    return withSign(y, s);
  }
  static int special(const double* in, double* out) { return sinhSpecial_64f(in, out); }
};

// ---- 64f A50: N = 128, rows {sinh(j ln2/128), 2^(-j/128)/2} gathered ---------------------------
struct Sinh64A50 {
  using T = double;
  static constexpr int kBlock = 16;
  static constexpr double kFill = 0.0;
  static f64x8 apply(f64x8 x, mask8& special) {
    const f64x8 s = sign_of(x);
    const f64x8 a = abs(x);
    special = upperAbove(a, 0x40861d99);  // upper word of 707.69970703125: a >= 707.7001953125
    const f64x8 t = gridPoint(a, kShift128);
    const f64x8 nf = t - f64(kShift128);
    const i64x8 j = bits(t) & i64(127);
    const i64x8 M = sll<45>(bits(t) ^ j);  // m * 2^52
    const f64x8 r = reduce(a, nf);
    const f64x8 r2 = r * r;
    const i64x8 row = sll<1>(j);
    const f64x8 T0 = gather(sinhPairTable128, row);
    const f64x8 T1 = gather(sinhPairTable128, row + i64(1));
    // 2^m T0 + 2^m T1 = U and 2^-m T1 = V.
    const f64x8 U0 = from_bits(bits(T0) + M), U1 = from_bits(bits(T1) + M), V1 = from_bits(bits(T1) - M);
    const f64x8 Dv = U0 + (U1 - V1);
    const f64x8 S = U0 + (V1 + U1);
    // 0.008333335370815995, 0.166666666666662
    const f64x8 sh = fma(fma(f64(0x3f8111115712f425ull), r2, f64(0x3fc55555555554adull)) * r2, r, r);
    // 0.04166668084090936, 0.49999999999996786
    const f64x8 ch1 = fma(f64(0x3fa55555cf16d299ull), r2, f64(0x3fdffffffffffdbdull)) * r2;
    const f64x8 y = fma(sh, S, ch1 * Dv) + Dv;
    return withSign(y, s);
  }
  static int special(const double* in, double* out) { return sinhSpecial_64f(in, out); }
};

// ---- the large-argument evaluation --------------------------------------------------------------
constexpr uint64_t kInvL64 = 0x40571547652b82feull;   // 64/ln2 = 92.33248261689366
constexpr uint64_t kShift52 = 0x4338000000000000ull;  // 1.5 * 2^52: rounds to an integer
constexpr uint64_t kL1 = 0x3f862e42fefa0000ull;       // ln2/64 head, 0.010830424696223417
constexpr uint64_t kL2 = 0x3d1cf79abc9e3b3aull;       // ln2/64 - head, 2.572804622327669e-14
constexpr uint64_t kDblMax = 0x7fefffffffffffffull;   // 1.7976931348623157e+308
constexpr uint64_t kOvf32 = 0x40565a9fa0000000ull;    // 89.4159927368164: sinh above FLT_MAX
constexpr uint64_t kOvf64 = 0x408633ce8fb9f87eull;    // 710.475860073944: sinh above DBL_MAX

}  // namespace

double sinhCoshHalfExp(double a) {
  const double B = dbits(kShift52);
  const double t = opaque(a * dbits(kInvL64)) + B;
  const int32_t M = int32_t(uint32_t(bitsOf(t)));
  const double Mf = opaque(t) - B;
  const int j = M & 63;
  const int m = M >> 6;
  const double r = (a - Mf * dbits(kL1)) - Mf * dbits(kL2);
  // 0.0013888870459233254, 0.008333341995140497, 0.04166666666677052, 0.1666666666665788
  const double p = (((((r * dbits(0x3f56c16a1c2a3ffdull) + dbits(0x3f8111123aaf20d3ull)) * r +
                       dbits(0x3fa5555555558fccull)) * r + dbits(0x3fc55555555548f8ull)) * r + 0.5) * r) * r + r;
  const double hi = sinhCoshExpTable[2 * j], lo = sinhCoshExpTable[2 * j + 1];
  const double v = (p * hi + lo) + hi;
  if (m + 1022 <= 2046) return v * dbits(uint64_t(m + 1022) << 52);  // 2^(m-1)
  return (v * dbits(uint64_t(m + 1021) << 52)) * 2.0;                 // m = 1025: 2^(m-2) * 2
}

int sinhSpecial_64f(const double* in, double* out) {
  const double x = *in;
  const uint64_t b = bitsOf(x);
  if ((b & 0x7ff0000000000000ull) == 0x7ff0000000000000ull) {
    *out = x + x;  // NaN quiet with its payload, +-Inf unchanged
    return StatusOk;
  }
  const double a = dbits(b & 0x7fffffffffffffffull);
  if (a >= dbits(kOvf64)) {
    *out = x * opaque(dbits(kDblMax));
    return StatusOverflow;
  }
  *out = dbits(bitsOf(sinhCoshHalfExp(a)) | (b & 0x8000000000000000ull));
  return StatusOk;
}

int sinhSpecial_32f(const float* in, float* out) {
  const float x = *in;
  const uint32_t b = bitsOf(x);
  if ((b & 0x7f800000u) == 0x7f800000u) {
    *out = x + x;
    return StatusOk;
  }
  const double a = double(fbits(b & 0x7fffffffu));
  if (a >= dbits(kOvf32)) {
    *out = float(double(x) * opaque(dbits(kDblMax)));
    return StatusOverflow;
  }
  const double e = dbits(bitsOf(sinhCoshHalfExp(a)) | (uint64_t(b >> 31) << 63));
  *out = float(e);
  return StatusOk;
}

VEKVM_KERNEL(sinhKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Sinh32Small<false>>>)
VEKVM_KERNEL(sinhKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Sinh32A24>>)
VEKVM_KERNEL(sinhKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<Sinh32Small<true>>>)
VEKVM_KERNEL(sinhKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Sinh64A50>>)
VEKVM_KERNEL(sinhKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Sinh64A53>>)
VEKVM_KERNEL(sinhKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Sinh64A26>>)

}  // namespace vekvm
