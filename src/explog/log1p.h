// ln(1 + x) of real arrays: kernels, special-case routines and the single-precision table of
// the float routine.
#pragma once
#include <cstdint>

#include "frame/kernels.h"

namespace vekvm {

// Rows {a, b, c}: a = round(2^7/(1 + j/64))/2^7, b + c = -ln a, b on a 2^-18 grid; j = 0..64.
extern const float lnSplitTable65_32f[65][3];

// Special-case routines (every class of a type), on s = 1 + x: x = -1 -> -Inf (StatusPole),
// x < -1 and -Inf -> the default NaN (StatusDomain), +Inf -> +Inf and NaN -> quiet NaN (0),
// others ln s (0).
int log1pSpecial_32f(const float* in, float* out);
int log1pSpecial_64f(const double* in, double* out);

}  // namespace vekvm
