// The real exponential e^x of 32f and 64f arrays in all six classes, with the special-case
// routines that finish the elements the vector paths cannot (overflow, underflow, infinities,
// and NaN where the range test catches it), the scalar value form, and the base-2 exponential
// tables other families reuse.
//
// Vector schemes: x = n ln2 + r (n on a grid of 1, 1/32 or 1/16), e^r by a short polynomial,
// the grid's fractional part from a table held in registers, and the integer part put into the
// exponent (by an integer addition in A21, by the scale operation elsewhere).
#include "explog/exp.h"

#include <bit>
#include <cmath>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "explog/exp_tables.inc"
#undef F
#undef D

namespace {

// ---- the scalar double exponential ------------------------------------------------------------
// x = (64 m + j) ln2/64 + r, |r| <= ln2/128; e^x = 2^m * 2^(j/64) * e^r, 2^(j/64) = hi (1 + lo).
constexpr uint64_t kOverflowX = 0x40862e42fefa39efull;   // 709.782712893384: ln of DBL_MAX, below
constexpr uint64_t kZeroX = 0xc0874910d52d3051ull;       // -745.1332191019411: below, the result is +0
constexpr uint64_t kNormalX = 0xc086232bdd7abcd2ull;     // -708.3964185322641: ln of DBL_MIN
constexpr uint64_t kInvL64 = 0x40571547652b82feull;      // 64/ln2 = 92.33248261689366
constexpr uint64_t kShift52 = 0x4338000000000000ull;     // 1.5*2^52: rounds to an integer
// 0.010830424696223417
constexpr uint64_t kL64Hi = 0x3f862e42fefa0000ull;       // ln2/64 head, low 17 bits zero
constexpr uint64_t kL64Lo = 0x3d1cf79abc9e3b3aull;       // 2.572804622327669e-14: ln2/64 - head
constexpr uint64_t kC3 = 0x3fc55555555548f8ull;          // 0.1666666666665788
constexpr uint64_t kC4 = 0x3fa5555555558fccull;          // 0.04166666666677052
constexpr uint64_t kC5 = 0x3f8111123aaf20d3ull;          // 0.008333341995140497
constexpr uint64_t kC6 = 0x3f56c16a1c2a3ffdull;          // 0.0013888870459233254
constexpr uint64_t kDblMax = 0x7fefffffffffffffull;      // 1.7976931348623157e+308
// 2.225073858507202e-308
constexpr uint64_t kDblTiny = 0x0010000000000001ull;     // squared: +0 with underflow
constexpr uint64_t k2m60 = 0x3c30000000000000ull;        // 2^-60
constexpr uint64_t kSplit32 = 0x41f8000000000000ull;     // 1.5*2^32: cuts s to about 20 bits

struct ExpReduced {
  double u;   // hi * (e^r (1 + lo) - 1) to the working precision
  double hi;  // 2^(j/64) head
  int m;      // the power of two
};

// The reduction of the scalar exponential: x = (64 m + j) ln2/64 + r, the polynomial in r and
// the table value 2^(j/64); `kFused` evaluates the polynomial with fused operations.
template <bool kFused>
inline ExpReduced expReduce(double x) {
  const double shift = dbits(kShift52);
  const double big = opaque(x * dbits(kInvL64) + shift);
  const int32_t k = int32_t(uint32_t(bitsOf(big)));
  const double kd = big - shift;
  const double r = (x - kd * dbits(kL64Hi)) - kd * dbits(kL64Lo);
  // p = e^r - 1 on |r| <= ln2/128 (degree 6), error about 2^-70 of e^r.
  double p;
  if constexpr (kFused) {
    double q = std::fma(dbits(kC6), r, dbits(kC5));
    q = std::fma(q, r, dbits(kC4));
    q = std::fma(q, r, dbits(kC3));
    q = std::fma(q, r, 0.5);
    p = q * r * r + r;
  } else {
    double q = dbits(kC6) * r + dbits(kC5);
    q = q * r + dbits(kC4);
    q = q * r + dbits(kC3);
    q = q * r + 0.5;
    p = q * r * r + r;
  }
  const int j = k & 63;
  const double hi = expRelTable64[2 * j];
  const double lo = expRelTable64[2 * j + 1];
  return {(p + lo) * hi, hi, k >> 6};
}

// The result in the normal range (m = 1024 scaled in two steps).
inline double expNormal(const ExpReduced& e) {
  const double v = e.u + e.hi;
  if (e.m + 1023 <= 2046) return v * pow2(e.m);
  return (v * pow2(1023)) * 2.0;
}

// A result below the normal range, computed 2^60 higher; the head s_hi (about 20 bits)
// scales back exactly, so the rounding to the subnormal grid happens once, in the last addition.
inline double expTiny(const ExpReduced& e) {
  const double sc = pow2(e.m + 60);
  const double a = e.u * sc;
  const double b = e.hi * sc;
  const double s = a + b;
  if (e.m + 1083 <= 50) return s * dbits(k2m60);
  const double err = (b - s) + a;
  const double c = s * dbits(kSplit32);
  const double sHi = (s + c) - c;
  const double sLo = (s - sHi) + err;
  return sHi * dbits(k2m60) + sLo * dbits(k2m60);
}

template <bool kFused>
inline double expScalar(double x, int& status) {
  status = StatusOk;
  const uint64_t b = bitsOf(x);
  const unsigned field = unsigned(b >> 52) & 0x7ff;
  if (field == 0x7ff) {
    if (b == 0xfff0000000000000ull) return 0.0;
    return x * x;
  }
  if (field <= 970) return 1.0 + x;
  if (x > dbits(kOverflowX)) {
    status = StatusOverflow;
    return opaque(dbits(kDblMax)) * dbits(kDblMax);
  }
  if (x < dbits(kZeroX)) {
    status = StatusUnderflow;
    return opaque(dbits(kDblTiny)) * dbits(kDblTiny);
  }
  const ExpReduced e = expReduce<kFused>(x);
  if (x >= dbits(kNormalX)) return expNormal(e);
  status = StatusUnderflow;
  return expTiny(e);
}

}  // namespace

