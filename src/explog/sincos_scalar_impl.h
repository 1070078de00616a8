// The steps of the library's scalar sine and cosine of one double, computed together, written
// once for its two variants: kFused = true fuses the products with the sums that follow them
// (sinCosValue_64f), kFused = false rounds every product on its own first (the flagged lanes of
// the A26 sine and cosine kernels), so the two can differ in the last bit next to a rounding
// boundary.
//
// The argument is reduced by a multiple of pi/4 (none below 2^17, a Cody-Waite subtraction of
// pi/4 in four or five pieces below 2^30, a Payne-Hanek product with 2/pi in 25-bit pieces
// above) to xr + xr_lo and a signed quadrant count c. The final step takes the nearest multiple
// m of pi/32, w = xr - m pi/32 (|w| <= pi/64), and evaluates
//   sin(t + w) = sin t cos w + cos t sin w,  t = (m + 16 c) pi/32,
// with the table row of t and short Taylor polynomials of w; the cosine is the same combination
// a quarter period further. Every step is written out as the double operations it performs;
// products and sums are rounded on their own (the library is built without contraction) and
// the fused steps are explicit.
#pragma once
#include <bit>
#include <cstdint>

#include "explog/sincos_scalar.h"
#include "frame/bits.h"
#include "platform/simd.h"

