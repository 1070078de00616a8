// The real tangent of 64f arrays.
//
// x = n pi/16 + r with |r| not much above pi/32: tan r from an odd polynomial (degree 11 in A50
// and A53, 9 in A26), tan(n pi/16) from a 16-entry register table, joined by
// tan x = (T + p)/(1 - T p). The quotient starts from the 28-bit reciprocal of the denominator
// and is corrected once in every class; A53 carries the remainder, the polynomial, the table
// value, the numerator and the denominator as sums of two doubles. Up to the class's threshold
// the remainder comes from a three-piece Cody-Waite step (A53: the pi/16 reduction shared with
// the sine and cosine); above it (and for infinities and NaNs) from the reduction of the signed
// argument by the bits of 1/(2 pi) to a multiple of 2 pi/512, regrouped into multiples of
// pi/16. Infinities and NaNs are finished by the special-case routine.
#include "trig/tan_64f.h"

#include <bit>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "trig/reduce_64f.h"
#include "trig/trig_special_64f.h"

namespace vekvm {

#define D(b) std::bit_cast<double>(uint64_t{b})
#include "trig/tan_64f_tables.inc"
#undef D

namespace {

using namespace trig64;

enum class TanClass { kA50, kA53, kA26 };

constexpr uint64_t kP1 = 0x3fc921fb54442d18ull;    // pi/16 to nearest: 0.19634954084936207
constexpr uint64_t kP2 = 0x3c61a62633145c06ull;    // the next 53 bits: 7.654042494670956e-18
constexpr uint64_t kP3 = 0x391c1cd129024e09ull;    // the rest: 1.3535708424023925e-33
constexpr uint64_t kC1 = 0x3fd55555555555dcull;    // r^3: 0.3333333333333408
constexpr uint64_t kC2 = 0x3fc11111110b0802ull;    // r^5: 0.13333333332235503
constexpr uint64_t kC3 = 0x3faba1ba489d25caull;    // r^7: 0.053968259204860994
constexpr uint64_t kC4 = 0x3f9664ab664efba9ull;    // r^9: 0.021868398780266727
constexpr uint64_t kC5 = 0x3f825cccc7c9fa5dull;    // r^11: 0.008966064307285021
constexpr uint64_t kThr = 0x40ff400000000000ull;   // 128000.0 (A50, A26)
constexpr uint64_t kThr53 = 0x40f000000e4db24cull; // 65536.00349206588 (A53)
constexpr uint64_t kH1 = 0x3f8921fb54442d18ull;    // pi/256: 0.01227184630308513
constexpr uint64_t kH2 = 0x3c21a62633145c07ull;    // pi/256 - H1: 4.783776559169348e-19

template <TanClass C>
struct TanLanes {
  using T = double;
  static constexpr int kBlock = 32;