int expSpecial_64f(const double* in, double* out) {
  int status;
  *out = expScalar<false>(*in, status);
  return status;
}

double expValue_64f(double x) {
  int status;
  return expScalar<true>(x, status);
}

// The double scheme on the widened float, with the float thresholds; the double result is
// rounded to float once.
int expSpecial_32f_A24(const float* in, float* out) {
  const float x = *in;
  const uint32_t b = bitsOf(x);
  const unsigned field = (b >> 23) & 0xff;
  if (field == 0xff) {
    *out = b == 0xff800000u ? 0.0f : x * x;
    return StatusOk;
  }
  const double xd = x;
  if (field <= 74) {  // |x| < 2^-52
    *out = float(1.0 + xd);
    return StatusOk;
  }
  if (x > fbits(0x42b17217u)) {  // 88.72283172607422: above it e^x overflows the float range
    *out = float(opaque(dbits(kDblMax)) * dbits(kDblMax));
    return StatusOverflow;
  }
  if (x < fbits(0xc2cff1b4u)) {  // -103.97207641601562: below it e^x rounds to +0
    *out = float(opaque(dbits(kDblTiny)) * dbits(kDblTiny));
    return StatusUnderflow;
  }
  const ExpReduced e = expReduce<false>(xd);
  if (x >= fbits(0xc2aeac4fu)) {  // -87.33654022216797: the result is a normal float
    *out = float(expNormal(e));
    return StatusOk;
  }
  *out = float(expTiny(e));  // m >= -152 here: always the split branch
  return StatusUnderflow;
}

