// The real inverse hyperbolic tangent: kernels, the special-case routine of the 32f kernels and
// the logarithm tables.
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// Entry j: ln(1 + j/32) (32f) or ln(1 + j/16) (64f), halved in A21, A11, A50 and A26. Split
// tables: hi on the 2^-13 (2^-40) grid, lo the rest rounded once.
struct AtanhLogTable32 {
  float hi[32], lo[32];
};
struct AtanhLogTable64 {
  double hi[16], lo[16];
};
extern const AtanhLogTable32 atanhLogTable_32f_A21;
extern const AtanhLogTable32 atanhLogTable_32f_A24;
extern const float atanhLogTable_32f_A11[32];
extern const AtanhLogTable64 atanhLogTable_64f_A50;
extern const AtanhLogTable64 atanhLogTable_64f_A53;
extern const double atanhLogTable_64f_A26[16];

// The special elements of the 32f kernels (|x| >= 1 or NaN): NaN -> x*x (0), +-1 -> +-Inf
// (StatusPole), +-Inf and |x| > 1 -> the default NaN (StatusDomain).
int atanhSpecial_32f(const float* in, float* out);

}  // namespace vekvm
