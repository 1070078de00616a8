// Pow3o2 kernels and the scalar finish of their special lanes (see pow3o2.h).
#include "power/pow3o2.h"

#include <bit>
#include <cstdint>

#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "power/pow3o2_tables.inc"
#undef F
#undef D

namespace {

// The scalar finish in single precision: plain operations, each rounded on its own.
int lane32(float x, float& out) {
  const uint32_t b = std::bit_cast<uint32_t>(x);
  const uint32_t a = b & 0x7fffffffu;
  if (a > 0x7f800000u) {  // NaN: returned as it is, signalling or not
    out = x;
    return StatusOk;
  }
  if (a == 0) {
    out = 0.0f;
    return StatusOk;
  }
  if (b >> 31) {
    out = opaque(0.0f) / 0.0f;  // the default NaN
    return StatusDomain;
  }
  // 2^85
  if ((b & 0x7f800000u) > 0x6a000000u) {  // x >= 2^86, +Inf included: x^1.5 >= 2^129 overflows
    out = x * x;
    return StatusOk;
  }
  if (b < 0x0d000000u) {  // x < 2^-101, subnormals included: below half the least subnormal
    out = x * x;
    return StatusOk;
  }
  float post = 1.0f;
  uint32_t xb = b;
  uint32_t down = 0;  // the scale's exponent is lowered by this much, `post` restores it
  if (b < 0x16000000u) {  // below 2^-83: (2^60 x)^1.5 = 2^90 x^1.5
    xb = std::bit_cast<uint32_t>(x * fbits(0x5d800000u));  // 2^60, exact
    post = fbits(0x12800000u);                               // 2^-90
  } else if (b >= 0x6a000000u) {                             // 2^85
    // [2^85, 2^86): x^1.5 lies between 2^127.5 and 2^129, finite up to about 2^85.33. The table
    // product would overflow on the way, so it is formed at 2^-4 of its size and scaled back at
    // the end: exact while finite, and an overflow rounds there in the caller's mode.
    down = 4;
    post = 16.0f;
  }
  const int B = int(xb >> 23);
  const int E1 = B - 1;
  const int p = E1 & 1, h = E1 >> 1;
  // 2^(3h - 189) = 2^(1.5 e) / 2^(1.5 p), less `down` in the exponent
  const float s = fbits((uint32_t(3 * h - 62) - down) << 23);
  const float m = fbits((xb & 0x007fffffu) | 0x3f800000u);
  const int j = int((xb >> 18) & 31);
  const float c = fbits((xb & 0x007c0000u) | 0x00020000u | 0x3f800000u);  // cell midpoint
  const float d = (c - m) * pow3o2CellTable_32f.R[j];                     // (m - c)/c
  float q = fbits(0xbc400000u);  // -0.01171875
  q = d * q + fbits(0x3cc00366u);  // 0.02343912050127983
  q = d * q + fbits(0xbd800000u);  // -0.0625
  q = d * q + 0.375f;
  q = d * q + 1.5f;
  const float Q = d * q;
  const float* pr = pow3o2CellTable_32f.pair[32 * p + j];
  const float A = s * pr[0], L2 = s * pr[1];
  out = (A + (L2 + A * Q)) * post;
  return StatusOk;
}

// The same decisions and method in double precision, on the high word of the element.
int lane64(double x, double& out) {
  const uint64_t b = std::bit_cast<uint64_t>(x);
  const uint32_t hw = uint32_t(b >> 32);
  const uint64_t a = b & 0x7fffffffffffffffull;
  if (a > 0x7ff0000000000000ull) {
    out = x;
    return StatusOk;
  }
  if (a == 0) {
    out = 0.0;
    return StatusOk;
  }
  if (b >> 63) {
    out = opaque(0.0) / 0.0;
    return StatusDomain;
  }
  // upper word of 2^682
  if ((hw & 0x7ff00000u) > 0x6a900000u) {  // x >= 2^683: x^1.5 >= 2^1024.5 overflows
    out = x * x;
    return StatusOk;
  }
  // x < 2^-717: x^1.5 < 2^-1075.5, below half the least subnormal, and so is x * x, which
  // therefore rounds the same way in every mode (to +0, or to 2^-1074 rounding upward).
  if (hw < 0x13200000u) {
    out = x * x;
    return StatusOk;
  }
  double post = 1.0;
  uint64_t xb = b;
  uint64_t down = 0;  // as in single precision
  if (hw < 0x15700000u) {  // below 2^-680
    xb = std::bit_cast<uint64_t>(x * dbits(0x43b0000000000000ull));  // 2^60
    post = dbits(0x3a50000000000000ull);                               // 2^-90
  } else if (hw >= 0x6a900000u) {  // upper word of 2^682
    // [2^682, 2^683): x^1.5 is finite up to about 2^682.67; formed at 2^-4 of its size.
    down = 4;
    post = 16.0;
  }
  const int B = int(xb >> 52);
  const int E1 = B - 1;
  const int p = E1 & 1, h = E1 >> 1;
  const double s = dbits((uint64_t(3 * h - 510) - down) << 52);  // 2^(3h - 1533), less `down`
  const double m = dbits((xb & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
  const int j = int((xb >> 47) & 31);
  const double c = dbits((xb & 0x000f800000000000ull) | 0x0000400000000000ull | 0x3ff0000000000000ull);
  const double d = (m - c) * pow3o2CellTable_64f.R[j];
  double q = dbits(0x3f68c275dde58ddeull);     // 0.003022413452684821
  q = d * q + dbits(0xbf720126fdb2336dull);   // -0.004395630177111848
  q = d * q + dbits(0x3f7bffffed69dbfdull);   // 0.006835937229531017
  q = d * q + dbits(0xbf87fffffa12d892ull);   // -0.011718749827519557
  q = d * q + dbits(0x3f980000000016f2ull);   // 0.02343750000002038
  q = d * q + dbits(0xbfb000000000024eull);   // -0.06250000000000819
  q = d * q + 0.375;
  q = d * q + 1.5;
  const double Q = d * q;
  const double* pr = pow3o2CellTable_64f.pair[32 * p + j];
  const double A = s * pr[0], L2 = s * pr[1];
  out = (A + (L2 + A * Q)) * post;
  return StatusOk;
}

// ---- vector paths -------------------------------------------------------------------------------
// One signed test on the pattern (its high word for 64f) catches negatives, zeros, subnormals,
// infinities, NaNs and both ends of the range.
inline mask16 outside32(f32x16 x) {
  const i32x16 b = bits(x);
  return cmp_lt(b, i32(0x16000000)) | cmp_gt(b, i32(0x69800000));  // 2^-83, 2^84
}
inline mask8 outside64(f64x8 x) {
  const i64x8 hw = sra<32>(bits(x));
  // upper word of 2^-680, upper word of 2^681
  return cmp_lt(hw, i64(0x15700000)) | cmp_gt(hw, i64(0x6a800000));
}

enum class Form { k32A21, k32A24, k64A26, k64A50, k64A53 };

template <Form S>
struct Pow3o2_32 {
  using T = float;
  static constexpr int kBlock = 32;
  static f32x16 apply(f32x16 x, mask16& special) {
    special = outside32(x);
    const f32x16 y = rsqrt28(x);
    if constexpr (S == Form::k32A21) {
      return x * (x * y);
    } else {
      // sqrt(x) = s + r/(2 sqrt(x)) to first order, with r = x - s^2 exact in one fused step.
      const f32x16 s = x * y;
      const f32x16 h = splat(0.5f) * y;
      const f32x16 r = fnma(s, s, x);
      const f32x16 z = x * h;
      return fma(s, x, r * z);
    }
  }
  static int special(const float* in, float* out) { return pow3o2Lane_32f(in, out); }
};

template <Form S>
struct Pow3o2_64 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    special = outside64(x);
    const f64x8 y = rsqrt28(x);
    if constexpr (S == Form::k64A26) {
      return (y * x) * x;
    } else if constexpr (S == Form::k64A50) {
      const f64x8 s = x * y;
      const f64x8 h = splat(0.5) * y;
      const f64x8 e = fnma(h, s, splat(0.5));
      const f64x8 s2 = fma(s, e, s);
      return x * s2;
    } else {
      const f64x8 s = y * x;
      const f64x8 h = splat(0.5) * y;
      const f64x8 e = fnma(h, s, splat(0.5));
      const f64x8 s2 = fma(s, e, s);
      const f64x8 h2 = fma(h, e, h);
      const f64x8 r = fnma(s2, s2, x);
      const f64x8 z = h2 * x;
      return fma(s2, x, r * z);
    }
  }
  static int special(const double* in, double* out) { return pow3o2Special_64f(in, out); }
};

}  // namespace

int pow3o2Lane_32f(const float* in, float* out) { return lane32(*in, *out); }
int pow3o2Special_64f(const double* in, double* out) { return lane64(*in, *out); }

VEKVM_KERNEL(pow3o2Kernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Pow3o2_32<Form::k32A21>>>)
VEKVM_KERNEL(pow3o2Kernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Pow3o2_32<Form::k32A24>>>)
VEKVM_KERNEL(pow3o2Kernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Pow3o2_64<Form::k64A50>>>)
VEKVM_KERNEL(pow3o2Kernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Pow3o2_64<Form::k64A53>>>)
VEKVM_KERNEL(pow3o2Kernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Pow3o2_64<Form::k64A26>>>)

}  // namespace vekvm
