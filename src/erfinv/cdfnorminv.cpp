// The standard normal quantile Phi^-1 of 32f and 64f arrays in all six classes, with the two
// special-case routines.
//
// Phi^-1(p) = (2p - 1) G(y), y = min(2p, 2 - 2p), G(y) = sqrt(2) erfcinv(y)/(1 - y) > 0: one
// scheme from p = 2^-24 (32f) up to 1 - 2^-24, the factor giving the sign and the exact zero at
// p = 1/2. 32f: piecewise polynomials of G on intervals following the exponent of y, picked by
// register permutes. 64f A50/A53: the Taylor series of Phi^-1 about tabulated nodes of
// y' = min(p, 1 - p); A26: a cubic of G per sixteenth of a binade. The deep tails and the
// domain's ends go to the routines: -sqrt(2) erfcinv(2p) by the tail evaluation of the inverse
// complementary error function on y = 2p (or 2 - 2p).
#include "erfinv/cdfnorminv.h"

#include <bit>

#include "erfinv/bank.h"
#include "erfinv/erfc_tail.h"
#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "erfinv/cdfnorminv_nodes.inc"
#include "erfinv/cdfnorminv_tables.inc"
#undef F
#undef D

// ---- the routines -------------------------------------------------------------------------------
int cdfNormInvSpecial_32f(const float* in, float* out) {
  const float pf = *in;
  if (((bitsOf(pf) >> 23) & 0xff) == 0xff) {
    *out = float(opaque(0.0) / 0.0);
    return StatusDomain;
  }
  const double p = pf;
  int status;
  if (erfcTail::outsideDomain(p, 1.0, [](double v) { return 2.0 * v - 1.0; }, out, status)) return status;
  const erfcTail::Rational32 r = erfcTail::rational32(p + p, cdfNormInvTail32);
  const double N = r.P * (-r.t);
  // 1.4142135623730951
  *out = float((N * dbits(0x3ff6a09e667f3bcdull)) / r.Q);  // sqrt(2) on the numerator first
  return StatusOk;
}

int cdfNormInvSpecial_64f(const double* in, double* out) {
  const double p = *in;
  if (((bitsOf(p) >> 52) & 0x7ff) == 0x7ff) {
    if (bitsOf(p) & 0x000fffffffffffffull) {
      *out = p * p;
      return StatusOk;
    }
    *out = opaque(0.0) / 0.0;
    return StatusDomain;
  }
  int status;
  if (erfcTail::outsideDomain(p, 1.0, [](double v) { return (v + v) - 1.0; }, out, status)) return status;
  const double x = p + p;  // exact
  const bool lower = p < 0.5;
  const double y = lower ? x : 2.0 - x;  // exact
  const erfcTail::Quot q = erfcTail::quotient64(y, lower ? -1.0 : 1.0, cdfNormInvTail64);
  // (h + l) sqrt(2), with sqrt(2) = S_hi + S_lo and S_hi = A_h + A_l split once: one rounding.
  const double h = q.q, l = q.rest;
  // 1.4142135623730951, -9.667293313452913e-17
  const double sHi = dbits(0x3ff6a09e667f3bcdull), sLo = dbits(0xbc9bdd3413b26456ull);
  // 1.4142135679721832, -5.599088082064441e-09
  const double aH = dbits(0x3ff6a09e68000000ull), aL = dbits(0xbe380c4330000000ull);
  const double p0 = h * sHi;
  const erfcTail::Split hs = erfcTail::split(h);
  double e1 = ((hs.hi * aH - p0) + hs.hi * aL) + hs.lo * aH;
  e1 = e1 + hs.lo * aL;
  const double e2 = h * sLo + sHi * l;
  *out = p0 + (e1 + e2);
  return StatusOk;
}

