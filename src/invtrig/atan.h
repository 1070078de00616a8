// The real arc tangent: kernels of 32f and 64f arrays in every class, the special-case
// routines of the direct kernels and the quarter tables of the table kernels.
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// atan(i/4), i = 0..31: hi[i] to the nearest of the format and lo[i] the remainder (see
// tools/gen/gen_atan_tables.py). Each array is two (32f) or four (64f) registers, read by
// permutes.
struct AtanQuarterTable_32f {
  float hi[32];
  float lo[32];
};
struct AtanQuarterTable_64f {
  double hi[32];
  double lo[32];
};
extern const AtanQuarterTable_32f atanQuarterTable_32f;
extern const AtanQuarterTable_64f atanQuarterTable_64f;

// Special-case routines of the direct kernels (A11, A26), which send them only +-Inf: they
// write +-pi/2 (the double sum of its high and low parts, narrowed in 32f) and return 0.
int atanSpecial_32f(const float* in, float* out);
int atanSpecial_64f(const double* in, double* out);

}  // namespace vekvm
