// The real hyperbolic cosine: kernels and special-case routines.
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// Special-case routines: NaN, +-Inf and magnitudes above the kernels' ranges; return 0 or
// StatusOverflow.
int coshSpecial_32f(const float* in, float* out);
int coshSpecial_64f(const double* in, double* out);

}  // namespace vekvm
