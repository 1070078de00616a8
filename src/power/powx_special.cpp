// The special-case routines of the real Powx kernels. The decisions come first, in a fixed
// order (a base of +1 and a zero exponent win over NaNs; then NaNs, zero bases, the base -1,
// infinities, negative bases with fractional exponents); an ordinary finite power is evaluated
// as 2^(y log2 |x|) in double-double: log2 |x| from three table reductions of the significand
// and a short polynomial, its product with y split on a 1/128 grid, and the base-2 exponential
// from a 128-row table, with the scaling steps that give correctly placed subnormal results.
#include <bit>
#include <cstdint>

#include "frame/frame.h"
#include "frame/bits.h"
#include "power/powx.h"
#include "vekvm.h"

namespace vekvm {
namespace {

// The reduction and exponential tables shared with the real Pow family (one generator).
struct PowPair_32f { float hi, lo; };
struct PowPair_64f { double hi, lo; };
struct PowLogTables_32f {
  float T1[9]; PowPair_32f p1[9]; float T2[9]; PowPair_32f p2[9]; float T3[17]; PowPair_32f p3[17];
};
struct PowLogTables_64f {
  double T1[33]; PowPair_64f p1[33]; double T2[33]; PowPair_64f p2[33];
  double T3[129]; PowPair_64f p3[129];
};
struct PowLog2Table32_32f { float hi[32]; float lo[32]; };
struct PowLog2Table32_64f { double hi[32]; double lo[32]; };
#define F(b) std::bit_cast<float>(uint32_t{b})
#define D(b) std::bit_cast<double>(uint64_t{b})
#include "power/pow_tables.inc"
#undef F
#undef D

inline uint32_t hiOf(double x) { return uint32_t(bitsOf(x) >> 32); }

constexpr uint64_t kG = 0x3ff7154740000000ull;        // 1.442694902420044, log2 e to 23 bits
constexpr uint64_t kPre = 0x4c70000000000000ull;      // 2^200: subnormal base prescale
constexpr uint64_t kSplit = 0x41a0000002000000ull;    // 134217729 = 2^27 + 1
constexpr uint64_t kShift = 0x42c8000000000000ull;    // 1.5*2^45: rounds to a multiple of 1/128
constexpr uint64_t kC0 = 0x3e79c3a6966457e8ull;       // 9.597935033233503e-08 = log2 e / G - 1
constexpr uint64_t kC1 = 0xbfd62e4346694107ull;       // -0.3465736568077919
constexpr uint64_t kC2 = 0x3fc47fd462b6dee1ull;       // 0.16015105075870564
constexpr uint64_t kC3 = 0xbfb550472a9012d8ull;       // -0.08325619496470027
constexpr uint64_t kD1 = 0x3fe62e42fefa39efull;       // 0.6931471805599453
constexpr uint64_t kD2 = 0x3fcebfbdff82c58full;       // 0.24022650695910072
constexpr uint64_t kD3 = 0x3fac6b08d704a0c0ull;       // 0.05550410866482158
constexpr uint64_t kD4 = 0x3f83b2ab6fba4e77ull;       // 0.009618129107628477
constexpr uint64_t kD5 = 0x3f55d87fe78a6731ull;       // 0.0013333558146428443
constexpr uint64_t kBig = 0x7fe0000000000000ull;      // 2^1023: squared, +Inf with overflow
constexpr uint64_t kTiny = 0x0010000000000000ull;     // 2^-1022: squared, +0 with underflow
constexpr uint64_t kOnePlus = 0x3ff0000000000000ull;  // 1.0
constexpr uint64_t k2m200 = 0x3370000000000000ull;    // 2^-200

const double kSignedOne[2] = {1.0, -1.0};
const double kSignedZero[2] = {0.0, -0.0};

// 0: not an integer (or infinite, NaN, |y| < 1); 1: odd; 2: even (every |y| >= 2^53 included).
int intClass(double y) {
  const uint64_t a = bitsOf(y) & 0x7fffffffffffffffull;
  const int e = int(a >> 52) - 1023;
  if (e < 0 || e == 1024) return 0;
  if (e >= 53) return 2;
  if (e < 52 && (a & ((uint64_t{1} << (52 - e)) - 1)) != 0) return 0;
  const uint64_t m = (a & 0x000fffffffffffffull) | (uint64_t{1} << 52);
  return ((m >> (52 - e)) & 1) ? 1 : 2;
}

inline double mulNearest(double a, double b) { return fma_r<kNearest>(a, b, 0.0); }

void split(double a, double& h, double& l) {
  const double c = dbits(kSplit) * a;
  h = c - (c - a);
  l = a - h;
}

// s * |x|^y for finite nonzero x and y, s = +-1.
double evaluate(double x, double y, int sIdx) {
  const double s = kSignedOne[sIdx];
  const auto& t = powLogTables_64f;
  double a = x < 0 ? -x : x;
  int bias = 0;
  if ((bitsOf(a) >> 52) == 0) {
    a = a * dbits(kPre);
    bias = -200;
  }
  const double m = dbits((bitsOf(a) & 0x000fffffffffffffull) | 0x3ff0000000000000ull);
  const int e = (int32_t(hiOf(a) - 0x3fe7c000u) >> 20) + bias;  // upper word of 0.7421875
  const double ef = double(e);
  // m1, m2 and P3 are rounded to nearest in every mode. Their rounding errors are recovered in
  // L whatever they are, but a directed rounding can land P3 exactly on G for a base just below
  // 1 (m1 or m2 becoming 1, or m2 G rounding up to G): then H = 0, and the early test below
  // would return 1 for a product y log2 x far beyond the range.
  const int i1 = int(((hiOf(m) & 0xfc000u) + 0x4000u) >> 15);
  const double m1 = mulNearest(t.T1[i1], m);
  const int i2 = int(((hiOf(m1) & 0xfc00u) + 0x400u) >> 11);
  const double m2 = mulNearest(m1, t.T2[i2]);
  const int i3 = int(((hiOf(m2) & 0xff0u) + 0x10u) >> 5);
  // The hi parts lie on a 2^-42 grid: their sum with the exponent is exact.
  const double s3 = ((ef + t.p1[i1].hi) + t.p2[i2].hi) + t.p3[i3].hi;
  const double tlo = (t.p2[i2].lo + t.p3[i3].lo) + t.p1[i1].lo;
  const double R = (t.T1[i1] * t.T2[i2]) * t.T3[i3];
  const double P3 = mulNearest(m2, t.T3[i3]);
  const double G = dbits(kG);
  const double A = P3 - G;
  double mh, ml, Rh, Rl;
  split(m, mh, ml);
  split(R, Rh, Rl);
  const double L = (((mh * Rh - P3) + Rh * ml) + mh * Rl) + ml * Rl;
  const double H = s3 + A;
  const double err4 = (s3 - H) + A;
  // Products far outside [2^-60, 2^11] in magnitude decide the result at once.
  const int ey = int((bitsOf(y) >> 52) & 0x7ff), eH = int((bitsOf(H) >> 52) & 0x7ff);
  if (ey + eH >= 2057) {
    const double B = ((bitsOf(y) ^ bitsOf(H)) >> 63) ? dbits(kTiny) : dbits(kBig);
    return s * (B * B);
  }
  if (ey + eH <= 1984) return s * (dbits(kOnePlus) + dbits(kTiny));
  const double v = A + L;
  const double lo = tlo + (L + err4);
  const double P = v * (dbits(kC0) + v * (dbits(kC1) + v * (dbits(kC2) + v * dbits(kC3))));
  const double S1 = P + H, errS1 = (H - S1) + P;
  const double S2 = S1 + lo, errS2 = (S1 - S2) + lo;
  const double Z = errS2 + errS1;
  double S2h, S2l, yh, yl;
  split(S2, S2h, S2l);
  split(y, yh, yl);
  // p0 to the nearest multiple of 1/128 in every mode: a directed rounding would take the
  // neighbouring node and double the interval the exponential polynomial must cover.
  const double p0 = yh * S2h;
  const double N = add_r<kNearest>(p0, dbits(kShift));
  const double Nr = N - dbits(kShift);
  const double cross = ((yl * S2l) + (yh * S2l)) + (S2h * yl);
  const double r = ((Z * y) + cross) + (p0 - Nr);
  const int j = int(bitsOf(N) & 0x7f);
  const int k = int32_t(uint32_t(bitsOf(N))) >> 7;
  const double q =
      r * (dbits(kD1) + r * (dbits(kD2) + r * (dbits(kD3) + r * (dbits(kD4) + r * dbits(kD5)))));
  const double Ehi = powExp2Table128_64f[j].hi, Elo = powExp2Table128_64f[j].lo;
  const double w = (q * Ehi) + Elo;
  const double Y = Ehi + w;
  const int E = int(bitsOf(Y) >> 52) + k - 1023;
  if (E >= 1024) return s * (dbits(kBig) * dbits(kBig));
  if (E >= -1022) return s * dbits((bitsOf(Y) & 0x800fffffffffffffull) | (uint64_t(E + 1023) << 52));
  if (E >= -1032) {
    // A subnormal result from the whole pair: Y + Ylo scaled into the normal range, then one
    // rounding onto the subnormal grid.
    const double S = dbits(uint64_t(k + 200 + 1023) << 52);
    const double Ylo = (Ehi - Y) + w;
    double Yh, Yl;
    split(Y, Yh, Yl);
    const double g = Ylo + Yl;
    return s * (((Yh * S) + (g * S)) * dbits(k2m200));
  }
  if (E >= -1084) {
    const double S = dbits(uint64_t(k + 200 + 1023) << 52);
    return s * (dbits(k2m200) * (Y * S));
  }
  return kSignedZero[sIdx];
}

// Every decision but the NaN rule, which the 32f routine forms in single precision.
int decide(double x, double y, double& out) {
  const uint64_t bx = bitsOf(x), by = bitsOf(y);
  const uint64_t ax = bx & 0x7fffffffffffffffull, ay = by & 0x7fffffffffffffffull;
  const int cls = intClass(y);
  const int sIdx = cls & int(bx >> 63);
  const bool yInf = ay == 0x7ff0000000000000ull, xInf = ax == 0x7ff0000000000000ull;
  if (x == 0.0) {
    if (y < 0) {
      out = kSignedOne[sIdx] / 0.0;
      return StatusDomain;
    }
    out = 0.0 * kSignedOne[sIdx];
    return StatusOk;
  }
  if (x == -1.0) {
    if (cls != 0) {
      out = kSignedOne[sIdx];
      return StatusOk;
    }
    if (yInf) {
      out = 1.0;
      return StatusOk;
    }
  }
  if (yInf || xInf) {
    const bool small = ax < 0x3ff0000000000000ull;  // |x| < 1, x finite nonzero
    if (small) {
      out = y > 0 ? 0.0 : y * y;
    } else if (y < 0) {
      out = kSignedZero[sIdx];
    } else {
      out = y * x * x * kSignedOne[sIdx];
    }
    return StatusOk;
  }
  if (x < 0 && cls == 0) {
    const double z = 0.0;
    out = z / z;
    return StatusDomain;
  }
  out = evaluate(x, y, sIdx);
  return StatusOk;
}

// The values decided before the routine's general ones, then those; T is float or double (the
// float pair widened, which reads a subnormal as zero under the caller's denormals-are-zero
// setting, and the result narrowed once).
template <class T>
int finish(const T* xp, const T* yp, T* result) {
  const double x = *xp, y = *yp;
  const uint64_t bx = bitsOf(x), by = bitsOf(y);
  if (bx == 0x3ff0000000000000ull || (by & 0x7fffffffffffffffull) == 0) {
    *result = T(1);
    return StatusOk;
  }
  if ((bx & 0x7fffffffffffffffull) > 0x7ff0000000000000ull ||
      (by & 0x7fffffffffffffffull) > 0x7ff0000000000000ull) {
    *result = *xp + *yp;
    return StatusOk;
  }
  double r;
  const int c = decide(x, y, r);
  *result = T(r);
  return c;
}

}  // namespace

int powxSpecial_64f(const double* xp, const double* yp, double* result) { return finish(xp, yp, result); }
int powxSpecial_32f(const float* xp, const float* yp, float* result) { return finish(xp, yp, result); }

}  // namespace vekvm
