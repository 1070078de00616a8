// The real sine of 32f arrays. Up to 10000.0 in magnitude: |x| = k pi + r with |r| <= pi/2 and an
// odd polynomial for sin r (degree 9 in float for A21, degree 9 in double for A24, degree 5 for
// A11); above it the table reduction by 2 pi/256 (the same in all classes). Infinities and NaNs
// are finished one by one.
#include "trig/sin_32f.h"

#include "frame/frame.h"
#include "frame/kernels.h"
#include "trig/reduce_32f.h"

namespace vekvm {
namespace {

using namespace trig32;

enum class SinClass { kA21, kA24, kA11 };

template <SinClass C>
struct SinLanes {
  using T = float;
  static constexpr int kBlock = 32;

  static f32x16 fast(f32x16 x) {
    const i32x16 sx = bits(x) & i32(int32_t(kSignBit));
    if constexpr (C == SinClass::kA21) {
      const FastReduced f = fastReduceInt<Pieces::kThree>(x);
      const f32x16 z = f.r * f.r;
      f32x16 p = fma(f32(0x362edef8u), z, f32(0xb94fb7ffu));  // 2.605780537123792e-06, -0.00019809602
      p = fma(p, z, f32(0x3c088766u));                        // 0.008333062753081322
      p = fma(p, z, f32(0xbe2aaaa6u));                        // -0.16666659712791443
      const f32x16 q = p * z;
      const f32x16 rs = from_bits(bits(f.r) ^ f.flip);
      return from_bits(bits(fma(q, rs, rs)) ^ sx);
    } else if constexpr (C == SinClass::kA24) {
      FastReduced f;
      const f32x16 a = abs(x);
      roundShift(a, f.k, f.flip);
      auto half = [](f64x8 av, f64x8 kv) {
        const f64x8 r = subtractPiD(av, kv);
        const f64x8 z = r * r;
        // 2.605780638722852e-06, -0.00019809602902257352
        f64x8 p = fma(f64(0x3ec5dbdf0e4c7deeull), z, f64(0xbf29f6ffeea73463ull));  // c4, c3
        p = fma(p, z, f64(0x3f8110ed3804ca96ull));  // 0.00833306624608569
        p = fma(p, z, f64(0xbfc55554bc836587ull));  // -0.1666665955042783
        const f64x8 q = p * z;
        return cvt_f32(fma(q, r, r));
      };
      const f32x16 y = combine(half(cvt_lo_f64(a), cvt_lo_f64(f.k)), half(cvt_hi_f64(a), cvt_hi_f64(f.k)));
      return from_bits(bits(y) ^ f.flip ^ sx);
    } else {
      const FastReduced f = fastReduceInt<Pieces::kTwo>(x);
      const f32x16 z = f.r * f.r;
      const f32x16 p = fma(f32(0x3bf84524u), z, f32(0xbe29e72fu));  // 0.007576601579785347, -0.16592095792293549
      const f32x16 rs = from_bits(bits(f.r) ^ f.flip);
      const f32x16 a1 = rs * f32(0x3f7ff87cu);  // 0.9998853206634521
      const f32x16 q = p * z;
      return from_bits(bits(fma(q, rs, a1)) ^ sx);
    }
  }

  static f32x16 apply(f32x16 x, mask16& special) {
    special = nonFiniteLanes(x);
    f32x16 y = fast(x);
    const mask16 big = largeLanes(x);
    if (__builtin_expect(big != 0, 0)) y = select(big, tableEval(sinTable256_32f, largeReduce(x)), y);
    // sin(+-0) = +-0 in every mode: in a rounding towards -Inf the polynomial's last sum
    // (-0) + (+0) would give -0, flipped to the wrong sign for both zeros.
    return select(cmp_eq(x, splat(0.0f)), x, y);
  }
  static int special(const float* in, float* out) { return nonFinite_32f(in, out); }
};

}  // namespace

VEKVM_KERNEL(sinKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<SinLanes<SinClass::kA21>>>)
VEKVM_KERNEL(sinKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<SinLanes<SinClass::kA24>>>)
VEKVM_KERNEL(sinKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<SinLanes<SinClass::kA11>>>)

}  // namespace vekvm
