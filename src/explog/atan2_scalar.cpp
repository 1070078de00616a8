// The scalar atan2 in single and double precision.
//
// After the infinities, zeros and exponent gaps too wide for the main scheme, the quotient
// u = |y| / |x| selects either the direct series (u < 1/8) or the node c nearest below u among
// 1.25 and 1.75 times the powers of two, where
//   atan(u) = atan(c) + atan(t),  t = (|y| - c |x|) / (|x| + c |y|),  |t| < 0.2;
// numerator, denominator and quotient are carried in double-double from exact products of
// Dekker-split halves, atan(t) = t + t P(t^2), and the angle is assembled with the quadrant
// offset and rounded once. All arithmetic is in the caller's rounding mode, in the order written:
// the splits and two-sums rely on every operation being rounded to double on its own, so the
// fused steps of the value form are the only contractions.
#include "explog/atan2_scalar.h"

#include <bit>

#include "frame/bits.h"
#include "platform/barrier.h"

namespace vekvm {

#define D(b) std::bit_cast<double>(uint64_t{b})
#include "explog/atan2_tables.inc"
#undef D

namespace {

inline double fmaD(double a, double b, double c) { return __builtin_fma(a, b, c); }

constexpr uint64_t kSign = 0x8000000000000000ull;
constexpr uint64_t kMant = 0x000fffffffffffffull;

// Angles as two doubles hi + lo.
constexpr uint64_t kPiHi = 0x400921fb54442d18ull;      // 3.141592653589793
constexpr uint64_t kPiLo = 0x3ca1a62633145c07ull;      // 1.2246467991473532e-16
constexpr uint64_t kPi2Hi = 0x3ff921fb54442d18ull;     // 1.5707963267948966
constexpr uint64_t kPi2Lo = 0x3c91a62633145c07ull;     // 6.123233995736766e-17
constexpr uint64_t kPi4Hi = 0x3fe921fb54442d18ull;     // 0.7853981633974483
constexpr uint64_t kPi4Lo = 0x3c81a62633145c07ull;     // 3.061616997868383e-17
constexpr uint64_t k3Pi4Hi = 0x4002d97c7f3321d2ull;    // 2.356194490192345
constexpr uint64_t k3Pi4Lo = 0x3c9a79394c9e8a0aull;    // 9.184850993605148e-17

// atan(t) = t + t P(t^2), P(s) = s (c1 + s (c2 + ... + s c7)).
constexpr uint64_t kAtanPoly[7] = {
    0xbfd5555555555555ull,  // c1 -0.3333333333333333
    0x3fc99999999991bbull,  // c2 0.19999999999994408
    0xbfc2492492382a27ull,  // c3 -0.1428571428262597
    0x3fbc71c6f9b157d3ull,  // c4 0.11111110301985087
    0xbfb745be69cca475ull,  // c5 -0.0909079559611586
    0x3fb3ab7c1048afd1ull,  // c6 0.07683539769703819
    0xbfb029bd34239994ull,  // c7 -0.06313688776899645
};

constexpr uint64_t kSplit = 0x41a0000002000000ull;     // 134217729 = 2^27 + 1
constexpr uint64_t kNodeMin = 0x3fc0000000000000ull;   // 0.125: below, the direct series
constexpr uint64_t k2m1022 = 0x0010000000000000ull;    // 2^-1022
constexpr uint64_t k2p1022 = 0x7fd0000000000000ull;    // 2^1022

// hi + lo rounded once (kept from folding, so it rounds in the caller's mode).
inline double angle(uint64_t hi, uint64_t lo) { return opaque(dbits(hi)) + dbits(lo); }
// r (non-negative) with the sign bit of y.
inline double withSignOf(double r, double y) {
  return dbits((bitsOf(r) & ~kSign) | (bitsOf(y) & kSign));
}
// The Dekker high part (26 significant bits); a - splitHigh(a) is exact.
inline double splitHigh(double a) {
  const double p = a * dbits(kSplit);
  return p - (p - a);
}
// The rounding error of s = a + b without a magnitude condition.
inline double twoSumError(double a, double b, double s) {
  const double t = a - s;
  return (b + t) + (a - (s + t));
}

template <bool kFused>
inline double atanPoly(double s) {
  double p = dbits(kAtanPoly[6]);
  for (int j = 5; j >= 0; --j) {
    if constexpr (kFused) {
      p = fmaD(p, s, dbits(kAtanPoly[j]));
    } else {
      p = p * s + dbits(kAtanPoly[j]);
    }
  }
  return p * s;
}

// 1/v as R + Rc from v = vh + vl, R = the 26-bit head of 1/vh (so vh R is exact).
inline void reciprocal(double vh, double vl, double& R, double& Rc) {
  R = splitHigh(1.0 / vh);
  const double eps = (1.0 - vh * R) - vl * R;
  Rc = ((eps + 1.0) * eps) * R;
}

// The part of (nh + nl)(R + Rc) beyond the exact head nh R.
template <bool kFused>
inline double quotientLow(double nh, double nl, double R, double Rc) {
  if constexpr (kFused) {
    return fmaD(nl, R, fmaD(nh, Rc, nl * Rc));
  } else {
    return (nl * Rc + nh * Rc) + nl * R;
  }
}

// The decisions and the evaluation for non-NaN operands (already multiplied by 1.0 and, in the
// single form, widened); the result carries the sign of y. kSingle selects the single form's
// test of a tiny quotient.
template <bool kFused, bool kSingle>
double atan2Body(double y, double x) {
  const uint64_t by = bitsOf(y), bx = bitsOf(x);
  const int Y = int(by >> 52) & 0x7ff;
  const int X = int(bx >> 52) & 0x7ff;
  const bool xNeg = (bx >> 63) != 0;

  // Infinities.
  if (Y == 0x7ff) {
    if (X == 0x7ff) return withSignOf(xNeg ? angle(k3Pi4Hi, k3Pi4Lo) : angle(kPi4Hi, kPi4Lo), y);
    return withSignOf(angle(kPi2Hi, kPi2Lo), y);
  }
  if (X == 0x7ff) return withSignOf(xNeg ? angle(kPiHi, kPiLo) : 0.0, y);
  // Zeros: the sign bit of x decides for a zero y.
  if ((by << 1) == 0) return withSignOf(xNeg ? angle(kPiHi, kPiLo) : 0.0, y);
  if ((bx << 1) == 0) return withSignOf(angle(kPi2Hi, kPi2Lo), y);

  const double ay = dbits(by & ~kSign);
  const double ax = dbits(bx & ~kSign);
  const int k = Y - X;
  if (k <= -54) {
    // |y/x| < 2^-53: atan(u) = u (1 - u^2/3 ...) rounds like the quotient u in every mode.
    // The sum 1 + u (a normal quotient) or the square (a subnormal one) is formed only for its
    // flag, inexact or underflow: rounding to nearest, u (1 + u) and u^2 + u are u itself, but
    // rounding upward they would add an ulp each to a u already rounded up.
    if (xNeg) return withSignOf(angle(kPiHi, kPiLo), y);
    const double u = ay / ax;
    if constexpr (kSingle) {
      const float f = float(u);
      if (bitsOf(f) & 0x7f800000u) {
        force_eval(u + 1.0);
      } else {
        force_eval(f * f);
      }
    } else {
      if (bitsOf(u) >> 52) {
        force_eval(u + 1.0);
      } else {
        force_eval(u * u);
      }
    }
    return withSignOf(u, y);
  }
  if (k >= 74) return withSignOf(angle(kPi2Hi, kPi2Lo), y);
  if (k >= 54) return withSignOf((dbits(kPi2Lo) - x / ay) + dbits(kPi2Hi), y);

  // -53 <= k <= 53. The offset of the left half-plane.
  const double e = xNeg ? dbits(kPiHi) : 0.0;
  const double d = xNeg ? dbits(kPiLo) : 0.0;
  const double u = ay / ax;
  // Ym / Xs = |y| / |x| exactly, both well inside the normal range.
  double Ym;
  int c;
  if (Y == 0) {
    Ym = ay * dbits(k2p1022);
    c = -1022;
  } else if (Y >= 2046) {
    Ym = ay * dbits(k2m1022);
    c = 1022;
  } else {
    Ym = dbits((by & kMant) | (uint64_t{1023} << 52));
    c = Y - 1023;
  }
  const double Xs = ax * dbits(uint64_t((1023 - c) & 2047) << 52);
  const double Yh = splitHigh(Ym), Yl = Ym - Yh;
  const double Xh = splitHigh(Xs), Xl = Xs - Xh;

  double hi, lo;
  if (u >= dbits(kNodeMin)) {
    // The node: u's exponent and leading fraction bit, the next bit set.
    const uint32_t h = uint32_t(bitsOf(u) >> 32);
    const double cn =
        dbits(uint64_t((h & 0xfff00000u) | (((h & 0xfff80000u) + 0x40000u) & 0xfffffu)) << 32);
    int i = int32_t(h - 0x3fc00000u) >> 19;
    if (i > 113) i = 113;
    // N = Ym - c Xs (c has two significant bits: the products are exact).
    const double p1 = -(Xh * cn), p2 = -(Xl * cn);
    const double s1 = p1 + p2;
    const double e1 = (p1 - s1) + p2;
    const double s2 = s1 + Ym;
    const double e2 = twoSumError(s1, Ym, s2);
    const double Nh = splitHigh(s2);
    const double Nl = (s2 - Nh) + (e1 + e2);
    // D = Xs + c Ym.
    const double q1 = Yh * cn, q2 = Yl * cn;
    const double d1 = q1 + q2;
    const double f1 = (q1 - d1) + q2;
    const double D2 = Xs + d1;
    const double g2 = twoSumError(Xs, d1, D2);
    const double Dh = splitHigh(D2);
    const double Dl = (D2 - Dh) + (f1 + g2);
    double R, Rc;
    reciprocal(Dh, Dl, R, Rc);
    // t + tlo = N / D.
    const double qlo = quotientLow<kFused>(Nh, Nl, R, Rc);
    const double NhR = Nh * R;
    const double t = NhR + qlo;
    const double tlo = (NhR - t) + qlo;
    const double P = atanPoly<kFused>(t * t);
    // atan(t) = t + t P as A + (mlo + (tl + Aerr)).
    const double th = splitHigh(t), tl = tlo + (t - th);
    const double Ph = splitHigh(P), Pl = P - Ph;
    const double mlo = kFused ? fmaD(th, Pl, fmaD(Ph, tl, tl * Pl)) : (tl * Ph + tl * Pl) + th * Pl;
    const double thPh = th * Ph;
    const double A = thPh + th;
    const double Aerr = twoSumError(thPh, th, A);
    // Plus atan(c).
    const double nodeHi = atanBinadeTable[2 * i], nodeLo = atanBinadeTable[2 * i + 1];
    const double Z = A + nodeHi;
    const double Zerr = twoSumError(A, nodeHi, Z);
    hi = Z;
    lo = (Zerr + (mlo + (tl + Aerr))) + nodeLo;
  } else {
    // q + qerr = Ym / Xs; atan(q) = q + q P(u^2).
    double R, Rc;
    reciprocal(Xh, Xl, R, Rc);
    const double qlo = quotientLow<kFused>(Yh, Yl, R, Rc);
    const double YhR = Yh * R;
    const double q = YhR + qlo;
    const double qerr = (YhR - q) + qlo;
    const double P = atanPoly<kFused>(u * u);
    const double qh = splitHigh(q), ql = qerr + (q - qh);
    const double Ph = splitHigh(P), Pl = P - Ph;
    const double mlo = kFused ? fmaD(qh, Pl, fmaD(Ph, ql, Pl * ql)) : (Pl * ql + Ph * ql) + qh * Pl;
    const double qhPh = qh * Ph;
    const double A = qhPh + qh;
    const double Aerr = twoSumError(qhPh, qh, A);
    hi = A;
    lo = mlo + (ql + Aerr);
  }
  // The left half-plane: pi - atan(u).
  if (xNeg) {
    hi = -hi;
    lo = -lo;
  }
  const double W = e + hi;
  const double Werr = twoSumError(e, hi, W);
  return withSignOf((d + (Werr + lo)) + W, y);
}

template <bool kFused>
inline double atan2Double(double y, double x) {
  // The products really run: a signalling NaN becomes quiet, and the caller's denormals-are-zero
  // or flush-to-zero setting turns a subnormal operand into a zero of its sign.
  const double one = opaque(1.0);
  y = y * one;
  x = x * one;
  if ((bitsOf(y) << 1) > (uint64_t{0x7ff} << 53) || (bitsOf(x) << 1) > (uint64_t{0x7ff} << 53)) {
    return y + x;
  }
  return atan2Body<kFused, false>(y, x);
}

}  // namespace

float atan2Value_32f(float y, float x) {
  const float one = opaque(1.0f);
  y = y * one;
  x = x * one;
  if ((bitsOf(y) << 1) > (0xffu << 24) || (bitsOf(x) << 1) > (0xffu << 24)) return y + x;
  return float(atan2Body<false, true>(double(y), double(x)));
}

double atan2Value_64f(double y, double x) { return atan2Double<true>(y, x); }

int atan2Special_32f(const float* y, const float* x, float* out) {
  *out = atan2Value_32f(*y, *x);
  return 0;
}

int atan2Special_64f(const double* y, const double* x, double* out) {
  *out = atan2Double<false>(*y, *x);
  return 0;
}

}  // namespace vekvm
