// The library's scalar sine and cosine of one double, with its two tables. The complex
// exponential calls it for the imaginary parts of its special elements; the scalar paths of the
// trigonometric family run the same steps on the same tables.
#pragma once
#include <cstdint>

namespace vekvm {

// sin t = sinHigh + sinLow, cos t = cosBase + cosOffset, for t = i pi/32. cosBase is a signed
// power of two (-0.0 where cos t = 0), so w * cosBase is exact for every w; sinLow has at most
// 24 significant bits.
struct SinCosRow {
  double cosOffset;
  double sinHigh;
  double sinLow;
  double cosBase;
};
extern const SinCosRow sinCosPi32Table_64f[64];

// Entry 0 is 0.0; entry i = (floor(2^(25 i) 2/pi) mod 2^25) 2^(201 - 25 i), i = 1..49: every
// piece has at most 25 significant bits, so its product with a 26- or 27-bit number is exact.
extern const double twoOverPiPieces25[50];

// sin x into *sinOut and cos x into *cosOut, for every double x, within about one ulp; no status.
// +-Inf gives the default NaN for both (invalid raised), a NaN gives it quieted for both.
void sinCosValue_64f(double x, double* sinOut, double* cosOut);

}  // namespace vekvm
