// The inverse complementary error function of 32f and 64f arrays in all six classes, with the
// two special-case routines.
//
// erfcinv(x) = (1 - x) R(y), y = min(x, 2 - x), R(y) = erfcinv(y)/(1 - y) > 0: the factor
// carries the sign (erfcinv(2 - y) = -erfcinv(y)) and the exact zero at x = 1. 32f: piecewise
// polynomials of R on intervals that follow the exponent of y, picked by register permutes.
// 64f A50/A53: the Taylor series of erfcinv about tabulated nodes in u = (y - y_k) e^(w_k^2);
// A26: a cubic of R per sixteenth of a binade. The deep tails and the domain's ends go to the
// routines (a table logarithm, a table square root and a rational function of sqrt(-ln y)).
#include "erfinv/erfcinv.h"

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
#include "erfinv/erfcinv_nodes.inc"
#include "erfinv/erfcinv_tables.inc"
#undef F
#undef D

// ---- the routines -------------------------------------------------------------------------------
int erfcInvSpecial_32f(const float* in, float* out) {
  const float xf = *in;
  if (((bitsOf(xf) >> 23) & 0xff) == 0xff) {
    *out = float(opaque(0.0) / 0.0);
    return StatusDomain;
  }
  const double x = xf;
  int status;
  if (erfcTail::outsideDomain(x, 2.0, [](double v) { return 1.0 - v; }, out, status)) return status;
  const erfcTail::Rational32 r = erfcTail::rational32(x, erfcInvTail32);
  *out = float((r.P * r.t) / r.Q);
  return StatusOk;
}

int erfcInvSpecial_64f(const double* in, double* out) {
  const double x = *in;
  if (((bitsOf(x) >> 52) & 0x7ff) == 0x7ff) {
    if (bitsOf(x) & 0x000fffffffffffffull) {
      *out = x * x;
      return StatusOk;
    }
    *out = opaque(0.0) / 0.0;
    return StatusDomain;
  }
  int status;
  if (erfcTail::outsideDomain(x, 2.0, [](double v) { return 1.0 - v; }, out, status)) return status;
  const bool upper = x > 1.0;
  const double y = upper ? 2.0 - x : x;  // exact
  const erfcTail::Quot q = erfcTail::quotient64(y, upper ? -1.0 : 1.0, erfcInvTail64);
  *out = q.q + q.rest;
  return StatusOk;
}

