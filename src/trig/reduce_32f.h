// Argument reduction shared by the single-precision trigonometric kernels (Sin, Cos, and later
// SinCos, Tan and CIS): a Cody-Waite reduction by pi for moderate arguments, and for every other
// argument a reduction by the bits of 1/(2 pi) to a multiple of 2 pi/256 plus a small remainder,
// with the sine or cosine evaluated from one row of a 256-row table.
//
// All steps are branch-free over 16 lanes and run in the caller's rounding mode, except the two
// rounding shifters (the multiple of pi, the table row): they always round to nearest, since a
// directed rounding there would take a neighbouring multiple and leave the remainder outside the
// range the polynomials and the table corrections are built for.
#pragma once
#include <cstdint>

#include "platform/simd.h"

namespace vekvm {

// Row e (the biased exponent of the argument): floor(2^(e-54)/(2 pi)) mod 2^96 as three words,
// most significant first.
extern const uint32_t invTwoPiBits_32f[768];
// Rows {a, b, c, d} for t = 2 pi j/256: d the signed power of two nearest cos t (+0 where
// cos t = 0), a = cos t - d, b + c = sin t (head and tail), all to the nearest float.
extern const float sinTable256_32f[1024];
// Row j is row (j + 64) mod 256 of the sine table: {-sin t - d, cos t head, tail, d}.
extern const float cosTable256_32f[1024];

namespace trig32 {

// Bit images of the reduction constants.
inline constexpr uint32_t kShifter = 0x4b400000u;   // 1.5*2^23: t's low bits hold round(a/pi)
inline constexpr uint32_t kInvPi = 0x3ea2f983u;     // 1/pi = 0.31830987334251404
inline constexpr uint32_t kPi1 = 0x40490fdbu;       // pi head 3.1415927410125732
inline constexpr uint32_t kPi2 = 0xb3bbbd2eu;       // -8.742277657347586e-08
inline constexpr uint32_t kPi3 = 0xa7772cedu;       // -3.4302490200117637e-15; sum ~ pi to 2^-75
inline constexpr uint64_t kPiD1 = 0x400921fb54440000ull;  // 3.1415926535846666, low 18 bits zero
inline constexpr uint64_t kPiD2 = 0x3d968c234c4c6629ull;  // 5.126688303189038e-12; sum ~ pi to 2^-92
inline constexpr uint32_t kHalfPi = 0x3fc90fdbu;    // pi/2 = 1.5707963705062866
inline constexpr uint32_t kHalf = 0x3f000000u;      // 0.5
inline constexpr uint32_t kShifter8 = 0x47400000u;  // 1.5*2^15: rounds to a multiple of 1/256
inline constexpr uint32_t kTwoPiHi = 0x40c90fdbu;   // 2 pi head 6.2831854820251465
inline constexpr uint32_t kTwoPiLo = 0xb43bbd2eu;   // -1.7484555314695172e-07
inline constexpr uint32_t kS1 = 0xbe2aaaabu;        // -0.1666666716337204
inline constexpr uint32_t kS2 = 0x3c08885cu;        // 0.008333291858434677
inline constexpr uint32_t kC1 = 0xbf000000u;        // -0.5
inline constexpr uint32_t kC2 = 0x3d2aaa7cu;        // 0.04166649281978607
inline constexpr uint32_t kSignBit = 0x80000000u;

// The fast reduction by pi. Integer form: k = round(|x|/pi), r = |x| - k pi, and
// sin x = sign(x) (-1)^k sin r. Half-integer form: n = round((x + pi/2)/pi), k = n - 1/2,
// r = x - k pi, and cos x = (-1)^n sin r. `flip` is the parity of k (of n) as a sign bit.
struct FastReduced {
  f32x16 r;     // the remainder (float variants)
  f32x16 k;     // k as a float (n - 1/2 in the half-integer form)
  i32x16 flip;  // 0 or 0x80000000
  f32x16 u;     // the half-integer form only: RN(x + pi/2)
};
enum class Pieces { kThree, kTwo };

// One step of the shifter: nearest in every mode (see the file comment).
inline f32x16 roundShift(f32x16 v, f32x16& k, i32x16& flip) {
  const f32x16 s = f32(kShifter);
  const f32x16 t = fma_r<kNearest>(v, f32(kInvPi), s);
  k = t - s;
  flip = sll<31>(bits(t));
  return t;
}

template <Pieces P>
inline f32x16 subtractPi(f32x16 a, f32x16 k) {
  f32x16 r = fnma(k, f32(kPi1), a);
  r = fnma(k, f32(kPi2), r);
  if constexpr (P == Pieces::kThree) r = fnma(k, f32(kPi3), r);
  return r;
}

template <Pieces P>
inline FastReduced fastReduceInt(f32x16 x) {
  FastReduced o;
  const f32x16 a = abs(x);
  roundShift(a, o.k, o.flip);
  o.r = subtractPi<P>(a, o.k);
  return o;
}

template <Pieces P>
inline FastReduced fastReduceHalf(f32x16 x) {
  FastReduced o;
  o.u = x + f32(kHalfPi);
  f32x16 n;
  roundShift(o.u, n, o.flip);
  o.k = n - f32(kHalf);
  o.r = subtractPi<P>(x, o.k);
  return o;
}

// The two-double variant: v - k pi in double for the eight lanes of each half (v and k are
// floats widened exactly).
inline f64x8 subtractPiD(f64x8 v, f64x8 k) {
  const f64x8 r = fnma(k, f64(kPiD1), v);
  return fnma(k, f64(kPiD2), r);
}

// ---- the large-argument reduction ----------------------------------------------------------------
struct LargeReduced {
  i32x16 j;    // 0..255: the multiple of 2 pi/256
  f32x16 rhi;  // x = 2 pi j/256 + rhi + rlo (mod 2 pi)
  f32x16 rlo;
};

// Defined for every bit pattern; meaningful for finite x. The fraction of |x|/(2 pi) is formed
// in 64-bit fixed point from 16-bit limbs with 32-bit lanes (each partial product and column sum
// stays below 2^32), then split into three exact floats carrying the sign of x.
inline LargeReduced largeReduce(f32x16 x) {
  const i32x16 xb = bits(x);
  const i32x16 e = srl<23>(xb) & i32(0xff);
  const i32x16 m = (xb & i32(0x7fffff)) | i32(0x800000);
  const i32x16 row = e + e + e;
  const int32_t* tab = reinterpret_cast<const int32_t*>(invTwoPiBits_32f);
  const i32x16 t0 = gather(tab, row), t1 = gather(tab + 1, row), t2 = gather(tab + 2, row);
  const i32x16 lo16 = i32(0xffff);
  const i32x16 mh = srl<16>(m), ml = m & lo16;
  const i32x16 t0h = srl<16>(t0), t0l = t0 & lo16;
  const i32x16 t1h = srl<16>(t1), t1l = t1 & lo16;
  const i32x16 t2h = srl<16>(t2), t2l = t2 & lo16;
  const i32x16 pMlT0h = mullo(ml, t0h), pMhT0l = mullo(mh, t0l), pMlT0l = mullo(ml, t0l);
  const i32x16 pMhT1h = mullo(mh, t1h), pMlT1h = mullo(ml, t1h), pMhT1l = mullo(mh, t1l);
  const i32x16 pMlT1l = mullo(ml, t1l), pMhT2h = mullo(mh, t2h), pMlT2h = mullo(ml, t2h);
  const i32x16 pMhT2l = mullo(mh, t2l);
  const i32x16 s32 = pMhT2h + srl<16>(pMlT2h) + srl<16>(pMhT2l) + (pMlT1l & lo16);
  const i32x16 s48 = pMhT1l + srl<16>(pMlT1l) + (pMlT1h & lo16) + srl<16>(s32);
  const i32x16 s64 = pMhT1h + srl<16>(pMlT1h) + (pMlT0l & lo16) + srl<16>(s48);
  const i32x16 s80 = pMhT0l + srl<16>(pMlT0l) + (pMlT0h & lo16) + srl<16>(s64);
  const i32x16 w0 = sll<16>(s80) + (s64 & lo16);
  const i32x16 w1 = sll<16>(s48) + (s32 & lo16);

  const i32x16 sx = xb & i32(int32_t(kSignBit));
  const f32x16 q1 = from_bits(sx | i32(0x3f800000) | srl<9>(w0));
  const i32x16 b2 = sx | i32(0x34000000);  // 2^-23, the leading one the subtraction removes
  const f32x16 q2 = from_bits(b2 | sll<14>(w0 & i32(0x1ff)) | srl<18>(w1)) - from_bits(b2);
  const i32x16 b3 = sx | i32(0x28800000);  // 2^-46
  const f32x16 q3 = from_bits(b3 | sll<5>(w1 & i32(0x3ffff))) - from_bits(b3);

  LargeReduced o;
  const f32x16 s8 = f32(kShifter8);
  // Nearest in every mode: a directed rounding could take the neighbouring row, |R| up to
  // 2 pi/256, and where f(t + R) is near zero R d cancels b with hundreds of ulps lost.
  const f32x16 y = add_r<kNearest>(q1, s8);
  o.j = bits(y) & i32(0xff);
  const f32x16 r1 = q1 - (y - s8);
  const f32x16 s = r1 + q2;
  const f32x16 err = q2 + (r1 - s);
  const f32x16 l = err + q3;
  const f32x16 pih = f32(kTwoPiHi);
  o.rhi = s * pih;
  const f32x16 pe = fms(pih, s, o.rhi);
  const f32x16 plo = fma(s, f32(kTwoPiLo), pe);
  o.rlo = fma(l, pih, plo);
  return o;
}

// f(2 pi j/256 + rhi + rlo) from row j {a, b, c, d} of `table` (sine table: f = sin; cosine
// table: f = cos): f(t) + R g(t) + (sin R - R) g(t) + (cos R - 1) f(t), with R d exact (d a power
// of two) and the low parts and rounding errors added last.
inline f32x16 tableEval(const float* table, const LargeReduced& lr) {
  const i32x16 idx = sll<2>(lr.j);
  const f32x16 a = gather(table, idx), b = gather(table + 1, idx);
  const f32x16 c = gather(table + 2, idx), d = gather(table + 3, idx);
  const f32x16 R = lr.rhi;
  const f32x16 u = fma(R, d, b);
  const f32x16 z = R * R;
  const f32x16 V = fma(R, a, u);
  const f32x16 eu = fma(d, R, b - u);
  const f32x16 eV = fma(R, a, u - V);
  const f32x16 E = eV + eu;
  const f32x16 g = a + d;
  const f32x16 W = fnma(R, b, g);
  const f32x16 sp = (fma(f32(kS2), z, f32(kS1)) * z) * R;
  const f32x16 cp = fma(f32(kC2), z, f32(kC1)) * z;
  const f32x16 T1 = fma(sp, W, E);
  const f32x16 T2 = fma(lr.rlo, W, c);
  const f32x16 T3 = fma(cp, b, T2);
  return V + (T3 + T1);
}

// Lanes that leave the fast path: !(|x| <= 10000.0), true for NaN and the infinities.
inline mask16 largeLanes(f32x16 x) { return cmp_nle(abs(x), f32(0x461c4000u)); }
// Infinite and NaN lanes (exponent field all ones).
inline mask16 nonFiniteLanes(f32x16 x) { return is_inf_or_nan(x); }

// The inline rule of the Sin and Cos kernels for one infinite or NaN element: an infinity gives
// x * 0, the default NaN, with StatusDomain; a NaN gives x * x, itself made quiet.
int nonFinite_32f(const float* in, float* out);

}  // namespace trig32
}  // namespace vekvm