namespace {

namespace cb = coefficientBank;

// Dead lanes on an ordinary argument; the special lanes to the routines.
using Frame32 = cb::Frame<float, cdfNormInvSpecial_32f, 0.25f>;
using Frame64 = cb::Frame<double, cdfNormInvSpecial_64f, 0.25>;

// ---- 32f ----------------------------------------------------------------------------------------
// Lanes at or above 1 and below 2^-24 (ordered: NaN stays here) go to the routine and compute
// on 2^-24 meanwhile.
struct Fold32 {
  f32x16 d, f, y;
};
inline Fold32 fold32(f32x16 p, mask16& special) {
  const f32x16 tiny = f32(0x33800000u);  // 2^-24
  special = mask16(cmp_ge(p, splat(1.0f)) | cmp_lt(p, tiny));
  const f32x16 ps = select(special, tiny, p);
  const f32x16 d = ps + ps;
  return {d, d - splat(1.0f), select(cmp_gt(ps, splat(0.5f)), splat(2.0f) - d, d)};
}

struct CdfNormInvA21 : Frame32 {
  static f32x16 apply(f32x16 p, mask16& special) {
    const auto& c = cdfNormInvIntervalTable32_A21;
    const Fold32 f = fold32(p, special);
    const f32x16 b = min(f.y, f32(0x3fe00000u)) & f32(0x3fe00000u);  // a NaN y gives 1.75
    const i32x16 i = srl<21>(bits(b)) - i32(416);  // y = 1: 92, NaN: 95 (zero rows)
    const f32x16 r = f.y - b;
    const f32x16 R = cb::horner(r, cb::Pick96{i, cb::ranges(i)}, {c.c4, c.c3, c.c2, c.c1, c.c0});
    return R * f.f;
  }
};

// A24: s the offset from the interval's centre in units of its power of two, the head h + e
// and the factor fh + fl = 2p - 1 carried beyond single precision.
struct CdfNormInvA24 : Frame32 {
  static f32x16 apply(f32x16 p, mask16& special) {
    const auto& c = cdfNormInvIntervalTable32_A24;
    const Fold32 f = fold32(p, special);
    const i32x16 i = srl<21>(bits(min(f.y, f32(0x3fe00000u))) & i32(0x3fe00000)) - i32(416);
    const cb::Pick96 pick{i, cb::ranges(i)};
    const f32x16 u = from_bits(i32(0x3f800000) | (bits(f.y) & i32(0x001fffff)));
    const f32x16 s = u - f32(0x3f900000u);  // 1.125
    const f32x16 g0 = pick(c.g0);
    const f32x16 g1 = pick(c.g1);
    const f32x16 h = fma(g1, s, g0);
    const f32x16 e = fma(g1, s, g0 - h);
    const f32x16 q = cb::horner(s, pick, {c.q5, c.q4, c.q3, c.q2, c.q1, c.q0});
    const f32x16 v = q + e;
    const f32x16 fh = f.f & f32(0xfffff000u);
    const f32x16 fl = f.d - (splat(1.0f) + fh);
    f32x16 w = h * fl;
    w = fma(f.f, v, w);
    return fma(fh, h, w);
  }
};

struct CdfNormInvA11 : Frame32 {
  static f32x16 apply(f32x16 p, mask16& special) {
    const auto& c = cdfNormInvIntervalTable32_A11;
    const Fold32 f = fold32(p, special);
    const f32x16 b = min(f.y, splat(1.0f)) & f32(0x3f800000u);  // y = 1 and NaN: 1
    const i32x16 i = srl<23>(bits(b)) - i32(96);  // 31 + E; 31 is a zero row
    const f32x16 r = f.y - b;
    const f32x16 R = cb::horner(r, cb::Pick32{i}, {c.c3, c.c2, c.c1, c.c0});
    return R * f.f;
  }
};

// ---- 64f node series ----------------------------------------------------------------------------
// Phi^-1(y_k + h) = z0 + sum c_n u^n, u = h e^(w^2), z0 = -sqrt(2) w, c_n polynomials in w; nodes
// with eight significant bits in y' below 0.25 and in 0.5 - y' from 0.25 up (rounded so that
// y_k <= y').
template <bool kA53>
struct CdfNormInvNodes : Frame64 {
  static f64x8 apply(f64x8 p, mask8& special) {
    const f64x8 half = splat(0.5), quarter = splat(0.25);
    const mask8 upper = cmp_gt(p, half);
    const f64x8 y1 = select(upper, splat(1.0) - p, p);
    special = mask8(cmp_nlt(p, splat(1.0)) | cmp_lt(y1, f64(0x3dc0000000000000ull)));  // 2^-35
    const mask8 centre = cmp_eq(p, half);
    const f64x8 ys = select(mask8(special | centre), quarter, y1);
    const mask8 central = cmp_ge(ys, quarter);
    const f64x8 v = select(central, half - ys, ys);
    const i64x8 vb = bits(v);
    const i64x8 cleared = vb & i64(0x7fffe00000000000ll);
    const mask8 up = mask8(central & cmp_neq(from_bits(vb & i64(0x00001fffffffffffll)), splat(0.0)));
    const i64x8 nb = select(up, cleared + i64(0x0000200000000000ll), cleared);
    const f64x8 n = from_bits(nb);
    const f64x8 yk = select(central, half - n, n);
    const i64x8 k = sra<45>(nb - i64(0x3dc0000000000000ll));  // 2^-35
    const i64x8 j = select(central, i64(8448) - k, k);
    const cb::NodeRow nr = cb::nodeRow<kA53>(kA53 ? cdfNormInvNodeTable_64f_A53 : cdfNormInvNodeTable_64f_A50, j,
                                             0x3c8c000000000000ull);  // 4.85722573273506e-17
    const f64x8 w = nr.w, E = nr.e;
    const f64x8 u = (ys - yk) * E;
    const f64x8 w2 = w * w;
    // -233.86398399985404, -317.66524493313506
    const f64x8 c6 = w * fma(fma(f64(0xc06d3ba5c1c5f47eull), w2, f64(0xc073daa4d7defa51ull)), w2,
                             f64(0xc04ef0318f35c4e3ull));  // -61.876512433294714
    // 79.16617424381808, 75.86758365032566
    const f64x8 c5 = fma(fma(f64(0x4053caa2994ba8b7ull), w2, f64(0x4052f7867d932c5aull)), w2,
                         f64(0x40171713082d9a2bull));  // 5.772533538611735
    // -27.915456798555518, -16.284016465824052
    const f64x8 c4 = fma(f64(0xc03bea5b6072b262ull), w2, f64(0xc03048b54d983d64ull)) * w;
    // 10.499739963814946, 2.6249349909537365
    const f64x8 c3 = fma(f64(0x4024ffddeaa22dc8ull), w2, f64(0x4004ffddeaa22dc8ull));
    const f64x8 c2 = w * f64(0xc011c5831add62e4ull);  // -4.442882938158366
    f64x8 S;
    if constexpr (kA53) {
      // 710.5939183348239, 1261.3042050443123
      const f64x8 c7 = fma(fma(fma(f64(0x408634c058418482ull), w2, f64(0x4093b5378186f266ull)), w2,
                               f64(0x407ad513154f2ac8ull)),  // 429.3171589939561
                           w2, f64(0x402f55d0d78fa712ull));  // 15.66760896328518
      S = fma(c7, u, c6);
      S = fma(S, u, c5);
    } else {
      S = fma(c6, u, c5);
    }
    S = fma(S, u, c4);
    S = fma(S, u, c3);
    S = fma(S, u, c2);
    S = fma(S, u, f64(0x40040d931ff62706ull));  // 2.5066282746310007: sqrt(2 pi)
    f64x8 r;
    if constexpr (kA53) {
      // -sqrt(2) (w_hi + w_lo) with -sqrt(2) = S_h + S_l, S_h rounded toward zero.
      // -1.414213562373095, -1.2537167179050217e-16
      const f64x8 sh = f64(0xbff6a09e667f3bccull), sl = f64(0xbca21165f626cdd5ull);
      const f64x8 P = w * sh;
      f64x8 e = fms(sh, w, P);  // the exact error of P
      e = fma(sl, w, e);
      e = fma(nr.wLo, sh, e);
      r = P + ((u * S) + e);
    } else {
      r = fma(f64(0xbff6a09e667f3bcdull), w, u * S);  // -1.4142135623730951
    }
    r = select(centre, splat(0.0), r);
    return select(upper, abs(r), r);
  }
};

// A26: (2p - 1) times a cubic of G per sixteenth of a binade of y, from the node y_k.
struct CdfNormInvCubic : Frame64 {
  static f64x8 apply(f64x8 p, mask8& special) {
    const f64x8 tiny = f64(0x3ca0000000000000ull);  // 2^-53
    special = mask8(cmp_ge(p, splat(1.0)) | cmp_lt(p, tiny));
    const f64x8 ps = select(special, tiny, p);
    const f64x8 t = ps + ps;
    const f64x8 c = t - splat(1.0);
    const f64x8 y = select(cmp_gt(ps, splat(0.5)), splat(2.0) - t, t);
    const f64x8 m = min(y, f64(0x3fff000000000000ull));  // a NaN y gives 1.9375
    const i64x8 nb = bits(m) & i64(0x3fff000000000000ll);
    // A NaN lane's node (1.9375) lies beyond the table: any row gives its NaN, so clamp.
    const i64x8 k = min(srl<48>(nb) - i64(0x3cb0), i64(832));
    const f64x8 h = y - from_bits(nb);
    const f64x8 R = cb::cubicRow<false>(cdfNormInvCubicTable_64f_A26, k, h);
    return R * c;
  }
};

}  // namespace

VEKVM_KERNEL(cdfNormInvKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<CdfNormInvA21>>)
VEKVM_KERNEL(cdfNormInvKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<CdfNormInvA24>>)
VEKVM_KERNEL(cdfNormInvKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<CdfNormInvA11>>)
VEKVM_KERNEL(cdfNormInvKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<CdfNormInvNodes<false>>>)
VEKVM_KERNEL(cdfNormInvKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<CdfNormInvNodes<true>>>)
VEKVM_KERNEL(cdfNormInvKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<CdfNormInvCubic>>)

}  // namespace vekvm