// Single-precision scalar exponential: x = n ln2 + r, |r| <= ln2/2, a degree-5 polynomial.
int expSpecial_32f_A21(const float* in, float* out) {
  const float x = *in;
  const uint32_t b = bitsOf(x);
  if (((b >> 23) & 0xff) == 0xff) {
    *out = b == 0xff800000u ? 0.0f : x * x;
    return StatusOk;
  }
  if (x > fbits(0x42b17217u)) {  // 88.72283
    *out = opaque(fbits(0x7f7fffffu)) * fbits(0x7f7fffffu);  // 3.4028235e+38
    return StatusOverflow;
  }
  if (x < fbits(0xc2cff1b4u)) {  // -103.97208
    *out = opaque(fbits(0x00000001u)) * fbits(0x00000001u);
    return StatusUnderflow;
  }
  const float shift = fbits(0x4b400000u);  // 1.5*2^23
  const float y = x * fbits(0x3fb8aa3bu);  // 1.442695: log2 e
  // n = y rounded to the NEAREST integer whatever the caller's mode: a directed rounding here
  // would leave |r| up to ln2, where the polynomial (fitted on |r| <= ln2/2) is off by
  // thousands of ulps.
  const float s = opaque(add_r<kNearest>(y, shift));
  const int n = int16_t(uint16_t(bitsOf(s)));
  const float nf = s - shift;
  // 0.69314575, 1.4286068e-06
  const float r = (x - nf * fbits(0x3f317200u)) - nf * fbits(0x35bfbe8eu);
  // p = e^r on |r| <= ln2/2 (degree 5), error about 2^-22.8 relative.
  float p = fbits(0x3c0950efu) * r + fbits(0x3d2bb1b6u);  // 0.008381112478673458, 0.041917525231838226
  p = p * r + fbits(0x3e2aa9c6u);                          // 0.166663259267807
  p = p * r + fbits(0x3efffe85u);                          // 0.49998870491981506
  p = p * r + fbits(0x3f800001u);                          // 1.0000001192092896
  p = p * r + fbits(0x3f800001u);                          // 1.0000001
  if (x >= fbits(0xc2aeac4fu)) {                           // -87.33654
    *out = n + 127 <= 254 ? p * pow2f(n) : (p * pow2f(127)) * 2.0f;
    return StatusOk;
  }
  *out = opaque(p * pow2f(n + 60)) * fbits(0x21800000u);  // * 2^-60
  return StatusUnderflow;
}

namespace {

// ---- vector kernels ---------------------------------------------------------------------------
// The steps fixed to round to nearest: the plain operations where the call itself rounds to
// nearest (kNearestCall), the same bits without a switch of the mode.
template <bool kNearestCall, class V>
inline V fnmaNearest(V a, V b, V c) {
  if constexpr (kNearestCall) return fnma(a, b, c);
  else return fnma_r<kNearest>(a, b, c);
}
template <bool kNearestCall, class V>
inline V mulNearest(V a, V b) {
  if constexpr (kNearestCall) return a * b;
  else return mul_r<kNearest>(a, b);
}

struct ExpA21 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
    // |x| > 87.33654022216797 (NaN magnitudes compare above it as integers).
    special = cmp_gt(bits(x) & i32(0x7fffffff), i32(0x42aeac4f));
    // 1.5*2^23: t's low bits hold n = x log2 e rounded to the nearest integer. Nearest in every
    // caller mode: a directed rounding would leave |r| up to ln2, outside the polynomial's range.
    const f32x16 shift = f32(0x4b400000u);
    const f32x16 t = fma_r<kNearest>(x, f32(0x3fb8aa3bu), shift);  // 1.442695
    const f32x16 nf = t - shift;
    f32x16 r = fnma(nf, f32(0x3f317200u), x);  // 0.69314575: ln2 head, low 9 significand bits zero
    r = fnma(nf, f32(0x35bfbe8eu), r);         // 1.4286068e-06: ln2 - head
    // p = e^r on |r| <= ln2/2 (degree 5), error about 2^-22.6 relative.
    f32x16 p = fma(f32(0x3c07d9feu), r, f32(0x3d2b8392u));  // 0.0082917195, 0.041873522
    p = fma(p, r, f32(0x3e2aacacu));                        // 0.16667432
    p = fma(p, r, f32(0x3effff34u));                        // 0.49999392
    p = fma(p, r, f32(0x3f7ffffeu));                        // 0.9999999
    p = fma(p, r, f32(0x3f800000u));
    // p * 2^n by adding n to the exponent field: (0x4b400000 + n) << 23 leaves n << 23.
    return from_bits(bits(p) + sll<23>(bits(t)));
  }
  static int special(const float* in, float* out) { return expSpecial_32f_A21(in, out); }
};

