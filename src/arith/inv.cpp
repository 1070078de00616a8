// Inv of real arrays: dst[i] = 1 / src[i], without a division on the vector paths. Inputs a
// path cannot serve are finished by an exact division; +-0 reports StatusPole. Single
// precision finishes in double and narrows (both roundings in the caller's mode; double has
// more than twice the bits, so the narrowed quotient is the correctly rounded one).
#include "arith/div_kernels.h"
#include "arith/div_ranges.h"
#include "arith/quotient.h"
#include "frame/frame.h"
#include "frame/kernels.h"

namespace vekvm {
namespace {

struct Finish32 {
  static int special(const float* x, float* out) {
    const double q = 1.0 / double(*x);
    *out = float(q);
    return *x == 0.0f ? StatusPole : StatusOk;
  }
};

struct Finish64 {
  static int special(const double* x, double* out) {
    *out = 1.0 / *x;
    return *x == 0.0 ? StatusPole : StatusOk;
  }
};

// The single-precision tests keep every normal lane whose reciprocal stays clear of the
// subnormal range on the vector path: magnitudes up to 0x7e7fe800.
inline mask16 outsideInvRange32(f32x16 x) { return outsideRange32<kInvTop32>(x); }

struct Bare32 {
  using T = float;
  static constexpr int kBlock = 16;
  static f32x16 apply(f32x16 x, mask16&) { return rcp28(x); }
};

struct Tested32 : Finish32 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    special = outsideInvRange32(x);
    return rcp28(x);
  }
};

struct Newton32 : Finish32 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    special = outsideInvRange32(x);
#if defined(VEKVM_SIMD_AVX2)
    // On the lanes the test keeps the step gives the IEEE reciprocal in every rounding mode, with
    // its flags: r = RN(1/x) leaves the exact residual e = 1 - x r = -theta (|theta| < 2^-24,
    // a multiple of 2^-47), and the step rounds r (1 - theta) =
    // (1 - theta^2) / x, within theta^2 / x < 2^-48 / x of 1/x, while every float and midpoint
    // lies at least 2^-48 / x from 1/x (1 - x f is a nonzero multiple of 2^-48 for x no power of
    // two): the rounding is that of 1/x, inexact exactly when 1/x is. All values are normal.
    return f32(0x3f800000u) / x;  // 1.0
#endif
    const f32x16 r = rcp28(x);
    return fma(fnma(x, r, f32(0x3f800000u)), r, r);  // one Newton step, r + r * (1 - x * r)
  }
};

// Double-precision seed from the upper word h of x alone: the single-precision reciprocal r0
// of f = 1.fraction (the leading 20 fraction bits of x), moved to double by integer work,
// y0 = r0 * 2^(1023 - Ex) with the sign of x (relative error below 2^-19 for a biased exponent
// Ex in 1..2044), and its residual e = 1 - x * y0.
struct Seed {
  f64x8 y0, e;
};
inline Seed seed64(f64x8 x) {
  const f64x8 one = f64(0x3ff0000000000000ull);  // 1.0
  const i64x8 h = srl<32>(bits(x));
  // f in the low float of each 64-bit lane, 1.0f in the high one (its reciprocal is unused).
  // 0.007812501848093234
  const i64x8 f = (sll<3>(h) & i64(0x007fffff)) | i64(0x3f8000003f800000ll);
  const i64x8 r0 = as_i64(bits(rcp28(from_bits(as_i32(f))))) & i64(0xffffffff);
  // Upper word of y0: the float exponent and fraction of r0 shifted into double position,
  // rebiased (0x77f00000) and reduced by the sign and exponent of x; sll<32> wraps it.
  const i64x8 upper = srl<3>(r0) + i64(0x77f00000) - (h & i64(0xfff00000));  // upper word of 2^896
  Seed s;
  s.y0 = from_bits(sll<32>(upper));
  s.e = fnma(x, s.y0, one);
  return s;
}

// Series to e^4: y0 * (1 + e + e^2 + e^3 + e^4).
struct Series64 : Finish64 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    special = outsideRange64(x);
    const Seed s = seed64(x);
    f64x8 p = s.e;
    p = fma(p, s.e, s.e);
    p = fma(p, s.e, s.e);
    p = fma(p, s.e, s.e);
    return fma(s.y0, p, s.y0);
  }
};

// Series to e^2: y0 * (1 + e + e^2). The seed is no approximation of 1/x outside
// 2^-1022 <= |x| < 2^1022 (for +Inf it is -Inf, for subnormals and huge values garbage,
// and +-0 gives +-Inf only in round-to-nearest), so those lanes take the exact division
// too, with the same test as the e^4 series.
struct ShortSeries64 : Finish64 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    special = outsideRange64(x);
    const Seed s = seed64(x);
    return fma(s.y0, fma(s.e, s.e, s.e), s.y0);
  }
};

// The normalised quotient of 1 by x: infinities give zeros and magnitudes above 2^1022 their
// subnormal reciprocals on the vector path; zeros and subnormals take the exact division.
struct Quotient64 : Finish64 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    special = zeroExponent64(x);
#if defined(VEKVM_SIMD_AVX2)
    return reciprocal(x);  // the same bits and flags, one division where it can
#endif
    return normalisedReciprocal(x);
  }
};

}  // namespace

VEKVM_KERNEL(invKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<Bare32>>)
VEKVM_KERNEL(invKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Tested32>>)
VEKVM_KERNEL(invKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Newton32>>)
VEKVM_KERNEL(invKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<ShortSeries64>>)
VEKVM_KERNEL(invKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Series64>>)
VEKVM_KERNEL(invKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Quotient64>>)

}  // namespace vekvm
