// The real sine of 64f arrays.
//
// A50: x - k pi (pi in three pieces) and one odd polynomial of degree 15; A53: x - k pi/16 to
// double-double, the row of k mod 16 from register tables and short sine and cosine polynomials;
// A26: |x| - k pi (two pieces) and an odd polynomial of degree 9. Beyond 2^24 in magnitude the
// A50 and A53 kernels reduce by the bits of 1/(2 pi) and finish from the 512-row sine table
// (only for steps holding such a lane); the A26 kernel sends those lanes to its scalar routine
// (on AVX2 those below 2^30 run its steps eight at a time, trig/steps_64f.h).
#include "trig/sin_64f.h"

#include "frame/frame.h"
#include "frame/kernels.h"
#include "trig/reduce_64f.h"
#include "trig/steps_64f.h"
#include "trig/trig_special_64f.h"

namespace vekvm {
namespace {

using namespace trig64;

// Lanes beyond the fast range take sin of the large reduction with the sign of x; returns y
// with those lanes replaced. NaN and Inf lanes are flagged too and finished afterwards.
inline f64x8 largeSin(f64x8 x, f64x8 y, mask8 flagged) {
  if (__builtin_expect(flagged == 0, 1)) return y;
  const LargeReduced lr = trigLargeReduce_64f(x);
  const f64x8 v = trigTableEval_64f(sinTable512_64f, lr) ^ sign_of(x);
  return select(flagged, v, y);
}

struct SinA50 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    const mask8 flagged = cmp_nle(abs(x), f64(kTwo24));
    const ReducedPi rp = trigReducePi_64f<true>(x);
    // -7.373344533110665e-13, 1.6048095404959637e-10
    f64x8 p = fma(f64(0xbd69f1517e9f65f0ull), rp.r2, f64(0x3de60e6bee01d83eull));  // r^15, r^13
    p = fma(p, rp.r2, f64(0xbe5ae6355aaa4a53ull));  // -2.505188027386288e-08
    p = fma(p, rp.r2, f64(0x3ec71de3806add1aull));  // 2.7557316600552628e-06
    p = fma(p, rp.r2, f64(0xbf2a01a019a659ddull));  // -0.00019841269825056256
    p = fma(p, rp.r2, f64(0x3f8111111110a573ull));  // 0.008333333333285542
    p = fma(p, rp.r2, f64(0xbfc55555555554a8ull));  // -0.16666666666666186
    f64x8 y = fma(p, rp.r * rp.r2, rp.r) ^ paritySign(rp.t);
    // sin(+-0) = +-0. Under round-to-nearest y is +0 there and the sign of x could be applied
    // by an exclusive or; a downward caller mode makes y -0, so the zero lanes take x itself.
    y = select(cmp_eq(x, splat(0.0)), x, y);
    special = expAllOnes(x);
    return largeSin(x, y, flagged);
  }
  static int special(const double* in, double* out) { return trigSpecial_64f(in, out); }
};

struct SinA53 {
  using T = double;
  static constexpr int kBlock = 16;
  static f64x8 apply(f64x8 x, mask8& special) {
    const mask8 flagged = cmp_nle(abs(x), f64(kTwo24));
    const ReducedPi16 rp = trigReducePi16_64f(x);
    f64x8 sj, cj, low;
    trigRow16_64f(bits(rp.t), sj, cj, low);  // the row of the low four bits
    const f64x8 cjlo = low;
    const f64x8 sjlo = from_bits(sll<32>(bits(low)));
    const f64x8 r = rp.r, r2 = rp.r2;
    // 2.755128336430562e-06, -0.00019841269332253932
    f64x8 ps = fma(f64(0x3ec71c97d22a73ddull), r2, f64(0xbf2a01a00ed01edeull));  // r^9, r^7
    ps = fma(ps, r2, f64(0x3f8111111110e99dull));  // 0.008333333333315813
    ps = fma(ps, r2, f64(0xbfc5555555555555ull));  // -0.16666666666666666
    // 2.4794947980863574e-05, -0.0013888888328985587
    f64x8 pc = fma(f64(0x3ef9ffd7d9d749bcull), r2, f64(0xbf56c16c075d73f8ull));  // r^8, r^6
    pc = fma(pc, r2, f64(0x3fa555555554e8d6ull));  // 0.04166666666647394
    pc = fma(pc, r2, f64(0xbfdffffffffffffcull));  // -0.4999999999999998
    const f64x8 H = fma(cj, r, sj);
    const f64x8 e = fma(r, cj, -(H - sj));
    const f64x8 D = fma(-sj, r, cj);
    const f64x8 z = fma(cjlo, r, e);
    const f64x8 v = fma(D, rp.rlo, sjlo);
    const f64x8 lowSum = z + v;
    f64x8 q = fma(ps, cj * r, sj * pc);
    q = fma(q, r2, lowSum);
    // Half-turn bit (bit 4 of t) to the sign; inverted once more for -0 so that sin(-0) = -0.
    i64x8 h = sll<59>(bits(rp.t)) & i64(int64_t(kSign));
    h = h ^ select(cmp_eq(bits(x), i64(int64_t(kSign))), i64(int64_t(kSign)), i64(0));
    f64x8 y = (H + q) ^ from_bits(h);
    y = select(cmp_eq(x, splat(0.0)), x, y);  // the sign of a zero whatever the caller's mode
    special = expAllOnes(x);
    return largeSin(x, y, flagged);
  }
  static int special(const double* in, double* out) { return trigSpecial_64f(in, out); }
};

struct SinA26 {
  using T = double;
  static constexpr int kBlock = 32;
  static f64x8 apply(f64x8 x, mask8& special) {
    const f64x8 a = abs(x);
    special = cmp_nle(a, f64(kTwo24));
    const ReducedPi rp = trigReducePi_64f<false>(a);
    const f64x8 rs = rp.r ^ paritySign(rp.t);
    // 2.602272538419318e-06, -0.0001980808536178708
    f64x8 p = fma(f64(0x3ec5d4567512bbd5ull), rp.r2, f64(0xbf29f67d9395d587ull));  // r^9, r^7
    p = fma(p, rp.r2, f64(0x3f8110ea968a0185ull));  // 0.008333046645248707
    p = fma(p, rp.r2, f64(0xbfc55554ad3eaf1full));  // -0.16666658839437162
    const f64x8 y = fma(p * rp.r2, rs, rs) ^ sign_of(x);
    f64x8 v = select(cmp_eq(x, splat(0.0)), x, y);  // the sign of a zero whatever the caller's mode
#if defined(VEKVM_SIMD_AVX2)
    // The flagged lanes below 2^30 run the scalar routine's steps here, all at once.
    if (__builtin_expect(special != 0, 0)) {
      const CodyWaiteInto b = codyWaiteInto<true>(x, v, special);
      v = b.y;
      special = b.left;
    }
#endif
    return v;
  }
  static int special(const double* in, double* out) { return sinSpecial_64f_A26(in, out); }
};

}  // namespace

VEKVM_KERNEL(sinKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<SinA50>>)
VEKVM_KERNEL(sinKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<SinA53>>)
VEKVM_KERNEL(sinKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<SinA26>>)

}  // namespace vekvm