struct ExpA24 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16& special) {
#if defined(VEKVM_SIMD_AVX2)
    // Rounding to nearest, the fixed-rounding steps are the plain operations: a form of its own,
    // free of the mode switches (and of what they cost the rest of the loop).
    if (call_rounds_to_nearest_unseen()) return form<true>(x, special);
#endif
    return form<false>(x, special);
  }
  template <bool kNearestCall>
  static f32x16 form(f32x16 x, mask16& special) {
    special = cmp_ge(abs(x), f32(0x42aeac4fu));  // 87.33654: ordered: NaN stays on the vector path
    const f32x16 hi0 = load(exp2Table32_32f.hi), hi1 = load(exp2Table32_32f.hi + 16);
    const f32x16 lo0 = load(exp2Table32_32f.lo), lo1 = load(exp2Table32_32f.lo + 16);
    const f32x16 shift = f32(0x48c00000u);  // 1.5*2^18: t on a grid of 1/32
    f32x16 t;
    if constexpr (kNearestCall) {
#if defined(VEKVM_SIMD_AVX2)
      // tn the nearest grid point, t the one below it where x log2 e + shift lies below tn (the
      // sign of the difference, with shift - tn exact; a difference flushed to zero keeps it),
      // 0.03125 below.
      const f32x16 tn = fma(x, f32(0x3fb8aa3bu), shift);        // 1.442695
      const f32x16 e = fma(x, f32(0x3fb8aa3bu), shift - tn);    // 1.442695
      t = choose(e, tn - f32(0x3d000000u), tn);                 // 0.03125
#endif
    } else {
      t = fma_r<kZero>(x, f32(0x3fb8aa3bu), shift);  // 1.442695: k = floor(32 x log2 e)
    }
    const f32x16 nf = t - shift;                                  // k/32, exact
    const i32x16 j = bits(t);                                     // k mod 32 in the low bits
    f32x16 r = fnmaNearest<kNearestCall>(nf, f32(0x3f317218u), x);  // 0.6931472
    r = fnmaNearest<kNearestCall>(nf, f32(0xb102e308u), r);          // -1.9046542e-09
    r = r & f32(0xbfffffffu);  // a no-op for reduced arguments; keeps special lanes finite
    const f32x16 r2 = mulNearest<kNearestCall>(r, r);
    // p = e^r - 1 on [0, ln2/32) (degree 3, the table tail added), error about 2^-28.7 of e^r.
    // 0.16667156, 0.50001466
    const f32x16 p = fma(r2, fma(f32(0x3e2aabf3u), r, f32(0x3f0000f6u)), r + permute2(lo0, j, lo1));
#if defined(VEKVM_SIMD_AVX2)
    // hi 2^m, m = floor(nf) = k >> 5 from t's pattern, added to hi's exponent field: on reduced
    // lanes (-126 <= m <= 125) hi 2^m is a normal float, so the sum of the patterns is that of
    // the exact product the scale operation forms (and costs several times as much here); the
    // pattern less the shifter's, with its low five bits cleared, is 32 m. A NaN nf (NaN x, not a
    // special lane) gives itself, as the scale does. Special lanes may get other values (their
    // results are replaced; each of them raises inexact in the polynomial or its special routine).
    const i32x16 m32 = (j - i32(0x48c00000)) & i32(~31);  // 393216.0: the shifter's pattern
    const f32x16 s0 = from_bits(bits(permute2(hi0, j, hi1)) + sll<18>(m32));
    const f32x16 s = choose(lane_cond<_CMP_UNORD_Q>(nf, nf), nf, s0);
#else
    const f32x16 s = scale(permute2(hi0, j, hi1), nf);
#endif
    return fma(p, s, s);
  }
  static int special(const float* in, float* out) { return expSpecial_32f_A24(in, out); }
};

struct ExpA11 {
  using T = float;
  static constexpr int kBlock = 32;
  static constexpr float kFill = 0.0f;
  static f32x16 apply(f32x16 x, mask16&) { return exp2_23(x * f32(0x3fb8aa3bu)); }  // 1.442695
};

enum class Exp64 { kA50, kA53, kA26 };

