// The inverse error function of 32f and 64f arrays in all six classes.
//
// erfinv(x) = x R(y) with R = erfinv(a)/a (a = |x|) written in a tail variable y, the distance of
// a from 1, whose intervals follow the exponent of y and so shrink toward the poles at +-1.
// 32f: piecewise polynomials picked by register permutes (half-octaves of y = 2 - 2a, degree 5;
// quarter-octaves of y = 1 - a with a split head, degree 5; octaves, degree 3). 64f A50/A53: the
// Taylor series of erfinv about tabulated nodes (w' = c e^(w^2), c = sqrt(pi)/2); A26: a cubic
// per sixteenth of a binade of y = 1 - a. No family routine: special lanes finish inline.
#include "erfinv/erfinv.h"

#include <bit>

#include "erfinv/bank.h"
#include "frame/bits.h"
#include "frame/frame.h"
#include "frame/kernels.h"
#include "platform/barrier.h"

namespace vekvm {

#define F(b) std::bit_cast<float>(uint32_t{b})
#include "erfinv/erfinv_nodes.inc"
#include "erfinv/erfinv_tables.inc"
#undef F

// ---- the special lanes --------------------------------------------------------------------------
int erfInvFinish_32f(const float* in, float* out) {
  const float x = *in;
  const uint32_t w = bitsOf(x) & 0x7fffffffu;
  if (w < 0x3f800000u) {
    if (w >= 0x33800000u) return StatusOk;  // |x| >= 2^-24: the vector result stands
    if (w == 0) {
      *out = x;
    } else {
      // Below 2^-24 the cubic term is under 2^-48 of the result: x sqrt(pi)/2, one rounding
      // from the exact double product.
      *out = float(double(x) * dbits(0x3fec5bf891b4ef6bull));  // 0.886226925452758
    }
    return StatusOk;
  }
  if (w == 0x3f800000u) {
    *out = (bitsOf(x) >> 31 ? -1.0f : 1.0f) / opaque(0.0f);
    return StatusPole;
  }
  if (w > 0x7f800000u) {
    *out = x + x;
    return StatusOk;
  }
  *out = opaque(0.0f) * fbits(0x7f800000u);  // the default NaN
  return StatusDomain;
}

int erfInvFinish_64f(const double* in, double* out) {
  const double x = *in;
  const double v = x * 1.0;
  const double av = std::bit_cast<double>(bitsOf(v) & 0x7fffffffffffffffull);
  if (v != v) {
    *out = v + v;
    return StatusOk;
  }
  if (av == dbits(0x7ff0000000000000ull)) {
    *out = opaque(0.0) / 0.0;
    return StatusDomain;
  }
  if (av >= 1.0) {
    if (av == 1.0) {
      *out = v / opaque(0.0);
      return StatusPole;
    }
    *out = opaque(0.0) / 0.0;
    return StatusDomain;
  }
  if (!(av > 0.0) || !(av < dbits(0x3dc0000000000000ull))) return StatusOk;  // 2^-35
  // 0 < |x| < 2^-35: x sqrt(pi)/2 (the cubic term is below 2^-70 of it), rounded once. z is x
  // scaled into the normal range; head keeps about 17 bits so that both products with the
  // 0.88623046875 head of sqrt(pi)/2 are exact.
  const double s1 = dbits(0x4238000000010000ull);  // 103079215105.0: 3 2^35 + 1
  const double s0 = dbits(0x4238000000000000ull);  // 1.5*2^36: 3 2^35
  const double cHi = dbits(0x3fec5c0000000000ull);  // 0.88623046875
  const double cLo = dbits(0xbecdb92c4255618full);  // -3.5432972419863509e-06
  const double z = v * dbits(0x4ff0000000000000ull);  // 2^256
  const double head = z * s1 - z * s0;
  const double tail = z - head;
  const double pHH = head * cHi;
  const double pT = tail * cHi + z * cLo;
  const double r = pHH + pT;
  const double bound = dbits(0x1010000000000000ull);  // 2^-766
  if (std::bit_cast<double>(bitsOf(r) & 0x7fffffffffffffffull) >= bound) {
    *out = r * dbits(0x2ff0000000000000ull);  // 2^-256, exact
    return StatusOk;
  }
  // A subnormal result, rounded once onto its grid: with b = +-2^-766 the sum S' = b + r rounds
  // on the grid 2^-818, which 2^-256 maps onto the subnormal grid. The result's magnitude bits
  // are those of |S'| less those of 2^-766 (an integer difference, so that an S' rounded up to
  // 2^-765 gives the smallest normal number).
  const double b = bitsOf(x) >> 63 ? -bound : bound;
  const double S = r + b;
  const double headS = S * s1 - S * s0;
  const double pT2 = pT + (pHH - (headS - b));
  const double S2 = headS + pT2;
  const uint64_t mag = (bitsOf(S2) & 0x7fffffffffffffffull) - 0x1010000000000000ull;  // 2^-766
  *out = std::bit_cast<double>((bitsOf(x) & 0x8000000000000000ull) | mag);
  return StatusOk;
}

namespace {

namespace cb = coefficientBank;

// Dead lanes on an ordinary argument; the special lanes to the inline finish.
using Frame32 = cb::Frame<float, erfInvFinish_32f, 0.5f>;
using Frame64 = cb::Frame<double, erfInvFinish_64f, 0.25>;

// ---- 32f ----------------------------------------------------------------------------------------
// A21: y = 2 - 2a, half-octave b from the bits of min(y, 1.5), degree 5 in r = y - b.
struct ErfInvA21 : Frame32 {
  static f32x16 apply(f32x16 x, mask16& special) {
    const auto& c = erfInvIntervalTable32_A21;
    const f32x16 a = abs(x);
    const f32x16 y = fma(a, f32(0xc0000000u), splat(2.0f));
    const f32x16 m = min(y, f32(0x3fc00000u));  // a NaN y gives 1.5
    const f32x16 b = max(m & f32(0x3fc00000u), f32(0x34000000u));  // at least 2^-23
    const i32x16 i = srl<22>(bits(b)) - i32(208);
    const cb::Pick48 pick{i, cb::ranges(i)};
    const f32x16 r = y - b;
    const f32x16 p = cb::horner(r, pick, {c.c5, c.c4, c.c3, c.c2, c.c1, c.c0});
    special = cmp_le(y, f32(0x34000000u));  // 2^-23: |x| >= 1 - 2^-24 and the infinities
    // P > 0, so the sign of x is the result's; OR-ing it in keeps a NaN's sign whichever
    // operand's NaN the product passes on.
    return (x * p) | sign_of(x);
  }
};

// A24: y = 1 - a compensated (yh + yl exact), quarter-octave index from the bits of yh, t the
// offset from the interval's centre in units of its power of two; head g0 + g1 t carried to
// about twice single precision.
struct ErfInvA24 : Frame32 {
  static f32x16 apply(f32x16 x, mask16& special) {
    const auto& c = erfInvIntervalTable32_A24;
    const f32x16 ax = abs(x);
    const f32x16 tiny = f32(0x33800000u);  // 2^-24
    special = mask16(cmp_nlt(ax, splat(1.0f)) | (cmp_lt(ax, tiny) & cmp_gt(ax, splat(0.0f))));
    const f32x16 a = select(mask16(special | cmp_eq(ax, splat(0.0f))), tiny, ax);
    const f32x16 one = splat(1.0f);
    const f32x16 yh = one - a;
    const f32x16 yl = (one - yh) - a;
    const i32x16 i = srl<21>(bits(yh) & i32(0x3fe00000)) - i32(412);
    const f32x16 s = from_bits(i32(0x7f000000) - (bits(yh) & i32(0x3f800000)));
    const f32x16 m = from_bits(i32(0x3f800000) | (bits(yh) & i32(0x001fffff)));
    const f32x16 t = fma(yl, s, m - f32(0x3f900000u));  // 1.125
    const cb::Pick96 pick{i, cb::ranges(i)};
    const f32x16 q = cb::horner(t, pick, {c.q5, c.q4, c.q3, c.q2, c.q1, c.q0});
    const f32x16 g0 = pick(c.g0);
    const f32x16 g1 = pick(c.g1);
    const f32x16 h = fma(g1, t, g0);
    const f32x16 l = fma(g1, t, g0 - h);
    const f32x16 u = l + q;
    const f32x16 v = x * u;
    return fma(x, h, v);
  }
};

// A11: octaves of y = 2 - 2a, degree 3; |x| >= 1 computes on 1 - 2^-24 and is finished inline.
struct ErfInvA11 : Frame32 {
  static f32x16 apply(f32x16 x, mask16& special) {
    const auto& c = erfInvIntervalTable32_A11;
    const f32x16 ax = abs(x);
    special = cmp_ge(ax, splat(1.0f));
    const f32x16 a = select(special, f32(0x3f7fffffu), ax);  // 0.99999994
    const f32x16 y = fma(a, f32(0xc0000000u), splat(2.0f));
    // The power of two of y; below |x| = 2^-23 (y = 2 possible) the last octave, as for NaN.
    const f32x16 b = select(cmp_lt(ax, f32(0x34000000u)), splat(1.0f), y & f32(0x3f800000u));
    const i32x16 i = srl<23>(bits(b)) - i32(104);
    const f32x16 r = y - b;
    const f32x16 p = cb::horner(r, cb::Pick32{i}, {c.c3, c.c2, c.c1, c.c0});
    return (x * p) | sign_of(x);  // P > 0; keeps the sign of a NaN
  }
};

// ---- 64f node series ----------------------------------------------------------------------------
// erfinv(a) = w + sum q_n(w) s^n, s = (a - x_k) e^(w^2), q_n = c^n P_n(w)/n!, about the node
// x_k <= a: the grid in a below 0.5, the grid in 1 - a (rounded up, so x_k <= a) from 0.5 up.
template <bool kPacked>
struct ErfInvNodes : Frame64 {
  static constexpr int kB = kPacked ? 7 : 6;  // nodes per binade: 2^kB
  static constexpr int64_t kMiddle = kPacked ? 8704 : 4352;
  static f64x8 apply(f64x8 x, mask8& special) {
    const f64x8 ax = abs(x);
    const f64x8 lowest = f64(0x3dc0000000000000ull);  // 2^-35
    const mask8 tiny = cmp_lt(ax, lowest);
    special = mask8(cmp_nlt(ax, splat(1.0)) | (tiny & cmp_gt(ax, splat(0.0))));
    const f64x8 a = select(mask8(tiny | special), lowest, ax);
    const mask8 tail = cmp_ge(a, splat(0.5));
    const f64x8 y = select(tail, splat(1.0) - a, a);
    constexpr int64_t kLow = (int64_t(1) << (52 - kB)) - 1;
    const i64x8 yb = bits(y);
    const i64x8 cleared = yb & i64(~kLow);
    // Tail: round up to the grid when any cleared bit was set (a carry may reach the exponent).
    const mask8 up = mask8(tail & cmp_gt(yb & i64(kLow), i64(0)));
    const i64x8 nb = select(up, cleared + i64(int64_t(1) << (52 - kB)), cleared);
    const i64x8 J = sra<52 - kB>(nb - i64(0x3dc0000000000000ll));  // 2^-35
    const i64x8 row = select(tail, i64(kMiddle) - J, J);
    const f64x8 yk = from_bits(nb);
    const f64x8 xk = select(tail, splat(1.0) - yk, yk);
    const f64x8 h = a - xk;
    const cb::NodeRow nr = cb::nodeRow<kPacked>(kPacked ? erfInvPackedNodeTable : erfInvNodeTable, row,
                                                0x3dbc000000000000ull);  // 2.546585164964199e-11
    const f64x8 w = nr.w, E = nr.e;
    const f64x8 s = h * E;
    const f64x8 W = w * w;
    const f64x8 q2 = w * f64(0x3fe921fb54442d18ull);  // 0.7853981633974483
    // 0.928054666138618, 0.2320136665346545
    const f64x8 q3 = fma(f64(0x3fedb29fb2fee5e4ull), W, f64(0x3fcdb29fb2fee5e4ull));
    // 1.2337005501361697, 0.7196586542460991
    const f64x8 q4 = fma(f64(0x3ff3bd3cc9be45deull), W, f64(0x3fe707719608a6d9ull)) * w;
    // 1.7493418327624863, 1.676452589730716
    const f64x8 q5 = fma(fma(f64(0x3ffbfd4ddc93d552ull), W, f64(0x3ffad2bff36301c4ull)), W,
                         f64(0x3fc053c2c0ab91c5ull));  // 0.12755617530559796
    // 2.583856390024985, 3.509738263117271
    const f64x8 q6 = w * fma(fma(f64(0x4004abbce625be53ull), W, f64(0x400c13f1a78cde41ull)), W,
                             f64(0x3fe5e06c2f4e585cull));  // 0.683645336527444
    // 3.925513893159951, 6.967787160358913
    const f64x8 q7 = fma(W,
                         fma(fma(f64(0x400f6773d3f8ecceull), W, f64(0x401bdf0398ecebc4ull)), W,
                             f64(0x4002f92b50110f12ull)),  // 2.371664643784137
                         f64(0x3fb62847c47dda48ull));      // 0.08655212924154754
    f64x8 p = fma(q7, s, q6);
    p = fma(p, s, q5);
    p = fma(p, s, q4);
    p = fma(p, s, q3);
    p = fma(p, s, q2);
    p = fma(p, s, f64(0x3fec5bf891b4ef6bull));  // 0.886226925452758
    f64x8 mag;
    if constexpr (kPacked) {
      mag = fma(s, p, nr.wLo) + w;
    } else {
      mag = fma(s, p, w);
    }
    mag = select(tiny, splat(0.0), mag);
    return mag | sign_of(x);
  }
};

// A26: a cubic per sixteenth of a binade of y = 1 - a, in t = y - (middle of the interval).
struct ErfInvCubic : Frame64 {
  static f64x8 apply(f64x8 x, mask8& special) {
    special = cmp_ge(abs(x), splat(1.0));
    // 0.9999999999999999
    const f64x8 a = min(abs(x), f64(0x3fefffffffffffffull));  // a NaN gives 1 - 2^-53
    const f64x8 y = splat(1.0) - a;
    const i64x8 row = srl<48>(bits(y)) - i64(15520);
    const f64x8 ym = from_bits((bits(y) & i64(0x3fff000000000000ll)) | i64(0x0000800000000000ll));
    const f64x8 t = y - ym;
    const f64x8 q = cb::cubicRow<true>(erfInvCubicTable, row, t);
    return (q * x) | sign_of(x);  // Q > 0; keeps the sign of a NaN
  }
};

}  // namespace

VEKVM_KERNEL(erfInvKernel_32f_A21, UNARY, 32f, runUnary<Lanewise<ErfInvA21>>)
VEKVM_KERNEL(erfInvKernel_32f_A24, UNARY, 32f, runUnary<Lanewise<ErfInvA24>>)
VEKVM_KERNEL(erfInvKernel_32f_A11, UNARY, 32f, runUnary<Lanewise<ErfInvA11>>)
VEKVM_KERNEL(erfInvKernel_64f_A50, UNARY, 64f, runUnary<Lanewise<ErfInvNodes<false>>>)
VEKVM_KERNEL(erfInvKernel_64f_A53, UNARY, 64f, runUnary<Lanewise<ErfInvNodes<true>>>)
VEKVM_KERNEL(erfInvKernel_64f_A26, UNARY, 64f, runUnary<Lanewise<ErfInvCubic>>)

}  // namespace vekvm
