// Square root of real arrays, and the scalar routines every Sqrt kernel finishes with.
//
// Vector paths, y = rsqrt28(x) (relative error below 2^-28):
//   32f A21 (and A11), 64f A26   x * y;
//   32f A24   g = x y corrected by one Heron step, g + (x - g^2) * y/2, the residual fused;
//   64f A50   y refined by one Newton step, y + y (1 - x y^2)/2, then x * y;
//   64f A53   y cut to 26 significant bits so that y'^2 is exact, e = 1 - x y'^2, and the
//             series (1 - e)^(-1/2) = 1 + e/2 + 3e^2/8 applied as x y' + x y' e (1/2 + 3e/8)
//             with the last addition fused.
// The lane test is one signed comparison on the bit pattern (64f: on its high word): the lanes
// that pass are the positive normal numbers (64f: below 2^1022, so that y^2 stays normal).
#include "power/sqrt.h"

#include <bit>
#include <cstdint>

#include "arith/hypot.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {
namespace {

constexpr uint64_t kNegInf64 = 0xfff0000000000000ull;
constexpr uint64_t kExpMask64 = 0x7ff0000000000000ull;
constexpr uint32_t kNegInf32 = 0xff800000u;
constexpr uint32_t kExpMask32 = 0x7f800000u;
constexpr double kPrescale = std::bit_cast<double>(0x4c70000000000000ull);    // 2^200
constexpr double kPostscale = std::bit_cast<double>(0x39b0000000000000ull);   // 2^-100

// 0/0 computed at run time: the default NaN (sign bit set), invalid raised.
inline double defaultNaN() {
  const double z = opaque(0.0);
  return z / z;
}

// The table square root of a positive finite double; `subnormal` says that x is subnormal in
// its own format. A subnormal is lifted by 2^200 (parity unchanged) and the root brought back
// by 2^-100; both scalings are exact, the results being normal numbers.
inline double positiveRoot(double x, bool subnormal) {
  if (subnormal) return tableSqrt(x * kPrescale, 0.0) * kPostscale;
  return tableSqrt(x, 0.0);
}

// ---- lane tests -------------------------------------------------------------------------------
// Passing lanes: bit patterns 0x00800000 ... 0x7f7fffff.
inline mask16 special32(f32x16 x) {
  const i32x16 w = bits(x) - i32(int32_t(0x80800000u));  // -2^-126
  return cmp_gt(w, i32(int32_t(0xfeffffffu)));
}
// Passing lanes: high words 0x00100000 ... 0x7fcfffff, that is 2^-1022 <= x < 2^1022. The
// comparison runs on the 32-bit halves; the odd halves are the high words.
inline mask8 special64(f64x8 x) {
  const i32x16 w = as_i32(bits(x)) - i32(int32_t(0x80100000u));  // -2^-129
  const uint32_t m = cmp_gt(w, i32(int32_t(0xffbfffffu)));
  return mask8(extract_bits(m, 0xaaaau));
}

struct Finish32 {
  using T = float;
  static constexpr int kBlock = 32;
  static int special(const float* in, float* out) { return sqrtSpecial_32f(in, out); }
};
struct Finish64 {
  using T = double;
  static constexpr int kBlock = 32;
  static int special(const double* in, double* out) { return sqrtSpecial_64f(in, out); }
};

struct Plain32 : Finish32 {
  static f32x16 apply(f32x16 x, mask16& sp) {
    sp = special32(x);
    return x * rsqrt28(x);
  }
};

struct Heron32 : Finish32 {
  static f32x16 apply(f32x16 x, mask16& sp) {
    sp = special32(x);
    const f32x16 y = rsqrt28(x);
    const f32x16 g = x * y;
    const f32x16 h = f32(0x3f000000u) * y;  // 0.5 y ~ 1/(2 sqrt x)
    const f32x16 d = fnma(g, g, x);         // x - g^2, one rounding
    return fma(h, d, g);
  }
};

struct Plain64 : Finish64 {
  static f64x8 apply(f64x8 x, mask8& sp) {
    sp = special64(x);
    return x * rsqrt28(x);
  }
};

struct Newton64 : Finish64 {
  static f64x8 apply(f64x8 x, mask8& sp) {
    sp = special64(x);
    const f64x8 y = rsqrt28(x);
    const f64x8 t = y * y;
    const f64x8 e = fnma(x, t, f64(0x3ff0000000000000ull));  // 1 - x y^2
    const f64x8 c = f64(0x3fe0000000000000ull) * e;          // e/2
    const f64x8 y1 = fma(y, c, y);
    return x * y1;
  }
};

struct Series64 : Finish64 {
  static f64x8 apply(f64x8 x, mask8& sp) {
    sp = special64(x);
    // 26 significant bits: y'^2 has at most 52 and is exact.
    const f64x8 y = rsqrt28(x) & f64(0xfffffffff8000000ull);
    const f64x8 t = y * y;
    const f64x8 e = fnma(x, t, f64(0x3ff0000000000000ull));                    // 1 - x y'^2
    // 0.375
    const f64x8 p = fma(f64(0x3fd8000000000000ull), e, f64(0x3fe0000000000000ull));  // 3e/8 + 1/2
    const f64x8 q = e * p;
    const f64x8 u = y * q;
    const f64x8 v = x * u;
    return fma(x, y, v);
  }
};

}  // namespace

// ---- the scalar routines ----------------------------------------------------------------------
namespace {

// The decisions of the double routine, in order; `status` is set for the domain errors.
inline double rootOf(double x, int& status) {
  const uint64_t b = std::bit_cast<uint64_t>(x);
  if ((b & kExpMask64) == kExpMask64) {
    if (b == kNegInf64) {
      status = StatusDomain;
      return defaultNaN();
    }
    return x + x;  // +Inf, or a NaN made quiet
  }
  if (x == 0.0) return x;  // +-0 (and, under denormals-are-zero, subnormals) unchanged
  if (b >> 63) {
    status = StatusDomain;
    return defaultNaN();
  }
  return positiveRoot(x, (b & kExpMask64) == 0);
}

}  // namespace

double sqrtValue_64f(double x) {
  int status = StatusOk;
  return rootOf(x, status);
}

int sqrtSpecial_64f(const double* in, double* out) {
  int status = StatusOk;
  *out = rootOf(*in, status);
  return status;
}

int sqrtSpecial_32f(const float* in, float* out) {
  const float x = *in;
  const uint32_t b = std::bit_cast<uint32_t>(x);
  if ((b & kExpMask32) == kExpMask32) {
    if (b == kNegInf32) {
      *out = float(defaultNaN());
      return StatusDomain;
    }
    *out = x + x;
    return StatusOk;
  }
  const double X = double(x);  // exact; under denormals-are-zero a subnormal widens to zero
  if (X == 0.0) {
    *out = x;
    return StatusOk;
  }
  if (b >> 31) {
    *out = float(defaultNaN());
    return StatusDomain;
  }
  *out = float(positiveRoot(X, (b & kExpMask32) == 0));  // the one rounding to single
  return StatusOk;
}

// ---- kernels ----------------------------------------------------------------------------------
VEKVM_KERNEL(sqrtKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<Plain32>>)
VEKVM_KERNEL(sqrtKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<Heron32>>)
VEKVM_KERNEL(sqrtKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<Plain64>>)
VEKVM_KERNEL(sqrtKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<Newton64>>)
VEKVM_KERNEL(sqrtKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<Series64>>)

}  // namespace vekvm
