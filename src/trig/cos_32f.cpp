// The real cosine of 32f arrays. Up to 10000.0 in magnitude: x = (n - 1/2) pi + r with
// |r| <= pi/2, cos x = (-1)^n sin r, and an odd polynomial for sin r (degree 9 in float for A21,
// degree 9 in double for A24, degree 5 for A11); above it the table reduction by 2 pi/256 (the
// same in all classes). Infinities and NaNs are finished one by one.
#include "trig/cos_32f.h"

#include "frame/frame.h"
#include "frame/kernels.h"
#include "trig/reduce_32f.h"

namespace vekvm {
namespace {

using namespace trig32;

enum class CosClass { kA21, kA24, kA11 };

template <CosClass C>
struct CosLanes {
  using T = float;
  static constexpr int kBlock = C == CosClass::kA24 ? 16 : 32;

  static f32x16 fast(f32x16 x) {
    if constexpr (C == CosClass::kA24) {
      // No test of u: near zero the double evaluation gives 1.0 by itself.
      FastReduced f;
      const f32x16 u = x + f32(kHalfPi);
      f32x16 n;
      roundShift(u, n, f.flip);
      f.k = n - f32(kHalf);
      auto half = [](f64x8 xv, f64x8 kv) {
        const f64x8 r = subtractPiD(xv, kv);
        const f64x8 z = r * r;
        // 2.605780638722852e-06, -0.00019809602902257352
        f64x8 p = fma(f64(0x3ec5dbdf0e4c7deeull), z, f64(0xbf29f6ffeea73463ull));  // c4, c3
        p = fma(p, z, f64(0x3f8110ed3804ca96ull));  // 0.00833306624608569
        p = fma(p, z, f64(0xbfc55554bc836587ull));  // -0.1666665955042783
        const f64x8 q = p * z;
        return cvt_f32(fma(q, r, r));
      };
      const f32x16 y = combine(half(cvt_lo_f64(x), cvt_lo_f64(f.k)), half(cvt_hi_f64(x), cvt_hi_f64(f.k)));
      return from_bits(bits(y) ^ f.flip);
    } else {
      f32x16 y;
      FastReduced f;
      if constexpr (C == CosClass::kA21) {
        f = fastReduceHalf<Pieces::kThree>(x);
        const f32x16 z = f.r * f.r;
        const f32x16 rs = from_bits(bits(f.r) ^ f.flip);
        f32x16 p = fma(f32(0x362ec335u), z, f32(0xb94fb6cfu));  // 2.604164592412417e-06, -0.0001980916
        const f32x16 q = z * rs;
        p = fma(p, z, f32(0x3c088764u));  // 0.008333060890436172
        p = fma(p, z, f32(0xbe2aaaa6u));  // -0.16666659712791443
        y = fma(p, q, rs);
      } else {
        f = fastReduceHalf<Pieces::kTwo>(x);
        const f32x16 z = f.r * f.r;
        const f32x16 rs = from_bits(bits(f.r) ^ f.flip);
        const f32x16 a1 = rs * f32(0x3f7ff87cu);                       // 0.9998853206634521
        const f32x16 p = fma(f32(0x3bf84524u), z, f32(0xbe29e73fu));  // 0.007576601579785347, -0.1659211963415146
        const f32x16 q = rs * z;
        y = fma(p, q, a1);
      }
      // x + pi/2 rounding to pi/2 (x = +-0 or tiny): exactly 1.
      return select(cmp_eq(f.u, f32(kHalfPi)), splat(1.0f), y);
    }
  }

  static f32x16 apply(f32x16 x, mask16& special) {
    special = nonFiniteLanes(x);
    const f32x16 y = fast(x);
    const mask16 big = largeLanes(x);
    if (__builtin_expect(big != 0, 0)) return select(big, tableEval(cosTable256_32f, largeReduce(x)), y);
    return y;
  }
  static int special(const float* in, float* out) { return nonFinite_32f(in, out); }
};

}  // namespace

VEKVM_KERNEL(cosKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<CosLanes<CosClass::kA21>>>)
VEKVM_KERNEL(cosKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<CosLanes<CosClass::kA24>>>)
VEKVM_KERNEL(cosKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<CosLanes<CosClass::kA11>>>)

}  // namespace vekvm