  static f64x8 apply(f64x8 x, mask8& special) {
    special = expAllOnes(x);
    const mask8 flagged = cmp_nle(abs(x), f64(C == TanClass::kA53 ? kThr53 : kThr));

    i64x8 idx;  // the table index in the low four bits
    f64x8 rh, rl = splat(0.0);
    if constexpr (C == TanClass::kA53) {
      const ReducedPi16 rp = trigReducePi16_64f(x);
      idx = bits(rp.t);
      rh = rp.r;
      rl = rp.rlo;
    } else {
      // n = the integer nearest 16x/pi, its low four bits those of t's pattern. The shifter sum
      // rounds to nearest in every mode: a directed rounding could take the neighbouring
      // multiple and leave |r| up to 3 pi/32, where the polynomial is off by far more than the
      // class allows.
      const f64x8 shift = f64(kShift);
      const f64x8 t = fma_r<kNearest>(x, f64(kSixteenByPi), shift);
      const f64x8 n = t - shift;
      idx = bits(t);
      rh = fnma(n, f64(kP1), x);
      rh = fnma(n, f64(kP2), rh);
      rh = fnma(n, f64(kP3), rh);
    }

    if (__builtin_expect(flagged != 0, 0)) {
      // x = 2 pi j/512 + rhi + rlo = n' pi/16 + L pi/256 + rhi + rlo (mod 2 pi), L in -8..8
      // taken against the sign of rhi so that the remainder stays near pi/32 at most; tan has
      // period pi, so n' mod 16 is the table index.
      const LargeReduced lr = trigLargeReduce_64f<true>(x);
      const i64x8 g = srl<63>(bits(lr.rhi));
      const i64x8 np = srl<4>(lr.j + i64(8) - g);
      const f64x8 L = cvt_f64(lr.j - sll<4>(np));
      if constexpr (C == TanClass::kA53) {
        const f64x8 bh = fma(L, f64(kH1), lr.rhi);
        const f64x8 u = fnma(L, f64(kH1), bh);
        const f64x8 bl = lr.rlo + fma(L, f64(kH2), lr.rhi - u);
        rh = select(flagged, bh, rh);
        rl = select(flagged, bl, rl);
      } else {
        rh = select(flagged, fma(L, f64(kH1), lr.rhi + fma(L, f64(kH2), lr.rlo)), rh);
      }
      idx = select(flagged, np, idx);
    }

    const f64x8 T = permute2(load(tanTable16_64f.hi), idx, load(tanTable16_64f.hi + 8));
    const f64x8 one = splat(1.0);
    const f64x8 z = rh * rh;
    f64x8 q;
    if constexpr (C == TanClass::kA26) {
      q = fma(f64(kC4), z, f64(kC3));
    } else {
      q = fma(f64(kC5), z, f64(kC4));
      q = fma(q, z, f64(kC3));
    }
    q = fma(q, z, f64(kC2));
    q = fma(q, z, f64(kC1));
    f64x8 y;
    // The numerator's sum rounds to nearest in every mode: at the pole entry T is -DBL_MAX, and
    // a downward rounding of T + p for a negative p would overflow to -Inf and end in a NaN
    // (A53 also recovers the sum's rounding error, which needs the nearest sum).
    if constexpr (C == TanClass::kA53) {
      const f64x8 w = fnms(rh * q, z, rl);
      const f64x8 p = rh - w;
      const f64x8 pl = (rh - p) - w;  // p + pl = tan(rh + rl)
      const f64x8 Tl = permute2(load(tanTable16_64f.lo), idx, load(tanTable16_64f.lo + 8));
      const f64x8 s = add_r<kNearest>(T, p);
      const f64x8 sl = p - (s - T);
      const f64x8 N = pl + (Tl + sl);  // s + N = (T + Tl) + (p + pl)
      const f64x8 d = fnma(p, T, one);
      // The rounding error of d. d - 1 is exact wherever |T p| < 1/2; at the pole entry d is
      // huge and a directed rounding of d - 1 would take the neighbour of d, one ulp of the
      // denominator wrong.
      f64x8 v = fma(p, T, sub_r<kNearest>(d, one));
      v = fma(T, pl, v);
      const f64x8 e = fma(Tl, p, v);  // d - e = 1 - (T + Tl)(p + pl) to second order
      const f64x8 c = rcp28(d);
      const f64x8 q0 = c * s;
      f64x8 h = fms(d, q0, s);
      h = fnma(e, q0, h);
      h = h - N;
      y = fnma(h, c, q0);  // one Newton correction of the quotient
    } else {
      const f64x8 p = fma(rh * q, z, rh);
      const f64x8 s = add_r<kNearest>(T, p);
      const f64x8 d = fnma(T, p, one);  // 1 - T p, rounded once
      const f64x8 c = rcp28(d);
      const f64x8 q0 = c * s;
      const f64x8 h = fms(d, q0, s);
      y = fnma(h, c, q0);
    }
    // tan(+-0) = +-0 in every mode: T[0] = -0 leaves s = p, and every later step keeps the sign.
    return y;
  }
  static int special(const double* in, double* out) { return trigSpecial_64f(in, out); }
};

}  // namespace

VEKVM_KERNEL(tanKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<TanLanes<TanClass::kA50>>>)
VEKVM_KERNEL(tanKernel_64f_A53, UNARY, 64f, runUnary<LanewiseSteps<TanLanes<TanClass::kA53>>>)
VEKVM_KERNEL(tanKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<TanLanes<TanClass::kA26>>>)

}  // namespace vekvm
