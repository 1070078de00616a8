// The real hyperbolic tangent: kernels and the interval tables they read.
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// One polynomial in r = |x| - centre per interval of |x|, stored column by column so that each
// column fills two registers (read by a two-register permute by the row index); c[k - 1] is
// the coefficient of r^k.
struct TanhIntervalTable32f {
  float centre[32];
  float c0[32];
  float c0lo[32];
  float c[6][32];
};
struct TanhIntervalTable64f {
  double centre[16];
  double c0[16];
  double c0lo[16];
  double c[16][16];
};
extern const TanhIntervalTable32f tanhIntervalTable_32f;
extern const TanhIntervalTable64f tanhIntervalTable_64f;
// The double table row by row: centre, c0, c[0] .. c[15], c0lo, a zero (read as whole rows where
// register permutes are dear).
extern const double tanhRowTable_64f[16][20];
// The single table the same way: centre, c0, c[0] .. c[5], c0lo, three zeros.
extern const float tanhRowTable_32f[32][12];

}  // namespace vekvm