namespace vekvm::sincos_steps {

// a*b + c: rounded once (the vfmadd instruction, not a libm call) in the fused variant; the
// product rounded on its own before the sum in the other (the library is built without
// contraction, so the compiler keeps the two roundings).
template <bool kFused>
inline double mulAdd(double a, double b, double c) {
  if constexpr (kFused) {
    return __builtin_fma(a, b, c);
  } else {
    return a * b + c;
  }
}
inline double absD(double x) { return dbits(bitsOf(x) & 0x7fffffffffffffffull); }

constexpr uint64_t kMantMask = 0x000fffffffffffffull;

// The sign of x as a factor, indexed by the sign bit.
alignas(16) constexpr double kSignFactor[2] = {1.0, -1.0};
// What an odd octant count subtracts from the fraction of the Payne-Hanek product.
alignas(16) constexpr double kOddOctant[2] = {0.0, -1.0};

// ---- reduction by pi/4 for 2^17 <= |x| < 2^30 (Cody-Waite) ------------------------------------
// pi/4 in pieces with few significant bits, so that n times a piece is exact for the n of the
// band: four pieces while |x| < 2^23 (n < 2^24), five above (n < 2^31).
constexpr uint64_t kFourOverPi = 0x3ff45f306dc9c883ull;  // 1.2732395447351628
constexpr uint64_t kP1 = 0x3fe921fb54000000ull;          // 0.7853981629014015
constexpr uint64_t kP2 = 0x3e010b4612000000ull;          // 4.960467904491228e-10
constexpr uint64_t kP3 = 0xbc2676733c000000ull;          // -6.088525906594782e-19
constexpr uint64_t kP4 = 0x3a61701b839a2520ull;          // 1.7607799325916e-27
constexpr uint64_t kQ1 = 0x3fe921fa00000000ull;          // 0.7853975296020508
constexpr uint64_t kQ2 = 0x3ea5444300000000ull;          // 6.337954800983425e-07
constexpr uint64_t kQ3 = 0xbd373dca00000000ull;          // -8.256991011063031e-14
constexpr uint64_t kQ4 = 0xbbf3b39a00000000ull;          // -6.675151087907452e-20
constexpr uint64_t kQ5 = 0x3a845c06e0e68948ull;          // 8.223128468162129e-27

// r + rlo = |x| - n pi/4 for n = the even neighbour of floor(|x| 4/pi); returns n/2.
template <bool kFused>
inline int reduceCodyWaite(double ax, int b, double& r, double& rlo) {
  // |x| 4/pi < 2^31: the truncating conversion is the floor of the (positive) product.
  const int32_t k = int32_t(ax * dbits(kFourOverPi));
  const int32_t n = k + (k & 1);
  const double nd = double(n);
  if (b < 1046) {
    const double h1 = mulAdd<kFused>(-dbits(kP1), nd, ax);
    const double n2 = nd * dbits(kP2);
    const double h2 = h1 - n2;
    const double e2 = (h1 - h2) - n2;
    const double n3 = nd * dbits(kP3);
    const double h3 = h2 - n3;
    const double e3 = (h2 - h3) - n3;
    r = h3;
    rlo = mulAdd<kFused>(-nd, dbits(kP4), e2 + e3);
  } else {
    const double h1 = mulAdd<kFused>(-dbits(kQ1), nd, ax);
    const double n2 = nd * dbits(kQ2);
    const double h2 = h1 - n2;
    const double e2 = (h1 - h2) - n2;
    const double n3 = nd * dbits(kQ3);
    const double h3 = h2 - n3;
    const double e3 = (h2 - h3) - n3;
    const double l = e2 + e3;
    const double h4 = h3 + l;
    const double e4 = (h3 - h4) + l;
    const double n4 = nd * dbits(kQ4);
    const double h5 = h4 - n4;
    const double e5 = (h4 - h5) - n4;
    r = h5;
    rlo = mulAdd<kFused>(-nd, dbits(kQ5), e4 + e5);
  }
  return (k + 1) >> 1;
}

// ---- reduction for |x| >= 2^30 (Payne-Hanek) ---------------------------------------------------
constexpr uint64_t kSplit26 = 0x4198000000000000ull;  // 1.5*2^26: keeps about 26 bits
constexpr uint64_t kPiOver4Hi = 0x3fe921fb40000000ull;  // 0.7853981256484985, few bits
constexpr uint64_t kPiOver4Lo = 0x3e64442d18469899ull;  // 3.774894977445941e-08

// The rounding error of z = a + v, without a condition on the magnitudes.
inline double twoSumError(double a, double v, double z) {
  const double d = a - z;
  return (v + d) + (a - (z + d));
}

// r + rlo = |x| 4/pi reduced to the nearest octant boundary, times pi/4; returns the quadrant
// count modulo 4 (as (n + 1) >> 1 of the octant count n).
template <bool kFused>
inline int reducePayneHanek(uint64_t bx, int b, double& r, double& rlo) {
  // xs = |x| 2^-200 (the exponent field rewritten); the product with the table's pieces is then
  // |x| 4/pi with the pieces' 2^201 scale. xh keeps 26 significant bits, xl the rest (27).
  const double xs = dbits((uint64_t(b - 200) << 52) | (bx & kMantMask));
  const double xh = dbits(bitsOf(xs) & ~((uint64_t{1} << 27) - 1));
  const double xl = xs - xh;
  // Pieces before X contribute multiples of 8 octants (whole turns) and are skipped; xh p_0 is a
  // multiple of 64 and never formed.
  const int X = (b - 1053) / 25;
  const int u = b - 1053 - 25 * X;
  const double* p = twoOverPiPieces25 + X;

  const double t0 = xl * p[0];
  const double t1 = xh * p[1];
  double s = t0 + t1;
  const double e = (t0 - s) + t1;
  // M: the sum with its low 37 - u bits cleared. The sum is at least xh p_1 >= 2^(u + 18) (every
  // piece past the first has at least 13 significant bits), so M is a multiple of 8 octants,
  // whole turns, and what remains is small enough to carry the octant count and its fraction.
  const double M = dbits(bitsOf(s + e) & ~((uint64_t{1} << (37 - u)) - 1));
  s = s - M;
  const double v1 = xl * p[1];
  const double s2 = s + v1;
  const double e2 = twoSumError(s, v1, s2);
  const double v2 = xh * p[2];
  const double s3 = s2 + v2;
  const double e3 = twoSumError(s2, v2, s3);
  const double E = e3 + (e2 + e);
  // Estimate of the octant count, good to well below one; only its integer part is used.
  const double G = xh * p[3] + (xl * p[2] + (s3 + E));
  const int64_t n = int64_t(G);
  const int q = int((n + 1) >> 1);

  // The fraction, accumulated term by term with each addition's error kept aside.
  double a = s3 - double(n);
  double t = a + E;
  double err = (a - t) + E;
  a = t;
  a = a + kOddOctant[n & 1];
  const double terms[8] = {xl * p[2], xh * p[3], xl * p[3], xh * p[4], xl * p[4], xh * p[5],
                           mulAdd<kFused>(xl, p[5], xh * p[6]),
                           mulAdd<kFused>(xl, p[6], xh * p[7])};
  for (double v : terms) {
    t = a + v;
    err = err + ((a - t) + v);
    a = t;
  }
  const double last = mulAdd<kFused>(xl, p[7], xh * p[8]);
  const double a12 = a + last;
  // a12 cut to about 26 bits, so that its product with the short head of pi/4 is exact.
  const double big = dbits(kSplit26) * a12;
  const double ah = (a12 + big) - big;
  const double lo = ((a - ah) + last) + err;
  const double corr = mulAdd<kFused>(lo, dbits(kPiOver4Hi), (lo + ah) * dbits(kPiOver4Lo));
  const double hi = ah * dbits(kPiOver4Hi);
  r = hi + corr;
  rlo = (hi - r) + corr;
  return q;
}

// ---- the final step ---------------------------------------------------------------------------
constexpr uint64_t kThirtyTwoOverPi = 0x40245f306dc9c883ull;  // 10.185916357881302
constexpr uint64_t kShift52 = 0x4338000000000000ull;          // 1.5*2^52: rounds to an integer
// pi/32 in three parts; em times the first is exact for |em| < 2^22.
constexpr uint64_t kPi32A = 0x3fb921fb54400000ull;  // 0.09817477042088285
constexpr uint64_t kPi32B = 0x3d90b4611a600000ull;  // 3.798187816439979e-12
constexpr uint64_t kPi32C = 0x3b63198a2e037073ull;  // 1.2639164054974691e-22
// Taylor coefficients of sin w / w - 1 and cos w - 1 in w^2, rounded to double.
constexpr uint64_t kS3 = 0xbfc5555555555555ull;  // -1/6
constexpr uint64_t kS5 = 0x3f81111111111111ull;  // 1/120
constexpr uint64_t kS7 = 0xbf2a01a01a01a01aull;  // -1/5040
constexpr uint64_t kS9 = 0x3ec71de3a556c734ull;  // 1/362880
constexpr uint64_t kC4 = 0x3fa5555555555555ull;  // 1/24
constexpr uint64_t kC6 = 0xbf56c16c16c16c17ull;  // -1/720
constexpr uint64_t kC8 = 0x3efa01a01a01a01aull;  // 1/40320

// sin(t + w + wlo) for the row of t, with ps ~ sin w - w and pc ~ cos w - 1:
// sh + sl + sh pc + (co + cb)(w + ps) + wlo ((co + cb) - w sh), the leading products and sums
// with their errors kept.
template <bool kFused>
inline double combineRow(const SinCosRow& row, double w, double wlo, double ps, double pc) {
  const double co = row.cosOffset, sh = row.sinHigh, sl = row.sinLow, cb = row.cosBase;
  const double wcb = w * cb;  // exact: cb is a power of two
  const double wco = w * co;
  const double P = wcb + sh;
  const double H = wco + P;
  const double e1 = (sh - P) + wcb;
  const double e2 = (P - H) + wco;
  const double cosT = co + cb;
  const double L = mulAdd<kFused>(mulAdd<kFused>(-sh, w, cosT), wlo, sl);
  double S = (L + e1) + e2;
  S = mulAdd<kFused>(cosT, ps, S);
  S = mulAdd<kFused>(sh, pc, S);
  return H + S;
}

template <bool kFused>
inline void finalStep(double xr, double xrlo, int c, double* sinOut, double* cosOut) {
  const double shift = dbits(kShift52);
  // m is the NEAREST integer to 32 xr/pi whatever the caller's mode (the unfused variant rounds
  // product and sum both to nearest): a directed rounding could pick the neighbour, leave |w| up
  // to pi/32 and cancel the result next to a zero of the sine or cosine (sin 2^-252 would come
  // out near 2^-56 when rounding up).
  double E;
  if constexpr (kFused) {
    E = fma_r<kNearest>(xr, dbits(kThirtyTwoOverPi), shift);
  } else {
    E = add_r<kNearest>(fma_r<kNearest>(xr, dbits(kThirtyTwoOverPi), 0.0), shift);
  }
  const int32_t m = int32_t(uint32_t(bitsOf(E)));
  const double em = E - shift;
  const double v = mulAdd<kFused>(-em, dbits(kPi32A), xr);
  const double t = em * dbits(kPi32B);
  const double w = v - t;
  const double wlo = mulAdd<kFused>(-em, dbits(kPi32C), (v - w) - t) + xrlo;
  const double r2 = w * w;
  const double ps = mulAdd<kFused>(mulAdd<kFused>(mulAdd<kFused>(dbits(kS9), r2, dbits(kS7)), r2,
                                                  dbits(kS5)),
                                   r2, dbits(kS3)) *
                    r2 * w;
  const double pc = mulAdd<kFused>(mulAdd<kFused>(mulAdd<kFused>(dbits(kC8), r2, dbits(kC6)), r2,
                                                  dbits(kC4)),
                                   r2, -0.5) *
                    r2;
  // The row of t, (m + 16 c) mod 64; the cosine is the sine a quarter period on. Unsigned, so
  // that 16 c wraps instead of overflowing once the quadrant count passes 2^27 (|x| > 2.1e8).
  const uint32_t i = uint32_t(m) + 16u * uint32_t(c);
  *sinOut = combineRow<kFused>(sinCosPi32Table_64f[i & 63u], w, wlo, ps, pc);
  *cosOut = combineRow<kFused>(sinCosPi32Table_64f[(i + 16u) & 63u], w, wlo, ps, pc);
}

// sin x into *sinOut and cos x into *cosOut, for every double x (see sinCosValue_64f).
template <bool kFused>
void sinCos(double x, double* sinOut, double* cosOut) {
  const uint64_t bx = bitsOf(x);
  const int b = int(bx >> 52) & 0x7ff;
  if (b == 0x7ff) {
    // Inf * 0 is the default NaN (invalid); NaN * NaN is the NaN quieted.
    const double r = (bx & kMantMask) ? x * x : x * opaque(0.0);
    *sinOut = r;
    *cosOut = r;
    return;
  }
  if (b < 771) {  // |x| < 2^-252: sin x = x and cos x = 1 to far below an ulp
    if ((bx << 1) == 0) {
      *sinOut = x;
      *cosOut = 1.0;
      return;
    }
    // (2^55 x - x) 2^-55 is x, computed so that a subnormal x raises underflow.
    *sinOut = mulAdd<kFused>(dbits(0x4360000000000000ull), x, -x) * dbits(0x3c80000000000000ull);
    *cosOut = 1.0 - absD(x);
    return;
  }
  if (b < 1040) {  // |x| < 2^17: the final step reduces by pi/32 itself
    finalStep<kFused>(x, 0.0, 0, sinOut, cosOut);
    return;
  }
  double r, rlo;
  const int q = b <= 1052 ? reduceCodyWaite<kFused>(absD(x), b, r, rlo)
                          : reducePayneHanek<kFused>(bx, b, r, rlo);
  // Back to the sign of x: sin is odd, the quadrant count changes sign with it.
  const int neg = int(bx >> 63);
  const double s = kSignFactor[neg];
  const double h = s * r;
  const double l = s * rlo;
  const double xr = h + l;
  const double xrlo = (h - xr) + l;
  finalStep<kFused>(xr, xrlo, neg ? -q : q, sinOut, cosOut);
}

}  // namespace vekvm::sincos_steps