template <Exp64 C>
struct Exp64Lanes {
  using T = double;
  static constexpr int kBlock = 32;
  static constexpr double kFill = 0.0;
  static f64x8 apply(f64x8 x, mask8& special) {
#if defined(VEKVM_SIMD_AVX2)
    if (call_rounds_to_nearest_unseen()) return form<true>(x, special);  // as in single precision
#endif
    return form<false>(x, special);
  }
  template <bool kNearestCall>
  static f64x8 form(f64x8 x, mask8& special) {
    special = cmp_ge(abs(x), f64(0x40861da04cbafe44ull));  // 707.7032713517042: 1021 ln2; ordered
    const f64x8 hi0 = load(exp2Table16_64f.hi), hi1 = load(exp2Table16_64f.hi + 8);
    const f64x8 shift = f64(0x42f8000000003ff0ull);  // 1.5*2^48 + 1023: t on a grid of 1/16
    f64x8 t;  // k = floor(16 x log2 e)
    if constexpr (kNearestCall) {
#if defined(VEKVM_SIMD_AVX2)
      // As in single precision, 0.0625 below the nearest grid point where x log2 e + shift lies
      // below it.
      const f64x8 tn = fma(x, f64(0x3ff71547652b82feull), shift);      // 1.4426950408889634
      const f64x8 d = fma(x, f64(0x3ff71547652b82feull), shift - tn);  // 1.4426950408889634
      t = choose(d, tn - f64(0x3fb0000000000000ull), tn);              // 0.0625
#endif
    } else {
      t = fma_r<kZero>(x, f64(0x3ff71547652b82feull), shift);  // 1.4426950408889634
    }
    const f64x8 nf = t - shift;
    const i64x8 j = bits(t);
    f64x8 r = fnmaNearest<kNearestCall>(nf, f64(0x3fe62e42fefa39efull), x);  // 0.6931471805599453
    // 2.3190468138462996e-17
    if constexpr (C != Exp64::kA26) r = fnma(nf, f64(0x3c7abc9e3b39803full), r);
    r = r & f64(0xbfffffffffffffffull);
    const f64x8 hi = permute2(hi0, j, hi1);
    f64x8 y;
    if constexpr (C == Exp64::kA50) {
      const f64x8 r2 = mulNearest<kNearestCall>(r, r);
      // q = e^r - 1 on [0, ln2/16) (degree 6), error about 2^-54.1 of e^r.
      // 0.0014149452874381984, 0.008332058899382488, 0.041666695348322125, 0.16666666637508337
      const f64x8 q = fma(fma(fma(f64(0x3f572eb5ef0d213dull), r, f64(0x3f81106603d97c00ull)), r2,
                              fma(f64(0x3fa555564bb4f5f0ull), r, f64(0x3fc5555554b508a2ull))),
                          r2 * r, fma(f64(0x3fe0000000002622ull), r2, r));  // 0.5000000000010838
      y = fma(q, hi, hi);
    } else if constexpr (C == Exp64::kA53) {
      const f64x8 lo0 = load(exp2Table16_64f.lo), lo1 = load(exp2Table16_64f.lo + 8);
      const f64x8 r2 = mulNearest<kNearestCall>(r, r);
      // r P = e^r - 1 on [0, ln2/16) (degree 6), error about 2^-56.0 of e^r.
      // 0.0014193283516881214, 0.008331512908898442, 0.0416667205488057, 0.1666666658485894,
      // 0.5000000000059126, 0.999999999999984
      const f64x8 P = fma(fma(fma(f64(0x3f57411836940c04ull), r, f64(0x3f81101cbbc265c0ull)), r2,
                              fma(f64(0x3fa55557242d68feull), r, f64(0x3fc5555553939732ull))),
                          r2, fma(f64(0x3fe000000000d008ull), r, f64(0x3fefffffffffff70ull)));
      const f64x8 w = fma(r, P, permute2(lo0, j, lo1));
      y = fma(w, hi, hi);
    } else {
      // r P = e^r - 1 on [0, ln2/16) (degree 3), error about 2^-28.7 of e^r.
      // 0.17032218485319242, 0.4999005827986578
      const f64x8 P = fma(fma(f64(0x3fc5cd1e0add2631ull), r, f64(0x3fdffe5f0397c7e4ull)), r,
                          f64(0x3ff00000e7d3cbbcull));  // 1.000000863624094
      y = fma(P, r * hi, hi);
    }
#if defined(VEKVM_SIMD_AVX2)
    // Rounding to nearest: y 2^floor(nf) with 2^floor(nf) from t's pattern, whose low bits hold
    // 16 (1023 + floor(nf)) + (k mod 16): exact on reduced lanes (-1022 <= floor(nf) <= 1021),
    // as the scale operation's product is. A NaN x leaves y finite (r is masked) and nf the NaN,
    // which the scale operation returns.
    if constexpr (kNearestCall)
      return choose(lane_cond<_CMP_UNORD_Q>(nf, nf), nf, y * from_bits(sll<52>(srl<4>(j))));
#endif
    return scale(y, nf);
  }
  static int special(const double* in, double* out) { return expSpecial_64f(in, out); }
};

}  // namespace

VEKVM_KERNEL(expKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<ExpA21>>)
VEKVM_KERNEL(expKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<ExpA24>>)
VEKVM_KERNEL(expKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<ExpA11>>)
VEKVM_KERNEL(expKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Exp64Lanes<Exp64::kA50>>>)
VEKVM_KERNEL(expKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Exp64Lanes<Exp64::kA53>>>)
VEKVM_KERNEL(expKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Exp64Lanes<Exp64::kA26>>>)

}  // namespace vekvm