namespace {

namespace cb = coefficientBank;

// The special lanes to the routines.
using Frame32 = cb::Frame<float, erfcInvSpecial_32f>;
using Frame64 = cb::Frame<double, erfcInvSpecial_64f>;

// ---- 32f ----------------------------------------------------------------------------------------
// Lanes at or above 2 and below 2^-24 (ordered: NaN stays here) go to the routine and compute
// on 2^-24 meanwhile.
struct Fold32 {
  f32x16 xs, y;
};
inline Fold32 fold32(f32x16 x, mask16& special) {
  const f32x16 tiny = f32(0x33800000u);  // 2^-24
  special = mask16(cmp_ge(x, splat(2.0f)) | cmp_lt(x, tiny));
  const f32x16 xs = select(special, tiny, x);
  return {xs, select(cmp_gt(xs, splat(1.0f)), splat(2.0f) - xs, xs)};
}

// A21: half-octave start b from the bits of min(y, 1.5), degree 5 in d = y - b.
struct ErfcInvA21 : Frame32 {
  static f32x16 apply(f32x16 x, mask16& special) {
    const auto& c = erfcInvIntervalTable32_A21;
    const Fold32 f = fold32(x, special);
    const f32x16 b = min(f.y, f32(0x3fc00000u)) & f32(0x3fc00000u);  // a NaN y gives 1.5
    const i32x16 i = srl<22>(bits(b)) - i32(206);  // y = 1: 48, read as row 32 (times 0 below)
    const cb::Pick48 pick{i, cb::ranges(i)};
    const f32x16 d = f.y - b;
    const f32x16 p = cb::horner(d, pick, {c.c5, c.c4, c.c3, c.c2, c.c1});
    const f32x16 R = fnms(p, d, pick(c.c0));  // -(p d) - c0
    return R * (splat(1.0f) - x);
  }
};

// A24: quarter-octaves, t the offset from the centre in units of the interval's power of two;
// the head h + l and the factor c_hi + c_lo = 1 - x carried beyond single precision.
struct ErfcInvA24 : Frame32 {
  static f32x16 apply(f32x16 x, mask16& special) {
    const auto& c = erfcInvIntervalTable32_A24;
    const Fold32 f = fold32(x, special);
    const f32x16 one = splat(1.0f);
    const f32x16 cf = one - f.xs;
    const f32x16 cHi = cf & f32(0xfffff000u);
    const f32x16 cLo = (one - cHi) - f.xs;
    const i32x16 i = srl<21>(bits(f.y) & i32(0x3fe00000)) - i32(412);  // y = 1: 96, row 64
    const f32x16 m = from_bits(i32(0x3f800000) | (bits(f.y) & i32(0x001fffff)));
    const f32x16 t = m - f32(0x3f900000u);  // 1.125
    const cb::Pick96 pick{i, cb::ranges(i)};
    const f32x16 q = cb::horner(t, pick, {c.q5, c.q4, c.q3, c.q2, c.q1, c.q0});
    const f32x16 g0 = pick(c.g0);
    const f32x16 g1 = pick(c.g1);
    const f32x16 h = fma(g1, t, g0);
    const f32x16 l = fma(g1, t, g0 - h);
    const f32x16 u = l + q;
    const f32x16 v = h * cLo;
    const f32x16 w = fma(u, cf, v);
    return fma(h, cHi, w);  // h c_hi is exact inside: c_hi has 12 significant bits
  }
};

// A11: octaves, degree 3; the factor x - 1.
struct ErfcInvA11 : Frame32 {
  static f32x16 apply(f32x16 x, mask16& special) {
    const auto& c = erfcInvIntervalTable32_A11;
    const Fold32 f = fold32(x, special);
    const f32x16 b = min(f.y, splat(1.0f)) & f32(0x3f800000u);  // a NaN y gives 1
    const i32x16 i = srl<23>(bits(b)) - i32(103);  // y = 1: the zero row 24
    const f32x16 d = f.y - b;
    const f32x16 p = cb::horner(d, cb::Pick32{i}, {c.c3, c.c2, c.c1, c.c0});
    return p * (x - splat(1.0f));
  }
};

// ---- 64f node series ----------------------------------------------------------------------------
// erfcinv(y_k + h) = w + sum c_n(w) u^n, u = h e^(w^2), c_n = (-sqrt(pi)/2)^n Q_n(w)/n!; nodes
// with eight significant bits in y below 0.5 and in 1 - y from 0.5 up (rounded so that y_k <= y).
template <bool kA53>
struct ErfcInvNodes : Frame64 {
  static f64x8 apply(f64x8 x, mask8& special) {
    const f64x8 one = splat(1.0), half = splat(0.5);
    const mask8 upper = cmp_gt(x, one);
    const f64x8 y = select(upper, splat(2.0) - x, x);
    special = mask8(cmp_nlt(x, splat(2.0)) | cmp_lt(y, f64(0x3dc0000000000000ull)));  // 2^-35
    const mask8 centre = cmp_eq(x, one);
    const f64x8 ys = select(mask8(special | centre), half, y);
    const mask8 low = cmp_lt(ys, half);
    const f64x8 z = select(low, ys, one - ys);
    const i64x8 zb = bits(z);
    const i64x8 cleared = zb & i64(0x7fffe00000000000ll);
    // From 0.5 up the node in 1 - y is rounded up; the cleared part is tested as a double.
    const mask8 up = mask8(~low & cmp_neq(from_bits(zb & i64(0x00001fffffffffffll)), splat(0.0)));
    const i64x8 nb = select(up, cleared + i64(0x0000200000000000ll), cleared);
    const f64x8 node = from_bits(nb);
    const f64x8 yk = select(low, node, one - node);
    const i64x8 m = sra<45>(nb - i64(0x3dc0000000000000ll));  // 2^-35
    const i64x8 k = select(low, m, i64(8704) - m);
    const cb::NodeRow nr = cb::nodeRow<kA53>(kA53 ? erfcInvNodeTable_64f_A53 : erfcInvNodeTable_64f_A50, k,
                                             0x3c9c000000000000ull);  // 9.71445146547012e-17
    const f64x8 w = nr.w, g = nr.e;
    const f64x8 u = (ys - yk) * g;
    const f64x8 s = w * w;
    const f64x8 c2 = w * f64(0x3fe921fb54442d18ull);  // 0.7853981633974483
    // -0.928054666138618, -0.2320136665346545
    const f64x8 c3 = fma(f64(0xbfedb29fb2fee5e4ull), s, f64(0xbfcdb29fb2fee5e4ull));
    // 1.2337005501361697, 0.7196586542460991
    const f64x8 c4 = w * fma(f64(0x3ff3bd3cc9be45deull), s, f64(0x3fe707719608a6d9ull));
    // -1.7493418327624863, -1.676452589730716
    const f64x8 c5 = fma(fma(f64(0xbffbfd4ddc93d552ull), s, f64(0xbffad2bff36301c4ull)), s,
                         f64(0xbfc053c2c0ab91c5ull));  // -0.12755617530559796
    // 2.583856390024985, 3.509738263117271
    const f64x8 c6 = w * fma(fma(f64(0x4004abbce625be53ull), s, f64(0x400c13f1a78cde41ull)), s,
                             f64(0x3fe5e06c2f4e585cull));  // 0.683645336527444
    f64x8 hs;
    if constexpr (kA53) {
      // -3.925513893159951, -6.967787160358913
      const f64x8 c7 = fma(fma(fma(f64(0xc00f6773d3f8ecceull), s, f64(0xc01bdf0398ecebc4ull)), s,
                               f64(0xc002f92b50110f12ull)),  // -2.371664643784137
                           s, f64(0xbfb62847c47dda48ull));   // -0.08655212924154754
      hs = fma(c7, u, c6);
      hs = fma(hs, u, c5);
    } else {
      hs = fma(c6, u, c5);
    }
    hs = fma(hs, u, c4);
    hs = fma(hs, u, c3);
    hs = fma(hs, u, c2);
    hs = fma(hs, u, f64(0xbfec5bf891b4ef6bull));  // -0.886226925452758: -sqrt(pi)/2
    f64x8 r;
    if constexpr (kA53) {
      r = fma(u, hs, nr.wLo) + w;
    } else {
      r = fma(u, hs, w);
    }
    r = select(centre, splat(0.0), r);
    return select(upper, r | f64(0x8000000000000000ull), r);
  }
};

// A26: (x - 1) times a cubic of -R per sixteenth of a binade of y, from the node y_k.
struct ErfcInvCubic : Frame64 {
  static f64x8 apply(f64x8 x, mask8& special) {
    const f64x8 tiny = f64(0x3ca0000000000000ull);  // 2^-53
    special = mask8(cmp_ge(x, splat(2.0)) | cmp_lt(x, tiny));
    const f64x8 xs = select(special, tiny, x);
    const f64x8 y = select(cmp_gt(xs, splat(1.0)), splat(2.0) - xs, xs);
    const f64x8 ym = min(y, f64(0x3fff000000000000ull));  // a NaN y gives 1.9375
    const i64x8 nb = bits(ym) & i64(0x3fff000000000000ll);
    // A NaN lane's node (1.9375) lies beyond the table: any row gives its NaN, so clamp.
    const i64x8 k = min(srl<48>(nb) - i64(15520), i64(848));
    const f64x8 d = y - from_bits(nb);
    const f64x8 p = cb::cubicRow<false>(erfcInvCubicTable_64f_A26, k, d);
    return p * (x - splat(1.0));
  }
};

}  // namespace

VEKVM_KERNEL(erfcInvKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<ErfcInvA21>>)
VEKVM_KERNEL(erfcInvKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<ErfcInvA24>>)
VEKVM_KERNEL(erfcInvKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<ErfcInvA11>>)
VEKVM_KERNEL(erfcInvKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<ErfcInvNodes<false>>>)
VEKVM_KERNEL(erfcInvKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<ErfcInvNodes<true>>>)
VEKVM_KERNEL(erfcInvKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<ErfcInvCubic>>)

}  // namespace vekvm
