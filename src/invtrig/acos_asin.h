// The real arc cosine and arc sine: kernels of 32f and 64f arrays in every class, and the
// special-case routines that finish the arguments outside [-1, 1].
#pragma once
#include "frame/kernels.h"

namespace vekvm {

// Special-case routines, shared by the three classes of a type. The kernels send them only
// |x| > 1 and the infinities: they write the default NaN and return StatusDomain.
int acosSpecial_32f(const float* in, float* out);
int acosSpecial_64f(const double* in, double* out);
int asinSpecial_32f(const float* in, float* out);
int asinSpecial_64f(const double* in, double* out);

}  // namespace vekvm
