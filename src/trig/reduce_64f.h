// Argument reduction of the double-precision sine and cosine kernels, lane by lane on f64x8:
// three fast reductions for moderate arguments (by the nearest multiple of pi, by an odd multiple
// of pi/2, by the nearest multiple of pi/16), the reduction of arguments of any size by the bits
// of 1/(2 pi), the evaluation of a 512-row table that finishes it, and the tables these read.
// Everything is inline: the kernels carry the steps themselves.
#pragma once
#include <cstdint>

#include "platform/simd.h"

namespace vekvm {

// Row e: the 192-bit integer floor(2^(e - 883) / (2 pi)) mod 2^192, most significant word
// first; rows 0..885 are zero. Indexed by the biased exponent field, so 2047 has a row too.
extern const uint64_t invTwoPiBits_64f[2048][3];

// V(t + r) ~ Vhi + Vlo + r (P + d) + ... for t = 2 pi j/512: d is V'(t) rounded to one
// significant bit (so r d is exact), P = V'(t) - d, Vlo has 24 significant bits.
struct TrigRow512 {
  double P;
  double d;
  double Vhi;
  double Vlo;
};
extern const TrigRow512 sinTable512_64f[512];
// Row j is row (j + 128) mod 512 of the sine table.
extern const TrigRow512 cosTable512_64f[512];

// sin and cos of j pi/16 to nearest; low[j] carries both low parts: read as a double it is the
// cosine's (the low half perturbs it below 2^-20 of itself), shifted left by 32 the sine's.
struct SinCosTable16 {
  double sin[16];
  double cos[16];
  uint64_t low[16];
};
extern const SinCosTable16 sinCosTable16_64f;
// The same numbers by rows {sin, cos, low, 0} (bit images), for whole-row loads.
extern const uint64_t sinCosRows16_64f[16][4];

namespace trig64 {

inline constexpr uint64_t kShift = 0x4338000000000000ull;       // 1.5*2^52
inline constexpr uint64_t kShift0 = 0x4330000000000000ull;      // 2^52
inline constexpr uint64_t kShift0Half = 0x432fffffffffffffull;  // 2^52 - 0.5
inline constexpr uint64_t kInvPi = 0x3fd45f306dc9c883ull;       // 0.3183098861837907
inline constexpr uint64_t kPi1 = 0x400921fb54442d18ull;         // 3.141592653589793
inline constexpr uint64_t kPi2 = 0x3ca1a62633145c06ull;         // 1.224646799147353e-16
inline constexpr uint64_t kPi3 = 0x395c1cd129024e09ull;         // 2.165713347843828e-32
inline constexpr uint64_t kHalfPi = 0x3ff921fb54442d18ull;      // 1.5707963267948966
inline constexpr uint64_t kSixteenByPi = 0x40145f306dc9c883ull; // 5.092958178940651
inline constexpr uint64_t kQ1 = 0x3fc921fb54442d18ull;          // 0.19634954084936207
inline constexpr uint64_t kQ2 = 0x3c61a62633000000ull;          // 7.654042492615175e-18 (29 bits)
inline constexpr uint64_t kQ3 = 0x3a645c06e0e68948ull;          // 2.0557821170405322e-27
inline constexpr uint64_t kJShift = 0x42a8000000000000ull;      // 1.5*2^43: multiples of 1/512
inline constexpr uint64_t kTwoPiHi = 0x401921fb54442d18ull;     // 6.283185307179586
inline constexpr uint64_t kTwoPiLo = 0x3cb1a62633145c07ull;     // 2.4492935982947064e-16
inline constexpr uint64_t kS1 = 0xbfc5555555554448ull;          // -0.1666666666665455
inline constexpr uint64_t kS2 = 0x3f81110fabb3551cull;          // 0.008333322932609515
inline constexpr uint64_t kC1 = 0xbfe0000000000000ull;          // -0.5
inline constexpr uint64_t kC2 = 0x3fa5555555554ccfull;          // 0.041666666666651524
inline constexpr uint64_t kC3 = 0xbf56c16ab163b2d7ull;          // -0.0013888875887985619
inline constexpr uint64_t kTwo24 = 0x4170000000000000ull;       // 2^24
inline constexpr uint64_t kSign = 0x8000000000000000ull;

// The sign bit where bit 0 of t's pattern (the parity of the shifted integer) is set.
inline f64x8 paritySign(f64x8 t) { return from_bits(sll<63>(bits(t))); }

// Lanes whose exponent field is all ones (+-Inf, NaN).
inline mask8 expAllOnes(f64x8 x) {
  const i64x8 e = bits(x) & i64(0x7ff0000000000000ll);
  return cmp_eq(e, i64(0x7ff0000000000000ll));
}

struct ReducedPi {
  f64x8 t, k, r, r2;
};
// y - k pi, k the nearest integer to y/pi, with pi in three pieces (r2 from the two-piece
// remainder) or two. The shifter step rounds to nearest whatever the caller's mode: a directed
// rounding would take a neighbouring k and leave a remainder past pi/2, outside the range of
// every polynomial that follows.
template <bool kThreePieces>
inline ReducedPi trigReducePi_64f(f64x8 y) {
  ReducedPi o;
  const f64x8 shift = f64(kShift);
  o.t = fma_r<kNearest>(y, f64(kInvPi), shift);
  o.k = o.t - shift;
  f64x8 r = fma(-o.k, f64(kPi1), y);
  r = fma(-f64(kPi2), o.k, r);
  o.r2 = r * r;
  if constexpr (kThreePieces) r = fma(-o.k, f64(kPi3), r);
  o.r = r;
  return o;
}

struct ReducedOddHalfPi {
  f64x8 t, r, r2;  // cos x = (-1)^n sin r, n odd when bit 0 of t's pattern is set
};
// m pi - a for the half-odd m = floor(a/pi) + 1/2, from the exact product a/pi truncated by the
// shifter sum (its own rounding toward zero); pi in three pieces, r2 from the two-piece r.
inline ReducedOddHalfPi trigReduceOddHalfPiTrunc_64f(f64x8 a) {
  ReducedOddHalfPi o;
  o.t = fma_r<kZero>(a, f64(kInvPi), f64(kShift0));
  const f64x8 m = o.t - f64(kShift0Half);
  f64x8 r = fma(f64(kPi1), m, -a);
  r = fma(f64(kPi2), m, r);
  o.r2 = r * r;
  o.r = fma(m, f64(kPi3), r);
  return o;
}
// The same with m = 1/2 - n, n the nearest integer to (pi/2 - a)/pi; u = pi/2 - a is given.
// Nearest rounding of the shifter sum for the reason given at trigReducePi_64f.
inline ReducedOddHalfPi trigReduceOddHalfPiNearest_64f(f64x8 a, f64x8 u) {
  ReducedOddHalfPi o;
  const f64x8 shift = f64(kShift);
  o.t = fma_r<kNearest>(u, f64(kInvPi), shift);
  const f64x8 n = o.t - shift;
  const f64x8 m = splat(0.5) - n;
  f64x8 r = fma(f64(kPi1), m, -a);
  o.r = fma(f64(kPi2), m, r);
  o.r2 = o.r * o.r;
  return o;
}

struct ReducedPi16 {
  f64x8 t, r, rlo, r2;  // k mod 16 in the low four bits of t's pattern, half-turn bit in bit 4
};
// x - k pi/16 = r + rlo to about twice the working precision, k the nearest integer to 16x/pi
// (nearest whatever the caller's mode: the polynomials are fitted to |r| <= pi/32).
inline ReducedPi16 trigReducePi16_64f(f64x8 x) {
  ReducedPi16 o;
  const f64x8 shift = f64(kShift);
  o.t = fma_r<kNearest>(x, f64(kSixteenByPi), shift);
  const f64x8 k = o.t - shift;
  const f64x8 r1 = fma(-k, f64(kQ1), x);
  const f64x8 ra = fma(-k, f64(kQ2), r1);
  o.r = fma(-k, f64(kQ3), ra);
  o.r2 = o.r * o.r;
  o.rlo = fma(-f64(kQ2), k, r1 - ra) - fma(k, f64(kQ3), o.r - ra);
  return o;
}

// The product of two 64-bit lanes that both lie below 2^32 (exact). AVX2 has no 64-bit
// product: its full form takes three 32-bit products, where this one takes one (and reads only
// the low halves of its operands).
inline i64x8 mulHalves(i64x8 a, i64x8 b) {
#if defined(VEKVM_SIMD_AVX2)
  return mul_u32x32(a, b);
#else
  return mullo(a, b);
#endif
}

struct LargeReduced {
  i64x8 j;     // 0..511
  f64x8 rhi;   // radians, about |rhi| <= pi/512
  f64x8 rlo;
};
// |x| = 2 pi j/512 + rhi + rlo modulo 2 pi, for every finite x (exponents below 886 read zero
// rows; flagged lanes never have them). +-Inf and NaN lanes read row 2047 and give garbage that
// their special finish replaces. kSigned: the sign of x is carried into the fraction instead,
// and the outcome describes x itself (x = 2 pi j/512 + rhi + rlo modulo 2 pi).
template <bool kSigned = false>
inline LargeReduced trigLargeReduce_64f(f64x8 x) {
  const i64x8 lo32 = i64(0xffffffffll);
  const i64x8 ax = bits(x) & i64(0x7fffffffffffffffll);
  const i64x8 e = srl<52>(ax);
  const i64x8 M = (ax & i64(0x000fffffffffffffll)) | i64(0x0010000000000000ll);
  const int64_t* rows = reinterpret_cast<const int64_t*>(&invTwoPiBits_64f[0][0]);
#if defined(VEKVM_SIMD_AVX2)
  i64x8 row[3];
  gather_rows3(rows, e, row);  // plain loads: three gathers cost more here
  const i64x8 w01 = row[0], w23 = row[1], w45 = row[2];
#else
  const i64x8 idx = e + e + e;
  const i64x8 w01 = gather(rows, idx);
  const i64x8 w23 = gather(rows, idx + i64(1));
  const i64x8 w45 = gather(rows, idx + i64(2));
#endif
  const i64x8 w0 = srl<32>(w01), w2 = srl<32>(w23), w4 = srl<32>(w45), A = srl<32>(M);
#if defined(VEKVM_SIMD_AVX2)
  // Its products read only the low halves of their operands.
  const i64x8 w1 = w01, w3 = w23, w5 = w45, B = M;
#else
  const i64x8 w1 = w01 & lo32, w3 = w23 & lo32, w5 = w45 & lo32, B = M & lo32;
#endif
  // 32 x 32-bit products of unsigned halves (each below 2^64, exact).
  const i64x8 a1 = mulHalves(A, w1), a2 = mulHalves(A, w2), a3 = mulHalves(A, w3),
              a4 = mulHalves(A, w4), a5 = mulHalves(A, w5);
  const i64x8 b0 = mulHalves(B, w0), b1 = mulHalves(B, w1), b2 = mulHalves(B, w2),
              b3 = mulHalves(B, w3), b4 = mulHalves(B, w4);
  // Sums by 32-bit columns with carries; at most six 32-bit terms per column.
  const i64x8 c0 = (a4 & lo32) + (b3 & lo32) + srl<32>(a5) + srl<32>(b4);
  const i64x8 c1 = srl<32>(a4) + srl<32>(b3) + (a3 & lo32) + (b2 & lo32) + srl<32>(c0);
  const i64x8 c2 = srl<32>(a3) + srl<32>(b2) + (a2 & lo32) + (b1 & lo32) + srl<32>(c1);
  const i64x8 c3 = srl<32>(a2) + srl<32>(b1) + (a1 & lo32) + (b0 & lo32) + srl<32>(c2);
  const i64x8 Fhi = sll<32>(c3) | (c2 & lo32);
  const i64x8 Flo = sll<32>(c1) | (c0 & lo32);

  const i64x8 sx = kSigned ? bits(x) & i64(int64_t(kSign)) : i64(0);
  const f64x8 X1 = from_bits(sx | i64(0x3ff0000000000000ll) | srl<12>(Fhi));
  const f64x8 jshift = f64(kJShift);
  // j to NEAREST whatever the caller's mode: rounding down would take row 511 for a fraction
  // just below a whole turn and form a result near zero as the difference of two values near
  // sin(2 pi/512), losing most of its digits.
  const f64x8 Y = add_r<kNearest>(X1, jshift);
  LargeReduced o;
  o.j = bits(Y) & i64(0x1ff);
  const f64x8 R1 = X1 - (Y - jshift);
  const i64x8 l2 = sx | i64(0x3cb0000000000000ll);  // 2^-52: +-2^-52, the leading one removed again
  const f64x8 L2 = from_bits(l2 | sll<40>(Fhi & i64(0xfff)) | srl<24>(Flo)) - from_bits(l2);
  const i64x8 l3 = sx | i64(0x3970000000000000ll);  // 2^-104: +-2^-104
  const f64x8 L3 = from_bits(l3 | sll<28>(Flo & i64(0xffffff))) - from_bits(l3);
  const f64x8 R = R1 + L2;
  const f64x8 Rerr = L2 + (R1 - R);
  const f64x8 Rlo = Rerr + L3;
  o.rhi = R * f64(kTwoPiHi);
  const f64x8 perr = fma(R, f64(kTwoPiHi), -o.rhi);
  o.rlo = fma(Rlo, f64(kTwoPiHi), fma(R, f64(kTwoPiLo), perr));
  return o;
}

// V(2 pi j/512 + rhi + rlo) from the row of j: the leading sum with its rounding errors, short
// polynomials of rhi for sin r - r and cos r - 1, and the first-order term of rlo.
inline f64x8 trigTableEval_64f(const TrigRow512* table, const LargeReduced& lr) {
  const double* base = &table[0].P;
#if defined(VEKVM_SIMD_AVX2)
  // Whole rows by plain loads: four gathers cost more here.
  f64x8 row[4];
  gather_rows<4, 4>(base, lr.j, row);
  const f64x8 P = row[0], d = row[1], Vhi = row[2], Vlo = row[3];
#else
  const i64x8 i4 = sll<2>(lr.j);
  const f64x8 P = gather(base, i4);
  const f64x8 d = gather(base, i4 + i64(1));
  const f64x8 Vhi = gather(base, i4 + i64(2));
  const f64x8 Vlo = gather(base, i4 + i64(3));
#endif
  const f64x8 rhi = lr.rhi;
  const f64x8 u = fma(rhi, d, Vhi);
  const f64x8 v = fma(rhi, P, u);
  const f64x8 e1 = fma(d, rhi, Vhi - u);
  const f64x8 e2 = fma(rhi, P, u - v);
  const f64x8 E = e2 + e1;
  const f64x8 r2 = rhi * rhi;
  const f64x8 G = P + d;
  const f64x8 ps = fma(f64(kS2), r2, f64(kS1));
  const f64x8 sr = (ps * r2) * rhi;
  const f64x8 W = fma(-rhi, Vhi, G);
  const f64x8 T1 = fma(sr, G, E);
  f64x8 pc = fma(f64(kC3), r2, f64(kC2));
  pc = fma(pc, r2, f64(kC1));
  const f64x8 cr = pc * r2;
  const f64x8 T2 = fma(cr, Vhi, T1);
  const f64x8 T3 = fma(lr.rlo, W, Vlo);
  return v + (T2 + T3);
}

// The j pi/16 tables in registers, read by two-register permutes on the low four bits of t.
struct Table16Regs {
  f64x8 sinLo, sinHi, cosLo, cosHi, lowLo, lowHi;
  Table16Regs()
      : sinLo(load(sinCosTable16_64f.sin)), sinHi(load(sinCosTable16_64f.sin + 8)),
        cosLo(load(sinCosTable16_64f.cos)), cosHi(load(sinCosTable16_64f.cos + 8)),
        lowLo(load(reinterpret_cast<const double*>(sinCosTable16_64f.low))),
        lowHi(load(reinterpret_cast<const double*>(sinCosTable16_64f.low + 8))) {}
};

// sin, cos and the low word of j pi/16 for the low four bits of j: on AVX2 whole rows by plain
// loads (three two-register permutes take several instructions each there), elsewhere the
// register tables.
inline void trigRow16_64f(i64x8 j, f64x8& sj, f64x8& cj, f64x8& low) {
#if defined(VEKVM_SIMD_AVX2)
  f64x8 row[4];
  gather_rows<4, 4>(reinterpret_cast<const double*>(&sinCosRows16_64f[0][0]), j & i64(15), row);
  sj = row[0];
  cj = row[1];
  low = row[2];
#else
  const Table16Regs tab;
  sj = permute2(tab.sinLo, j, tab.sinHi);
  cj = permute2(tab.cosLo, j, tab.cosHi);
  low = permute2(tab.lowLo, j, tab.lowHi);
#endif
}

}  // namespace trig64
}  // namespace vekvm
