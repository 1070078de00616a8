// The real tangent of 32f arrays.
//
// x = n pi/32 + r with |r| not much above pi/64: tan r from a short odd polynomial, tan(n pi/32)
// from a 32-entry register table, joined by tan x = (T + p)/(1 - T p). The quotient starts from
// the 28-bit reciprocal of the denominator; A21 and A24 correct it once against the numerator
// and the denominator with their rounding errors (A24 carries the remainder, the polynomial, the
// table value, the numerator and the denominator as sums of two floats); A11 keeps the product
// with the reciprocal. Up to 8256.0 in magnitude the remainder comes from a three-piece
// Cody-Waite step; above it (and for infinities and NaNs) from the reduction by the bits of
// 1/(2 pi) to a multiple of 2 pi/256, regrouped into multiples of pi/32. Infinities and NaNs
// are finished one by one.
#include "trig/tan_32f.h"

#include <bit>

#include "frame/frame.h"
#include "frame/kernels.h"
#include "trig/reduce_32f.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#include "trig/tan_32f_tables.inc"
#undef F

namespace {

using namespace trig32;

enum class TanClass { kA21, kA24, kA11 };

constexpr uint32_t kK = 0x4122f983u;          // 32/pi = 10.18591594696045
constexpr uint32_t kP1 = 0x3dc90fdau;         // pi/32 truncated to 24 bits: 0.09817476570606232
constexpr uint32_t kP2 = 0x31a22168u;         // the next 24 bits: 4.718618384913498e-09
constexpr uint32_t kP3 = 0x25c234c5u;         // the rest: 3.368939345921399e-16
constexpr uint32_t kP2s = 0x31a22000u;        // the next 11 bits: 4.718458512797952e-09
constexpr uint32_t kP3s = 0x2a34611au;        // the rest after those: 1.602090042660681e-13
constexpr uint32_t kA = 0x3eaaaaa6u;          // r^3: 0.33333319425582886
constexpr uint32_t kB = 0x3e08b888u;          // r^5: 0.13351643085479736
constexpr uint32_t kThreshold = 0x46010000u;  // 8256.0, the last argument of the fast path
constexpr uint32_t kH1 = 0x3cc90fdbu;         // pi/128: 0.02454369328916073
constexpr uint32_t kH2 = 0xb03bbd2eu;         // pi/128 - H1: -6.829904419802801e-10

template <TanClass C>
struct TanLanes {
  using T = float;
  static constexpr int kBlock = 32;

