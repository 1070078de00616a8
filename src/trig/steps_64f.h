// The steps of the library's scalar sine and cosine (explog/sincos_scalar_impl.h) in their
// unfused variant, eight lanes at a time, for the arguments its five-piece Cody-Waite reduction
// serves (2^23 <= |x| < 2^30): the flagged lanes of the A26 kernels in that band, which would
// otherwise run the scalar steps one by one. Every operation is the scalar one on the same
// values in the same order (products rounded on their own, the negations before the products
// they feed), so each lane's results are the scalar routine's bit for bit; the table rows come
// from whole-row loads.
#pragma once
#include <cstdint>

#include "explog/sincos_scalar.h"
#include "explog/sincos_scalar_impl.h"
#include "platform/simd.h"

#if defined(VEKVM_SIMD_AVX2)
namespace vekvm::trig64 {

inline constexpr uint64_t kBandLo = 0x4160000000000000ull;  // 2^23
inline constexpr uint64_t kBandHi = 0x41d0000000000000ull;  // 2^30

// The lanes of m the five-piece reduction serves: 2^23 <= |x| < 2^30 (false for NaN).
inline mask8 codyWaite5Lanes(f64x8 x, mask8 m) {
  if (__builtin_expect(m == 0, 1)) return 0;
  const f64x8 a = abs(x);
  return mask8(m & cmp_ge(a, f64(kBandLo)) & cmp_lt(a, f64(kBandHi)));
}

// sin(t + w + wlo) for the rows of t (cosOffset, sinHigh, sinLow, cosBase) and the short
// polynomials ps ~ sin w - w, pc ~ cos w - 1.
inline f64x8 combineRows(const f64x8 (&row)[4], f64x8 w, f64x8 wlo, f64x8 ps, f64x8 pc) {
  const f64x8 co = row[0], sh = row[1], sl = row[2], cb = row[3];
  const f64x8 wcb = w * cb;
  const f64x8 wco = w * co;
  const f64x8 P = wcb + sh;
  const f64x8 H = wco + P;
  const f64x8 e1 = (sh - P) + wcb;
  const f64x8 e2 = (P - H) + wco;
  const f64x8 cosT = co + cb;
  const f64x8 L = ((-sh) * w + cosT) * wlo + sl;
  f64x8 S = (L + e1) + e2;
  S = cosT * ps + S;
  S = sh * pc + S;
  return H + S;
}

// sin x (kSin) and cos x (kCos) of the lanes of codyWaite5Lanes; other lanes hold garbage.
template <bool kSin, bool kCos>
inline void codyWaiteSinCos(f64x8 x, f64x8& sinOut, f64x8& cosOut) {
  namespace ss = sincos_steps;  // its constants (trig64 has others of the same names)
  constexpr uint64_t kNeg = 0x8000000000000000ull;
  const f64x8 ax = abs(x);
  // k = floor(|x| 4/pi) by the truncating conversion, n its even neighbour above or itself;
  // 2^52 + k (exact) holds k in its low bits.
  const f64x8 kd = cvt_f64(cvtt_i32(ax * f64(ss::kFourOverPi)));
  const f64x8 two52 = f64(0x4330000000000000ull);  // 4503599627370496.0
  const i64x8 kb = bits(kd + two52);
  const f64x8 nd = from_bits(kb + (kb & i64(1))) - two52;
  const i64x8 q = srl<1>(kb + i64(1)) & i64(3);  // (k + 1) >> 1, modulo 4
  const f64x8 h1 = f64(ss::kQ1 | kNeg) * nd + ax;
  const f64x8 n2 = nd * f64(ss::kQ2);
  const f64x8 h2 = h1 - n2;
  const f64x8 e2 = (h1 - h2) - n2;
  const f64x8 n3 = nd * f64(ss::kQ3);
  const f64x8 h3 = h2 - n3;
  const f64x8 e3 = (h2 - h3) - n3;
  const f64x8 l = e2 + e3;
  const f64x8 h4 = h3 + l;
  const f64x8 e4 = (h3 - h4) + l;
  const f64x8 n4 = nd * f64(ss::kQ4);
  const f64x8 h5 = h4 - n4;
  const f64x8 e5 = (h4 - h5) - n4;
  const f64x8 r = h5;
  const f64x8 rlo = (-nd) * f64(ss::kQ5) + (e4 + e5);
  // Back to the sign of x; the quadrant count changes sign with it.
  const f64x8 s = splat(1.0) | sign_of(x);
  const f64x8 h = s * r;
  const f64x8 lo = s * rlo;
  const f64x8 xr = h + lo;
  const f64x8 xrlo = (h - xr) + lo;
  const mask8 neg = cmp_gt(i64(0), bits(x));
  const i64x8 c = select(neg, i64(0) - q, q) & i64(3);
  // The final step: the nearest multiple m of pi/32 (nearest whatever the caller's mode, as in
  // the scalar steps), w + wlo = xr + xrlo - m pi/32, and the rows of (m + 16 c) mod 64 and a
  // quarter period on.
  const f64x8 shift = f64(ss::kShift52);
  const f64x8 E = add_r<kNearest>(fma_r<kNearest>(xr, f64(ss::kThirtyTwoOverPi), splat(0.0)), shift);
  const f64x8 em = E - shift;
  const f64x8 nem = -em;
  const f64x8 v = nem * f64(ss::kPi32A) + xr;
  const f64x8 t = em * f64(ss::kPi32B);
  const f64x8 w = v - t;
  const f64x8 wlo = (nem * f64(ss::kPi32C) + ((v - w) - t)) + xrlo;
  const f64x8 r2 = w * w;
  const f64x8 ps = ((((f64(ss::kS9) * r2 + f64(ss::kS7)) * r2 + f64(ss::kS5)) * r2 + f64(ss::kS3)) * r2) * w;
  const f64x8 pc = (((f64(ss::kC8) * r2 + f64(ss::kC6)) * r2 + f64(ss::kC4)) * r2 + splat(-0.5)) * r2;
  const i64x8 i = bits(E) + sll<4>(c);
  const double* table = &sinCosPi32Table_64f[0].cosOffset;
  f64x8 row[4];
  if constexpr (kSin) {
    gather_rows<4, 4>(table, i & i64(63), row);
    sinOut = combineRows(row, w, wlo, ps, pc);
  }
  if constexpr (kCos) {
    gather_rows<4, 4>(table, (i + i64(16)) & i64(63), row);
    cosOut = combineRows(row, w, wlo, ps, pc);
  }
}

// The same out of line, for the kernels' loops: inlined, its many values would crowd the
// registers of the fast path even where no lane takes it (x by value: a copy made on the rare
// path, where a reference would keep x in memory on every step).
template <bool kSin, bool kCos>
[[gnu::noinline]] void codyWaiteSinCosApart(f64x8 x, f64x8& sinOut, f64x8& cosOut) {
  codyWaiteSinCos<kSin, kCos>(x, sinOut, cosOut);
}

// y with the lanes of flagged that codyWaite5Lanes takes replaced by sin x (kSin) or cos x,
// and the flagged lanes left; out of line for the same reason (and everything by value, so
// that nothing of the caller's has to live in memory for it).
struct CodyWaiteInto {
  f64x8 y;
  mask8 left;
};
template <bool kSin>
[[gnu::noinline]] CodyWaiteInto codyWaiteInto(f64x8 x, f64x8 y, mask8 flagged) {
  const mask8 band = codyWaite5Lanes(x, flagged);
  if (band == 0) return {y, flagged};
  f64x8 s, c;
  codyWaiteSinCos<kSin, !kSin>(x, s, c);
  return {select(band, kSin ? s : c, y), mask8(flagged & ~band)};
}

}  // namespace vekvm::trig64
#endif
