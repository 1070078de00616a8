// e^x - 1 of real arrays: kernels, special-case routines and the 16-entry single-precision
// base-2 exponential table that the Pow kernels reuse.
#pragma once
#include <cstdint>

#include "frame/kernels.h"

namespace vekvm {

// 2^(j/16), j = 0..15: hi[j] to the nearest float and the relative tail
// lo[j] = (2^(j/16) - hi[j]) / hi[j]. Each array is 64 bytes (one register, one-register permute).
struct Exp2Table16_32f {
  float hi[16];
  float lo[16];
};
extern const Exp2Table16_32f exp2Table16_32f;

// Special-case routines: x < 0 -> -1; otherwise e^x by the scalar exponential, +Inf with
// StatusOverflow above the overflow bound, +Inf and NaN -> x * x (0).
int expm1Special_32f(const float* in, float* out);
int expm1Special_64f(const double* in, double* out);

}  // namespace vekvm
