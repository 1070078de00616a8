// The hypotenuse routine: infinities and NaNs by their exponent field, then the larger
// magnitude scaled into [4, 8) (or, for tiny operands, by a fixed large power of two) so that
// neither square can overflow or underflow, the sum of squares as a double-double from Dekker
// splits, and the table square root of that sum, scaled back with one rounding.
#include "arith/hypot.h"

#include <bit>
#include <cstdint>

#include "arith/inv_sqrt_seed_table.h"
#include "frame/bits.h"

namespace vekvm {
namespace {

constexpr uint64_t kExpMask = 0x7ff0000000000000ull;
constexpr uint64_t kFracMask = 0x000fffffffffffffull;
constexpr double kSplit = std::bit_cast<double>(0x41a0000002000000ull);  // 134217729 = 2^27 + 1
constexpr double kHalf = std::bit_cast<double>(0x3fe0000000000000ull);   // 0.5
constexpr double kTwo = std::bit_cast<double>(0x4000000000000000ull);    // 2.0

inline int expField(double x) { return int((bitsOf(x) >> 52) & 0x7ff); }

// hypot(a, b) of two finite doubles (the 32f routine widens its operands first): both scaled
// by one power of two so that the sum of squares is formed without overflow or underflow.
double hypotFinite(double a, double b) {
  if (a == 0.0 && b == 0.0) return std::bit_cast<double>(uint64_t{0});  // +0 for any signs
  const double aa = std::bit_cast<double>(bitsOf(a) & ~(uint64_t{1} << 63));
  const double ab = std::bit_cast<double>(bitsOf(b) & ~(uint64_t{1} << 63));
  const double x = ab > aa ? ab : aa;
  const double y = ab > aa ? aa : ab;
  // For e >= 25, X = x * 2^k lies in [4, 8): X^2 + Y^2 < 128. Below that (subnormal or the
  // smallest normal x, only reached by doubles) 2^(1002 - e) still keeps every 2^k finite
  // and lifts x out of the subnormal range.
  const int e = expField(x);
  const int k = e >= 25 ? 1025 - e : 1002 - e;
  const double X = x * pow2(k);
  const double Y = y * pow2(k);
  // X = Xh + Xl with 26-bit halves, so Xh^2 and the cross terms are exact.
  const double xs = X * kSplit;
  const double Xh = xs - (xs - X);
  const double Xl = X - Xh;
  double Yh, Yl;
  if (expField(X) - expField(Y) <= 6) {
    const double ys = Y * kSplit;
    Yh = ys - (ys - Y);
    Yl = Y - Yh;
  } else {
    // Y^2 is below 2^-12 of X^2: its head is not needed separately.
    Yh = 0.0;
    Yl = Y;
  }
  // X^2 = Xh^2 + Xl (Xh + X) and Y^2 = Yh^2 + Yl Y + Yh Yl.
  const double v = Xh * Xh + Yh * Yh;
  const double r = Xl * (Xh + X) + Yl * Y + Yh * Yl;
  const double q = tableSqrt(v, r);
  return q * pow2(-k);  // the one rounding of the result (to +Inf or a subnormal if need be)
}

}  // namespace

double tableSqrt(double v, double r) {
  const double w = v + r;
  const uint64_t wb = bitsOf(w);
  const int E = int((wb >> 52) & 0x7ff) - 1023;
  const int p = E & 1;        // parity, also for negative E
  const int H = (E - p) >> 1;  // exact: E - p is even
  // M = significand of w times 2^p, in [1, 4); the seed by truncated index.
  const double M = std::bit_cast<double>((wb & kFracMask) | (uint64_t(1023 + p) << 52));
  const double c = invSqrtSeedTable[256 * p + int((wb >> 44) & 0xff)];
  const double s = pow2(-2 * H);
  const double V = v * s;
  const double R = r * s;
  // g -> sqrt(M), h -> 1/(2 sqrt(M)); each step squares the relative error of the seed.
  double g = M * c;
  double h = kHalf * c;
  for (int j = 0; j < 3; ++j) {
    const double t = kHalf - g * h;
    g = g + g * t;
    h = h + h * t;
  }
  // Residual (V + R) - g^2 with g^2 taken exactly from the split of g.
  const double gs = g * kSplit;
  const double gh = gs - (gs - g);
  const double gl = g - gh;
  const double d = ((V - gh * gh) - (kTwo * gh) * gl - gl * gl) + R;
  const double q = g + h * d;
  return q * pow2(H);
}

double hypotValue_64f(double a, double b) {
  const bool aOdd = (bitsOf(a) & kExpMask) == kExpMask;
  const bool bOdd = (bitsOf(b) & kExpMask) == kExpMask;
  if (aOdd) {
    if (!bOdd) return a * a;
    if ((bitsOf(a) & kFracMask) == 0) return a * a;  // +Inf beside anything
    if ((bitsOf(b) & kFracMask) == 0) return b * b;
    return a * b;  // two NaNs
  }
  if (bOdd) return b * b;
  return hypotFinite(a, b);
}

float hypotValue_32f(float a, float b) {
  const uint32_t ua = std::bit_cast<uint32_t>(a), ub = std::bit_cast<uint32_t>(b);
  const bool aOdd = (ua & 0x7f800000u) == 0x7f800000u;
  const bool bOdd = (ub & 0x7f800000u) == 0x7f800000u;
  if (aOdd) {
    if (!bOdd) return a * a;
    if ((ua & 0x007fffffu) == 0) return a * a;
    if ((ub & 0x007fffffu) == 0) return b * b;
    return a * b;
  }
  if (bOdd) return b * b;
  return float(hypotFinite(double(a), double(b)));
}

int hypotSpecial_32f(const float* in, float* out) {
  *out = hypotValue_32f(in[0], in[1]);
  return 0;
}
int hypotSpecial_32f(const float* a, const float* b, float* out) {
  *out = hypotValue_32f(*a, *b);
  return 0;
}
int hypotSpecial_64f(const double* in, double* out) {
  *out = hypotValue_64f(in[0], in[1]);
  return 0;
}
int hypotSpecial_64f(const double* a, const double* b, double* out) {
  *out = hypotValue_64f(*a, *b);
  return 0;
}

}  // namespace vekvm