  static f32x16 apply(f32x16 x, mask16& special) {
    special = nonFiniteLanes(x);
    const mask16 flagged = cmp_nle(abs(x), f32(kThreshold));  // also +-Inf and NaN

    // n = the integer nearest 32x/pi; the low five bits of t's pattern are n mod 32, for a
    // negative n too. The shifter sum rounds to nearest in every mode: a directed rounding could
    // take the neighbouring multiple and leave |r| up to 3 pi/64, beyond the polynomial's range.
    const f32x16 shifter = f32(kShifter);
    const f32x16 t = fma_r<kNearest>(x, f32(kK), shifter);
    const f32x16 n = t - shifter;
    i32x16 idx = bits(t);
    f32x16 rh, rl = splat(0.0f);
    if constexpr (C == TanClass::kA24) {
      // rh + rl = x - n pi/32 to about twice the working precision.
      const f32x16 r1 = fnma(n, f32(kP1), x);
      const f32x16 r2 = fnma(n, f32(kP2s), r1);
      rh = fnma(n, f32(kP3s), r2);
      const f32x16 e2 = fnma(n, f32(kP2s), r1 - r2);
      const f32x16 e3 = fma(n, f32(kP3s), rh - r2);
      rl = e2 - e3;
    } else {
      rh = fnma(n, f32(kP1), x);
      rh = fnma(n, f32(kP2), rh);
      rh = fnma(n, f32(kP3), rh);
    }

    if (__builtin_expect(flagged != 0, 0)) {
      // x = 2 pi j/256 + Rhi + Rlo = n' pi/32 + L pi/128 + Rhi + Rlo (mod 2 pi), L in -2..2
      // taken against the sign of Rhi so that the remainder stays near pi/64 at most; tan has
      // period pi, so n' mod 32 is the table index.
      const LargeReduced lr = largeReduce(x);
      const i32x16 g = srl<31>(bits(lr.rhi));
      const i32x16 np = srl<2>(lr.j + i32(2) - g);
      const f32x16 L = cvt_f32(lr.j - sll<2>(np));
      if constexpr (C == TanClass::kA24) {
        const f32x16 bh = fma(L, f32(kH1), lr.rhi);
        const f32x16 u = fnma(L, f32(kH1), bh);
        const f32x16 bl = lr.rlo + fma(L, f32(kH2), lr.rhi - u);
        rh = select(flagged, bh, rh);
        rl = select(flagged, bl, rl);
      } else {
        rh = select(flagged, fma(L, f32(kH1), lr.rhi + fma(L, f32(kH2), lr.rlo)), rh);
      }
      idx = select(flagged, np, idx);
    }

    const f32x16 T = permute2(load(tanTable32_32f.hi), idx, load(tanTable32_32f.hi + 16));
    const f32x16 one = splat(1.0f);
    const f32x16 z = rh * rh;
    f32x16 y;
    // The numerator's sum rounds to nearest in every mode: at the pole entry T is -FLT_MAX, and
    // a downward rounding of T + p for a negative p would overflow to -Inf and end in a NaN (the
    // step that recovers the sum's rounding error also needs the nearest sum).
    if constexpr (C == TanClass::kA11) {
      const f32x16 p = fma(rh * f32(kA), z, rh);
      const f32x16 s = add_r<kNearest>(T, p);
      const f32x16 d = one - T * p;
      y = rcp28(d) * s;
    } else if constexpr (C == TanClass::kA21) {
      const f32x16 q = fma(f32(kB), z, f32(kA));
      const f32x16 p = fma(rh * q, z, rh);
      const f32x16 s = add_r<kNearest>(T, p);
      const f32x16 sl = p - (s - T);  // s + sl = T + p exactly
      const f32x16 P = T * p;
      const f32x16 d = one - P;
      const f32x16 c = rcp28(d);
      const f32x16 q0 = c * s;
      const f32x16 e = P + (d - one);  // the rounding error of d: d - e = 1 - P
      f32x16 h = fms(d, q0, s);
      h = fnma(e, q0, h);
      h = h - sl;
      y = fnma(h, c, q0);  // one Newton correction of the quotient
    } else {
      const f32x16 q = fma(f32(kB), z, f32(kA));
      const f32x16 w = fnms(rh * q, z, rl);
      const f32x16 p = rh - w;
      const f32x16 pl = (rh - p) - w;  // p + pl = tan(rh + rl)
      const f32x16 Tl = permute2(load(tanTable32_32f.lo), idx, load(tanTable32_32f.lo + 16));
      const f32x16 s = add_r<kNearest>(T, p);
      const f32x16 sl = p - (s - T);
      const f32x16 N = pl + (Tl + sl);  // s + N = (T + Tl) + (p + pl)
      const f32x16 P = T * p;
      const f32x16 d = one - P;
      const f32x16 u = fnma(T, p, P);  // the rounding error of P
      // d - 1 is exact wherever |T p| < 1/2; at the pole entry |d| is huge and a directed
      // rounding of d - 1 would take the neighbour of d, one ulp of the denominator wrong.
      f32x16 v = (P + sub_r<kNearest>(d, one)) - u;
      v = fma(T, pl, v);
      const f32x16 e = fma(Tl, p, v);  // d - e = 1 - (T + Tl)(p + pl) to second order
      const f32x16 c = rcp28(d);
      const f32x16 q0 = c * s;
      f32x16 h = fms(d, q0, s);
      h = fnma(e, q0, h);
      h = h - N;
      y = fnma(h, c, q0);
    }
    // tan(+-0) = +-0 in every mode: T[0] = -0 leaves s = p, and every later step keeps the sign.
    return y;
  }
  static int special(const float* in, float* out) { return nonFinite_32f(in, out); }
};

}  // namespace

VEKVM_KERNEL(tanKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<TanLanes<TanClass::kA21>>>)
VEKVM_KERNEL(tanKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<TanLanes<TanClass::kA24>>>)
VEKVM_KERNEL(tanKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<TanLanes<TanClass::kA11>>>)

}  // namespace vekvm
